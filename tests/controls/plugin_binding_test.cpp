// The controls bound to the real plug-in through its interface and the proxy.
#include "controls/linear_fader.h"
#include "controls/rotary_knob.h"

#include "controls_fixture.h"
#include "plugin/plugin_rig.h"

#include <filesystem>

namespace velto::test
{
namespace
{

constexpr int32_t kLevel = 15; // a level of the shown layer, stored as sent

/// What the editor does with a control's edit: the plug-in takes it as the user's.
class EditorStandIn : public IControlListener
{
public:
    explicit EditorStandIn(CInterfaceEffetVst& proxy) : proxy_(proxy) {}
    void valueChanged(CControl* control) override
    {
        proxy_.setParameterAutomated(control->getTag(), control->getValue());
    }

private:
    CInterfaceEffetVst& proxy_;
};

class PluginBinding : public ::testing::Test
{
protected:
    PluginBinding()
        : rig(VELTO_SOURCE_DIR "/tests/plugin/data/Factory"), plugin(rig.make()), proxy(plugin.get()),
          editor(proxy), window(CRect(0, 0, 600, 600)), skins(window.frame())
    {
        CGestionBitMap::forgetAll();
        resources.writeStrip(kKnobStrip, 60, 60, 65);
        resources.writeStrip(kHandle, 20, 20, 1);
        resources.writeStrip(kTrackV, 20, 120, 1);
        proxy.setInterfaceComposantGraphique(&skins);
        skins.setInterfaceEffetVst(&proxy);
    }
    ~PluginBinding() override { CGestionBitMap::forgetAll(); }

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
    EXPECT_NEAR(plugin->getParameter(kLevel), 0.7f, 1e-5f);
}

TEST_F(PluginBinding, AParameterChangeReachesEveryControlOfItsIndex)
{
    CBoutonRotatif* first = skins.InitBoutonRotatif(10, 10, kLevel, 0, 0, 0, &editor, nullptr);
    CBoutonRotatif* second = skins.InitBoutonRotatif(100, 10, kLevel, 0, 0, 0, &editor, nullptr);
    CBoutonLineaire* fader = skins.InitBoutonLineaire(200, 10, kLevel, 0, 0, 0, &editor, nullptr);
    plugin->setParameter(kLevel, 0.3f); // not from the editor: marked for the next idle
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
    for (const auto& entry : fs::directory_iterator(rig.userFolder()))
        EXPECT_EQ(entry.path().filename().string().find("InitSettings."), std::string::npos)
            << "a temporary file was left: " << entry.path();

    // The stored default survives a new plug-in reading the file.
    plugin.reset();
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
    EXPECT_EQ(proxy.GetTypeComposantGraphique(362), 0);
    EXPECT_EQ(proxy.RetourneModeDualKnob(), 1);
    EXPECT_EQ(proxy.GetTypeRaccourcis(), 0);
}

TEST_F(PluginBinding, TheStickSpringsBackAfterItsControlIsReleased)
{
    plugin->setParameter(78, 1.0f);
    proxy.IndiqueBoutons(kLButton, 442);
    proxy.callEffectIdleFunction();
    EXPECT_FLOAT_EQ(plugin->getParameter(78), 1.0f); // held
    proxy.IndiqueBoutons(0, 442);
    proxy.callEffectIdleFunction();
    EXPECT_FLOAT_EQ(plugin->getParameter(78), 0.75f);
    for (int i = 0; i < 40; ++i)
        proxy.callEffectIdleFunction();
    EXPECT_FLOAT_EQ(plugin->getParameter(78), 0.5f);
    EXPECT_FALSE(plugin->stickHeld());
}

} // namespace
} // namespace velto::test
