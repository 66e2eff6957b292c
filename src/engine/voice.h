// CSem — one synthesis voice: its modules, their frame order, the activity that follows envelope 0, the
// patch bay that turns source and destination ids into module connections, tuning and the setters.
//
// Threads: TraitementEnveloppes, Traitement, TraitementLFO and TraitementSansLFO run on the audio thread
// inside the engine's frame. Init, Fin, ChgtFreq, the patch bay and the setters are engine programming; the
// engine keeps them apart from a running frame. The voice itself takes no lock.
#pragma once

#include "dsp/exchange.h"
#include "dsp/static_tables.h"
#include "extra-modules/chaotic_oscillator.h"
#include "extra-modules/chaotic_modulation.h"
#include "extra-modules/sample_player.h"
#include "extra-modules/osc_fm.h"
#include "extra-modules/ring_mod.h"
#include "extra-modules/rhythm_lfo.h"
#include "extra-modules/sample_hold.h"
#include "extra-modules/voltage_processor.h"
#include "filters/dynamic_filter.h"
#include "filters/dynamic_filter_12db.h"
#include "filters/formant_filter.h"
#include "filters/static_filter.h"
#include "modules/envelope.h"
#include "modules/lfo.h"
#include "modules/oscillator.h"
#include "modules/vca1.h"
#include "modules/vca2.h"
#include "modules/vca_mixers.h"

#include <array>
#include <cstdint>

namespace velto
{

/// The module kinds a voice patch id can address.
enum class VoiceModule : int32_t
{
    None, // no target: an engine-level id, a gap, or a slot of a module the voice does not hold
    Oscillateur,
    Lecteur,
    Chaos,
    OscFM,
    Vca1,
    Vca2,
    Vca3,
    Vca4,
    Vca6,
    Enveloppe,
    Lfo,
    Chaox,
    RythmLfo,
    VoltageProcessor,
    SampleAndHold,
    FiltreStatique,
    FiltreDynamique,
    FiltreDynamique12db,
    FiltreFormant,
    RingMod,
};

/// Where one patch id lands: module kind, its index within the voice and its port. `port` is -1 for a module
/// with a single output. `trigger` marks a trigger port; `amount` marks an input whose connections take an
/// amount.
struct VoicePort
{
    VoiceModule module = VoiceModule::None;
    int32_t index = 0;
    int32_t port = -1;
    bool trigger = false;
    bool amount = false;
};

inline constexpr int32_t kVoiceSourceCount = 149;      // source ids 0 .. 148
inline constexpr int32_t kVoiceDestinationCount = 290; // destination ids 0 .. 289

/// The module output a source id names; None for ids without a record. [any]
VoicePort resolveVoiceSource(int32_t source) noexcept;
/// The module input or trigger a destination id names; None for ids without a target. [any]
VoicePort resolveVoiceDestination(int32_t destination) noexcept;

class CSem
{
public:
    static constexpr int32_t kNbrOscillateurs = 2;
    static constexpr int32_t kNbrEnveloppes = 4;
    static constexpr int32_t kNbrLfo = 3;
    static constexpr int32_t kNbrVca1 = 3;
    static constexpr int32_t kNbrVca3 = 2;

    CSem();
    ~CSem();
    CSem(const CSem&) = delete;
    CSem& operator=(const CSem&) = delete;

    // Life cycle. [control]
    /// Initialises the live modules; voicePosition and pow48 are accepted and not used. Returns 0.
    int32_t Init(float sampleRate, float voicePosition, const stTable* sine, const stTable* atan,
                 const stTable* pow96, const stTable* pow48);
    void ChgtFreq(float sampleRate) noexcept;
    void Fin() noexcept;
    /// Clears the filters and envelopes and starts the oscillators afresh; the voice goes idle, or, when it
    /// is permanently active, starts again at its settings in its next frame, once its LFOs have run.
    void Restart() noexcept;
    int32_t GetNbrEchTraitement() const noexcept; // [any]

