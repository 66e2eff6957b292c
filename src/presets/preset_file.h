// PresetFile — opening preset-side text files for bounded reading, and replacing them without ever leaving
// half a file behind (a temporary sibling renamed over the target). Each kind of file is read only up to
// the size its format can reach, so that no file under a preset's name can hold up the instrument.
#pragma once

#include "platform/system/file_access.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace velto
{

using platform::FilePtr;
using platform::replaceFileWith;
using platform::ReplacingFile;

// The largest file of each kind: many times what the writers produce, far below what would stall a read.
// An information file: a few hundred bytes.
inline constexpr std::size_t kInformationFileLimit = std::size_t{64} << 10;
// A program or pattern body, and the default-program file: some 52 kB.
inline constexpr std::size_t kBodyFileLimit = std::size_t{1} << 20;
// The favourites: 43 bytes a mark at most.
inline constexpr std::size_t kFavouritesFileLimit = std::size_t{2} << 20;
// The change file: 22 bytes an instance.
inline constexpr std::size_t kChangeFileLimit = std::size_t{64} << 10;
// A bank: every preset of a library.
inline constexpr std::size_t kBankFileLimit = std::size_t{256} << 20;

/// Opens a regular file of at most maxBytes for plain byte reading ("rb"). Null when it is missing,
/// unreadable, larger, or not a regular file (a folder or a FIFO carrying a preset's name reads as nothing);
/// the open never waits.
FilePtr openForReading(const std::string& path, std::size_t maxBytes);

/// True when the path names a regular file.
bool isRegularFile(const std::string& path);

/// True when anything (file, folder, link) stands under that path.
bool pathExists(const std::string& path);

/// True at the end of the file and after a read error: every reader loop stops on both.
inline bool readEnded(FILE* file) noexcept
{
    return std::feof(file) != 0 || std::ferror(file) != 0;
}

} // namespace velto
