// CSeqPolyphoniqueSX — four-voice record-and-play pitch sequencer.
#include "extra-modules/poly_sequencer.h"

#include "dsp/constants.h"
#include "dsp/shared_state.h"
#include "dsp/signal_utils.h"
#include "extra-modules/note_table.h"
#include "extra-modules/sequencer_inputs.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace velto
{

namespace
{
// Counts live sequencer objects: the constructor adds one, the destructor removes one, and
// instanceCount reads the total.
InstanceCounter sCptInstance;

// The base clock rate set in SetFreqClck is clamped to this range. A step lasts 2 × sampleRate /
// rate samples, so at 44100 Hz a rate of 4 gives 22050 samples per step.
constexpr double kMinClock = 1.0;
constexpr double kMaxClock = 10000.0;
constexpr float kDefaultValue = 0.5f;
constexpr float kVelocityMs = 0.1f;   // velocity follows in 0.1 ms per block
constexpr float kMinGlideMs = 0.001f; // pitch glide floor
constexpr float kDefaultAttackMs = 5.0f;
constexpr float kDefaultReleaseMs = 10.0f;
constexpr float kHalfLevel = 0.5f; // hold and clock edges cross this level
constexpr float kTieLow = 0.4f;    // a stored gate strictly between these two is a tie
constexpr float kTieHigh = 0.6f;
constexpr float kTieGate = 0.5f;      // what step-record mode stores for a step entered without a trigger
constexpr float kRecordedGate = 0.5f; // SetData marks a voice recorded for a gate above this
constexpr float kSemitoneStep = 1.0f / 96.0f; // stored pitch per semitone
constexpr float kVelocityLift = 0.01f;        // unipolar velocities play slightly above the stored value
constexpr int32_t kPitchRange = 48;           // semitones of a pitch target of 1
constexpr float kMiddleC = 261.6199951171875f;
constexpr double kSemitoneFactor = 1.0594631;
constexpr int32_t kLowestNote = 24;
constexpr int32_t kHighestNote = 120;
constexpr float kNoteLow = 0.99f;
constexpr float kNoteHigh = 1.01f;

// Turns a time in ms into a coefficient for an update made every n samples. The block passes use
// it as smoothed += coeff × (target − smoothed).
float coefficient(float samplesPerMs, float ms, int32_t n) noexcept
{
    return smoothingCoefficient(samplesPerMs, static_cast<double>(ms), n);
}
} // namespace

CSeqPolyphoniqueSX::CSeqPolyphoniqueSX()
{
    sCptInstance.increment();
}

CSeqPolyphoniqueSX::~CSeqPolyphoniqueSX()
{
    sCptInstance.decrement();
}

int64_t CSeqPolyphoniqueSX::instanceCount() noexcept
{
    return sCptInstance.value();
}

// Puts every field back to its rest state. Pitch and velocity steps start at 0.5 and gates at 0,
// so no step plays until data is recorded or loaded.
int32_t CSeqPolyphoniqueSX::Init(float sampleRate, int32_t blockLength)
{
    // Clamping to 1 keeps every output buffer non-empty. The block passes write buffer[0] and use
    // an empty gate buffer as the sign that Fin has run.
    blockLength_ = std::max(blockLength, 1);
    run_ = 1;
    // The first clocked block after Init replays the current step at once instead of waiting a
    // whole step period.
    startRequest_ = 1;
    halfStep_ = stepRecordMode_ = triggerPlay_ = playPulse_ = hold_ = resetRequest_ = 0;
    direction_ = clockMode_ = advance_ = stepHappened_ = nextRequest_ = previousRequest_ = 0;
    keyboard_ = triggerReceived_ = play_ = velocityPositive_ = tuned_ = stepChange_ = 0;
    lastHold_ = lastClock_ = 0.0f;
    outputEnable_ = 0.0f;
    phase_ = 0.0;
    stepCount_ = 0;
    stepIndex_ = 0;
    // No voice records until one is chosen, because GestionSequenceurPlayRec checks validVoice on
    // this index.
    recordVoice_ = -1;
    clockRate_ = clockPeriod_ = baseClockRate_ = 1.0;
    offset_ = 0.0f;
    attackMs_ = kDefaultAttackMs;
    releaseMs_ = kDefaultReleaseMs;
    glideMs_ = kMinGlideMs;
    pitchLevel_ = velocityLevel_ = 1.0f;
    for (auto& array : steps_)
        for (auto& voice : array)
            voice.fill(kDefaultValue);
    for (auto& voice : steps_[kDataGate])
        voice.fill(0.0f);

    const auto n = static_cast<size_t>(blockLength_);
    for (Voice& v : voices_)
    {
        v.pitchTarget = v.velocityTarget = v.smoothedPitch = v.smoothedVelocity = 0.0f;
        v.gateFlag = v.trigger = v.gateLeft = 0;
        v.recTrigger = v.recPitch = v.recVelocity = 0.0f;
        v.recPitchChanged = 0;
        v.sustainFraction = 1.0f;
        v.selected = v.cleared = v.recorded = 0;
        v.pitchUsers = v.velocityUsers = 0;
        for (Output* o : {&v.pitchOut, &v.velocityOut, &v.triggerOut, &v.gateOut})
        {
            o->buffer.assign(n, 0.0f);
            initEchange(o->record, kTypeSortieSignal, kCadenceTrame, kFormatNone, o->buffer.data());
        }
    }
    // Must come after blockLength_, glideMs_ and the sustain fractions are set, since it derives
    // every coefficient and sustain length from them.
    ChgtFreq(sampleRate);
    silentBuffer_.assign(n, 0.0f);
    initEchange(silent_, kTypeSortieSignal, kCadenceSample, kFormatNone, silentBuffer_.data());
    for (Port* p :
         {&pitchPort_, &velocityPort_, &triggerPort_, &playPort_, &holdPort_, &resetPort_, &clockPort_})
        p->clear(&silent_);
    // Nothing is processed until an output is taken or the keyboard connects. Those are the only
    // places that raise on_.
    on_ = wasOn_ = users_ = 0;
    return 0;
}

// Recomputes everything that depends on the sample rate: the velocity coefficient (0.1 ms per
// block), the pitch glide coefficient, the sustain lengths, and the attack/release coefficients
// stored earlier.
void CSeqPolyphoniqueSX::ChgtFreq(float sampleRate) noexcept
{
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    velocityCoeff_ = coefficient(samplesPerMs_, kVelocityMs, blockLength_);
    glideMs_ = std::max(glideMs_, kMinGlideMs);
    pitchCoeff_ = coefficient(samplesPerMs_, glideMs_, blockLength_);
    // Passing the stored fractions back in only refreshes sustainSamples and
    // samplesPerStepPlusOne_ for the new rate.
    InitSustainTime(voices_[0].sustainFraction, voices_[1].sustainFraction, voices_[2].sustainFraction,
                    voices_[3].sustainFraction);
    SetAttackReleaseSequenceur(attackMs_, releaseMs_);
}

// Frees every buffer. After this, TraitementHorloge and TraitementPlayRec return at once because
// voice 0's gate buffer is empty.
void CSeqPolyphoniqueSX::Fin() noexcept
{
    for (Voice& v : voices_)
    {
        for (Output* o : {&v.pitchOut, &v.velocityOut, &v.triggerOut, &v.gateOut})
        {
            o->buffer = {};
            o->record.signal = nullptr;
        }
    }
    silentBuffer_ = {};
    silent_.signal = nullptr;
}

// A step count of 0 or less leaves the current count alone. When synced, the rate comes from the
// tempo. For example, at 120 BPM c is 4: a factor of 2 gives 8, and a factor of −2 gives 4 / 2 =
// 2. A factor of 0 gives 0, which is clamped up to 1.
void CSeqPolyphoniqueSX::SetFreqClck(float rate, int32_t stepCount, int32_t clockMode, int32_t sync,
                                     double syncFactor, float tempo) noexcept
{
    if (stepCount > 0)
        stepCount_ = std::min(stepCount, kNbrPas);
    clockMode_ = clockMode;
    double base = 2.0 * static_cast<double>(rate);
    if (sync != 0)
    {
        const double c = 2.0 * static_cast<double>(tempo) / 60.0;
        base = syncFactor >= 0.0 ? c * syncFactor : -c / syncFactor;
    }
    // A NaN rate reads as the slowest clock.
    baseClockRate_ = base >= kMinClock ? std::min(base, kMaxClock) : kMinClock;
    InitSustainTime(voices_[0].sustainFraction, voices_[1].sustainFraction, voices_[2].sustainFraction,
                    voices_[3].sustainFraction);
}

// Sustain is the given fraction of one step, which lasts 2 / baseClockRate seconds. At a base of 4
// and 44100 Hz, a fraction of 0.5 gives 0.25 s, or 11025 samples. A NaN or non-positive result
// gives 0, and the cast is capped so it fits int32.
void CSeqPolyphoniqueSX::InitSustainTime(float f0, float f1, float f2, float f3) noexcept
{
    const float fractions[kNbrVoies] = {f0, f1, f2, f3};
    for (int32_t k = 0; k < kNbrVoies; ++k)
    {
        Voice& v = voices_[static_cast<size_t>(k)];
        v.sustainSeconds = static_cast<float>(2.0 * static_cast<double>(fractions[k]) / baseClockRate_);
        const float samples = sampleRate_ * v.sustainSeconds;
        v.sustainSamples = samples > 0.0f ? static_cast<int32_t>(std::min(samples, 2.0e9f)) : 0;
    }
    // One step in samples plus one, used as the gate length of a tied note. With the numbers above
    // it is 22050 + 1 = 22051.
    samplesPerStepPlusOne_ =
        static_cast<int32_t>(2.0 * static_cast<double>(sampleRate_) / baseClockRate_) + 1;
}

// Storing the fractions lets later rate or sample-rate changes recompute the sustain lengths from
// them.
void CSeqPolyphoniqueSX::SetSustainTime(float f0, float f1, float f2, float f3) noexcept
{
    voices_[0].sustainFraction = f0;
    voices_[1].sustainFraction = f1;
    voices_[2].sustainFraction = f2;
    voices_[3].sustainFraction = f3;
    InitSustainTime(f0, f1, f2, f3);
}

// Unlike SetFreqClck, 0 is accepted here. The step index is not moved, so it can sit past the new
// end.
void CSeqPolyphoniqueSX::SetNbrClck(int32_t count) noexcept
{
    stepCount_ = std::clamp(count, 0, kNbrPas);
}

// In mode 0 the internal clock runs, and GestionSequenceurHorloge zeroes advance_ each block,
// which overrides the clock port. In any other mode steps come only from the clock port, NextStep
// or recording.
void CSeqPolyphoniqueSX::StepByStep(int32_t mode) noexcept
{
    clockMode_ = mode;
    if (mode != 0)
        advance_ = 0;
}

// A step that validIndex rejects is ignored. Otherwise the step goes back to Init's defaults, and
// a gate of 0 means it no longer plays.
void CSeqPolyphoniqueSX::eraseStep(int32_t v, int32_t step) noexcept
{
    if (!validIndex(step))
        return;
    data(kDataPitch, v, step) = kDefaultValue;
    data(kDataVelocite, v, step) = kDefaultValue;
    data(kDataGate, v, step) = 0.0f;
}

// Mode 0 erases every voice and mode 1 only the selected ones; both also reset targets and the
// recorded flag. Mode 2 erases the current step of selected voices, but only when not
// free-running. Mode 3 erases the last step of the selected voices and shortens the sequence for
// all of them. For example, a count of 8 with the index on 7 ends with the index on 6 and a count
// of 7.
void CSeqPolyphoniqueSX::SetEraseVoice(int32_t mode) noexcept
{
    switch (mode)
    {
    case 0:
    case 1:
        for (int32_t k = 0; k < kNbrVoies; ++k)
        {
            Voice& v = voices_[static_cast<size_t>(k)];
            if (mode == 1 && v.selected == 0)
                continue;
            for (int32_t s = 0; s < kNbrPas; ++s)
                eraseStep(k, s);
            v.pitchTarget = v.smoothedPitch = 0.0f;
            v.velocityTarget = v.smoothedVelocity = velocityPositive_ != 0 ? 0.0f : kDefaultValue;
            v.gateFlag = 0;
            v.recorded = 0;
        }
        break;
    case 2:
        if (clockMode_ == 0)
            break;
        for (int32_t k = 0; k < kNbrVoies; ++k)
        {
            if (voices_[static_cast<size_t>(k)].selected != 0)
                eraseStep(k, stepIndex_);
        }
        break;
    case 3:
        if (stepCount_ < 1)
            break;
        for (int32_t k = 0; k < kNbrVoies; ++k)
        {
            if (voices_[static_cast<size_t>(k)].selected != 0)
                eraseStep(k, stepCount_ - 1);
        }
        if (stepIndex_ == stepCount_ - 1)
            stepIndex_ = std::max(stepIndex_ - 1, 0);
        --stepCount_;
        break;
    default:
        break;
    }
}

// Only the first four flags are used, each turned into 0 or 1.
void CSeqPolyphoniqueSX::SelectVoie(int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t /*unused4*/,
                                    int32_t /*unused5*/, int32_t /*unused6*/, int32_t /*unused7*/) noexcept
{
    voices_[0].selected = v0 != 0 ? 1 : 0;
    voices_[1].selected = v1 != 0 ? 1 : 0;
    voices_[2].selected = v2 != 0 ? 1 : 0;
    voices_[3].selected = v3 != 0 ? 1 : 0;
}

// Stopping clears the voice outputs through ReStart but leaves the step index where it was.
void CSeqPolyphoniqueSX::Play(int32_t on) noexcept
{
    play_ = on;
    if (on == 0)
        ReStart();
}

// Clearing gateLeft makes the next played step send a trigger. Clearing cleared lets the next
// non-playing block silence the voice again.
void CSeqPolyphoniqueSX::ReStart() noexcept
{
    for (Voice& v : voices_)
    {
        v.smoothedPitch = v.smoothedVelocity = 0.0f;
        for (Output* o : {&v.pitchOut, &v.velocityOut, &v.triggerOut})
        {
            if (!o->buffer.empty())
                o->buffer[0] = 0.0f;
        }
        v.gateLeft = 0;
        std::fill(v.gateOut.buffer.begin(), v.gateOut.buffer.end(), 0.0f);
        v.cleared = 0;
    }
}

int32_t CSeqPolyphoniqueSX::IsRecorded(int32_t voice) const noexcept
{
    return validVoice(voice) ? voices_[static_cast<size_t>(voice)].recorded : 0;
}

// Only a stopped-to-running change asks for a restart. Switching on while already running keeps
// the clock phase.
void CSeqPolyphoniqueSX::SetHorloge(int32_t on) noexcept
{
    if (on != 0)
    {
        if (run_ == 0)
            startRequest_ = 1;
        run_ = 1;
    }
    else
    {
        run_ = 0;
    }
}

// Only the play-once direction can stop the run at the end of the sequence, so every other
// direction forces the run back on.
void CSeqPolyphoniqueSX::SetReverse(int32_t direction) noexcept
{
    direction_ = direction;
    if (direction != kAvantUneFois)
        run_ = 1;
}

// Stored pitch maps to a target of 2p − 1, and a target of 1 is 48 semitones, so one semitone is
// 1/96 stored. For example, +12 adds 0.125. Results clamp to 0..1, and every voice is shifted,
// recorded or not.
void CSeqPolyphoniqueSX::TransposeSeq(int32_t semitones) noexcept
{
    if (stepCount_ < 1)
        return;
    const float shift = static_cast<float>(semitones) * kSemitoneStep;
    for (int32_t k = 0; k < kNbrVoies; ++k)
    {
        for (int32_t s = 0; s < stepCount_; ++s)
        {
            float& p = data(kDataPitch, k, s);
            p = std::clamp(p + shift, 0.0f, 1.0f);
        }
    }
}

// Rotates the pitch, velocity and gate arrays of all voices over the first stepCount_ steps. New
// step j takes old step (j + by) mod count. With a count of 8, a shift of −1 gives by = 7, so new
// step 0 is old step 7 and the sequence moves one step later. A shift of 0 gives by = count, which
// changes nothing.
void CSeqPolyphoniqueSX::DecalSeq(int32_t shift) noexcept
{
    if (stepCount_ < 2)
        return;
    const int32_t k = std::min(std::abs(shift), stepCount_ - 1);
    const int32_t by = shift > 0 ? k : stepCount_ - k;
    for (auto& array : steps_)
    {
        for (auto& voice : array)
        {
            std::array<float, kNbrPas> old = voice;
            for (int32_t j = 0; j < stepCount_; ++j)
                voice[static_cast<size_t>(j)] = old[static_cast<size_t>((j + by) % stepCount_)];
        }
    }
}

// Reading clears the flag, so each trigger is reported once. A negative voice reports whether any
// voice triggered and clears all four.
int32_t CSeqPolyphoniqueSX::IsTrigg(int32_t voice) noexcept
{
    if (voice < 0)
    {
        int32_t any = 0;
        for (Voice& v : voices_)
        {
            any |= v.trigger;
            v.trigger = 0;
        }
        return any != 0 ? 1 : 0;
    }
    if (voice >= kNbrVoies)
        return 0;
    const int32_t value = voices_[static_cast<size_t>(voice)].trigger;
    voices_[static_cast<size_t>(voice)].trigger = 0;
    return value;
}

// Does not clear anything. For a voice with its gate on, the target is turned into Hz as 261.62 ×
// 1.0594631^(target × 48); a target of 0.25 is 12 semitones, about 523.24 Hz. The first table note
// from 24 to 120 within ±1% of that is returned, and 24 if none matches. −1 means the gate is off.
int32_t CSeqPolyphoniqueSX::IsTriggCmd(int32_t voice) const noexcept
{
    if (voice < 0)
    {
        for (const Voice& v : voices_)
        {
            if (v.gateFlag != 0)
                return 1;
        }
        return -1;
    }
    if (voice >= kNbrVoies)
        return 0;
    const Voice& v = voices_[static_cast<size_t>(voice)];
    if (v.gateFlag == 0)
        return -1;
    const float f = kMiddleC * static_cast<float>(std::pow(kSemitoneFactor,
                                                           static_cast<double>(v.pitchTarget * kPitchRange)));
    const std::array<float, 128>& notes = noteFrequencyTable();
    for (int32_t n = kLowestNote; n <= kHighestNote; ++n)
    {
        const float hz = notes[static_cast<size_t>(n)];
        if (f >= kNoteLow * hz && f < kNoteHigh * hz)
            return n;
    }
    return kLowestNote;
}

// Only a change of state counts as a user, so repeated calls with the same value do not inflate
// users_. Disconnecting also forgets any trigger received, which step-record pitch-change
// detection needs.
void CSeqPolyphoniqueSX::SetKeybConnecte(int32_t on) noexcept
{
    if (on != keyboard_)
    {
        if (on != 0)
        {
            on_ = wasOn_ = 1;
            ++users_;
        }
        else if (--users_ <= 0)
        {
            users_ = 0;
            on_ = 0;
        }
    }
    keyboard_ = on;
    if (on == 0)
        triggerReceived_ = 0;
}

void CSeqPolyphoniqueSX::NextStep(int32_t back) noexcept
{
    if (back != 0)
        previousRequest_ = 1;
    else
        nextRequest_ = 1;
}

// Ignored while the sequence is empty. Otherwise the step is clamped into 0..stepCount_−1.
void CSeqPolyphoniqueSX::SetCompteur(int32_t step) noexcept
{
    if (stepCount_ >= 1)
        stepIndex_ = std::clamp(step, 0, stepCount_ - 1);
}

// 0 returns this block's advance flag without clearing it. Any other value reads and clears
// stepHappened_, and reports it only while running with play or keyboard on.
int32_t CSeqPolyphoniqueSX::GetPasSuivant(int32_t which) noexcept
{
    if (which == 0)
        return advance_;
    const int32_t happened = stepHappened_;
    stepHappened_ = 0;
    return happened != 0 && run_ != 0 && (keyboard_ != 0 || play_ != 0) ? 1 : 0;
}

int32_t CSeqPolyphoniqueSX::IsRunning() const noexcept
{
    return (keyboard_ != 0 || play_ != 0) && run_ != 0 ? 1 : 0;
}

// Stores per-sample and per-block coefficients for attack and release. A time of 0 or less gives
// 1, meaning an instant change. ChgtFreq calls this again with the stored times.
void CSeqPolyphoniqueSX::SetAttackReleaseSequenceur(float attackMs, float releaseMs) noexcept
{
    attackMs_ = attackMs;
    releaseMs_ = releaseMs;
    auto perSample = [this](float ms) { return ms > 0.0f ? coefficient(samplesPerMs_, ms, 1) : 1.0f; };
    auto perBlock = [this](float ms)
    { return ms > 0.0f ? coefficient(samplesPerMs_, ms, blockLength_) : 1.0f; };
    attackReleaseCoeffs_ = {perSample(attackMs), perSample(releaseMs), perBlock(attackMs),
                            perBlock(releaseMs)};
}

// Copies kNbrPas values from in. Whichever array was written, the voice's gate array is then
// checked, and any gate above 0.5 marks the voice recorded. Nothing here clears that flag.
void CSeqPolyphoniqueSX::SetData(int32_t array, int32_t voice, const float* in) noexcept
{
    if (array < 0 || array > kDataGate || !validVoice(voice) || in == nullptr)
        return;
    auto& dest = steps_[static_cast<size_t>(array)][static_cast<size_t>(voice)];
    std::copy(in, in + kNbrPas, dest.begin());
    const auto& gates = steps_[kDataGate][static_cast<size_t>(voice)];
    if (std::any_of(gates.begin(), gates.end(), [](float g) { return g > kRecordedGate; }))
        voices_[static_cast<size_t>(voice)].recorded = 1;
}

void CSeqPolyphoniqueSX::GetData(int32_t array, int32_t voice, float* out) const noexcept
{
    if (array < 0 || array > kDataGate || !validVoice(voice) || out == nullptr)
        return;
    const auto& src = steps_[static_cast<size_t>(array)][static_cast<size_t>(voice)];
    std::copy(src.begin(), src.end(), out);
}

void CSeqPolyphoniqueSX::ReInitTrigg() noexcept
{
    for (Voice& v : voices_)
    {
        if (!v.triggerOut.buffer.empty())
            v.triggerOut.buffer[0] = 0.0f;
    }
}

// An unknown number gives null, so connecting it returns 0 and the other port calls do nothing.
CSeqPolyphoniqueSX::Port* CSeqPolyphoniqueSX::port(int32_t number) noexcept
{
    switch (number)
    {
    case kPortPitch:
        return &pitchPort_;
    case kPortVelocite:
        return &velocityPort_;
    case kPortTrigger:
        return &triggerPort_;
    case kPortPlay:
        return &playPort_;
    case kPortHold:
        return &holdPort_;
    case kPortReset:
        return &resetPort_;
    case kPortHorloge:
        return &clockPort_;
    default:
        return nullptr;
    }
}

int32_t CSeqPolyphoniqueSX::ConnectionEntree(int32_t number, stEchangeAudio* source, int32_t id,
                                             int32_t bipolaire, int32_t additif) noexcept
{
    Port* p = port(number);
    return p != nullptr ? p->connect(source, id, bipolaire, additif) : 0;
}

void CSeqPolyphoniqueSX::AmountConnectionEntree(int32_t id, int32_t number, int32_t /*unused*/,
                                                float amount) noexcept
{
    // The clock port takes no amount.
    if (number == kPortHorloge)
        return;
    if (Port* p = port(number))
        p->setAmount(id, amount);
}

void CSeqPolyphoniqueSX::DeconnectionEntree(int32_t number, int32_t id) noexcept
{
    if (Port* p = port(number))
        p->disconnect(id);
}

// Each successful request counts a user and switches processing on. Pitch and velocity requests
// also count per voice, which makes that voice play even when it is not selected. An unknown
// number or voice returns null without counting.
stEchangeAudio* CSeqPolyphoniqueSX::GetStructureEchangeSortie(int32_t number, int32_t voice) noexcept
{
    if (!validVoice(voice))
        return nullptr;
    Voice& v = voices_[static_cast<size_t>(voice)];
    stEchangeAudio* record = nullptr;
    switch (number)
    {
    case kSortieTrigger:
        record = &v.triggerOut.record;
        break;
    case kSortieGate:
        record = &v.gateOut.record;
        break;
    case kSortiePitch:
        record = &v.pitchOut.record;
        ++v.pitchUsers;
        break;
    case kSortieVelocite:
        record = &v.velocityOut.record;
        ++v.velocityUsers;
        break;
    default:
        return nullptr;
    }
    on_ = wasOn_ = 1;
    ++users_;
    return record;
}

// Per-voice counts stop at 0. The global count drops for any number on a valid voice, and
// processing stops when it reaches 0.
void CSeqPolyphoniqueSX::LibereStructureEchangeSortie(int32_t number, int32_t voice) noexcept
{
    if (!validVoice(voice))
        return;
    Voice& v = voices_[static_cast<size_t>(voice)];
    if (number == kSortiePitch)
        v.pitchUsers = std::max(v.pitchUsers - 1, 0);
    else if (number == kSortieVelocite)
        v.velocityUsers = std::max(v.velocityUsers - 1, 0);
    if (--users_ <= 0)
    {
        users_ = 0;
        on_ = 0;
    }
}

// Reads each control port once per block. The clock rate goes back to the base rate. The play port
// starts the run unless hold is on, and marks the block with playPulse_. Hold turns on when the
// level passes 0.5 from at or below the gate-on level, and off when it falls below 0.5 from above
// it. A clock rising from below 0.5 to above gate-on advances one step for this block only.
void CSeqPolyphoniqueSX::TraitementModulation() noexcept
{
    clockRate_ = baseClockRate_;
    clockPeriod_ = 1.0 / clockRate_;
    playPulse_ = 0;
    if (hold_ == 0 && firstValueSum(playPort_, false) > kGateOnLevel)
    {
        run_ = 1;
        playPulse_ = 1;
    }
    if (firstValueSum(resetPort_, false) > kGateOnLevel)
        resetRequest_ = 1;
    if (holdPort_.count > 0)
    {
        const float h = firstValueSum(holdPort_, false);
        if (h > kHalfLevel && lastHold_ <= kGateOnLevel)
            hold_ = 1;
        else if (h < kHalfLevel && lastHold_ > kGateOnLevel)
            hold_ = 0;
        lastHold_ = h;
    }
    advance_ = 0;
    if (clockPort_.count > 0)
    {
        const float clock = firstValueSum(clockPort_, false);
        if (lastClock_ < kHalfLevel && clock > kGateOnLevel)
            advance_ = 1;
        lastClock_ = clock;
    }
}

// Skipped after Fin. wasOn_ is cleared on the first block after the last user leaves.
void CSeqPolyphoniqueSX::TraitementHorloge() noexcept
{
    if (voices_[0].gateOut.buffer.empty())
        return;
    if (on_ != 0)
        GestionSequenceurHorloge();
    else if (wasOn_ != 0)
        wasOn_ = 0;
}

// The offset is stored even when the block is skipped. stepChange_, which the voices read, is set
// by GestionSequenceurHorloge, so a block's step change reaches the voices when that pass runs
// first.
void CSeqPolyphoniqueSX::TraitementPlayRec(float offset) noexcept
{
    offset_ = offset;
    if (voices_[0].gateOut.buffer.empty())
        return;
    if (on_ != 0)
        GestionSequenceurPlayRec();
    else if (wasOn_ != 0)
        wasOn_ = 0;
}

void CSeqPolyphoniqueSX::GestionSequenceurHorloge() noexcept
{
    // Computed before TraitementModulation resets clockRate_ to the base rate, so a new rate
    // changes the period one block later.
    const double period = static_cast<double>(sampleRate_) * 2.0 / clockRate_;
    TraitementModulation();
    const bool backwards = direction_ == kArriere;
    auto stepBack = [this, backwards]() noexcept
    {
        // One step against the direction, wrapping.
        if (backwards)
            stepIndex_ = stepIndex_ + 1 >= stepCount_ ? 0 : stepIndex_ + 1;
        else
            stepIndex_ = stepIndex_ - 1 < 0 ? stepCount_ - 1 : stepIndex_ - 1;
    };

    bool replay = false;
    if (clockMode_ == 0)
    {
        advance_ = 0;
        if (run_ != 0)
        {
            // A start rewinds one step and then advances, replaying the current step at once.
            // replay keeps that wrap from ending a play-once run.
            if (startRequest_ != 0)
            {
                phase_ = 0.0;
                advance_ = 1;
                halfStep_ = 1;
                startRequest_ = 0;
                stepBack(); // the advance below replays the current step
                replay = true;
            }
            else
            {
                // A play trigger sets the phase one block short of a step and puts the index on
                // the last step. This block's phase then reaches the period, and the advance wraps
                // to step 0, so the sequence restarts right away.
                if (triggerPlay_ != 0 && playPulse_ != 0)
                {
                    phase_ = period - blockLength_;
                    halfStep_ = 0;
                    stepIndex_ = stepCount_ > 0 ? stepCount_ - 1 : 0;
                }
                if (halfStep_ != 0)
                {
                    phase_ += blockLength_;
                    if (phase_ >= period / 2.0)
                        halfStep_ = 0;
                }
                else
                {
                    phase_ += blockLength_;
                    if (phase_ >= period)
                    {
                        // Subtracting the period instead of zeroing keeps the leftover. For
                        // example, a phase of 22080 against 22050 carries 30 samples into the next
                        // step, so timing does not drift.
                        phase_ -= period;
                        advance_ = 1;
                        halfStep_ = 1;
                    }
                }
            }
        }
    }
    outputEnable_ = 1.0f;

    // When keyboardStepRecord() holds, the request is left for GestionVoieRec, which uses it to
    // enter a step.
    if (!keyboardStepRecord() && nextRequest_ != 0)
    {
        advance_ = 1;
        nextRequest_ = 0;
    }
    const int32_t previous = previousRequest_;
    previousRequest_ = 0;

    // Puts the index just before the first step and forces an advance. Forward in mode 0, −1
    // becomes 0. Forward in mode 2, −2 becomes −1, which plays no step until the next advance.
    // Backward, the index lands on the last step.
    if (resetRequest_ != 0)
    {
        if (backwards)
            stepIndex_ = clockMode_ == 2 ? 0 : stepCount_;
        else
            stepIndex_ = clockMode_ == 2 ? -2 : -1;
        halfStep_ = 0;
        phase_ = 0.0;
        advance_ = 1;
        resetRequest_ = 0;
    }

    stepChange_ = 0;
    if (advance_ != 0)
    {
        stepChange_ = 1;
        if (backwards)
        {
            if (--stepIndex_ < 0)
                stepIndex_ = stepCount_ > 0 ? stepCount_ - 1 : 0;
        }
        else if (++stepIndex_ >= stepCount_)
        {
            if (keyboard_ == 0)
            {
                // Intended: a run played once ends back on step 0, which plays before the run stops.
                stepIndex_ = 0;
                // A start that replays step 0 wraps back to it without having played the sequence: only a
                // real pass over the end stops a run played once.
                if (direction_ == kAvantUneFois && playPulse_ == 0 && !replay)
                    run_ = 0;
            }
            else if (stepRecordMode_ != 0 && clockMode_ != 0)
            {
                // Entering notes past the end grows the sequence: the new step is the last.
                if (++stepCount_ > kNbrPas)
                {
                    stepCount_ = kNbrPas;
                    stepIndex_ = 0;
                }
            }
            else
            {
                stepIndex_ = 0;
            }
        }
    }

    // Steps one against the current direction, wrapping at either end.
    if (previous != 0)
    {
        stepChange_ = 1;
        if (!backwards)
        {
            if (--stepIndex_ < 0)
                stepIndex_ = stepCount_ - 1;
        }
        else if (++stepIndex_ >= stepCount_)
        {
            stepIndex_ = 0;
        }
    }

    // GetPasSuivant reads and clears this.
    if (advance_ != 0 || previous != 0)
        stepHappened_ = 1;
}

// Records when a trigger arrives or, in step record, when the pitch changes or a next request is
// pending. The bipolar input maps to storage as (1 + x) / 2, so 0.25 is stored as 0.625. A step
// entered without a trigger stores a gate of 0.5, a tie.
void CSeqPolyphoniqueSX::GestionVoieRec(int32_t v) noexcept
{
    Voice& voice = voices_[static_cast<size_t>(v)];
    const float t = voice.recTrigger;
    int32_t c = stepRecordMode_ != 0 ? voice.recPitchChanged : 0;
    if (stepRecordMode_ != 0 && nextRequest_ != 0)
    {
        nextRequest_ = 0;
        c = 1;
    }
    if (!(t > kGateOnLevel || c != 0))
        return;
    const float pitch = (1.0f + voice.recPitch) / 2.0f;
    const float velocity = (1.0f + voice.recVelocity) / 2.0f;
    if (clockMode_ != 0)
    {
        // Outside free-running mode the index moves before writing. In step record the sequence
        // grows past its end; at kNbrPas the index steps back and overwrites the last step.
        ++stepIndex_;
        if (stepRecordMode_ != 0)
        {
            // With two steps and both gates at 0, each entry goes to step 0.
            if (stepCount_ == 2 && dataAt(kDataGate, v, 0) == 0.0f && dataAt(kDataGate, v, 1) == 0.0f)
            {
                stepIndex_ = 0;
            }
            else if (stepIndex_ >= stepCount_)
            {
                if (++stepCount_ > kNbrPas)
                {
                    stepCount_ = kNbrPas;
                    --stepIndex_;
                }
            }
        }
        else if (stepIndex_ >= stepCount_)
        {
            stepIndex_ = 0;
        }
        if (validIndex(stepIndex_))
        {
            data(kDataPitch, v, stepIndex_) = pitch;
            data(kDataVelocite, v, stepIndex_) = velocity;
            data(kDataGate, v, stepIndex_) = t > kGateOnLevel ? 1.0f : kTieGate;
        }
        voice.recorded = 1;
        stepChange_ = 1;
        stepHappened_ = 1;
        return;
    }
    if (validIndex(stepIndex_))
    {
        data(kDataPitch, v, stepIndex_) = pitch;
        data(kDataVelocite, v, stepIndex_) = velocity;
        data(kDataGate, v, stepIndex_) = stepRecordMode_ != 0 && !(t > kGateOnLevel) ? kTieGate : 1.0f;
    }
    voice.recorded = 1;
    // In free-running mode the voice's targets follow the recorded input at once, rather than
    // waiting for the step to come round.
    voice.pitchTarget = 2.0f * pitch - 1.0f;
    voice.velocityTarget = velocityPositive_ != 0 ? velocity : 2.0f * velocity - 1.0f;
}

// holdPitch keeps the last pitch and velocity. Trigger and gate always go to 0, and the remaining
// gate length is kept unless clearGateCount is set.
void CSeqPolyphoniqueSX::silence(int32_t v, bool holdPitch, bool clearGateCount) noexcept
{
    Voice& voice = voices_[static_cast<size_t>(v)];
    if (!holdPitch)
    {
        voice.pitchOut.buffer[0] = 0.0f;
        voice.velocityOut.buffer[0] = 0.0f;
    }
    voice.triggerOut.buffer[0] = 0.0f;
    std::fill(voice.gateOut.buffer.begin(), voice.gateOut.buffer.end(), 0.0f);
    if (clearGateCount)
        voice.gateLeft = 0;
}

void CSeqPolyphoniqueSX::GestionSequenceurPlayRec() noexcept
{
    // Only the chosen record voice reads the input ports. Pitch and velocity are read bipolar.
    const int32_t v = recordVoice_;
    if (validVoice(v))
    {
        Voice& voice = voices_[static_cast<size_t>(v)];
        voice.recTrigger = 0.0f;
        if (firstValueSum(triggerPort_, false) > kGateOnLevel)
        {
            voice.recTrigger = 1.0f;
            triggerReceived_ = 1;
        }
        const float previousPitch = voice.recPitch;
        voice.recPitch = firstValueSum(pitchPort_, true);
        voice.recVelocity = firstValueSum(velocityPort_, true);
        voice.recPitchChanged = 0;
        // A pitch change counts only in step record, with both pitch and velocity patched, the
        // keyboard on, and a trigger seen since it connected.
        if (stepRecordMode_ != 0 && pitchPort_.count > 0 && velocityPort_.count > 0)
            voice.recPitchChanged =
                keyboard_ != 0 && triggerReceived_ != 0 && voice.recPitch != previousPitch ? 1 : 0;
        if (keyboard_ != 0)
            GestionVoieRec(v);
    }

    // In trigger-play mode while playing, voices sound only while hold is on. Otherwise play or
    // keyboard is enough.
    const bool active = triggerPlay_ != 0 && play_ != 0 ? hold_ == 1 : (play_ != 0 || keyboard_ != 0);
    for (int32_t k = 0; k < kNbrVoies; ++k)
    {
        Voice& voice = voices_[static_cast<size_t>(k)];
        bool plays = false;
        bool clearCount = true;
        // With play and keyboard both on, only recorded voices play, and a silenced voice keeps
        // its gate count. Otherwise voices play if selected or if their pitch or velocity output
        // is taken.
        if (active && play_ != 0 && keyboard_ != 0)
        {
            plays = voice.recorded != 0;
            clearCount = false;
        }
        else if (active)
        {
            plays = voice.selected != 0 || voice.pitchUsers > 0 || voice.velocityUsers > 0;
        }
        if (plays)
        {
            voice.cleared = 0;
            GestionVoiePlay(k);
            continue;
        }
        // cleared makes a stopped voice silence once, not every block.
        if (voice.cleared == 0)
        {
            // Held at 0 while playing, the notes stop but pitch and velocity hold.
            silence(k, !active && play_ != 0, clearCount);
            voice.cleared = 1;
        }
    }
}

void CSeqPolyphoniqueSX::GestionVoiePlay(int32_t v) noexcept
{
    Voice& voice = voices_[static_cast<size_t>(v)];
    if (stepChange_ != 0)
    {
        const bool onStep = stepIndex_ >= 0 && stepIndex_ < stepCount_ && validIndex(stepIndex_);
        const float g = onStep ? dataAt(kDataGate, v, stepIndex_) : 0.0f;
        bool tie = false;
        // A tie means the next step in the playing direction, wrapping, holds a gate strictly
        // between 0.4 and 0.6, which is what step record stores for an untriggered entry.
        if (stepRecordMode_ != 0 && onStep)
        {
            int32_t next = direction_ == kArriere ? stepIndex_ - 1 : stepIndex_ + 1;
            if (next < 0)
                next = stepCount_ - 1;
            else if (next >= stepCount_)
                next = 0;
            const float ng = dataAt(kDataGate, v, next);
            tie = ng > kTieLow && ng < kTieHigh;
        }
        int32_t length = voice.sustainSamples;
        if (g > kGateOnLevel)
        {
            float pitch = dataAt(kDataPitch, v, stepIndex_);
            float velocity = dataAt(kDataVelocite, v, stepIndex_);
            if (keyboard_ == 0 && tuned_ != 0)
            {
                pitch += offset_;
                velocity += offset_;
            }
            voice.pitchTarget = 2.0f * pitch - 1.0f;
            // Unipolar velocity plays 0.01 above the stored value. Bipolar velocity maps 0..1 to
            // −1..1, like pitch.
            voice.velocityTarget = velocityPositive_ != 0 ? velocity + kVelocityLift : 2.0f * velocity - 1.0f;
            voice.gateFlag = 1;
            // Intended: a tie holds the gate one step and one sample; with steps falling on block edges a
            // step that lands later than that still re-triggers.
            if (tie)
                length = samplesPerStepPlusOne_;
        }
        else
        {
            voice.gateFlag = 0;
        }
        // A trigger fires only when no gate is still running. A running gate is instead extended
        // to the new length when the step plays or is tied. An off step with no tie leaves
        // gateLeft at 0.
        if (voice.gateLeft == 0)
        {
            voice.triggerOut.buffer[0] = static_cast<float>(voice.gateFlag);
            voice.gateLeft = tie ? length : voice.gateFlag * length;
        }
        else
        {
            voice.triggerOut.buffer[0] = 0.0f;
            if (voice.gateFlag == 1 || tie)
                voice.gateLeft = length;
        }
        if (voice.gateFlag == 1)
            voice.trigger = 1;
    }
    // One-pole smoothing, one update per block. With a coefficient of 0.5 and the target going
    // from 0 to 1, the output goes 0.5, then 0.75, and so on. Only the first sample of the pitch
    // and velocity buffers is written.
    voice.smoothedPitch += pitchCoeff_ * (voice.pitchTarget - voice.smoothedPitch);
    voice.smoothedVelocity += velocityCoeff_ * (voice.velocityTarget - voice.smoothedVelocity);
    FlushDenormalFloat(&voice.smoothedPitch);
    FlushDenormalFloat(&voice.smoothedVelocity);
    voice.pitchOut.buffer[0] = voice.smoothedPitch * pitchLevel_ * outputEnable_;
    voice.velocityOut.buffer[0] = voice.smoothedVelocity * velocityLevel_ * outputEnable_;

    std::vector<float>& g = voice.gateOut.buffer;
    // The first min(gateLeft, block) samples are 1 and the rest 0. With gateLeft at 100 and blocks
    // of 64, the first block is all 1s and leaves 36; the next has 36 ones, then 0s.
    const int32_t high = std::min(voice.gateLeft, blockLength_);
    std::fill(g.begin(), g.begin() + high, 1.0f);
    std::fill(g.begin() + high, g.end(), 0.0f);
    voice.gateLeft = std::max(voice.gateLeft - blockLength_, 0);
}

} // namespace velto
