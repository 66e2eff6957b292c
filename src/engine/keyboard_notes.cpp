// CClavier: the key table, the hold pedal, voice assignment by play type, releases and gating.
#include "engine/keyboard.h"

#include "engine/keyboard_manager.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{
// When the stamp counter passes 128 after a key-down, it restarts at 0 and every held stamp is
// lowered by the smallest one.
constexpr int32_t kMaxAge = 128;          // the stamp counter restarts past this
// `listeRelaches` takes at most this many releases held back by the pedal.
constexpr int32_t kHoldListUsed = 127;    // released notes the pedal can keep
constexpr float kRestPitch = 60.0f;       // pitch of a voice after an all-notes-off
// An attack with glide amount 0.25 starts 8 semitones from its target.
constexpr float kGlideAmountSpan = 32.0f; // an attack starts this many semitones x amount away
constexpr float kMaxPitch = 128.0f;
// The random state is clamped inside (0, 1). At exactly 0 the logistic step would stay at 0 for
// good, and at 1 it would fall to 0.
constexpr double kRandomLow = 1e-16;
constexpr double kRandomHigh = 0.9999999999999999;
constexpr double kLogisticGain = 4.0;
// Play types 4 to 6 are mono; 7 and 0 to 3 share voices polyphonically.
constexpr int32_t kMonoLow = 4, kMonoHigh = 5, kMonoLast = 6, kPolyRandom = 7;
constexpr int32_t kPolyCircular1 = 0, kPolyCircular2 = 1, kPolyReset = 2, kPolyAssign = 3;
// A key 24 above the reference with range 1 gives a reference value of 1.0.
constexpr float kReferenceSpan = 24.0f;
constexpr int32_t kMaxKey = kKeyCount - 1;

bool isMono(int32_t type) noexcept
{
    // Inclusive: low, high and last.
    return type >= kMonoLow && type <= kMonoLast;
}
} // namespace

bool CClavier::voiceFree(int32_t voice) const noexcept
{
    // A voice is free when sample 0 of its gate is 0; `TriggOnOff` fills the whole gate frame.
    return gestionnaire->signal(CGestionClaviers::kSortieGate, voice)[0] == 0.0f;
}

void CClavier::assign(int32_t voice, int32_t note, int32_t velocity) noexcept
{
    // Sets the voice's note and velocity only; gating is left to `TriggOnOff`.
    noteVoix[static_cast<size_t>(voice)] = note;
    velociteVoix[static_cast<size_t>(voice)] = velocity;
}

// Gates a voice off and marks its note as released.
void CClavier::release(int32_t voice) noexcept
{
    const auto v = static_cast<size_t>(voice);
    TriggOnOff(voice, 0);
    // The negated note marks the voice as released while keeping its pitch, which `kPolyAssign`
    // looks for as `-note`. A note of 0 cannot be negated and stays 0.
    if (noteVoix[v] > 0)
        noteVoix[v] = -noteVoix[v];
    velociteVoix[v] = -1;
}

// Gates off every voice of the pool that sounds, whatever the counts of keys and notes say, and counts no
// note sounding; the key table stays. A drone sounding alone stays as it is; one that a sounding note kept
// from its voice takes it again.
void CClavier::releaseEveryVoice() noexcept
{
    const int32_t first = nbVoix > 0 ? ordreVoix[0] : -1;
    const bool droneSounds = bourdon && first >= 0 && nbNotesJouees == 0 &&
                             noteVoix[static_cast<size_t>(first)] == kDroneNote && !voiceFree(first);
    nbNotesJouees = 0;
    bool released = false;
    for (int32_t p = droneSounds ? 1 : 0; p < nbVoix; ++p)
    {
        const int32_t v = ordreVoix[static_cast<size_t>(p)];
        if (voiceFree(v))
            continue;
        release(v);
        released = true;
    }
    // The drone retakes the first pool voice only if some voice was actually released.
    if (released && bourdon && !droneSounds && first >= 0)
    {
        assign(first, kDroneNote, kDroneVelocity);
        TriggOnOff(first, 1);
    }
}

void CClavier::clearKey(int32_t key) noexcept
{
    const auto k = static_cast<size_t>(key);
    ageTouche[k] = -1;
    velociteTouche[k] = 0;
    canalTouche[k] = -1;
    // Floored at 0, so clearing a key twice cannot drive the count negative.
    nbTouchesEnfoncees = std::max(0, nbTouchesEnfoncees - 1);
}

void CClavier::rebuildHeldList() noexcept
{
    // Rebuilds the list from the key table in ascending key order, then raises `listeModifiee`.
    nbListeTouches = 0;
    for (int32_t key = 0; key < kKeyCount; ++key)
    {
        const auto k = static_cast<size_t>(key);
        if (ageTouche[k] < 0)
            continue;
        const auto i = static_cast<size_t>(nbListeTouches++);
        listeToucheNote[i] = key;
        listeToucheAge[i] = ageTouche[k];
        listeToucheVelocite[i] = velociteTouche[k];
        listeToucheCanal[i] = canalTouche[k];
    }
    listeModifiee = 1;
}

