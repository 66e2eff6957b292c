// stEchangeAudio and stEntree — the records through which every module publishes its outputs and takes its
// inputs. Producers embed one stEchangeAudio per output; consumers keep fixed lists of stEntree (see
// dsp/ports.h for the list routines and dsp/modulation_reader.h for the port readers).
//
// Field use beyond the plain signal:
// - `reserve1` is the pointer-sized reserved field. It doubles as the oscillator's int sync-mark buffer: a
// sync
//   record (typeSortie 4) points it at the producer's frame of int marks (one per sample, negative for none);
//   every ordinary record leaves it null. Nothing else reads it.
// - `reserve2`, `reserve3` (1.0 and 1.0 for most producers) and `reserve4` (-1) are written at Init and never
//   read through the patch.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velto
{

// typeSortie codes.
inline constexpr int32_t kTypeSortieSignal = 3; // ordinary output
inline constexpr int32_t kTypeSortieSync = 4;   // an oscillator's sync output

// cadence codes.
inline constexpr int32_t kCadenceSample = 1; // one value per sample: the buffer holds a whole frame
inline constexpr int32_t kCadenceTrame = 2;  // one value per frame: consumers read element 0 only

// format codes (the signal's range as the producer declares it).
inline constexpr int32_t kFormatNone = 0;       // mixers, and producers that declare nothing
inline constexpr int32_t kFormatUnipolar = 1;   // 0..1
inline constexpr int32_t kFormatBipolar = 2;    // -1..1
inline constexpr int32_t kFormatOscillator = 5; // the oscillators' outputs

/// One output of a module, owned and embedded by its producer; never allocated on its own.
struct stEchangeAudio
{
    int32_t typeSortie = kTypeSortieSignal;
    int32_t cadence = kCadenceSample;
    int32_t format = kFormatNone;
    float* signal = nullptr;     // the producer's frame buffer (not owned by the record)
    int32_t* reserve1 = nullptr; // sync-mark buffer of a sync record, else null
    float reserve2 = 1.0f;
    float reserve3 = 1.0f;
    int32_t reserve4 = -1;
};

/// One input connection, held by value in the consumer's fixed list.
struct stEntree
{
    int32_t idSource = -1;            // connection key chosen by the patcher; -1 in a free slot
    stEchangeAudio* source = nullptr; // the producer's record (never owned); a free slot points at the
                                      // consumer's silent record
    float amount = 0.0f;
    float amountLisse = 0.0f; // amount smoothed toward `amount`, for modules that smooth
    int32_t bipolaire = 0;    // 1: read the source value x as 2x - 1 where the reader honours it
    int32_t additif = 0;      // 1: summed into the port where the reader honours it, else multiplied
};

static_assert(sizeof(stEchangeAudio) == 48 && offsetof(stEchangeAudio, signal) == 16 &&
              offsetof(stEchangeAudio, reserve1) == 24 && offsetof(stEchangeAudio, reserve2) == 32 &&
              offsetof(stEchangeAudio, reserve4) == 40);
static_assert(sizeof(stEntree) == 32 && offsetof(stEntree, source) == 8 && offsetof(stEntree, amount) == 16 &&
              offsetof(stEntree, bipolaire) == 24 && offsetof(stEntree, additif) == 28);

/// Fills an output record as a producer's Init does: the given kind, rate, range and buffer, the reserved
/// fields at 0 / 1.0 / 1.0 / -1.
void initEchange(stEchangeAudio& record, int32_t typeSortie, int32_t cadence, int32_t format,
                 float* signal) noexcept;

/// The entry ConnectionEntree appends: {id, source, amount 0, amountLisse 0, bipolaire, additif}.
stEntree makeEntree(int32_t id, stEchangeAudio* source, int32_t bipolaire, int32_t additif) noexcept;

} // namespace velto
