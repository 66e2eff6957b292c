/*
 * Connects each Kind to its table of skin records: recordCount gives a table's size, and
 * recordPictures reads record n as a RecordPictures triple of first picture, second picture and
 * frame count. A second picture of -1 means the record has none, and {-1, -1, 0} means no record
 * at all, returned for any index outside the table. Label and Field read the same label table, and
 * Toggle and Button read records of the same type from different tables. followsKnobSet is true
 * only for Knob and Dual.
 */
#include "skin-art/layout.h"

#include "editor/skin_records.h"

#include <cstddef>

namespace velto::skinart
{
namespace
{

using enum Kind;

template <typename Table> int countOf(const Table& table)
{
    // The size is turned into an int so it compares directly with the signed record index in pick.
    return static_cast<int>(table.size());
}

/// Record n of a table, or none past its end.
template <typename Table, typename Pick> RecordPictures pick(const Table& table, int record, Pick picture)
{
    // Negative indices and those past the end both give the empty triple. For example, in a table
    // of 3, record 3 returns {-1, -1, 0}.
    if (record < 0 || record >= countOf(table))
        return {-1, -1, 0};
    return picture(table[static_cast<std::size_t>(record)]);
}

} // namespace

int recordCount(Kind kind)
{
    switch (kind)
    {
    case Knob:
        return countOf(skins::kKnobs);
    case Dual:
        return countOf(skins::kDualKnobs);
    case Fader:
        return countOf(skins::kFaders);
    case Selector:
        return countOf(skins::kSwitchXPos);
    case Toggle:
        return countOf(skins::kSwitches);
    case Button:
        return countOf(skins::kKicks);
    case Menu:
        return countOf(skins::kMenus);
    case Label:
    case Field:
        return countOf(skins::kLabels);
    case Pad:
        return countOf(skins::kPads);
    case Grid:
        return countOf(skins::kGrids);
    case Keyboard:
        return countOf(skins::kKeyboards);
    }
    // Reached only for a value outside the listed cases, which has no records.
    return 0;
}

RecordPictures recordPictures(Kind kind, int record)
{
    switch (kind)
    {
    case Knob:
        // A single knob has only its strip, with the strip's own frame count.
        return pick(skins::kKnobs, record,
                    [](const skins::KnobDef& d) {
                        return RecordPictures{d.strip, -1, d.frames};
                    });
    case Dual:
        // The ring picture comes first with the ring's frame count, and the knob strip comes
        // second.
        return pick(skins::kDualKnobs, record,
                    [](const skins::DualKnobDef& d) {
                        return RecordPictures{d.ring, d.knobStrip, d.ringFrames};
                    });
    case Fader:
        // Faders list the handle first and the track second, each one picture.
        return pick(skins::kFaders, record,
                    [](const skins::FaderDef& d) {
                        return RecordPictures{d.handle, d.track, 1};
                    });
    case Selector:
        return pick(skins::kSwitchXPos, record,
                    [](const skins::SwitchXPosDef& d) {
                        return RecordPictures{d.strip, -1, d.pictures};
                    });
    case Toggle:
        return pick(skins::kSwitches, record,
                    [](const skins::SwitchDef& d) {
                        return RecordPictures{d.strip, d.second, d.pictures};
                    });
    case Button:
        return pick(skins::kKicks, record,
                    [](const skins::SwitchDef& d) {
                        return RecordPictures{d.strip, d.second, d.pictures};
                    });
    case Menu: // normal background and the one shown while the menu is open
        return pick(skins::kMenus, record,
                    [](const skins::MenuDef& d) {
                        return RecordPictures{d.bitmap1, d.bitmap3, 1};
                    });
    case Label:
    case Field:
        return pick(skins::kLabels, record,
                    [](const skins::LabelDef& d) {
                        return RecordPictures{d.background, -1, 1};
                    });
    case Pad:
        return pick(skins::kPads, record,
                    [](const skins::PadDef& d) {
                        return RecordPictures{d.background, d.second, 1};
                    });
    case Grid:
        return pick(skins::kGrids, record,
                    [](const skins::GridDef& d) {
                        return RecordPictures{d.background, -1, 1};
                    });
    case Keyboard:
        return pick(skins::kKeyboards, record,
                    [](const skins::KeyboardDef& d) {
                        return RecordPictures{d.background, -1, 1};
                    });
    }
    // As in recordCount, an unlisted kind yields the empty triple.
    return {-1, -1, 0};
}

bool followsKnobSet(Kind kind)
{
    // Only the two knob kinds return true.
    return kind == Knob || kind == Dual;
}

} // namespace velto::skinart
