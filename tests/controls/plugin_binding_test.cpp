// The controls bound to the real plug-in through its interface and the proxy.
#include "controls/linear_fader.h"
#include "controls/mask_grid.h"
#include "controls/on_screen_keyboard.h"
#include "controls/rotary_knob.h"

#include "controls_fixture.h"
#include "plugin/plugin_audio.h"
#include "plugin/plugin_rig.h"
#include "support/build_paths.h"
#include "support/signal_checks.h"

#include <filesystem>

namespace velto::test
{
namespace
{

// Every knob and fader here uses this index as its tag, so the control and the plug-in's store
// share one slot.
constexpr int32_t kLevel = 15; // a level of the shown layer, stored as sent

/// What the editor does with a control's edit: the plug-in takes it as the user's.
class EditorStandIn : public IControlListener
{
public:
    // It stands where the editor would be as the controls' listener. Each edit goes to the proxy
    // under the control's tag, so a tag must equal the plug-in index it edits.
    explicit EditorStandIn(CInterfaceEffetVst& proxy) : proxy_(proxy) {}
    void valueChanged(CControl* control) override
    {
        proxy_.setParameterAutomated(control->getTag(), control->getValue());
    }

private:
    CInterfaceEffetVst& proxy_;
};

// Builds the real plug-in from the test factory data, wraps it in the proxy, and links the proxy
// and the skins both ways. Controls built on the skins then reach the plug-in, and the plug-in's
// pushes reach the controls.
class PluginBinding : public ::testing::Test
{
protected:
    PluginBinding()
        : rig(std::string(velto::build::kSourceDir) + "/tests/plugin/data/Factory"), plugin(rig.make()),
          proxy(plugin.get()), editor(proxy), window(CRect(0, 0, 600, 600)), skins(window.frame())
    {
        // forgetAll runs before the strips are written and again in the destructor, so each test
        // starts and ends with it called.
        CGestionBitMap::forgetAll();
        // The knob strip has 65 frames of 60 x 60. The grid background is 320 x 106, the span the
        // grid test divides into steps.
        resources.writeStrip(kKnobStrip, 60, 60, 65);
        resources.writeStrip(kHandle, 20, 20, 1);
        resources.writeStrip(kTrackV, 20, 120, 1);
        resources.writeStrip(kGridBack, 320, 106, 1);
        resources.writeStrip(kWhiteKey, 10, 40, 8);
        resources.writeStrip(kBlackKey, 6, 25, 2);
        resources.writeStrip(kKeyboardBack, 300, 50, 1);
        // Both links are needed: the proxy pushes parameter changes to the skins, and the skins
        // report through the proxy.
        proxy.setInterfaceComposantGraphique(&skins);
        skins.setInterfaceEffetVst(&proxy);
    }
    ~PluginBinding() override { CGestionBitMap::forgetAll(); }