void CClavier::updateReference() noexcept
{
    // Chooses the lowest held key by default, the highest for `kMonoHigh`, and the one with the
    // smallest stamp for `kMonoLast`. With 60 (stamp 3), 64 (stamp 5) and 67 (stamp 4) held, these
    // give 60, 67 and 60. With range 1 and follow reference 48, key 60 gives 12 / 24 = 0.5.
    noteReference = -1;
    int32_t bestAge = 0;
    for (int32_t key = 0; key < kKeyCount; ++key)
    {
        const int32_t age = ageTouche[static_cast<size_t>(key)];
        if (age < 0)
            continue;
        if (noteReference < 0 || typeAffectation == kMonoHigh ||
            (typeAffectation == kMonoLast && age < bestAge))
        {
            noteReference = key;
            bestAge = age;
        }
    }
    // Intended: this reference value spans two octaves per unit, unlike the voices' key follow.
    suiviReference =
        noteReference < 0
            ? 0.0f
            : plageSuivi[0] * static_cast<float>(noteReference - referenceSuivi[0]) / kReferenceSpan;
}

void CClavier::TraitementNote(stNote note) noexcept
{
    // Notes outside the key table are refused before they index it.
    const bool inTable = note.note >= -1 && note.note < kKeyCount;
    // Channel passes when none is set, it matches, or the note has channel -1. The key must lie
    // between `toucheBasse` and `toucheHaute`, or be -1. A rejected note still reaches the
    // reference update at the end.
    const bool accepted = inTable && (canal < 0 || canal == note.canal || note.canal == -1) &&
                          ((note.note >= toucheBasse && note.note <= toucheHaute) || note.note == -1);
    if (accepted)
    {
        const int32_t key = note.note;
        // Note-off on key -1 is the all-notes-off. Each held key is cleared and released one by
        // one with velocity 0 and the incoming channel.
        if (note.on == 0 && key == -1)
        {
            for (int32_t k = 0; k < kKeyCount; ++k)
            {
                if (ageTouche[static_cast<size_t>(k)] < 0)
                    continue;
                clearKey(k);
                GestionNoteOffReelle(stNote{k, 0, 0, note.canal});
            }
            // Every note ends, also one whose voice the key-by-key releases miss: a key let go while the
            // arpeggiator switched on and off again between two frames left its voice to no one.
            releaseEveryVoice();
            // The arpeggio lets go of the keys at its next frame, whatever its list mode: a pattern that
            // waits for the end of its cycle would play on after the all-notes-off.
            finDeCycle = 1;
        }
        else if (note.on == 0)
        {
            const auto k = static_cast<size_t>(key);
            if (ageTouche[k] >= 0)
            {
                if (maintienActif == 0)
                {
                    clearKey(key);
                    GestionNoteOffReelle(note);
                }
                else
                {
                    // With the hold pedal down the key stays in the table. Its release is queued
                    // once, and once 127 are queued further releases are not queued.
                    // `SetFootSwitch` plays the queue when the pedal lets go.
                    relachesEnAttente = 1;
                    bool queued = false;
                    for (int32_t i = 0; i < nbRelaches; ++i)
                        queued = queued || listeRelaches[static_cast<size_t>(i)].note == key;
                    if (!queued && nbRelaches < kHoldListUsed)
                        listeRelaches[static_cast<size_t>(nbRelaches++)] = note;
                }
            }
        }
        else if (key >= 0)
        {
            const auto k = static_cast<size_t>(key);
            if (ageTouche[k] < 0)
            {
                // A new key-down is stamped with the counter. A key already down without the pedal
                // is ignored.
                ++nbTouchesEnfoncees;
                ageTouche[k] = compteurAge;
                velociteTouche[k] = note.velocite;
                canalTouche[k] = note.canal;
                ++compteurAge;
                // Example: after a key-down the counter reaches 129. It restarts at 0, and with
                // held stamps 120 and 125 these become 0 and 5.
                if (compteurAge > kMaxAge)
                {
                    compteurAge = 0;
                    int32_t smallest = -1;
                    for (const int32_t age : ageTouche)
                        if (age >= 0 && (smallest < 0 || age < smallest))
                            smallest = age;
                    for (auto& age : ageTouche)
                        if (age >= 0)
                            age = std::max(0, age - smallest);
                }
                rebuildHeldList();
                // An arpeggiator switched on since the last frame takes this key already, its clock as a
                // frame with it off leaves it: the first note after loading a program that arpeggiates would
                // otherwise sound plainly.
                if (arpEnCours == 0 && arpDemande == 1)
                {
                    arpRestartClock();
                    pasCourant = pasPrecedent = 0;
                    arpSwitching();
                }
                // While the arpeggiator runs, no voice is taken here. Only the keyboard's trigger
                // and key outputs rise; the held list built above feeds the arpeggio.
                if (arpEnCours == 0)
                    GestionNoteOn(key, note.velocite, note.canal);
                else
                {
                    out(kSortieTrigg)[0] = 1.0f;
                    out(kSortieTouche)[0] = 1.0f;
                }
            }
            else if (maintienActif == 1)
            {
                // Struck again while the pedal holds its release: its own voices attack again.
                bool playing = false;
                for (int32_t p = 0; p < nbVoix; ++p)
                {
                    const int32_t v = ordreVoix[static_cast<size_t>(p)];
                    if (noteVoix[static_cast<size_t>(v)] != key)
                        continue;
                    playing = true;
                    TriggOnOff(v, 1);
                    velociteVoix[static_cast<size_t>(v)] = note.velocite;
                }
                // No voice held the key, so it is treated as a fresh note.
                if (!playing)
                    GestionNoteOn(key, note.velocite, note.canal);
                for (int32_t i = 0; i < nbRelaches; ++i)
                {
                    if (listeRelaches[static_cast<size_t>(i)].note != key)
                        continue;
                    std::copy(listeRelaches.begin() + i + 1, listeRelaches.begin() + nbRelaches,
                              listeRelaches.begin() + i);
                    --nbRelaches;
                    break;
                }
            }
        }
    }
    // Runs for every call, accepted or not.
    updateReference();
}

