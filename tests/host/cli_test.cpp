// velto-host as a command: argument errors, and `info` and `render` on Debian's amsynth instrument.
#include "host/midi_bytes.h"

#include "support/build_paths.h"
#include "support/case_names.h"
#include "support/temp_dir.h"
#include "support/fft.h"

#include <gtest/gtest.h>

#include <sndfile.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace velto::test;

const char* const kAmsynth = "/usr/lib/vst/amsynth_vst.so";
constexpr double kMiddleC = 261.6255653;

// Runs the host tool through the shell with the arguments pasted in as they are, so shell word
// splitting applies to them. Standard error is discarded, and standard output is kept only when
// output is given. The result is the tool's exit code, or -1 when popen fails or the child did not
// exit normally (for example, killed by a signal such as a sanitizer abort); no case expects -1.
int runHost(const std::string& arguments, std::string* output = nullptr)
{
    // Leaks inside third-party plug-ins are theirs: the suppressions apply even when ctest runs alone.
    const std::string command = std::string("LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions='") +
                                velto::build::kSourceDir + "/tests/lsan.supp'} '" + velto::build::kHostTool +
                                "' " + arguments + " 2>/dev/null";
    // The ${LSAN_OPTIONS:-...} form keeps the caller's LSAN_OPTIONS when it is set and non-empty,
    // and only otherwise points at the suppressions file.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    std::string text;
    // fread returns 0 at end of file or on error, which ends the loop; pclose then waits for the
    // child and yields its wait status.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    const int status = pclose(pipe);
    if (output)
        *output = text;
    // WEXITSTATUS is meaningful only when WIFEXITED holds.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void writeBytes(const std::string& path, const Bytes& bytes)
{
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before any later run of the host reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A decoded sound file: the sample rate and channel count from its header, and every frame as
// floats.
struct Wav
{
    int rate = 0;
    int channels = 0;
    std::vector<float> samples; // interleaved
    // Takes every channels-th sample starting at index c, so it needs 0 <= c < channels. For
    // stereo, channel(1) takes samples 1, 3, 5 and so on.
    std::vector<float> channel(int c) const
    {
        std::vector<float> out;
        for (std::size_t i = static_cast<std::size_t>(c); i < samples.size();
             i += static_cast<std::size_t>(channels))
            out.push_back(samples[i]);
        return out;
    }
};

// Returns nullopt when libsndfile cannot open the path. sf_readf_float gives floats, which
// libsndfile scales to about -1..1 for integer formats by default.
std::optional<Wav> readWav(const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return std::nullopt;
    Wav wav;
    wav.rate = info.samplerate;
    wav.channels = info.channels;
    // Buffer length is frames times channels: four seconds of stereo at 44100 Hz is 176400 * 2 =
    // 352800 floats.
    wav.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, wav.samples.data(), info.frames);
    sf_close(file);
    return wav;
}

// One note of one second: middle C from the start, released at tick 960 (120 BPM, 480 per quarter).
const Bytes kOneNote =
    midiFile(0, 480, {concat({event(0, {0x90, 60, 100}), event(960, {0x80, 60, 0}), endOfTrack()})});

struct CliCase
{
    const char* arguments;
    int exitCode;
};

// Exit code 2 marks a usage error (missing, unknown or out-of-range arguments), and 1 marks a
// failure to open or read a named file. Each row holds the arguments and the expected code as
// text.
TEST(VeltoHostCommand, RefusesBadArgumentsAndInputs)
{
    TempDir dir;
    writeBytes(dir.file("one.mid"), kOneNote);
    // Dropping the last five bytes removes the four-byte end-of-track event and one byte of the
    // note off. The MTrk header still announces the full length, so the chunk runs past the end of
    // the file.
    writeBytes(dir.file("damaged.mid"), Bytes(kOneNote.begin(), kOneNote.end() - 5));
    // Five ASCII bytes, not a shared object, so loading it fails.
    writeBytes(dir.file("not-a-plugin.so"), {'h', 'e', 'l', 'l', 'o'});
    const std::string plugin = velto::build::kTestInstrument;
    const std::string mid = " --midi " + dir.file("one.mid") + " --out " + dir.file("out.wav");
    const std::string cases[][2] = {
        {"", "2"},
        {"bogus", "2"},
        {"info", "2"},
        {"info /nonexistent/plugin.so", "1"},
        {"info " + dir.file("not-a-plugin.so"), "1"},
        {"render " + plugin + " --midi", "2"},
        {"render " + plugin + " --out " + dir.file("x.wav"), "2"},
        {"render " + plugin + mid + " --rate 44100x", "2"},
        {"render " + plugin + mid + " --rate 100", "2"},
        {"render " + plugin + mid + " --block 0", "2"},
        {"render " + plugin + mid + " --tempo -5", "2"},
        {"render " + plugin + mid + " --tail nan", "2"},
        {"render " + plugin + mid + " --format 16", "2"},
        {"render " + plugin + mid + " --colour blue", "2"},
        {"render " + plugin + " --midi /nonexistent.mid --out " + dir.file("x.wav"), "1"},
        {"render " + plugin + " --midi " + dir.file("damaged.mid") + " --out " + dir.file("x.wav"), "1"},
        {"render " + plugin + mid + " --chunk /nonexistent.chunk", "1"},
        {"render " + plugin + " --midi " + dir.file("one.mid") + " --out /nonexistent/dir/x.wav", "1"},
        // An export's options need --export, given before or after them.
        {"render " + plugin + mid + " --pace 0.6", "2"},
        {"render " + plugin + mid + " --realtime-before 1", "2"},
        {"render " + plugin + mid + " --daw", "2"},
        {"render " + plugin + mid + " --tail 0.1 --daw --export --pace 8", "0"},
        {"render " + plugin + mid + " --rate 48000 --block 100 --tempo 90 --tail 0.5 --format 24", "0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(velto::test::rowTrace(cases, c));
        EXPECT_EQ(runHost(c[0]), std::stoi(c[1])) << c[0];
    }
    // out.wav is overwritten by the last successful row, which asked for --rate 48000. A rate of
    // 48000 therefore shows that the row's options reached the render.
    const auto wav = readWav(dir.file("out.wav"));
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->rate, 48000);
    EXPECT_EQ(wav->channels, 2);
}

// amsynth reads and writes under the home folder: give it a temporary one.
class Amsynth : public ::testing::Test
{
protected:
    // Skips when amsynth is not readable at its Debian path. Otherwise it points the three home
    // variables at a temporary home, which children started by popen inherit.
    void SetUp() override
    {
        if (access(kAmsynth, R_OK) != 0)
            GTEST_SKIP() << kAmsynth << " is not installed (scripts/setup.sh installs the amsynth package)";
        // An unset variable is saved as nullopt, so TearDown can unset it again rather than set it
        // to an empty string.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
        {
            const char* value = std::getenv(name);
            saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        }
        std::system(("mkdir -p '" + home_.path() + "/.local/share' '" + home_.path() + "/.config'").c_str());
        // The last argument 1 overwrites any value already set.
        setenv("HOME", home_.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_.path() + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home_.path() + "/.local/share").c_str(), 1);
    }
    void TearDown() override
    {
        for (const auto& [name, value] : saved_)
        {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

    TempDir home_;
    TempDir dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(Amsynth, InfoDescribesTheInstrument)
{
    std::string output;
    ASSERT_EQ(runHost(std::string("info ") + kAmsynth, &output), 0);
    // Each expected line is looked up as a substring anywhere in the output.
    for (const char* line :
         {"entry: VSTPluginMain", "magic: VstP", "unique ID: 'amsy'", "category: 2 (synth)",
          "VST version: 2400", "outputs: 2", "can do receiveVstMidiEvent: 1"})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
}

// Root mean square of x over [from, to); to must exceed from and be at most x.size().
double rms(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// The strongest spectral peak between low and high Hz, refined by a parabola through the log magnitudes.
double peakFrequency(const std::vector<float>& x, std::size_t from, std::size_t to, int rate, double low,
                     double high)
{
    // 2^17 = 131072 points. At 44100 Hz one bin is about 0.336 Hz wide.
    constexpr std::size_t kSize = 1u << 17;
    std::vector<std::complex<double>> spectrum(kSize);
    // Input longer than kSize is cut; shorter input leaves the rest of the buffer at zero, which
    // refines the bin spacing.
    const std::size_t count = std::min(to - from, kSize);
    for (std::size_t i = 0; i < count; ++i)
    {
        // A Hann window over the count samples, which lowers leakage from the cut edges of the
        // window.
        const double window =
            0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(count - 1));
        spectrum[i] = window * x[from + i];
    }
    fft(spectrum);
    const double binHz = static_cast<double>(rate) / kSize;
    // For 100..1000 Hz at 44100 Hz, the search covers bins 297 to 2972. Since peak-1 is read
    // below, first must be at least 1.
    const auto first = static_cast<std::size_t>(low / binHz);
    const auto last = static_cast<std::size_t>(high / binHz);
    std::size_t peak = first;
    for (std::size_t k = first; k <= last; ++k)
        if (std::abs(spectrum[k]) > std::abs(spectrum[peak]))
            peak = k;
    const double a = std::log(std::abs(spectrum[peak - 1]));
    const double b = std::log(std::abs(spectrum[peak]));
    const double c = std::log(std::abs(spectrum[peak + 1]));
    // Vertex of the parabola through (-1, a), (0, b) and (1, c), in bins. It lies within ±0.5 when
    // b is the largest of the three.
    const double offset = 0.5 * (a - c) / (a - 2.0 * b + c);
    return (static_cast<double>(peak) + offset) * binHz;
}

TEST_F(Amsynth, RendersMiddleCWhileHeldAndSilenceAfterTheRelease)
{
    writeBytes(dir_.file("note.mid"), kOneNote);
    const std::string out = dir_.file("note.wav");
    // --tail 3 adds three seconds after the file's one second, so the render holds 4 * 44100
    // frames.
    ASSERT_EQ(runHost(std::string("render ") + kAmsynth + " --midi " + dir_.file("note.mid") + " --out " +
                      out + " --tail 3"),
              0);
    const auto wav = readWav(out);
    ASSERT_TRUE(wav);
    ASSERT_EQ(wav->rate, 44100);
    ASSERT_EQ(wav->channels, 2);
    const std::vector<float> left = wav->channel(0);
    ASSERT_EQ(left.size(), 4u * 44100u); // one second of note and three of tail

    // Held from 0 to 1 s: sound, at the pitch of note 60.
    EXPECT_GT(rms(left, 11025, 44100), 0.01);
    const double f = peakFrequency(left, 11025, 44100, 44100, 100.0, 1000.0);
    // 0.5 % of 261.63 Hz is about 1.31 Hz.
    EXPECT_NEAR(f, kMiddleC, kMiddleC * 0.005) << "fundamental " << f << " Hz";

    // The last half second, long after the release, is silent.
    float loudest = 0.0f;
    // From 3.5 s (154350) to the end at 4 s.
    for (std::size_t i = 3 * 44100 + 22050; i < left.size(); ++i)
        loudest = std::max(loudest, std::fabs(left[i]));
    EXPECT_LT(loudest, 1e-4f);
}

} // namespace