    // Processing, once per frame: TraitementEnveloppes, then Traitement or TraitementLFO(k)... and
    // TraitementSansLFO. [audio]
    int32_t TraitementEnveloppes() noexcept;
    void Traitement() noexcept;
    void TraitementLFO(int32_t k) noexcept;
    void TraitementSansLFO() noexcept;
    // TraitementSansLFO in three steps, so that the engine can run the chip-modelled filters of all voices
    // together: the oscillators; the filter of the frame when it runs (null otherwise), for the engine to
    // render; then the rest of the voice. [audio]
    void TraitementAvantFiltre() noexcept;
    CFiltreDynamique* FiltreDeLaTrame() noexcept;
    void TraitementApresFiltre() noexcept;
    /// Whether a restart has left this voice's formant glides at rest on the vowel its modulation gives,
    /// where in a running voice they are under way after a moving vowel: from a restart of a permanently
    /// active voice whose formant filter is in use and modulated, until its next frame. [audio]
    bool warmsUp() const noexcept;
    /// `frames` frames of its formant filter's glides without sound, once the engine has run its LFOs ahead
    /// over them; the first call starts the voice as its next frame would have. [audio]
    void formantAhead(int32_t frames) noexcept;
    /// After the last formantAhead: the formant filter's sections stand where the glides have taken them.
    /// [audio]
    void formantAheadDone() noexcept;

    // Activity. [any: the keyboard switches permanent activity inside a frame, the engine between frames]
    void ActivationSEM(int32_t on) noexcept;
    void ActivitePermanente(int32_t on) noexcept;
    void InitActivitePermanente(int32_t on) noexcept;
    void StopEnveloppes() noexcept;
    void ForceReleaseEnveloppesOff() noexcept;
    void ReleaseOn(int32_t on) noexcept;

    // Patch bay: ids as resolveVoiceSource / resolveVoiceDestination name them. [control]
    /// Takes the output (one more user); null for an id without a record and for the modules the voice never
    /// initialises (nothing is taken then).
    stEchangeAudio* RechercheStructureEchange(int32_t source) noexcept;
    /// Connects `record` under `connectionId`; a null record is not connected, nor a sync record to anything
    /// but an oscillator's sync input.
    void InitStructureEchange(int32_t destination, int32_t connectionId, stEchangeAudio* record,
                              int32_t bipolaire, int32_t additif) noexcept;
    void InitAmountStructureEchange(int32_t destination, int32_t source, int32_t code, float amount,
                                    int32_t unused, int32_t passedOn) noexcept;
    void LibereStructureEchangeSortie(int32_t source) noexcept;
    void LibereStructureEchangeEntree(int32_t destination, int32_t connectionId) noexcept;
    int32_t ConnectionModule(int32_t destination, int32_t source, int32_t code, int32_t bipolaire,
                             int32_t additif) noexcept;
    void DeconnectionModule(int32_t destination, int32_t source, int32_t code) noexcept;

    // Tuning. [control]
    float CalculFreqOsc(int32_t range, float fine, float coarse) const noexcept;
    void ProgrammeOscillateurFreq(int32_t osc) noexcept;
    void OscillateurRange(int32_t osc, int32_t range) noexcept;
    void OscillateurCoarseTune(int32_t osc, float coarse) noexcept;
    void OscillateurFineTune(int32_t osc, float fine) noexcept;
    void TuneGeneral(float tune, float offset) noexcept;
    void TuneLayer(float tune) noexcept;
    void VariationReglageSEM(float amount) noexcept;
    void DetuneVoie(float amount) noexcept;

    // Oscillator setters. [control]
    void OscillateurWidth(int32_t osc, float width, int32_t a, int32_t b) noexcept;
    void OscillateurFormeOnde(int32_t osc, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                              int32_t f) noexcept;
    void OscillateurSynchro(int32_t osc, int32_t on) noexcept;
    void SetModeOscilateur(int32_t osc, int32_t mode) noexcept;
    void OscillateurLevel(int32_t osc, float level, int32_t output) noexcept;
    void OscillateurTest(int32_t osc, int32_t value) noexcept;
    void OscillateurOn(int32_t osc, int32_t on) noexcept;
    void SetOscilateurTable(int32_t osc, int32_t on) noexcept;
    void SetReTrigOsc(int32_t osc, int32_t mode) noexcept;
    float GetOscillateurFreq(int32_t osc) const noexcept;
    void SetQuality(int32_t quality) noexcept;
    void CompatibiliteOldDorn3(int32_t flag) noexcept;
    int32_t getErreurPWM() const noexcept { return 0; }
    void SetOscModEch(int32_t) noexcept {} // no effect
    void SetMode(int32_t) noexcept {}      // no effect

    // Filter setters. [control]
    void SetFiltreDynamique(int32_t index, float freq, float res, float c, int32_t type, float level,
                            float drive, int32_t driveOn) noexcept;
    void SetFiltreDynamique12(int32_t index, float a, float b, float c, int32_t mode) noexcept;
    void SetFiltreFormant(float a, float b) noexcept;
    void SetCompatibiliteV111(int32_t index, int32_t flag) noexcept;
    void FiltreOn(int32_t index, int32_t on) noexcept;
    void SetFiltreSurEch(int32_t code) noexcept;
    void SetFiltreStatique(int32_t index, float a, float b, float c, int32_t type) noexcept;
    void FltFactor4(int32_t) noexcept {} // no effect