void CClavier::TraitementNoteSimple(stNote note) noexcept
{
    const bool inTable = note.note >= -1 && note.note < kKeyCount;
    // A note with channel -1 passes here only when no channel is set; the full path also accepts
    // it on a set channel.
    const bool accepted = inTable && (canal < 0 || canal == note.canal) &&
                          ((note.note >= toucheBasse && note.note <= toucheHaute) || note.note == -1);
    if (accepted)
    {
        if (note.on == 0 && note.note == -1)
        {
            for (int32_t k = 0; k < kKeyCount; ++k)
            {
                // Wipes the whole table without per-key releases, then sends one note-off for key
                // -1. Queued pedal releases are left as they are.
                ageTouche[static_cast<size_t>(k)] = -1;
                velociteTouche[static_cast<size_t>(k)] = 0;
                canalTouche[static_cast<size_t>(k)] = -1;
            }
            nbTouchesEnfoncees = 0;
            GestionNoteOffReelle(note);
        }
        else if (note.on != 0 && note.note >= 0 && ageTouche[static_cast<size_t>(note.note)] >= 0 &&
                 maintienActif == 1)
        {
            // Re-struck under the pedal: a new note-on always follows, without looking for a voice
            // that still holds the key.
            GestionNoteOn(note.note, note.velocite, note.canal);
            for (int32_t i = 0; i < nbRelaches; ++i)
            {
                if (listeRelaches[static_cast<size_t>(i)].note != note.note)
                    continue;
                std::copy(listeRelaches.begin() + i + 1, listeRelaches.begin() + nbRelaches,
                          listeRelaches.begin() + i);
                --nbRelaches;
                break;
            }
        }
        else
        {
            // Everything else as the full path, which the reference below overrides.
            TraitementNote(note);
        }
    }
    // The reference is always the lowest down key here.
    noteReference = -1;
    // Lowest held key whatever the play type, replacing the value `TraitementNote` computed.
    for (int32_t key = 0; key < kKeyCount && noteReference < 0; ++key)
        if (ageTouche[static_cast<size_t>(key)] >= 0)
            noteReference = key;
    suiviReference =
        noteReference < 0
            ? 0.0f
            : plageSuivi[0] * static_cast<float>(noteReference - referenceSuivi[0]) / kReferenceSpan;
}

void CClavier::SetFootSwitch(int32_t on, int32_t channel) noexcept
{
    if (!acceptsChannel(channel))
        return;
    etatPedale = on;
    // `etatPedale` keeps the raw pedal state, but the pedal holds only when `pedaleConnectee` is
    // 1.
    maintienActif = pedaleConnectee == 1 ? on : 0;
    // Letting go of the hold plays the queued releases in arrival order, skipping keys already up,
    // and then empties the queue.
    if (relachesEnAttente == 1 && maintienActif == 0)
    {
        for (int32_t i = 0; i < nbRelaches; ++i)
        {
            const stNote entry = listeRelaches[static_cast<size_t>(i)];
            // A key that went up meanwhile (an all-notes-off) has nothing left to release.
            if (entry.note < 0 || ageTouche[static_cast<size_t>(entry.note)] < 0)
                continue;
            clearKey(entry.note);
            GestionNoteOffReelle(entry);
        }
        nbRelaches = 0;
        relachesEnAttente = 0;
    }
}

