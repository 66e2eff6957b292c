// CSem forwarders — the setters and getters that hand a voice setting to the module that holds it:
// oscillators, filters, amplifiers, envelopes, LFOs and the modules the voice holds but never runs.
#include "engine/voice.h"

namespace velto
{

// Oscillators.

void CSem::OscillateurWidth(int32_t osc, float width, int32_t a, int32_t b) noexcept
{
    // oscillateur(osc) selects the target oscillator by index, and width and the two integers are
    // passed on in the order received. Every oscillator setter below uses this same accessor
    // pattern.
    oscillateur(osc).SetWidth(width, a, b);
}

void CSem::OscillateurFormeOnde(int32_t osc, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e,
                                int32_t f) noexcept
{
    oscillateur(osc).SetFormeOnde(a, b, c, d, e, f);
}

void CSem::OscillateurSynchro(int32_t osc, int32_t on) noexcept
{
    oscillateur(osc).SetSynchro(on);
}

void CSem::SetModeOscilateur(int32_t osc, int32_t mode) noexcept
{
    oscillateur(osc).SetMode(mode);
}

void CSem::OscillateurLevel(int32_t osc, float level, int32_t output) noexcept
{
    oscillateur(osc).SetLevel(level, output);
}

void CSem::OscillateurTest(int32_t osc, int32_t value) noexcept
{
    // The oscillator index is passed twice here: once to select the module, and again as SetTest's
    // first argument.
    oscillateur(osc).SetTest(osc, value);
}

void CSem::OscillateurOn(int32_t osc, int32_t on) noexcept
{
    // This on switch goes through ForceOnOf, the same call the filter, VCA, chaos and FM
    // forwarders use for their own switches.
    oscillateur(osc).ForceOnOf(on);
}

void CSem::SetOscilateurTable(int32_t osc, int32_t on) noexcept
{
    oscillateur(osc).SetOscillateurTable(on);
}

void CSem::SetReTrigOsc(int32_t osc, int32_t mode) noexcept
{
    oscillateur(osc).SetReTrigOsc(mode);
}

// Being const, this getter indexes oscillateurs_ directly rather than going through oscillateur().
// osc must be a valid non-negative index: a negative value cast to size_t becomes an enormous one,
// and nothing here checks it.
float CSem::GetOscillateurFreq(int32_t osc) const noexcept
{
    return oscillateurs_[static_cast<size_t>(osc)].GetFrequence();
}

// Quality reaches every oscillator and filtreDynamique_, and nothing else. filtreDynamique12db_,
// filtreFormant_ and the other modules are not touched here.
void CSem::SetQuality(int32_t quality) noexcept
{
    for (COscillateur& o : oscillateurs_)
        o.SetQuality(quality);
    filtreDynamique_.SetQuality(quality);
}

// This has the same fan-out as SetQuality: each oscillator plus filtreDynamique_, and no other
// module.
void CSem::CompatibiliteOldDorn3(int32_t flag) noexcept
{
    for (COscillateur& o : oscillateurs_)
        o.SetCompatibiliteOldDORN3(flag);
    filtreDynamique_.SetCompatibiliteOldDORN3(flag);
}

// Filters: the voice holds one of each, so a filter index names that one.

void CSem::SetFiltreDynamique(int32_t /*index*/, float freq, float res, float c, int32_t type, float level,
                              float drive, int32_t driveOn) noexcept
{
    // All seven filter values go to one SetFiltre call, so a caller changing any one of them must
    // supply the other six as well.
    filtreDynamique_.SetFiltre(freq, res, c, type, level, drive, driveOn);
}

void CSem::SetFiltreDynamique12(int32_t /*index*/, float a, float b, float c, int32_t mode) noexcept
{
    filtreDynamique12db_.SetFiltre(a, b, c, mode);
}

void CSem::SetFiltreFormant(float a, float b) noexcept
{
    // Unlike the other filter setters, this one takes no index argument at all.
    filtreFormant_.SetFormant(a, b);
}

// The flag goes to both dynamic filters. The formant and static filters receive nothing from this
// call.
void CSem::SetCompatibiliteV111(int32_t /*index*/, int32_t flag) noexcept
{
    filtreDynamique_.SetCompatibiliteV111(flag);
    filtreDynamique12db_.SetCompatibiliteV111(flag);
}

void CSem::FiltreOn(int32_t /*index*/, int32_t on) noexcept
{
    // Only filtreDynamique_ is switched. The 12 dB, formant and static filters have no on switch
    // among these forwarders.
    filtreDynamique_.ForceOnOf(on);
}

void CSem::SetFiltreSurEch(int32_t code) noexcept
{
    // The code reaches filtreDynamique_ only; the 12 dB filter is not given it.
    filtreDynamique_.SetSurEch(code);
}

void CSem::SetFiltreStatique(int32_t /*index*/, float a, float b, float c, int32_t type) noexcept
{
    // The patch bay treats filtreStatique_ as dormant and hands out none of its output records,
    // yet its settings are still forwarded here.
    filtreStatique_.SetFiltre(a, b, c, type);
}

// Amplifiers.

void CSem::VCA1Level(int32_t index, float level, int32_t channel) noexcept
{
    // VCA1 and VCA3 exist as several instances, reached through vca1(index) and vca3(index); the
    // patch bay addresses three VCA1s and two VCA3s. VCA2, VCA4 and VCA6 are single, so their
    // setters ignore the index.
    vca1(index).SetVolume(level, channel);
}

void CSem::VCA2Level(int32_t /*index*/, float level, int32_t channel) noexcept
{
    vca2_.SetVolume(level, channel);
}

void CSem::VCA3Level(int32_t index, float level, int32_t channel) noexcept
{
    vca3(index).SetVolume(level, channel);
}

void CSem::VCA4Level(int32_t /*index*/, float level, int32_t channel) noexcept
{
    vca4_.SetVolume(level, channel);
}

void CSem::VCA6Level(int32_t /*index*/, float level, int32_t channel) noexcept
{
    vca6_.SetVolume(level, channel);
}

void CSem::VCA1Version(int32_t index, int32_t version) noexcept
{
    vca1(index).SetVersion(version);
}

void CSem::VCA2Version(int32_t /*index*/, int32_t version) noexcept
{
    vca2_.SetVersion(version);
}

void CSem::VCA3Version(int32_t index, int32_t version) noexcept
{
    vca3(index).SetVersion(version);
}

void CSem::VCA4Version(int32_t /*index*/, int32_t version) noexcept
{
    vca4_.SetVersion(version);
}

void CSem::VCA6Version(int32_t /*index*/, int32_t version) noexcept
{
    vca6_.SetVersion(version);
}

void CSem::VCA1On(int32_t index, int32_t on) noexcept
{
    vca1(index).ForceOnOf(on);
}

void CSem::VCA2On(int32_t /*index*/, int32_t on) noexcept
{
    vca2_.ForceOnOf(on);
}

void CSem::VCA3On(int32_t index, int32_t on) noexcept
{
    vca3(index).ForceOnOf(on);
}

void CSem::VCA4On(int32_t /*index*/, int32_t on) noexcept
{
    vca4_.ForceOnOf(on);
}

void CSem::VCA6On(int32_t /*index*/, int32_t on) noexcept
{
    vca6_.ForceOnOf(on);
}

void CSem::Vca1ReinitLissage(int32_t index) noexcept
{
    // Among the amplifier forwarders, only VCA1 instances expose this reset.
    vca1(index).ReinitLissageLent();
}

// Envelopes.

void CSem::AdsrTempsAttaque(int32_t env, float t) noexcept
{
    // Envelope setters select their target with enveloppe(env). The patch bay addresses four
    // envelopes, indices 0 to 3, so env should lie in that range.
    enveloppe(env).TempsAttaque(t);
}

void CSem::AdsrTempsDecay(int32_t env, float t) noexcept
{
    enveloppe(env).TempsDecay(t);
}

void CSem::AdsrTempsRelease(int32_t env, float t) noexcept
{
    enveloppe(env).TempsRelease(t);
}

void CSem::AdsrTempsSlop(int32_t env, float t) noexcept
{
    enveloppe(env).TempsSlop(t);
}

void CSem::AdsrTempsOff(int32_t env, float t) noexcept
{
    enveloppe(env).TempsOff(t);
}

void CSem::AdsrTempsOn(int32_t env, float t) noexcept
{
    enveloppe(env).TempsOn(t);
}

void CSem::AdsrNiveauSustain(int32_t env, float level) noexcept
{
    enveloppe(env).NiveauSustain(level);
}

void CSem::AdsrNiveauAttaque(int32_t env, float level) noexcept
{
    enveloppe(env).NiveauAttaque(level);
}

void CSem::AdsrNiveauSlop(int32_t env, float level) noexcept
{
    enveloppe(env).NiveauSlop(level);
}

void CSem::AdsrNiveauDebut(int32_t env, float level) noexcept
{
    enveloppe(env).NiveauDebut(level);
}

void CSem::AdsrTempsDelay(int32_t env, float t, double tempoFactor, float tempo, int32_t sync) noexcept
{
    // All four values travel together in one call, so a tempo change means resending the time and
    // the sync flag too.
    enveloppe(env).TempsDelay(t, tempoFactor, tempo, sync);
}

void CSem::AdsrLoop(int32_t env, int32_t loop) noexcept
{
    enveloppe(env).SetLoop(loop);
}

void CSem::AdsrOrdre(int32_t env, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) noexcept
{
    enveloppe(env).SetOrdre(a, b, c, d, e);
}

void CSem::EnveloppeVersion(int32_t env, int32_t version) noexcept
{
    enveloppe(env).SetVersion(version);
}

void CSem::AdsrOutLevel(int32_t env, float level) noexcept
{
    enveloppe(env).SetOutLevel(level);
}

void CSem::AdsrTypeMulti(int32_t env, int32_t type, int32_t steps) noexcept
{
    enveloppe(env).TypeMulti(type, steps);
}

void CSem::AdsrTrig(int32_t env, int32_t on) noexcept
{
    // Any nonzero on starts the envelope with NoteOn(0), and zero ends it with NoteOff. A gate of
    // 1 and a gate of 127 therefore trigger alike.
    if (on != 0)
        enveloppe(env).NoteOn(0);
    else
        enveloppe(env).NoteOff();
}

int32_t CSem::AdsrGetTrigged(int32_t env) noexcept
{
    // Unlike AdsrGetEtat, this getter is not const and goes through enveloppe(env).
    return enveloppe(env).GetTrigged();
}

int32_t CSem::AdsrGetEtat(int32_t env) const noexcept
{
    // This const getter indexes enveloppes_ directly. As with GetOscillateurFreq, env must be
    // non-negative and within the array, because nothing here checks it.
    return enveloppes_[static_cast<size_t>(env)].GetEtat();
}

// LFOs.

void CSem::LfoFrequenceSynchro(int32_t l, int32_t synchro, float tempo) noexcept
{
    // lfo(l) selects the LFO, and the patch bay addresses three of them, indices 0 to 2.
    lfo(l).LfoFrequenceSynchro(synchro, tempo);
}

void CSem::LfoFrequence(int32_t l, float frequency, double tempoFactor) noexcept
{
    lfo(l).LfoFrequence(frequency, tempoFactor);
}

void CSem::LfoWave(int32_t l, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) noexcept
{
    lfo(l).LfoWave(a, b, c, d, e, f);
}

void CSem::LfoWidth(int32_t l, float width, float level) noexcept
{
    // One call sets two things, the width first and then the output level. Every width change
    // therefore also resends the level.
    lfo(l).LfoWidth(width);
    lfo(l).LfoOutLevel(level);
}

void CSem::LfoDelay(int32_t l, float delayMs, float fadeMs) noexcept
{
    lfo(l).LfoDelay(delayMs, fadeMs);
}

void CSem::LfoShot(int32_t l, int32_t oneShot) noexcept
{
    lfo(l).LfoShot(oneShot);
}

void CSem::LfoChangeVersion(int32_t l, int32_t a, int32_t b, int32_t c, int32_t d) noexcept
{
    lfo(l).ChangeVersion(a, b, c, d);
}

// The modules the voice holds but never runs.

void CSem::OscChaosOn(int32_t, int32_t on) noexcept
{
    // The leading index is unnamed and never read, since the voice holds a single instance of each
    // module below.
    chaos_.ForceOnOf(on);
}

void CSem::OscChaosParameter(int32_t, float pressure, float a, float b, float shape, int32_t adapt) noexcept
{
    chaos_.SetParameters(pressure, a, b, shape, adapt);
}

void CSem::OscChaosType(int32_t, int32_t type) noexcept
{
    chaos_.SetTypeAlgo(type);
}

void CSem::OscChaosRange(int32_t, int32_t range) noexcept
{
    // The range is stored before the frequency is recomputed, so the coarse and fine setters,
    // which call back in here with rangeChaos_, rebuild the same product. CalculFreqOsc's result
    // is scaled by facteurVariation, tuneGeneral and tuneLayer as they stand at the time of the
    // call.
    rangeChaos_ = range;
    chaos_.SetFrequence(CalculFreqOsc(rangeChaos_, fineChaos_, coarseChaos_) * facteurVariation *
                        tuneGeneral * tuneLayer);
}

void CSem::OscChaosCoarseTune(int32_t index, float coarse) noexcept
{
    // Storing coarseChaos_ and then reapplying the current range recomputes the whole frequency,
    // so range, coarse and fine can be set in any order. For example, coarse 12 with range 2 and
    // fine 0 yields CalculFreqOsc(2, 0, 12) times the three tuning factors.
    coarseChaos_ = coarse;
    OscChaosRange(index, rangeChaos_);
}

void CSem::OscChaosFineTune(int32_t index, float fine) noexcept
{
    // This follows the coarse setter's pattern: store the value, then re-derive through
    // OscChaosRange with the current rangeChaos_.
    fineChaos_ = fine;
    OscChaosRange(index, rangeChaos_);
}

void CSem::SampleReaderRange(int32_t, int32_t range) noexcept
{
    rangeLecteur_ = range;
    // This mirrors OscChaosRange for the sample reader. Its own three stored tuning values feed
    // CalculFreqOsc, and the result is scaled by the same three factors.
    lecteur_.SetFrequence(CalculFreqOsc(rangeLecteur_, fineLecteur_, coarseLecteur_) * facteurVariation *
                          tuneGeneral * tuneLayer);
}

void CSem::SampleReaderCoarseTune(int32_t index, float coarse) noexcept
{
    coarseLecteur_ = coarse;
    // The value is stored and the frequency re-derived through SampleReaderRange, so range, coarse
    // and fine can arrive in any order, as with chaos.
    SampleReaderRange(index, rangeLecteur_);
}

void CSem::SampleReaderFineTune(int32_t index, float fine) noexcept
{
    fineLecteur_ = fine;
    SampleReaderRange(index, rangeLecteur_);
}

void CSem::SampleReaderLevel(int32_t, float level) noexcept
{
    lecteur_.SetLevel(level);
}

void CSem::SampleReaderPosRevers(int32_t, float start, int32_t reverse) noexcept
{
    lecteur_.SetPosRevers(start, reverse);
}

int32_t CSem::getSampleReaderState(int32_t) const noexcept
{
    // Both sample-reader getters ignore the index, read lecteur_ directly and change nothing.
    return lecteur_.GetTableStatut();
}

float CSem::getSampleReaderFreqEch(int32_t) const noexcept
{
    return lecteur_.GetTableFrequence();
}

void CSem::OscFMOn(int32_t, int32_t on) noexcept
{
    oscFM_.ForceOnOf(on);
}

void CSem::OscFMParameter(int32_t, float value) noexcept
{
    oscFM_.SetParameters(value);
}

void CSem::OscFMDeTune(int32_t, float value) noexcept
{
    oscFM_.DeTuneBank(value);
}

void CSem::OscFMResOperator(int32_t, int32_t op, float q) noexcept
{
    oscFM_.ResOperator(op, q);
}

void CSem::OscFMCutoffRatioOperator(int32_t, int32_t op, float ratio, int32_t on) noexcept
{
    oscFM_.CutoffRatioOperator(op, ratio, on);
}

void CSem::OscFMKeybSyncOperator(int32_t, int32_t op, int32_t on) noexcept
{
    oscFM_.KeybSyncOperator(op, on);
}

void CSem::OscFMLevelOperator(int32_t, int32_t from, int32_t to, float amount) noexcept
{
    oscFM_.LevelOperator(from, to, amount);
}

void CSem::OscFMMuteOperator(int32_t, int32_t op, int32_t mute) noexcept
{
    oscFM_.MuteOperator(op, mute);
}

void CSem::OscFMRatioOperator(int32_t, int32_t op, float ratio) noexcept
{
    oscFM_.RatioOperator(op, ratio);
}

void CSem::OscFMOffsetOperator(int32_t, int32_t op, float hz) noexcept
{
    oscFM_.OffsetOperator(op, hz);
}

void CSem::OscFMFreqFixedOperator(int32_t, int32_t op, float hz) noexcept
{
    oscFM_.FreqFixedOperator(op, hz);
}

void CSem::OscFMDetuneOperator(int32_t, int32_t op, float x) noexcept
{
    oscFM_.DetuneOperator(op, x);
}

void CSem::OscFMModeFreqFixedOperator(int32_t, int32_t op, int32_t fixed) noexcept
{
    oscFM_.ModeFreqFixedOperator(op, fixed);
}

void CSem::OscFMModVeloOperator(int32_t, int32_t op, float a) noexcept
{
    oscFM_.ModVeloOperator(op, a);
}

void CSem::OscFMModWheelOperator(int32_t, int32_t op, float a) noexcept
{
    oscFM_.ModWheelOperator(op, a);
}

void CSem::OscFMModKeybOperator(int32_t, int32_t op, float a) noexcept
{
    oscFM_.ModKeybOperator(op, a);
}

void CSem::OscFMModExtOperator(int32_t, int32_t op, int32_t which, float a) noexcept
{
    oscFM_.ModExtOperator(op, which, a);
}

void CSem::OscFMEnvAmountOperator(int32_t, int32_t op, float a, int32_t which) noexcept
{
    oscFM_.AmountEnvOperator(op, a, which);
}

void CSem::OscFMOldKeybScaleOperator(int32_t, int32_t op, float left, float right, float breakpoint,
                                     float middle, float leftCurve, float rightCurve, int32_t on) noexcept
{
    oscFM_.OldKeybScaleOperator(op, left, right, breakpoint, middle, leftCurve, rightCurve, on);
}

void CSem::OscFMKeybScaleOperator(int32_t, int32_t op, int32_t count, const float* values,
                                  int32_t on) noexcept
{
    // values and count pass through unread here, so what count must hold, and how many floats
    // values must reach, is settled by KeybScaleOperator.
    oscFM_.KeybScaleOperator(op, count, values, on);
}

void CSem::OscFMDelayOperator(int32_t, int32_t op, float ms) noexcept
{
    oscFM_.DelayOperator(op, ms);
}

void CSem::OscFMAttackOperator(int32_t, int32_t op, float ms) noexcept
{
    oscFM_.AttackOperator(op, ms);
}

void CSem::OscFMInitLevOperator(int32_t, int32_t op, float level) noexcept
{
    oscFM_.InitLevOperator(op, level);
}

void CSem::OscFMSustainTimeOperator(int32_t, int32_t op, float ms) noexcept
{
    oscFM_.SustainTimeOperator(op, ms);
}

void CSem::OscFMDecayOperator(int32_t, int32_t op, float ms) noexcept
{
    oscFM_.DecayOperator(op, ms);
}

void CSem::OscFMSustainOperator(int32_t, int32_t op, float level) noexcept
{
    oscFM_.SustainOperator(op, level);
}

void CSem::OscFMReleaseOperator(int32_t, int32_t op, float ms) noexcept
{
    oscFM_.ReleaseOperator(op, ms);
}

const float* CSem::GetKeybScaleOperator(int32_t, int32_t op, int32_t* count) noexcept
{
    // count is handed on to oscFM_ as an out-parameter, and the returned pointer comes from oscFM_
    // too. This method adds no checks of its own.
    return oscFM_.GetKeybScaleOperator(op, count);
}

void CSem::OscFMKeyScaleNumMidi(int32_t, int32_t note) noexcept
{
    oscFM_.SetKeyScaleNumMidi(note);
}

// Intended: the FM range and fine setters only store; nothing reprograms the FM oscillator's frequency.
void CSem::OscFMRange(int32_t, int32_t range) noexcept
{
    rangeFM_ = range;
}

void CSem::OscFMFineTune(int32_t, float fine) noexcept
{
    fineFM_ = fine;
}

void CSem::ChaoxFrequenceSynchro(int32_t, int32_t sync, float tempo) noexcept
{
    chaox_.FrequenceSynchro(sync, tempo);
}

void CSem::ChaoxFrequence(int32_t, float rate, double syncFactor) noexcept
{
    chaox_.Frequence(rate, syncFactor);
}

void CSem::ChaoxDelay(int32_t, float delayMs, float fadeMs) noexcept
{
    chaox_.Delay(delayMs, fadeMs);
}

void CSem::ChaoxType(int32_t, int32_t type, float shape, float smoothingMs, float level) noexcept
{
    // Type, shape and smoothing go in one call and the output level in a second. Each ChaoxType
    // call therefore also resends the level.
    chaox_.Type(type, shape, smoothingMs);
    chaox_.OutLevel(level);
}

void CSem::GetChaox(int32_t, float* u, float* v) const noexcept
{
    // The two results come back through u and v, which must point at writable floats.
    chaox_.GetChaox(u, v);
}

void CSem::RythmLfoFrequenceSynchro(int32_t, int32_t sync, float tempo) noexcept
{
    rythmLfo_.SetFrequenceSynchro(sync, tempo);
}

void CSem::RythmLfoFrequence(int32_t, float phase, float rate, double syncFactor) noexcept
{
    // The phase is applied before the frequency.
    rythmLfo_.SetPhase(phase);
    rythmLfo_.SetFrequence(rate, syncFactor);
}

void CSem::RythmLfoDelay(int32_t, float delayMs, float fadeMs) noexcept
{
    rythmLfo_.SetDelay(delayMs, fadeMs);
}

// Intended: the two levels reach the rhythmic LFO in swapped order.
void CSem::RythmLfoType(int32_t, float a, float b) noexcept
{
    rythmLfo_.SetOutLevel(b, a);
}

void CSem::SetVoltageProcessor(int32_t, float riseMs, float fallMs, float level, int32_t mode,
                               int32_t unused) noexcept
{
    voltageProcessor_.SetVoltageProcessor(riseMs, fallMs, level, mode, unused);
}

void CSem::SetVoltageProcessorDelay(int32_t, float delayMs) noexcept
{
    voltageProcessor_.SetVoltageProcessorDelay(delayMs);
}

void CSem::SetSampleAndHold(int32_t, float rate, double syncFactor, int32_t sync, float tempo,
                            float level) noexcept
{
    // Rate, sync factor, sync flag, tempo and level all travel together in this one call.
    sampleAndHold_.SetSampleAndHold(rate, syncFactor, sync, tempo, level);
}

void CSem::SetGainRingModPoly(int32_t, float gain) noexcept
{
    ringMod_.SetGain(gain);
}

void CSem::SetRingModPolyDC(int32_t, int32_t on) noexcept
{
    ringMod_.SetRemoveDC(on);
}

} // namespace velto