    // Amplifier setters. [control]
    void VCA1Level(int32_t index, float level, int32_t channel) noexcept;
    void VCA2Level(int32_t index, float level, int32_t channel) noexcept;
    void VCA3Level(int32_t index, float level, int32_t channel) noexcept;
    void VCA4Level(int32_t index, float level, int32_t channel) noexcept;
    void VCA6Level(int32_t index, float level, int32_t channel) noexcept;
    void VCA1Version(int32_t index, int32_t version) noexcept;
    void VCA2Version(int32_t index, int32_t version) noexcept;
    void VCA3Version(int32_t index, int32_t version) noexcept;
    void VCA4Version(int32_t index, int32_t version) noexcept;
    void VCA6Version(int32_t index, int32_t version) noexcept;
    void VCA1On(int32_t index, int32_t on) noexcept;
    void VCA2On(int32_t index, int32_t on) noexcept;
    void VCA3On(int32_t index, int32_t on) noexcept;
    void VCA4On(int32_t index, int32_t on) noexcept;
    void VCA6On(int32_t index, int32_t on) noexcept;
    void Vca1ReinitLissage(int32_t index) noexcept;

    // Envelope setters. [control]
    void AdsrTempsAttaque(int32_t env, float t) noexcept;
    void AdsrTempsDecay(int32_t env, float t) noexcept;
    void AdsrTempsRelease(int32_t env, float t) noexcept;
    void AdsrTempsSlop(int32_t env, float t) noexcept;
    void AdsrTempsOff(int32_t env, float t) noexcept;
    void AdsrTempsOn(int32_t env, float t) noexcept;
    void AdsrNiveauSustain(int32_t env, float level) noexcept;
    void AdsrNiveauAttaque(int32_t env, float level) noexcept;
    void AdsrNiveauSlop(int32_t env, float level) noexcept;
    void AdsrNiveauDebut(int32_t env, float level) noexcept;
    void AdsrTempsDelay(int32_t env, float t, double tempoFactor, float tempo, int32_t sync) noexcept;
    void AdsrLoop(int32_t env, int32_t loop) noexcept;
    void AdsrOrdre(int32_t env, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) noexcept;
    void EnveloppeVersion(int32_t env, int32_t version) noexcept;
    void AdsrOutLevel(int32_t env, float level) noexcept;
    void AdsrTypeMulti(int32_t env, int32_t type, int32_t steps) noexcept;
    void AdsrTrig(int32_t env, int32_t on) noexcept;
    int32_t AdsrGetTrigged(int32_t env) noexcept;
    int32_t AdsrGetEtat(int32_t env) const noexcept;
    void AdsrPresenceSustain(int32_t, int32_t) noexcept {} // no effect

    // LFO setters. [control]
    void LfoFrequenceSynchro(int32_t lfo, int32_t synchro, float tempo) noexcept;
    void LfoFrequence(int32_t lfo, float frequency, double tempoFactor) noexcept;
    void LfoWave(int32_t lfo, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) noexcept;
    void LfoWidth(int32_t lfo, float width, float level) noexcept;
    void LfoDelay(int32_t lfo, float delayMs, float fadeMs) noexcept;
    void LfoShot(int32_t lfo, int32_t oneShot) noexcept;
    void LfoChangeVersion(int32_t lfo, int32_t a, int32_t b, int32_t c, int32_t d) noexcept;

