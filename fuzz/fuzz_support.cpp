// Shared helpers of the fuzzing harnesses.
#include "fuzz_support.h"

#include "platform/system/folders.h"
#include "platform/vst2/timer_request.h"
#include "support/build_paths.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace velto::fuzz
{
namespace
{

namespace fs = std::filesystem;

// Owns a private folder made by mkdtemp and removes it with its contents when destroyed; as a
// function-local static in scratchFolder, that happens at normal process exit.
class Scratch
{
public:
    Scratch()
    {
        const char* base = std::getenv("TMPDIR");
        // An unset, empty or relative TMPDIR falls back to /tmp; mkdtemp replaces the six X in
        // place, so pattern becomes the folder's path.
        std::string pattern =
            std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/velto-fuzz.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort(); // nowhere safe to write: better no run than a run in the wrong place
        path_ = pattern;
    }
    ~Scratch()
    {
        std::error_code ignored;
        // The error_code overload swallows a failed removal instead of throwing from a destructor.
        fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Host time shared by every caller: PluginHolder fills it, fuzzHost hands out its address, and
// hostTime() lets harnesses change it.
vst2::TimeInfo sHostTime{};

// Says yes only to the driven-timer vendor question, so the plug-in waits for tick(); every other
// request but the time query gets 0.
intptr_t fuzzHost(vst2::Descriptor*, int32_t opcode, int32_t index, intptr_t value, void*, float)
{
    if (opcode == vst2::audioMasterVendorSpecific)
        return index == vst2::kTimerRequestVendor && value == vst2::kTimerRequestDriven ? 1 : 0;
    if (opcode == vst2::audioMasterGetTime)
        return reinterpret_cast<intptr_t>(&sHostTime);
    return 0;
}

// The plug-in lives as long as the scratch folder it writes to, and goes first.
struct PluginHolder
{
    // Order matters: the fixture bundle, the XDG_CONFIG_HOME override and the bundle override must
    // all be in place before CVelto is built, so it reads and writes only inside the scratch
    // folder.
    PluginHolder()
    {
        const std::string root = scratchFolder();
        const std::string bundle = root + "/bundle";
        fs::create_directories(bundle + "/Factory");
        // The throwing overload is used, so a missing fixture ends the run before any plug-in
        // exists.
        fs::copy(std::string(velto::build::kSourceDir) + "/tests/plugin/data/Factory", bundle + "/Factory",
                 fs::copy_options::recursive);
        fs::create_directories(root + "/config");
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        platform::setBundleFolderOverride(bundle);
        sHostTime.sampleRate = 44100.0;
        sHostTime.tempo = 120.0;
        sHostTime.timeSigNumerator = 4;
        sHostTime.timeSigDenominator = 4;
        sHostTime.flags = vst2::kTempoValid | vst2::kTimeSigValid | vst2::kPpqPosValid;
        instance = std::make_unique<CVelto>(&fuzzHost);
        if (!instance->isReady())
            std::abort(); // the fixture library must make a ready plug-in
    }
    std::unique_ptr<CVelto> instance;
};

} // namespace

const std::string& scratchFolder()
{
    // Built on the first call only, so every harness and the plug-in share one folder.
    static const Scratch scratch;
    return scratch.path();
}

bool writeFile(const std::string& path, const uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // The stream's state after the write: false when opening or writing failed.
    return static_cast<bool>(out);
}

void emptyFolder(const std::string& folder)
{
    std::error_code ignored;
    // With an error_code, a missing folder gives an empty loop instead of an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ignored))
        fs::remove_all(entry.path(), ignored);
}

std::unique_ptr<FILE, StreamCloser> openBytes(const uint8_t* data, std::size_t size)
{
    // fmemopen refuses a zero size; /dev/null reads as the empty stream instead.
    FILE* file = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : std::fopen("/dev/null", "rb");
    // Either open failing ends the run, so callers never receive null.
    if (file == nullptr)
        std::abort();
    return std::unique_ptr<FILE, StreamCloser>(file);
}

CVelto& plugin()
{
    scratchFolder(); // made first, so it is removed after the plug-in is gone
    static PluginHolder holder;
    return *holder.instance;
}

std::string pluginUserFolder()
{
    return scratchFolder() + "/config/Dorn-lab/Velto/User/";
}

vst2::TimeInfo& hostTime()
{
    return sHostTime;
}

intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    vst2::Descriptor* d = plugin().getDescriptor();
    return d->dispatcher(d, opcode, index, value, ptr, opt);
}

void tick(int times)
{
    // Each tick is the vendor-specific request a driving host sends.
    for (int i = 0; i < times; ++i)
        dispatch(vst2::effVendorSpecific, vst2::kTimerRequestVendor, vst2::kTimerRequestTick);
}

bool render(int32_t frames)
{
    // Static buffers reused on every call; the clamp keeps frames inside them, so 5000 renders
    // 4096 and -3 renders nothing.
    static std::vector<float> left(kMaxBlock), right(kMaxBlock);
    float* outputs[2] = {left.data(), right.data()};
    vst2::Descriptor* d = plugin().getDescriptor();
    d->processReplacing(d, nullptr, outputs, std::clamp(frames, 0, kMaxBlock));
    for (int32_t i = 0; i < std::clamp(frames, 0, kMaxBlock); ++i)
        if (!std::isfinite(left[static_cast<std::size_t>(i)]) ||
            !std::isfinite(right[static_cast<std::size_t>(i)]))
            return false;
    return true;
}

bool restoreAndRender(const ZoneChunk_2_0& zone)
{
    // The zone goes through the same chunk image a saved project holds; one tick lets the timer
    // act on it before 256 frames are rendered.
    std::vector<unsigned char> image = writeStateChunk(zone);
    dispatch(vst2::effSetChunk, 0, static_cast<intptr_t>(image.size()), image.data());
    tick();
    return render(256);
}

float ByteReader::anyFloat()
{
    // Four input bytes, least significant first, copied bit for bit; past the end this gives 0.0f.
    const uint32_t bits = u32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double ByteReader::anyDouble()
{
    // Takes eight input bytes and copies them bit for bit into a double.
    const uint64_t bits = static_cast<uint64_t>(u32()) | (static_cast<uint64_t>(u32()) << 32);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace velto::fuzz
