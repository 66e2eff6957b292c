// CAlgoVarn's patch bay: resolves the ids of the modules the engine owns (keyboards, noise, mask sequencer,
// effects, stick outputs, pan lists), hands every other id to the voice addressed, and drives the modulation
// matrix from the editor's menu entries.
#include "dsp/ports.h"
#include "engine/engine.h"
#include "engine/engine_parts.h"

#include <initializer_list>

namespace velto
{

namespace
{

// One destination-menu entry. modulationMenuLocked multiplies the menu amount by fullScale, and
// GetModulationFacteurAmount reports it. Entry 0 has destination -1, so choosing it connects
// nothing.
struct DestEntry
{
    int32_t dest;
    float fullScale;
};

// Destination menu: entry -> destination id and full-scale amount.
constexpr DestEntry kTableDest[60] = {
    {-1, 0.0f},  {190, 1.0f}, {191, 1.0f},  {192, 1.0f},  {189, 1.0f},  {202, 1.0f},  {203, 1.0f},
    {204, 1.0f}, {201, 1.0f}, {67, 1.0f},   {273, 48.0f}, {274, 1.0f},  {275, 1.0f},  {1, 1.0f},
    {304, 1.0f}, {9, 1.0f},   {305, 1.0f},  {300, 48.0f}, {301, 48.0f}, {306, 2.0f},  {236, 48.1f},
    {237, 1.0f}, {238, 1.0f}, {241, 48.1f}, {242, 1.0f},  {243, 1.0f},  {246, 48.1f}, {247, 1.0f},
    {248, 1.0f}, {292, 1.0f}, {293, 1.0f},  {295, 24.0f}, {296, 24.0f}, {299, 1.0f},  {0, 48.0f},
    {8, 48.0f},  {313, 1.0f}, {297, 12.0f}, {294, 1.0f},  {302, 1.0f},  {303, 1.0f},  {196, 1.0f},
    {208, 1.0f}, {214, 1.0f}, {215, 1.0f},  {216, 1.0f},  {213, 1.0f},  {220, 1.0f},  {99, 1.0f},
    {101, 1.0f}, {103, 1.0f}, {106, 1.0f},  {108, 1.0f},  {110, 1.0f},  {307, 1.0f},  {308, 1.0f},
    {309, 1.0f}, {310, 1.0f}, {311, 1.0f},  {312, 1.0f},
};

struct SourceEntry
{
    // The source id passed to findSource. Entry 0's -1 makes modulationMenuLocked return, and
    // entries 21 to 23 use source 0 with both flags 0.
    int32_t source;
    // Both flags pass unchanged to the module's connection call as bipolaire and additif.
    int32_t bipolaire;
    int32_t additif;
};

// Source menu: entry -> source id and the connection's two reading flags.
constexpr SourceEntry kTableSource[24] = {
    {-1, 0, 0},  {61, 1, 1},  {65, 1, 1},  {69, 1, 1},  {73, 1, 1},  {112, 2, 1}, {117, 2, 1}, {122, 2, 1},
    {151, 2, 1}, {95, 1, 0},  {88, 1, 1},  {97, 1, 1},  {76, 1, 0},  {0, 2, 1},   {6, 2, 1},   {161, 2, 1},
    {162, 2, 1}, {152, 2, 1}, {153, 2, 1}, {154, 2, 1}, {155, 2, 1}, {0, 0, 0},   {0, 0, 0},   {0, 0, 0},
};

// Engine destinations that stand for several voice destinations, connected member by member.
struct Group
{
    // id is the engine destination. The first `count` members receive the connection, and unused
    // member slots are padded with 0. For example, 301 reaches destinations 0 and 8.
    int32_t id;
    int32_t members[3];
    int32_t count;
};

constexpr Group kGroups[] = {
    {300, {273, 0, 8}, 3},   {301, {0, 8, 0}, 2},      {302, {284, 281, 0}, 2},
    {303, {285, 282, 0}, 2}, {304, {99, 106, 0}, 2},   {305, {101, 108, 0}, 2},
    {306, {103, 110, 0}, 2}, {307, {99, 101, 103}, 3}, {308, {106, 108, 110}, 3},
};

// A linear search of kGroups returns null for any destination that is not a group, so callers then
// treat the destination directly.
const Group* groupOf(int32_t destination) noexcept
{
    for (const Group& g : kGroups)
        if (g.id == destination)
            return &g;
    return nullptr;
}

// Keyboard manager per-voice outputs for sources 88..100 (-1: a voice id).
int32_t keyboardVoiceOutput(int32_t source) noexcept
{
    // Sources 89 to 92 and 96 are not listed and give -1, like any other id.
    switch (source)
    {
    case 88:
        return 0;
    case 93:
        return 3;
    case 94:
        return 4;
    case 95:
        return 2;
    case 97:
        return 5;
    case 98:
        return 6;
    case 99:
        return 7;
    case 100:
        return 8;
    default:
        return -1;
    }
}

// Keyboard outputs for sources 76..81 and 101..104 (-1: not a keyboard output).
int32_t keyboardOutput(int32_t source) noexcept
{
    // Source 80 is not listed and gives -1, so findSource moves on to the next range.
    switch (source)
    {
    case 76:
        return 10;
    case 77:
        return 11;
    case 78:
        return 12;
    case 79:
        return 13;
    case 81:
        return 15;
    case 101:
        return 19;
    case 102:
        return 20;
    case 103:
        return 21;
    case 104:
        return 22;
    default:
        return -1;
    }
}

// Source 152 reads mask output 4, 153 reads output 6, and so on up to 157, which reads output 2.
constexpr int32_t kMaskOutputs[6] = {4, 6, 5, 7, 1, 2}; // sources 152..157
// Destination 309 feeds mask input 9, 310 feeds 11, 311 feeds 10 and 312 feeds 12.
constexpr int32_t kMaskInputs[4] = {9, 11, 10, 12};     // destinations 309..312

// findSource returns null for these ids and releaseSource does nothing with them.
bool reservedSource(int32_t source) noexcept
{
    return (source >= 82 && source <= 85) || source == 87;
}

} // namespace

// It returns the record at once, with no defer step, and the third argument is ignored.
stEchangeAudio* CAlgoVarn::RechercheStructureEchange(int32_t source, int32_t voice, int32_t)
{
    const EngineHold hold(*this);
    return findSource(source, voice);
}

// The checks run in a fixed order. Bounds and reserved ids come first, then the two keyboard maps,
// noise, mask, second controller and sticks. Any other id goes to the voice. The voice index must
// be valid even for shared modules, because the keyboard and noise outputs are chosen per voice.
stEchangeAudio* CAlgoVarn::findSource(int32_t source, int32_t voice) noexcept
{
    EngineParts& p = *parts_;
    if (source < 0 || voice < 0 || voice >= kVoiceCount)
        return nullptr;
    if (reservedSource(source))
        return nullptr;
    if (const int32_t k = keyboardOutput(source); k >= 0)
        return p.claviers.GetStructureEchangeSortie(k, 0, voice);
    if (const int32_t k = keyboardVoiceOutput(source); k >= 0)
        return p.claviers.GetStructureEchangeSortie(k, 0, voice);
    // The noise outputs run in reverse: source 149 gives output 2 and 151 gives output 0.
    if (source >= 149 && source <= 151)
        return p.noise.GetStructureEchangeSortie(151 - source, voice);
    if (source >= 152 && source <= 157)
        return p.masque.GetStructureEchangeSortie(kMaskOutputs[source - 152]);
    // Sources 158 to 160 give second-controller outputs 26 to 28.
    if (source >= 158 && source <= 160)
        return p.claviers.secondController().GetStructureEchangeSortie(26 + source - 158);
    // Sources 161 to 164 give stick outputs 0 to 3.
    if (source >= 161 && source <= 164)
        return takeStick(source - 161);
    return voiceAt(voice).RechercheStructureEchange(source);
}

void CAlgoVarn::LibereStructureEchangeSortie(int32_t source, int32_t voice, int32_t)
{
    if (defer(&CAlgoVarn::LibereStructureEchangeSortie, source, voice, {}))
        return;
    const EngineHold hold(*this);
    releaseSource(source, voice);
}

// The branches follow findSource's order, so each release goes to the same module and index that
// the lookup took from.
void CAlgoVarn::releaseSource(int32_t source, int32_t voice) noexcept
{
    EngineParts& p = *parts_;
    if (source < 0 || voice < 0 || voice >= kVoiceCount || reservedSource(source))
        return;
    if (const int32_t k = keyboardOutput(source); k >= 0)
        p.claviers.LibereStructureEchangeSortie(k, 0, voice);
    else if (const int32_t kv = keyboardVoiceOutput(source); kv >= 0)
        p.claviers.LibereStructureEchangeSortie(kv, 0, voice);
    else if (source >= 149 && source <= 151)
        p.noise.LibereStructureEchangeSortie(151 - source, voice);
    else if (source >= 152 && source <= 157)
        p.masque.LibereStructureEchangeSortie(kMaskOutputs[source - 152]);
    else if (source >= 158 && source <= 160)
        p.claviers.secondController().LibereStructureEchangeSortie(26 + source - 158, 0);
    else if (source >= 161 && source <= 164)
        releaseStick(source - 161);
    else
        voiceAt(voice).LibereStructureEchangeSortie(source);
}

// A null record connects nothing. Each shared module numbers its inputs in its own way: 290 goes
// to noise input 4 and 291 to input 3, 292 to 294 go to delay inputs 0 to 2, 299 goes to keyboard
// input 18, and 314 goes to mask input 8.
void CAlgoVarn::connectOne(int32_t destination, int32_t id, stEchangeAudio* record, int32_t voice,
                           int32_t bipolaire, int32_t additif) noexcept
{
    EngineParts& p = *parts_;
    if (!record)
        return;
    switch (destination)
    {
    case 290:
    case 291:
        p.noise.ConnectionEntree(destination == 290 ? 4 : 3, record, id, voice, bipolaire, additif);
        return;
    case 292:
    case 293:
    case 294:
        p.delai.ConnectionEntree(destination - 292, record, id, bipolaire, additif);
        return;
    case 295:
        p.chorus.ConnectionEntree(0, record, id, bipolaire, additif);
        return;
    case 296:
    case 297:
        p.phaser.ConnectionEntree(destination - 296, record, id, bipolaire, additif);
        return;
    case 299:
        p.claviers.ConnectionEntree(18, record, id, voice, bipolaire, additif);
        return;
    case 309:
    case 310:
    case 311:
    case 312:
        p.masque.ConnectionEntree(kMaskInputs[destination - 309], record, id, bipolaire, additif);
        return;
    case 313:
        // Destination 313 adds an entry to this voice's pan list, which holds at most kPanEntries
        // entries.
        Connection(makeEntree(id, record, bipolaire, additif), entreesPan[static_cast<size_t>(voice)].data(),
                   &nbrEntreesPan[static_cast<size_t>(voice)], kPanEntries);
        return;
    case 314:
        p.masque.ConnectionEntree(8, record, id, bipolaire, additif);
        return;
    default:
        voiceAt(voice).InitStructureEchange(destination, id, record, bipolaire, additif);
    }
}

void CAlgoVarn::amountOne(int32_t destination, int32_t source, int32_t code, float amount,
                          int32_t voice) noexcept
{
    EngineParts& p = *parts_;
    // The id is built as source plus code, the same value that connectLocked gave the connection,
    // so the amount finds that connection.
    const int32_t id = source + code;
    switch (destination)
    {
    case 290:
    case 291:
        p.noise.AmountConnectionEntree(id, destination == 290 ? 4 : 3, 0, amount, voice);
        return;
    case 292:
    case 293:
    case 294:
        p.delai.AmountConnectionEntree(id, destination - 292, 0, amount);
        return;
    case 295:
        p.chorus.AmountConnectionEntree(id, 0, 0, amount);
        return;
    case 296:
    case 297:
        p.phaser.AmountConnectionEntree(id, destination - 296, 0, amount);
        return;
    case 299:
        p.claviers.AmountConnectionEntree(id, 18, 0, amount, voice);
        return;
    case 309:
    case 310:
    case 311:
    case 312:
        p.masque.AmountConnectionEntree(id, kMaskInputs[destination - 309], 0, amount);
        return;
    case 313:
        InitAmount(amount, entreesPan[static_cast<size_t>(voice)].data(), kPanEntries, id);
        return;
    default:
        // 314 takes no amount: the voice ignores destinations above its range.
        voiceAt(voice).InitAmountStructureEchange(destination, source, code, amount, 0, 0);
    }
}

// This is the reverse of connectOne for the same destinations. Destination 313 removes the entry
// with this id from the voice's pan list.
void CAlgoVarn::disconnectOne(int32_t destination, int32_t id, int32_t voice) noexcept
{
    EngineParts& p = *parts_;
    switch (destination)
    {
    case 290:
    case 291:
        p.noise.DeconnectionEntree(destination == 290 ? 4 : 3, id, voice);
        return;
    case 292:
    case 293:
    case 294:
        p.delai.DeconnectionEntree(destination - 292, id);
        return;
    case 295:
        p.chorus.DeconnectionEntree(0, id);
        return;
    case 296:
    case 297:
        p.phaser.DeconnectionEntree(destination - 296, id);
        return;
    case 299:
        p.claviers.DeconnectionEntree(18, id, voice);
        return;
    case 309:
    case 310:
    case 311:
    case 312:
        p.masque.DeconnectionEntree(kMaskInputs[destination - 309], id);
        return;
    case 313:
        Deconnection(entreesPan[static_cast<size_t>(voice)].data(),
                     &nbrEntreesPan[static_cast<size_t>(voice)], kPanEntries, id);
        return;
    case 314:
        p.masque.DeconnectionEntree(8, id);
        return;
    default:
        voiceAt(voice).LibereStructureEchangeEntree(destination, id);
    }
}

// There is no defer step, and the fifth argument is ignored.
void CAlgoVarn::InitStructureEchange(int32_t destination, int32_t connectionId, stEchangeAudio* record,
                                     int32_t voice, int32_t, int32_t bipolaire, int32_t additif)
{
    const EngineHold hold(*this);
    connectDest(destination, connectionId, record, voice, bipolaire, additif);
}

// A group destination connects each member with the same record and id. For example, 304 connects
// voice destinations 99 and 106.
void CAlgoVarn::connectDest(int32_t destination, int32_t connectionId, stEchangeAudio* record, int32_t voice,
                            int32_t bipolaire, int32_t additif) noexcept
{
    if (voice < 0 || voice >= kVoiceCount)
        return;
    if (const Group* g = groupOf(destination))
    {
        for (int32_t m = 0; m < g->count; ++m)
            connectOne(g->members[m], connectionId, record, voice, bipolaire, additif);
        return;
    }
    connectOne(destination, connectionId, record, voice, bipolaire, additif);
}

void CAlgoVarn::InitAmountStructureEchange(int32_t destination, int32_t source, int32_t code, float amount,
                                           int32_t, int32_t, int32_t voice, int32_t)
{
    if (defer(&CAlgoVarn::InitAmountStructureEchange, destination, source, code, amount, {}, {}, voice, {}))
        return;
    const EngineHold hold(*this);
    amountDest(destination, source, code, amount, voice);
}

void CAlgoVarn::amountDest(int32_t destination, int32_t source, int32_t code, float amount,
                           int32_t voice) noexcept
{
    if (voice < 0 || voice >= kVoiceCount)
        return;
    if (const Group* g = groupOf(destination))
    {
        for (int32_t m = 0; m < g->count; ++m)
        {
            const int32_t member = g->members[m];
            // Only member 281 of group 302 has its amount multiplied by 48. An amount of 0.5 gives
            // 24 at destination 281 and 0.5 at destination 284.
            amountOne(member, source, code, destination == 302 && member == 281 ? 48.0f * amount : amount,
                      voice);
        }
        return;
    }
    amountOne(destination, source, code, amount, voice);
}

void CAlgoVarn::LibereStructureEchangeEntree(int32_t destination, int32_t connectionId, int32_t voice,
                                             int32_t)
{
    if (defer(&CAlgoVarn::LibereStructureEchangeEntree, destination, connectionId, voice, {}))
        return;
    const EngineHold hold(*this);
    disconnectDest(destination, connectionId, voice);
}

void CAlgoVarn::disconnectDest(int32_t destination, int32_t connectionId, int32_t voice) noexcept
{
    if (voice < 0 || voice >= kVoiceCount)
        return;
    if (const Group* g = groupOf(destination))
    {
        for (int32_t m = 0; m < g->count; ++m)
            disconnectOne(g->members[m], connectionId, voice);
        return;
    }
    disconnectOne(destination, connectionId, voice);
}

// The result is always 0, even when the source cannot be found, and there is no defer step.
int32_t CAlgoVarn::ConnectionModule(int32_t destination, int32_t source, int32_t code, int32_t voice, int32_t,
                                    int32_t, int32_t bipolaire, int32_t additif)
{
    const EngineHold hold(*this);
    connectLocked(destination, source, code, voice, bipolaire, additif);
    return 0;
}

void CAlgoVarn::connectLocked(int32_t destination, int32_t source, int32_t code, int32_t voice,
                              int32_t bipolaire, int32_t additif) noexcept
{
    // The source record is taken here, and disconnectLocked releases it.
    stEchangeAudio* record = findSource(source, voice);
    if (!record)
        return;
    connectDest(destination, source + code, record, voice, bipolaire, additif);
}

void CAlgoVarn::DeconnectionModule(int32_t destination, int32_t source, int32_t code, int32_t voice, int32_t,
                                   int32_t)
{
    if (defer(&CAlgoVarn::DeconnectionModule, destination, source, code, voice, {}, {}))
        return;
    const EngineHold hold(*this);
    disconnectLocked(destination, source, code, voice);
}

void CAlgoVarn::disconnectLocked(int32_t destination, int32_t source, int32_t code, int32_t voice) noexcept
{
    if (destination < 0 || source < 0)
        return;
    // The destination's input is detached before the source record is released.
    disconnectDest(destination, source + code, voice);
    releaseSource(source, voice);
}

void CAlgoVarn::GestionConnection(int32_t action, int32_t source, int32_t destination, float amount,
                                  int32_t code, int32_t, int32_t voice, int32_t bipolaire, int32_t additif)
{
    if (defer(&CAlgoVarn::GestionConnection, action, source, destination, amount, code, {}, voice, bipolaire,
              additif))
        return;
    const EngineHold hold(*this);
    gestionLocked(action, source, destination, amount, code, voice, bipolaire, additif);
}

// Action 0 disconnects, 1 connects and 2 sets the amount, and any other action does nothing. Voice
// -1 means all voices, and -n means voices 0 to n-1: -3 gives voices 0, 1 and 2, and -20 gives all
// sixteen. A voice at or above kVoiceCount runs no pass.
void CAlgoVarn::gestionLocked(int32_t action, int32_t source, int32_t destination, float amount, int32_t code,
                              int32_t voice, int32_t bipolaire, int32_t additif) noexcept
{
    if (source == -1 || destination == -1)
        return;
    int32_t first = voice;
    int32_t last = voice;
    if (voice == -1)
    {
        first = 0;
        last = kVoiceCount - 1;
    }
    else if (voice < 0)
    {
        first = 0;
        last = std::min(-voice, kVoiceCount) - 1;
    }
    for (int32_t v = first; v <= last && v < kVoiceCount; ++v)
    {
        if (action == 0)
            disconnectLocked(destination, source, code, v);
        else if (action == 1)
            connectLocked(destination, source, code, v, bipolaire, additif);
        else if (action == 2)
            amountDest(destination, source, code, amount, v);
    }
}

float CAlgoVarn::GetModulationFacteurAmount(int32_t destEntry) noexcept
{
    // An entry outside 0..59 reports 0 and is not treated as an error.
    if (destEntry < 0 || destEntry >= 60)
        return 0.0f;
    return kTableDest[destEntry].fullScale;
}

void CAlgoVarn::modulationMenuLocked(int32_t voice, int32_t slot, int32_t sourceEntry, int32_t destEntry,
                                     float amount, int32_t on, bool amountOnly) noexcept
{
    // Slots outside 0..18 and entries outside the menus are caller errors: nothing happens.
    if (slot < 0 || slot >= kSlots || voice < 0 || voice >= kVoiceCount)
        return;
    // Each slot gets its own code, for example 7000 for slot 0 and 12000 for slot 5. The
    // connection id, source plus code, therefore differs per slot even when two slots use the same
    // source and destination.
    const int32_t code = 7000 + 1000 * slot;
    // Slots 6 to 13 ignore the caller's source entry and use a fixed one.
    switch (slot)
    {
    case 6:
    case 7:
        sourceEntry = 12;
        break;
    case 8:
    case 9:
        sourceEntry = 9;
        break;
    case 10:
    case 11:
        sourceEntry = 10;
        break;
    case 12:
        sourceEntry = 15;
        break;
    case 13:
        sourceEntry = 16;
        break;
    default:
        break;
    }
    if (sourceEntry < 0 || sourceEntry >= 24 || destEntry < 0 || destEntry >= 60)
        return;
    int32_t dest = kTableDest[destEntry].dest;
    const int32_t source = kTableSource[sourceEntry].source;
    // The menu amount is scaled by the entry's fullScale. For example, entry 10, with fullScale
    // 48, at amount 0.5 gives 24.
    const float scaled = kTableDest[destEntry].fullScale * amount;
    const int32_t bip = kTableSource[sourceEntry].bipolaire;
    const int32_t add = kTableSource[sourceEntry].additif;
    if (dest < 0 || source < 0)
        return;
    // Destination 67 driven by source 95 is redirected to destination 69.
    if (dest == 67 && source == 95)
        dest = 69;
    // The amount-only path sends the amount without reading or changing matriceConnectee or
    // amountMatrice.
    if (amountOnly)
    {
        gestionLocked(2, source, dest, scaled, code, voice, bip, add);
        return;
    }
    const size_t v = static_cast<size_t>(voice);
    const size_t k = static_cast<size_t>(slot);
    matriceDemandee[v][k] = on;
    // On a change, an existing connection is removed first and the new one is made only if it was
    // requested. Calling again with the same `on` skips this block and only resends the amount.
    if (matriceDemandee[v][k] != matriceConnectee[v][k])
    {
        if (matriceConnectee[v][k] == 1)
        {
            gestionLocked(0, source, dest, 0.0f, code, voice, bip, add);
            matriceConnectee[v][k] = 0;
        }
        if (matriceDemandee[v][k] != 0)
            gestionLocked(1, source, dest, 0.0f, code, voice, bip, add);
        matriceConnectee[v][k] = matriceDemandee[v][k];
    }
    // While the slot is on, every call stores the scaled amount in amountMatrice and applies it
    // again.
    if (matriceDemandee[v][k] != 0)
    {
        amountMatrice[v][k] = scaled;
        gestionLocked(2, source, dest, scaled, code, voice, bip, add);
    }
}

void CAlgoVarn::SetModulationMenu(int32_t voice, int32_t slot, int32_t sourceEntry, int32_t destEntry,
                                  float amount, int32_t on)
{
    if (defer(&CAlgoVarn::SetModulationMenu, voice, slot, sourceEntry, destEntry, amount, on))
        return;
    const EngineHold hold(*this);
    modulationMenuLocked(voice, slot, sourceEntry, destEntry, amount, on, false);
}

void CAlgoVarn::SetModulationMenu2(int32_t voice, int32_t slot, int32_t sourceEntry, int32_t destEntry,
                                   float amount, int32_t on)
{
    // This does the same work as SetModulationMenu, but it is deferred under its own member
    // pointer.
    if (defer(&CAlgoVarn::SetModulationMenu2, voice, slot, sourceEntry, destEntry, amount, on))
        return;
    const EngineHold hold(*this);
    modulationMenuLocked(voice, slot, sourceEntry, destEntry, amount, on, false);
}

void CAlgoVarn::SetModulationAmount(int32_t voice, int32_t slot, int32_t sourceEntry, int32_t destEntry,
                                    float amount)
{
    if (defer(&CAlgoVarn::SetModulationAmount, voice, slot, sourceEntry, destEntry, amount))
        return;
    const EngineHold hold(*this);
    // The `on` value of 0 passed here is ignored, because the amount-only path returns before it
    // is used.
    modulationMenuLocked(voice, slot, sourceEntry, destEntry, amount, 0, true);
}

// Each fixed link is connected on voice v with code 0 and both flags 0. An amount is set only for
// links whose amount is not negative.
void CAlgoVarn::defaultPatch(int32_t v)
{
    struct Link
    {
        int32_t source;
        int32_t destination;
        float amount; // negative: the connection takes no amount
    };
    static constexpr Link kLinks[] = {
        {61, 69, 1.0f},   {94, 185, -1.0f}, {93, 186, -1.0f}, {65, 273, 96.0f}, {94, 197, -1.0f},
        {93, 198, -1.0f}, {99, 273, 96.0f}, {94, 209, -1.0f}, {93, 210, -1.0f}, {94, 221, -1.0f},
        {93, 222, -1.0f}, {143, 68, 1.0f},  {50, 272, 1.0f},  {0, 100, 1.0f},   {6, 102, 1.0f},
        {0, 107, 1.0f},   {6, 109, 1.0f},   {5, 14, -1.0f},   {97, 0, 48.0f},   {98, 8, 48.0f},
        {94, 239, 1.0f},  {94, 244, 1.0f},  {94, 249, 1.0f},
    };
    for (const Link& link : kLinks)
    {
        connectLocked(link.destination, link.source, 0, v, 0, 0);
        if (link.amount >= 0.0f)
            amountDest(link.destination, link.source, 0, link.amount, v);
    }
    // Both oscillator flags of this voice become 1, where resetVoiceSetterStates leaves them at 0.
    clavierOsc[static_cast<size_t>(v)] = {1, 1};

    // The voice's output and its LFO buffers: the output stays taken (it switches the output amplifier on),
    // the LFO records are only looked at for their buffers.
    stEchangeAudio* out = voiceAt(v).RechercheStructureEchange(42);
    // If the record is missing, the stored output pointer is null.
    sortieVoie[static_cast<size_t>(v)] = out ? out->signal : nullptr;
    constexpr int32_t kLfoSources[3] = {112, 117, 122};
    for (int32_t k = 0; k < 3; ++k)
    {
        stEchangeAudio* lfo = voiceAt(v).RechercheStructureEchange(kLfoSources[k]);
        sortieLfo[static_cast<size_t>(v)][static_cast<size_t>(k)] = lfo ? lfo->signal : nullptr;
        // The buffer pointer stays in sortieLfo after the record is released, and a record that
        // was not found is not released.
        if (lfo)
            voiceAt(v).LibereStructureEchangeSortie(kLfoSources[k]);
    }
}

// The stick record is returned at once, with no defer step, and the second argument is ignored.
stEchangeAudio* CAlgoVarn::GetStructureSortie(int32_t output, int32_t)
{
    const EngineHold hold(*this);
    return takeStick(output);
}

void CAlgoVarn::LibereStructureSortie(int32_t output, int32_t)
{
    if (defer(&CAlgoVarn::LibereStructureSortie, output, {}))
        return;
    const EngineHold hold(*this);
    releaseStick(output);
}

} // namespace velto
