// The plug-in's audio entries allocate nothing: processEvents and processReplacing of a running instrument,
// with notes sounding, starting and ending inside blocks of every size a host sends.
#include "plugin/velto.h"

#include "plugin/plugin_rig.h"
#include "support/allocation_counter.h"
#include "support/case_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace velto
{
namespace
{

using test::dispatch;
using test::PluginRig;
using test::tick;

constexpr int32_t kMaxBlock = 512;
constexpr int32_t kBlocksPerPhase = 40;
constexpr int32_t kFadeFrames = 2756; // the program-change fade-out at 44.1 kHz
constexpr std::array<int32_t, 3> kChord{48, 55, 64};
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

vst2::MidiEvent midiEvent(int32_t frame, unsigned char status, unsigned char data1, unsigned char data2)
{
    return {
        vst2::kMidiEventType, sizeof(vst2::MidiEvent), frame, 0, 0, 0, {status, data1, data2, 0}, 0, 0, 0, 0};
}

struct BlockCase
{
    const char* name;
    int32_t block; // frames per host block
};

class RealtimeAllocation : public ::testing::TestWithParam<BlockCase>
{
protected:
    RealtimeAllocation()
    {
        dispatch(*plugin, vst2::effSetSampleRate, 0, 0, nullptr, 44100.0f);
        dispatch(*plugin, vst2::effSetBlockSize, 0, kMaxBlock);
        dispatch(*plugin, vst2::effMainsChanged, 0, 1);
        tick(*plugin);
    }

    /// A chord of three notes (on) or their ends (off), at frames inside the next block; after a program
    /// change at its first frame to program (of the current bank) when asked.
    void sendChord(bool on, int program = -1)
    {
        const int32_t last = GetParam().block - 1;
        const std::array<unsigned char, 3> notes{48, 55, 64};
        std::size_t count = 0;
        if (program >= 0)
            events_[count++] = midiEvent(0, 0xC0, static_cast<unsigned char>(program), 0);
        for (std::size_t i = 0; i < notes.size(); ++i)
            events_[count++] =
                midiEvent(static_cast<int32_t>(i) * last / 2, on ? 0x90 : 0x80, notes[i], on ? 100 : 0);
        list_.numEvents = static_cast<int32_t>(count);
        for (std::size_t i = 0; i < count; ++i)
            list_.events[i] = reinterpret_cast<vst2::Event*>(&events_[i]);
        plugin->processEvents(list_.list());
    }

    /// Renders kBlocksPerPhase host blocks into outputs poisoned with NaN; true when every frame of every
    /// block was written with a finite value.
    bool render()
    {
        bool written = true;
        for (int32_t b = 0; b < kBlocksPerPhase; ++b)
        {
            std::fill(left_.begin(), left_.end(), kNaN);
            std::fill(right_.begin(), right_.end(), kNaN);
            float* outputs[2] = {left_.data(), right_.data()};
            plugin->processReplacing(nullptr, outputs, GetParam().block);
            for (int32_t i = 0; i < GetParam().block; ++i)
                written = written && std::isfinite(left_[static_cast<std::size_t>(i)]) &&
                          std::isfinite(right_[static_cast<std::size_t>(i)]);
        }
        return written;
    }

    /// How many of the chord's notes the engine's keyboard holds.
    int32_t heldNotes() const
    {
        int32_t held = 0;
        for (const int32_t note : kChord)
            held += plugin->engine().IsNoteActive(note) != 0 ? 1 : 0;
        return held;
    }

    PluginRig rig;
    std::unique_ptr<CVelto> plugin = rig.make();

private:
    std::array<vst2::MidiEvent, 4> events_{};
    vst2::EventListStorage<4> list_;
    std::vector<float> left_ = std::vector<float>(kMaxBlock, 0.0f);
    std::vector<float> right_ = std::vector<float>(kMaxBlock, 0.0f);
};

void PrintTo(const BlockCase& c, std::ostream* os)
{
    *os << c.name;
}

TEST_P(RealtimeAllocation, NotesStartingSoundingAndEndingAllocateNothing)
{
    ASSERT_TRUE(render()); // past the start-up fade, outside the count
    bool written = true;
    int32_t heldWhileOn = 0;
    int32_t heldAfterOff = 0;
    {
        test::AllocationCounter guard;
        sendChord(true);
        written = render() && written;
        heldWhileOn = heldNotes();
        sendChord(false);
        written = render() && written;
        heldAfterOff = heldNotes();
        EXPECT_EQ(guard.count(), 0u);
    }
    // The counted blocks took the real path: the chord reached the keyboard and left it, and every frame was
    // written.
    EXPECT_TRUE(written);
    EXPECT_EQ(heldWhileOn, 3);
    EXPECT_EQ(heldAfterOff, 0);
}

// A program change with a chord, over a chord still sounding: the audio thread takes the program from memory
// where the change falls due, fades out, reprograms the engine at the fade's end and plays the chord, all
// without allocating.
TEST_P(RealtimeAllocation, AProgramChangeAndTheChordWithItAllocateNothing)
{
    sendChord(true);
    ASSERT_TRUE(render());
    ASSERT_EQ(heldNotes(), 3);
    const int32_t before = plugin->zone().programs[kProgramA].programInfo.NumeroPreset;
    // A program of the current bank other than the one in use.
    int program = 0;
    while (program < 3 && plugin->libraries().GestionPresetProgramme.SelectionPreset(
                              plugin->bankLsb(), plugin->bankMsb(), program) == before)
        ++program;
    bool written = true;
    std::size_t allocations = 0;
    {
        test::AllocationCounter guard;
        sendChord(true, program);
        // Well past the fade-out, whatever the block size.
        for (int32_t done = 0; done < 3 * kFadeFrames; done += kBlocksPerPhase * GetParam().block)
            written = render() && written;
        allocations = guard.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(written);
    EXPECT_EQ(plugin->programChangesHeard(), 1u) << "the engine plays the new program";
    EXPECT_NE(plugin->zone().programs[kProgramA].programInfo.NumeroPreset, before);
    EXPECT_EQ(heldNotes(), 3) << "and the chord with it";
}

#if defined(__x86_64__)
// The audio entries flush subnormals for their own duration only: the host's thread gets its mode back, with
// the flush off or on as it was.
TEST_P(RealtimeAllocation, AudioEntriesHandTheHostsFloatingPointModeBack)
{
    constexpr unsigned kFlushBits = 0x8040;
    constexpr unsigned kStatusBits = 0x3F; // sticky exception flags: any arithmetic may set them
    const unsigned original = _mm_getcsr();
    for (const unsigned hostMode : {original & ~kFlushBits, original | kFlushBits})
    {
        _mm_setcsr(hostMode);
        sendChord(true);
        const bool written = render();
        const unsigned afterBlocks = _mm_getcsr();
        sendChord(false);
        const unsigned afterEvents = _mm_getcsr();
        _mm_setcsr(original);
        EXPECT_TRUE(written);
        EXPECT_EQ(afterBlocks & ~kStatusBits, hostMode & ~kStatusBits);
        EXPECT_EQ(afterEvents & ~kStatusBits, hostMode & ~kStatusBits);
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(CVelto, RealtimeAllocation,
                         ::testing::Values(BlockCase{"one_frame", 1}, BlockCase{"seven_frames", 7},
                                           BlockCase{"one_engine_frame", 44},
                                           BlockCase{"engine_frame_and_one", 45},
                                           BlockCase{"host_block_512", kMaxBlock}),
                         test::kCaseName);

} // namespace
} // namespace velto
