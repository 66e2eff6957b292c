// Residual insertion into the oscillator's line FIFOs.
#include "modules/oscillator_insertion.h"

#include <algorithm>

namespace velto
{

namespace
{

constexpr float kRate44 = 44100.0f;
constexpr float kRate48 = 48000.0f;

// Converts a geometry into a set; LongueurTable and RetardInsertion are integer divisions of point
// counts by FacteurSurEch, so they round down. For example, 100 points at factor 8 give a
// 12-sample table.
ResidualSet makeSet(const ResidualSetGeometry& g, const float* step, const float* ramp) noexcept
{
    ResidualSet s;
    s.TableEchelon = step;
    s.TableRampe = ramp;
    s.FacteurSurEch = g.FacteurSurEch;
    s.LongueurTablePoints = g.LongueurTablePoints;
    s.LongueurTable = g.LongueurTablePoints / g.FacteurSurEch;
    s.OrigineTable = g.OrigineTable;
    s.RetardInsertion = g.RetardPoints / g.FacteurSurEch;
    return s;
}

} // namespace

ResidualSet residualSetFor(float sampleRate, bool lowQuality) noexcept
{
    // A rate of exactly 44100 takes a 44 set and exactly 48000 takes the 48 set. Any higher rate,
    // such as 88200, uses the 96 set.
    if (sampleRate <= kRate44)
    {
        return lowQuality ? makeSet(kResidualSet44LowQ, sImpulsionScie44LowQ, sImpulsionRampe44LowQ)
                          : makeSet(kResidualSet44, sImpulsionScie44, sImpulsionRampe44);
    }
    if (sampleRate <= kRate48)
        return makeSet(kResidualSet48, sImpulsionScie48, sImpulsionRampe48);
    return makeSet(kResidualSet96, sImpulsionScie96, sImpulsionRampe96);
}

int32_t largestInsertionDelay() noexcept
{
    int32_t largest = 0;
    // Uses the same division as makeSet, so the result equals the largest RetardInsertion that
    // residualSetFor can return.
    for (const ResidualSetGeometry& g : {kResidualSet44, kResidualSet44LowQ, kResidualSet48, kResidualSet96})
        largest = std::max(largest, g.RetardPoints / g.FacteurSurEch);
    return largest;
}

void insertStep(double* fifo, int32_t mask, int32_t write, const ResidualSet& set, double h, int32_t offset,
                int32_t count) noexcept
{
    const int32_t f = set.FacteurSurEch;
    // The backward pass starts one sample's worth of points (f) before the forward pass. With
    // count 1 it starts at offset + OrigineTable - f. It stops before table index 0.
    int32_t i = offset + set.OrigineTable + (count - 2) * f;
    int32_t s = (write - 1) & mask;
    while (i > 0)
    {
        // Indices past the table still move the slot, so with a large count the slots nearest
        // write are left untouched.
        if (i < set.LongueurTablePoints)
            fifo[s] += static_cast<double>(set.TableEchelon[i]) * h;
        i -= f;
        s = (s - 1) & mask;
    }
    i = offset + set.OrigineTable + (count - 1) * f;
    s = write & mask;
    // Slots from write onward will later receive the jumped naive value, so the table is reduced
    // by 1 to cancel it. Negative indices only advance the slot.
    while (i < set.LongueurTablePoints)
    {
        if (i >= 0)
            fifo[s] += (static_cast<double>(set.TableEchelon[i]) - 1.0) * h;
        i += f;
        s = (s + 1) & mask;
    }
}

void insertRamp(double* fifo, int32_t mask, int32_t write, const ResidualSet& set, double d, int32_t offset,
                int32_t count) noexcept
{
    const int32_t f = set.FacteurSurEch;
    // Only the backward pass runs here, with the same indexing as insertStep.
    int32_t i = offset + set.OrigineTable + (count - 2) * f;
    int32_t s = (write - 1) & mask;
    while (i > 0)
    {
        if (i < set.LongueurTablePoints)
            fifo[s] += static_cast<double>(set.TableRampe[i]) * d;
        i -= f;
        s = (s - 1) & mask;
    }
}

} // namespace velto
