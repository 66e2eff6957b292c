// Values far beyond every range, through each way in — a preset body's key, a state chunk's float, a host's
// setParameter — at -1, 2 and 1e30: whatever the plug-in keeps of them lies inside the field's range, a chord
// played on the result is finite and below 4 (12 dB above full scale), and the original state restored
// sounds as it did. The base program runs every effect, so that every field is heard.
#include "plugin/velto.h"

#include "params/param_keys.h"
#include "params/value_ranges.h"
#include "controls/parameter_indices.h"
#include "plugin/plugin_audio.h"
#include "plugin/plugin_rig.h"
#include "plugin/state_chunk.h"
#include "presets/preset_body.h"
#include "support/build_paths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace velto
{
namespace
{

using test::dispatch;
using test::playNote;
using test::PluginRig;
using test::tick;

constexpr float kExtremes[] = {-1.0f, 2.0f, 1e30f};
constexpr float kSampleRate = 22050.0f;
constexpr int32_t kChordFrames = 5513;     // a quarter of a second
constexpr int32_t kRestoredFrames = 5513;  // the same, measured from
constexpr int32_t kRestoredSettled = 2205; // 0.1 s on, once the smoothed settings have reached the base
// A state that stays poisoned shows in the next case's chord too; the base itself is heard again after every
// this many states and at the end.
constexpr int kRestoredEvery = 16;
constexpr float kPeakLimit = 4.0f;
// The base's own sound varies by a few dB from one restore to the next (random oscillator phases,
// free-running effect LFOs); a state that stayed poisoned is silent, enormous or not finite.
constexpr double kRestoredToleranceDb = 12.0;
constexpr int kChord[] = {48, 55, 60, 64};
// The base program: oscillator 1's saw, every effect and both equaliser bands on, and the output 14 dB
// down, so that the largest boost of an equaliser band stays below the limit.
constexpr int32_t kSwitchedOn[] = {kParamVco1Saw, 175, 176, 179, 180, 181, 182};
constexpr int32_t kOutputLevel = 75;
constexpr float kBaseOutputLevel = 0.2f;

struct Sound
{
    bool finite = true;
    float peak = 0.0f;
    double rms = 0.0;
};

Sound measure(const std::vector<float>& left, const std::vector<float>& right, std::size_t from)
{
    Sound s;
    double energy = 0.0;
    for (const std::vector<float>* side : {&left, &right})
        for (std::size_t i = from; i < side->size(); ++i)
        {
            const float x = (*side)[i];
            if (!std::isfinite(x))
            {
                s.finite = false;
                continue;
            }
            s.peak = std::max(s.peak, std::fabs(x));
            energy += static_cast<double>(x) * x;
        }
    s.rms = std::sqrt(energy / static_cast<double>(left.size() + right.size() - 2 * from));
    return s;
}

double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

std::string valueText(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%e", static_cast<double>(v));
    return text;
}

bool isTextPosition(int position)
{
    const int entry = position - kFirstKeyboardFloat;
    return entry >= 0 && entry < kKeyboardEntryCount && isKeyboardTextEntry(entry);
}

class ExtremeValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin_ = rig_.make();
        ASSERT_TRUE(plugin_->isReady());
        dispatch(*plugin_, vst2::effSetSampleRate, 0, 0, nullptr, kSampleRate);
        dispatch(*plugin_, vst2::effMainsChanged, 0, 1);
        for (int32_t index : kSwitchedOn)
            plugin_->setParameterAutomated(index, 1.0f);
        plugin_->setParameterAutomated(kOutputLevel, kBaseOutputLevel);
        base_ = chunk();
        restore(base_); // the base as every restore leaves it
        baseState_ = heardState();
        test::renderOutput(*plugin_, kChordFrames); // the output gain rises from silence once
        reference_ = play(kRestoredFrames, kRestoredSettled);
        ASSERT_TRUE(reference_.finite);
        ASSERT_GT(reference_.rms, 1e-3) << "the base program sounds";
    }

    std::vector<unsigned char> chunk()
    {
        void* data = nullptr;
        const intptr_t size = dispatch(*plugin_, vst2::effGetChunk, 0, 0, &data);
        const auto* bytes = static_cast<const unsigned char*>(data);
        return std::vector<unsigned char>(bytes, bytes + size);
    }

    void restore(std::vector<unsigned char> image, bool reprogram = true)
    {
        atBase_ = image == base_ && reprogram;
        dispatch(*plugin_, vst2::effSetChunk, 0, static_cast<intptr_t>(image.size()), image.data());
        if (reprogram)
            tick(*plugin_); // the engine takes the restored program
    }

    /// The chord held for frames; what came out. A restore or a reprogramming silences the voices again.
    Sound play(int32_t frames, int32_t from = 0)
    {
        for (int key : kChord)
            playNote(*plugin_, key, 100);
        std::vector<float> right;
        const std::vector<float> left = test::renderOutput(*plugin_, frames, 512, &right);
        for (int key : kChord)
            playNote(*plugin_, key, 0);
        return measure(left, right, static_cast<std::size_t>(from));
    }

    /// Every number of a program lies inside its field's range.
    static bool insideRanges(const ParamProgramme_2_0& program)
    {
        for (int position = 0; position < kParameterAreaFloats; ++position)
        {
            const float v = *floatAt(program, position);
            const ValueRange range = programFloatRange(position);
            if (!isTextPosition(position) && !(v >= range.low && v <= range.high))
                return false;
        }
        return true;
    }

    /// Every number of the state lies inside its field's range.
    bool insideRanges()
    {
        const ZoneChunk_2_0& zone = plugin_->zone();
        for (const ParamProgramme_2_0& program : zone.programs)
            if (!insideRanges(program))
                return false;
        for (int index = 318; index <= 332; ++index)
            if (const float* v = zoneParameter(zone, index);
                !(*v >= zoneParameterRange(index).low && *v <= zoneParameterRange(index).high))
                return false;
        return true;
    }

    /// What the engine plays from: the values of the current program and the zone's.
    std::string heardState()
    {
        const ZoneChunk_2_0& zone = plugin_->zone();
        std::string state(reinterpret_cast<const char*>(&currentProgram(zone)),
                          kParameterAreaFloats * sizeof(float));
        state.append(reinterpret_cast<const char*>(&zone.selector),
                     sizeof(ZoneChunk_2_0) - offsetof(ZoneChunk_2_0, selector));
        return state;
    }

    /// Applies one case, checks what it kept and, for a state not heard before, plays it and then the
    /// restored base. Leaves the base restored.
    void check(const std::string& what, const std::function<void()>& apply)
    {
        SCOPED_TRACE(what);
        apply();
        ASSERT_TRUE(insideRanges());
        const std::string state = heardState();
        if (state == baseState_ || !heard_.insert(state).second)
            return; // nothing kept that the engine plays from, or the same state as an earlier case
        const Sound played = play(kChordFrames);
        EXPECT_TRUE(played.finite);
        EXPECT_LT(played.peak, kPeakLimit);
        if (++played_ % kRestoredEvery == 0)
            checkRestored();
    }

    /// The restored base sounds as it did.
    void checkRestored()
    {
        restore(base_);
        const Sound restored = play(kRestoredFrames, kRestoredSettled);
        ASSERT_TRUE(restored.finite);
        EXPECT_NEAR(decibels(restored.rms / reference_.rms), 0.0, kRestoredToleranceDb);
    }

    PluginRig rig_{std::string(velto::build::kSourceDir) + "/resources/factory"};
    std::unique_ptr<CVelto> plugin_;
    std::vector<unsigned char> base_;
    std::string baseState_;
    Sound reference_;
    std::set<std::string> heard_; // states played already: the same state gives the same sound
    int played_ = 0;
    bool atBase_ = false; // the base is in place: restored and reprogrammed, and nothing changed since
};

