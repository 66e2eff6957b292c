// The on-screen keyboard: its keys and notes, the notches where black keys lie, glissando and the lit keys.
#include "controls/on_screen_keyboard.h"

#include "controls_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace velto::test
{
namespace
{

constexpr int32_t kKeyboardTag = 431;
constexpr int32_t kLeft = 100; // where the keyboard lies in the window
constexpr int32_t kTop = 200;

class Keyboard : public ControlsTest
{
public: // the cases' steps reach in
    using ControlsTest::window;

    Keyboard() : keys(skins.InitClavierNouveau(kLeft, kTop, kKeyboardTag, 0, &log, nullptr)) {}

    /// The events the plug-in received.
    std::vector<std::string> events() const
    {
        std::vector<std::string> out;
        for (const std::string& line : plugin.log)
            if (line.rfind("event", 0) == 0)
                out.push_back(line);
        return out;
    }

    CElementClavierNouveau* keys;
};

TEST_F(Keyboard, SpansFortyNineKeysFromNote36To84)
{
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->keyCount(), 49);
    EXPECT_EQ(keys->getViewSize(), CRect(kLeft, kTop, kLeft + 300, kTop + 50));
    struct Case
    {
        int32_t note;
        int32_t key;
    };
    for (const Case c : {Case{36, 0}, Case{37, 1}, Case{84, 48}, Case{35, -1}, Case{-5, -1}, Case{96, -1}})
        EXPECT_EQ(keys->NoteMidiToNoteAffiche(c.note), c.key) << c.note;
    EXPECT_EQ(keys->NoteAfficheToNoteMidi(48), 84);
    // Notes 85 to 95 lie in the last octave but past the last key: ignored.
    for (int32_t note = 85; note <= 95; ++note)
        keys->MiseAJourClavier(kKeyboardTag, note, 1);
    for (int32_t key = 0; key < keys->keyCount(); ++key)
        EXPECT_FALSE(keys->isLit(key));
}

TEST_F(Keyboard, KeysLightOnlyAsThePluginReportsAndANegativeNoteDarkensAll)
{
    keys->MiseAJourClavier(kKeyboardTag, 36, 1);
    keys->MiseAJourClavier(kKeyboardTag, 84, 1);
    EXPECT_TRUE(keys->isLit(0));
    EXPECT_TRUE(keys->isLit(48));
    window.click(kLeft + 15, kTop + 35); // D: played, not lit
    EXPECT_FALSE(keys->isLit(2));
    keys->MiseAJourClavier(kKeyboardTag, -1, 0);
    for (int32_t key = 0; key < keys->keyCount(); ++key)
        EXPECT_FALSE(keys->isLit(key));
}

TEST_F(Keyboard, AWhiteKeysNotchBelongsToTheBlackKeyLyingThere)
{
    struct Case
    {
        int32_t x, y; // local
        int32_t note;
    };
    // D spans 10..20; C sharp lies over 7..13 in the upper 25 rows.
    for (const Case c : {Case{11, 10, 37}, Case{11, 30, 38}, Case{15, 10, 38}, Case{2, 10, 36},
                         Case{8, 30, 36}, Case{288, 30, 84}, Case{295, 30, -1}})
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        plugin.log.clear();
        window.click(kLeft + c.x, kTop + c.y);
        const std::vector<std::string> expected =
            c.note < 0 ? std::vector<std::string>{}
                       : std::vector<std::string>{"event " + std::to_string(c.note) + " 60 -1 -1",
                                                  "event " + std::to_string(c.note) + " 0 -1 -1"};
        EXPECT_EQ(events(), expected);
    }
}

TEST_F(Keyboard, AGlissandoEndsEachNoteBeforeTheNextAndTheReleaseEndsTheLast)
{
    window.mouseDown(kLeft + 5, kTop + 35);            // C
    window.mouseMove(kLeft + 15, kTop + 35, kLButton); // onto D
    window.mouseMove(kLeft + 25, kTop + 35, kLButton); // onto E: D is found now
    window.mouseMove(kLeft + 25, kTop + 35, kLButton); // E
    window.mouseUp(kLeft + 25, kTop + 35);
    EXPECT_EQ(events(),
              (std::vector<std::string>{"event 36 60 -1 -1", "event 36 0 -1 -1", "event 38 60 -1 -1",
                                        "event 38 0 -1 -1", "event 40 60 -1 -1", "event 40 0 -1 -1"}));
    EXPECT_EQ(log.entries,
              (std::vector<std::string>{"begin 431", "host begin 431", "end 431", "host end 431"}));
    EXPECT_EQ(plugin.reports.back(), std::make_pair(0, kKeyboardTag));
}

