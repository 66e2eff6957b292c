// The three modulation-port readers (product, sum, mixed) that turn a port's live connections into one
// control signal per frame. Per-frame sources (cadence 2) pass a one-pole smoother run per sample with the
// caller's 2 ms coefficient; per-sample sources pass unsmoothed. Modules call them from their own
// Modulation / ModulationMultiplicative / ModulationAdditive with their per-port flag, state and buffer.
//
// Every reader, for a port of `count` live entries, read with each entry's `amount`:
// - count below 1: *flag = 0, *state = the reader's neutral value (1 product and mixed, 0 sum), buffer kept.
// - otherwise *flag = 1 and buffer[0 .. frameLength-1] receives the port's signal; the state carries the
//   per-frame smoother (or the last sample when no per-frame entry was read) to the next frame.
// All are allocation-free and touch nothing but their arguments. [audio]
#pragma once

#include "dsp/exchange.h"

#include <cstdint>

namespace velto
{

/// Product reader: every entry multiplies, u x amount; bipolaire and additif are ignored.
void readProductPort(int32_t count, const stEntree* list, int32_t* flag, float* state, float* buffer,
                     int32_t frameLength, float coeff2ms) noexcept;

/// Sum reader: every entry adds v x amount, v = 2u - 1 for an entry with bipolaire 1 when `honourBipolaire`,
/// else u.
void readSumPort(int32_t count, const stEntree* list, int32_t* flag, float* state, float* buffer,
                 int32_t frameLength, float coeff2ms, bool honourBipolaire = true) noexcept;

/// Mixed reader: an entry with additif 1 adds v x amount (v as in the sum reader), any other multiplies by
/// u x amount. Per frame the first additive entry replaces what the product held. When `snapFlag` is given
/// and set, a port with a per-frame entry starts its smoothing at the new per-frame value and clears the
/// flag.
void readMixedPort(int32_t count, const stEntree* list, int32_t* flag, float* state, float* buffer,
                   int32_t frameLength, float coeff2ms, int32_t* snapFlag = nullptr) noexcept;

} // namespace velto
