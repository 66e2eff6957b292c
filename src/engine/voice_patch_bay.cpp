// CSem's patch bay — source and destination ids to module outputs, inputs and triggers.
#include "engine/voice.h"

namespace velto
{

namespace
{

// Each oscillator has six source ids: id / 6 picks the oscillator and id % 6 indexes this table,
// so ports 0 to 3, 5 and 6 are reachable and port 4 never is. For example, source 10 is oscillator
// 1 at kOscSourcePorts[4], port 5.
constexpr int32_t kOscSourcePorts[6] = {0, 1, 2, 3, 5, 6};
// There are five source ids per LFO over ids 112 to 126, which covers three LFOs. For example,
// source 121 is LFO 1 ((121 - 112) / 5) at kLfoSourcePorts[4], port 9.
constexpr int32_t kLfoSourcePorts[5] = {5, 6, 8, 10, 9};
// There are eight destination ids per oscillator over ids 0 to 15. For example, destination 14 is
// oscillator 1, offset 6, which maps to port 7.
constexpr int32_t kOscDestinationPorts[8] = {8, 9, 17, 18, 19, 20, 7, 16};
constexpr int32_t kOscSyncOffset = 6; // the sync input takes no amount
// This must equal kOscDestinationPorts[kOscSyncOffset]. InitStructureEchange uses it to let a
// record with a null signal through, so changing one table entry without the other would block
// sync connections.
constexpr int32_t kOscSyncPort = 7;
// The VCA tables share one pattern: an even offset k maps to port k / 2, and an odd offset k maps
// to port (size + 1) / 2 + k / 2. For example, in kVca3Ports (size 7), offset 4 is port 2 and
// offset 5 is port 4 + 2 = 6.
constexpr int32_t kVca1Ports[3] = {0, 2, 1};
constexpr int32_t kVca2Ports[5] = {0, 3, 1, 4, 2};
constexpr int32_t kVca3Ports[7] = {0, 4, 1, 5, 2, 6, 3};
constexpr int32_t kVca4Ports[9] = {0, 5, 1, 6, 2, 7, 3, 8, 4};
constexpr int32_t kVca6Ports[13] = {0, 7, 1, 8, 2, 9, 3, 10, 4, 11, 5, 12, 6};
// The first four offsets of each envelope's twelve-id block are triggers, with the ports swapped
// in pairs: offset 0 is port 21, offset 1 is port 20.
constexpr int32_t kEnvTriggerPorts[4] = {21, 20, 23, 22};
// Offsets 4 to 11 of an envelope block index this table after 4 is subtracted. For example, offset
// 8 reads kEnvInputPorts[4], port 17.
constexpr int32_t kEnvInputPorts[8] = {15, 13, 14, 12, 17, 18, 16, 19};

// Outputs are neither triggers nor amount-carrying. The two trailing booleans are the flags read
// later as at.trigger and at.amount.
constexpr VoicePort output(VoiceModule m, int32_t index, int32_t port) noexcept
{
    return VoicePort{m, index, port, false, false};
}
// Inputs accept an amount unless the caller passes false, and InitAmountStructureEchange drops
// amounts for ports built with false.
constexpr VoicePort input(VoiceModule m, int32_t index, int32_t port, bool amount = true) noexcept
{
    return VoicePort{m, index, port, false, amount};
}
// Trigger ports never carry an amount. InitStructureEchange and LibereStructureEchangeEntree route
// them to the trigger calls instead of the input calls.
constexpr VoicePort trigger(VoiceModule m, int32_t index, int32_t port) noexcept
{
    return VoicePort{m, index, port, true, false};
}

// RechercheStructureEchange refuses to hand out the sources of the modules listed here. Every
// other module falls to the default and counts as active, including the oscillators, VCA1, VCA3,
// the envelopes, the LFOs and the dynamic, 12 dB and formant filters.
bool isDormant(VoiceModule m) noexcept
{
    switch (m)
    {
    case VoiceModule::Lecteur:
    case VoiceModule::Chaos:
    case VoiceModule::OscFM:
    case VoiceModule::Vca2:
    case VoiceModule::Vca4:
    case VoiceModule::Vca6:
    case VoiceModule::Chaox:
    case VoiceModule::RythmLfo:
    case VoiceModule::VoltageProcessor:
    case VoiceModule::SampleAndHold:
    case VoiceModule::FiltreStatique:
    case VoiceModule::RingMod:
        return true;
    default:
        return false;
    }
}

// Both bounds are inclusive, so in(s, 36, 37) accepts both 36 and 37.
bool in(int32_t id, int32_t low, int32_t high) noexcept
{
    return id >= low && id <= high;
}

} // namespace

// Source ids are tested range by range in ascending order. Ids in the gaps, such as 39, 45 or 141,
// and any id below 0 or above 147, fall through to the default VoicePort{}.
VoicePort resolveVoiceSource(int32_t s) noexcept
{
    using M = VoiceModule;
    if (in(s, 0, 11))
        return output(M::Oscillateur, s / 6, kOscSourcePorts[s % 6]);
    if (in(s, 36, 37))
        return output(M::Lecteur, 0, s - 36);
    if (s == 38)
        return output(M::Chaos, 0, 0);
    if (in(s, 40, 41))
        return output(M::OscFM, 0, s - 40);
    // Single-output modules get port -1 because takeOutput does not pass a port to them. VCA1
    // instances sit at 42 to 44, and VCA3 instances at 50 and 51.
    if (in(s, 42, 44))
        return output(M::Vca1, s - 42, -1);
    if (s == 46)
        return output(M::Vca2, 0, -1);
    if (in(s, 50, 51))
        return output(M::Vca3, s - 50, -1);
    if (s == 56)
        return output(M::Vca4, 0, -1);
    if (s == 58)
        return output(M::Vca6, 0, -1);
    if (in(s, 60, 75))
        return output(M::Enveloppe, (s - 60) / 4, 24 + (s - 60) % 4);
    if (in(s, 112, 126))
        return output(M::Lfo, (s - 112) / 5, kLfoSourcePorts[(s - 112) % 5]);
    if (in(s, 127, 129))
        return output(M::Chaox, 0, 5 + s - 127);
    if (in(s, 133, 137))
        return output(M::RythmLfo, 0, 4 + s - 133);
    switch (s)
    {
    case 138:
        return output(M::VoltageProcessor, 0, -1);
    case 139:
        return output(M::SampleAndHold, 0, -1);
    case 140:
        return output(M::FiltreStatique, 0, -1);
    case 143:
        return output(M::FiltreDynamique, 0, -1);
    case 145:
        return output(M::FiltreDynamique12db, 0, -1);
    case 146:
        return output(M::FiltreFormant, 0, -1);
    case 147:
        return output(M::RingMod, 0, -1);
    default:
        return VoicePort{};
    }
}

// Destinations follow the same range-by-range scheme. Ids outside every range, such as 16 to 47 or
// anything above 287, return the default VoicePort{}.
VoicePort resolveVoiceDestination(int32_t d) noexcept
{
    using M = VoiceModule;
    if (in(d, 0, 15))
        return input(M::Oscillateur, d / 8, kOscDestinationPorts[d % 8], d % 8 != kOscSyncOffset);
    if (d == 48)
        return input(M::Lecteur, 0, 5);
    // Destination 49 is the sample reader's port 4 with no amount, while destination 48 (port 5)
    // takes one.
    if (d == 49)
        return input(M::Lecteur, 0, 4, false);
    if (in(d, 51, 52))
        return input(M::Chaos, 0, d - 50);
    // FM destinations 55 to 66 map to ports 2 to 13. Only ids up to 64 (ports 2 to 11) take an
    // amount.
    if (in(d, 55, 66))
        return input(M::OscFM, 0, d - 53, d <= 64);
    // There are three ids per VCA1 instance. For example, destination 71 is instance (71 - 67) / 3
    // = 1, offset 1, kVca1Ports[1] = port 2.
    if (in(d, 67, 75))
        return input(M::Vca1, (d - 67) / 3, kVca1Ports[(d - 67) % 3]);
    // VCA2, VCA4 and VCA6 are single instances, so the offset indexes their tables directly.
    if (in(d, 79, 83))
        return input(M::Vca2, 0, kVca2Ports[d - 79]);
    if (in(d, 99, 112))
        return input(M::Vca3, (d - 99) / 7, kVca3Ports[(d - 99) % 7]);
    if (in(d, 141, 149))
        return input(M::Vca4, 0, kVca4Ports[d - 141]);
    if (in(d, 159, 171))
        return input(M::Vca6, 0, kVca6Ports[d - 159]);
    if (in(d, 185, 232))
    {
        // There are twelve ids per envelope over 185 to 232, which covers four envelopes. For
        // example, destination 199 gives k = 1 and offset 2, a trigger on kEnvTriggerPorts[2],
        // port 23.
        const int32_t k = (d - 185) / 12;
        const int32_t offset = (d - 185) % 12;
        return offset < 4 ? trigger(M::Enveloppe, k, kEnvTriggerPorts[offset])
                          : input(M::Enveloppe, k, kEnvInputPorts[offset - 4]);
    }
    if (in(d, 236, 250))
    {
        const int32_t k = (d - 236) / 5;
        const int32_t offset = (d - 236) % 5;
        // There are five ids per LFO: offsets 0 to 2 are inputs on ports 0 to 2, offset 3 is a
        // trigger on port 4, and offset 4 is a trigger on port 3.
        return offset < 3 ? input(M::Lfo, k, offset) : trigger(M::Lfo, k, 7 - offset);
    }
    if (in(d, 251, 253))
        return input(M::Chaox, 0, d - 251);
    // Destination 254 gives Chaox trigger port 4 and 255 gives port 3. Likewise, 263 and 264 give
    // RythmLfo trigger ports 3 and 2.
    if (in(d, 254, 255))
        return trigger(M::Chaox, 0, 258 - d);
    if (in(d, 261, 262))
        return input(M::RythmLfo, 0, d - 261);
    if (in(d, 263, 264))
        return trigger(M::RythmLfo, 0, 266 - d);
    if (d == 265)
        return input(M::VoltageProcessor, 0, 0);
    // The third sample-and-hold input, destination 268 on port 2, takes no amount.
    if (in(d, 266, 268))
        return input(M::SampleAndHold, 0, d - 266, d != 268);
    if (d == 269)
        return input(M::FiltreStatique, 0, 0);
    // The three filter ranges start at port 1, not 0. For example, destination 272 is
    // FiltreDynamique port 1, and 283 is FiltreFormant port 1.
    if (in(d, 272, 275))
        return input(M::FiltreDynamique, 0, d - 271);
    if (in(d, 280, 282))
        return input(M::FiltreDynamique12db, 0, d - 279);
    if (in(d, 283, 285))
        return input(M::FiltreFormant, 0, d - 282);
    if (in(d, 286, 287))
        return input(M::RingMod, 0, d - 286);
    return VoicePort{};
}

// Modules with several outputs receive at.port, and single-output modules are called without it.
// at.index becomes an array subscript that nothing here checks, so it should come from
// resolveVoiceSource. None yields nullptr.
stEchangeAudio* CSem::takeOutput(const VoicePort& at) noexcept
{
    using M = VoiceModule;
    const auto i = static_cast<size_t>(at.index);
    switch (at.module)
    {
    case M::Oscillateur:
        return oscillateurs_[i].GetStructureEchangeSortie(at.port);
    case M::Lecteur:
        return lecteur_.GetStructureEchangeSortie(at.port);
    case M::Chaos:
        return chaos_.GetStructureEchangeSortie(at.port);
    case M::OscFM:
        return oscFM_.GetStructureEchangeSortie(at.port);
    case M::Vca1:
        return vca1_[i].GetStructureEchangeSortie();
    case M::Vca2:
        return vca2_.GetStructureEchangeSortie();
    case M::Vca3:
        return vca3_[i].GetStructureEchangeSortie();
    case M::Vca4:
        return vca4_.GetStructureEchangeSortie();
    case M::Vca6:
        return vca6_.GetStructureEchangeSortie();
    case M::Enveloppe:
        return enveloppes_[i].GetStructureEchangeSortie(at.port);
    case M::Lfo:
        return lfos_[i].GetStructureEchangeSortie(at.port);
    case M::Chaox:
        return chaox_.GetStructureEchangeSortie(at.port);
    case M::RythmLfo:
        return rythmLfo_.GetStructureEchangeSortie(at.port);
    case M::VoltageProcessor:
        return voltageProcessor_.GetStructureEchangeSortie();
    case M::SampleAndHold:
        return sampleAndHold_.GetStructureEchangeSortie();
    case M::FiltreStatique:
        return filtreStatique_.GetStructureEchangeSortie();
    case M::FiltreDynamique:
        return filtreDynamique_.GetStructureEchangeSortie();
    case M::FiltreDynamique12db:
        return filtreDynamique12db_.GetStructureEchangeSortie();
    case M::FiltreFormant:
        return filtreFormant_.GetStructureEchangeSortie();
    case M::RingMod:
        return ringMod_.GetStructureEchangeSortie();
    case M::None:
        break;
    }
    return nullptr;
}

// This mirrors takeOutput case by case, so the two switches must list the same modules with the
// same port handling.
void CSem::releaseOutput(const VoicePort& at) noexcept
{
    using M = VoiceModule;
    const auto i = static_cast<size_t>(at.index);
    switch (at.module)
    {
    case M::Oscillateur:
        oscillateurs_[i].LibereStructureEchangeSortie(at.port);
        break;
    case M::Lecteur:
        lecteur_.LibereStructureEchangeSortie(at.port);
        break;
    case M::Chaos:
        chaos_.LibereStructureEchangeSortie(at.port);
        break;
    case M::OscFM:
        oscFM_.LibereStructureEchangeSortie(at.port);
        break;
    case M::Vca1:
        vca1_[i].LibereStructureEchangeSortie();
        break;
    case M::Vca2:
        vca2_.LibereStructureEchangeSortie();
        break;
    case M::Vca3:
        vca3_[i].LibereStructureEchangeSortie();
        break;
    case M::Vca4:
        vca4_.LibereStructureEchangeSortie();
        break;
    case M::Vca6:
        vca6_.LibereStructureEchangeSortie();
        break;
    case M::Enveloppe:
        enveloppes_[i].LibereStructureEchangeSortie(at.port);
        break;
    case M::Lfo:
        lfos_[i].LibereStructureEchangeSortie(at.port);
        break;
    case M::Chaox:
        chaox_.LibereStructureEchangeSortie(at.port);
        break;
    case M::RythmLfo:
        rythmLfo_.LibereStructureEchangeSortie(at.port);
        break;
    case M::VoltageProcessor:
        voltageProcessor_.LibereStructureEchangeSortie();
        break;
    case M::SampleAndHold:
        sampleAndHold_.LibereStructureEchangeSortie();
        break;
    case M::FiltreStatique:
        filtreStatique_.LibereStructureEchangeSortie();
        break;
    case M::FiltreDynamique:
        filtreDynamique_.LibereStructureEchangeSortie();
        break;
    case M::FiltreDynamique12db:
        filtreDynamique12db_.LibereStructureEchangeSortie();
        break;
    case M::FiltreFormant:
        filtreFormant_.LibereStructureEchangeSortie();
        break;
    case M::RingMod:
        ringMod_.LibereStructureEchangeSortie();
        break;
    case M::None:
        break;
    }
}

// Port, record, connection id and the bipolar and additive flags reach the module's
// ConnectionEntree in that order. None does nothing.
void CSem::connectInput(const VoicePort& at, stEchangeAudio* r, int32_t id, int32_t bip, int32_t add) noexcept
{
    using M = VoiceModule;
    const auto i = static_cast<size_t>(at.index);
    const int32_t p = at.port;
    switch (at.module)
    {
    case M::Oscillateur:
        oscillateurs_[i].ConnectionEntree(p, r, id, bip, add);
        break;
    case M::Lecteur:
        lecteur_.ConnectionEntree(p, r, id, bip, add);
        break;
    case M::Chaos:
        chaos_.ConnectionEntree(p, r, id, bip, add);
        break;
    case M::OscFM:
        oscFM_.ConnectionEntree(p, r, id, bip, add);
        break;
    case M::Vca1:
        vca1_[i].ConnectionEntree(p, r, id, bip, add);
        break;
    case M::Vca2:
        vca2_.ConnectionEntree(p, r, id, bip, add);
        break;
    case M::Vca3:
        vca3_[i].ConnectionEntree(p, r, id, bip, add);
        break;
    case M::Vca4:
        vca4_.ConnectionEntree(p, r, id, bip, add);
        break;
    case M::Vca6:
        vca6_.ConnectionEntree(p, r, id, bip, add);
        break;
    case M::Enveloppe:
        enveloppes_[i].ConnectionEntree(p, r, id, bip, add);
        break;
    case M::Lfo:
        lfos_[i].ConnectionEntree(p, r, id, bip, add);
        break;
    case M::Chaox:
        chaox_.ConnectionEntree(p, r, id, bip, add);
        break;
    case M::RythmLfo:
        rythmLfo_.ConnectionEntree(p, r, id, bip, add);
        break;
    case M::VoltageProcessor:
        voltageProcessor_.ConnectionEntree(p, r, id, bip, add);
        break;
    case M::SampleAndHold:
        sampleAndHold_.ConnectionEntree(p, r, id, bip, add);
        break;
    case M::FiltreStatique:
        filtreStatique_.ConnectionEntree(p, r, id, bip, add);
        break;
    case M::FiltreDynamique:
        filtreDynamique_.ConnectionEntree(p, r, id, bip, add);
        break;
    case M::FiltreDynamique12db:
        filtreDynamique12db_.ConnectionEntree(p, r, id, bip, add);
        break;
    case M::FiltreFormant:
        filtreFormant_.ConnectionEntree(p, r, id, bip, add);
        break;
    case M::RingMod:
        ringMod_.ConnectionEntree(p, r, id, bip, add);
        break;
    case M::None:
        break;
    }
}

// Only envelopes, LFOs, Chaox and RythmLfo have trigger ports. For any other module, the default
// case drops the connection without effect.
void CSem::connectTrigger(const VoicePort& at, stEchangeAudio* record, int32_t id) noexcept
{
    const auto i = static_cast<size_t>(at.index);
    switch (at.module)
    {
    case VoiceModule::Enveloppe:
        enveloppes_[i].ConnectionTrigg(at.port, record, id);
        break;
    case VoiceModule::Lfo:
        lfos_[i].ConnectionTrigg(at.port, record, id);
        break;
    case VoiceModule::Chaox: // one source per trigger port, without a connection id
        chaox_.ConnectionTrigg(at.port, record);
        break;
    case VoiceModule::RythmLfo:
        // Like the Chaox case, this trigger takes no connection id.
        rythmLfo_.ConnectionTrigg(at.port, record);
        break;
    default:
        break;
    }
}

// This mirrors connectInput: the module is told which connection id to drop from port p.
void CSem::disconnectInput(const VoicePort& at, int32_t id) noexcept
{
    using M = VoiceModule;
    const auto i = static_cast<size_t>(at.index);
    const int32_t p = at.port;
    switch (at.module)
    {
    case M::Oscillateur:
        oscillateurs_[i].DeconnectionEntree(p, id);
        break;
    case M::Lecteur:
        lecteur_.DeconnectionEntree(p, id);
        break;
    case M::Chaos:
        chaos_.DeconnectionEntree(p, id);
        break;
    case M::OscFM:
        oscFM_.DeconnectionEntree(p, id);
        break;
    case M::Vca1:
        vca1_[i].DeconnectionEntree(p, id);
        break;
    case M::Vca2:
        vca2_.DeconnectionEntree(p, id);
        break;
    case M::Vca3:
        vca3_[i].DeconnectionEntree(p, id);
        break;
    case M::Vca4:
        vca4_.DeconnectionEntree(p, id);
        break;
    case M::Vca6:
        vca6_.DeconnectionEntree(p, id);
        break;
    case M::Enveloppe:
        enveloppes_[i].DeconnectionEntree(p, id);
        break;
    case M::Lfo:
        lfos_[i].DeconnectionEntree(p, id);
        break;
    case M::Chaox:
        chaox_.DeconnectionEntree(p, id);
        break;
    case M::RythmLfo:
        rythmLfo_.DeconnectionEntree(p, id);
        break;
    case M::VoltageProcessor:
        voltageProcessor_.DeconnectionEntree(p, id);
        break;
    case M::SampleAndHold:
        sampleAndHold_.DeconnectionEntree(p, id);
        break;
    case M::FiltreStatique:
        filtreStatique_.DeconnectionEntree(p, id);
        break;
    case M::FiltreDynamique:
        filtreDynamique_.DeconnectionEntree(p, id);
        break;
    case M::FiltreDynamique12db:
        filtreDynamique12db_.DeconnectionEntree(p, id);
        break;
    case M::FiltreFormant:
        filtreFormant_.DeconnectionEntree(p, id);
        break;
    case M::RingMod:
        ringMod_.DeconnectionEntree(p, id);
        break;
    case M::None:
        break;
    }
}

// This must cover the same four modules as connectTrigger; the default case ignores all others.
void CSem::disconnectTrigger(const VoicePort& at, int32_t id) noexcept
{
    const auto i = static_cast<size_t>(at.index);
    switch (at.module)
    {
    case VoiceModule::Enveloppe: // also sends the envelope its note-off
        enveloppes_[i].DeconnectionTrigg(at.port, id);
        break;
    case VoiceModule::Lfo:
        lfos_[i].DeconnectionTrigg(at.port, id);
        break;
    case VoiceModule::Chaox: // empties the port whatever its connection
        chaox_.DeconnectionTrigg(at.port);
        break;
    case VoiceModule::RythmLfo:
        // No id is passed here, as with the Chaox case above.
        rythmLfo_.DeconnectionTrigg(at.port);
        break;
    default:
        break;
    }
}

// Note the argument order: the connection id comes before the port here, the reverse of
// connectInput and disconnectInput.
void CSem::setAmount(const VoicePort& at, int32_t id, int32_t passedOn, float amount) noexcept
{
    using M = VoiceModule;
    const auto i = static_cast<size_t>(at.index);
    const int32_t p = at.port;
    switch (at.module)
    {
    case M::Oscillateur:
        oscillateurs_[i].AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::Lecteur:
        lecteur_.AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::Chaos:
        chaos_.AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::OscFM:
        oscFM_.AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::Vca1:
        vca1_[i].AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::Vca2:
        vca2_.AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::Vca3:
        vca3_[i].AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::Vca4:
        vca4_.AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::Vca6:
        vca6_.AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::Enveloppe:
        enveloppes_[i].AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::Lfo:
        lfos_[i].AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::Chaox:
        chaox_.AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::RythmLfo:
        rythmLfo_.AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::VoltageProcessor:
        voltageProcessor_.AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::SampleAndHold:
        sampleAndHold_.AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::FiltreStatique:
        filtreStatique_.AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::FiltreDynamique:
        filtreDynamique_.AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::FiltreDynamique12db:
        filtreDynamique12db_.AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::FiltreFormant:
        filtreFormant_.AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::RingMod:
        ringMod_.AmountConnectionEntree(id, p, passedOn, amount);
        break;
    case M::None:
        break;
    }
}

stEchangeAudio* CSem::RechercheStructureEchange(int32_t source) noexcept
{
    const VoicePort at = resolveVoiceSource(source);
    // The voice never initialises these modules: their records have no frame buffer, and a consumer would
    // read through a null pointer. No record is handed out and nothing is taken.
    if (isDormant(at.module))
        return nullptr;
    // The record comes from the module's GetStructureEchangeSortie, and DeconnectionModule later
    // hands it back through LibereStructureEchangeSortie.
    return takeOutput(at);
}

void CSem::InitStructureEchange(int32_t destination, int32_t connectionId, stEchangeAudio* record,
                                int32_t bipolaire, int32_t additif) noexcept
{
    // A null record, which RechercheStructureEchange returns for dormant sources, makes the
    // connection a no-op.
    if (record == nullptr)
        return;
    const VoicePort at = resolveVoiceDestination(destination);
    // A sync record carries marks, not samples (its signal is null): only an oscillator's sync input reads
    // it.
    if (record->signal == nullptr && !(at.module == VoiceModule::Oscillateur && at.port == kOscSyncPort))
        return;
    // Trigger ports get only the record and the id; the bipolaire and additif flags apply to
    // inputs alone.
    if (at.trigger)
        connectTrigger(at, record, connectionId);
    else
        connectInput(at, record, connectionId, bipolaire, additif);
}

void CSem::InitAmountStructureEchange(int32_t destination, int32_t source, int32_t code, float amount,
                                      int32_t /*unused*/, int32_t passedOn) noexcept
{
    // The id source + code matches the one ConnectionModule registered, so the amount lands on
    // that connection. Destinations built without an amount drop the call.
    const VoicePort at = resolveVoiceDestination(destination);
    if (at.amount)
        setAmount(at, source + code, passedOn, amount);
}

void CSem::LibereStructureEchangeSortie(int32_t source) noexcept
{
    releaseOutput(resolveVoiceSource(source));
}

void CSem::LibereStructureEchangeEntree(int32_t destination, int32_t connectionId) noexcept
{
    const VoicePort at = resolveVoiceDestination(destination);
    // This routes the same way as InitStructureEchange: trigger ports go to disconnectTrigger, and
    // everything else goes to disconnectInput.
    if (at.trigger)
        disconnectTrigger(at, connectionId);
    else
        disconnectInput(at, connectionId);
}

int32_t CSem::ConnectionModule(int32_t destination, int32_t source, int32_t code, int32_t bipolaire,
                               int32_t additif) noexcept
{
    // The connection id is source + code; for example, source 60 with code 2 gives id 62. The
    // result is 0 whether or not a record was found and connected.
    stEchangeAudio* record = RechercheStructureEchange(source);
    InitStructureEchange(destination, source + code, record, bipolaire, additif);
    return 0;
}

void CSem::DeconnectionModule(int32_t destination, int32_t source, int32_t code) noexcept
{
    // Negative ids are rejected first. The input is then disconnected before the source record is
    // released, so the destination stops holding the record before it is handed back.
    if (destination < 0 || source < 0)
        return;
    LibereStructureEchangeEntree(destination, source + code);
    LibereStructureEchangeSortie(source);
}

} // namespace velto