bool CClavier::IsNoteMIDIActive(int32_t key) const noexcept
{
    // Out-of-range keys count as not held.
    return key >= 0 && key < kKeyCount && ageTouche[static_cast<size_t>(key)] >= 0;
}

void CClavier::heldKeys(std::array<uint32_t, kKeyCount / 32>& words) const noexcept
{
    // Key `k` sets bit `k % 32` of word `k / 32`; key 37 sets bit 5 of word 1.
    words.fill(0);
    for (int32_t key = 0; key < kKeyCount; ++key)
        if (ageTouche[static_cast<size_t>(key)] >= 0)
            words[static_cast<size_t>(key / 32)] |= 1u << (key % 32);
}

int32_t CClavier::NumNoteTrig(int32_t voice) const noexcept
{
    // Negative for a released note; 0 for a voice outside the range.
    return voice >= 0 && voice < kVoiceCount ? noteVoix[static_cast<size_t>(voice)] : 0;
}

int32_t CClavier::ReturnOlderNote() const noexcept
{
    // The held key with the smallest stamp. On equal stamps the lower key wins; -1 when nothing is
    // held.
    int32_t key = -1;
    for (int32_t k = 0; k < kKeyCount; ++k)
    {
        const int32_t age = ageTouche[static_cast<size_t>(k)];
        if (age >= 0 && (key < 0 || age < ageTouche[static_cast<size_t>(key)]))
            key = k;
    }
    return key;
}

// ---- Note-on ---------------------------------------------------------------------------------------------

void CClavier::GestionNoteOn(int32_t note, int32_t velocity, int32_t channel) noexcept
{
    // Direct mode skips the voice pool entirely.
    if (modeDirect)
    {
        noteOnDirect(note, velocity, channel);
        return;
    }
    // With no pool voices only the keyboard-level trigger and key outputs rise.
    if (nbVoix < 1)
    {
        TriggAllOnOff(1);
        return;
    }
    // When nothing is counted as sounding, the drone on the first pool voice is gated off and
    // marked released, so the note can take that voice.
    if (bourdon && nbNotesJouees == 0)
    {
        const int32_t v = ordreVoix[0];
        assign(v, -kDroneNote, -1);
        TriggOnOff(v, 0);
    }
    if (isMono(typeAffectation))
        noteOnMono(note, velocity);
    else
        noteOnPoly(note, velocity);
}

// One type-0 probe sequence over the whole table from the circular pointer; -1 when no voice is free.
int32_t CClavier::probeCircular() noexcept
{
    // Advances and then tests, wrapping at the pool end. There are at most `nbVoix` probes, so
    // each slot is tried once: with 4 voices and the pointer at 2, slots 3, 0, 1, 2 are tried.
    for (int32_t probe = 0; probe < nbVoix; ++probe)
    {
        ++indexCourant;
        if (indexCourant >= nbVoix || indexCourant < 0)
            indexCourant = 0;
        const int32_t v = ordreVoix[static_cast<size_t>(indexCourant)];
        if (voiceFree(v))
            return v;
    }
    return -1;
}

// The type-1 search inside a window that slides by one each time the pointer wraps.
int32_t CClavier::probeWindow() noexcept
{
    // Window size by pool size: fewer than 3 voices use them all, 3 to 6 use 3, 7 to 12 use 7, and
    // more use 13.
    int32_t g = 13;
    if (nbVoix < 3)
        g = nbVoix;
    else if (nbVoix <= 6)
        g = 3;
    else if (nbVoix <= 12)
        g = 7;
    const int32_t e = std::min(debutGroupe + g, nbVoix);
    for (int32_t probe = 0; probe < g; ++probe)
    {
        ++indexCourant;
        // Passing the window's end moves the window start on by one. The start goes back to 0 once
        // it reaches `nbVoix + 1 - g`; with 8 voices and a window of 7 it takes only 0 and 1.
        if (indexCourant >= e)
        {
            ++debutGroupe;
            if (debutGroupe >= nbVoix + 1 - g)
                debutGroupe = 0;
            indexCourant = debutGroupe;
        }
        if (indexCourant < 0 || indexCourant >= nbVoix)
            indexCourant = 0;
        const int32_t v = ordreVoix[static_cast<size_t>(indexCourant)];
        if (voiceFree(v))
            return v;
    }
    // No free voice in the window, so the whole pool is searched.
    return probeCircular();
}

double CClavier::drawRandom() noexcept
{
    // Logistic step `x ← 4 · gainAleatoire · x · (1 − x)`, applied on every call.
    etatAleatoire =
        kLogisticGain * static_cast<double>(gainAleatoire) * etatAleatoire * (1.0 - etatAleatoire);
    etatAleatoire = std::clamp(etatAleatoire, kRandomLow, kRandomHigh);
    return etatAleatoire;
}

