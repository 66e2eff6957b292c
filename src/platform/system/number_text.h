// Number text — printf-style formatting and atoi/atof-style reading that always use the C locale
// ('.' as the decimal point), whatever locale the host process runs under. Files and display
// texts go through these helpers; the process locale itself is never changed.
#pragma once

#include <cstddef>
#include <string>

namespace velto::platform
{

/// snprintf in the C locale: formats into buffer (size bytes with the terminator, truncating)
/// and returns what snprintf returns. Safe on every thread. [any]
int formatC(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

/// The same, returning the whole text. [any]
std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// atof in the C locale: leading blanks skipped, the longest number prefix read, 0 when none. [any]
double parseDoubleC(const char* text) noexcept;

/// atoi: leading blanks and an optional sign, then decimal digits; 0 when none. Values beyond the
/// int range are clamped to it instead of overflowing. [any]
int parseIntC(const char* text) noexcept;

/// Reads a number the way parseDoubleC does but refuses what a file must not carry: no number at
/// all, NaN or an infinity. Returns false and leaves value unchanged on refusal. [any]
bool parseFiniteC(const char* text, double& value) noexcept;

} // namespace velto::platform
