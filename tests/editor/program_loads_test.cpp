// What the editor shows of a program after each kind of load (a restored state, an arrow key, a MIDI program
// change, a pick in the bank menu, A/B, a deletion): the ARP page's description lines describe the program
// shown, the pattern menu names and marks the pattern it holds, and the program menu the program.
#include "controls/choice_menu.h"
#include "controls/text_controls.h"
#include "editor/editor_fixture.h"
#include "editor/preset_menu_tags.h"
#include "plugin/plugin_audio.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace velto::test
{
namespace
{

constexpr int32_t kFirstLine = 451;
constexpr int32_t kLastLine = 455;
constexpr int32_t kDescriptionLabels = kLastLine - kFirstLine + 1;
using presetmenu::kSequencerDeleteOffset;
using presetmenu::kSequencerSaveOffset;
using presetmenu::kSequencerType;

using Lines = std::array<std::string, kDescriptionLabels>;

std::vector<int32_t> checkedEntries(const COptionMenu* menu)
{
    std::vector<int32_t> out;
    for (int32_t i = 0; menu && i < menu->getNbEntries(); ++i)
        if (menu->isCheckEntry(i))
            out.push_back(i);
    return out;
}

/// The real plug-in on the factory library, its editor open headless on the ARP page, with a twin instance
/// that is handed the plug-in's state as a host restores it.
class ProgramLoads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gui::setResourceFolderOverride(blankPictureFolder());
        plugin_ = rig_.make();
        twin_ = rig_.make();
        ASSERT_TRUE(plugin_->isReady());
        editor_ = plugin_->editor();
        ASSERT_EQ(request(vst2::effEditOpen), 1);
        window_ = std::make_unique<gui::HeadlessFrame>(editor_->getFrame());
        idle();
        editor_->MiseAJourKeyb(1.0f); // the ARP page, which holds the description lines
    }
    void TearDown() override
    {
        request(vst2::effEditClose);
        window_.reset();
        plugin_.reset();
        twin_.reset();
        CGestionBitMap::forgetAll();
        gui::setResourceFolderOverride("");
    }

    intptr_t request(int32_t opcode, int32_t index = 0, intptr_t value = 0)
    {
        return dispatch(*plugin_, opcode, index, value);
    }
    void idle() { request(vst2::effEditIdle); }

    /// A host's playing and timer until the load has run through, then an editor idle and a redraw.
    void settle()
    {
        settleProgramChange(*plugin_);
        idle();
        editor_->MiseAJourKeyb(1.0f); // a load shows the keyboard page the program chose
        window_->idle();
    }

    /// The description lines as the plug-in gives them.
    static Lines linesOf(CVelto& plugin)
    {
        Lines lines;
        for (int32_t i = kFirstLine; i <= kLastLine; ++i)
            lines[static_cast<std::size_t>(i - kFirstLine)] = plugin.ParamToValue(i);
        return lines;
    }
    /// The lines a host restore of the plug-in's current state gives.
    Lines restoredLines()
    {
        void* data = nullptr;
        const int32_t size = plugin_->getChunk(&data, false);
        const std::vector<unsigned char> state(static_cast<unsigned char*>(data),
                                               static_cast<unsigned char*>(data) + size);
        twin_->setChunk(const_cast<unsigned char*>(state.data()), size, false);
        return linesOf(*twin_);
    }
    /// The lines the ARP page's labels drew last.
    Lines shownLines()
    {
        Lines lines;
        CViewContainer* page = editor_->panel(EditorPanel::InfoPr);
        for (int32_t i = 0; page && i < page->getNbViews(); ++i)
            if (auto* label = dynamic_cast<CAfficheTexte*>(page->getView(i)))
                if (label->getTag() >= kFirstLine && label->getTag() <= kLastLine)
                    lines[static_cast<std::size_t>(label->getTag() - kFirstLine)] = label->shownText();
        return lines;
    }

    /// The group and entry of the pattern named so in the pattern menu; false when it lists none.
    bool findPattern(const std::string& name, int32_t& group, int32_t& entry)
    {
        const CChoix* menu = editor_->sequencerMenu();
        for (group = 0; group < menu->getNbEntries(); ++group)
            if (const COptionMenu* sub = menu->getSubMenu(group))
                for (entry = 0; entry < sub->getNbEntries(); ++entry)
                    if (sub->getEntry(entry)->getTitle() == " " + name)
                        return true;
        return false;
    }
    void choosePattern(const std::string& name)
    {
        int32_t group = 0;
        int32_t entry = 0;
        ASSERT_TRUE(findPattern(name, group, entry)) << name;
        ASSERT_TRUE(editor_->sequencerMenu()->applyChoice(MenuChoice{{group, entry}}));
    }
    /// Bank select and a program change in one block, as a host sends them.
    void programChange(int bankMsb, int bankLsb, int program)
    {
        const auto event = [](unsigned char status, unsigned char data1, unsigned char data2)
        {
            return vst2::MidiEvent{vst2::kMidiEventType,
                                   sizeof(vst2::MidiEvent),
                                   0,
                                   0,
                                   0,
                                   0,
                                   {status, data1, data2, 0},
                                   0,
                                   0,
                                   0,
                                   0};
        };
        vst2::MidiEvent events[] = {event(0xb0, 0, static_cast<unsigned char>(bankMsb)),
                                    event(0xb0, 32, static_cast<unsigned char>(bankLsb)),
                                    event(0xc0, static_cast<unsigned char>(program), 0)};
        vst2::EventListStorage<3> list;
        list.numEvents = 3;
        for (int i = 0; i < 3; ++i)
            list.events[i] = reinterpret_cast<vst2::Event*>(&events[i]);
        dispatch(*plugin_, vst2::effProcessEvents, 0, 0, list.list());
    }

    PluginRig rig_{std::string(velto::build::kSourceDir) + "/resources/factory"};
    std::unique_ptr<CVelto> plugin_;
    std::unique_ptr<CVelto> twin_;
    VeltoEdit* editor_ = nullptr;
    std::unique_ptr<gui::HeadlessFrame> window_;
};

