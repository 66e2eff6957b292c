// CClavier: the arpeggiator — its settings, its clock inside the per-frame pass, and its mono and poly steps.
#include "engine/keyboard.h"

#include "engine/keyboard_manager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace velto
{

namespace
{
constexpr int32_t kModeUp = 0, kModeDown = 1, kModeUpDown = 2; // anything else: random
constexpr int32_t kUpdateEveryStep = 4;
constexpr int32_t kUpdateEveryFrame = 5;
constexpr double kSwingScale = 0.25;
constexpr double kSecondsPerMinute = 60.0;
constexpr double kMsPerSecond = 1000.0;
constexpr float kGateMin = 0.01f;
constexpr float kGateMax = 0.97f;
constexpr int32_t kPhaseShort = 0, kPhaseLong = 2;
constexpr int32_t kOctave = 12;
} // namespace

void CClavier::SetArpeggiator(int32_t on, int32_t poly, int32_t ordre, int32_t fenetre, int32_t mode,
                              int32_t octaves, int32_t repetitions, int32_t miseAJour) noexcept
{
    // The request only sets arpDemande; arpSwitching acts on it at the start of the next arpFrame,
    // and it stays 0 while arpAutorise is clear.
    arpDemande = on == 1 && arpAutorise ? 1 : 0;
    arpPoly = poly;
    arpOrdre = ordre;
    // A window of 0 is stored as 1, which arpRefresh and windowAdvance treat as the whole key
    // list.
    arpFenetre = fenetre == 0 ? 1 : fenetre;
    arpMode = mode;
    nbOctaves = octaves;
    nbRepetitions = repetitions;
    miseAJourListe = miseAJour;
}

// Turns each gate length in ms into whole frames as ms × samples-per-ms ÷ frame length, truncated;
// for example, 100 ms at 48 samples per ms with 64-sample frames gives 75 frames.
void CClavier::gateFramesFromMs() noexcept
{
    auto frames = [&](float ms)
    {
        const double f = static_cast<double>(ms) * static_cast<double>(echantillonsParMs) /
                         static_cast<double>(tailleTrame);
        // Kept inside int for any rate (a zero rate gives an endless step).
        if (!(f < static_cast<double>(kMaxGateFrames)))
            return kMaxGateFrames;
        // Zero and negative lengths give 0 frames; a NaN fails the test above and takes
        // kMaxGateFrames.
        return f > 0.0 ? static_cast<int32_t>(f) : 0;
    };
    dureeGateTrames = frames(dureeGateMs);
    for (int32_t i = 0; i < kKeyCount; ++i)
        dureeGateTramesNote[static_cast<size_t>(i)] = frames(dureeGateMsNote[static_cast<size_t>(i)]);
}

// Derives both step lengths and the gate from one period, then ends every arpeggiated note so that
// none keeps the old gate; occupe keeps a nested call from running while this one is under way.
void CClavier::SetArpeggiatorRate(double rate, double factor, double tempo, int32_t sync, float swing,
                                  float gate) noexcept
{
    if (occupe)
        return;
    double frequency = rate;
    // Synced, a positive factor multiplies beats per second and a negative one divides them: at
    // tempo 120, factor 2 gives 4 Hz (250 ms) and factor -2 gives 1 Hz (1000 ms); a tempo of 0
    // keeps the free rate.
    if (sync && tempo != 0.0)
        frequency = factor >= 0.0 ? tempo / kSecondsPerMinute * factor
                                  : (tempo / kSecondsPerMinute) / std::fabs(factor);
    occupe = 1;
    const double period = kMsPerSecond / frequency;
    const double s = static_cast<double>(swing) * kSwingScale;
    // A pair of steps always lasts two periods; with swing 1, s is 0.25, so the long step is 1.5
    // periods and the short one 0.5.
    dureePasLong = period * (s + 0.5) * 2.0;
    dureePasCourt = period * (0.5 - s) * 2.0;

    // The gate is a fraction of the period kept within 0.01–0.97; for example, 0.5 of a 250 ms
    // period gives 125 ms.
    const float g = std::clamp(gate, kGateMin, kGateMax);
    dureeGateMs = static_cast<float>(period * static_cast<double>(g));
    dureeGateMsNote.fill(dureeGateMs);
    gateFramesFromMs();
    // A mono note already counting down is cut to the new gate if that is shorter.
    decompteMono = std::min(decompteMono, dureeGateTrames);

    if (noteArpMono > 0)
        GestionNoteOff(noteArpMono, 0);
    noteArpMono = -1;
    for (int32_t i = 0; i < kKeyCount; ++i)
    {
        auto& slot = notesArpPoly[static_cast<size_t>(i)];
        if (slot > 0)
            GestionNoteOff(slot, 0);
        slot = -1;
    }
    nbNotesArpPoly = 0;
    occupe = 0;
}

void CClavier::SetArpeggiatorChordSequence(const char* text) noexcept
{
    if (!text)
        return;
    // The field holds 31 characters and its terminator; a longer text is cut there.
    const size_t length = strnlen(text, kChordSequenceSize - 1);
    // Clearing the whole field first leaves no characters of a longer previous sequence past the
    // new length.
    std::fill(sequenceAccords.begin(), sequenceAccords.end(), '\0');
    std::memcpy(sequenceAccords.data(), text, length);
    longueurSequence = static_cast<int32_t>(length);
    // A position past the new end restarts the chord walk at its first character.
    if (arpPosition >= longueurSequence)
        arpPosition = 0;
}

void CClavier::SetStepArp(const float* values, int32_t count, int32_t table) noexcept
{
    if (!values)
        return;
    // Table 0 is step output A, 1 is output B and 2 is the per-step silence flags; any other index
    // changes nothing.
    auto* target = table == 0   ? &tablePasA
                   : table == 1 ? &tablePasB
                   : table == 2 ? &tablePasSilence
                                : nullptr;
    if (!target)
        return;
    const int32_t n = std::clamp(count, 0, kArpStepTableSize);
    // Only the first count entries are replaced; later entries keep their earlier values.
    std::copy(values, values + n, target->begin());
}

void CClavier::SetNbrStepArp(int32_t n) noexcept
{
    // A table shortened to the current step or below restarts the step walk at 0; for example,
    // pasCourant 5 with n 4 gives 0.
    if (n <= pasCourant)
        pasCourant = pasPrecedent = 0;
    // A negative count turns step mode off, while a count above the table size turns it on but
    // keeps the old length; 0 turns it on with the length taken from the key list in arpStep.
    modePas = n < 0 ? 0 : 1;
    if (n <= kArpStepTableSize)
        nbrPasTable = n;
}

// ---- Per frame -------------------------------------------------------------------------------------------

void CClavier::arpEndNotes() noexcept
{
    // Releases every sounding poly slot and the mono note, zeroing their countdowns so the gate
    // pass in arpFrame finds nothing left to end.
    for (int32_t i = 0; i < kKeyCount; ++i)
    {
        auto& slot = notesArpPoly[static_cast<size_t>(i)];
        if (slot >= 0)
        {
            decomptePoly[static_cast<size_t>(i)] = 0;
            GestionNoteOff(slot, 0);
            slot = -1;
        }
    }
    nbNotesArpPoly = 0;
    if (noteArpMono >= 0)
    {
        decompteMono = 0;
        GestionNoteOff(noteArpMono, 0);
        noteArpMono = -1;
    }
}

void CClavier::arpRestartClock() noexcept
{
    // One frame short of the short step, so the first frame that adds msParTrame brings the clock
    // up to dureePasCourt and the >= test fires.
    tempsAccumule = dureePasCourt - msParTrame;
    phaseSwing = kPhaseShort;
    // arpRedemarrage makes the next mono or poly step reset its position, octave and counters
    // before moving.
    arpRedemarrage = 1;
    finDeCycle = 0;
}

void CClavier::arpSwitching() noexcept
{
    // Switching on takes effect at once; notes start at the next clock step.
    if (arpEnCours == 0 && arpDemande == 1)
    {
        arpEnCours = 1;
        return;
    }
    if (arpEnCours == 1 && arpDemande == 0)
    {
        arpEndNotes();
        arpEnCours = 0;
        // A voice that normal play still gates lost its key to the arpeggiator: switched on and off again
        // between two frames, it never took the voice over, and the key's note-off went to it. Only the keys
        // still down sound on.
        releaseEveryVoice();
        // The keys still down sound through normal play, in ascending order. They are the keyboard's held
        // list, not the arpeggiator's own: that one follows the keys only at its next refresh, so keys struck
        // in this frame (the chord sent with a program change that switches the arpeggiator off) or while it
        // waited for the end of its pattern would stay down without a voice.
        for (int32_t i = 0; i < nbListeTouches; ++i)
        {
            const auto si = static_cast<size_t>(i);
            GestionNoteOn(listeToucheNote[si], listeToucheVelocite[si], listeToucheCanal[si]);
            // The last key replayed, which is the highest, is left in noteArpMono.
            noteArpMono = listeToucheNote[si];
        }
    }
}

void CClavier::arpRefresh() noexcept
{
    // The lists are rebuilt only when the held keys changed; otherwise only the start, stop and
    // window bookkeeping below runs.
    if (listeModifiee)
    {
        listeModifiee = 0;
        const auto& current = arpOrdre == 1 ? listeArpJeu : listeArpHauteur;
        // The note under the current position, in the order in use, so that the walk can carry on
        // from the same key in the rebuilt list.
        const int32_t remembered =
            arpPosition >= 0 && arpPosition < nbListeArp ? current[static_cast<size_t>(arpPosition)] : -1;
        const int32_t n = nbListeTouches;
        for (int32_t i = 0; i < n; ++i)
        {
            const auto si = static_cast<size_t>(i);
            listeArpHauteur[si] = listeToucheNote[si];
            listeArpVelocite[si] = listeToucheVelocite[si];
            listeArpCanal[si] = listeToucheCanal[si];
        }
        // Pressing order: ascending stamps, the lower key first on equal stamps (an insertion sort of the
        // ascending list, which keeps equal stamps in key order and allocates nothing).
        std::array<int32_t, kKeyCount> order{};
        for (int32_t i = 0; i < n; ++i)
        {
            int32_t j = i;
            const int32_t age = listeToucheAge[static_cast<size_t>(i)];
            // For example, keys held in ascending order with ages 3, 1 and 2 give order 1, 2, 0,
            // so the second key plays first.
            for (; j > 0 && listeToucheAge[static_cast<size_t>(order[static_cast<size_t>(j - 1)])] > age; --j)
                order[static_cast<size_t>(j)] = order[static_cast<size_t>(j - 1)];
            order[static_cast<size_t>(j)] = i;
        }
        for (int32_t i = 0; i < n; ++i)
        {
            const auto from = static_cast<size_t>(order[static_cast<size_t>(i)]);
            listeArpJeu[static_cast<size_t>(i)] = listeToucheNote[from];
            listeArpJeuVelocite[static_cast<size_t>(i)] = listeToucheVelocite[from];
            listeArpJeuCanal[static_cast<size_t>(i)] = listeToucheCanal[from];
        }
        // If the remembered note is gone, arpPosition keeps its number and GestionArpMono clamps
        // it into the list.
        if (remembered >= 0)
        {
            const auto& fresh = arpOrdre == 1 ? listeArpJeu : listeArpHauteur;
            for (int32_t i = 0; i < n; ++i)
                if (fresh[static_cast<size_t>(i)] == remembered)
                {
                    arpPosition = i;
                    break;
                }
        }
    }
    // The last key released: the clock goes back to just before a step and the pattern's notes
    // end.
    if (nbListeTouches == 0 && nbListeArp != 0)
    {
        arpRestartClock();
        arpEndNotes();
    }
    else if (nbListeTouches != 0 && nbListeArp == 0)
    {
        // The first key of a pattern finds the clock one frame before a step, as the last key up leaves it.
        // An arpeggiator running from start-up, or whose rate changed since, had its clock elsewhere, and the
        // key waited up to a whole step for its first note.
        arpRestartClock();
    }
    nbListeArp = nbListeTouches;
    nbVoixParNoteArp = nbVoixParNote;
    if (arpFenetre == 1)
        tailleFenetre = 1;
    else
        tailleFenetre = std::max(1, std::min(arpFenetre, nbListeArp - 1));
}

// Each frame runs in this order: switch on or off, refresh the lists, advance the clock, count the
// gates down, then play a step if one is due.
void CClavier::arpFrame(int32_t horlogeExterne, int32_t fermerSorties) noexcept
{
    arpSwitching();
    // In every-frame mode the cycle is always flagged as ended, so the lists follow the keys in
    // every frame.
    if (miseAJourListe == kUpdateEveryFrame)
        finDeCycle = 1;
    if (finDeCycle || arpRedemarrage || arpEnCours == 0)
        arpRefresh();

    if (arpEnCours == 0)
    {
        // While off, the clock is held one frame before a step and the step tables go back to step
        // 0, so switching on starts with an immediate first step.
        arpRestartClock();
        pasCourant = pasPrecedent = 0;
        clearOnceIfWritten(kSortiePasA);
        clearOnceIfWritten(kSortiePasB);
        if (fermerSorties)
            TriggAllOnOff(0);
        return;
    }

    bool due = false;
    if (arpAutonome)
    {
        tempsAccumule += msParTrame;
        // The short step uses >= and the long step uses >, and each subtracts its own length so
        // leftover time carries into the next step.
        if (phaseSwing == kPhaseShort && tempsAccumule >= dureePasCourt)
        {
            tempsAccumule -= dureePasCourt;
            phaseSwing = kPhaseLong;
            due = true;
        }
        else if (phaseSwing == kPhaseLong && tempsAccumule > dureePasLong)
        {
            tempsAccumule -= dureePasLong;
            phaseSwing = kPhaseShort;
            due = true;
        }
        if (due)
        {
            // Zeroing the countdowns makes the decrement below end every sounding arpeggiated note
            // in this same frame, before the new step starts its own.
            decompteMono = 0;
            for (int32_t i = 0; i < kKeyCount; ++i)
                if (notesArpPoly[static_cast<size_t>(i)] >= 0)
                    decomptePoly[static_cast<size_t>(i)] = 0;
        }
    }
    else
        due = horlogeExterne != 0;

    for (int32_t i = 0; i < kKeyCount; ++i)
    {
        auto& slot = notesArpPoly[static_cast<size_t>(i)];
        if (slot < 0)
            continue;
        // A note ends in the frame where its countdown drops below zero: a count of 3 set at a
        // step ends four frames later.
        if (--decomptePoly[static_cast<size_t>(i)] < 0)
        {
            GestionNoteOff(slot, 0);
            slot = -1;
            // The max keeps the sounding count from going negative.
            nbNotesArpPoly = std::max(0, nbNotesArpPoly - 1);
        }
    }
    if (noteArpMono > 0 && --decompteMono < 0)
    {
        GestionNoteOff(noteArpMono, 0);
        noteArpMono = -1;
    }
    if (!due)
        return;
    decompteMono = 0;
    // Intended: the mono note has already ended, so this is an all-notes-off that only reaches notes still
    // counted as sounding (those started by normal play before the arpeggiator took over).
    GestionNoteOff(noteArpMono, 0);
    noteArpMono = -1;
    arpStep();
}

void CClavier::arpStep() noexcept
{
    // With no key held, the step resets the clock and the step tables and sends every trigger off
    // instead of playing.
    if (nbListeArp == 0)
    {
        arpRestartClock();
        pasCourant = pasPrecedent = 0;
        TriggAllOnOff(0);
        return;
    }
    // In every-step update mode, each step flags the cycle end, so the next frame refreshes the
    // lists.
    finDeCycle = miseAJourListe == kUpdateEveryStep ? 1 : 0;
    int32_t silence = 0;
    if (modePas == 0)
    {
        pasCourant = pasPrecedent = 0;
        clearOnceIfWritten(kSortiePasA);
        clearOnceIfWritten(kSortiePasB);
    }
    else
    {
        pasPrecedent = pasCourant;
        // The clamp keeps the step index inside the tables even if pasCourant was left beyond
        // them.
        const auto step = static_cast<size_t>(std::clamp(pasCourant, 0, kArpStepTableSize - 1));
        // A nonzero silence entry still advances the pattern, but the step plays no note-on.
        silence = static_cast<int32_t>(tablePasSilence[step]);
        for (const int32_t type : {kSortiePasA, kSortiePasB})
        {
            if (utilisateurs_[static_cast<size_t>(type)].inUse)
            {
                // Each used step output holds the step's value as a constant across the whole
                // frame.
                std::fill_n(out(type), tailleTrame, type == kSortiePasA ? tablePasA[step] : tablePasB[step]);
                ecrit_[static_cast<size_t>(type)] = 1;
            }
            else
                clearOnceIfWritten(type);
        }
        // With no table length set, the step walk follows the key count; for example, three keys
        // give steps 0, 1, 2, 0, and so on.
        const int32_t bound = nbrPasTable > 0 ? nbrPasTable : nbListeArp;
        if (++pasCourant >= bound)
            pasCourant = 0;
        nbPasActifs = bound;
    }
    if (arpPoly)
        GestionArpPoly(silence);
    else
        GestionArpMono(silence);
}

// ---- Steps -----------------------------------------------------------------------------------------------

void CClavier::octaveUp() noexcept
{
    // The octave moves only after nbRepetitions calls; for example, with 2 repetitions over 2
    // octaves it goes 0, 0, 1, 1, 0, and each wrap to 0 flags a finished cycle.
    if (++compteurRepetitions < nbRepetitions)
        return;
    compteurRepetitions = 0;
    if (++octaveCourante > nbOctaves - 1)
    {
        octaveCourante = 0;
        finDeCycle = 1;
    }
}

void CClavier::octaveDown() noexcept
{
    // This mirrors octaveUp, wrapping from 0 to the top octave and flagging the cycle there.
    if (++compteurRepetitions < nbRepetitions)
        return;
    compteurRepetitions = 0;
    if (--octaveCourante < 0)
    {
        octaveCourante = nbOctaves - 1;
        finDeCycle = 1;
    }
}

// Moves the mono window on; true when it completed a cycle.
bool CClavier::windowAdvance() noexcept
{
    const int32_t n = nbListeArp;
    if (tailleFenetre == 1)
    {
        finFenetre = n - 1;
        debutFenetre = 0;
        return true;
    }
    bool cycle = false;
    // The window slides one key per pass; over five keys with a window of 2, offsets 1, 2 end at
    // keys 3, 4, and the next pass wraps to offset 0 ending at key 2, which counts as a cycle.
    ++decalageFenetre;
    finFenetre = decalageFenetre + tailleFenetre;
    if (finFenetre > n - 1)
    {
        decalageFenetre = 0;
        finFenetre = tailleFenetre;
        cycle = true;
    }
    debutFenetre = decalageFenetre;
    return cycle;
}

void CClavier::randomOctave(double r) noexcept
{
    if (++compteurRepetitions < nbRepetitions)
        return;
    compteurRepetitions = 0;
    // The draw is rounded to the nearest octave: with 3 octaves, r 0.6 gives 1.7, stored as 1.
    octaveCourante = static_cast<int32_t>((nbOctaves - 1) * r + 0.5);
    finDeCycle = 1;
}

// Each case moves arpPosition one step through the window of the chosen list, changes octave at
// whole cycles, and on restart first sets the position just outside the list so the first move
// lands on its edge.
void CClavier::GestionArpMono(int32_t silence) noexcept
{
    const int32_t n = nbListeArp;
    if (n < 1)
        return;
    if (tailleFenetre == 1)
    {
        finFenetre = n - 1;
        debutFenetre = 0;
    }
    const bool restart = arpRedemarrage != 0;
    const bool limit = nbrPasMotif > 0;
    switch (arpMode)
    {
    case kModeUp:
        if (restart)
        {
            octaveCourante = 0;
            compteurRepetitions = 0;
            arpPosition = -1;
            compteurPas = -1;
        }
        // Past the window end, the walk goes back to the window start; only when windowAdvance
        // reports a full cycle does the octave rise.
        if (++arpPosition > finFenetre)
        {
            const bool cycle = windowAdvance();
            arpPosition = debutFenetre;
            if (cycle)
                octaveUp();
        }
        // With a step limit of 3, the counter runs 0, 1, 2, and at 2 the pattern returns to its
        // start and flags the cycle end.
        if (limit && ++compteurPas >= nbrPasMotif - 1)
        {
            compteurRepetitions = 0;
            arpPosition = -1;
            compteurPas = -1;
            finDeCycle = 1;
        }
        break;
    case kModeDown:
        if (restart)
        {
            octaveCourante = 0;
            arpPosition = n;
            compteurRepetitions = 0;
            compteurPas = -1;
        }
        if (--arpPosition < debutFenetre)
        {
            const bool cycle = windowAdvance();
            arpPosition = finFenetre;
            if (cycle)
                octaveDown();
        }
        if (limit && ++compteurPas > nbrPasMotif - 1)
        {
            arpPosition = n;
            compteurRepetitions = 0;
            compteurPas = 0;
            finDeCycle = 1;
        }
        break;
    case kModeUpDown:
        if (restart)
        {
            octaveCourante = 0;
            compteurRepetitions = 0;
            directionDescendante = 0;
            arpPosition = -1;
            compteurPas = -1;
        }
        if (directionDescendante == 0)
        {
            if (++arpPosition > finFenetre)
            {
                directionDescendante = 1;
                // The descent starts one key below the window end; a window ending at key 0 or 1
                // has nothing to descend through, so it restarts ascending an octave up.
                arpPosition = finFenetre - 1;
                if (arpPosition < 1)
                {
                    directionDescendante = 0;
                    arpPosition = 0;
                    octaveUp();
                }
            }
        }
        else if (--arpPosition <= debutFenetre)
        {
            directionDescendante = 0;
            const bool cycle = windowAdvance();
            arpPosition = debutFenetre;
            if (cycle)
                octaveUp();
        }
        if (limit && ++compteurPas > nbrPasMotif - 1)
        {
            directionDescendante = 0;
            arpPosition = -1;
            compteurPas = 0;
            finDeCycle = 1;
        }
        break;
    default:
    {
        const double r = drawRandom();
        if (restart)
            compteurPas = -1;
        if (limit)
            arpPosition = n < 2 ? 0 : static_cast<int32_t>((n - 2) * r + 0.5) + 1;
        else
            arpPosition = static_cast<int32_t>((n - 1) * r + 0.5);
        if (restart)
            octaveCourante = nbOctaves - 1;
        else
            randomOctave(r);
        if (limit && ++compteurPas > nbrPasMotif - 1)
        {
            arpPosition = 0;
            compteurPas = 0;
            finDeCycle = 1;
        }
        break;
    }
    }
    arpRedemarrage = 0;

    // A position the pattern left outside the list (it shrank, or the step limit parked it) plays the nearest
    // key inside.
    const auto at = static_cast<size_t>(std::clamp(arpPosition, 0, n - 1));
    const bool played = arpOrdre == 1;
    // Twelve semitones per octave: key 60 on octave 2 plays 84.
    const int32_t note = (played ? listeArpJeu[at] : listeArpHauteur[at]) + kOctave * octaveCourante;
    noteArpMono = note;
    // The gate countdown is reloaded on every step, silenced or not.
    decompteMono = dureeGateTrames;
    if (silence == 0)
        GestionNoteOn(note, played ? listeArpJeuVelocite[at] : listeArpVelocite[at],
                      played ? listeArpJeuCanal[at] : listeArpCanal[at]);
}

// Maps one sequence character to a semitone offset: digits 0–9 give 0–9 and a, b, c give 10, 11,
// 12 (for example, 'b' gives 11); any other character gives 0.
int32_t CClavier::chordOffset(int32_t position) const noexcept
{
    // Characters past the sequence (an empty one) count as 0.
    if (position < 0 || position >= longueurSequence)
        return 0;
    const char c = sequenceAccords[static_cast<size_t>(position)];
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'c')
        return c - 'a' + 10;
    return 0;
}