    // Setters of the modules the voice holds but never runs; the voice holds one of each, so the index that
    // comes first is not used. [control]
    void OscChaosOn(int32_t index, int32_t on) noexcept;
    void OscChaosParameter(int32_t index, float pressure, float a, float b, float shape,
                           int32_t adapt) noexcept;
    void OscChaosType(int32_t index, int32_t type) noexcept;
    void OscChaosRange(int32_t index, int32_t range) noexcept;
    void OscChaosCoarseTune(int32_t index, float coarse) noexcept;
    void OscChaosFineTune(int32_t index, float fine) noexcept;
    void SampleReaderRange(int32_t index, int32_t range) noexcept;
    void SampleReaderCoarseTune(int32_t index, float coarse) noexcept;
    void SampleReaderFineTune(int32_t index, float fine) noexcept;
    void SampleReaderLevel(int32_t index, float level) noexcept;
    void SampleReaderPosRevers(int32_t index, float start, int32_t reverse) noexcept;
    int32_t getSampleReaderState(int32_t index) const noexcept;
    float getSampleReaderFreqEch(int32_t index) const noexcept;
    void OscFMOn(int32_t index, int32_t on) noexcept;
    void OscFMParameter(int32_t index, float value) noexcept;
    void OscFMDeTune(int32_t index, float value) noexcept;
    void OscFMRange(int32_t index, int32_t range) noexcept;
    void OscFMFineTune(int32_t index, float fine) noexcept;
    void OscFMCoarseTune(int32_t, float) noexcept {} // stores nothing
    void OscFMResOperator(int32_t index, int32_t op, float q) noexcept;
    void OscFMCutoffRatioOperator(int32_t index, int32_t op, float ratio, int32_t on) noexcept;
    void OscFMKeybSyncOperator(int32_t index, int32_t op, int32_t on) noexcept;
    void OscFMLevelOperator(int32_t index, int32_t from, int32_t to, float amount) noexcept;
    void OscFMMuteOperator(int32_t index, int32_t op, int32_t mute) noexcept;
    void OscFMRatioOperator(int32_t index, int32_t op, float ratio) noexcept;
    void OscFMOffsetOperator(int32_t index, int32_t op, float hz) noexcept;
    void OscFMFreqFixedOperator(int32_t index, int32_t op, float hz) noexcept;
    void OscFMDetuneOperator(int32_t index, int32_t op, float x) noexcept;
    void OscFMModeFreqFixedOperator(int32_t index, int32_t op, int32_t fixed) noexcept;
    void OscFMModVeloOperator(int32_t index, int32_t op, float a) noexcept;
    void OscFMModWheelOperator(int32_t index, int32_t op, float a) noexcept;
    void OscFMModKeybOperator(int32_t index, int32_t op, float a) noexcept;
    void OscFMModExtOperator(int32_t index, int32_t op, int32_t which, float a) noexcept;
    void OscFMEnvAmountOperator(int32_t index, int32_t op, float a, int32_t which) noexcept;
    void OscFMOldKeybScaleOperator(int32_t index, int32_t op, float left, float right, float breakpoint,
                                   float middle, float leftCurve, float rightCurve, int32_t on) noexcept;
    void OscFMKeybScaleOperator(int32_t index, int32_t op, int32_t count, const float* values,
                                int32_t on) noexcept;
    const float* GetKeybScaleOperator(int32_t index, int32_t op, int32_t* count) noexcept;
    void OscFMKeyScaleNumMidi(int32_t index, int32_t note) noexcept;
    void OscFMDelayOperator(int32_t index, int32_t op, float ms) noexcept;
    void OscFMAttackOperator(int32_t index, int32_t op, float ms) noexcept;
    void OscFMInitLevOperator(int32_t index, int32_t op, float level) noexcept;
    void OscFMSustainTimeOperator(int32_t index, int32_t op, float ms) noexcept;
    void OscFMDecayOperator(int32_t index, int32_t op, float ms) noexcept;
    void OscFMSustainOperator(int32_t index, int32_t op, float level) noexcept;
    void OscFMReleaseOperator(int32_t index, int32_t op, float ms) noexcept;
    void ChaoxFrequenceSynchro(int32_t index, int32_t sync, float tempo) noexcept;
    void ChaoxFrequence(int32_t index, float rate, double syncFactor) noexcept;
    void ChaoxDelay(int32_t index, float delayMs, float fadeMs) noexcept;
    void ChaoxType(int32_t index, int32_t type, float shape, float smoothingMs, float level) noexcept;
    void GetChaox(int32_t index, float* u, float* v) const noexcept;
    void RythmLfoFrequenceSynchro(int32_t index, int32_t sync, float tempo) noexcept;
    void RythmLfoFrequence(int32_t index, float phase, float rate, double syncFactor) noexcept;
    void RythmLfoDelay(int32_t index, float delayMs, float fadeMs) noexcept;
    void RythmLfoType(int32_t index, float a, float b) noexcept;
    void SetVoltageProcessor(int32_t index, float riseMs, float fallMs, float level, int32_t mode,
                             int32_t unused) noexcept;
    void SetVoltageProcessorDelay(int32_t index, float delayMs) noexcept;
    void SetSampleAndHold(int32_t index, float rate, double syncFactor, int32_t sync, float tempo,
                          float level) noexcept;
    void SetGainRingModPoly(int32_t index, float gain) noexcept;
    void SetRingModPolyDC(int32_t index, int32_t on) noexcept;

