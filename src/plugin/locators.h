// LocatorState — the plug-in's view of the 16 mask-sequencer locators: mirrors of their starts and active
// switches, their ordering by start, the selection of locators that move together, the store rules of
// their start, end, switch and level values and of the selection toggles, and grid snapping.
// Used by the parameter store under its lock. [control]
#pragma once

#include "params/program_record.h"
#include "controls/parameter_indices.h"

#include <cstdint>

namespace velto
{

inline constexpr double kMinimumLocatorLength = 0.04; // shortest window when the grid is off

/// The store's value limited to 0..1; a NaN passes unchanged. [any]
float ClipValue(float value) noexcept;

class LocatorState
{
public:
    /// The locator value index (237 to 316) stores v into program under the locator rules; every value
    /// they store is held inside its field's range. [control]
    void storeLocator(ParamProgramme_2_0& program, int32_t index, float v);
    /// A selection index (343 to 361) changes the selection; 343 to 345 also keep their toggle. [control]
    void storeSelection(ParamProgramme_2_0& program, int32_t index, float v);

    /// Index 239 sets the active mirror of locator, 237 its start mirror, any other index none; then the
    /// ordering is rebuilt from the mirrors. [control]
    void MiseAJourIndirectionLocators(int32_t locator, int32_t index, float value);
    /// Takes every locator's start and active switch from program into the mirrors and rebuilds the
    /// ordering, as after a whole program was loaded; the selection stays as it is. [control]
    void rebuildMirrors(const ParamProgramme_2_0& program);
    /// value on the grid when snapping is on (nearest or below), else unchanged. [control]
    float AppliqueSnap(float value, int32_t nearest) const;

    /// Locator k belongs to the selection. [control]
    bool selected(int32_t k) const { return SelectionLocator[k] != 0; }
    /// The locator at rank r (0 = earliest active start), -1 for a rank without one. [control]
    int32_t locatorAtRank(int32_t r) const { return IndirectionLocator[r]; }
    float activeMirror(int32_t k) const { return ActifLocator[k]; }

private:
    float keepBefore(float v, float end) const;
    float keepAfter(float v, float start) const;
    void selectAll();
    void selectRanks(int32_t parity);
    void clearSelection();

    int32_t SelectionLocator[kLocatorCount] = {};
    int32_t IndirectionLocator[kLocatorCount] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    float PositionLocator[kLocatorCount] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    float ActifLocator[kLocatorCount] = {};
    // Intended: nothing switches the grid on, so every rule keeps the 0.04 minimum; the grid code stays
    // because stored locator positions were made with it.
    int32_t GrilleActive = 0;
    double PasGrille = 1.0;
};

} // namespace velto