// The position walks the chord sequence rather than the keys; each step plays every held key, in
// ascending order, shifted by that character's offset and the current octave.
void CClavier::GestionArpPoly(int32_t silence) noexcept
{
    const int32_t s = longueurSequence;
    const bool restart = arpRedemarrage != 0;
    const bool limit = nbrPasMotif > 0;
    switch (arpMode)
    {
    case kModeUp:
        if (restart)
        {
            octaveCourante = 0;
            compteurRepetitions = 0;
            arpPosition = -1;
            compteurPas = -1;
        }
        ++arpPosition;
        if (limit && ++compteurPas > nbrPasMotif - 1)
        {
            arpPosition = 0;
            compteurPas = 0;
        }
        // Past the last character, the walk restarts at the first one an octave up; an empty
        // sequence does this on every step.
        if (arpPosition > s - 1)
        {
            arpPosition = 0;
            octaveUp();
        }
        break;
    case kModeDown:
        if (restart)
        {
            octaveCourante = 0;
            arpPosition = s;
            compteurRepetitions = 0;
            compteurPas = -1;
        }
        if (--arpPosition < 0)
        {
            arpPosition = s - 1;
            octaveDown();
        }
        if (limit && ++compteurPas > nbrPasMotif - 1)
        {
            arpPosition = s - 1;
            compteurPas = 0;
        }
        break;
    case kModeUpDown:
        if (restart)
        {
            octaveCourante = 0;
            compteurRepetitions = 0;
            directionDescendante = 0;
            arpPosition = -1;
            compteurPas = -1;
        }
        if (directionDescendante == 0)
        {
            // The turn comes at the sequence's last character, and the descent resumes one below
            // it; a one-character sequence stays ascending and raises the octave each step.
            if (++arpPosition >= s)
            {
                directionDescendante = 1;
                arpPosition = s - 2;
                if (arpPosition < 0)
                {
                    directionDescendante = 0;
                    arpPosition = 0;
                    octaveUp();
                }
            }
        }
        else if (--arpPosition < 1)
        {
            directionDescendante = 0;
            arpPosition = 0;
            octaveUp();
        }
        if (limit && ++compteurPas > nbrPasMotif - 1)
        {
            directionDescendante = 0;
            arpPosition = 0;
            compteurPas = 0;
        }
        break;
    default:
    {
        const double r = drawRandom();
        if (restart)
            compteurPas = -1;
        // Over an empty sequence the drawn position may fall outside it, and chordOffset then
        // gives 0.
        arpPosition = static_cast<int32_t>((s - 1) * r + 0.5);
        if (restart)
            octaveCourante = nbOctaves - 1;
        else
            randomOctave(r);
        if (limit && ++compteurPas > nbrPasMotif - 1)
        {
            arpPosition = 0;
            compteurPas = 0;
        }
        break;
    }
    }
    arpRedemarrage = 0;

    // For example, sequence "047" at position 2 on octave 1 adds 19 to every key.
    const int32_t offset = chordOffset(arpPosition) + kOctave * octaveCourante;
    int32_t k = nbListeArp;
    if (modeDirect == 0)
        k = std::min(k, nbVoix / std::max(1, nbVoixParNoteArp));
    nbNotesArpPoly = k;
    for (int32_t i = 0; i < k; ++i)
    {
        const auto si = static_cast<size_t>(i);
        notesArpPoly[si] = listeArpHauteur[si] + offset;
        // Each slot takes its own per-key gate rather than the shared mono one.
        decomptePoly[si] = dureeGateTramesNote[si];
        if (silence == 0)
            GestionNoteOn(notesArpPoly[si], listeArpVelocite[si], listeArpCanal[si]);
    }
}

} // namespace velto
