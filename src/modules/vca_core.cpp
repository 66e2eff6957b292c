// VcaCore — the machinery the amplifier family shares.
#include "modules/vca_core.h"

#include "dsp/signal_utils.h"

#include <algorithm>

namespace velto
{

namespace
{
// Durations in milliseconds for the 2 ms and 10 ms smoothing coefficients.
constexpr double kFastSmoothingMs = 2.0;
constexpr double kSlowSmoothingMs = 10.0;
} // namespace

VcaCore::VcaCore() = default;

void VcaCore::ChgtFreq(float sampleRate) noexcept
{
    FreqEch = sampleRate;
    // Example: 48000 Hz gives 48 samples per millisecond.
    FreqEchMs = 0.001f * sampleRate;
    CoeffLissage2ms = smoothingCoefficient(FreqEchMs, kFastSmoothingMs, 1);
    CoeffLissage10ms = smoothingCoefficient(FreqEchMs, kSlowSmoothingMs, 1);
    // The frame coefficient steps by TailleTrame samples, so initCore sets the frame length before
    // calling ChgtFreq. A later ChgtFreq keeps the current length.
    CoeffLissageTrame10ms = smoothingCoefficient(FreqEchMs, kSlowSmoothingMs, TailleTrame);
}

void VcaCore::initCore(float sampleRate, int32_t frameLength, int32_t outputFormat)
{
    Version = 0;
    Reglage = 1.0f;
    // A negative length becomes 0, leaving the buffers empty, and running() then stays false.
    TailleTrame = std::max<int32_t>(frameLength, 0);
    ChgtFreq(sampleRate);
    BufferSortie.assign(frame(), 0.0f);
    BufferNeutre.assign(frame(), 0.0f);
    initEchange(StructureEchangeSortie, kTypeSortieSignal, kCadenceSample, outputFormat, BufferSortie.data());
    // Free port slots point at this silent record, so readers always find a buffer.
    initEchange(SortieNeutre, kTypeSortieSignal, kCadenceSample, kFormatNone, BufferNeutre.data());
    // After Init the member still needs Actif(1) and a holder of its output before it processes
    // frames.
    FlagForce = 1;
    FlagActif = 0;
    users_.reset();
}

void VcaCore::finCore() noexcept
{
    BufferSortie = {};
    BufferNeutre = {};
    // With the pointers nulled, hasSignal is false for any entry still pointing at these records.
    StructureEchangeSortie.signal = nullptr;
    SortieNeutre.signal = nullptr;
}

stEchangeAudio* VcaCore::GetStructureEchangeSortie() noexcept
{
    // Taking the output record counts one more holder in users_.
    users_.take();
    return &StructureEchangeSortie;
}

void VcaCore::LibereStructureEchangeSortie() noexcept
{
    users_.release();
}

void VcaCore::clear(std::vector<float>& buffer) noexcept
{
    std::fill(buffer.begin(), buffer.end(), 0.0f);
}

} // namespace velto
