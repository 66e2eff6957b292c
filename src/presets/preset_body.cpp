#include "presets/preset_body.h"

#include "params/param_keys.h"
#include "params/text_field.h"
#include "params/token_reader.h"
#include "platform/system/number_text.h"
#include "presets/body_tokenizer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace velto
{
namespace
{
struct IndexRange
{
    int first;
    int last;
};

// Per-layer indices, written layer 0 to 7 for each index. The envelope-4, glide, glissando, pulse-width
// switch and LFO-amount values (492 to 520) close the list: without them a saved preset would lose them.
constexpr IndexRange kLayerRanges[] = {{0, 71}, {110, 166}, {191, 218}, {492, 520}};
constexpr IndexRange kKeyboardRanges[] = {{72, 74}, {167, 173}, {219, 224}};
constexpr IndexRange kGlobalRanges[] = {{75, 109}, {174, 190}, {225, 334}};
constexpr int kGlobalLayerField = 1; // written for global entries; the reader ignores it
constexpr int kStepCount = 16;
constexpr int kStepOrder[5] = {2, 0, 1, 3, 4}; // ACTIF, ON, OFF, LEVEL1, LEVEL2 of locator s + 1
constexpr int kFirstLocatorIndex = 237;
constexpr int kInformationPairs = 10;
constexpr std::size_t kValueBufferSize = BodyTokenizer::kTokenLimit + 1;
constexpr std::size_t kKeyBufferSize = 100;

void putLine(FILE* file, const std::string& line)
{
    std::fputs(line.c_str(), file);
}

void writeEntry(FILE* file, const ParamProgramme_2_0& program, int index, int layer, int block,
                int layerField)
{
    char key[kParamKeyBufferSize];
    char text[kChaineParametreSize];
    float value = 0.0f;
    const int kind = GetNomParametre(&program, key, sizeof key, &value, index, layer, block, text);
    PresetBody::GestionFileParametre(program, kind, index, key, value, layerField, text, file);
}

template <std::size_t N> std::string bounded(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

constexpr int kSequencerNameCount = 7; // the block's lines of names, then the two dates
constexpr int kSequencerTextCount = 9;

/// A text field of the sequencer information block, by the block's line. A line's text is taken only when it
/// fits there whole.
struct SequencerText
{
    char* text;
    std::size_t size;
};

SequencerText sequencerText(int line, InfoPreset& info)
{
    char* const names[] = {info.NomPreset,  info.NomBanque, info.NomAuteur, info.NomGenre,
                           info.NomFeeling, info.NomType,   info.NomProjet};
    if (line < kSequencerNameCount)
        return {names[line], kInfoNameSize};
    return {line == kSequencerNameCount ? info.DateCreation : info.DateModification, kInfoDateSize};
}
} // namespace

void PresetBody::GestionFileParametre(const ParamProgramme_2_0& program, int kind, int index, const char* key,
                                      float value, int layerField, const char* text, FILE* file)
{
    if (kind == 1)
    {
        putLine(file, platform::formatC("!%s#%d#%e#\n", key, layerField, static_cast<double>(value)));
    }
    else if (kind == 2)
    {
        putLine(file, platform::formatC("!%s#%d#%s#\n", key, layerField, text));
    }
    else if (kind == 3 && index == kSequencerBlockIndex)
    {
        const InfoPreset& info = program.sequencerInfo;
        putLine(file, "!INFORMATION_SEQUENCER#\n");
        putLine(file, "!PRESET#" + bounded(info.NomPreset) + "#\n");
        putLine(file, "!BANQUE#" + bounded(info.NomBanque) + "#\n");
        putLine(file, "!AUTEUR#" + bounded(info.NomAuteur) + "#\n");
        putLine(file, "!STYLE#" + bounded(info.NomGenre) + "#\n");
        putLine(file, "!FEELING#" + bounded(info.NomFeeling) + "#\n");
        putLine(file, "!TYPE#" + bounded(info.NomType) + "#\n");
        putLine(file, "!PROJET#" + bounded(info.NomProjet) + "#\n");
        putLine(file, "!CREATION#" + bounded(info.DateCreation) + "#\n");
        putLine(file, "!MODIFICATION#" + bounded(info.DateModification) + "#\n");
        putLine(file, platform::formatC("!IDENTIFICATEUR#%d#\n", info.Identificateur));
    }
}

void PresetBody::EcritureParametresGen(FILE* file, const ParamProgramme_2_0& program)
{
    putLine(file, platform::formatC("!%s#%e#\n", "VERSION_PRESET", static_cast<double>(kVersion)));
    for (const IndexRange& range : kLayerRanges)
        for (int index = range.first; index <= range.last; ++index)
            for (int layer = 0; layer < kLayerCount; ++layer)
                writeEntry(file, program, index, layer, -1, layer);
    for (const IndexRange& range : kKeyboardRanges)
        for (int index = range.first; index <= range.last; ++index)
            writeEntry(file, program, index, -1, 0, 0);
    for (const IndexRange& range : kGlobalRanges)
        for (int index = range.first; index <= range.last; ++index)
            writeEntry(file, program, index, -1, -1, kGlobalLayerField);
    GestionFileParametre(program, 3, kSequencerBlockIndex, "", 0.0f, 0, "", file);
}

void PresetBody::EcritureParametresSequencer(FILE* file, const ParamProgramme_2_0& program)
{
    putLine(file, platform::formatC("!%s#%e#\n", "VERSION_PRESET", static_cast<double>(kVersion)));
    for (int step = 0; step < kStepCount; ++step)
        for (int value : kStepOrder)
            writeEntry(file, program, kFirstLocatorIndex + value + 5 * step, step, 0, step);
}

void PresetBody::GestionLectureFileParametre(int version, const char* key, Entries& entries, FILE* file)
{
    (void)version; // passed on, but no entry is read differently by version
    using Kind = Entries::Kind;
    char text[kValueBufferSize];
    if (std::strcmp(key, "ARP_CHORD_SEQUENCE") == 0)
    {
        int block = 0;
        BodyTokenizer::LectureEntier(file, &block);
        BodyTokenizer::LectureChaine(file, text, sizeof text);
        // Only block 0 exists and its chord text holds 31 characters: anything else is ignored.
        if (isValidKeyboardBlock(block) && std::strlen(text) < kChordSequenceSize)
            entries.addText(Kind::ChordText, block, 0, text);
    }
    else if (std::strcmp(key, "NUM_PRESET_SEQUENCER") == 0)
    {
        float value = 0.0f;
        BodyTokenizer::LectureFloat(file, &value);
        if (std::isfinite(value) &&
            std::fabs(value) < static_cast<float>(std::numeric_limits<int32_t>::max()))
            entries.entries_.push_back(
                {Kind::PatternNumber, 0, static_cast<int32_t>(value), 0.0f, nullptr, 0});
    }
    else if (std::strcmp(key, "INFORMATION_SEQUENCER") == 0)
    {
        // One entry a line; the key of each is not looked at. A value is read as it stands, empty included:
        // an empty text (a pattern without a project, a new default program) must not hand its place to the
        // next entry's key, nor shift every value after it.
        for (int pair = 0; pair < kInformationPairs; ++pair)
        {
            BodyTokenizer::LectureChaine(file, text, sizeof text);
            BodyTokenizer::LectureValeur(file, text, sizeof text);
            if (pair < kSequencerTextCount)
            {
                if (std::strlen(text) < (pair < kSequencerNameCount ? kInfoNameSize : kInfoDateSize))
                    entries.addText(Kind::PatternText, 0, static_cast<uint8_t>(pair), text);
            }
            else if (std::strlen(text) < kInfoNameSize)
                entries.entries_.push_back(
                    {Kind::PatternIdentity, 0, platform::parseIntC(text), 0.0f, nullptr, 0});
        }
    }
    else
    {
        entries.readValue(findParamKey(key), file);
    }
}

void PresetBody::Entries::readValue(const ParamKey* key, FILE* file)
{
    int layer = 0;
    float value = 0.0f;
    BodyTokenizer::LectureEntier(file, &layer);
    BodyTokenizer::LectureFloat(file, &value);
    lastKey_ = key;
    // A NaN or infinite value is refused: the field keeps what it held.
    if (key != nullptr && std::isfinite(value))
        entries_.push_back({Kind::Value, 0, layer, value, key, 0});
}

PresetBody::Entries PresetBody::Entries::read(FILE* file)
{
    Entries entries;
    float version = kVersion;
    char key[kKeyBufferSize];
    while (!endOfInput(file))
    {
        BodyTokenizer::LectureChaine(file, key, sizeof key);
        // Keys come in runs, one entry a layer, so the key of the entry before is tried first: a key of
        // the table that was read as a value, never one of the entries read otherwise.
        if (entries.lastKey_ != nullptr && std::strcmp(key, entries.lastKey_->key) == 0)
            entries.readValue(entries.lastKey_, file);
        else if (std::strcmp(key, "VERSION_PRESET") == 0)
        {
            BodyTokenizer::LectureFloat(file, &version);
            if (!std::isfinite(version) || std::fabs(version) > 1.0e6f)
                version = kVersion;
        }
        else
        {
            GestionLectureFileParametre(static_cast<int>(version), key, entries, file);
        }
    }
    return entries;
}

void PresetBody::Entries::addText(Kind kind, int32_t place, uint8_t field, const char* text)
{
    entries_.push_back({kind, field, place, 0.0f, nullptr, static_cast<uint32_t>(texts_.size())});
    texts_.append(text);
    texts_.push_back('\0');
}

void PresetBody::Entries::applyTo(ParamProgramme_2_0& program, const ParamContext& context) const
{
    for (const Entry& e : entries_)
    {
        const char* const text = texts_.data() + e.text;
        switch (e.kind)
        {
        case Kind::Value:
            AffecteParametre(&program, *e.key, e.value, e.place, context);
            break;
        case Kind::ChordText:
            copyTextField(program.keyboard[e.place].chordSequence(), kChordSequenceSize, text);
            break;
        case Kind::PatternNumber:
            program.NUM_PRESET_SEQUENCER = e.place;
            break;
        case Kind::PatternText:
        {
            const SequencerText field = sequencerText(e.field, program.sequencerInfo);
            copyTextField(field.text, field.size, text);
            break;
        }
        case Kind::PatternIdentity:
            program.sequencerInfo.Identificateur = e.place;
            break;
        }
    }
}

void PresetBody::LectureParametreGen(FILE* file, ParamProgramme_2_0& program, const ParamContext& context)
{
    Entries::read(file).applyTo(program, context);
}

void PresetBody::LectureParametreSequencer(FILE* file, ParamProgramme_2_0& program,
                                           const ParamContext& context)
{
    LectureParametreGen(file, program, context);
}

} // namespace velto
