// The note-frequency table that the polyphonic sequencer and the pitch tracker read: 128 frequencies in Hz
// indexed by note number.
#pragma once

#include <array>

namespace velto
{

/// Entries 0 to 20 are 1.0; entry n from 21 to 127 is 440 x 2^((n - 69) / 12) written with two decimals, cut
/// rather than rounded except for entries 108, 110, 115 and 120, which are rounded (27.5 at 21, 261.62 at 60,
/// 440 at 69, 12543.85 at 127). [any]
const std::array<float, 128>& noteFrequencyTable() noexcept;

} // namespace velto
