#include "params/options_file.h"

#include "params/token_reader.h"
#include "platform/system/number_text.h"
#include "platform/system/shared_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

namespace velto
{
namespace
{

constexpr std::size_t kKeyBufferSize = 64;   // longer than every option key
constexpr std::size_t kTexteLigneSize = 256; // one written line, or one value read
constexpr int kSkinCount = 3;                // editor skins 0, 1 and 2; every other option is a switch
constexpr std::size_t kOptionsFileLimit = std::size_t{64} << 10; // the thirteen lines take some 300 bytes

enum class Format
{
    Integer, // "%d" of the option truncated toward zero
    Float,   // "%e"
};

struct OptionLine
{
    const char* key;
    float ZoneChunk_2_0::*field;
    Format format;
};

// The lines of the file, in the order they are written.
constexpr OptionLine kLines[] = {
    {"SUSTAIN_PEDAL", &ZoneChunk_2_0::sustainPedal, Format::Integer},
    {"POP_UP_ACTIVE", &ZoneChunk_2_0::popUpActive, Format::Integer},
    {"POP_UP_SWITCH_ACTIVE", &ZoneChunk_2_0::popUpSwitchActive, Format::Integer},
    {"NOM_POP_UP_ACTIVE", &ZoneChunk_2_0::nomPopUpActive, Format::Integer},
    {"GUI_FOLLOW_PRESET", &ZoneChunk_2_0::guiFollowPreset, Format::Integer},
    {"OUTPUT_LEVEL_FOLLOW_PRESET", &ZoneChunk_2_0::outputLevelFollowPreset, Format::Integer},
    {"FREQ_AS_BPM", &ZoneChunk_2_0::freqAsBpm, Format::Integer},
    {"INCR_WHEEL", &ZoneChunk_2_0::incrWheel, Format::Float},
    {"LAYER_LOCKED", &ZoneChunk_2_0::layerLocked, Format::Float},
    {"CHOIX_TAILLE_GUI", &ZoneChunk_2_0::choixTailleGui, Format::Integer},
    {"CHOIX_KNOB_GUI", &ZoneChunk_2_0::choixKnobGui, Format::Integer},
    {"RAFRAICHISSEMENT_VUMETRE", &ZoneChunk_2_0::rafraichissementVumetre, Format::Float},
};
constexpr const char* kSaveInProjectKey = "SAVE_IN_PROJECT"; // written as 0, never read

// Keys of the reader that are not written under that name.
constexpr const char* kOlderOutputLevelKey = "OUTPUT_FOLLOW_PRESET";

enum class Mirror
{
    None,
    GuiFollowPreset,
    OutputLevelFollowPreset,
    FreqAsBpm,
    ChoixTailleGui,
    ChoixKnobGui,
};

struct ReadKey
{
    const char* key;
    float ZoneChunk_2_0::*field;
    Format conversion; // Integer: atoi, Float: atof
    Mirror mirror;
    int maximum = 1; // whole-number options: 0 to this (the choices of the option's menu)
};

constexpr ReadKey kReadKeys[] = {
    {"SUSTAIN_PEDAL", &ZoneChunk_2_0::sustainPedal, Format::Integer, Mirror::None},
    {"POP_UP_ACTIVE", &ZoneChunk_2_0::popUpActive, Format::Integer, Mirror::None},
    {"POP_UP_SWITCH_ACTIVE", &ZoneChunk_2_0::popUpSwitchActive, Format::Integer, Mirror::None},
    {"NOM_POP_UP_ACTIVE", &ZoneChunk_2_0::nomPopUpActive, Format::Integer, Mirror::None},
    {"GUI_FOLLOW_PRESET", &ZoneChunk_2_0::guiFollowPreset, Format::Integer, Mirror::GuiFollowPreset},
    // The writer's key, and the key that older readers waited for.
    {"OUTPUT_LEVEL_FOLLOW_PRESET", &ZoneChunk_2_0::outputLevelFollowPreset, Format::Integer,
     Mirror::OutputLevelFollowPreset},
    {kOlderOutputLevelKey, &ZoneChunk_2_0::outputLevelFollowPreset, Format::Integer,
     Mirror::OutputLevelFollowPreset},
    {"FREQ_AS_BPM", &ZoneChunk_2_0::freqAsBpm, Format::Integer, Mirror::FreqAsBpm},
    {"INCR_WHEEL", &ZoneChunk_2_0::incrWheel, Format::Float, Mirror::None},
    {"LAYER_LOCKED", &ZoneChunk_2_0::layerLocked, Format::Float, Mirror::None},
    {"CHOIX_TAILLE_GUI", &ZoneChunk_2_0::choixTailleGui, Format::Integer, Mirror::ChoixTailleGui,
     kSkinCount - 1},
    {"CHOIX_KNOB_GUI", &ZoneChunk_2_0::choixKnobGui, Format::Integer, Mirror::ChoixKnobGui},
    {"RAFRAICHISSEMENT_VUMETRE", &ZoneChunk_2_0::rafraichissementVumetre, Format::Float, Mirror::None},
};

// Truncation toward zero that stays defined for any float a chunk may have brought in.
int truncateToInt(float value) noexcept
{
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<float>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

bool writeLine(std::FILE* file, const OptionLine& line, float value)
{
    char texteLigne[kTexteLigneSize];
    if (line.format == Format::Integer)
        platform::formatC(texteLigne, sizeof(texteLigne), "!%s#%d#\n", line.key, truncateToInt(value));
    else
        platform::formatC(texteLigne, sizeof(texteLigne), "!%s#%e#\n", line.key, static_cast<double>(value));
    return std::fputs(texteLigne, file) != EOF;
}

bool writeLines(std::FILE* file, const ZoneChunk_2_0& zone)
{
    for (const OptionLine& line : kLines)
        if (!writeLine(file, line, zone.*line.field))
            return false;
    char texteLigne[kTexteLigneSize];
    platform::formatC(texteLigne, sizeof(texteLigne), "!%s#%d#\n", kSaveInProjectKey, 0);
    return std::fputs(texteLigne, file) != EOF;
}

void setMirror(ParamContext& context, Mirror mirror, int value) noexcept
{
    switch (mirror)
    {
    case Mirror::None:
        break;
    case Mirror::GuiFollowPreset:
        context.GuiFollowPreset = value;
        break;
    case Mirror::OutputLevelFollowPreset:
        context.OutputLevelFollowPreset = value;
        break;
    case Mirror::FreqAsBpm:
        context.FreqAsBpm = value;
        break;
    case Mirror::ChoixTailleGui:
        context.ChoixTailleGui = value;
        break;
    case Mirror::ChoixKnobGui:
        context.ChoixKnobGui = value;
        break;
    }
}

/// Reads "!KEY#value#" entries of an options file into the zone's option values and the mirrors.
void readOptions(std::FILE* file, ZoneChunk_2_0& zone, ParamContext& context)
{
    char key[kKeyBufferSize];
    char texteLigne[kTexteLigneSize];
    while (!endOfInput(file))
    {
        LectureChaine(file, key, sizeof(key));
        const ReadKey* match = nullptr;
        for (const ReadKey& candidate : kReadKeys)
            if (std::strcmp(key, candidate.key) == 0)
            {
                match = &candidate;
                break;
            }
        if (match == nullptr)
            continue; // an unknown key, or the value of one, is dropped token by token

        LectureChaine(file, texteLigne, sizeof(texteLigne));
        const double number = platform::parseDoubleC(texteLigne);
        if (!std::isfinite(static_cast<float>(number)))
            continue;
        if (match->conversion == Format::Integer)
        {
            const int value = platform::parseIntC(texteLigne);
            // A choice that no menu offers was not written by us: the option keeps what it had.
            if (value < 0 || value > match->maximum)
                continue;
            zone.*match->field = static_cast<float>(value);
            setMirror(context, match->mirror, value);
        }
        else
        {
            zone.*match->field = static_cast<float>(number);
        }
    }
}

platform::SharedFile optionsFile(const std::string& userFolder)
{
    return platform::SharedFile(userFolder, kOptionsFileName, kOptionsFileLimit);
}

/// The options as a reader takes them: into the caller's zone and mirrors, over what they held before the
/// read (a read that starts again starts from there).
class OptionsReading final : public platform::SharedContent
{
public:
    OptionsReading(ZoneChunk_2_0& zone, ParamContext& context)
        : zone_(zone), context_(context), contextBefore_(context)
    {
        for (std::size_t i = 0; i < std::size(kReadKeys); ++i)
            before_[i] = zone.*kReadKeys[i].field;
    }
    void begin(bool) override
    {
        for (std::size_t i = 0; i < std::size(kReadKeys); ++i)
            zone_.*kReadKeys[i].field = before_[i];
        context_ = contextBefore_;
    }
    void apply(std::FILE* file) override { readOptions(file, zone_, context_); }
    bool write(std::FILE*) override { return false; }

private:
    ZoneChunk_2_0& zone_;
    ParamContext& context_;
    const ParamContext contextBefore_;
    std::array<float, std::size(kReadKeys)> before_{};
};

/// The options as a merge takes them: the defaults, under this writer's values when it has noted any,
/// under the file and the waiting changes.
class OptionsMerge final : public platform::SharedContent
{
public:
    explicit OptionsMerge(const float* values) : values_(values) {}
    void begin(bool) override
    {
        InitZoneOptions(*zone_);
        if (values_ != nullptr)
            for (int index = OptionsWriter::kFirstOption; index <= OptionsWriter::kLastOption; ++index)
                *zoneParameter(*zone_, index) = values_[index - OptionsWriter::kFirstOption];
    }
    void apply(std::FILE* file) override
    {
        ParamContext unused;
        readOptions(file, *zone_, unused);
    }
    bool write(std::FILE* file) override { return writeLines(file, *zone_); }

private:
    const float* values_;
    std::unique_ptr<ZoneChunk_2_0> zone_ = std::make_unique<ZoneChunk_2_0>();
};

} // namespace

void InitZoneOptions(ZoneChunk_2_0& zone) noexcept
{
    std::memset(&zone, 0, sizeof(zone));
    zone.sustainPedal = 0.0f;
    zone.incrWheel = 0.0f;
    zone.choixTailleGui = 0.0f;
    zone.layerLocked = 1.0f;
    zone.popUpActive = 1.0f;
    zone.nomPopUpActive = 1.0f;
    zone.popUpSwitchActive = 1.0f;
    zone.guiFollowPreset = 1.0f;
    zone.outputLevelFollowPreset = 1.0f;
    zone.freqAsBpm = 0.0f;
    zone.rafraichissementVumetre = 0.0f;
}

void OptionsWriter::copyValues(const ZoneChunk_2_0& zone)
{
    for (std::size_t i = 0; i < kCount; ++i)
        values_[i] = *zoneParameter(zone, kFirstOption + static_cast<int>(i));
    hasValues_ = true;
}

bool OptionsWriter::Change(const ZoneChunk_2_0& zone, int index)
{
    if (index < kFirstOption || index > kLastOption)
        return false;
    const std::lock_guard<std::mutex> lock(mutex_);
    copyValues(zone);
    changed_.set(static_cast<std::size_t>(index - kFirstOption));
    return true;
}

void OptionsWriter::ChangeAll(const ZoneChunk_2_0& zone)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    copyValues(zone);
    changed_.set();
}

bool OptionsWriter::Pending() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return changed_.any() || waiting_;
}

