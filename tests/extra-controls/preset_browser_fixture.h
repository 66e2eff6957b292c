// Shared pieces of the preset browser tests: a scripted library behind the plug-in interface that logs every
// change the view asks for, an owner callback, icon strips, and a headless window holding the view.
#pragma once

#include "controls/null_plugin.h"
#include "controls/plugin_proxy.h"
#include "extra-controls/preset_browser.h"
#include "platform/gui/kit_fixture.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace velto::test
{

// One preset in the scripted library, found by its number rather than its place in the list.
struct ScriptedPreset
{
    std::string name;
    int number = 1000;
    int favourite = 0;
    std::map<int, int> fields; // library field -> list index of its value
};

/// Answers the browser's requests from lists set by the test; the preset list ignores the filters but keeps
/// the filter arrays it was given.
class ScriptedLibrary : public NullPlugin
{
public:
    // options[option] inserts 0 for an option that was never set and returns that 0.
    int RetourneUseFactory(int, int option) override { return options[option]; }
    int ChangementUsine(int, int option) override
    {
        log.push_back("ChangementUsine " + std::to_string(option));
        // Any nonzero option becomes 0 and 0 becomes 1, so two calls restore the first value.
        options[option] = options[option] != 0 ? 0 : 1;
        return 0;
    }
    int RetourneNbrListeChamp(int, int field) override
    {
        auto it = lists.find(field);
        // A field with no list counts as empty rather than being inserted.
        return it == lists.end() ? 0 : static_cast<int>(it->second.size());
    }
    int RetourneNomListeChamp(int, int field, char* text, int index) override
    {
        // lists[field] inserts an empty list for an unknown field. An index out of range leaves
        // text untouched, and snprintf writes at most 63 characters plus the terminator into text.
        const auto& list = lists[field];
        if (index >= 0 && index < static_cast<int>(list.size()))
            snprintf(text, 64, "%s", list[index].c_str());
        return 0;
    }
    int RetourneNbrListePresetSelect(int, int* bank, int*, int*, int*, int*, int*) override
    {
        ++listRequests;
        // The bank filter is as long as field 0's list plus one: with three bank values, four ints
        // are copied from bank.
        lastBankFilter.assign(bank, bank + RetourneNbrListeChamp(1, 0) + 1);
        return static_cast<int>(presets.size());
    }
    // An index outside the list gives nullptr.
    const char* RetourneNomPresetListSelect(int, int index) override
    {
        return valid(index) ? presets[index].name.c_str() : nullptr;
    }
    // An index outside the list gives 0.
    int RetourneNumPresetListSelect(int, int index) override
    {
        return valid(index) ? presets[index].number : 0;
    }
    // Field 9 gives the current index and field 10 the favourite flag of the preset with that
    // number. Other fields come from currentFields when number is negative and from the preset's
    // own fields otherwise. A missing entry gives −1.
    int RetourneIndexChampCourant(int, int field, int number) override
    {
        if (field == 9)
            return current;
        const ScriptedPreset* preset = byNumber(number);
        if (field == 10)
            return preset ? preset->favourite : -1;
        if (number < 0)
            return currentFields.count(field) ? currentFields[field] : -1;
        return preset && preset->fields.count(field) ? preset->fields.at(field) : -1;
    }
    // The pointer refers to the vector's storage and stays valid until that field's vector in
    // enabled is changed in size or removed.
    int* getListChampEnable(int, int field, int*, int*, int*, int*, int*, int*) override
    {
        auto it = enabled.find(field);
        return it == enabled.end() ? nullptr : it->second.data();
    }
    int EffaceChamp(int, int field, int*, int*, int*, int*, int*, int*, char* text, int number) override
    {
        log.push_back("EffaceChamp " + std::to_string(field) + " " + text + " " + std::to_string(number));
        return 0;
    }
    int RenameChamp(int, int field, int*, int*, int*, int*, int*, int*, char* before, char* after,
                    int number) override
    {
        // before may be null and is then logged as "null".
        log.push_back("RenameChamp " + std::to_string(field) + " " + (before ? before : "null") + " " +
                      after + " " + std::to_string(number));
        return 0;
    }
    int ChangeNomChamp(int, char* bank, char*, char*, char*, char*, char*, char* name, int favourite,
                       int number) override
    {
        log.push_back("ChangeNomChamp " + std::string(bank ? bank : "null") + " " + (name ? name : "null") +
                      " " + std::to_string(favourite) + " " + std::to_string(number));
        // Only a call with no bank name stores the favourite flag on the matching preset.
        if (ScriptedPreset* preset = byNumber(number); preset && bank == nullptr)
            preset->favourite = favourite;
        return 0;
    }
    int ExportSelectedItem(int, char* path, char* name, int field, int*, int*, int*, int*, int*, int*,
                           int* numbers, int count) override
    {
        std::string line =
            "ExportSelectedItem " + std::string(path) + " " + name + " " + std::to_string(field);
        // The numbers of the selected presets are appended in order, count of them.
        for (int i = 0; i < count; ++i)
            line += " " + std::to_string(numbers[i]);
        log.push_back(line);
        return 0;
    }
    int LecturePresetMaj(int, int number) override
    {
        log.push_back("LecturePresetMaj " + std::to_string(number));
        return 0;
    }
    int PlaySample(int number) override
    {
        log.push_back("PlaySample " + std::to_string(number));
        return 0;
    }
    int DuplicatePreset(int, int number) override
    {
        log.push_back("DuplicatePreset " + std::to_string(number));
        // Every duplicate comes back as preset number 1500.
        return 1500;
    }

    /// count presets named "P0", "P1", ..., numbered from 1000 (factory below 1000 when asked).
    void makePresets(int count, int firstNumber = 1000)
    {
        // Clearing first makes each call replace the list rather than add to it.
        presets.clear();
        for (int i = 0; i < count; ++i)
            presets.push_back({"P" + std::to_string(i), firstNumber + i, 0, {}});
    }
    /// A field list of count values "V0", "V1", ...
    void makeList(int field, int count)
    {
        // Creates the field's list if it is missing, then refills it.
        auto& list = lists[field];
        list.clear();
        for (int i = 0; i < count; ++i)
            list.push_back("V" + std::to_string(i));
    }

    // Field number → the value names the browser lists for that field.
    std::map<int, std::vector<std::string>> lists;
    std::vector<ScriptedPreset> presets;
    std::map<int, int> currentFields;
    std::map<int, std::vector<int>> enabled;
    // Option 11 starts on and options 12 and 13 off.
    std::map<int, int> options{{11, 1}, {12, 0}, {13, 0}};
    // The value field 9 answers with.
    int current = -1;
    // Counts the preset list requests, so tests can tell when the browser reloads.
    int listRequests = 0;
    // The bank filter array from the latest preset list request.
    std::vector<int> lastBankFilter;
    // Every change the browser asked for, in order; takeLog() empties it.
    std::vector<std::string> log;

private:
    bool valid(int index) const { return index >= 0 && index < static_cast<int>(presets.size()); }
    // Returns the first preset with that number, or nullptr. The pointer lasts only until presets
    // is refilled.
    ScriptedPreset* byNumber(int number)
    {
        for (ScriptedPreset& preset : presets)
            if (preset.number == number)
                return &preset;
        return nullptr;
    }
};

/// The owner's file dialog: answers as set and hands back a fixed path.
class ScriptedOwner : public CViewPresetCallback
{
public:
    int OpenDialogBox(char* path, bool open, int, int) override
    {
        log.push_back(std::string("OpenDialogBox ") + (open ? "open" : "save"));
        // The path is filled only when the answer is 1; any other answer returns with path
        // untouched.
        if (answer == 1)
            snprintf(path, CViewPreset::kPathSize, "%s", pickedPath.c_str());
        return answer;
    }
    void CheckNomFichier(char* path, char* name) override
    {
        log.push_back("CheckNomFichier");
        // Searching from path + 1 ignores a slash in the first character: "/tmp/out/bank.vlb"
        // gives "bank.vlb", while "/bank" has no later slash and is copied whole.
        const char* slash = strrchr(path + 1, '/');
        snprintf(name, CViewPreset::kPathSize, "%s", slash ? slash + 1 : path);
    }
    int answer = 1;
    std::string pickedPath = "/tmp/out/bank.vlb";
    std::vector<std::string> log;
};

/// A picture of frames stacked top to bottom; frame k is drawn by paint(cairo, k, width, height).
template <typename Paint>
SharedPointer<CBitmap> makeStrip(int width, int frameHeight, int frames, Paint paint)
{
    // One surface holds every frame: 2 frames 7 px high make a 14 px picture.
    auto picture = CPlatformBitmap::create(width, frameHeight * frames);
    cairo_t* cr = cairo_create(picture->surface());
    for (int k = 0; k < frames; ++k)
    {
        // Saving and restoring around each frame keeps the translations from adding up, so frame k
        // is painted at its own band's (0, 0).
        cairo_save(cr);
        cairo_translate(cr, 0, k * frameHeight);
        paint(cr, k, width, frameHeight);
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    // Cairo drawing is marked on the surface so later reads of the picture see the painted pixels.
    cairo_surface_mark_dirty(picture->surface());
    return SharedPointer<CBitmap>::adopt(new CBitmap(picture));
}

inline void fillRgb(cairo_t* cr, uint32_t rgb, double x, double y, double w, double h)
{
    // Splits 0xRRGGBB into channels from 0 to 1: 0x2a2e33 gives 42/255, 46/255 and 51/255.
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

/// A plain strip: frame k filled with colors[k].
inline SharedPointer<CBitmap> plainStrip(int width, int frameHeight, std::vector<uint32_t> colors)
{
    // The lambda holds colors by reference, which works because makeStrip calls it before
    // returning.
    return makeStrip(width, frameHeight, static_cast<int>(colors.size()),
                     [&](cairo_t* cr, int k, int w, int h) { fillRgb(cr, colors[k], 0, 0, w, h); });
}

/// Pixel colour as 0xRRGGBB.
inline uint32_t rgbOf(uint32_t argb)
{
    // Drops the alpha byte of a 0xAARRGGBB pixel.
    return argb & 0xffffffu;
}

inline uint32_t rgbOf(const CColor& c)
{
    // Packs a CColor's channels into 0xRRGGBB so it compares with rgbOf of a pixel.
    return (static_cast<uint32_t>(c.red) << 16) | (static_cast<uint32_t>(c.green) << 8) | c.blue;
}

/// Layout style 4 at size factor 1 (the editor's style), the view at (kLeft, kTop) of a headless window.
class BrowserTest : public ::testing::Test
{
protected:
    static constexpr int kLeft = 10;
    static constexpr int kTop = 20;
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 400;
    // The preset type open() uses when none is given.
    static constexpr int kType = 1;

    BrowserTest() : BrowserTest(4) {}
    explicit BrowserTest(int style)
    {
        // One frame the size of the whole view.
        background = plainStrip(kWidth, kHeight, {0x2a2e33});
        view = new CViewPreset(&owner, CRect(kLeft, kTop, kLeft + kWidth, kTop + kHeight), &listener, 463,
                               &proxy, background.get(), style, 1.0);
        window.frame()->addView(view);
        // The view's origin in the window; the helpers below add kLeft and kTop to turn view
        // points into window points.
        view->SetPositionEdit(kLeft, kTop);
    }

    /// Icons of the sizes the editor's pictures have.
    void setIcons()
    {
        // Each SetImage's second argument matches the strip's frame count: 2 for the two-frame
        // strips, 1 for the marker. Slots 3 and 5 are left unset.
        arrowUp = plainStrip(11, 7, {0xa0a0a0, 0xffffff});
        arrowDown = plainStrip(11, 7, {0xa0a0a0, 0xffffff});
        marker = plainStrip(9, 9, {0x3060c0});
        play = plainStrip(9, 9, {0x30c060, 0x60ff90});
        reject = plainStrip(9, 9, {0xd03030, 0x503030});
        star = plainStrip(9, 9, {0xf0c020, 0x505030});
        factory = plainStrip(9, 9, {0x606060, 0x40a0f0});
        view->SetImage(0, 2, arrowUp.get());
        view->SetImage(1, 2, arrowDown.get());
        view->SetImage(2, 1, marker.get());
        view->SetImage(4, 2, play.get());
        view->SetImage(6, 2, reject.get());
        view->SetImage(7, 2, star.get());
        view->SetImage(8, 2, factory.get());
    }

    void open(int type = kType) { view->InitTablePresetMajCurrent(type); }

    /// Window point at the middle of a visible row of a column (left part, clear of the icons and text).
    CPoint rowPoint(int column, int row) const
    {
        const CRect r = view->rowRect(column, row);
        // 0.8 of the row's width, clear of its icons and text: a row from 0 to 100 is pressed at
        // view x 80.
        return CPoint(kLeft + r.left + r.getWidth() * 0.8, kTop + (r.top + r.bottom) / 2);
    }
    CPoint centre(const CRect& viewRect) const
    {
        return CPoint(kLeft + (viewRect.left + viewRect.right) / 2,
                      kTop + (viewRect.top + viewRect.bottom) / 2);
    }
    void press(const CPoint& p, int32_t buttons = kLButton)
    {
        window.mouseDown(p.x, p.y, buttons);
        window.mouseUp(p.x, p.y, buttons);
    }
    void pressRow(int column, int row, int32_t buttons = kLButton) { press(rowPoint(column, row), buttons); }
    void redraw()
    {
        // Invalidating first makes idle() repaint the whole view, not only what it already marked
        // dirty.
        view->invalid();
        window.idle();
    }
    /// The pixel at a point of the view.
    uint32_t pixelAt(double x, double y) const
    {
        // View coordinates are offset into the window and truncated to whole pixels.
        return rgbOf(window.pixel(static_cast<int32_t>(kLeft + x), static_cast<int32_t>(kTop + y)));
    }
    uint32_t rowFill(int column, int row) const
    {
        const CRect r = view->rowRect(column, row);
        // 3 px inside the row's top-left corner, where its fill shows.
        return pixelAt(r.left + 3, r.top + 3);
    }
    std::vector<std::string> takeLog()
    {
        // Swapping leaves the library's log empty, so each call returns only the entries since the
        // last one.
        std::vector<std::string> out;
        out.swap(library.log);
        return out;
    }

    // Members are built in declaration order before the constructor body creates the view, so all
    // of them exist when the view is built.
    KitResources resources;
    gui::HeadlessFrame window{CRect(0, 0, kLeft + kWidth + 20, kTop + kHeight + 20)};
    ScriptedLibrary library;
    // The proxy is built with the library's address, which is why the library is declared before
    // it.
    CInterfaceEffetVst proxy{&library};
    ScriptedOwner owner;
    EditLog listener;
    SharedPointer<CBitmap> background, arrowUp, arrowDown, marker, play, reject, star, factory;
    CViewPreset* view = nullptr;
};

} // namespace velto::test
