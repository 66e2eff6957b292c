#include "engine/engine.h"
#include "dsp/constants.h"

#include "dsp/signal_utils.h"
#include "engine/engine_parts.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <thread>

namespace velto
{

namespace
{
constexpr float kBalanceTimeMs = 1.0f;    // balance smoothing, per frame
constexpr float kStickSlowTimeMs = 50.0f; // stick smoothing, per sample
constexpr float kStickFastTimeMs = 10.0f;
// 80 dB above full scale: no sound the instrument makes comes near, and a state that has run away goes far
// beyond it within a frame or two.
constexpr float kRunawayLevel = 1.0e4f;
// How far a restart runs a kept voice's modulation ahead: six times the formant glides' 50 ms, after which
// they keep under 2 % of where they started.
constexpr float kWarmUpMs = 300.0f;
// The frames the LFOs run ahead in one go before the formant glides follow them (at most a frame length: an
// LFO keeps each frame's value in a sample of its outputs); its inputs are read once in them.
constexpr int32_t kWarmUpStepFrames = 16;

void clear(float* out, int32_t n) noexcept
{
    if (out && n > 0)
        std::fill_n(out, n, 0.0f);
}
} // namespace

CAlgoVarn::CAlgoVarn() : parts_(std::make_unique<EngineParts>())
{
    parts_->activity.context = this;
    parts_->activity.activitePermanente = [](void* self, int32_t voice, int32_t on)
    { static_cast<CAlgoVarn*>(self)->voiceAt(voice).ActivitePermanente(on); };
    initEchange(silence_, kTypeSortieSignal, kCadenceTrame, kFormatNone, silenceBuffer_.data());
}

CAlgoVarn::~CAlgoVarn() = default;

CAlgoVarn::AudioSession::AudioSession(CAlgoVarn& engine) noexcept : engine_(engine)
{
    if (!engine.engineLock_.try_lock())
        return;
    held_ = true;
    engine.processing_.store(true, std::memory_order_release);
    engine.sessionThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    engine.lastSession_.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                              std::memory_order_release);
    engine.enterHold();
}

CAlgoVarn::AudioSession::~AudioSession()
{
    if (!held_)
        return;
    engine_.leaveHold();
    engine_.engineLock_.unlock();
}

void CAlgoVarn::enterHold() noexcept
{
    if (holdDepth_++ != 0)
        return;
    holder_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    applyCommands();
}

void CAlgoVarn::leaveHold() noexcept
{
    if (--holdDepth_ != 0)
        return;
    publishReads();
    holder_.store(std::thread::id{}, std::memory_order_relaxed);
}

void CAlgoVarn::applyCommands() noexcept
{
    if (!commands_.empty())
        commands_.apply(*this);
}

void CAlgoVarn::publishReads() noexcept
{
    static_assert(kKeyCount == kMidiNoteCount);
    std::array<uint32_t, kKeyCount / 32> held{};
    if (pret)
        parts_->claviers.keyboard().heldKeys(held);
    bool changed = false;
    for (size_t word = 0; word < held.size(); ++word)
        changed |= notesHeld_[word].exchange(held[word], std::memory_order_acq_rel) != held[word];
    // The editor may have taken the signal of a note while its frame rendered, and read the notes of
    // before: tell it again now that they can be read.
    if (changed)
        clavierGUIChange.store(1, std::memory_order_release);
    tempsCourant_.store(pret ? parts_->masque.GetTempsCourant() : 0.0f, std::memory_order_release);
}

bool CAlgoVarn::processingCallsCome() const noexcept
{
    const auto since =
        std::chrono::steady_clock::duration(std::chrono::steady_clock::now().time_since_epoch().count() -
                                            lastSession_.load(std::memory_order_acquire));
    return processing_.load(std::memory_order_acquire) && since < kDrainPatience;
}

void CAlgoVarn::awaitRoom(uint32_t calls) const
{
    if (heldHere() || processesHere())
        return;
    const uint32_t most = kEngineCommandSlots - std::min(calls, kEngineCommandSlots);
    while (commands_.size() > most && processingCallsCome())
        std::this_thread::sleep_for(kDrainPoll);
}