TEST_F(ProgramLoads, TheDescriptionAndTheMenusFollowEveryLoad)
{
    // A state saved with Gated Saw Sequence (type 8, style 3, first program) in use, as a session holds it.
    std::vector<unsigned char> session;
    {
        std::unique_ptr<CVelto> saved = rig_.make();
        saved->ChangeGroupePreset(3, 8, 0);
        settleProgramChange(*saved);
        void* data = nullptr;
        const int32_t size = saved->getChunk(&data, false);
        session.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    }
    struct Row
    {
        const char* name;
        std::function<void()> load;
        const char* program; // what the load puts in use
        const char* pattern; // the pattern that program holds
    };
    const Row rows[] = {
        {"start-up", [] {}, "Init", "- Init -"},
        {"restore", [&] { plugin_->setChunk(session.data(), static_cast<int32_t>(session.size()), false); },
         "Gated Saw Sequence", "Straight Sixteenths"},
        {"arrow key", [&] { request(vst2::effEditKeyDown, 0, vst2::kKeyDown); }, "Offbeat Chord Sequence",
         "Offbeat Eighths"},
        {"MIDI program change", [&] { programChange(7, 0, 1); }, "Glass Shimmer Pad", "- Init -"},
        {"bank menu pick",
         [&] {
             ASSERT_TRUE(editor_->bankMenu()->applyChoice(MenuChoice{{8, 3, 2}}));
         },
         "Trance Gate Sequence", "Trance Gate"},
        {"A after B was edited",
         [&]
         {
             plugin_->setParameterAutomated(kParamSelectB, 1.0f);
             settle();
             choosePattern("Straight Eighths");
             plugin_->setParameterAutomated(kParamVoicesPerNote, 0.0f); // unison off
             plugin_->setParameterAutomated(kParamSelectA, 1.0f);
         },
         "Trance Gate Sequence", "Trance Gate"},
        {"B", [&] { plugin_->setParameterAutomated(kParamSelectB, 1.0f); }, "Trance Gate Sequence",
         "Straight Eighths"},
        {"deletion",
         [&]
         {
             plugin_->ChangeNomPreset(1, const_cast<char*>("My Gate"));
             plugin_->NouveauPreset(1, 0);
             settle();
             ASSERT_STREQ(currentProgram(plugin_->zone()).programInfo.NomPreset, "My Gate");
             plugin_->EffacePreset(1, plugin_->RetourneGroupeCourant(1, 7),
                                   plugin_->RetourneGroupeCourant(1, 8), plugin_->RetournePresetCourant(1));
         },
         "Gated Saw Sequence", "Straight Sixteenths"},
        // The deletion loaded the program the library selected into B alone: A and B now differ.
        {"A after a deletion on B", [&] { plugin_->setParameterAutomated(kParamSelectA, 1.0f); },
         "Trance Gate Sequence", "Trance Gate"},
        {"B after A", [&] { plugin_->setParameterAutomated(kParamSelectB, 1.0f); }, "Gated Saw Sequence",
         "Straight Sixteenths"},
    };
    std::vector<Lines> described;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(rowTrace(rows, row));
        row.load();
        settle();
        const ParamProgramme_2_0& shown = currentProgram(plugin_->zone());
        ASSERT_STREQ(shown.programInfo.NomPreset, row.program);
        ASSERT_STREQ(shown.sequencerInfo.NomPreset, row.pattern);

        const Lines lines = linesOf(*plugin_);
        EXPECT_EQ(lines, restoredLines()) << "the lines a restore of the same state gives";
        EXPECT_EQ(lines, shownLines()) << "what the ARP page draws";
        EXPECT_NE(lines[0], "-");
        described.push_back(lines);

        const CChoix* menu = editor_->sequencerMenu();
        int32_t group = 0;
        int32_t entry = 0;
        ASSERT_TRUE(findPattern(row.pattern, group, entry));
        const int32_t groups =
            presetmenu::sequencerCommandBase(plugin_->RetourneNombreGroupe(kSequencerType, 7, 0));
        EXPECT_EQ(menu->getEntry(groups + kSequencerSaveOffset)->getTitle(),
                  std::string("Save : ") + row.pattern);
        EXPECT_EQ(menu->getEntry(groups + kSequencerDeleteOffset)->getTitle(),
                  std::string("Delete : ") + row.pattern);
        EXPECT_EQ(menu->getCurrentIndex(), group);
        EXPECT_EQ(checkedEntries(menu->getSubMenu(group)), std::vector<int32_t>{entry});
        EXPECT_EQ(std::string(menu->shownTitle()), std::string(" ") + row.pattern);

        // The program menu names and marks the program shown, and offers to delete that one. A switch's
        // redraw reaches the editor at one idle and its menus are rebuilt at the next, as a host idles on.
        idle();
        const CChoix* programs = editor_->presetMenu();
        const std::vector<int32_t> marked = checkedEntries(programs);
        ASSERT_EQ(marked.size(), 1u);
        EXPECT_EQ(programs->getEntry(marked[0])->getTitle(), std::string(" ") + row.program);
        EXPECT_EQ(std::string(programs->shownTitle()), std::string(" ") + row.program);
        const std::string deletion = programs->getEntry(programs->getNbEntries() - 1)->getTitle();
        EXPECT_TRUE(deletion.ends_with(std::string(" : ") + row.program)) << deletion;
    }
    ASSERT_EQ(described.size(), std::size(rows));
    EXPECT_NE(described[5][1], described[6][1]) << "A and B differ in their unison";
}

} // namespace
} // namespace velto::test
