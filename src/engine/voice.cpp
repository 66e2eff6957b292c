// CSem — life cycle, frame order and activity of one voice.
#include "engine/voice.h"

#include "dsp/shared_state.h"

namespace velto
{

namespace
{

InstanceCounter sCptInstance;

constexpr float kReferenceInitiale = 261.62f; // Hz
constexpr int32_t kRangeInitial = 3;
constexpr float kCoarseInitial = 0.5f;
constexpr float kFineInitial = 1.0f;

// The LFO options every voice initialises its LFOs with.
constexpr int32_t kLfoVersionTriangle = 1;
constexpr int32_t kLfoVersionSinus = 1;
constexpr int32_t kLfoVersionAleatoire = 0;
constexpr int32_t kLfoVersionLargeur = 0;

} // namespace

CSem::CSem()
{
    sCptInstance.increment();
}

CSem::~CSem()
{
    sCptInstance.decrement();
}

int64_t CSem::instanceCount() noexcept
{
    return sCptInstance.value();
}

int32_t CSem::Init(float sampleRate, float /*voicePosition*/, const stTable* sine, const stTable* atan,
                   const stTable* pow96, const stTable* /*pow48*/)
{
    nbrEchTraitement = kFrameLength;
    for (int32_t i = 0; i < kNbrOscillateurs; ++i)
    {
        oscillateur(i).Init(sampleRate, i + 1, sine);
        rangeOsc[static_cast<size_t>(i)] = kRangeInitial;
        coarseOsc[static_cast<size_t>(i)] = kCoarseInitial;
        fineOsc[static_cast<size_t>(i)] = kFineInitial;
    }
    nbrEchTraitement = oscillateur(0).GetNbrEchTraitement();

    for (CEnveloppe& e : enveloppes_)
        e.Init(sampleRate, nbrEchTraitement);
    filtreDynamique_.Init(sampleRate, nbrEchTraitement, atan, pow96);
    filtreDynamique12db_.Init(sampleRate, nbrEchTraitement, atan, pow96);
    filtreFormant_.Init(sampleRate, nbrEchTraitement);
    for (CVca1& v : vca1_)
        v.Init(sampleRate, nbrEchTraitement);
    for (CVca3& v : vca3_)
        v.Init(sampleRate, nbrEchTraitement);
    for (CLfo& l : lfos_)
        l.Init(sampleRate, sine, nbrEchTraitement, kLfoVersionTriangle, kLfoVersionSinus,
               kLfoVersionAleatoire, kLfoVersionLargeur);

    drawVoiceRandom();

    facteurVariation = 1.0f;
    tuneGeneral = 1.0f;
    tuneLayer = 1.0f;
    frequenceReference = kReferenceInitiale;

    actif = 0;
    actifTrame = 0;
    activitePermanente = 0;
    verrouActivitePermanente = 0;
    restartAfterLfos = 0;
    enveloppeVivante = 0;
    return 0;
}

void CSem::ChgtFreq(float sampleRate) noexcept
{
    for (COscillateur& o : oscillateurs_)
        o.ChgtFreq(sampleRate);
    for (CEnveloppe& e : enveloppes_)
        e.ChgtFreq(sampleRate);
    filtreDynamique_.ChgtFreq(sampleRate);
    filtreDynamique12db_.ChgtFreq(sampleRate);
    filtreFormant_.ChgtFreq(sampleRate);
    for (CVca1& v : vca1_)
        v.ChgtFreq(sampleRate);
    for (CVca3& v : vca3_)
        v.ChgtFreq(sampleRate);
    for (CLfo& l : lfos_)
        l.ChgtFreq(sampleRate);
}

void CSem::Fin() noexcept
{
    for (COscillateur& o : oscillateurs_)
        o.Fin();
    filtreDynamique_.Fin();
    filtreDynamique12db_.Fin();
    filtreFormant_.Fin();
    for (CEnveloppe& e : enveloppes_)
        e.Fin();
    for (CVca1& v : vca1_)
        v.Fin();
    for (CVca3& v : vca3_)
        v.Fin();
    for (CLfo& l : lfos_)
        l.Fin();
}

int32_t CSem::GetNbrEchTraitement() const noexcept
{
    return oscillateurs_[0].GetNbrEchTraitement();
}

void CSem::Restart() noexcept
{
    filtreDynamique_.Restart();
    filtreDynamique12db_.Restart();
    filtreFormant_.Restart();
    for (CEnveloppe& e : enveloppes_)
        e.Restart();
    // A voice kept active starts afresh as well, so that its modules take their settings at once, as on any
    // voice that starts, instead of gliding from the last program's under the first note. It starts once its
    // LFOs have run in the frame: a module that reads its modulation as it starts (the formant filter's
    // vowel) would otherwise take the output they had before, or none after a start-up, and glide from it.
    ActivationSEM(0);
    // The oscillators start a new cycle at their random start phase, as in a voice that has never sounded.
    // Kept running, they would meet the new program in whatever phase relation the last program's notes left
    // them: two oscillators an octave apart there, in unison here, would then add or cancel by chance, and a
    // note's level would depend on how long the last notes had sounded. The second one's sync follower starts
    // again with them, as in a new voice: restarted oscillators fill their FIFOs ahead once more, which would
    // move a kept follower's read of the first one's marks by a frame at every restart, so a hard-synced
    // sound would change with each program load, even a load of the same program.
    for (COscillateur& o : oscillateurs_)
    {
        o.ReInitialisation();
        o.restartSyncFollower();
    }
    restartAfterLfos = activitePermanente;
}

int32_t CSem::TraitementEnveloppes() noexcept
{
    enveloppeVivante = 0;
    const int32_t etat = enveloppe(0).Traitement();
    if (etat != CEnveloppe::kEtatFini && etat != CEnveloppe::kEtatOff)
        enveloppeVivante = 1;
    for (int32_t k = 1; k < kNbrEnveloppes; ++k)
        enveloppe(k).Traitement();

    if (activitePermanente != 0)
        return enveloppeVivante;
    if (enveloppeVivante == 1)
    {
        ActivationSEM(1);
    }
    else if (actif != 0)
    {
        for (CEnveloppe& e : enveloppes_)
            e.SetInActif(1);
        ActivationSEM(0);
    }
    return enveloppeVivante;
}

void CSem::Traitement() noexcept
{
    for (CLfo& l : lfos_)
        l.Traitement();
    TraitementSansLFO();
}

void CSem::TraitementLFO(int32_t k) noexcept
{
    if (k >= 0 && k < kNbrLfo)
        lfo(k).Traitement();
}

void CSem::TraitementSansLFO() noexcept
{
    TraitementAvantFiltre();
    if (CFiltreDynamique* filter = FiltreDeLaTrame())
        filter->Traitement();
    TraitementApresFiltre();
}

void CSem::startAfterRestart() noexcept
{
    if (restartAfterLfos != 0)
    {
        restartAfterLfos = 0;
        if (activitePermanente != 0)
            ActivationSEM(1);
    }
}

bool CSem::warmsUp() const noexcept
{
    return restartAfterLfos != 0 && activitePermanente != 0 && filtreFormant_.OnOff() != 0 &&
           filtreFormant_.modulated();
}

void CSem::formantAhead(int32_t frames) noexcept
{
    if (restartAfterLfos != 0)
    {
        startAfterRestart();
        filtreFormant_.beginAhead();
    }
    filtreFormant_.glideAhead(frames);
}

void CSem::formantAheadDone() noexcept
{
    filtreFormant_.endAhead();
}

void CSem::TraitementAvantFiltre() noexcept
{
    startAfterRestart();
    if (actifTrame != 0)
        for (COscillateur& o : oscillateurs_)
            if (o.OnOff() != 0)
                o.Traitement();
}

CFiltreDynamique* CSem::FiltreDeLaTrame() noexcept
{
    return actifTrame != 0 && filtreDynamique_.OnOff() != 0 ? &filtreDynamique_ : nullptr;
}

void CSem::TraitementApresFiltre() noexcept
{
    if (actifTrame != 0)
    {
        if (filtreDynamique12db_.OnOff() != 0)
            filtreDynamique12db_.Traitement();
        if (filtreFormant_.OnOff() != 0)
            filtreFormant_.Traitement();
        for (CVca3& v : vca3_)
            if (v.OnOff() != 0)
                v.Traitement();
        for (CVca1& v : vca1_)
            if (v.OnOff() != 0)
                v.Traitement();
    }
    actifTrame = actif;
}

void CSem::ActivationSEM(int32_t on) noexcept
{
    const int32_t value = on != 0 ? 1 : 0;
    if (actif != value)
    {
        for (COscillateur& o : oscillateurs_)
            o.Actif(value);
        filtreDynamique_.Actif(value);
        filtreDynamique12db_.Actif(value);
        filtreFormant_.Actif(value);
        for (CVca1& v : vca1_)
            v.Actif(value);
        for (CVca3& v : vca3_)
            v.Actif(value);
    }
    actif = value;
    if (value != 0)
        actifTrame = 1;
}

void CSem::ActivitePermanente(int32_t on) noexcept
{
    if (verrouActivitePermanente != 0)
        return;
    activitePermanente = on;
    ActivationSEM(on);
}

void CSem::InitActivitePermanente(int32_t on) noexcept
{
    verrouActivitePermanente = on;
    activitePermanente = on;
    ActivationSEM(on);
}

void CSem::StopEnveloppes() noexcept
{
    for (CEnveloppe& e : enveloppes_)
        e.NoteOff();
}

void CSem::ForceReleaseEnveloppesOff() noexcept
{
    for (CEnveloppe& e : enveloppes_)
        e.ForceOff();
}

void CSem::ReleaseOn(int32_t on) noexcept
{
    for (CEnveloppe& e : enveloppes_)
        e.ReleaseOn(on);
}

} // namespace velto
