// Shared pieces of the control tests: a plug-in stand-in that records what the controls send, a skin table
// of small test pictures, and a headless window with a factory and proxy bound to the stand-in.
#pragma once

#include "controls/bitmap_cache.h"
#include "controls/control_factory.h"
#include "controls/plugin_proxy.h"
#include "null_plugin.h"
#include "platform/gui/kit_fixture.h"

#include <gtest/gtest.h>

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
    }
    void setParameterAutomated(int32_t index, float value) override
    {
        values[index] = value;
        log.push_back("automated " + std::to_string(index));
        sent.push_back(value);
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
};

// Picture numbers of the test skins.
enum TestPicture : int32_t
{
    kKnobStrip = 1,  // 60 x 60, 65 frames
    kRing = 2,       // 100 x 100, 5 frames
    kInnerStrip = 3, // 40 x 40, 65 frames
    kHandle = 4,     // 20 x 20
    kTrackV = 5,     // 20 x 120
    kTrackH = 6,     // 120 x 20
    kTwoStrip = 7,   // 30 x 20, 2 pictures
    kThreeStrip = 8, // 30 x 20, 3 pictures
    kFourStrip = 9,  // 40 x 10, 4 pictures
    kTinyStrip = 10, // 2 x 2, 3 pictures
    kKickStrip = 11, // 30 x 20, 2 pictures
    kPopUpBack = 12, // 50 x 16
    kRing65 = 13,    // 100 x 100, 65 frames
};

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
        ListeTypeSwitch.emplace_back(picture(kTwoStrip), nullptr, 2, 0, 0, nullptr, nullptr, nullptr);
    }
    void CreationTypeSwitchXPos() override
    {
        // 0: vertical, 3 positions; 1: horizontal, 4 positions; 2: too small for whole cells;
        // 3: vertical with the discontinue flag.
        ListeTypeSwitchXPos.emplace_back(picture(kThreeStrip), nullptr, 3, 0, 1, -1, -1, 0, 0, 0);
        ListeTypeSwitchXPos.emplace_back(picture(kFourStrip), nullptr, 4, 0, 1, -1, -1, 0, 1, 0);
        ListeTypeSwitchXPos.emplace_back(picture(kTinyStrip), nullptr, 3, 0, 1, -1, -1, 0, 1, 0);
        ListeTypeSwitchXPos.emplace_back(picture(kThreeStrip), nullptr, 3, 0, 1, -1, -1, 0, 0, 1);
    }
    void CreationTypeKick() override
    {
        ListeTypeKick.emplace_back(picture(kKickStrip), nullptr, 2, 0, 0, nullptr, nullptr, nullptr);
    }
    void CreationTypePopUp() override
    {
        ListeTypePopUp.emplace_back(picture(kPopUpBack), nullptr, nullptr, nullptr);
    }

    int knobCreations = 0;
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