    // State the engine reads. [any]
    int32_t actif = 0;                    // the audio modules are switched on
    int32_t actifTrame = 0;               // the audio modules run in the current frame
    int32_t activitePermanente = 0;       // active whatever the envelopes do
    int32_t verrouActivitePermanente = 0; // ActivitePermanente is ignored while set
    int32_t enveloppeVivante = 0;         // envelope 0 was sounding in the last TraitementEnveloppes
    int32_t restartAfterLfos = 0;         // a restart asks the permanently active voice to start again

    // The live modules, for the engine's direct reads and for tests. [any]
    COscillateur& oscillateur(int32_t i) noexcept { return oscillateurs_[static_cast<size_t>(i)]; }
    CEnveloppe& enveloppe(int32_t i) noexcept { return enveloppes_[static_cast<size_t>(i)]; }
    CLfo& lfo(int32_t i) noexcept { return lfos_[static_cast<size_t>(i)]; }
    CVca1& vca1(int32_t i) noexcept { return vca1_[static_cast<size_t>(i)]; }
    CVca3& vca3(int32_t i) noexcept { return vca3_[static_cast<size_t>(i)]; }
    CFiltreDynamique& filtreDynamique() noexcept { return filtreDynamique_; }
    CFiltreDynamique12db& filtreDynamique12db() noexcept { return filtreDynamique12db_; }
    CFiltreFormant& filtreFormant() noexcept { return filtreFormant_; }
    float variationFactor() const noexcept { return facteurVariation; }
    float referenceFrequency() const noexcept { return frequenceReference; }

    static int64_t instanceCount() noexcept;
    /// Puts the voices' shared random generator back to its start value (tests). [control]
    static void resetSharedRandom() noexcept;

private:
    // Oscillator tuning (range code, coarse and fine ratios) and the three tune factors.
    std::array<int32_t, kNbrOscillateurs> rangeOsc{3, 3};
    std::array<float, kNbrOscillateurs> coarseOsc{0.5f, 0.5f};
    std::array<float, kNbrOscillateurs> fineOsc{1.0f, 1.0f};
    float facteurVariation = 1.0f;
    float tuneGeneral = 1.0f;
    float tuneLayer = 1.0f;
    // Range, coarse and fine of the generators the voice holds but never runs.
    int32_t rangeLecteur_ = 0;
    float coarseLecteur_ = 0.0f;
    float fineLecteur_ = 0.0f;
    int32_t rangeChaos_ = 0;
    float coarseChaos_ = 0.0f;
    float fineChaos_ = 0.0f;
    int32_t rangeFM_ = 0;
    float coarseFM_ = 0.0f;
    float fineFM_ = 0.0f;

    std::array<CVca1, kNbrVca1> vca1_;
    CVca2 vca2_;
    std::array<CVca3, kNbrVca3> vca3_;
    CVca4 vca4_;
    CVca6 vca6_;
    std::array<CEnveloppe, kNbrEnveloppes> enveloppes_;
    std::array<COscillateur, kNbrOscillateurs> oscillateurs_;
    CLecteur lecteur_;
    CChaos chaos_;
    COscFM oscFM_;
    std::array<CLfo, kNbrLfo> lfos_;
    CChaox chaox_;
    CRythmLfo rythmLfo_;
    CVoltageProcessor voltageProcessor_;
    CSampleAndHold sampleAndHold_;
    CRingMod ringMod_;
    CFiltreStatique filtreStatique_;
    CFiltreDynamique filtreDynamique_;
    CFiltreDynamique12db filtreDynamique12db_;
    CFiltreFormant filtreFormant_;

    int32_t nbrEchTraitement = kFrameLength;
    float frequenceReference = 261.62f; // Hz, the reference of the oscillator ranges

    /// One draw of the logistic generator all voices share.
    static double drawVoiceRandom() noexcept;
    /// Starts a permanently active voice again once its LFOs have run after a restart.
    void startAfterRestart() noexcept;
    stEchangeAudio* takeOutput(const VoicePort& at) noexcept;
    void releaseOutput(const VoicePort& at) noexcept;
    void connectInput(const VoicePort& at, stEchangeAudio* record, int32_t id, int32_t bipolaire,
                      int32_t additif) noexcept;
    void connectTrigger(const VoicePort& at, stEchangeAudio* record, int32_t id) noexcept;
    void disconnectInput(const VoicePort& at, int32_t id) noexcept;
    void disconnectTrigger(const VoicePort& at, int32_t id) noexcept;
    void setAmount(const VoicePort& at, int32_t id, int32_t passedOn, float amount) noexcept;
    void filterTunes(float tune) noexcept;
};

} // namespace velto