int32_t CClavier::nextRandom() noexcept
{
    std::array<int32_t, kVoiceCount> freeList{};
    int32_t n = 0;
    // Free voices are listed in pool order.
    for (int32_t p = 0; p < nbVoix; ++p)
    {
        const int32_t v = ordreVoix[static_cast<size_t>(p)];
        if (voiceFree(v))
            freeList[static_cast<size_t>(n++)] = v;
    }
    const double r = drawRandom();
    if (n > 0)
    {
        // The draw scales into the free list: r = 0.6 with 3 free voices picks index 1. Since r <
        // 1, the index stays below `n`.
        indexCourant = static_cast<int32_t>(r * n);
        return freeList[static_cast<size_t>(indexCourant)];
    }
    // With no free voice the draw still advances and sets the pointer. `noteOnPoly` takes over the
    // voice at that slot.
    indexCourant = static_cast<int32_t>(r * nbVoix);
    return -1;
}

void CClavier::steal(int32_t note, int32_t velocity) noexcept
{
    // Takes the first pool voice still holding the oldest down key; if no voice matches, slot 0 is
    // taken.
    const int32_t older = ReturnOlderNote();
    int32_t p = 0;
    for (int32_t i = 0; i < nbVoix; ++i)
        if (noteVoix[static_cast<size_t>(ordreVoix[static_cast<size_t>(i)])] == older)
        {
            p = i;
            break;
        }
    indexCourant = p;
    const int32_t v = ordreVoix[static_cast<size_t>(p)];
    assign(v, note, velocity);
    TriggOnOff(v, 1);
}

void CClavier::noteOnPoly(int32_t note, int32_t velocity) noexcept
{
    // One search per voice of the note (`nbVoixParNote`). Only the first voice found counts the
    // note in `nbNotesJouees`; takeovers and steals count nothing.
    for (int32_t search = 0; search < nbVoixParNote; ++search)
    {
        int32_t v = -1;
        switch (typeAffectation)
        {
        case kPolyCircular2:
            v = probeWindow();
            break;
        case kPolyReset:
            // The scan always starts from slot 0, so the lowest free slot wins. `min` keeps the
            // pointer on the last slot.
            indexCourant = -1;
            for (int32_t probe = 0; probe < nbVoix && v < 0; ++probe)
            {
                indexCourant = std::min(indexCourant + 1, nbVoix - 1);
                const int32_t candidate = ordreVoix[static_cast<size_t>(indexCourant)];
                if (voiceFree(candidate))
                    v = candidate;
            }
            break;
        case kPolyAssign:
            // First preference is a free voice whose released note is this same note; otherwise
            // the circular search runs.
            for (int32_t p = 0; p < nbVoix && v < 0; ++p)
            {
                const int32_t candidate = ordreVoix[static_cast<size_t>(p)];
                if (noteVoix[static_cast<size_t>(candidate)] == -note && voiceFree(candidate))
                {
                    v = candidate;
                    indexCourant = p;
                }
            }
            if (v < 0)
                v = probeCircular();
            break;
        case kPolyRandom:
            v = nextRandom();
            if (v < 0)
            {
                // No free voice: the drawn place is taken over.
                const int32_t stolen =
                    ordreVoix[static_cast<size_t>(std::clamp(indexCourant, 0, nbVoix - 1))];
                assign(stolen, note, velocity);
                TriggOnOff(stolen, 1);
                // Skips the shared assignment and counting below; the taken-over voice does not
                // add to the count.
                continue;
            }
            break;
        default:
            v = probeCircular();
            break;
        }
        if (v < 0)
        {
            steal(note, velocity);
            continue;
        }
        if (search == 0)
            ++nbNotesJouees;
        assign(v, note, velocity);
        TriggOnOff(v, 1);
    }
}

