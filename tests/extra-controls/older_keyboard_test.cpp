/*
 * Checks the keyboard built by InitClavier. It covers how keys map to MIDI notes and pictures, and
 * how a hit test gives black keys priority over white keys. It also checks that a press, a slide
 * and a release send note events to the plug-in with the first move still searched at the press
 * point, and that sounding keys and key limits are set through the skins with the MIDI note
 * number. Note events are read back from the plug-in's log and pixels from the headless window.
 */
#include "extra-controls/extra_builders.h"
#include "extra-controls/older_keyboard.h"

#include "extra_controls_fixture.h"

namespace velto::test
{
namespace
{

// The tag the keyboard is built with and that the skins' updates address.
constexpr int32_t kTag = 23;

// With make(), key k of record 1 is MIDI 48 + k, so key 2 is D4 (50) and key 12 is the top C (60).
class OlderKeyboard : public ExtraControlsTest
{
protected:
    /// Octaves 4 and 5 (MIDI 48 to 60) at (100, 100).
    CElementClavier* make() { return InitClavier(skins, 100, 100, kTag, 1, &log, nullptr); }
    // rfind(prefix, 0) == 0 tests that a line starts with "event" without scanning the rest of it.
    std::vector<std::string> events() const
    {
        std::vector<std::string> out;
        for (const std::string& line : plugin.log)
            if (line.rfind("event", 0) == 0)
                out.push_back(line);
        return out;
    }
};

// Record 0 has key = note − 24 over MIDI 24 to 84, so 37 gives key 13, while 23, 96 and −5 fall
// outside and give −1.
TEST_F(OlderKeyboard, MapsKeysToNotesOverItsRange)
{
    CElementClavier* keyboard = InitClavier(skins, 0, 0, kTag, 0, &log, nullptr);
    ASSERT_EQ(keyboard->keyCount(), 61);
    EXPECT_EQ(keyboard->NoteAfficheToNoteMidi(0), 24);
    EXPECT_EQ(keyboard->NoteAfficheToNoteMidi(60), 84);
    const std::pair<int32_t, int32_t> notes[] = {{24, 0}, {84, 60}, {23, -1}, {96, -1}, {-5, -1}, {37, 13}};
    for (const auto& [note, key] : notes)
        EXPECT_EQ(keyboard->NoteMidiToNoteAffiche(note), key) << note;
    // The picture depends on both arguments of RechercheImageTouche: the same key numbers can give
    // a white-key or a black-key picture.
    EXPECT_EQ(keyboard->RechercheImageTouche(0, 60), picture(kKbLastC)); // the highest C
    EXPECT_EQ(keyboard->RechercheImageTouche(0, 12), picture(kKbWhiteFirst + 3));
    EXPECT_EQ(keyboard->RechercheImageTouche(1, 2), picture(kKbWhiteFirst));
    EXPECT_EQ(keyboard->RechercheImageTouche(7, 1), picture(kKbBlack));
}

// Zones are in control coordinates, and keyRect adds the keyboard's origin (100, 100). Point (22,
// 30) lies in both black key 1 and white key 2 and gives 1 because black keys are searched first,
// while (22, 60) is below the black key's 50 px and gives 2. A zone keeps its left edge (14 gives
// 1) but not its right edge (26 gives 2), and y 0 and y 80 both miss white key 0 while y 79 hits
// it.
TEST_F(OlderKeyboard, BlackKeysAreHitBeforeWhiteKeys)
{
    CElementClavier* keyboard = make();
    EXPECT_EQ(keyboard->zone(0), CRect(0, 0, 20, 80));
    EXPECT_EQ(keyboard->zone(1), CRect(14, 0, 26, 50));
    EXPECT_EQ(keyboard->zone(2), CRect(20, 0, 40, 80));
    EXPECT_EQ(keyboard->keyRect(2), CRect(120, 100, 140, 180));
    const std::tuple<double, double, int32_t> points[] = {
        {22, 30, 1}, {22, 60, 2},  {14, 30, 1}, {26, 30, 2},
        {10, 0, -1}, {10, 80, -1}, {10, 79, 0}, {159, 40, 12},
    };
    for (const auto& [x, y, key] : points)
        EXPECT_EQ(keyboard->keyAt(CPoint(x, y)), key) << x << " " << y;
}

// In window coordinates (110, 160) is control point (10, 60) on key 0, so MIDI 48; the number
// after the note is 60 on a press and 0 on a release.
TEST_F(OlderKeyboard, PlaysSlidesAndReleasesOneEventLate)
{
    make();
    window.mouseDown(110, 160); // C4
    EXPECT_EQ(events(), std::vector<std::string>{"event 48 60 -1 -1"});
    window.mouseMove(130, 160, kLButton); // searched at the press point again: nothing yet
    EXPECT_EQ(events().size(), 1u);
    window.mouseMove(130, 160, kLButton); // D4
    window.mouseMove(130, 195, kLButton); // between keys: the note stays
    window.mouseMove(130, 195, kLButton);
    // The release sends the note-off for 50 even though the pointer ended below every key.
    window.mouseUp(130, 195);
    EXPECT_EQ(events(), (std::vector<std::string>{"event 48 60 -1 -1", "event 48 0 -1 -1",
                                                  "event 50 60 -1 -1", "event 50 0 -1 -1"}));
    // The edit log brackets the whole gesture with a begin and a host end for the keyboard's tag.
    EXPECT_EQ(log.entries.front(), "begin 23");
    EXPECT_EQ(log.entries.back(), "host end 23");
}

// Control y 0 is outside every zone, so neither the press nor the release plays a note.
TEST_F(OlderKeyboard, PressOutsideEveryKeyPlaysNothing)
{
    make();
    window.mouseDown(110, 100); // on the top edge of the zones
    window.mouseUp(110, 100);
    EXPECT_TRUE(events().empty());
}

// Notes are turned into keys by subtracting 48, so 50 lights key 2 and 60 lights key 12, and 61 is
// dropped.
TEST_F(OlderKeyboard, SoundingKeysAndLimitsFollowThePlugin)
{
    CElementClavier* keyboard = make();
    skins.MiseAJourClavier(kTag, 50, 1);
    skins.MiseAJourClavier(kTag, 60, 1);
    skins.MiseAJourClavier(kTag, 61, 1); // outside the keyboard
    EXPECT_EQ(keyboard->pressed(2), 1);
    idle();
    // After the update the redraw paints D from kKbWhiteFirst and the last C from kKbLastC.
    EXPECT_EQ(rgb(130, 170), pictureColor(kKbWhiteFirst) & 0xffffffu); // D
    EXPECT_EQ(rgb(250, 170), pictureColor(kKbLastC) & 0xffffffu);      // the last C
    skins.MiseAJourClavier(kTag, -1, 0);
    EXPECT_EQ(keyboard->pressed(2), 0);
    EXPECT_EQ(keyboard->pressed(12), 0);
    skins.MiseAJourClavier(kTag, -1, 1); // releases everything, stores nothing
    EXPECT_EQ(keyboard->pressed(0), 0);

    struct Case
    {
        int32_t lowNote, highNote;
        int32_t low, high;
    };
    const Case cases[] = {
        {50, 55, 2, 7},
        {20, 52, 2, 7}, // a low note outside changes neither
        {49, 99, 1, 7}, // only the high note outside: the low limit alone
        {48, 60, 0, 12},
    };
    for (const Case& c : cases)
    {
        // The cases run in order on one keyboard, so each keeps whatever limits the one before
        // left: (20, 52) and (49, 99) only make sense after (50, 55).
        keyboard->MiseAJourLimiteClavier(kTag, c.lowNote, c.highNote);
        EXPECT_EQ(keyboard->lowLimit(), c.low) << c.lowNote << " " << c.highNote;
        EXPECT_EQ(keyboard->highLimit(), c.high) << c.lowNote << " " << c.highNote;
    }
}

} // namespace
} // namespace velto::test