void CAlgoVarn::StartProcessing()
{
    const EngineHold hold(*this); // what a call before it queued goes first
    lastSession_.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                       std::memory_order_release);
    processing_.store(true, std::memory_order_release);
}

void CAlgoVarn::EndProcessing()
{
    const EngineHold hold(*this); // applies the queue
    processing_.store(false, std::memory_order_release);
}

CSem& CAlgoVarn::voiceAt(int32_t voice) noexcept
{
    return parts_->voices[static_cast<size_t>(voice)];
}

void CAlgoVarn::Init(float fs)
{
    const EngineHold hold(*this);
    initLocked(fs);
}

void CAlgoVarn::initLocked(float fs)
{
    EngineParts& p = *parts_;
    if (pret)
    {
        // A second start-up begins from scratch: the keyboards let go of their notes before they are rebuilt.
        allNotesOff();
        restartLocked();
        finLocked();
    }
    chgtFreqLocked(fs);

    clavierGUIChange.store(0, std::memory_order_release);
    indexEcritureNote = 0;
    indexLectureNote = 0;
    std::fill(std::begin(numeroNote), std::end(numeroNote), -1);
    std::fill(std::begin(velociteNote), std::end(velociteNote), 0);
    std::fill(std::begin(canalNote), std::end(canalNote), -1);

    const stTable* sine = p.tables.GetPtrTable(0);
    const stTable* atan = p.tables.GetPtrTable(1);
    const stTable* pow96 = p.tables.GetPtrTable(4);
    const stTable* pow48 = p.tables.GetPtrTable(3);
    for (int32_t v = 0; v < kVoiceCount; ++v)
    {
        voiceAt(v).Init(fs, static_cast<float>(v) / 16.0f, sine, atan, pow96, pow48);
        actifVoie[static_cast<size_t>(v)] = 0;
    }
    stickCibleVert = stickVert = stickCibleHor = stickHor = 0.5f;
    longueurTrame = voiceAt(0).GetNbrEchTraitement();

    p.claviers.Init(fs, longueurTrame, &p.activity, nullptr, 0);
    p.noise.Init(fs, longueurTrame);
    p.noise.SetNewFilter(1, 1);
    p.masque.Init(fs, longueurTrame);
    masqueStartNote = -1;
    p.masque.SetTypeTempo(14);

    typeJeux = 4;
    nbrJeux = 1;
    clavierJeux = -1;
    lfoMono.fill(0);
    resetVoiceSetterStates();

    eqOn = 0;
    etageOn.fill(0);
    etageFiltre.fill(0);
    for (int32_t side = 0; side < 2; ++side)
    {
        for (int32_t stage = 0; stage < 2; ++stage)
        {
            CFiltrage12dB& f = p.eq[static_cast<size_t>(stage)][static_cast<size_t>(side)];
            f.Init(fs, longueurTrame);
            f.SetTypeFiltre(stage == 0 ? 11 : 10);
            f.SetTableOn(1);
            f.SetCorrection(1);
            f.SetActif(1);
        }
    }

    freqFiltre12 = 1000.0f;
    resoFiltre12 = 0.707f;
    modeFiltre12 = 4;
    phaserOn = delaiOn = chorusOn = 0;
    effectsStarting_ = {};

    p.delai.Init(fs, longueurTrame);
    p.chorus.Init(fs, longueurTrame);
    p.phaser.Init(fs, sine, longueurTrame, 0);
    p.stereo.Init(fs, longueurTrame);
    p.stereo.SetByPass(0);
    p.stereo.SetLeveldB(1.0f, 1.0f, 0);
    p.stereo.SetPositionMicro(0.55f, 0.5f, 0.45f, 0.5f,
                              static_cast<float>(2.0 * static_cast<double>(0.9f) * kPi - kPi));
    p.stereo.SetRoom(0, 990.0f, 0, 2.5f, 1);

    for (int32_t v = 0; v < kVoiceCount; ++v)
    {
        panCible[static_cast<size_t>(v)] = 0.5f;
        panCourant[static_cast<size_t>(v)] = 0.5f;
        modePan[static_cast<size_t>(v)] = 0;
        modePanActif[static_cast<size_t>(v)] = 0;
        placeVoice(0, 0.5f, v);
    }

    x1.fill(0.0);
    x2.fill(0.0);
    p1.fill(0.0);
    p2.fill(0.0);
    q1.fill(0.0);
    q2.fill(0.0);
    driveCible = drive = 0.001f;
    makeupCible = makeup = 1.0f;
    overDriveOn = 0;
    CalculCoeffFiltreDrive();
    byPass = 0;
    sortie_.gainCible = 0.0f;
    sortie_.gainCourant = 0.0f;

    bufferStick_.assign(static_cast<size_t>(4 * longueurTrame), 0.0f);
    for (int32_t k = 0; k < 4; ++k)
        initEchange(sortieStick[static_cast<size_t>(k)], kTypeSortieSignal, kCadenceTrame, kFormatNone,
                    bufferStick_.data() + k * longueurTrame);
    stickVertUtilise = stickVertEnCours = nbrUtilisateursVert = 0;
    stickHorUtilise = stickHorEnCours = nbrUtilisateursHor = 0;
    for (int32_t v = 0; v < kVoiceCount; ++v)
    {
        clearPort(entreesPan[static_cast<size_t>(v)].data(), &nbrEntreesPan[static_cast<size_t>(v)],
                  kPanEntries, &silence_);
        amountMatrice[static_cast<size_t>(v)].fill(0.0f);
        matriceDemandee[static_cast<size_t>(v)].fill(0);
        matriceConnectee[static_cast<size_t>(v)].fill(0);
    }

    demandeRestart = 0;
    runaway_.store(false, std::memory_order_release);
    fifo_.Init(longueurTrame);

    for (int32_t v = 0; v < kVoiceCount; ++v)
        defaultPatch(v);

    polyphonie = 0;
    polyphonieDemandee = 0;
    masqueVersEnveloppe.fill(0);
    p.claviers.ProgrammationClavier(0, 1, 127, -1);
    p.claviers.TypeClavier(0, 0, 1);
    p.claviers.SetVersion(1);

    for (int32_t v = 0; v < kVoiceCount; ++v)
    {
        CSem& voice = voiceAt(v);
        voice.AdsrNiveauSustain(0, 1.0f);
        voice.AdsrTempsAttaque(0, 1.0f);
        voice.AdsrTempsDecay(0, 0.0f);
        voice.AdsrTempsRelease(0, 10.0f);
        for (int32_t k = 0; k < CSem::kNbrEnveloppes; ++k)
            voice.AdsrOrdre(k, 1, 0, 0, 0, 0);
        voice.EnveloppeVersion(0, 1);
        voice.EnveloppeVersion(1, 1);
        voice.VCA1Level(0, 1.0f, 0);
        voice.VCA1Level(0, 0.0f, 6);
        voice.VCA1Level(0, 1.0f, 7);
        voice.VCA1Version(0, 2);
        voice.VCA1Level(1, 0.0f, 0);
        voice.VCA1Level(1, 1.0f, 6);
        voice.VCA1Level(1, 1.0f, 7);
        voice.VCA1Level(2, 0.0f, 0);
        voice.VCA1Level(2, 1.0f, 6);
        voice.VCA1Level(2, 1.0f, 7);
        voice.VCA3Version(0, 2);
        voice.VCA3Version(1, 2);
        for (int32_t o = 0; o < CSem::kNbrOscillateurs; ++o)
        {
            voice.OscillateurRange(o, 9);
            voice.OscillateurWidth(o, 0.0f, 1, 1);
            voice.OscillateurFormeOnde(o, 1, 0, 0, 0, 0, 0);
            voice.OscillateurLevel(o, 1.0f, 0);
        }
        voice.VariationReglageSEM(0.5f);
        voice.DetuneVoie(0.5f);
    }

    sortie_.clearDc();
    pret = 1;
    chgtFreqLocked(fs);
}