void CClavier::noteOnMono(int32_t note, int32_t velocity) noexcept
{
    // With 2 voices per note in triphonic mode the group is 6 voices, capped at the pool size.
    const int32_t groupSize =
        std::min(nbVoixParNote * (modeTriphonique ? 3 : 1), nbVoix); // voices that play the one note
    bool first = false;
    int32_t ref = 0;
    if (nbNotesJouees < 1)
    {
        nbNotesJouees = 1;
        first = true;
    }
    else if (nbNotesJouees >= 2 || noteVoix[static_cast<size_t>(ordreVoix[0])] < 1)
    {
        // Rebuild the group on the note that should sound now.
        ref = typeAffectation == kMonoHigh ? 0 : kMaxKey;
        for (int32_t p = 0; p < nbVoix; ++p)
        {
            const int32_t n = noteVoix[static_cast<size_t>(ordreVoix[static_cast<size_t>(p)])];
            if (n > 0)
                ref = typeAffectation == kMonoHigh ? std::max(ref, n) : std::min(ref, n);
        }
        for (int32_t p = 0; p < nbVoix; ++p)
        {
            const int32_t v = ordreVoix[static_cast<size_t>(p)];
            if (noteVoix[static_cast<size_t>(v)] > 0)
            {
                release(v);
                nbNotesJouees = std::max(0, nbNotesJouees - 1);
            }
        }
        assign(ordreVoix[0], ref, velocity);
        TriggOnOff(ordreVoix[0], 1);
        ++nbNotesJouees;
        // The rest of the group takes the reference note; slots 1 to `nbVoixParNote` are also
        // gated.
        for (int32_t p = 1; p < groupSize; ++p)
        {
            const int32_t v = ordreVoix[static_cast<size_t>(p)];
            assign(v, ref, velocity);
            if (p <= nbVoixParNote)
                TriggOnOff(v, 1);
        }
    }
    else
    {
        ref = noteVoix[static_cast<size_t>(ordreVoix[0])];
    }

    // The first note and last-note priority always sound. Low priority sounds below the reference
    // and high priority above it: with reference 60 under `kMonoLow`, 55 sounds and 65 does not.
    bool sounds = first || typeAffectation == kMonoLast;
    if (typeAffectation == kMonoLow)
        sounds = sounds || note < ref;
    else if (typeAffectation == kMonoHigh)
        sounds = sounds || note > ref;
    if (sounds)
    {
        for (int32_t p = 0; p < groupSize; ++p)
        {
            const int32_t v = ordreVoix[static_cast<size_t>(p)];
            assign(v, note, velocity);
            gestionnaire->nouvelleNote[static_cast<size_t>(v)] = note;
            // With legato on, only the first note attacks; later notes change the group's note
            // without a new gate.
            if (p + 1 <= nbVoixParNote && (legato == 0 || first))
                TriggOnOff(v, 1);
            // The first legato note jumps straight to its pitch and key follow, with no glide.
            if (legato == 1 && first)
            {
                hauteurCourante[static_cast<size_t>(v)] = static_cast<float>(note);
                hauteurRampe[static_cast<size_t>(v)] = static_cast<float>(note);
                MajSuiviClavier(static_cast<float>(note), static_cast<float>(note), v);
            }
        }
    }
    // The pointer restarts at the first slot after every mono note.
    indexCourant = 0;
}

// ---- Note-off --------------------------------------------------------------------------------------------

void CClavier::GestionNoteOffReelle(stNote note) noexcept
{
    // The held list is always refreshed. Voices are released only without the arpeggiator, which
    // works from that list.
    rebuildHeldList();
    if (arpEnCours == 0)
        GestionNoteOff(note.note, note.velocite);
}

// The silent down key that should take over a released voice; -1 when every down key sounds.
int32_t CClavier::replacementKey() const noexcept
{
    // Among held keys that no pool voice plays: the lowest by default, the highest for
    // `kMonoHigh`, and the smallest stamp for `kMonoLast`.
    int32_t best = -1;
    for (int32_t key = 0; key < kKeyCount; ++key)
    {
        const int32_t age = ageTouche[static_cast<size_t>(key)];
        if (age < 0)
            continue;
        bool played = false;
        for (int32_t p = 0; p < nbVoix && !played; ++p)
            played = noteVoix[static_cast<size_t>(ordreVoix[static_cast<size_t>(p)])] == key;
        if (played)
            continue;
        if (best < 0 || typeAffectation == kMonoHigh ||
            (typeAffectation == kMonoLast && age < ageTouche[static_cast<size_t>(best)]))
            best = key;
    }
    return best;
}

