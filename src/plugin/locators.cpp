#include "plugin/locators.h"

#include "params/value_ranges.h"

#include <cmath>

namespace velto
{
namespace
{

// Program floats of the five locator arrays.
constexpr int32_t kStartArray = globalFloat(kGlobalLocatorOn);
constexpr int32_t kEndArray = globalFloat(kGlobalLocatorOff);
constexpr int32_t kActiveArray = globalFloat(kGlobalLocatorActif);
constexpr int32_t kLevel1Array = globalFloat(kGlobalLocatorLevel1);
constexpr int32_t kLevel2Array = globalFloat(kGlobalLocatorLevel2);
constexpr int32_t kSelectionToggles = globalFloat(kGlobalLocatorSelection); // all, even ranks, odd ranks
constexpr float kAbsent = 3.0f; // above every mirrored start: no locator is picked
constexpr float kOnThreshold = 0.5f;
// A window is long enough up to the rounding of its two stored floats, so that a window that one rule made
// the minimum long is one that the other rule, and a reload's reprogramming, leave as it is.
constexpr double kLengthSlack = 1e-6;

float& at(ParamProgramme_2_0& program, int32_t array, int32_t k)
{
    return *floatAt(program, array + k);
}

// A value the rules store into one of the arrays, held inside the array's range: the rules move windows and
// levels by the differences of a change, and what they leave must come back as it is from a file or a chunk.
float held(int32_t array, float v)
{
    return clampToRange(v, programFloatRange(array));
}

// Whether (int)v is non-zero, also for a NaN or a value beyond the int range (the store does not limit
// values).
int32_t truncatesToNonZero(float v)
{
    return std::fabs(v) >= 1.0f ? 1 : 0;
}

} // namespace

float ClipValue(float value) noexcept
{
    if (value < 0.0f)
        return 0.0f;
    if (value > 1.0f)
        return 1.0f;
    return value;
}

float LocatorState::AppliqueSnap(float value, int32_t nearest) const
{
    if (GrilleActive == 0)
        return value;
    const double q = static_cast<double>(value) / PasGrille;
    const int32_t n = nearest != 0 ? static_cast<int32_t>(q + 0.5) : static_cast<int32_t>(q);
    return static_cast<float>(n * PasGrille);
}

float LocatorState::keepBefore(float v, float end) const
{
    const double room = static_cast<double>(end) - static_cast<double>(v);
    if (GrilleActive != 0)
        return PasGrille - kLengthSlack > room ? static_cast<float>(end - PasGrille) : v;
    return kMinimumLocatorLength - kLengthSlack > room ? static_cast<float>(end - kMinimumLocatorLength) : v;
}

float LocatorState::keepAfter(float v, float start) const
{
    const double room = static_cast<double>(v) - static_cast<double>(start);
    if (GrilleActive != 0)
        return PasGrille - kLengthSlack > room ? static_cast<float>(start + PasGrille) : v;
    return kMinimumLocatorLength - kLengthSlack > room ? static_cast<float>(start + kMinimumLocatorLength)
                                                       : v;
}

void LocatorState::MiseAJourIndirectionLocators(int32_t locator, int32_t index, float value)
{
    if (index == kFirstLocatorParam + 2)
        ActifLocator[locator] = value;
    else if (index == kFirstLocatorParam)
        PositionLocator[locator] = value;

    bool taken[kLocatorCount] = {};
    for (int32_t r = 0; r < kLocatorCount; ++r)
    {
        IndirectionLocator[r] = -1;
        float best = kAbsent;
        int32_t pick = -1;
        for (int32_t j = 0; j < kLocatorCount; ++j)
            if (!taken[j] && ActifLocator[j] != 0.0f && PositionLocator[j] < best)
            {
                best = PositionLocator[j];
                pick = j;
            }
        if (pick != -1)
        {
            taken[pick] = true;
            IndirectionLocator[r] = pick;
        }
    }
}

void LocatorState::rebuildMirrors(const ParamProgramme_2_0& program)
{
    for (int32_t k = 0; k < kLocatorCount; ++k)
    {
        PositionLocator[k] = *floatAt(program, kStartArray + k);
        ActifLocator[k] = *floatAt(program, kActiveArray + k);
    }
    MiseAJourIndirectionLocators(0, kFirstLocatorParam + 1, 0.0f); // an end index: no mirror changes
}

void LocatorState::storeLocator(ParamProgramme_2_0& program, int32_t index, float v)
{
    const int32_t k = (index - kFirstLocatorParam) / kLocatorParamStride;
    const int32_t role = (index - kFirstLocatorParam) % kLocatorParamStride;
    const bool active = ActifLocator[k] != 0.0f;
    switch (role)
    {
    case 0: // start: a moved active locator drags the active members of the selection along
    {
        v = AppliqueSnap(v, truncatesToNonZero(ActifLocator[k]));
        if (active)
            v = keepBefore(v, at(program, kEndArray, k));
        v = held(kStartArray, v);
        MiseAJourIndirectionLocators(k, kFirstLocatorParam, v);
        const float d = at(program, kStartArray, k) - v;
        at(program, kStartArray, k) = v;
        if (!active || d == 0.0f)
            return;
        // Intended: the dragged locators keep stale mirrors and ordering until their own start is stored.
        for (int32_t j = 0; j < kLocatorCount; ++j)
            if (j != k && SelectionLocator[j] != 0 && ActifLocator[j] != 0.0f)
            {
                const float w = AppliqueSnap(at(program, kStartArray, j) - d, 1);
                at(program, kStartArray, j) = held(kStartArray, keepBefore(w, at(program, kEndArray, j)));
            }
        return;
    }
    case 1: // end
    {
        v = AppliqueSnap(v, truncatesToNonZero(ActifLocator[k]));
        v = held(kEndArray, keepAfter(v, at(program, kStartArray, k)));
        const float d = at(program, kEndArray, k) - v;
        at(program, kEndArray, k) = v;
        if (!active)
            return;
        for (int32_t j = 0; j < kLocatorCount; ++j)
            if (j != k && SelectionLocator[j] != 0 && ActifLocator[j] != 0.0f)
                at(program, kEndArray, j) =
                    held(kEndArray, keepAfter(at(program, kEndArray, j) - d, at(program, kStartArray, j)));
        return;
    }
    case 2: // active switch: switching off takes the whole selection with it, switching on only k
    {
        MiseAJourIndirectionLocators(k, kFirstLocatorParam + 2, v);
        if (at(program, kActiveArray, k) < kOnThreshold &&
            at(program, kStartArray, k) >= at(program, kEndArray, k))
        {
            at(program, kEndArray, k) = 1.0f;
            at(program, kStartArray, k) = 0.0f;
        }
        at(program, kActiveArray, k) = v;
        // A window switched on keeps at least the minimum length, as its start does while it is on: a
        // reload's reprogramming keeps it so, and a reload must give back the window that played.
        const float start =
            held(kStartArray, keepBefore(at(program, kStartArray, k), at(program, kEndArray, k)));
        if (v != 0.0f && start != at(program, kStartArray, k))
        {
            at(program, kStartArray, k) = start;
            MiseAJourIndirectionLocators(k, kFirstLocatorParam, start);
        }
        if (v < kOnThreshold)
        {
            for (int32_t j = 0; j < kLocatorCount; ++j)
                if (SelectionLocator[j] != 0)
                {
                    ActifLocator[j] = v;
                    at(program, kActiveArray, j) = v;
                }
            MiseAJourIndirectionLocators(0, kFirstLocatorParam + 1, v);
        }
        return;
    }
    default: // levels: the selection follows an active locator's change
    {
        const int32_t array = role == 3 ? kLevel1Array : kLevel2Array;
        v = held(array, v);
        const float d = at(program, array, k) - v;
        at(program, array, k) = v;
        if (!active)
            return;
        for (int32_t j = 0; j < kLocatorCount; ++j)
            if (j != k && SelectionLocator[j] != 0)
                at(program, array, j) = held(array, at(program, array, j) - d);
        return;
    }
    }
}

void LocatorState::clearSelection()
{
    for (int32_t& s : SelectionLocator)
        s = 0;
}

void LocatorState::selectAll()
{
    for (int32_t j = 0; j < kLocatorCount; ++j)
        if (ActifLocator[j] != 0.0f)
            SelectionLocator[j] = 1;
}

void LocatorState::selectRanks(int32_t parity)
{
    for (int32_t r = 0; r < kLocatorCount; ++r)
    {
        const int32_t j = IndirectionLocator[r];
        if (j != -1 && ActifLocator[j] != 0.0f && r % 2 == parity)
            SelectionLocator[j] = 1;
    }
}

void LocatorState::storeSelection(ParamProgramme_2_0& program, int32_t index, float v)
{
    float* toggles = floatAt(program, kSelectionToggles);
    if (index <= kSelectOddParam)
    {
        const int32_t which = index - kSelectAllParam; // 0 all, 1 even ranks, 2 odd ranks
        clearSelection();
        if (v > kOnThreshold)
        {
            if (which == 0)
                selectAll();
            else
                selectRanks(which - 1);
            for (int32_t t = 0; t < 3; ++t)
                if (t != which)
                    toggles[t] = 0.0f;
        }
        toggles[which] = v;
        return;
    }
    const int32_t k = index - kFirstLocatorSelectParam;
    if (v >= kOnThreshold)
    {
        if (ActifLocator[k] != 0.0f)
            SelectionLocator[k] = 1;
        return;
    }
    clearSelection();
    if (toggles[0] > kOnThreshold)
        selectAll();
    if (toggles[1] > kOnThreshold)
    {
        clearSelection();
        selectRanks(0);
    }
    if (toggles[2] > kOnThreshold)
    {
        clearSelection();
        selectRanks(1);
    }
}

} // namespace velto