void CAlgoVarn::Fin()
{
    const EngineHold hold(*this);
    finLocked();
}

void CAlgoVarn::finLocked()
{
    pret = 0;
    fifo_.Fin();
    EngineParts& p = *parts_;
    for (CSem& voice : p.voices)
        voice.Fin();
    bufferStick_.clear();
    bufferStick_.shrink_to_fit();
    for (stEchangeAudio& record : sortieStick)
        record.signal = nullptr;
    p.claviers.Fin();
    p.noise.Fin();
    p.masque.Fin();
    p.delai.Fin();
    p.chorus.Fin();
    p.phaser.Fin();
    for (auto& stage : p.eq)
        for (CFiltrage12dB& f : stage)
            f.Fin();
    p.stereo.Fin();
    sortieVoie.fill(nullptr);
    for (auto& lfos : sortieLfo)
        lfos.fill(nullptr);
}

void CAlgoVarn::ChgtFreq(float fs)
{
    const EngineHold hold(*this);
    chgtFreqLocked(fs);
}

void CAlgoVarn::chgtFreqLocked(float fs)
{
    frequenceEchantillonnage = fs;
    frequenceMs = fs * 0.001f;
    periode = 1.0f / fs;
    demiPeriode = static_cast<double>(0.5f * periode);
    demiPeriodeCarre = demiPeriode * demiPeriode;
    sortie_.ChgtFreq(fs);
    coeffDrive = smoothingCoefficient(frequenceMs, static_cast<double>(sortie_.tempsGain), longueurTrame);
    coeffBalance = smoothingCoefficient(frequenceMs, static_cast<double>(kBalanceTimeMs), longueurTrame);
    coeffStickLent = smoothingCoefficient(frequenceMs, static_cast<double>(kStickSlowTimeMs), 1);
    coeffStickRapide = smoothingCoefficient(frequenceMs, static_cast<double>(kStickFastTimeMs), 1);
    if (!pret)
        return;
    EngineParts& p = *parts_;
    for (CSem& voice : p.voices)
        voice.ChgtFreq(fs);
    p.claviers.ChgtFreq(fs);
    p.noise.ChgtFreq(fs);
    p.masque.ChgtFreq(fs);
    p.delai.ChgtFreq(fs);
    p.chorus.ChgtFreq(fs);
    p.phaser.ChgtFreq(fs);
    for (auto& stage : p.eq)
        for (CFiltrage12dB& f : stage)
            f.ChgtFreq(fs);
    p.stereo.ChgtFreq(fs);
    CalculCoeffFiltreDrive();
}