void CClavier::GestionNoteOff(int32_t note, int32_t velocity) noexcept
{
    if (modeDirect)
    {
        noteOffDirect(note);
        return;
    }
    if (nbVoix < 1)
    {
        TriggAllOnOff(0);
        return;
    }
    // With nothing counted the call does nothing, the drone step included.
    if (nbNotesJouees == 0)
        return;
    // A negative note releases every pool voice, sets its pitch and key follow to the rest pitch,
    // and resets both counters.
    if (note < 0)
    {
        for (int32_t p = 0; p < nbVoix; ++p)
        {
            const int32_t v = ordreVoix[static_cast<size_t>(p)];
            release(v);
            hauteurCourante[static_cast<size_t>(v)] = kRestPitch;
            hauteurRampe[static_cast<size_t>(v)] = kRestPitch;
            MajSuiviClavier(kRestPitch, kRestPitch, v);
        }
        nbNotesJouees = 0;
        compteurAge = 0;
        TriggAllOnOff(0);
        return;
    }
    // Fewer keys down than notes counted (the released key was already cleared), or the
    // arpeggiator running: a plain release. Otherwise a silent held key takes the voice over. In
    // mono with 60 sounding and 64 held, releasing 60 leaves 1 key and 1 count, so 64 takes over.
    if (nbTouchesEnfoncees < nbNotesJouees || arpEnCours)
    {
        bool released = false;
        for (int32_t p = 0; p < nbVoix; ++p)
        {
            const int32_t v = ordreVoix[static_cast<size_t>(p)];
            if (noteVoix[static_cast<size_t>(v)] == note)
            {
                release(v);
                released = true;
            }
        }
        // Under the arpeggiator a note counts down only with the voice it still had: one that a later note
        // took over (no voice was free) leaves the count to that note, which no note-off would end else.
        if (released || arpEnCours == 0)
            nbNotesJouees = std::max(0, nbNotesJouees - 1);
    }
    else
    {
        const int32_t replacement = replacementKey();
        for (int32_t p = 0; p < nbVoix; ++p)
        {
            const int32_t v = ordreVoix[static_cast<size_t>(p)];
            if (replacement >= 0)
                gestionnaire->changementNoteMono[static_cast<size_t>(v)] = -1;
            if (noteVoix[static_cast<size_t>(v)] != note)
                continue;
            if (replacement >= 0)
            {
                // The voice moves to the silent key without a new attack.
                assign(v, replacement, velocity);
                gestionnaire->changementNoteMono[static_cast<size_t>(v)] = replacement;
            }
            else
            {
                // Intended: the count of sounding notes stays as it was here.
                release(v);
            }
        }
    }
    // Once the count reaches 0, the drone retakes the lead voice.
    if (bourdon && nbNotesJouees == 0)
    {
        assign(ordreVoix[0], kDroneNote, kDroneVelocity);
        TriggOnOff(ordreVoix[0], 1);
    }
}

// ---- Gating ----------------------------------------------------------------------------------------------

void CClavier::TriggOnOff(int32_t voice, int32_t on) noexcept
{
    const auto v = static_cast<size_t>(voice);
    CGestionClaviers& g = *gestionnaire;
    if (on)
    {
        // With glide amount on, the attack starts `32 × amount` semitones away: added to the
        // current pitch under portamento, else to the note. Note 60 with amount 0.25 starts at 68.
        // The result is clamped to 0 to 128.
        if (modeDirect == 0 && amountGlideActif[v])
        {
            const float offset = kGlideAmountSpan * amountGlide[v];
            if (portamentoVoix[v])
            {
                hauteurCourante[v] += offset;
                hauteurRampe[v] += offset;
            }
            else
            {
                hauteurCourante[v] = static_cast<float>(noteVoix[v]) + offset;
                hauteurRampe[v] = hauteurCourante[v];
            }
            hauteurCourante[v] = std::clamp(hauteurCourante[v], 0.0f, kMaxPitch);
            hauteurRampe[v] = std::clamp(hauteurRampe[v], 0.0f, kMaxPitch);
        }
        // Direct mode never raises the key output here; pool mode raises it only while a note is
        // counted.
        out(kSortieTrigg)[0] = 1.0f;
        if (modeDirect == 0 && nbNotesJouees > 0)
            out(kSortieTouche)[0] = 1.0f;
        // The voice's trigger is set in sample 0 only, while the whole gate frame is filled.
        g.buffer(CGestionClaviers::kSortieTrigg, voice)[0] = 1.0f;
        g.nouvelleNote[v] = noteVoix[v];
        g.fill(CGestionClaviers::kSortieGate, voice, 1.0f);
        return;
    }
    // The keyboard key output drops only when nothing is counted and no arpeggio runs.
    if (nbNotesJouees == 0 && arpEnCours == 0)
        clearOutput(kSortieTouche);
    // Gate-off zeroes the voice's whole gate and trigger frames and the keyboard trigger. It also
    // resets the voice's aftertouch target and smoothed value to 0, so the next note starts from
    // 0.
    g.fill(CGestionClaviers::kSortieGate, voice, 0.0f);
    g.fill(CGestionClaviers::kSortieTrigg, voice, 0.0f);
    clearOutput(kSortieTrigg);
    g.afterTouchCible[v] = 0.0f;
    g.afterTouchLisse[v] = 0.0f;
}

void CClavier::TriggAllOnOff(int32_t on) noexcept
{
    if (on)
    {
        out(kSortieTrigg)[0] = 1.0f;
        out(kSortieTouche)[0] = 1.0f;
        return;
    }
    clearOutput(kSortieTrigg);
    // The key output stays up while any key is down.
    if (nbTouchesEnfoncees == 0)
        clearOutput(kSortieTouche);
}

void CClavier::ReInitTrigg() noexcept
{
    out(kSortieTrigg)[0] = 0.0f;
}

void CClavier::GenereTriggClavier() noexcept
{
    // Raises voice 0's trigger and the keyboard trigger without gating any voice.
    gestionnaire->buffer(CGestionClaviers::kSortieTrigg, 0)[0] = 1.0f;
    out(kSortieTrigg)[0] = 1.0f;
}

