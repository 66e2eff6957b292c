// Shared pieces of the tests of the controls the editor never builds: a plug-in stand-in with an LED
// state, a skin table with records of those kinds over small test pictures, and a headless window with a
// factory and proxy bound to the stand-in.
#pragma once

#include "controls/controls_fixture.h"

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace velto::test
{

class ExtraPlugin : public RecordingPlugin
{
public:
    float GetEtatLed(int32_t) override { return ledState; }
    int32_t GetTypeComposantGraphique(int32_t) override { return componentType; }

    void GetMatriceFloat(int32_t, float* values, int32_t count) override
    {
        for (int32_t i = 0; i < count && i < static_cast<int32_t>(row.size()); ++i)
            values[i] = row[static_cast<std::size_t>(i)];
    }

    void SetMatriceElementFromGUI(int32_t index, float value, int32_t a, int32_t b, int32_t c) override
    {
        log.push_back("element " + std::to_string(index) + " " + std::to_string(a) + " " + std::to_string(b) +
                      " " + std::to_string(c));
        elements.push_back(value);
    }

    // Like the plug-in, every text request answers in one shared text that the next request overwrites.
    const char* ParamName(int32_t, int32_t) override { return answer(name); }
    const char* ParamToValue(int32_t) override { return answer(valueText); }
    const char* ParamToUnit(int32_t) override { return answer(unit); }

    float ledState = 0.0f;
    std::vector<float> elements;
    int32_t componentType = 0;
    std::vector<float> row; // what the plug-in writes for a row of values

private:
    const char* answer(const std::string& text)
    {
        std::snprintf(sharedText_, sizeof sharedText_, "%s", text.c_str());
        return sharedText_;
    }
    char sharedText_[256] = {};
};

// Picture numbers of the test skins of this suite (apart from those of the control tests).
enum ExtraPicture : int32_t
{
    kLedStrip = 100,      // 20 x 10, 2 images
    kLedSecond = 101,     // 20 x 10, 2 images, other colours
    kLedThird = 102,      // 20 x 10, 2 images, other colours
    kMeterBack = 103,     // 20 x 100
    kSegmentUnlit = 104,  // 10 x 4, one colour per state
    kSegmentThird = 105,  //
    kSegmentTwo = 106,    //
    kSegmentFull = 107,   //
    kClipUnlit = 108,     //
    kClipThird = 109,     //
    kClipTwo = 110,       //
    kClipFull = 111,      //
    kBarBackV = 112,      // 20 x 102
    kBarBackH = 113,      // 102 x 20
    kTextBack = 114,      // 40 x 16
    kTextAlternate = 115, // 40 x 16
    kMultiBack = 116,     // 40 x 70
    kMultiLow = 117,      // 6 x 4
    kMultiHigh = 118,     // 6 x 4
    kMultiTop = 119,      // 6 x 4
    kNeedleBack = 120,    // 30 x 20
    kNeedle64 = 121,      // 30 x 20, 64 images
    kNeedle27 = 122,      // 30 x 20, 27 images
    kNeedle65 = 123,      // 30 x 20, 65 images
    kNeedle12 = 124,      // 30 x 20, 12 images
    kCompBack = 125,      // 200 x 50
    kCompOther = 126,     // 200 x 50
    kMatBack = 127,       // 100 x 80
    kRowBar = 128,        // 80 x 4
    kColumnBar = 129,     // 4 x 60
    kPinFirst = 130,      // 130 to 137: 8 x 8, pins above 0.75, 0.5, 0.25, 0, below -0.75, -0.5, -0.25, 0
    kGridMatBack = 140,   // 120 x 100
    kGridPin = 141,       // 10 x 10
    kGridStrip = 142,     // 10 x 10, 5 images
    kSeqBack = 143,       // 320 x 40
    kKbBack = 144,        // 160 x 80
    kKbBlack = 145,       // 12 x 50
    kKbWhiteFirst = 146,  // 146 to 152: 20 x 80, pressed D, G, A, C, F, E, B
    kKbLastC = 153,       // 20 x 80
    kDispBack = 154,      // 220 x 60
    kDispPoint = 155,     // 2 x 2
    kCurveBack = 156,     // 300 x 120
    kCurveHalf = 157,     // 300 x 240
};

/// Opaque colours of the single-colour test pictures, by picture number.
inline uint32_t pictureColor(int32_t id)
{
    return 0xff000000u | (static_cast<uint32_t>(id * 37 % 256) << 16) |
           (static_cast<uint32_t>(id * 91 % 256) << 8) | static_cast<uint32_t>(id * 13 % 256);
}

/// Writes bmpNNNNN.png of one colour.
inline void writePicture(const KitResources& resources, int32_t id, int width, int height)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    const uint32_t c = pictureColor(id);
    cairo_set_source_rgb(cr, ((c >> 16) & 0xff) / 255.0, ((c >> 8) & 0xff) / 255.0, (c & 0xff) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(surface, resources.path(gui::bitmapFileName(id)).c_str());
    cairo_surface_destroy(surface);
}

class ExtraSkins : public TestSkins
{
public:
    using TestSkins::TestSkins;

    void CreationTypeLed() override
    {
        ListeTypeLed.emplace_back(picture(kLedStrip), picture(kLedSecond), 2, 0, false, nullptr);
        ListeTypeLed.emplace_back(picture(kLedStrip), picture(kLedSecond), 2, 1, false, nullptr);
    }
    void CreationTypeBoutonText() override
    {
        // 0: sensitivity 4; 1: blank at zero.
        ListeTypeBoutonText.emplace_back(picture(kTextBack), picture(kTextAlternate), 4.0f, 0);
        ListeTypeBoutonText.emplace_back(picture(kTextBack), picture(kTextAlternate), 4.0f, 1);
    }
    void CreationTypeAnimation() override
    {
        ListeTypeAnimation.emplace_back(300, 20, 200);
        ListeTypeAnimation.emplace_back(200, 20, 200);
    }
    void CreationTypeVuMetre() override
    {
        // 0: 14 segments 5 pixels apart, column at (5, 10) less the reference (0, 0); 1: continuous and
        // vertical; 2: continuous and horizontal.
        ListeTypeVuMetre.emplace_back(picture(kMeterBack), picture(kSegmentUnlit), picture(kSegmentThird),
                                      picture(kSegmentTwo), picture(kSegmentFull), 5, 14, 0, 5, 10, 0, 0,
                                      true);
        ListeTypeVuMetre.emplace_back(picture(kBarBackV), nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0,
                                      0, 0, true);
        ListeTypeVuMetre.emplace_back(picture(kBarBackH), nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 0, 0,
                                      0, 0, true);
    }
    void CreationTypeVuMetreMulti() override
    {
        // 0: 3 channels of 14 segments; 1: 1 channel of 3 segments.
        ListeTypeVuMetreMulti.emplace_back(picture(kMultiBack), nullptr, picture(kMultiLow),
                                           picture(kMultiHigh), picture(kMultiTop), 3, 14, true);
        ListeTypeVuMetreMulti.emplace_back(picture(kMultiBack), nullptr, picture(kMultiLow),
                                           picture(kMultiHigh), picture(kMultiTop), 1, 3, true);
    }
    void CreationTypeVuMetreAiguille() override
    {
        // Records 0 to 6 are cases 0 to 6; 7 has no case of its own.
        ListeTypeVuMetreAiguille.emplace_back(picture(kNeedleBack), picture(kNeedle64), 64, 0);
        ListeTypeVuMetreAiguille.emplace_back(picture(kNeedleBack), picture(kNeedle27), 27, 1);
        ListeTypeVuMetreAiguille.emplace_back(picture(kNeedleBack), picture(kNeedle65), 65, 2);
        ListeTypeVuMetreAiguille.emplace_back(picture(kNeedleBack), picture(kNeedle65), 65, 3);
        ListeTypeVuMetreAiguille.emplace_back(picture(kNeedleBack), picture(kNeedle12), 13, 4);
        ListeTypeVuMetreAiguille.emplace_back(picture(kNeedleBack), picture(kNeedle12), 12, 5);
        ListeTypeVuMetreAiguille.emplace_back(picture(kNeedleBack), picture(kNeedle64), 64, 6);
        ListeTypeVuMetreAiguille.emplace_back(picture(kNeedleBack), picture(kNeedle12), 12, 9);
    }
    void CreationTypeMatriceSwitch() override
    {
        // 0: 3 rows of 4 pins 20 pixels apart, the first centred at (10, 10), hit areas of 16 x 16;
        // 1: a single pin.
        const std::array<CBitmap*, 4> positive = {picture(kPinFirst), picture(kPinFirst + 1),
                                                  picture(kPinFirst + 2), picture(kPinFirst + 3)};
        const std::array<CBitmap*, 4> negative = {picture(kPinFirst + 4), picture(kPinFirst + 5),
                                                  picture(kPinFirst + 6), picture(kPinFirst + 7)};
        ListeTypeMatriceSwitch.emplace_back(picture(kMatBack), positive, negative, nullptr, picture(kRowBar),
                                            picture(kColumnBar), 3, 4, 10, 10, 10, 10, 0, 10, 10, 10, 20, 20,
                                            16, 16, true);
        ListeTypeMatriceSwitch.emplace_back(picture(kMatBack), positive, negative, nullptr, picture(kRowBar),
                                            picture(kColumnBar), 1, 1, 10, 10, 10, 10, 0, 10, 10, 10, 20, 20,
                                            16, 16, true);
    }
    void CreationTypeMatriceSwitchNouvelle() override
    {
        // 0: a strip of 5 frames; 1: single image. 4 rows of 5 cells of 20 x 20 from (10, 10).
        ListeTypeMatriceSwitchNouvelle.emplace_back(picture(kGridMatBack), picture(kGridPin),
                                                    picture(kGridStrip), 5, 4, 5, 10, 10, 5, 5, 20, 20, 0, 0,
                                                    true);
        ListeTypeMatriceSwitchNouvelle.emplace_back(picture(kGridMatBack), picture(kGridPin), nullptr, 1, 4,
                                                    5, 10, 10, 5, 5, 20, 20, 0, 0, true);
    }
    void CreationTypeAffichageStepSeq() override
    {
        ListeTypeAffichageStepSeq.emplace_back(picture(kSeqBack), 2, 16, 0);
    }
    void CreationTypeClavier() override
    {
        // 0: octave 2 to octave 7, 61 keys; 1: octave 4 to octave 5, 13 keys. White keys 20 apart and 80
        // high, black keys 12 wide, 50 high and shifted 6 to the left.
        std::array<stToucheClavier, kOldKeyboardWhiteTypes> whites{};
        for (int32_t k = 0; k < kOldKeyboardWhiteTypes; ++k)
            whites[static_cast<std::size_t>(k)] = {picture(kKbWhiteFirst + k), 80, 20.0f, 0, 0};
        const stToucheClavier black{picture(kKbBlack), 50, 12.0f, 0, 0};
        const stToucheClavier lastC{picture(kKbLastC), 80, 20.0f, 0, 0};
        ListeTypeClavier.emplace_back(picture(kKbBack), black, 6.0f, whites, lastC, 0, 0, 2, 7, 0, 0, false);
        ListeTypeClavier.emplace_back(picture(kKbBack), black, 6.0f, whites, lastC, 0, 0, 4, 5, 0, 0, false);
    }
    void CreationTypeDisplay() override
    {
        // 0: two columns per pixel, traces; 1: lines.
        ListeTypeDisplay.emplace_back(picture(kDispBack), nullptr, 2, 0);
        ListeTypeDisplay.emplace_back(picture(kDispBack), nullptr, 2, 1);
    }
    void CreationTypeAffichageCourbe() override
    {
        // The layout the editor's skin would give it: 128 steps, 16 curves, 8 trigger rows.
        ListeTypeAffichageCourbe.emplace_back(picture(kCurveBack), 128, 16, 8, 27, 23, 24, 2, 30, 17, 4);
    }
    void CreationTypeAffichageNivComp() override
    {
        ListeTypeAffichageNivComp.emplace_back(picture(kCompBack), 2);
    }
};

/// A headless window of 600 x 600 with the test skins bound to a recording plug-in through a proxy.
class ExtraControlsTest : public ::testing::Test
{
protected:
    ExtraControlsTest() : window(CRect(0, 0, 600, 600), &log), proxy(&plugin), skins(window.frame())
    {
        CGestionBitMap::forgetAll();
        resources.writeStrip(kLedStrip, 20, 10, 2);
        resources.writeStrip(kLedSecond, 20, 10, 4);
        resources.writeStrip(kLedThird, 20, 10, 6);
        writePicture(resources, kMeterBack, 20, 100);
        for (int32_t id = kSegmentUnlit; id <= kClipFull; ++id)
            writePicture(resources, id, 10, 4);
        writePicture(resources, kBarBackV, 20, 102);
        writePicture(resources, kBarBackH, 102, 20);
        writePicture(resources, kTextBack, 40, 16);
        writePicture(resources, kTextAlternate, 40, 16);
        writePicture(resources, kMultiBack, 40, 70);
        for (int32_t id = kMultiLow; id <= kMultiTop; ++id)
            writePicture(resources, id, 6, 4);
        writePicture(resources, kNeedleBack, 30, 20);
        resources.writeStrip(kNeedle64, 30, 20, 64);
        resources.writeStrip(kNeedle27, 30, 20, 27);
        resources.writeStrip(kNeedle65, 30, 20, 65);
        resources.writeStrip(kNeedle12, 30, 20, 12);
        writePicture(resources, kCompBack, 200, 50);
        writePicture(resources, kCompOther, 200, 50);
        writePicture(resources, kMatBack, 100, 80);
        writePicture(resources, kRowBar, 80, 4);
        writePicture(resources, kColumnBar, 4, 60);
        for (int32_t id = kPinFirst; id < kPinFirst + 8; ++id)
            writePicture(resources, id, 8, 8);
        writePicture(resources, kGridMatBack, 120, 100);
        writePicture(resources, kGridPin, 10, 10);
        resources.writeStrip(kGridStrip, 10, 10, 5);
        writePicture(resources, kSeqBack, 320, 40);
        writePicture(resources, kKbBack, 160, 80);
        writePicture(resources, kDispBack, 220, 60);
        writePicture(resources, kDispPoint, 2, 2);
        writePicture(resources, kCurveBack, 300, 120);
        writePicture(resources, kCurveHalf, 300, 240);
        writePicture(resources, kKbBlack, 12, 50);
        for (int32_t id = kKbWhiteFirst; id <= kKbLastC; ++id)
            writePicture(resources, id, 20, 80);
        proxy.setInterfaceComposantGraphique(&skins);
        skins.setInterfaceEffetVst(&proxy);
    }
    ~ExtraControlsTest() override { CGestionBitMap::forgetAll(); }

    static CBitmap* picture(int32_t id) { return TestSkins::picture(id); }

    /// Unregisters a control and takes it out of the window (destroyed at once).
    void drop(CReceptionMiseAJourComposant* receiver, CView* view, int32_t tag)
    {
        skins.removeParameterListener(tag, receiver);
        window.frame()->removeView(view);
    }

    void idle() { window.idle(); }
    /// The opaque colour of the window at (x, y), without alpha.
    uint32_t rgb(int32_t x, int32_t y) const { return window.pixel(x, y) & 0xffffffu; }

    KitResources resources;
    EditLog log;
    gui::HeadlessFrame window;
    ExtraPlugin plugin;
    CInterfaceEffetVst proxy;
    ExtraSkins skins;
};

} // namespace velto::test
