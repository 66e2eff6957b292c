// CVelto — engine programming of the modulation routes of every layer: the six-slot matrix with its spread
// across voices, the eight performance-controller routes and the five LFO routes, with the record of what
// each route is connected to; and the voice switch that no control reaches.
#include "plugin/engine_programming.h"
#include "controls/parameter_indices.h"
#include "plugin/programming_codes.h"
#include "plugin/velto.h"

namespace velto
{
namespace
{

constexpr int32_t kFirstControllerSlot = 6;
constexpr int32_t kFirstLfoRouteSlot = 14;
constexpr int32_t kNoSource = -1; // the engine puts the controller's own source in its place

struct ControllerRoute
{
    int32_t slot;
    int32_t destinationField;
    int32_t amountField;
};

// Performance controllers: wheel 1 and 2, velocity 1 and 2, expression 1 and 2, bend down, bend up.
constexpr ControllerRoute kControllerRoutes[] = {
    {6, 93, 85},  {7, 94, 86},  {8, 91, 83},  {9, 92, 84},
    {10, 89, 81}, {11, 90, 82}, {12, 96, 88}, {13, 95, 87},
};

struct LfoRoute
{
    int32_t slot;
    int32_t choiceField;
    int32_t amountField;
    int32_t destination; // destination menu entry
    float amountScale;
};

// Tremolo, auto-wah, vibrato and the two pulse-width modulations.
constexpr LfoRoute kLfoRoutes[] = {
    {14, 104, 99, 9, 1.0f},   {15, 103, 98, 10, 1.0f},  {16, 102, 97, 18, 0.25f},
    {17, 105, 100, 13, 1.0f}, {18, 106, 101, 15, 1.0f},
};

// The controller route of an amount (59 to 66) or destination (191 to 198) index; null for others.
const ControllerRoute* controllerRoute(int32_t index)
{
    int32_t slot = -1;
    switch (index)
    {
    case kParamWheelAmount1:
    case kParamWheel1Destination:
        slot = 6;
        break;
    case 66:
    case 198:
        slot = 7;
        break;
    case 61:
    case 193:
        slot = 8;
        break;
    case 62:
    case 194:
        slot = 9;
        break;
    case 63:
    case 195:
        slot = 10;
        break;
    case 64:
    case 196:
        slot = 11;
        break;
    case 60:
    case 191:
        slot = 12;
        break;
    case 59:
    case 192:
        slot = 13;
        break;
    default:
        return nullptr;
    }
    return &kControllerRoutes[slot - kFirstControllerSlot];
}

// The LFO route of an amount or choice index; null for others.
const LfoRoute* lfoRoute(int32_t index)
{
    if (kLfoRouteAmounts.contains(index))
        return &kLfoRoutes[index - kLfoRouteAmounts.first];
    if (kLfoRouteSources.contains(index))
        return &kLfoRoutes[index - kLfoRouteSources.first];
    return nullptr;
}

// A stored choice differs from the record also when either is not a number.
bool differs(float record, float stored)
{
    return !(record == stored);
}

} // namespace

bool CVelto::programModulation(int32_t index, ParamProgramme_2_0& program)
{
    const KeyboardBlock& keyboard = program.keyboard[isValidKeyboardBlock(IndexClavier) ? IndexClavier : 0];
    const int32_t count = voiceCountOf(keyboard.Entrees[kKeyboardNbrVoicePolyphony]) - 1;
    // Intended: the matrix spread is layer 0's modulation spread, whichever layer is programmed.
    const float spread = program.layers[0].Valeurs[68];

    if (kModulationLevels.contains(index))
    {
        const int32_t m = index - kModulationLevels.first + 1;
        forEditedLayers(EditionLayer,
                        [&](int32_t i)
                        {
                            const float a =
                                program.layers[i].Valeurs[kLayerFirstMatrixField +
                                                          kLayerMatrixFieldsPerSlot * (m - 1) + 2];
                            ProgLibModulation(i, i, m, a, spread, count);
                            ProgLibModulation(i + kLayerCount, i, m, a, spread, count);
                        });
        return true;
    }
    if (kModulationRouting.contains(index))
    {
        const int32_t m = (index - kModulationRouting.first) / 2 + 1;
        const int32_t s = m - 1;
        forEditedLayers(
            EditionLayer,
            [&](int32_t i)
            {
                const float* L =
                    program.layers[i].Valeurs + kLayerFirstMatrixField + kLayerMatrixFieldsPerSlot * s;
                const float S = L[0];
                const float D = L[1];
                const float a = L[2];
                int32_t& source = SourceModulation[s][i];
                int32_t& destination = DestinationModulation[s][i];
                bool changed = false;
                // Intended: when both changed, the old route is disconnected twice.
                if (differs(static_cast<float>(source), S))
                {
                    forLayerVoices(i, [&](int32_t v)
                                   { Algo.SetModulationMenu(v, s, source, destination, 0.0f, 0); });
                    changed = true;
                }
                if (differs(static_cast<float>(destination), D))
                {
                    forLayerVoices(i, [&](int32_t v)
                                   { Algo.SetModulationMenu(v, s, source, destination, 0.0f, 0); });
                    changed = true;
                }
                if (!changed)
                    return;
                destination = boundedEntry(D, kDestinationMenuEntries);
                source = boundedEntry(S, kSourceMenuEntries);
                // The raw amount connects; the spread amount follows.
                forLayerVoices(i, [&](int32_t v)
                               { Algo.SetModulationMenu(v, s, source, destination, passedOn(a), 1); });
                ProgLibModulation(i, i, m, a, spread, count);
                ProgLibModulation(i + kLayerCount, i, m, a, spread, count);
            });
        return true;
    }
    if (const ControllerRoute* route = controllerRoute(index))
    {
        const int32_t slot = route->slot;
        int32_t* record = DestinationPerformance[slot - kFirstControllerSlot];
        if (index < kLayerRouting.first) // an amount
        {
            forEditedLayers(EditionLayer,
                            [&](int32_t i)
                            {
                                const float a = program.layers[i].Valeurs[route->amountField];
                                forLayerVoices(i,
                                               [&](int32_t v) {
                                                   Algo.SetModulationAmount(v, slot, kNoSource, record[i],
                                                                            bipolarOf(a));
                                               });
                            });
            return true;
        }
        forEditedLayers(
            EditionLayer,
            [&](int32_t i)
            {
                const float d = program.layers[i].Valeurs[route->destinationField];
                const float a = program.layers[i].Valeurs[route->amountField];
                if (!differs(static_cast<float>(record[i]), d))
                    return;
                forLayerVoices(i, [&](int32_t v)
                               { Algo.SetModulationMenu(v, slot, kNoSource, record[i], 0.0f, 0); });
                record[i] = boundedEntry(d, kDestinationMenuEntries);
                forLayerVoices(i, [&](int32_t v)
                               { Algo.SetModulationMenu(v, slot, kNoSource, record[i], passedOn(a), 1); });
                forLayerVoices(i, [&](int32_t v)
                               { Algo.SetModulationAmount(v, slot, kNoSource, record[i], bipolarOf(a)); });
            });
        return true;
    }
    if (const LfoRoute* route = lfoRoute(index))
    {
        const int32_t slot = route->slot;
        float* record = SourcePerformance[slot - kFirstLfoRouteSlot];
        const auto amountOf = [&](int32_t i)
        { return route->amountScale * passedOn(program.layers[i].Valeurs[route->amountField]); };
        if (index < kLfoRouteSources.first) // an amount, sent to the LFO that the record names
        {
            forEditedLayers(EditionLayer,
                            [&](int32_t i)
                            {
                                const int32_t lfo = lfoSourceEntryOf(record[i]);
                                forLayerVoices(i,
                                               [&](int32_t v) {
                                                   Algo.SetModulationAmount(v, slot, lfo, route->destination,
                                                                            amountOf(i));
                                               });
                            });
            return true;
        }
        forEditedLayers(
            EditionLayer,
            [&](int32_t i)
            {
                const float choice = program.layers[i].Valeurs[route->choiceField];
                // Intended: the record holds the stored value, so a new value in the same third
                // reconnects the same LFO.
                if (!differs(record[i], choice))
                    return;
                const int32_t old = lfoSourceEntryOf(record[i]);
                forLayerVoices(i, [&](int32_t v)
                               { Algo.SetModulationMenu(v, slot, old, route->destination, 0.0f, 0); });
                record[i] = choice;
                const int32_t lfo = lfoSourceEntryOf(choice);
                forLayerVoices(i, [&](int32_t v)
                               { Algo.SetModulationMenu(v, slot, lfo, route->destination, amountOf(i), 1); });
                forLayerVoices(i, [&](int32_t v)
                               { Algo.SetModulationAmount(v, slot, lfo, route->destination, amountOf(i)); });
            });
        return true;
    }
    return false;
}

void CVelto::ProgLibModulation(int32_t voice, int32_t layer, int32_t slot, float amount, float spread,
                               int32_t count)
{
    if (slot < 1 || slot > kMatrixSlotCount || !isValidLayer(layer))
        return;
    float e = static_cast<float>(static_cast<double>(amount) - 0.5);
    e = e < 0.5f ? e * spread : (1.0f - e) * spread;
    // A group of fewer than one voice (a damaged voice count) counts as one: no spread.
    const int32_t n = count + 1 < 1 ? 1 : count + 1;
    const float offset = n == 1 ? 0.0f : e;
    const float step = n == 1 ? 0.0f : 2.0f * e / static_cast<float>(n - 1);
    const int32_t f = voice % n;
    const float a = amount - offset + step * static_cast<float>(f);
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
    Algo.SetModulationAmount(voice, slot - 1, SourceModulation[slot - 1][layer],
                             DestinationModulation[slot - 1][layer], bipolarOf(a));
}

void CVelto::GestionConnectionVoie(float voiceNumber, float* current, int32_t mode)
{
    if (!current)
        return;
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
    if (voiceNumber == 0.0f)
    {
        const int32_t previous = boundedEntry(*current, kVoiceCount + 1);
        *current = 0.0f;
        if (previous > 0)
        {
            EtatVoie[previous - 1] = 0;
            Algo.ActivationVoie(previous - 1, 0);
        }
        return;
    }
    // Voice numbers outside 1 to 16 name no voice.
    if (!(voiceNumber >= 1.0f && voiceNumber < static_cast<float>(kVoiceCount + 1)))
        return;
    const int32_t v = static_cast<int32_t>(voiceNumber) - 1;
    if (EtatVoie[v] != 0)
        return;
    *current = voiceNumber;
    EtatVoie[v] = mode != 0 ? 4 : 3;
    Algo.ActivationVoie(v, 1);
}

} // namespace velto