// One test for the three ways, so that a state that two ways reach is played once: a layer value goes into
// all eight layers whichever way it comes.
TEST_F(ExtremeValues, EveryBodyKeyChunkFloatAndSetParameterIndex)
{
    // A preset body: the key's lines, read over the base program as a preset load reads a body (the last line
    // of a key wins); the program read, what the body reader keeps, then plays in place of the base.
    const auto baseProgram = std::make_unique<ParamProgramme_2_0>(currentProgram(plugin_->zone()));
    for (const ParamKey& key : paramKeyTable())
    {
        if (key.storage == KeyStorage::VoicesOrder || key.storage == KeyStorage::ChordText)
            continue;
        for (float v : kExtremes)
        {
            const std::string what = std::string(key.key) + " " + valueText(v);
            std::string lines;
            for (int layer = 0; layer < (key.storage == KeyStorage::Layer ? kLayerCount : 1); ++layer)
                lines +=
                    "!" + std::string(key.key) + "#" + std::to_string(layer) + "#" + valueText(v) + "#\n";
            auto program = std::make_unique<ParamProgramme_2_0>(*baseProgram);
            FILE* file = fmemopen(lines.data(), lines.size(), "rb");
            ASSERT_NE(file, nullptr);
            PresetBody::LectureParametreGen(file, *program, ParamContext{});
            std::fclose(file);
            ASSERT_TRUE(insideRanges(*program)) << what;
            std::vector<unsigned char> image = base_;
            std::memcpy(image.data() + kChunkHeaderSize + offsetof(ZoneChunk_2_0, programs), program.get(),
                        sizeof(ParamProgramme_2_0));
            check(what, [&] { restore(image); });
        }
    }

    // A state chunk: every float of both programs' parameter areas and of the zone's options at once, for
    // what is kept; then one at a time, each heard in the program that plays.
    const auto floatOffset = [](int slot, int position)
    {
        return kChunkHeaderSize + offsetof(ZoneChunk_2_0, programs) + slot * sizeof(ParamProgramme_2_0) +
               static_cast<std::size_t>(position) * sizeof(float);
    };
    const auto zoneOffset = [this](int index)
    {
        return kChunkHeaderSize +
               static_cast<std::size_t>(
                   reinterpret_cast<const unsigned char*>(zoneParameter(plugin_->zone(), index)) -
                   reinterpret_cast<const unsigned char*>(&plugin_->zone()));
    };
    const auto put = [](std::vector<unsigned char>& image, std::size_t offset, float v)
    { std::memcpy(image.data() + offset, &v, sizeof v); };
    for (float v : kExtremes)
    {
        std::vector<unsigned char> image = base_;
        for (int slot : {kProgramA, kProgramB})
            for (int position = 0; position < kParameterAreaFloats; ++position)
                if (!isTextPosition(position))
                    put(image, floatOffset(slot, position), v);
        for (int index = 318; index <= 332; ++index)
            put(image, zoneOffset(index), v);
        restore(image, false);
        EXPECT_TRUE(insideRanges()) << "every float at " << v;
    }
    for (int position = 0; position < kParameterAreaFloats; ++position)
    {
        const bool layerField = position >= kFirstLayerFloat && position < kFirstKeyboardFloat;
        if (isTextPosition(position) || (layerField && position > kLayerFieldCount))
            continue;
        for (float v : kExtremes)
            check("float " + std::to_string(position) + " " + valueText(v),
                  [&]
                  {
                      std::vector<unsigned char> image = base_;
                      for (int layer = 0; layer < (layerField ? kLayerCount : 1); ++layer)
                          put(image, floatOffset(kProgramA, position + layer * kLayerFieldCount), v);
                      restore(image);
                  });
    }
    for (int index = 318; index <= 332; ++index)
        for (float v : kExtremes)
            check("zone float " + std::to_string(index) + " " + valueText(v),
                  [&]
                  {
                      std::vector<unsigned char> image = base_;
                      put(image, zoneOffset(index), v);
                      restore(image);
                  });

    // A host's setParameter.
    for (int32_t index = 0; index <= kLastParameterIndex; ++index)
        for (float v : kExtremes)
            check("index " + std::to_string(index) + " " + valueText(v),
                  [&]
                  {
                      if (!atBase_)
                          restore(base_);
                      vst2::Descriptor* d = plugin_->getDescriptor();
                      d->setParameter(d, index, v);
                      atBase_ = false;
                      tick(*plugin_);
                  });
    checkRestored();
    RecordProperty("states played", played_);
}

} // namespace
} // namespace velto