    // The members are built in declaration order. The plug-in comes from the rig, the proxy wraps
    // plugin.get(), the editor holds the proxy, and the skins need the window's frame, so this
    // order must stay.
    KitResources resources;
    PluginRig rig;
    std::unique_ptr<CVelto> plugin;
    CInterfaceEffetVst proxy;
    EditorStandIn editor;
    gui::HeadlessFrame window;
    TestSkins skins;
};

TEST_F(PluginBinding, AKnobEditReachesTheParameterStore)
{
    ASSERT_TRUE(plugin->isReady());
    plugin->setParameter(kLevel, 0.2f);
    skins.InitBoutonRotatif(300, 400, kLevel, 0, 0, 0, &editor, nullptr);
    window.mouseDown(330, 430);
    window.mouseMove(330, 330, kLButton); // 100 pixels up: half the range
    window.mouseUp(330, 330);
    // 0.2 plus 100 of the knob's 200 pixels for the full range gives 0.7.
    EXPECT_NEAR(plugin->getParameter(kLevel), 0.7f, 1e-5f);
}

TEST_F(PluginBinding, AParameterChangeReachesEveryControlOfItsIndex)
{
    CBoutonRotatif* first = skins.InitBoutonRotatif(10, 10, kLevel, 0, 0, 0, &editor, nullptr);
    CBoutonRotatif* second = skins.InitBoutonRotatif(100, 10, kLevel, 0, 0, 0, &editor, nullptr);
    CBoutonLineaire* fader = skins.InitBoutonLineaire(200, 10, kLevel, 0, 0, 0, &editor, nullptr);
    plugin->setParameter(kLevel, 0.3f); // not from the editor: marked for the next idle
    // This mirrors the editor's idle: each index the plug-in marked is pushed once. Every control
    // with that tag then takes the value, not just the first one registered.
    ASSERT_TRUE(plugin->redrawMarked(kLevel));
    // The editor's idle pushes every marked index with the plug-in's value.
    for (int32_t index = 0; index < kGuiParameterCount; ++index)
        if (plugin->redrawMarked(index))
            skins.MiseAjourComposantGraphique(index, proxy.getParameter(index));
    EXPECT_NEAR(first->getValue(), 0.3f, 1e-6f);
    EXPECT_NEAR(second->getValue(), 0.3f, 1e-6f);
    EXPECT_NEAR(fader->getValue(), 0.3f, 1e-6f);
}

TEST_F(PluginBinding, AStoreGestureWritesTheUserDefaultFileAtThePressAndTheRelease)
{
    namespace fs = std::filesystem;
    // The right-button Control press stores the current value as the default. The file is deleted
    // before the press and again before the release, so each EXPECT shows that this step wrote it.
    const std::string file = rig.userFolder() + "InitSettings";
    plugin->setParameter(kLevel, 0.4f);
    skins.InitBoutonRotatif(300, 400, kLevel, 0, 0, 0, &editor, nullptr);
    fs::remove(file);
    window.mouseDown(330, 430, kRButton | kControl);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_NEAR(plugin->GetValeurDefaut(kLevel), 0.4f, 1e-6f);
    fs::remove(file);
    window.mouseUp(330, 430, kRButton | kControl);
    EXPECT_TRUE(fs::exists(file));
    // Any entry starting "InitSettings." would be a temporary file left by the write.
    for (const auto& entry : fs::directory_iterator(rig.userFolder()))
        EXPECT_EQ(entry.path().filename().string().find("InitSettings."), std::string::npos)
            << "a temporary file was left: " << entry.path();

    // The stored default survives a new plug-in reading the file.
    plugin.reset();
    // After the first plug-in is reset, a new one is made from the same rig; its default must come
    // from the stored file.
    rig.point();
    plugin = rig.make();
    EXPECT_NEAR(plugin->GetValeurDefaut(kLevel), 0.4f, 1e-6f);
}

TEST_F(PluginBinding, WheelStepFollowsTheWheelOption)
{
    struct Case
    {
        float option, step;
    };
    // Parameter 321 selects the proxy's wheel step: 0 gives 0.01, 1 gives 0.05, and 2 gives 0.1.
    // The in-between option 0.5 also gives 0.1.
    for (const Case& c : {Case{0.0f, 0.01f}, Case{1.0f, 0.05f}, Case{2.0f, 0.1f}, Case{0.5f, 0.1f}})
    {
        plugin->setParameter(321, c.option);
        EXPECT_FLOAT_EQ(proxy.RetourneIncrementMolette(), c.step) << c.option;
    }
}

TEST_F(PluginBinding, ButtonReportsKeepTheParameterInEditAndTheMidiLearnIndex)
{
    struct Case
    {
        int32_t buttons, index, inEdit, learn;
    };
    // Each press is followed by a release with no buttons. A plain left press keeps 50 and 461 as
    // the index in edit, but not 120. The Control-Apple chord makes 150 the MIDI-learn index but
    // not 200. For chord rows only the learn index is checked.
    const Case cases[] = {
        {kLButton, 50, 50, -1},
        {kLButton, 120, -1, -1},
        {kLButton, 461, 461, -1},
        {kLButton | kControl | kApple, 150, -1, 150},
        {kLButton | kControl | kApple, 200, -1, -1},
    };
    int32_t inEdit = -1;
    for (const Case& c : cases)
    {
        proxy.IndiqueBoutons(c.buttons, c.index);
        if (c.learn < 0 || c.index > 190)
            inEdit = c.inEdit;
        if (!((c.buttons & kControl) && (c.buttons & kApple)))
        {
            EXPECT_EQ(proxy.RetourneIndexEnCours(), inEdit) << c.index;
        }
        if ((c.buttons & kControl) && (c.buttons & kApple))
        {
            EXPECT_EQ(plugin->midiLearnIndex(), c.learn) << c.index;
        }
        proxy.IndiqueBoutons(0, c.index);
    }
    // These are the answers the proxy gives for the rig's plug-in: type 0 for control 362, dual
    // knob mode 1 and shortcut type 0.
    EXPECT_EQ(proxy.GetTypeComposantGraphique(362), 0);
    EXPECT_EQ(proxy.RetourneModeDualKnob(), 1);
    EXPECT_EQ(proxy.GetTypeRaccourcis(), 0);
}

TEST_F(PluginBinding, TheStickSpringsBackAfterItsControlIsReleased)
{
    // Parameter 78 is the stick, driven by control 442. While that control is pressed, idles leave
    // the value where it was.
    plugin->setParameter(78, 1.0f);
    proxy.IndiqueBoutons(kLButton, 442);
    proxy.callEffectIdleFunction();
    EXPECT_FLOAT_EQ(plugin->getParameter(78), 1.0f); // held
    proxy.IndiqueBoutons(0, 442);
    proxy.callEffectIdleFunction();
    // The first idle after the release halves the deflection: 1.0 is 0.5 from the centre, so it
    // moves to 0.75. Forty more idles bring it to 0.5 and release the hold.
    EXPECT_FLOAT_EQ(plugin->getParameter(78), 0.75f);
    for (int i = 0; i < 40; ++i)
        proxy.callEffectIdleFunction();
    EXPECT_FLOAT_EQ(plugin->getParameter(78), 0.5f);
    EXPECT_FALSE(plugin->stickHeld());
}

TEST_F(PluginBinding, TheStickSnapsToTheCentreWithinATenThousandthAndIsLetGoAnIdleLater)
{
    // The deflection halves on every idle; it snaps once its half is below 0.0001.
    struct Case
    {
        float start;     // the stick's value when its control is released
        int centredAt;   // the idle that writes the centre (0: none is written)
        float lastShort; // the value the idle before that one leaves (ignored for centredAt 0 or 1)
        int letGoAt;     // the idle after which the stick is no longer held
    };
    // Trace for 1.0: idle 13 starts 0.5/4096, about 0.000122, from the centre and leaves 0.5/8192,
    // about 0.000061. Idle 14 writes 0.5, and idle 15 lets go. For 0.50015, idle 1 leaves 0.500075
    // and idle 2 centres.
    const Case cases[] = {
        {1.0f, 14, 0.5f + 0.5f / 8192.0f, 15}, // deflections 1/2, 1/4 ... 1/8192; its half snaps
        {0.0f, 14, 0.5f - 0.5f / 8192.0f, 15},
        {0.50015f, 2, 0.500075f, 3}, // half the deflection is 0.00015 and then 0.000075
        {0.5f, 0, 0.0f, 1},          // released at the centre: let go at once, nothing written
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.start);
        plugin->setParameter(78, c.start);
        // The press and release come with no idle between them. The stick must still be held
        // afterwards, because only idles return it.
        proxy.IndiqueBoutons(kLButton, 442);
        proxy.IndiqueBoutons(0, 442);
        ASSERT_TRUE(plugin->stickHeld());
        int centredAt = 0;
        int letGoAt = 0;
        // The loop stops once the stick is let go, or after 20 idles.
        for (int idle = 1; idle <= 20 && letGoAt == 0; ++idle)
        {
            const float before = plugin->getParameter(78);
            proxy.callEffectIdleFunction();
            const float after = plugin->getParameter(78);
            // A centring idle is one that lands on 0.5 from elsewhere, so a start at 0.5 never
            // records one.
            if (after == 0.5f && before != 0.5f)
            {
                centredAt = idle;
                if (idle > 1)
                {
                    EXPECT_NEAR(before, c.lastShort, 1e-7f) << "not yet centred at idle " << idle - 1;
                }
            }
            if (!plugin->stickHeld())
                letGoAt = idle;
        }
        EXPECT_EQ(centredAt, c.centredAt);
        EXPECT_EQ(letGoAt, c.letGoAt);
        EXPECT_EQ(plugin->getParameter(78), 0.5f);
    }
}

TEST_F(PluginBinding, ALocatorCreatedOnTheGridAppearsInTheProgram)
{
    constexpr int32_t kGridTag = 444;
    constexpr int32_t kLeft = 10;
    constexpr int32_t kTop = 20;
    CAffichageGrid* grid = skins.InitAffichageGrid(kLeft, kTop, kGridTag, 0, &editor, nullptr);
    // Each of the 16 locators takes five parameters, 237 + 5k to 241 + 5k, plus 346 + k.
    for (int32_t k = 0; k < 16; ++k)
        grid->AddElement(237 + 5 * k, 238 + 5 * k, 239 + 5 * k, 346 + k, 240 + 5 * k, 241 + 5 * k);
    for (int32_t k = 0; k < 16; ++k)
        plugin->setParameter(239 + 5 * k, 0.0f);
    // The third parameter of each group is zeroed and the grid is reloaded before the click. After
    // the click, the created locator's third parameter reads 1.0.
    grid->MiseAJourComposant(kGridTag, 0.0f);
    grid->SetMesure(1, 1, 4, 1); // a step of 80 pixels, snapped
    window.mouseDown(kLeft + 123, kTop + 30);
    window.mouseUp(kLeft + 123, kTop + 30);
    // The press at 123 pixels snaps down to the 80-pixel line, and 80 / 320 gives 0.25. The second
    // value, 0.5, is one step of 80 further, at 160.
    EXPECT_FLOAT_EQ(plugin->getParameter(237), 0.25f); // 80 / 320: the grid line left of the press
    EXPECT_FLOAT_EQ(plugin->getParameter(238), 0.5f);  // one step on
    EXPECT_FLOAT_EQ(plugin->getParameter(239), 1.0f);
    EXPECT_FLOAT_EQ(plugin->getParameter(240), 0.5f);
    EXPECT_FLOAT_EQ(plugin->getParameter(241), 0.5f);
    EXPECT_FLOAT_EQ(plugin->getParameter(346), 0.0f);
    // Reloaded from the plug-in, the grid shows what it created.
    grid->MiseAJourComposant(kGridTag, 0.0f);
    // The reloaded markers are 6 pixels wide and the full height of 106. The first starts on its
    // line at 80, and the second ends on its line at 160.
    EXPECT_EQ(grid->geometry(0).in, CRect(80, 0, 86, 106));
    EXPECT_EQ(grid->geometry(0).out, CRect(154, 0, 160, 106));
}

TEST(PluginKeyboard, AKeyPressedOnTheKeyboardSoundsAndStopsAfterItsRelease)
{
    constexpr int32_t kParamSawOsc1 = 111;
    constexpr int32_t kLeft = 100;
    constexpr int32_t kTop = 200;
    // It builds its own rig from the shipped factory resources instead of using the fixture, so it
    // calls forgetAll itself at the start and end.
    KitResources resources;
    CGestionBitMap::forgetAll();
    resources.writeStrip(kWhiteKey, 10, 40, 8);
    resources.writeStrip(kBlackKey, 6, 25, 2);
    resources.writeStrip(kKeyboardBack, 300, 50, 1);
    PluginRig rig(std::string(velto::build::kSourceDir) + "/resources/factory");
    std::unique_ptr<CVelto> plugin = rig.make();
    ASSERT_TRUE(plugin->isReady());
    plugin->setParameterAutomated(kParamSawOsc1, 1.0f);
    CInterfaceEffetVst proxy(plugin.get());
    EditLog log;
    gui::HeadlessFrame window(CRect(0, 0, 600, 600), &log);
    TestSkins skins(window.frame());
    proxy.setInterfaceComposantGraphique(&skins);
    skins.setInterfaceEffetVst(&proxy);
    skins.InitClavierNouveau(kLeft, kTop, 431, 0, &log, nullptr);

    // The RMS of the first 4410 samples must be near zero with no key held. For the held note, the
    // RMS is taken from sample 4410 on, past the attack.
    EXPECT_LT(rmsFrom(renderOutput(*plugin, 4410), 0), 1e-3) << "silent before the key";
    window.mouseDown(kLeft + 195, kTop + 35); // A above middle C, note 69
    const std::vector<float> held = renderOutput(*plugin, 11025);
    EXPECT_TRUE(allFinite(held));
    EXPECT_GT(rmsFrom(held, 4410), 0.01);
    // The pitch must be within 1% of 440, the frequency of note 69.
    EXPECT_NEAR(fundamentalHz(renderOutput(*plugin, 8820), 0), 440.0, 4.4);
    window.mouseUp(kLeft + 195, kTop + 35);
    // The release tail is rendered and discarded; the next 4410 samples must be silent again.
    renderOutput(*plugin, 22050);
    EXPECT_LT(rmsFrom(renderOutput(*plugin, 4410), 0), 1e-3);
    CGestionBitMap::forgetAll();
}

} // namespace
} // namespace velto::test
