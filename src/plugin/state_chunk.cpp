/*
 * Writes the zone as a 12-byte header (magic, version, payload size) followed by its raw bytes.
 * Reads such an image back through a chain of checks: the header fields, the exact payload size,
 * then every float being finite. After that come range clamps and text termination. A failed read
 * leaves the caller's zone as it was.
 */
#include "plugin/state_chunk.h"

#include "params/value_ranges.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace velto
{

namespace
{

void terminate(char* text, std::size_t size) noexcept
{
    // Writes the field's last byte, so a text that filled its field loses its final character but
    // still ends as a C string.
    text[size - 1] = '\0';
}

void terminateTexts(InfoPreset& info) noexcept
{
    for (char* text : {info.NomPreset, info.NomBanque, info.NomAuteur, info.NomProjet, info.NomGenre,
                       info.NomType, info.NomFeeling})
        terminate(text, kInfoNameSize);
    terminate(info.DateCreation, kInfoDateSize);
    terminate(info.DateModification, kInfoDateSize);
    terminate(info.Commentaires, kInfoCommentSize);
}

bool finite(const float* values, std::size_t count) noexcept
{
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

bool numbersFinite(const ParamProgramme_2_0& program) noexcept
{
    if (!std::isfinite(program.generalOn) || !std::isfinite(program.programInfo.Pitch) ||
        !std::isfinite(program.sequencerInfo.Pitch))
        return false;
    for (const Layer_1_0& layer : program.layers)
        if (!finite(layer.Valeurs, kLayerFieldCount))
            return false;
    for (const KeyboardBlock& block : program.keyboard)
        for (int entry = 0; entry < kKeyboardEntryCount; ++entry)
            if (!isKeyboardTextEntry(entry) && !std::isfinite(block.Entrees[entry]))
                return false;
    return finite(program.global, kGlobalEntryCount);
}

bool numbersFinite(const ZoneChunk_2_0& zone) noexcept
{
    if (!std::isfinite(zone.leading))
        return false;
    for (const ParamProgramme_2_0& program : zone.programs)
        if (!numbersFinite(program))
            return false;
    // Every field from the selector to the end of the zone is a float.
    constexpr std::size_t first = offsetof(ZoneChunk_2_0, selector);
    constexpr std::size_t count = (sizeof(ZoneChunk_2_0) - first) / sizeof(float);
    float tail[count];
    // The bytes are copied into a float array rather than read through a cast pointer. count
    // rounds down, so trailing bytes short of a whole float go unchecked.
    std::memcpy(tail, reinterpret_cast<const unsigned char*>(&zone) + first, sizeof tail);
    return finite(tail, count);
}

void putWord(unsigned char* at, uint32_t word) noexcept
{
    // Words are stored in the machine's own byte order.
    std::memcpy(at, &word, sizeof word);
}

uint32_t getWord(const unsigned char* at) noexcept
{
    uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

} // namespace

std::vector<unsigned char> writeStateChunk(const ZoneChunk_2_0& zone)
{
    std::vector<unsigned char> image(kChunkHeaderSize + sizeof zone);
    std::memcpy(image.data(), kChunkMagic, sizeof kChunkMagic);
    putWord(image.data() + 4, kChunkVersion);
    putWord(image.data() + 8, static_cast<uint32_t>(sizeof zone));
    std::memcpy(image.data() + kChunkHeaderSize, &zone, sizeof zone);
    return image;
}

bool readStateChunk(const void* data, std::size_t length, ZoneChunk_2_0& zone)
{
    if (!data || length < kChunkHeaderSize)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (std::memcmp(bytes, kChunkMagic, sizeof kChunkMagic) != 0)
        return false;
    const uint32_t version = getWord(bytes + 4);
    const uint32_t payload = getWord(bytes + 8);
    // The subtraction cannot wrap, because length is already known to be at least 12. Extra bytes
    // after the payload are accepted and ignored: an image of 12 + size + 5 bytes still reads.
    if (version != kChunkVersion || payload != sizeof(ZoneChunk_2_0) || length - kChunkHeaderSize < payload)
        return false;

    // The image is read into a separate zone, and zone is assigned only at the end, so every
    // rejection below leaves the caller's zone untouched.
    auto restored = std::make_unique<ZoneChunk_2_0>();
    std::memcpy(restored.get(), bytes + kChunkHeaderSize, sizeof(ZoneChunk_2_0));
    // Non-finite values end the read before the clamp runs, so the clamp only ever sees finite
    // numbers.
    if (!numbersFinite(*restored))
        return false;
    // A value beyond what the instrument produces (a damaged or hand-made image) is held at its range.
    clampZoneValues(*restored);
    for (ParamProgramme_2_0& program : restored->programs)
    {
        terminateTexts(program.programInfo);
        terminateTexts(program.sequencerInfo);
        terminate(program.name, kProgramNameSize);
        for (KeyboardBlock& block : program.keyboard)
        {
            terminate(block.voicesOrder(), kVoicesOrderSize);
            terminate(block.chordSequence(), kChordSequenceSize);
        }
    }
    zone = *restored;
    return true;
}

} // namespace velto