// ---- Play type -------------------------------------------------------------------------------------------

void CClavier::TypeAffectation(int32_t type, int32_t count, int32_t autorise) noexcept
{
    // `arpAutorise` is set on every call.
    arpAutorise = autorise;
    // A new play type ends every note through the all-notes-off path, which does nothing if no
    // note is counted.
    if (type != typeAffectation)
    {
        typeAffectation = type;
        GestionNoteOff(-1, 0);
    }
    else if (isMono(type) && count < nbVoixParNote)
    {
        for (int32_t p = std::max(0, count); p < std::min(nbVoixParNote, nbVoix); ++p)
        {
            const int32_t v = ordreVoix[static_cast<size_t>(p)];
            if (noteVoix[static_cast<size_t>(v)] > 0)
            {
                TriggOnOff(v, 0);
                noteVoix[static_cast<size_t>(v)] = -noteVoix[static_cast<size_t>(v)];
            }
        }
        for (int32_t p = std::max(0, count); p < nbVoix; ++p)
        {
            if (voix)
                voix->set(ordreVoix[static_cast<size_t>(p)], 0);
            if (voix2)
                voix2->set(ordreVoix[static_cast<size_t>(p)], 0);
        }
    }
    // Every pool voice is then marked 0 in both activity tables. Under a mono type, the first
    // `count` slots are marked 1.
    nbVoixParNote = count;
    for (int32_t p = 0; p < nbVoix; ++p)
    {
        const int32_t v = ordreVoix[static_cast<size_t>(p)];
        if (voix)
            voix->set(v, 0);
        if (voix2)
            voix2->set(v, 0);
    }
    if (isMono(typeAffectation))
        for (int32_t p = 0; p < std::min(count, nbVoix); ++p)
        {
            const int32_t v = ordreVoix[static_cast<size_t>(p)];
            if (voix)
                voix->set(v, 1);
            if (voix2)
                voix2->set(v, 1);
        }
}

// ---- Direct key mode -------------------------------------------------------------------------------------

void CClavier::noteOnDirect(int32_t note, int32_t velocity, int32_t channel) noexcept
{
    if (note < 0 || note >= kKeyCount)
        return;
    const auto k = static_cast<size_t>(note);
    // A key already down is taken again only while the hold pedal is active. It is then flagged
    // for retrigger instead of being counted a second time.
    const bool up = toucheDirecte[k] != 1;
    if (!up && maintienActif != 1)
        return;
    toucheDirecte[k] = 1;
    velociteDirecte[k] = velocity;
    canalDirecte[k] = channel;
    // The keyboard outputs rise on every key when `declenchementGlobal` is set, otherwise only on
    // the first key. `derniereToucheDirecte` follows those keys.
    if (declenchementGlobal || nbNotesJouees == 0)
    {
        TriggAllOnOff(1);
        derniereToucheDirecte = note;
    }
    if (up)
        ++nbNotesJouees;
    else
        redeclenchementDirect[k] = 1;
    // Keys `kDirectFirstKey` onward gate one voice each: key `kDirectFirstKey + 2` gates voice 2.
    if (note >= kDirectFirstKey && note < kDirectFirstKey + kVoiceCount)
        TriggOnOff(note - kDirectFirstKey, 1);
}

int32_t CClavier::IsNoteSansSEMActive(int32_t key, int32_t* retrigger) noexcept
{
    if (key < 0 || key >= kKeyCount)
        return 0;
    const auto k = static_cast<size_t>(key);
    // The retrigger flag is reported and then set to -1, so each retrigger is seen by one read
    // only.
    if (retrigger)
        *retrigger = redeclenchementDirect[k] == 1 ? 1 : 0;
    redeclenchementDirect[k] = -1;
    // The key's velocity while it is down, else 0.
    return toucheDirecte[k] == 1 ? velociteDirecte[k] : 0;
}

void CClavier::noteOffDirect(int32_t note) noexcept
{
    // With nothing counted, every direct note-off is ignored, key -1 included.
    if (nbNotesJouees <= 0)
        return;
    if (note < 0)
    {
        // All notes off marks every key up and drops the keyboard outputs. The voices gated by
        // direct keys are not gated off here.
        toucheDirecte.fill(-1);
        TriggAllOnOff(0);
        nbNotesJouees = 0;
        compteurAge = 0;
        return;
    }
    if (note >= kKeyCount)
        return;
    toucheDirecte[static_cast<size_t>(note)] = -1;
    if (note >= kDirectFirstKey && note < kDirectFirstKey + kVoiceCount)
        TriggOnOff(note - kDirectFirstKey, 0);
    nbNotesJouees = std::max(0, nbNotesJouees - 1);
    // The last key up drops the keyboard outputs.
    if (nbNotesJouees == 0)
        TriggAllOnOff(0);
}

} // namespace velto
