// CLecteur — the sample-table player.
#include "extra-modules/sample_player.h"

#include "dsp/shared_state.h"
#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace velto
{

namespace
{

// Counts players that have been constructed and not yet destroyed, for instanceCount.
InstanceCounter sCptInstance;

constexpr float kSemitone = 1.0594631f;    // pitch inputs are applied as kSemitone^semitones
constexpr float kFrequenceMin = 0.1f;      // Hz
constexpr float kFrequenceMax = 16000.0f;  // Hz
constexpr float kFrequenceDefaut = 261.0f; // programmed and root frequency after a restart
constexpr double kPitchTimeMs = 1.0;       // pitch smoothing
constexpr double kNiveauTimeMs = 50.0;     // level smoothing
constexpr float kTriggerLevel = 0.4f;      // a trigger sum above this starts the table

} // namespace

CLecteur::CLecteur()
{
    sCptInstance.increment();
    EntreePitch.clear(&SortieNeutre);
    EntreeTrigger.clear(&SortieNeutre);
}

CLecteur::~CLecteur()
{
    sCptInstance.decrement();
}

int64_t CLecteur::instanceCount() noexcept
{
    return sCptInstance.value();
}

int32_t CLecteur::Init(float sampleRate, int32_t index)
{
    // FlagInit stays 0 until the very end, so Traitement and PlaySample do nothing on a
    // half-initialised player or after a failed allocation.
    FlagInit = 0;
    // The frame length is the fixed kFrameLength; Init takes no block size.
    TailleTrame = kFrameLength;
    IndexInstance = index;
    TableChargee = 0;
    for (Slot& slot : Slots)
        slot = Slot{};
    SlotCourant = 0;
    PremierChargement = 1;
    OneShot = 1;
    EnLecture = 0;
    RenduExterne = 0;
    NbrRendu = TailleTrame;
    // ChgtFreq runs after TailleTrame is set because the per-frame pitch coefficient depends on
    // it.
    ChgtFreq(sampleRate);
    try
    {
        const auto n = static_cast<size_t>(TailleTrame);
        BufferPitch.assign(n, 0.0f);
        for (size_t k = 0; k < Sorties.size(); ++k)
            BufferSorties[k].assign(n, 0.0f);
        BufferNeutre.assign(n, 0.0f);
        ValeurTrigger.assign(1, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        // Fin frees whatever was allocated and leaves FlagInit at 0; the caller sees 1.
        Fin();
        return 1;
    }
    Pitch = SemitonePort{};
    Pitch.buffer = BufferPitch.data();
    for (size_t k = 0; k < Sorties.size(); ++k)
    {
        initEchange(Sorties[k], kTypeSortieSignal, kCadenceSample, kFormatNone, BufferSorties[k].data());
        UtilisateursSortie[k] = 0;
    }
    initEchange(SortieNeutre, kTypeSortieSignal, kCadenceSample, kFormatNone, BufferNeutre.data());
    EntreePitch.clear(&SortieNeutre);
    EntreeTrigger.clear(&SortieNeutre);
    DemarragePending = 0;
    SourceSynchro = nullptr;
    users_.reset();
    ReInitPending = 0;
    // Resets the playback state; its FlagActif = 0 becomes the starting on/off state.
    ReInitialisation();
    FlagSynchro = 0;
    Reverse = 0;
    PositionDepart = 0.0f;
    FacteurAccord = 1.0f;
    // Level and target both start at 0, so the player stays silent until SetTableSample sets both
    // to 1.
    Niveau = 0.0f;
    NiveauCible = 0.0f;
    FlagInit = 1;
    return 0;
}

void CLecteur::ChgtFreq(float sampleRate) noexcept
{
    FreqEch = sampleRate;
    FreqEchMs = sampleRate / 1000.0f;
    PeriodeEch = 1.0f / sampleRate;
    // The pitch coefficient comes in a per-sample form and a per-frame form for
    // gatherSemitonePort. The level is smoothed once per sample in TraitementEchantillons, hence a
    // step of 1.
    CoeffPitchEch = smoothingCoefficient(FreqEchMs, kPitchTimeMs, 1);
    CoeffPitchTrame = smoothingCoefficient(FreqEchMs, kPitchTimeMs, TailleTrame);
    CoeffNiveau = smoothingCoefficient(FreqEchMs, kNiveauTimeMs, 1);
}

void CLecteur::Fin()
{
    BufferPitch = {};
    for (auto& buffer : BufferSorties)
        buffer = {};
    BufferNeutre = {};
    ValeurTrigger = {};
    for (Slot& slot : Slots)
        slot = Slot{};
    for (stEchangeAudio& record : Sorties)
        record.signal = nullptr;
    SortieNeutre.signal = nullptr;
    Pitch.buffer = nullptr;
    TableChargee = 0;
    FlagInit = 0;
}

void CLecteur::ReInitialisation() noexcept
{
    if (!ValeurTrigger.empty())
        ValeurTrigger[0] = 0.0f;
    for (auto& buffer : BufferSorties)
        std::fill(buffer.begin(), buffer.end(), 0.0f);
    Pas = 0.0f;
    // Root and programmed frequency are equal, so Pas is 1 (the table's own speed) until one of
    // them changes.
    FrequenceRacine = kFrequenceDefaut;
    FrequenceProgrammee = kFrequenceDefaut;
    FrequenceTravail = 1.0;
    InverseFrequenceTravail = 1.0;
    Inactif = 1;
    FlagActif = 0;
    Position = 0.0f;
}

stEchangeAudio* CLecteur::GetStructureEchangeSortie(int32_t out) noexcept
{
    stEchangeAudio* record = nullptr;
    // The third output of the player was never given a buffer: it is not handed out.
    if (out == kSortieGauche || out == kSortieDroite)
    {
        ++UtilisateursSortie[static_cast<size_t>(out)];
        record = &Sorties[static_cast<size_t>(out)];
    }
    // Every request, even one that answers null, takes a user and asks for a reset at the next
    // frame that finds the player unused.
    users_.take();
    ReInitPending = 1;
    return record;
}

void CLecteur::LibereStructureEchangeSortie(int32_t out) noexcept
{
    if (out == kSortieGauche || out == kSortieDroite)
    {
        int32_t& users = UtilisateursSortie[static_cast<size_t>(out)];
        // The count never goes below 0. When the last user of an output leaves, its buffer is
        // cleared.
        users = std::max(users - 1, 0);
        if (users == 0)
            std::fill(BufferSorties[static_cast<size_t>(out)].begin(),
                      BufferSorties[static_cast<size_t>(out)].end(), 0.0f);
    }
    users_.release();
    // When the player loses its last user, the playback state is reset, but the on/off flag saved
    // around ReInitialisation survives.
    if (users_.users == 0)
    {
        const int32_t actif = FlagActif;
        ReInitialisation();
        FlagActif = actif;
    }
}

int32_t CLecteur::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t,
                                   int32_t) noexcept
{
    if (port == kPortSynchro)
    {
        // Only a sync-type output is kept as the synchronisation source; anything else clears it.
        SourceSynchro = (source != nullptr && source->typeSortie == kTypeSortieSync) ? source : nullptr;
        return 0;
    }
    if (port != kPortTrigger && port != kPortPitch)
        return 0;
    if (source == nullptr || source->signal == nullptr)
        return 1; // nothing to read from
    // A full list answers 1 on both ports, the trigger list included.
    return port == kPortTrigger ? EntreeTrigger.connect(source, id, 0, 0)
                                : EntreePitch.connect(source, id, 0, 0);
}

void CLecteur::AmountConnectionEntree(int32_t id, int32_t port, int32_t, float amount) noexcept
{
    // Only the pitch port takes an amount; calls for other ports are ignored.
    if (port == kPortPitch)
        EntreePitch.setAmount(id, amount);
}

void CLecteur::DeconnectionEntree(int32_t port, int32_t id) noexcept
{
    if (port == kPortSynchro)
        SourceSynchro = nullptr;
    else if (port == kPortTrigger)
        EntreeTrigger.disconnect(id);
    else if (port == kPortPitch)
        EntreePitch.disconnect(id);
}

void CLecteur::Actif(int32_t on) noexcept
{
    if (FlagInit != 0)
    {
        // Switching on jumps the level to its target instead of ramping, and switching off clears
        // both outputs. Only the exact values 0 and 1 count as transitions, and before Init only
        // the flag changes.
        if (FlagActif == 0 && on == 1)
            Niveau = NiveauCible;
        else if (FlagActif == 1 && on == 0)
            for (auto& buffer : BufferSorties)
                std::fill(buffer.begin(), buffer.end(), 0.0f);
    }
    FlagActif = on;
}

void CLecteur::SetPosRevers(float start, int32_t reverse) noexcept
{
    PositionDepart = start;
    Reverse = reverse;
}

void CLecteur::fillSlot(Slot& slot, const float* source, int32_t count, int32_t stereo) noexcept
{
    // Stereo sources are interleaved L,R and split into nbrFrames pairs, so an odd count drops its
    // final sample (7 samples give 3 frames). Mono copies all count samples, and the slot arrays
    // must already hold that many.
    slot.stereo = stereo;
    if (stereo != 0)
    {
        for (int32_t i = 0; i < slot.nbrFrames; ++i)
        {
            slot.gauche[static_cast<size_t>(i)] = source[2 * i];
            slot.droite[static_cast<size_t>(i)] = source[2 * i + 1];
        }
    }
    else
    {
        std::copy(source, source + count, slot.gauche.begin());
    }
}

void CLecteur::SetTableSample(const float* source, int32_t count, int32_t stereo, float sampleRate,
                              float rootFrequency, int32_t oneShot, int32_t state)
{
    Niveau = 1.0f;
    NiveauCible = 1.0f;
    if (rootFrequency >= 0.0f)
        FrequenceRacine = rootFrequency;
    stereo = stereo != 0 ? 1 : 0;
    // A stereo count of 1000 gives 500 frames; a stereo count of 1 gives 0.
    const int32_t frames = stereo != 0 ? count / 2 : count;
    // A missing table, or a stereo table of a single sample (no whole frame), plays as an empty one.
    if (count < 1 || source == nullptr || frames < 1)
    {
        Slot& slot = Slots[static_cast<size_t>(SlotCourant)];
        TableChargee = 0;
        OneShot = 1;
        slot.etat = -1;
        slot.frequenceEch = -1.0f;
        return;
    }
    OneShot = oneShot;
    Slot* target = &Slots[static_cast<size_t>(SlotCourant)];
    // Refilled in place only when the table has the same layout as well as the same count: a different
    // channel layout needs arrays of another length.
    if (count != target->nbrEchantillons || stereo != target->stereo || target->gauche.empty())
    {
        // A table of a new size or layout goes into the next slot in rotation (slot 0 on the first
        // load), and the current slot is only replaced once the allocation succeeds.
        const int32_t next = PremierChargement != 0 ? 0 : (SlotCourant + 1) % kSlotCount;
        Slot& slot = Slots[static_cast<size_t>(next)];
        slot.gauche = {};
        slot.droite = {};
        try
        {
            slot.gauche.assign(static_cast<size_t>(frames), 0.0f);
            // The right array is allocated even for mono, with the same length.
            slot.droite.assign(static_cast<size_t>(frames), 0.0f);
        }
        catch (const std::bad_alloc&)
        {
            // On failure the new slot is emptied and SlotCourant still names the old one, but
            // TableChargee = 0 silences playback.
            slot = Slot{};
            TableChargee = 0;
            return;
        }
        slot.nbrEchantillons = count;
        slot.nbrFrames = frames;
        slot.indexDernier = frames - 1;
        PremierChargement = 0;
        SlotCourant = next;
        target = &slot;
    }
    // A same-size refill writes into the slot that is currently selected for playback.
    fillSlot(*target, source, count, stereo);
    target->etat = state;
    target->frequenceEch = sampleRate;
    // Playback restarts at frame 0. The cached frequency is set to 1 so that the next
    // TraitementParametre sees a change and recomputes Pas against the new root, unless the
    // working frequency is itself 1 Hz.
    Position = 0.0f;
    FrequenceTravail = 1.0;
    InverseFrequenceTravail = 1.0;
    TableChargee = 1;
}

int32_t CLecteur::GetTableStatut() const noexcept
{
    const Slot& slot = Slots[static_cast<size_t>(SlotCourant)];
    // Answers −1 when the current slot has no storage; a table loaded empty also reads −1, through
    // etat.
    return slot.gauche.empty() ? -1 : slot.etat;
}

float CLecteur::GetTableFrequence() const noexcept
{
    const Slot& slot = Slots[static_cast<size_t>(SlotCourant)];
    return slot.gauche.empty() ? -1.0f : slot.frequenceEch;
}

void CLecteur::Traitement() noexcept
{
    if (FlagInit == 0)
        return; // no buffers before Init or after Fin
    if (users_.inUse == 0)
    {
        if (ReInitPending != 0)
        {
            ReInitialisation();
            ReInitPending = 0;
        }
        return;
    }
    // An off player leaves its outputs as Actif left them, which is cleared after switching off.
    if (FlagActif == 0)
        return;
    // Trigger and pitch are gathered before rendering, so a trigger starts the table within the
    // same frame.
    TraitementModulation();
    TraitementEchantillons(BufferSorties[0].data(), BufferSorties[1].data(), TailleTrame);
}

int32_t CLecteur::PlaySample(float* left, float* right, int32_t count) noexcept
{
    // Returns EnLecture, which is 1 while a one-shot is sounding.
    if (FlagInit == 0 || left == nullptr || count < 1)
        return EnLecture;
    // The render goes straight to the caller's buffers; the output records stay on the player's own
    // buffers, so a later frame never writes into memory the caller may have released.
    RenduExterne = 1;
    NbrRendu = count;
    // A null right buffer renders both channels into left, and the write order in
    // TraitementEchantillons leaves the left channel there.
    TraitementEchantillons(left, right != nullptr ? right : left, count);
    // Intended: until a one-shot has ended, later frames keep copying a mono table to the right output.
    if (OneShot != 0 && EnLecture == 0)
    {
        RenduExterne = 0;
        NbrRendu = TailleTrame;
    }
    return EnLecture;
}

void CLecteur::TraitementModulation() noexcept
{
    // The sum of the trigger sources' first values, read once per frame.
    ValeurTrigger[0] = sumFirstValues(EntreeTrigger.entries.data(), EntreeTrigger.count);
    // Intended: the trigger is a level, not an edge: a one-shot restarts at every frame while it is held.
    if (ValeurTrigger[0] > kTriggerLevel)
        DemarragePending = 1;
    // Fills Pitch, either as one block value or as a per-sample buffer; TraitementParametre reads
    // it.
    gatherSemitonePort(EntreePitch.entries.data(), EntreePitch.count, Pitch, TailleTrame, CoeffPitchEch,
                       CoeffPitchTrame, false);
}

void CLecteur::TraitementParametre(int32_t sample) noexcept
{
    EchantillonCourant = sample;
    // A caller's render may be longer than a frame: its later samples read the frame's last pitch value.
    const float pitch = Pitch.perSample != 0 ? Pitch.buffer[std::min(sample, TailleTrame - 1)] : Pitch.block;
    // Programmed 261 Hz with pitch +12 gives 261·1.0594631^12 ≈ 522 Hz. With root 261 and
    // FacteurAccord 1, Pas is then about 2, an octave up.
    float f = FrequenceProgrammee;
    if (pitch != 0.0f)
        f *= std::pow(kSemitone, pitch);
    // The clamp holds the working frequency to 0.1–16000 Hz, so Pas stays finite and positive for
    // any nonzero root.
    f = std::clamp(f * FacteurAccord, kFrequenceMin, kFrequenceMax);
    // Pas and the inverse are recomputed only on a change, so a steady pitch costs no division per
    // sample.
    if (static_cast<double>(f) != FrequenceTravail)
    {
        FrequenceTravail = static_cast<double>(f);
        InverseFrequenceTravail = 1.0 / FrequenceTravail;
        // A root frequency of 0 falls back to a step of 1.
        Pas = FrequenceRacine == 0.0f ? 1.0f : f / FrequenceRacine;
    }
}

void CLecteur::TraitementEchantillons(float* left, float* right, int32_t count) noexcept
{
    const Slot& slot = Slots[static_cast<size_t>(SlotCourant)];
    if (TableChargee == 0 || slot.gauche.empty())
    {
        std::fill(left, left + count, 0.0f);
        std::fill(right, right + count, 0.0f);
        return;
    }
    const float* tableL = slot.gauche.data();
    const float* tableR = (slot.stereo != 0 && !slot.droite.empty()) ? slot.droite.data() : nullptr;
    const int32_t frames = slot.nbrFrames;
    const int32_t last = slot.indexDernier;
    const auto lastF = static_cast<float>(last);
    const auto framesF = static_cast<float>(frames);

    if (OneShot != 0)
    {
        // A one-shot that has run off its end stays silent until a trigger sets DemarragePending;
        // in loop mode this branch never reads the flag.
        if (DemarragePending == 0)
        {
            if ((Reverse == 0 && Position >= lastF) || (Reverse != 0 && Position <= 0.0f))
            {
                std::fill(left, left + count, 0.0f);
                std::fill(right, right + count, 0.0f);
                return;
            }
        }
        else
        {
            // The start fraction is held within the table.
            const float start = std::clamp(PositionDepart, 0.0f, 1.0f);
            // The start is truncated to a whole frame: with last 999 and start 0.25, 249.75
            // becomes 249, or 750 when reversed.
            auto pos = static_cast<float>(static_cast<int32_t>(start * lastF));
            Position = Reverse != 0 ? lastF - pos : pos;
            DemarragePending = 0;
            EnLecture = 1;
        }
    }

    bool ended = false;
    for (int32_t i = 0; i < count; ++i)
    {
        // Parameters are updated once per call, or at every sample when the pitch is per-sample.
        if (i == 0 || Pitch.perSample != 0)
            TraitementParametre(i);
        // The level ramps at every sample, including after a one-shot has ended.
        Niveau += CoeffNiveau * (NiveauCible - Niveau);
        if (ended)
        {
            right[i] = 0.0f;
            left[i] = 0.0f;
            continue;
        }
        // Linear interpolation: Position 10.25 reads 0.75·T[10] + 0.25·T[11].
        auto j = static_cast<int32_t>(Position);
        const float t = Position - static_cast<float>(j);
        // No guard point: past the last frame a loop reads the first frame, a one-shot holds the last.
        if (j > last)
            j = OneShot != 0 ? last : 0;
        if (j < 0)
            j = 0;
        // From the last frame, a loop interpolates toward frame 0 and a one-shot toward itself.
        const int32_t next = j < last ? j + 1 : (OneShot != 0 ? last : 0);
        const float l = (tableL[j] * (1.0f - t) + tableL[next] * t) * Niveau;
        float r = 0.0f;
        if (tableR != nullptr)
            r = (tableR[j] * (1.0f - t) + tableR[next] * t) * Niveau;
        else if (RenduExterne != 0)
            r = l;
        // Right first: a caller that gave one buffer for both channels keeps the left channel.
        right[i] = r;
        left[i] = l;

        if (Reverse == 0)
        {
            Position += Pas;
            // A forward one-shot ends when Position reaches the last frame, and the rest of the
            // call is silent.
            if (Position >= lastF)
            {
                if (OneShot != 0)
                {
                    EnLecture = 0;
                    ended = true;
                }
                else
                {
                    // Whole table lengths are removed: with 1000 frames, 1001.5 becomes 1.5, while
                    // 999.5 stays and interpolates from frame 999 toward frame 0.
                    Position -= framesF * std::trunc(Position / framesF);
                }
            }
        }
        else
        {
            Position -= Pas;
            // With 1000 frames, −0.5 becomes 999.5, and exactly 0 becomes 1000, which the fold
            // above reads as frame 0.
            if (Position <= 0.0f)
            {
                if (OneShot != 0)
                {
                    EnLecture = 0;
                    ended = true;
                }
                else
                {
                    // Whole table lengths, enough to land above 0 (computed, not looped: a huge step
                    // cannot stall the frame).
                    Position += framesF * (std::floor(-Position / framesF) + 1.0f);
                }
            }
        }
    }
    // Flushed once per call because the level can decay toward 0 into denormals.
    FlushDenormalFloat(&Niveau);
}

} // namespace velto
