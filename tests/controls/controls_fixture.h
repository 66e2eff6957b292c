// Shared pieces of the control tests: a plug-in stand-in that records what the controls send, a skin table
// of small test pictures, and a headless window with a factory and proxy bound to the stand-in.
#pragma once

#include "controls/bitmap_cache.h"
#include "controls/control_factory.h"
#include "controls/plugin_proxy.h"
#include "null_plugin.h"
#include "platform/gui/kit_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace velto::test
{

/// Keeps parameter values and defaults, answers the wheel option and shortcut scheme it is given, and
/// logs the calls that change something.
class RecordingPlugin : public NullPlugin
{
public:
    float getParameter(int32_t index) override { return values[index]; }
    void setParameter(int32_t index, float value) override
    {
        values[index] = value;
        log.push_back("set " + std::to_string(index));
        sent.push_back(value);
        if (echo)
            echo();
    }
    void setParameterAutomated(int32_t index, float value) override
    {
        values[index] = value;
        log.push_back("automated " + std::to_string(index));
        sent.push_back(value);
        if (echo)
            echo();
    }
    void SetMatriceFloatFromGUI(int32_t index, float* values, int32_t count) override
    {
        log.push_back("matrix " + std::to_string(index) + " " + std::to_string(count));
        matrices.emplace_back(values, values + count);
    }
    float GetValeurDefaut(int32_t index) override { return defaults[index]; }
    void SetValeurDefaut(int32_t index, float value) override
    {
        defaults[index] = value;
        log.push_back("store default " + std::to_string(index));
    }
    float RetourneIncrementMolette() override { return wheelStep; }
    int32_t GetTypeRaccourcis() override { return shortcutType; }
    int32_t RetourneModeDualKnob() override { return dualMode; }
    void IndiqueBoutons(int32_t buttons, int32_t index) override { reports.emplace_back(buttons, index); }
    int32_t TraitEvenement(int32_t note, int32_t velocity, int32_t channel, int32_t pedal, int32_t) override
    {
        log.push_back("event " + std::to_string(note) + " " + std::to_string(velocity) + " " +
                      std::to_string(channel) + " " + std::to_string(pedal));
        return 0;
    }
    const char* ParamName(int32_t, int32_t) override { return name.c_str(); }
    const char* ParamToValue(int32_t) override { return valueText.c_str(); }
    const char* ParamToUnit(int32_t) override { return unit.c_str(); }

    std::map<int32_t, float> values;
    std::map<int32_t, float> defaults;
    float wheelStep = 0.05f;
    int32_t shortcutType = 0;
    int32_t dualMode = 1;
    std::string name = "Vco1 Coarse Tune";
    std::string valueText = "12";
    std::string unit = "semi-tone";
    std::vector<std::string> log;
    std::vector<float> sent;
    std::vector<std::pair<int32_t, int32_t>> reports;
    std::vector<std::vector<float>> matrices;
    /// Called after every stored value, as the plug-in's update of the control would be.
    std::function<void()> echo;
};

// Picture numbers of the test skins.
enum TestPicture : int32_t
{
    kKnobStrip = 1,       // 60 x 60, 65 frames
    kRing = 2,            // 100 x 100, 5 frames
    kInnerStrip = 3,      // 40 x 40, 65 frames
    kHandle = 4,          // 20 x 20
    kTrackV = 5,          // 20 x 120
    kTrackH = 6,          // 120 x 20
    kTwoStrip = 7,        // 30 x 20, 2 pictures
    kThreeStrip = 8,      // 30 x 20, 3 pictures
    kFourStrip = 9,       // 40 x 10, 4 pictures
    kTinyStrip = 10,      // 2 x 2, 3 pictures
    kKickStrip = 11,      // 30 x 20, 2 pictures
    kPopUpBack = 12,      // 50 x 16
    kRing65 = 13,         // 100 x 100, 65 frames
    kWhiteKey = 40,       // 10 x 40, 8 pictures
    kBlackKey = 41,       // 6 x 25, 2 pictures
    kKeyboardBack = 42,   // 300 x 50
    kGridBack = 43,       // 320 x 106
    kPadBack = 44,        // 200 x 100
    kPadElement = 45,     // 20 x 20, 4 pictures
    kMenuBack = 46,       // 80 x 20
    kMenuOpen = 47,       // 80 x 20
    kLabelBack = 48,      // 120 x 20
    kNarrowGridBack = 49, // 100 x 40
    kWidePadElement = 50, // 200 x 20
};

/// The keyboard's thirteen key shapes: white keys 10 pixels apart with notches of 3 x 25 where black keys
/// (6 x 25, centred on the boundary) lie; the last C has no right notch.
inline std::array<stFormeTouche, kKeyShapeCount> testKeyShapes(CBitmap* white, CBitmap* black)
{
    std::array<stFormeTouche, kKeyShapeCount> shapes{};
    constexpr int32_t kNotch = 3;
    constexpr int32_t kBlackHeight = 25;
    for (int32_t k = 0; k < kKeyShapeCount; ++k)
    {
        const bool isBlack = k < 12 && (k == 1 || k == 3 || k == 6 || k == 8 || k == 10);
        stFormeTouche& s = shapes[static_cast<std::size_t>(k)];
        if (isBlack)
        {
            s = {black, 2, kBlackHeight, 6, kNotch, 0.0f, 0, 0, 0, 0, 0, 0};
            continue;
        }
        const int note = k % 12;
        const bool blackLeft = note == 2 || note == 4 || note == 7 || note == 9 || note == 11;
        const bool blackRight = k != 12 && (note == 0 || note == 2 || note == 5 || note == 7 || note == 9);
        s = {white,
             8,
             40,
             10,
             0,
             10.0f,
             0,
             0,
             blackLeft ? kNotch : 0,
             blackLeft ? kBlackHeight : 0,
             blackRight ? kNotch : 0,
             blackRight ? kBlackHeight : 0};
    }
    return shapes;
}

/// The skin table of the tests: a few records per kind over the test pictures.
class TestSkins : public CInterfaceComposantGraphique
{
public:
    using CInterfaceComposantGraphique::CInterfaceComposantGraphique;

    static CBitmap* picture(int32_t id) { return CGestionBitMap::getBitmap(id, 0, 0, 1.0, nullptr, 1); }

    void CreationTypeBoutonRotatif() override
    {
        ++knobCreations;
        ListeTypeBoutonRotatif.emplace_back(picture(kKnobStrip), picture(kKnobStrip), 65, true, -1, -1, -1,
                                            -1, 20.0f, 0);
    }
    void CreationTypeBoutonRotatifDouble() override
    {
        // 0: inverted ring of five frames; 1: the same without inversion; 2: 65 ring frames.
        ListeTypeBoutonRotatifDouble.emplace_back(picture(kRing), picture(kInnerStrip), 5, 65, true, -1, -1,
                                                  20, -1, -1, 0, 1, 20.0f);
        ListeTypeBoutonRotatifDouble.emplace_back(picture(kRing), picture(kInnerStrip), 5, 65, true, -1, -1,
                                                  20, -1, -1, 0, 0, 20.0f);
        ListeTypeBoutonRotatifDouble.emplace_back(picture(kRing65), picture(kInnerStrip), 65, 65, true, -1,
                                                  -1, 20, -1, -1, 0, 0, 20.0f);
    }
    void CreationTypeBoutonLineaire() override
    {
        ListeTypeBoutonLineaire.emplace_back(picture(kHandle), picture(kTrackV), 0, 0, 0, 0, 20.0f, 0);
        ListeTypeBoutonLineaire.emplace_back(picture(kHandle), picture(kTrackH), 0, 0, 0, 0, 20.0f, 1);
    }
    void CreationTypeSwitch() override
    {
        // 0: no second look; 1: a hover look; 2: a second look without hover.
        ListeTypeSwitch.emplace_back(picture(kTwoStrip), nullptr, 2, 0, 0, nullptr, nullptr, nullptr);
        ListeTypeSwitch.emplace_back(picture(kTwoStrip), picture(kKickStrip), 2, 0, 1, nullptr, nullptr,
                                     nullptr);
        ListeTypeSwitch.emplace_back(picture(kTwoStrip), picture(kKickStrip), 2, 0, 0, nullptr, nullptr,
                                     nullptr);
    }
    void CreationTypeSwitchXPos() override
    {
        // 0: vertical, 3 positions; 1: horizontal, 4 positions; 2: too small for whole cells;
        // 3: vertical with the discontinue flag; 4 and 5: record 0 with a second look, with and without
        // hover.
        ListeTypeSwitchXPos.emplace_back(picture(kThreeStrip), nullptr, 3, 0, 1, -1, -1, 0, 0, 0);
        ListeTypeSwitchXPos.emplace_back(picture(kFourStrip), nullptr, 4, 0, 1, -1, -1, 0, 1, 0);
        ListeTypeSwitchXPos.emplace_back(picture(kTinyStrip), nullptr, 3, 0, 1, -1, -1, 0, 1, 0);
        ListeTypeSwitchXPos.emplace_back(picture(kThreeStrip), nullptr, 3, 0, 1, -1, -1, 0, 0, 1);
        ListeTypeSwitchXPos.emplace_back(picture(kThreeStrip), picture(kFourStrip), 3, 0, 1, -1, -1, 0, 0, 0);
        ListeTypeSwitchXPos.emplace_back(picture(kThreeStrip), picture(kFourStrip), 3, 0, 0, -1, -1, 0, 0, 0);
    }
    void CreationTypeKick() override
    {
        // 0: no second look; 1: a hover look; 2: a second look without hover.
        ListeTypeKick.emplace_back(picture(kKickStrip), nullptr, 2, 0, 0, nullptr, nullptr, nullptr);
        ListeTypeKick.emplace_back(picture(kKickStrip), picture(kTwoStrip), 2, 0, 1, nullptr, nullptr,
                                   nullptr);
        ListeTypeKick.emplace_back(picture(kKickStrip), picture(kTwoStrip), 2, 0, 0, nullptr, nullptr,
                                   nullptr);
    }
    void CreationTypeClavierNouveau() override
    {
        // Octave 3 note 0 to octave 7 note 0: 49 keys.
        ListeTypeClavierNouveau.emplace_back(picture(kKeyboardBack),
                                             testKeyShapes(picture(kWhiteKey), picture(kBlackKey)), 0, 0, 3,
                                             7, 0, 0, false);
    }
    void CreationTypeAffichageGrid() override
    {
        ListeTypeAffichageGrid.emplace_back(picture(kGridBack), 16, 1);
        ListeTypeAffichageGrid.emplace_back(picture(kNarrowGridBack), 16, 0);
    }
    void CreationTypeComposant2D() override
    {
        ListeTypeComposant2D.emplace_back(picture(kPadBack), nullptr, 3, true);
        ListeTypeComposant2D.emplace_back(picture(kPadBack), nullptr, 19, false);
    }
    void CreationTypeChoix() override
    {
        // 0: plain; 1: multiple-check style; 2: no first bitmap; 3: no third bitmap.
        ListeTypeChoix.emplace_back(font.get(), 0, 0, kWhiteCColor, kBlackCColor, picture(kMenuBack), nullptr,
                                    picture(kMenuOpen));
        ListeTypeChoix.emplace_back(font.get(), 0, COptionMenu::kMultipleCheckStyle, kWhiteCColor,
                                    kBlackCColor, picture(kMenuBack), nullptr, picture(kMenuOpen));
        ListeTypeChoix.emplace_back(font.get(), 0, 0, kWhiteCColor, kBlackCColor, nullptr, nullptr, nullptr);
        ListeTypeChoix.emplace_back(font.get(), 0, 0, kWhiteCColor, kBlackCColor, picture(kMenuBack), nullptr,
                                    nullptr);
    }
    void CreationTypeAfficheTexte() override
    {
        ListeTypeAfficheTexte.emplace_back(picture(kLabelBack), 0, font.get(), kWhiteCColor, kBlackCColor,
                                           nullptr);
        ListeTypeAfficheTexte.emplace_back(picture(kLabelBack), 0, font.get(), kWhiteCColor, kBlackCColor,
                                           "Ver. ");
    }
    void CreationTypePopUp() override
    {
        ListeTypePopUp.emplace_back(picture(kPopUpBack), nullptr, nullptr, nullptr);
    }

    int knobCreations = 0;
    SharedPointer<CFontDesc> font = makeOwned<CFontDesc>("Arial", 10);
};

/// A headless window of 600 x 600 with the test skins bound to a recording plug-in through a proxy.
class ControlsTest : public ::testing::Test
{
protected:
    ControlsTest() : window(CRect(0, 0, 600, 600), &log), proxy(&plugin), skins(window.frame())
    {
        CGestionBitMap::forgetAll();
        resources.writeStrip(kKnobStrip, 60, 60, 65);
        resources.writeStrip(kRing, 100, 100, 5);
        resources.writeStrip(kRing65, 100, 100, 65);
        resources.writeStrip(kInnerStrip, 40, 40, 65);
        resources.writeStrip(kHandle, 20, 20, 1);
        resources.writeStrip(kTrackV, 20, 120, 1);
        resources.writeStrip(kTrackH, 120, 20, 1);
        resources.writeStrip(kTwoStrip, 30, 20, 2);
        resources.writeStrip(kThreeStrip, 30, 20, 3);
        resources.writeStrip(kFourStrip, 40, 10, 4);
        resources.writeStrip(kTinyStrip, 2, 2, 3);
        resources.writeStrip(kKickStrip, 30, 20, 2);
        resources.writeStrip(kPopUpBack, 50, 16, 1);
        resources.writeStrip(kWhiteKey, 10, 40, 8);
        resources.writeStrip(kBlackKey, 6, 25, 2);
        resources.writeStrip(kKeyboardBack, 300, 50, 1);
        resources.writeStrip(kGridBack, 320, 106, 1);
        resources.writeStrip(kNarrowGridBack, 100, 40, 1);
        resources.writeStrip(kPadBack, 200, 100, 1);
        resources.writeStrip(kPadElement, 20, 20, 4);
        resources.writeStrip(kWidePadElement, 200, 20, 1);
        resources.writeStrip(kMenuBack, 80, 20, 1);
        resources.writeStrip(kMenuOpen, 80, 20, 1);
        resources.writeStrip(kLabelBack, 120, 20, 1);
        proxy.setInterfaceComposantGraphique(&skins);
        skins.setInterfaceEffetVst(&proxy);
    }
    ~ControlsTest() override { CGestionBitMap::forgetAll(); }

    /// Unregisters a control and takes it out of the window (destroyed at once).
    void drop(CReceptionMiseAJourComposant* receiver, CView* view, int32_t tag)
    {
        skins.removeParameterListener(tag, receiver);
        window.frame()->removeView(view);
    }

    /// Draws what is dirty, so that "the value last drawn" is the current one.
    void idle() { window.idle(); }

    KitResources resources;
    EditLog log;
    gui::HeadlessFrame window;
    RecordingPlugin plugin;
    CInterfaceEffetVst proxy;
    TestSkins skins;
};

} // namespace velto::test