int32_t CAlgoVarn::codeNote(int32_t note, int32_t on) noexcept
{
    if (on == 1)
        return std::clamp(note, 0, 127);
    return note == -1 ? -1 : -note;
}

stNote CAlgoVarn::decodeNote(int32_t code, int32_t velocity, int32_t channel) noexcept
{
    if (code > 0)
        return stNote{code, 1, velocity, channel};
    if (code == -1)
        return stNote{-1, 0, velocity, channel};
    return stNote{-code, 0, velocity, channel};
}

void CAlgoVarn::TraitementNoteMidi(int32_t note, int32_t on, int32_t velocity, int32_t channel) noexcept
{
    if (defer(&CAlgoVarn::TraitementNoteMidi, note, on, velocity, channel))
        return;
    const EngineHold hold(*this);
    const int32_t code = codeNote(note, on);
    const int32_t pending = (indexEcritureNote - indexLectureNote + kNoteRingSize) % kNoteRingSize;
    const bool endsNotes = code <= 0;
    if (!endsNotes && pending >= kNoteRingSize - 1 - kNoteEndReserve)
        return;
    if (pending >= kNoteRingSize - 1)
    {
        const int32_t newest = (indexEcritureNote - 1 + kNoteRingSize) % kNoteRingSize;
        numeroNote[newest] = -1;
        velociteNote[newest] = 0;
        canalNote[newest] = channel;
        return;
    }
    numeroNote[indexEcritureNote] = code;
    velociteNote[indexEcritureNote] = velocity;
    canalNote[indexEcritureNote] = channel;
    indexEcritureNote = (indexEcritureNote + 1) % kNoteRingSize;
}