bool OptionsWriter::Noted() const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return changed_.any();
}

int OptionsWriter::Flush(const std::string& userFolder)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (changed_.none())
        return waiting_ ? merge(userFolder) : 0;
    auto zone = std::make_unique<ZoneChunk_2_0>();
    InitZoneOptions(*zone);
    for (std::size_t i = 0; i < kCount; ++i)
        *zoneParameter(*zone, kFirstOption + static_cast<int>(i)) = values_[i];
    const auto change = [&](std::FILE* file)
    {
        if (changed_.all())
            return writeLines(file, *zone);
        // The lines of the options changed, in the file's format and order.
        for (const OptionLine& line : kLines)
            for (std::size_t i = 0; i < kCount; ++i)
                if (changed_.test(i) &&
                    zoneParameter(*zone, kFirstOption + static_cast<int>(i)) == &((*zone).*line.field) &&
                    !writeLine(file, line, values_[i]))
                    return false;
        return true;
    };
    OptionsMerge merged(values_.data());
    const platform::SharedResult result = optionsFile(userFolder).store(change, merged);
    changed_.reset(); // kept in its waiting file, or given up as after any failed write
    return outcome(result);
}

void OptionsWriter::Merge(const std::string& userFolder)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    merge(userFolder);
}

int OptionsWriter::merge(const std::string& userFolder)
{
    OptionsMerge merged(hasValues_ ? values_.data() : nullptr);
    return outcome(optionsFile(userFolder).merge(merged));
}

int OptionsWriter::outcome(platform::SharedResult result)
{
    waiting_ = result == platform::SharedResult::Waiting;
    return result == platform::SharedResult::Written ? 0 : waiting_ ? 1 : -1;
}

bool LectureOptions(ZoneChunk_2_0& zone, ParamContext& context, const std::string& userFolder)
{
    OptionsReading reading(zone, context);
    return optionsFile(userFolder).read(reading);
}

} // namespace velto
