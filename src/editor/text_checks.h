// The checks of the editor's text fields: preset and group names, MIDI controller numbers, description
// texts and the arpeggio's chord sequence. Bytes are taken as signed, so no byte above 127 passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace velto
{

inline constexpr int32_t kSequenceCodeLimit = 31; // the chord sequence's codes, its field ends with a zero

/// 1 to limit - 1 characters of letters, digits and _ ( ) + - space / ' &.
bool checkName(const char* text, int32_t limit);
/// "None", "none", "NONE", or 1 to limit - 1 characters of digits and "-".
bool checkNumMIDI(const char* text, int32_t limit);
/// checkName's set plus newline, backslash, : , ! ? ; = . ; on acceptance every backslash-n becomes a
/// newline.
bool checkNameCommentaires(char* text, int32_t limit);
/// Step numbers 0 to 16 separated by "-", space or ","; out (maxCodes + 1 bytes) gets one code per step,
/// "0"-"9" then "a"-"g". On rejection out keeps the codes appended so far.
bool checkSequenceARP(const char* text, char* out, int32_t maxCodes);
/// The controller number of a field that passed checkNumMIDI: -1 for "None"; else an optional "-" and
/// digits within -1 to 127. Nothing for any other text.
std::optional<int32_t> parseMidiNumber(const char* text);
/// Copies text into a buffer of size bytes; false (buffer left empty) when it does not fit.
bool copyBounded(char* buffer, std::size_t size, const char* text);
/// Copies what fits of text into a buffer of size bytes, always terminated inside it.
void copyCut(char* buffer, std::size_t size, const char* text);

} // namespace velto