int32_t CAlgoVarn::Replace(const float* inL, const float* inR, float* outL, float* outR, int32_t n,
                           int32_t nIn, int32_t nOut) noexcept
{
    const EngineHold hold(*this);
    applyCommands(); // calls queued during the previous sub-block
    if (!pret)
    {
        clear(outL, n);
        clear(outR, n);
        return n;
    }
    if (byPass)
    {
        if (inL)
            std::copy_n(inL, n, outL);
        else
            clear(outL, n);
        if (nOut == 2 && outR)
        {
            if (nIn == 2 && inR)
                std::copy_n(inR, n, outR);
            else
                clear(outR, n);
        }
        return n;
    }
    const int32_t m = std::min(n, longueurTrame);
    float* right = nOut == 2 ? outR : nullptr;
    Traitement(outL, right, m);
    sortie_.applyGain(outL, right, m);
    return m;
}

void CAlgoVarn::Traitement(float* outL, float* outR, int32_t m) noexcept
{
    fifo_.Lecture(outL, outR, m, &CAlgoVarn::renderFrame, this);
    sortie_.blockDc(outL, m, 0);
    if (outR)
        sortie_.blockDc(outR, m, 1);
}

void CAlgoVarn::renderFrame(void* self, float* L, float* R) noexcept
{
    static_cast<CAlgoVarn*>(self)->Synthese(L, R);
}

void CAlgoVarn::drainNotes() noexcept
{
    while ((indexEcritureNote - indexLectureNote + kNoteRingSize) % kNoteRingSize > 0)
    {
        const stNote event = decodeNote(numeroNote[indexLectureNote], velociteNote[indexLectureNote],
                                        canalNote[indexLectureNote]);
        parts_->claviers.TraitementNote(event);
        clavierGUIChange.store(1, std::memory_order_release);
        indexLectureNote = (indexLectureNote + 1) % kNoteRingSize;
    }
}

void CAlgoVarn::Synthese(float* L, float* R) noexcept
{
    EngineParts& p = *parts_;
    if (runaway_.load(std::memory_order_relaxed))
    {
        clear(L, longueurTrame);
        clear(R, longueurTrame);
        return;
    }
    drainNotes();
    if (demandeRestart)
        restartLocked();
    p.claviers.SetArpegiatorAutonome(1);
    p.claviers.LissageControles(0, 1);
    LissageStick();
    p.masque.Traitement();
    p.noise.Traitement();
    TraitementBalance();

    runVoices();
    driveTargets(actifsTrame);
    p.claviers.ReInitTrigg();
    p.masque.ReInitTrigg();

    std::array<float*, kVoiceCount> buffers{};
    for (int32_t v = 0; v < kVoiceCount; ++v)
    {
        if (!voiceAt(v).actif)
            continue;
        float* buffer = sortieVoie[static_cast<size_t>(v)];
        buffers[static_cast<size_t>(v)] = buffer;
        if (overDriveOn && buffer)
            OverDrive(buffer, v, longueurTrame);
    }
    p.stereo.Traitement(buffers.data(), L, R, L, R, L, R, longueurTrame, nullptr);

    settleStartingEffects();

    if (!R)
    {
        if (delaiOn)
            p.delai.TraitementMono(nullptr, L, L, longueurTrame, 0);
        if (chorusOn)
            p.chorus.TraitementMono(L, L, nullptr, longueurTrame);
        checkRunaway(L, R);
        return;
    }
    if (delaiOn)
        p.delai.TraitementStereo(nullptr, nullptr, L, R, L, R, nullptr, nullptr, longueurTrame, 0);
    if (chorusOn)
        p.chorus.Traitement(L, R, L, R, nullptr, nullptr, longueurTrame);
    if (phaserOn)
        p.phaser.TraitementStereo(L, R, L, R, longueurTrame);
    runEqualiser(L, R);
    checkRunaway(L, R);
}

void CAlgoVarn::settleStartingEffects() noexcept
{
    EngineParts& p = *parts_;
    if (effectsStarting_.delay)
        p.delai.settle();
    if (effectsStarting_.chorus)
        p.chorus.settle();
    if (effectsStarting_.phaser)
        p.phaser.settle();
    effectsStarting_ = {};
}

void CAlgoVarn::checkRunaway(float* L, float* R) noexcept
{
    // The comparison is false for a NaN too.
    const auto withinReach = [this](const float* x)
    { return std::all_of(x, x + longueurTrame, [](float v) { return std::fabs(v) <= kRunawayLevel; }); };
    if (withinReach(L) && (!R || withinReach(R)))
        return;
    // Smoothed settings, filter states and delay lines may all hold the poison now; the engine's Restart
    // keeps several of them on purpose, so only a new start-up clears them all.
    runaway_.store(true, std::memory_order_release);
    clear(L, longueurTrame);
    clear(R, longueurTrame);
}