// A press that the window's close cuts short (the editor closes while a key is held): the held key's note
// ends, through the plug-in's editor events as every note of the keyboard, the edit ends, and the release
// that comes after the close sends nothing.
TEST_F(Keyboard, AKeyHeldWhenTheWindowClosesEndsItsNoteOnce)
{
    struct Case
    {
        const char* name;
        std::function<void(Keyboard&)> press;
        std::function<void(Keyboard&)> cut;
        std::vector<std::string> events;
    };
    const auto holdC = [](Keyboard& t) { t.window.mouseDown(kLeft + 5, kTop + 35); };
    const auto glideToE = [](Keyboard& t)
    {
        t.window.mouseDown(kLeft + 5, kTop + 35);            // C
        t.window.mouseMove(kLeft + 15, kTop + 35, kLButton); // onto D
        t.window.mouseMove(kLeft + 25, kTop + 35, kLButton); // onto E: D is found now
    };
    const Case cases[] = {
        {"the window closes",
         holdC,
         [](Keyboard& t) { t.window.frame()->close(); },
         {"event 36 60 -1 -1", "event 36 0 -1 -1"}},
        {"the press is cancelled",
         holdC,
         [](Keyboard& t) { t.window.frame()->onMouseCancel(); },
         {"event 36 60 -1 -1", "event 36 0 -1 -1"}},
        {"a glissando, the window closes",
         glideToE,
         [](Keyboard& t) { t.window.frame()->close(); },
         {"event 36 60 -1 -1", "event 36 0 -1 -1", "event 38 60 -1 -1", "event 38 0 -1 -1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        plugin.log.clear();
        plugin.reports.clear();
        log.entries.clear();
        c.press(*this);
        c.cut(*this);
        EXPECT_EQ(events(), c.events);
        EXPECT_EQ(log.entries,
                  (std::vector<std::string>{"begin 431", "host begin 431", "end 431", "host end 431"}));
        EXPECT_EQ(plugin.reports.back(), std::make_pair(0, kKeyboardTag)) << "the mouse let go";
        EXPECT_FALSE(keys->isEditing());

        window.mouseUp(kLeft + 25, kTop + 35);
        EXPECT_EQ(events(), c.events) << "the release after the close ends nothing more";
        EXPECT_EQ(log.entries.size(), 4u);
        EXPECT_EQ(keys->onMouseCancel(), kMouseEventNotHandled) << "nothing left to cancel";
    }
}

// Only a press on the keyboard plays, and each press ends its notes: a drag begun elsewhere passes over the
// keys silently (no release would reach the keyboard), and a second button pressed while a key is held goes
// on with that key, whose note the first release ends.
TEST_F(Keyboard, OnlyItsOwnPressPlaysAndEachReleaseEndsWhatItPlayed)
{
    struct Case
    {
        const char* name;
        std::function<void(Keyboard&)> gesture;
        std::vector<std::string> events;
        std::vector<std::string> edits;
    };
    const Case cases[] = {
        {"a drag begun beside the keyboard",
         [](Keyboard& t)
         {
             t.window.mouseDown(kLeft - 20, kTop + 35);
             for (int32_t x : {5, 15, 25, 25})
                 t.window.mouseMove(kLeft + x, kTop + 35, kLButton);
             t.window.mouseUp(kLeft + 25, kTop + 35);
         },
         {},
         {}},
        {"a second button while a key is held",
         [](Keyboard& t)
         {
             t.window.mouseDown(kLeft + 5, kTop + 35);
             t.window.mouseDown(kLeft + 5, kTop + 35, kLButton | kRButton);
             t.window.mouseUp(kLeft + 5, kTop + 35, kLButton);
             t.window.mouseMove(kLeft + 25, kTop + 35, kRButton);
             t.window.mouseMove(kLeft + 25, kTop + 35, kRButton);
             t.window.mouseUp(kLeft + 25, kTop + 35, kRButton);
         },
         {"event 36 60 -1 -1", "event 36 0 -1 -1"},
         {"begin 431", "host begin 431", "end 431", "host end 431"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        plugin.log.clear();
        log.entries.clear();
        c.gesture(*this);
        EXPECT_EQ(events(), c.events);
        EXPECT_EQ(log.entries, c.edits);
        EXPECT_FALSE(keys->isEditing());
    }
}

TEST_F(Keyboard, SubImagesFollowTheKeyAndItsLowerNeighbours)
{
    // E (key 4, eight sub-images) with C sharp... its two lower neighbours D sharp and D lit.
    keys->MiseAJourClavier(kKeyboardTag, 38, 1);
    keys->MiseAJourClavier(kKeyboardTag, 39, 1);
    EXPECT_EQ(keys->subImage(4, 4), 3);
    keys->MiseAJourClavier(kKeyboardTag, 40, 1);
    EXPECT_EQ(keys->subImage(4, 4), 7);
    EXPECT_EQ(keys->subImage(3, 3), 1); // a black key of two sub-images
    keys->MiseAJourClavier(kKeyboardTag, 36, 1);
    EXPECT_EQ(keys->subImage(0, 0), 1);
    // Drawn: the lit E shows its eighth picture.
    idle();
    const CRect& e = keys->imageRect(4);
    EXPECT_EQ(window.pixel(static_cast<int32_t>(e.left) + 5, static_cast<int32_t>(e.top) + 35),
              KitResources::frameColor(7));
}

TEST_F(Keyboard, ACopyOwnsItsKeys)
{
    keys->MiseAJourClavier(kKeyboardTag, 36, 1);
    SharedPointer<CView> copy = SharedPointer<CView>::adopt(keys->newCopy());
    drop(keys, keys, kKeyboardTag); // the original is destroyed
    auto* other = static_cast<CElementClavierNouveau*>(copy.get());
    EXPECT_TRUE(other->isLit(0));
    other->MiseAJourClavier(kKeyboardTag, -1, 0);
    EXPECT_FALSE(other->isLit(0));
}

} // namespace
} // namespace velto::test
