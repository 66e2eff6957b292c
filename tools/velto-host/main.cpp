// velto-host — a command-line VST 2.4 host: `info` describes a plug-in, `render` plays a standard MIDI file
// through an instrument into a WAV file, `editor` opens a plug-in's editor on the X display.
#include "velto-host/editor_session.h"
#include "velto-host/host_context.h"
#include "velto-host/midi_file.h"
#include "velto-host/plugin_info.h"
#include "velto-host/plugin_loader.h"
#include "velto-host/renderer.h"
#include "velto-host/wav_writer.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>

namespace
{

using namespace velto::host;

// Limits for runRender's options. Each error message repeats the same bounds in words, so changing
// a limit also needs its message changed.
constexpr int32_t kMinSampleRate = 8000;
constexpr int32_t kMaxSampleRate = 384000;
constexpr int32_t kMaxBlockSize = 16384;
constexpr double kMaxTempo = 1000.0;
constexpr double kMaxTailSeconds = 600.0;
constexpr double kMaxPace = 1000.0; // audio seconds per second of the clock
// Largest --chunk file that readFile accepts: 64 << 20 = 67108864 bytes.
constexpr std::size_t kMaxChunkBytes = 64u << 20;
// Room for any program name a plug-in reports; the format asks for at most 24 characters.
constexpr std::size_t kProgramNameBytes = 256;

// Printed after every usage error; it lists the option forms that runRender and runEditorCommand
// accept.
const char* const kUsage =
    "usage:\n"
    "  velto-host info PLUGIN.so\n"
    "  velto-host render PLUGIN.so --midi IN.mid --out OUT.wav [--rate 44100] [--block 512] [--tempo 120]\n"
    "                    [--tail 2] [--chunk FILE] [--format float|24]\n"
    "                    [--program N] [--bank MSB:LSB] [--export [--pace X] [--realtime-before S] [--daw]]\n"
    "  velto-host editor PLUGIN.so [--png FILE] [--events FILE] [--idle-ms N]\n";

// Prints the usage text and returns exit status 2, which keeps command-line mistakes apart from
// run failures (status 1).
int usageError(const std::string& message)
{
    std::fprintf(stderr, "velto-host: %s\n%s", message.c_str(), kUsage);
    return 2;
}

int failure(const std::string& message)
{
    std::fprintf(stderr, "velto-host: %s\n", message.c_str());
    return 1;
}

// Stores the reason and returns false, so a check can end with a single return fail(...).
bool fail(std::string& error, std::string reason)
{
    error = std::move(reason);
    return false;
}

// Whole-text numbers only, read without regard to the process locale.
template <typename Number> bool parseNumber(const char* text, Number& value)
{
    const char* end = text + std::strlen(text);
    // from_chars skips no leading spaces and takes no plus sign, and the ptr == end test rejects
    // trailing text, so "12x" and " 12" both fail. For floating types it accepts "inf" and "nan",
    // which is why callers use negated comparisons that NaN fails.
    const auto [ptr, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && ptr == end;
}

bool readFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return fail(error, "cannot open " + path);
    bytes.clear();
    char buffer[65536];
    // The last, partial read still appends gcount() bytes before the stream fails at end of file.
    // The size check after each piece stops an oversized file at most one piece past the limit.
    while (file)
    {
        file.read(buffer, sizeof buffer);
        bytes.insert(bytes.end(), buffer, buffer + file.gcount());
        if (bytes.size() > kMaxChunkBytes)
            return fail(error, path + " is too large for a state chunk");
    }
    // Reaching end of file sets failbit and ends the loop normally; only badbit marks a real read
    // error.
    if (file.bad())
        return fail(error, "cannot read " + path);
    return true;
}

int runInfo(int argc, char** argv)
{
    // Only "velto-host info PLUGIN.so" is accepted; any extra word is a usage error.
    if (argc != 3)
        return usageError("info takes one plug-in");
    HostContext context;
    std::string error;
    auto plugin = LoadedPlugin::load(argv[2], context, error);
    if (!plugin)
        return failure(error);
    // describePlugin sends effOpen itself, and the close below pairs with it.
    std::printf("file: %s\n%s", argv[2], describePlugin(*plugin).c_str());
    plugin->close();
    return 0;
}

int runRender(int argc, char** argv)
{
    if (argc < 3)
        return usageError("render needs a plug-in");
    const std::string pluginPath = argv[2];
    std::string midiPath;
    std::string outPath;
    std::string chunkPath;
    RenderSettings settings;
    WavFormat format = WavFormat::Float32;
    // Options may come in any order, and a repeated option overrides the earlier one. --export and
    // --daw stand alone; every other option takes the next argument as its value.
    for (int i = 3; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (option == "--export")
        {
            settings.exportLike = true;
            continue;
        }
        if (option == "--daw")
        {
            settings.daw = true;
            continue;
        }
        if (i + 1 >= argc)
            return usageError(option + " needs a value");
        const char* value = argv[++i];
        if (option == "--midi")
            midiPath = value;
        else if (option == "--out")
            outPath = value;
        else if (option == "--chunk")
            chunkPath = value;
        else if (option == "--rate")
        {
            if (!parseNumber(value, settings.sampleRate) || settings.sampleRate < kMinSampleRate ||
                settings.sampleRate > kMaxSampleRate)
                return usageError("--rate must be a whole number of Hz from 8000 to 384000");
        }
        else if (option == "--block")
        {
            if (!parseNumber(value, settings.blockSize) || settings.blockSize < 1 ||
                settings.blockSize > kMaxBlockSize)
                return usageError("--block must be from 1 to 16384 frames");
        }
        else if (option == "--tempo")
        {
            // The test is !(tempo > 0.0) rather than tempo <= 0.0 so that "nan" is rejected; "inf"
            // fails the upper bound.
            if (!parseNumber(value, settings.tempo) || !(settings.tempo > 0.0) || settings.tempo > kMaxTempo)
                return usageError("--tempo must be above 0 and at most 1000 BPM");
        }
        else if (option == "--tail")
        {
            if (!parseNumber(value, settings.tailSeconds) || !(settings.tailSeconds >= 0.0) ||
                settings.tailSeconds > kMaxTailSeconds)
                return usageError("--tail must be from 0 to 600 seconds");
        }
        else if (option == "--program")
        {
            if (!parseNumber(value, settings.program) || settings.program < 0 || settings.program > 127)
                return usageError("--program must be from 0 to 127");
        }
        else if (option == "--bank")
        {
            // Splits at the first colon, so "3:12" gives MSB 3 and LSB 12. "3:1:2" fails because
            // parseNumber needs all of "1:2" to be a number.
            const char* colon = std::strchr(value, ':');
            const std::string msb = colon ? std::string(value, colon) : std::string();
            if (!colon || !parseNumber(msb.c_str(), settings.bankMsb) ||
                !parseNumber(colon + 1, settings.bankLsb) || settings.bankMsb < 0 || settings.bankMsb > 127 ||
                settings.bankLsb < 0 || settings.bankLsb > 127)
                return usageError("--bank is MSB:LSB, each from 0 to 127");
        }
        else if (option == "--pace")
        {
            if (!parseNumber(value, settings.exportPace) || !(settings.exportPace > 0.0) ||
                settings.exportPace > kMaxPace)
                return usageError("--pace must be above 0 and at most 1000");
        }
        else if (option == "--realtime-before")
        {
            if (!parseNumber(value, settings.realTimeBefore) || !(settings.realTimeBefore >= 0.0) ||
                settings.realTimeBefore > kMaxTailSeconds)
                return usageError("--realtime-before must be from 0 to 600 seconds");
        }
        else if (option == "--format")
        {
            if (std::strcmp(value, "float") == 0)
                format = WavFormat::Float32;
            else if (std::strcmp(value, "24") == 0)
                format = WavFormat::Pcm24;
            else
                return usageError("--format is float or 24");
        }
        else
            return usageError("unknown option " + option);
    }
    if (midiPath.empty() || outPath.empty())
        return usageError("render needs --midi and --out");
    // These checks treat a negative program or bank MSB as not given, so a bank is accepted only
    // together with a program.
    if (settings.bankMsb >= 0 && settings.program < 0)
        return usageError("--bank needs --program");
    // Pace and realtime-before count as given when above zero. They, and --daw, may only appear
    // with --export.
    if (!settings.exportLike && (settings.exportPace > 0.0 || settings.realTimeBefore > 0.0 || settings.daw))
        return usageError("--pace, --realtime-before and --daw need --export");

    std::string error;
    MidiFile midi;
    // The MIDI file and the state chunk are read before the plug-in is loaded, so bad input fails
    // without running any plug-in code.
    if (!midi.load(midiPath, error))
        return failure(error);
    if (!chunkPath.empty())
    {
        if (!readFile(chunkPath, settings.chunk, error))
            return failure(error);
        settings.useChunk = true;
    }
    HostContext context;
    context.setDrivesTimer(!settings.exportLike);
    auto plugin = LoadedPlugin::load(pluginPath, context, error);
    // From here on, early returns leave the effClose to LoadedPlugin's destructor, which calls
    // close().
    if (!plugin)
        return failure(error);
    RenderedAudio audio;
    if (!render(*plugin, context, midi, settings, audio, error))
        return failure(error);
    if (settings.program >= 0)
    {
        // The name is asked for after the render, and only when --program was given. The zeroed
        // buffer and forced last byte give a terminated string even if the plug-in writes nothing
        // or fills all 256 bytes.
        char name[kProgramNameBytes] = {};
        plugin->dispatch(velto::vst2::effGetProgramName, 0, 0, name);
        name[sizeof name - 1] = '\0';
        std::printf("program: %s\n", name);
    }
    // The plug-in is closed before the WAV is written, since audio already holds everything
    // writeWav needs.
    plugin->close();
    if (!writeWav(outPath, audio, settings.sampleRate, format, error))
        return failure(error);
    // frames is cast to long long to match %lld, whatever its own type is.
    std::printf("rendered %lld frames at %d Hz to %s\n", static_cast<long long>(audio.frames),
                settings.sampleRate, outPath.c_str());
    return 0;
}

int runEditorCommand(int argc, char** argv)
{
    if (argc < 3)
        return usageError("editor needs a plug-in");
    EditorSettings settings;
    std::string error;
    // Unlike render's options, every editor option takes a value.
    for (int i = 3; i < argc; ++i)
    {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return usageError(option + " needs a value");
        const char* value = argv[++i];
        if (option == "--png")
            settings.pngPath = value;
        else if (option == "--events")
        {
            // The events file is read while the options are parsed, so a bad file fails with
            // status 1 before the plug-in loads.
            if (!readEditorEvents(value, settings.events, error))
                return failure(error);
        }
        else if (option == "--idle-ms")
        {
            // 86400000 ms is one day.
            if (!parseNumber(value, settings.idleMs) || settings.idleMs < 0 || settings.idleMs > 86400000)
                return usageError("--idle-ms must be from 0 to 86400000");
        }
        else
            return usageError("unknown option " + option);
    }
    HostContext context;
    auto plugin = LoadedPlugin::load(argv[2], context, error);
    if (!plugin)
        return failure(error);
    // close runs whether or not the editor succeeded, and before any error is reported.
    const bool ok = runEditor(*plugin, context, settings, error);
    plugin->close();
    if (!ok)
        return failure(error);
    if (!settings.pngPath.empty())
        std::printf("wrote %s\n", settings.pngPath.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // The command word must be the first argument.
    if (argc >= 2 && std::strcmp(argv[1], "info") == 0)
        return runInfo(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "render") == 0)
        return runRender(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "editor") == 0)
        return runEditorCommand(argc, argv);
    // Both an empty command line and an unknown command end with the usage text and status 2.
    return usageError(argc >= 2 ? std::string("unknown command ") + argv[1] : std::string("no command"));
}