void CAlgoVarn::activityStep(int32_t v) noexcept
{
    EngineParts& p = *parts_;
    const int32_t on = voiceAt(v).actifTrame != 0 && actifVoie[static_cast<size_t>(v)] != 0 ? 1 : 0;
    actifsTrame += on;
    p.noise.ActiveVoie(v, on);
    p.stereo.ActivationSource(v, on);
}

void CAlgoVarn::runVoices() noexcept
{
    // Each voice up to its chip-modelled filter, then those filters together (they run side by side, each
    // exactly as alone), then the rest of each voice. No voice reads another's modules inside a frame, so the
    // order between voices changes nothing.
    actifsTrame = 0;
    std::array<CFiltreDynamique*, kVoiceCount> filters{};
    int32_t filterCount = 0;
    CSem& first = voiceAt(0);
    first.TraitementEnveloppes();
    activityStep(0);
    for (int32_t k = 0; k < 3; ++k)
        first.TraitementLFO(k);
    first.TraitementAvantFiltre();
    if (CFiltreDynamique* filter = first.FiltreDeLaTrame())
        filters[static_cast<size_t>(filterCount++)] = filter;
    copySharedLfos();
    for (int32_t v = 1; v < kVoiceCount; ++v)
    {
        CSem& voice = voiceAt(v);
        voice.TraitementEnveloppes();
        activityStep(v);
        for (int32_t k = 0; k < 3; ++k)
            if (!lfoMono[static_cast<size_t>(k)])
                voice.TraitementLFO(k);
        voice.TraitementAvantFiltre();
        if (CFiltreDynamique* filter = voice.FiltreDeLaTrame())
            filters[static_cast<size_t>(filterCount++)] = filter;
    }
    CFiltreDynamique::TraitementGroupe(filters.data(), filterCount);
    for (int32_t v = 0; v < kVoiceCount; ++v)
        voiceAt(v).TraitementApresFiltre();
}

void CAlgoVarn::copySharedLfos() noexcept
{
    for (int32_t k = 0; k < 3; ++k)
    {
        if (!lfoMono[static_cast<size_t>(k)])
            continue;
        const float* from = sortieLfo[0][static_cast<size_t>(k)];
        for (int32_t v = 1; v < kVoiceCount && from; ++v)
        {
            // Intended: the copy goes into the other voices' own LFO buffers, which they then skip computing.
            float* to = sortieLfo[static_cast<size_t>(v)][static_cast<size_t>(k)];
            if (to)
                std::copy_n(from, longueurTrame, to);
        }
    }
}

void CAlgoVarn::warmUpKeptVoices() noexcept
{
    // A restart starts a kept voice at the vowel its LFOs give, and its formant values and coefficients then
    // glide (two 50 ms stages in series) after a vowel that the LFOs keep moving: a note struck later meets
    // them on their way, the first after a restart would meet them standing on the vowel. So the LFOs of
    // such voices run ahead, and the formant glides with them, for as long as it takes the glides to forget
    // where they started. The LFOs are free-running, so where they then stand is as good as where they stood.
    std::array<bool, kVoiceCount> warm{};
    bool any = false;
    for (int32_t v = 0; v < kVoiceCount; ++v)
    {
        warm[static_cast<size_t>(v)] = voiceAt(v).warmsUp();
        any = any || warm[static_cast<size_t>(v)];
    }
    if (!any)
        return;
    const auto frames =
        static_cast<int32_t>(std::ceil(kWarmUpMs * frequenceMs / static_cast<float>(longueurTrame)));
    const int32_t step = std::min(kWarmUpStepFrames, longueurTrame);
    for (int32_t done = 0; done < frames; done += step)
    {
        // As frames run them: voice 0's LFOs, its shared ones copied to every voice, then each voice's own;
        // the formant glides then follow the LFOs over those frames.
        const int32_t n = std::min(step, frames - done);
        for (int32_t k = 0; k < 3; ++k)
            if (warm[0] || lfoMono[static_cast<size_t>(k)])
                voiceAt(0).lfo(k).runAhead(n);
        copySharedLfos();
        for (int32_t v = 0; v < kVoiceCount; ++v)
        {
            if (!warm[static_cast<size_t>(v)])
                continue;
            CSem& voice = voiceAt(v);
            for (int32_t k = 0; k < 3 && v > 0; ++k)
                if (!lfoMono[static_cast<size_t>(k)])
                    voice.lfo(k).runAhead(n);
            voice.formantAhead(n);
        }
    }
    for (int32_t v = 0; v < kVoiceCount; ++v)
        if (warm[static_cast<size_t>(v)])
            voiceAt(v).formantAheadDone();
}

