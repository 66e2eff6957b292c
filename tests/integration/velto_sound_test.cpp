// The built Velto.so played as a host plays it: notes, pedal, controllers, bypass, program change, transport
// and damaged values, judged by the audio that comes out.
#include "support/build_paths.h"
#include "velto-host/host_context.h"
#include "velto-host/plugin_loader.h"

#include "platform/vst2/abi.h"
#include "platform/vst2/timer_request.h"
#include "support/fft.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace velto
{
namespace
{

using host::HostContext;
using host::LoadedPlugin;

constexpr int32_t kRate = 44100;
constexpr int32_t kBlock = 512;
constexpr int32_t kTickFrames = kRate / 5; // the plug-in timer runs every 0.2 s
constexpr int32_t kParamSawOscillator1 = 111;

struct Midi
{
    int32_t delta;
    std::array<unsigned char, 3> bytes;
};

Midi noteOn(int32_t note, int32_t velocity = 100, int32_t delta = 0)
{
    return {delta, {0x90, static_cast<unsigned char>(note), static_cast<unsigned char>(velocity)}};
}
Midi noteOff(int32_t note, int32_t delta = 0)
{
    return {delta, {0x80, static_cast<unsigned char>(note), 0}};
}
Midi controller(int32_t number, int32_t value, int32_t delta = 0)
{
    return {delta, {0xB0, static_cast<unsigned char>(number), static_cast<unsigned char>(value)}};
}

double rms(const std::vector<float>& v, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    to = std::min(to, v.size());
    if (to <= from)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(v[i]) * v[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

bool allZero(const std::vector<float>& v)
{
    return std::all_of(v.begin(), v.end(), [](float x) { return x == 0.0f; });
}

bool allFinite(const std::vector<float>& v)
{
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

/// The fundamental of a steady tone: the lowest strong peak of a Hann-windowed spectrum, refined by a
/// parabola through the log magnitudes of its bin and the two beside it.
double fundamental(const std::vector<float>& v)
{
    std::size_t n = 1;
    while (n * 2 <= v.size())
        n *= 2;
    std::vector<std::complex<double>> a(n * 4);
    for (std::size_t i = 0; i < n; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / n);
        a[i] = v[v.size() - n + i] * w;
    }
    test::fft(a);
    std::vector<double> mag(a.size() / 2);
    for (std::size_t k = 0; k < mag.size(); ++k)
        mag[k] = std::abs(a[k]) + 1e-30;
    const double peak = *std::max_element(mag.begin() + 4, mag.end() - 1);
    std::size_t k = 4;
    while (k + 2 < mag.size() && !(mag[k] > 0.25 * peak && mag[k] >= mag[k - 1] && mag[k] >= mag[k + 1]))
        ++k;
    const double l = std::log(mag[k - 1]), c = std::log(mag[k]), r = std::log(mag[k + 1]);
    const double offset = 0.5 * (l - r) / (l - 2.0 * c + r);
    return (static_cast<double>(k) + offset) * kRate / static_cast<double>(a.size());
}

/// One instance of the built module, set up and driven the way a host drives it.
class Session
{
public:
    Session(HostContext& context, bool start = true) : context_(context)
    {
        std::string error;
        plugin_ = LoadedPlugin::load(velto::build::kPluginModule, context_, error);
        EXPECT_TRUE(plugin_) << error;
        if (!plugin_)
            return;
        plugin_->dispatch(vst2::effOpen);
        if (start)
            this->start();
    }

    void start()
    {
        context_.setSampleRate(kRate);
        context_.setBlockSize(kBlock);
        plugin_->dispatch(vst2::effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
        plugin_->dispatch(vst2::effSetBlockSize, 0, kBlock);
        plugin_->dispatch(vst2::effMainsChanged, 0, 1);
        plugin_->dispatch(vst2::effStartProcess);
        tick();
        // The tests play the library's first program (the factory Init) with oscillator 1's saw on, as it is.
        vst2::Descriptor* d = plugin_->descriptor();
        d->setParameter(d, kParamSawOscillator1, 1.0f);
    }

    bool loaded() const { return plugin_ != nullptr; }
    LoadedPlugin& plugin() { return *plugin_; }

    void tick()
    {
        plugin_->dispatch(vst2::effVendorSpecific, vst2::kTimerRequestVendor, vst2::kTimerRequestTick);
    }

    void setTransport(bool playing, double tempo = 120.0)
    {
        playing_ = playing;
        tempo_ = tempo;
    }

    void send(const std::vector<Midi>& messages)
    {
        events_.clear();
        for (const Midi& m : messages)
        {
            vst2::MidiEvent e{};
            e.type = vst2::kMidiEventType;
            e.byteSize = sizeof e;
            e.deltaFrames = m.delta;
            std::memcpy(e.midiData, m.bytes.data(), 3);
            events_.push_back(e);
        }
        words_.assign(2 + events_.size(), nullptr);
        const auto count = static_cast<int32_t>(events_.size());
        std::memcpy(words_.data(), &count, sizeof count);
        for (std::size_t i = 0; i < events_.size(); ++i)
            words_[2 + i] = &events_[i];
        plugin_->dispatch(vst2::effProcessEvents, 0, 0, words_.data());
    }

    /// Renders frames of audio (left channel kept; right in lastRight()), ticking the timer on schedule.
    std::vector<float> render(int64_t frames)
    {
        std::vector<float> left, right;
        std::vector<float> l(kBlock), r(kBlock);
        float* outputs[2] = {l.data(), r.data()};
        for (int64_t done = 0; done < frames;)
        {
            const auto n = static_cast<int32_t>(std::min<int64_t>(kBlock, frames - done));
            vst2::TimeInfo info{};
            info.samplePos = static_cast<double>(position_);
            info.sampleRate = kRate;
            info.tempo = tempo_;
            info.ppqPos = static_cast<double>(position_) / kRate * tempo_ / 60.0;
            info.timeSigNumerator = 4;
            info.timeSigDenominator = 4;
            info.flags = vst2::kTempoValid | vst2::kPpqPosValid | vst2::kTimeSigValid |
                         (playing_ ? vst2::kTransportPlaying : 0);
            context_.setTimeInfo(info);
            std::fill(l.begin(), l.end(), 0.0f);
            std::fill(r.begin(), r.end(), 0.0f);
            plugin_->processReplacing(nullptr, outputs, n);
            left.insert(left.end(), l.begin(), l.begin() + n);
            right.insert(right.end(), r.begin(), r.begin() + n);
            const int64_t before = position_ / kTickFrames;
            position_ += n;
            for (int64_t t = before; t < position_ / kTickFrames; ++t)
                tick();
            done += n;
        }
        right_ = std::move(right);
        return left;
    }

    const std::vector<float>& lastRight() const { return right_; }

    std::vector<unsigned char> chunk()
    {
        void* data = nullptr;
        const intptr_t size = plugin_->dispatch(vst2::effGetChunk, 0, 0, &data);
        const auto* bytes = static_cast<const unsigned char*>(data);
        return std::vector<unsigned char>(bytes, bytes + size);
    }

private:
    HostContext& context_;
    std::unique_ptr<LoadedPlugin> plugin_;
    std::vector<vst2::MidiEvent> events_;
    std::vector<void*> words_;
    std::vector<float> right_;
    int64_t position_ = 0;
    bool playing_ = false;
    double tempo_ = 120.0;
};

class VeltoSound : public ::testing::Test
{
protected:
    void SetUp() override { setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1); }

    test::TempDir config_;
    HostContext context_;
};

// Silence before the first note, a note that sounds while held, and silence again once its release ends.
TEST_F(VeltoSound, ANoteSoundsWhileHeldAndEnds)
{
    Session s(context_);
    ASSERT_TRUE(s.loaded());
    EXPECT_TRUE(allZero(s.render(kRate / 4))) << "silent before any note";
    s.send({noteOn(69)});
    const std::vector<float> held = s.render(kRate);
    EXPECT_TRUE(allFinite(held));
    EXPECT_GT(rms(held, kRate / 2), 0.01) << "the init program sounds";
    s.send({noteOff(69)});
    s.render(kRate * 4);
    EXPECT_LT(rms(s.render(kRate / 2)), 1e-5) << "the release ends";
}

// The init program detunes each voice by a random amount of up to a few tenths of a percent, by design; the
// pitch its tuning gives is heard with that detune switched off.
TEST_F(VeltoSound, NotesSoundAtTheirPitch)
{
    constexpr int32_t kParamDetune = 77;
    double pitch[2] = {};
    for (int32_t i = 0; i < 2; ++i)
    {
        Session s(context_);
        ASSERT_TRUE(s.loaded());
        vst2::Descriptor* d = s.plugin().descriptor();
        d->setParameter(d, kParamDetune, 0.0f);
        s.send({noteOn(69 + 12 * i)});
        pitch[i] = fundamental(s.render(kRate * 2));
    }
    EXPECT_NEAR(pitch[0], 440.0, 0.44) << "note 69 at the init program's tuning";
    EXPECT_NEAR(pitch[1] / pitch[0], 2.0, 0.002) << "notes 12 apart sound an octave apart";
}

// Ways to end a note: each must leave silence once the release has run.
TEST_F(VeltoSound, NoteEndingsSilenceTheNote)
{
    struct Case
    {
        const char* what;
        std::vector<Midi> end;
        bool silent;
    };
    const Case cases[] = {
        {"note off", {noteOff(60), noteOff(64)}, true},
        {"note on with velocity 0", {noteOn(60, 0), noteOn(64, 0)}, true},
        {"all sound off, controller 120", {controller(120, 0)}, true},
        {"reset all controllers, 121, ends no note", {controller(121, 0)}, false},
        {"all notes off, controller 123", {controller(123, 0)}, true},
        {"controller 124", {controller(124, 0)}, true},
        {"controller 125", {controller(125, 0)}, true},
        {"controller 126", {controller(126, 0)}, true},
        {"controller 127", {controller(127, 0)}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Session s(context_);
        ASSERT_TRUE(s.loaded());
        s.send({noteOn(60), noteOn(64)});
        s.render(kRate / 2);
        s.send(c.end);
        s.render(kRate * 4);
        const double level = rms(s.render(kRate / 2));
        if (c.silent)
            EXPECT_LT(level, 1e-5);
        else
            EXPECT_GT(level, 0.01);
    }
}

TEST_F(VeltoSound, ThePedalHoldsAndReleases)
{
    Session s(context_);
    ASSERT_TRUE(s.loaded());
    s.send({controller(64, 127), noteOn(60)});
    s.render(kRate / 2);
    s.send({noteOff(60)});
    s.render(kRate * 4);
    EXPECT_GT(rms(s.render(kRate / 2)), 0.01) << "held by the pedal after its note-off";
    s.send({controller(64, 0)});
    s.render(kRate * 4);
    EXPECT_LT(rms(s.render(kRate / 2)), 1e-5) << "released with the pedal";
}

TEST_F(VeltoSound, BypassIsExactSilenceAndSoundReturns)
{
    Session s(context_);
    ASSERT_TRUE(s.loaded());
    s.send({noteOn(69)});
    s.render(kRate / 2);
    s.plugin().dispatch(vst2::effSetBypass, 0, 1);
    const std::vector<float> bypassed = s.render(kRate / 2);
    EXPECT_TRUE(allZero(bypassed) && allZero(s.lastRight()));
    s.plugin().dispatch(vst2::effSetBypass, 0, 0);
    s.render(kRate / 4);
    EXPECT_GT(rms(s.render(kRate / 2)), 0.01);
}

// A program change fades out, stays silent until the timer has reprogrammed the engine, then plays again.
TEST_F(VeltoSound, AProgramChangeFadesOutWaitsAndPlaysOn)
{
    Session s(context_);
    ASSERT_TRUE(s.loaded());
    s.send({noteOn(69)});
    s.render(kRate / 2);
    s.send({{0, {0xC0, 0, 0}}});
    const std::vector<float> change = s.render(kRate);
    std::size_t longest = 0;
    for (std::size_t i = 0, run = 0; i < change.size(); ++i)
    {
        run = change[i] == 0.0f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_GT(longest, static_cast<std::size_t>(kRate / 20)) << "silent between fade-out and reprogramming";
    EXPECT_LT(rms(s.render(kRate / 2)), 1e-5) << "the load ended the held note";
    // The program loaded is the library's first one, the factory Init: its saw is on (switched on again),
    // and its detune off, to hear its pitch.
    vst2::Descriptor* d = s.plugin().descriptor();
    d->setParameter(d, kParamSawOscillator1, 1.0f);
    d->setParameter(d, 77, 0.0f);
    s.send({noteOn(72)});
    const std::vector<float> after = s.render(kRate * 2);
    EXPECT_GT(rms(after, kRate), 0.01) << "the new program sounds";
    EXPECT_NEAR(fundamental(after), 440.0 * std::pow(2.0, 3.0 / 12.0), 0.52);
}

TEST_F(VeltoSound, TransportStopReleasesHeldNotesOnce)
{
    Session s(context_);
    ASSERT_TRUE(s.loaded());
    s.setTransport(true);
    s.send({noteOn(60)});
    EXPECT_GT(rms(s.render(kRate), kRate / 2), 0.01);
    s.setTransport(false);
    s.render(kRate * 4);
    EXPECT_LT(rms(s.render(kRate / 2)), 1e-5) << "the stop released the note";
    s.send({noteOn(64)});
    EXPECT_GT(rms(s.render(kRate), kRate / 2), 0.01) << "a note played while stopped is not released again";
}

TEST_F(VeltoSound, ABlockOf128NoteOffsLeavesNothingSounding)
{
    Session s(context_);
    ASSERT_TRUE(s.loaded());
    std::vector<Midi> ons;
    for (int32_t note = 36; note < 36 + 48; ++note)
        ons.push_back(noteOn(note, 90, (note - 36) * 8));
    s.send(ons);
    s.render(kRate / 2);
    std::vector<Midi> offs;
    for (int32_t note = 0; note < 128; ++note)
        offs.push_back(noteOff(note, note * 3));
    s.send(offs);
    s.render(kRate * 4);
    EXPECT_LT(rms(s.render(kRate / 2)), 1e-5);
}

// Damaged values from a host never silence the instrument for good, and never reach the host as NaN.
TEST_F(VeltoSound, ANonFiniteValueDoesNotSilenceForGood)
{
    const int32_t indices[] = {75, 8, 0, 16, 81};
    for (int32_t index : indices)
    {
        SCOPED_TRACE(index);
        Session s(context_);
        ASSERT_TRUE(s.loaded());
        vst2::Descriptor* d = s.plugin().descriptor();
        const float before = d->getParameter(d, index);
        s.send({noteOn(69)});
        s.render(kRate / 4);
        d->setParameter(d, index, std::numeric_limits<float>::quiet_NaN());
        const std::vector<float> damaged = s.render(kRate / 2);
        EXPECT_TRUE(allFinite(damaged) && allFinite(s.lastRight()));
        d->setParameter(d, index, before);
        s.send({noteOn(72)});
        s.render(kRate / 2);
        EXPECT_GT(rms(s.render(kRate / 2)), 0.01);
    }
}

void put32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

/// A one-track file: notes 60 and 67 held for half a second at 120 beats a minute.
std::vector<unsigned char> twoNoteFile()
{
    const std::vector<unsigned char> track = {0x00, 0x90, 60,   100,  0x00, 0x90, 67,
                                              80,   0x83, 0x60, 0x80, 60,   0,    0x00,
                                              0x80, 67,   0,    0x00, 0xFF, 0x2F, 0x00};
    std::vector<unsigned char> file = {'M', 'T', 'h', 'd'};
    put32(file, 6);
    file.insert(file.end(), {0x00, 0x00, 0x00, 0x01, 0x01, 0xE0});
    file.insert(file.end(), {'M', 'T', 'r', 'k'});
    put32(file, static_cast<uint32_t>(track.size()));
    file.insert(file.end(), track.begin(), track.end());
    return file;
}

std::vector<unsigned char> readBytes(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<unsigned char> bytes;
    if (!f)
        return bytes;
    unsigned char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// A saved state restored and played gives the same audio, byte for byte. The oscillators' start phases come
// from random states shared by the whole process, so two instances of one process differ: each rendering
// runs in a fresh process, as a host does when it reopens a project.
TEST_F(VeltoSound, AStateRestoredInAFreshProcessPlaysTheSameBytes)
{
    Session first(context_);
    ASSERT_TRUE(first.loaded());
    vst2::Descriptor* d = first.plugin().descriptor();
    d->setParameter(d, 77, 0.3f); // a state that differs from the init program
    writeBytes(config_.file("state.chunk"), first.chunk());
    writeBytes(config_.file("notes.mid"), twoNoteFile());

    std::vector<unsigned char> renders[2];
    for (int32_t i = 0; i < 2; ++i)
    {
        const std::string out = config_.file("render" + std::to_string(i) + ".wav");
        const std::string command = std::string(velto::build::kHostTool) + " render " +
                                    velto::build::kPluginModule + " --midi " + config_.file("notes.mid") +
                                    " --out " + out + " --chunk " + config_.file("state.chunk") +
                                    " --tail 1 --format float > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        renders[i] = readBytes(out);
    }
    ASSERT_GT(renders[0].size(), 44100u * 4) << "a second and a half of stereo audio";
    EXPECT_EQ(renders[0], renders[1]);
    EXPECT_TRUE(
        std::any_of(renders[0].begin() + 100, renders[0].end(), [](unsigned char b) { return b != 0; }))
        << "the restored state sounds";
}

} // namespace
} // namespace velto
