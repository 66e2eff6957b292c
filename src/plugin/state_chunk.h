// State chunk — the byte image of the plug-in state that the host stores: a header (magic word, format
// version, payload size) followed by the whole state zone with programs A and B, their information and the
// options. Reading accepts only what writing produced.
#pragma once

#include "params/program_record.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace velto
{

inline constexpr unsigned char kChunkMagic[4] = {'V', 'l', 't', 'Z'};
inline constexpr uint32_t kChunkVersion = 1;
inline constexpr std::size_t kChunkHeaderSize = 12; // magic, version, payload size

/// The image of a zone: header, then the zone's bytes. [control]
std::vector<unsigned char> writeStateChunk(const ZoneChunk_2_0& zone);

/// Restores zone from an image of length bytes. False, with zone untouched, for a short, foreign, newer,
/// wrongly sized or damaged image (a number that is not finite); never reads past length. Every number of
/// the restored zone is held inside its range and every text ends inside its field. [control]
bool readStateChunk(const void* data, std::size_t length, ZoneChunk_2_0& zone);

} // namespace velto