void CAlgoVarn::runEqualiser(float* L, float* R) noexcept
{
    EngineParts& p = *parts_;
    for (int32_t s = 0; s < 2; ++s)
    {
        auto& stage = p.eq[static_cast<size_t>(s)];
        int32_t& filtered = etageFiltre[static_cast<size_t>(s)];
        if (eqOn && etageOn[static_cast<size_t>(s)])
        {
            stage[0].Filtrage12dB(L, L, longueurTrame);
            stage[1].Filtrage12dB(R, R, longueurTrame);
            filtered = 1;
        }
        else if (filtered)
        {
            stage[0].ReStart();
            stage[1].ReStart();
            filtered = 0;
        }
    }
}

float CAlgoVarn::GetDelay() const
{
    const std::lock_guard<std::recursive_mutex> guard(engineLock_);
    return static_cast<float>(longueurTrame) / frequenceMs;
}

void CAlgoVarn::SetGainOut(float gain, float, float)
{
    if (defer(&CAlgoVarn::SetGainOut, gain, {}, {}))
        return;
    const EngineHold hold(*this);
    sortie_.gainCible = gain;
}

void CAlgoVarn::SetByPass(int32_t on)
{
    if (defer(&CAlgoVarn::SetByPass, on))
        return;
    const EngineHold hold(*this);
    byPass = on;
}

void CAlgoVarn::DemandeRestart()
{
    if (defer(&CAlgoVarn::DemandeRestart))
        return;
    const EngineHold hold(*this);
    demandeRestart = 1;
}

void CAlgoVarn::Restart()
{
    if (defer(&CAlgoVarn::Restart))
        return;
    const EngineHold hold(*this);
    restartLocked();
}

void CAlgoVarn::restartLocked() noexcept
{
    EngineParts& p = *parts_;
    if (pret)
    {
        p.masque.Restart();
        // The shared map of the oscillators' start phases starts again too, so that the first notes after a
        // restart start where they start in a freshly loaded instrument, whatever sounded before.
        COscillateur::resetSharedRandom();
        for (CSem& voice : p.voices)
            voice.Restart();
        p.chorus.Restart();
        p.delai.Restart();
        p.phaser.Restart();
        p.stereo.ReStart();
        for (auto& stage : p.eq)
            for (CFiltrage12dB& f : stage)
                f.ReStart();
        p.claviers.ReInitCircular();
        warmUpKeptVoices();
        // The voices and effects start afresh, and so does the output gain: it stands at the program's volume
        // at once instead of rising under the first notes from the silence after Init or the last program's.
        sortie_.gainCourant = sortie_.gainCible;
    }
    demandeRestart = 0;
}

int32_t CAlgoVarn::IsGUIClavierChanged() noexcept
{
    return clavierGUIChange.exchange(0, std::memory_order_acq_rel);
}

bool CAlgoVarn::isReady() const
{
    const std::lock_guard<std::recursive_mutex> guard(engineLock_);
    return pret != 0;
}

int32_t CAlgoVarn::pendingNotes() const
{
    const std::lock_guard<std::recursive_mutex> guard(engineLock_);
    return (indexEcritureNote - indexLectureNote + kNoteRingSize) % kNoteRingSize;
}

float CAlgoVarn::sampleRate() const
{
    const std::lock_guard<std::recursive_mutex> guard(engineLock_);
    return frequenceEchantillonnage;
}

float CAlgoVarn::outputGain() const
{
    const std::lock_guard<std::recursive_mutex> guard(engineLock_);
    return sortie_.gainCourant;
}

} // namespace velto
