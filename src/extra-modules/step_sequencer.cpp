// CSeqEms256 — three-layer step sequencer.
#include "extra-modules/step_sequencer.h"

#include "dsp/constants.h"
#include "dsp/shared_state.h"
#include "dsp/signal_utils.h"
#include "extra-modules/sequencer_inputs.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{
// Process-wide count of live sequencers: the constructor raises it, the destructor lowers it, and
// instanceCount reads it.
InstanceCounter sCptInstance;

// Raised to the summed speed-input value, so a sum of 12 gives about 2.0 and doubles the clock,
// while -12 halves it.
constexpr double kSemitoneFactor = 1.0594631; // the clock rate's modulation ratio per semitone
// The base clock is kept within these bounds; since a step lasts 2 * sampleRate / clock samples,
// this spans 0.5 to 5000 steps per second.
constexpr float kMinClock = 1.0f;
constexpr float kMaxClock = 10000.0f;
// The step count is clamped to 2..kNbrPas, so stepCount_ - 1 is never negative when SetCompteur
// clamps against it.
constexpr int32_t kMinSteps = 2;
constexpr float kDefaultFraction = 0.99f;
constexpr float kDefaultGlideMs = 0.3f;
// ChgtFreq and SetOutLevel both raise glide times to this floor before deriving a coefficient from
// them.
constexpr float kMinGlideMs = 0.1f;
constexpr float kValueBMs = 0.1f;      // value B follows in 0.1 ms per block
constexpr float kRunLowLevel = 0.5f;   // run enable below this stops the clock
// The edge also needs the new value above kGateOnLevel.
constexpr float kClockLowLevel = 0.5f; // a clock edge starts below this ...
// Stored step values lie in 0..1 and stepChange maps them to 2v - 1, so this default plays as 0.
constexpr float kDefaultValue = 0.5f;

// Offset of a field within a layer's three rows of steps_: row = 3 * layer + field, so the layer 2
// gate is row 8.
enum Field
{
    kValueA = 0,
    kValueB = 1,
    kGate = 2
};

// The coefficient is derived for n = block length samples because GestionSequenceur applies each
// smoother once per block, not per sample.
float blockCoefficient(float samplesPerMs, float ms, int32_t n) noexcept
{
    return smoothingCoefficient(samplesPerMs, static_cast<double>(ms), n);
}
} // namespace

CSeqEms256::CSeqEms256()
{
    sCptInstance.increment();
}

CSeqEms256::~CSeqEms256()
{
    sCptInstance.decrement();
}

int64_t CSeqEms256::instanceCount() noexcept
{
    return sCptInstance.value();
}

int32_t CSeqEms256::Init(float sampleRate, int32_t blockLength)
{
    // At least one sample, because every block writes element 0 of the control, trigger and record
    // buffers.
    blockLength_ = std::max(blockLength, 1);
    clockRate_ = baseClockRate_ = 1.0f;
    stepIndex_ = 0;
    stepCount_ = 8;
    run_ = 0;
    startRequest_ = resetRequest_ = 0;
    direction_ = kAvant;
    clockMode_ = 0;
    keyboardMode_ = 0;
    outputEnable_ = 0.0f;
    halfStep_ = 0;
    phase_ = 0.0;
    advance_ = stepHappened_ = stepChange_ = 0;
    nextRequest_ = previousRequest_ = 0;
    lastClock_ = 0.0f;
    controlA_ = controlB_ = 0.0f;
    currentLayer_ = 0;
    for (Layer& l : layers_)
    {
        l = Layer{};
        l.sustainFraction = kDefaultFraction;
        l.glideMs = kDefaultGlideMs;
    }
    // Must follow the layer reset and the blockLength_ and baseClockRate_ assignments, because it
    // reads all of them. With base clock 1 at 44100 Hz, a fraction of 0.99 gives a 1.98 s gate,
    // 87318 samples.
    ChgtFreq(sampleRate);
    for (int32_t layer = 0; layer < kNbrLayers; ++layer)
    {
        std::fill(steps_[static_cast<size_t>(3 * layer + kValueA)].begin(),
                  steps_[static_cast<size_t>(3 * layer + kValueA)].end(), kDefaultValue);
        std::fill(steps_[static_cast<size_t>(3 * layer + kValueB)].begin(),
                  steps_[static_cast<size_t>(3 * layer + kValueB)].end(), kDefaultValue);
        std::fill(steps_[static_cast<size_t>(3 * layer + kGate)].begin(),
                  steps_[static_cast<size_t>(3 * layer + kGate)].end(), 0.0f);
    }
    // Layer{} targets are also 0.5, so the outputs rest at 0.5 until the first step change sets
    // bipolar targets.
    smoothed_.fill(kDefaultValue);
    levels_.fill(1.0f);

    // Control outputs are flagged bipolar; trigger and gate outputs carry no format.
    const auto n = static_cast<size_t>(blockLength_);
    for (Output& o : controls_)
    {
        o.buffer.assign(n, 0.0f);
        initEchange(o.record, kTypeSortieSignal, kCadenceTrame, kFormatBipolar, o.buffer.data());
    }
    for (auto* group : {&triggers_, &gates_})
    {
        for (Output& o : *group)
        {
            o.buffer.assign(n, 0.0f);
            initEchange(o.record, kTypeSortieSignal, kCadenceTrame, kFormatNone, o.buffer.data());
        }
    }
    // Only element 0 of recordBuffer_ is written per block; silent_ is the zero buffer that each
    // input port is cleared against below.
    recordBuffer_.assign(n, 0.0f);
    silentBuffer_.assign(n, 0.0f);
    initEchange(silent_, kTypeSortieSignal, kCadenceSample, kFormatNone, silentBuffer_.data());
    for (Port* p : {&vitessePort_, &controlAPort_, &controlBPort_, &recordPort_, &playPort_, &runPort_,
                    &resetPort_, &clockPort_})
        p->clear(&silent_);
    // No output is in use after Init, so Traitement does nothing until GetStructureEchangeSortie
    // hands one out.
    on_ = wasOn_ = users_ = 0;
    return 0;
}

void CSeqEms256::ChgtFreq(float sampleRate) noexcept
{
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    valueBCoeff_ = blockCoefficient(samplesPerMs_, kValueBMs, blockLength_);
    for (int32_t layer = 0; layer < kNbrLayers; ++layer)
    {
        Layer& l = layers_[static_cast<size_t>(layer)];
        l.glideMs = std::max(l.glideMs, kMinGlideMs);
        l.glideCoeff = blockCoefficient(samplesPerMs_, l.glideMs, blockLength_);
        InitSustainTime(l.sustainFraction, layer);
    }
}

// Frees every buffer; Traitement tests gates_[0].buffer.empty(), so blocks after Fin do nothing
// until Init runs again.
void CSeqEms256::Fin() noexcept
{
    for (auto* group : {&triggers_, &gates_})
    {
        for (Output& o : *group)
        {
            o.buffer = {};
            o.record.signal = nullptr;
        }
    }
    for (Output& o : controls_)
    {
        o.buffer = {};
        o.record.signal = nullptr;
    }
    recordBuffer_ = {};
    silentBuffer_ = {};
    silent_.signal = nullptr;
}

// Both branches give a clock of two per step. At 48000 Hz a rate of 4 gives clock 8 and a
// 12000-sample step, four steps a second.
void CSeqEms256::SetFreqClck(float rate, int32_t stepCount, int32_t clockMode, int32_t sync,
                             double syncFactor, float tempo) noexcept
{
    stepCount_ = std::clamp(stepCount, kMinSteps, kNbrPas);
    clockMode_ = clockMode;
    if (sync != 0)
    {
        // With sync on, a positive factor multiplies and a negative one divides. At tempo 120, c =
        // 4: factor 2 gives clock 8, four steps a second; factor -2 gives clock 2, one step every
        // two beats. A zero factor gives 0, which is clamped to the slowest clock.
        const double c = 2.0 * static_cast<double>(tempo) / 60.0;
        baseClockRate_ = static_cast<float>(syncFactor >= 0.0 ? c * syncFactor : -c / syncFactor);
    }
    else
    {
        baseClockRate_ = 2.0f * rate;
    }
    // A NaN rate reads as the slowest clock.
    baseClockRate_ = baseClockRate_ >= kMinClock ? std::min(baseClockRate_, kMaxClock) : kMinClock;
    // Gate lengths scale with the base clock, so each layer's stored fraction is re-applied.
    for (int32_t layer = 0; layer < kNbrLayers; ++layer)
        InitSustainTime(layers_[static_cast<size_t>(layer)].sustainFraction, layer);
}

// Does not store the fraction; a later ChgtFreq or SetFreqClck recomputes from sustainFraction,
// which only SetSustainTime updates.
void CSeqEms256::InitSustainTime(float fraction, int32_t layer) noexcept
{
    if (layer < 0 || layer >= kNbrLayers)
        return;
    Layer& l = layers_[static_cast<size_t>(layer)];
    // The fraction of one step at the base (unmodulated) clock: clock 8 and fraction 0.5 give
    // 0.125 s, half of a 0.25 s step.
    l.sustainSeconds = 2.0f * fraction / baseClockRate_;
    const float samples = sampleRate_ * l.sustainSeconds;
    // A gate never lasts beyond what an int counts; a negative or NaN length is none.
    l.sustainSamples = samples > 0.0f ? static_cast<int32_t>(std::min(samples, 2.0e9f)) : 0;
}

void CSeqEms256::SetSustainTime(int32_t layer, float fraction) noexcept
{
    if (layer < 0 || layer >= kNbrLayers)
        return;
    layers_[static_cast<size_t>(layer)].sustainFraction = fraction;
    InitSustainTime(fraction, layer);
}

// The glide time sets layer A's smoothing only; value B always follows with the fixed
// valueBCoeff_.
void CSeqEms256::SetOutLevel(int32_t layer, float levelA, float levelB, float glideMs) noexcept
{
    if (layer < 0 || layer >= kNbrLayers)
        return;
    // Levels sit in the same A0, B0, A1, B1, A2, B2 order as smoothed_ and controls_.
    levels_[static_cast<size_t>(2 * layer)] = levelA;
    levels_[static_cast<size_t>(2 * layer + 1)] = levelB;
    Layer& l = layers_[static_cast<size_t>(layer)];
    l.glideMs = std::max(glideMs, kMinGlideMs);
    l.glideCoeff = blockCoefficient(samplesPerMs_, l.glideMs, blockLength_);
}

void CSeqEms256::SetLayerCourant(int32_t layer) noexcept
{
    // Recording and erasing index the step data by this layer.
    if (layer >= 0 && layer < kNbrLayers)
        currentLayer_ = layer;
}

// A start is requested only on an off-to-on change, so switching on an already running clock does
// not restart the sequence.
void CSeqEms256::SetHorloge(int32_t on) noexcept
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

void CSeqEms256::NextStep(int32_t back) noexcept
{
    if (back != 0)
        previousRequest_ = 1;
    else
        nextRequest_ = 1;
}

// Takes effect at once; the next step change moves on from this index.
void CSeqEms256::SetCompteur(int32_t step) noexcept
{
    stepIndex_ = std::clamp(step, 0, stepCount_ - 1);
}

// k 0..5 reads value A or B of layer k / 2 at the current step: k = 3 is layer 1, B, row 4. Gate
// rows are out of reach here, and an index of -1 (left by a reset in clock mode 2) returns 0.
float CSeqEms256::GetValeur(int32_t k) const noexcept
{
    if (k < 0 || k > 5 || stepIndex_ < 0 || stepIndex_ >= kNbrPas)
        return 0.0f;
    return steps_[static_cast<size_t>(3 * (k / 2) + k % 2)][static_cast<size_t>(stepIndex_)];
}

void CSeqEms256::SetValeur(int32_t k, float value) noexcept
{
    if (k < 0 || k > 5 || stepIndex_ < 0 || stepIndex_ >= kNbrPas)
        return;
    steps_[static_cast<size_t>(3 * (k / 2) + k % 2)][static_cast<size_t>(stepIndex_)] = value;
}

// k addresses the nine raw rows, gates included, and exactly kNbrPas floats are copied, so the
// caller's array must hold 128.
void CSeqEms256::GetData(int32_t k, float* out) const noexcept
{
    if (k < 0 || k >= 3 * kNbrLayers || out == nullptr)
        return;
    std::copy(steps_[static_cast<size_t>(k)].begin(), steps_[static_cast<size_t>(k)].end(), out);
}

void CSeqEms256::SetData(int32_t k, const float* in) noexcept
{
    if (k < 0 || k >= 3 * kNbrLayers || in == nullptr)
        return;
    std::copy(in, in + kNbrPas, steps_[static_cast<size_t>(k)].begin());
}

// Erasing one step leaves targets and outputs alone; erasing everything also zeroes the targets
// and smoothed values, so outputs drop to 0 without gliding.
void CSeqEms256::SetEraseAll(int32_t currentOnly) noexcept
{
    if (currentOnly != 0)
    {
        if (stepIndex_ < 0 || stepIndex_ >= kNbrPas)
            return;
        data(currentLayer_, kValueA, stepIndex_) = kDefaultValue;
        data(currentLayer_, kValueB, stepIndex_) = kDefaultValue;
        data(currentLayer_, kGate, stepIndex_) = 0.0f;
        return;
    }
    for (int32_t layer = 0; layer < kNbrLayers; ++layer)
    {
        for (int32_t s = 0; s < kNbrPas; ++s)
        {
            data(layer, kValueA, s) = kDefaultValue;
            data(layer, kValueB, s) = kDefaultValue;
            data(layer, kGate, s) = 0.0f;
        }
        Layer& l = layers_[static_cast<size_t>(layer)];
        // gateLeft is not cleared, so gates already running still finish their length.
        l.targetA = l.targetB = 0.0f;
        l.gateFlag = 0;
        smoothed_[static_cast<size_t>(2 * layer)] = 0.0f;
        smoothed_[static_cast<size_t>(2 * layer + 1)] = 0.0f;
    }
}

// Read-and-clear: k 0..2 polls a layer's trigger flag, k 3 the any-step flag; any other k answers
// 0. Several steps between two polls read as one.
int32_t CSeqEms256::IsTrigg(int32_t k) noexcept
{
    int32_t* flag = nullptr;
    if (k >= 0 && k < kNbrLayers)
        flag = &layers_[static_cast<size_t>(k)].trigger;
    else if (k == kNbrLayers)
        flag = &stepHappened_;
    if (flag == nullptr)
        return 0;
    const int32_t value = *flag;
    *flag = 0;
    return value;
}

// The trigger output otherwise keeps its value from the last step change until it is written
// again.
void CSeqEms256::ReInitTrigg(int32_t keep) noexcept
{
    for (Output& o : triggers_)
    {
        if (!o.buffer.empty())
            o.buffer[0] = 0.0f;
    }
    // Control outputs are multiplied by outputEnable_, so they stay at 0 until running, keyboard
    // mode 1 or a non-zero clock mode sets it back to 1.
    if (keep == 0)
        outputEnable_ = 0.0f;
}

// Output numbers 4..15 and any other unknown number yield null, so connecting answers 0 and amount
// and disconnect calls are ignored.
CSeqEms256::Port* CSeqEms256::port(int32_t number) noexcept
{
    switch (number)
    {
    case kPortRecord:
        return &recordPort_;
    case kPortControleA:
        return &controlAPort_;
    case kPortControleB:
        return &controlBPort_;
    case kPortVitesse:
        return &vitessePort_;
    case kPortPlay:
        return &playPort_;
    case kPortRun:
        return &runPort_;
    case kPortReset:
        return &resetPort_;
    case kPortHorloge:
        return &clockPort_;
    default:
        return nullptr;
    }
}

int32_t CSeqEms256::ConnectionEntree(int32_t number, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                                     int32_t additif) noexcept
{
    Port* p = port(number);
    return p != nullptr ? p->connect(source, id, bipolaire, additif) : 0;
}

void CSeqEms256::AmountConnectionEntree(int32_t id, int32_t number, int32_t /*unused*/, float amount) noexcept
{
    // The clock port takes no amount.
    if (number == kPortHorloge)
        return;
    if (Port* p = port(number))
        p->setAmount(id, amount);
}

void CSeqEms256::DeconnectionEntree(int32_t number, int32_t id) noexcept
{
    if (Port* p = port(number))
        p->disconnect(id);
}

// Ranges: 4..9 controls, 10..12 triggers, 13..15 gates. Each successful call counts a user and
// turns processing on; an unknown number returns null and counts nothing.
stEchangeAudio* CSeqEms256::GetStructureEchangeSortie(int32_t number) noexcept
{
    stEchangeAudio* record = nullptr;
    if (number >= kSortieControle && number < kSortieTrigger)
        record = &controls_[static_cast<size_t>(number - kSortieControle)].record;
    else if (number >= kSortieTrigger && number < kSortieGate)
        record = &triggers_[static_cast<size_t>(number - kSortieTrigger)].record;
    else if (number >= kSortieGate && number < kSortieGate + kNbrLayers)
        record = &gates_[static_cast<size_t>(number - kSortieGate)].record;
    if (record == nullptr)
        return nullptr;
    on_ = wasOn_ = 1;
    ++users_;
    return record;
}

// The port is ignored; the count never goes below 0, and processing stops when the last user is
// released.
void CSeqEms256::LibereStructureEchangeSortie(int32_t /*port*/) noexcept
{
    if (--users_ <= 0)
    {
        users_ = 0;
        on_ = 0;
    }
}

// Reads each input once per block, from GestionSequenceur.
void CSeqEms256::TraitementModulation() noexcept
{
    clockRate_ =
        vitessePort_.count > 0
            ? baseClockRate_ * static_cast<float>(std::pow(
                                   kSemitoneFactor, static_cast<double>(firstValueSum(vitessePort_, true))))
            : baseClockRate_;
    controlA_ = firstValueSum(controlAPort_, true);
    controlB_ = firstValueSum(controlBPort_, true);
    // In a non-zero clock mode, a play input held high requests a start in every block it stays
    // high.
    if (firstValueSum(playPort_, false) > kGateOnLevel)
    {
        if (run_ == 0 || clockMode_ != 0)
            startRequest_ = 1;
        run_ = 1;
    }
    if (firstValueSum(resetPort_, false) > kGateOnLevel)
        resetRequest_ = 1;
    // Checked after play and reset, so a low run input cancels their requests in the same block,
    // and requests from SetReset too.
    if (runPort_.count > 0 && firstValueSum(runPort_, false) < kRunLowLevel)
    {
        run_ = 0;
        startRequest_ = 0;
        resetRequest_ = 0;
    }
    advance_ = 0;
    // An edge needs a previous value below 0.5. lastClock_ only moves while a clock is connected.
    // In clock mode 0 without keyboard mode 2, GestionSequenceur discards this advance.
    if (clockPort_.count > 0)
    {
        const float clock = firstValueSum(clockPort_, false);
        if (lastClock_ < kClockLowLevel && clock > kGateOnLevel)
            advance_ = 1;
        lastClock_ = clock;
    }
}

// While no output is in use the sequencer state stays frozen.
void CSeqEms256::Traitement() noexcept
{
    if (gates_[0].buffer.empty())
        return;
    if (on_ != 0)
        GestionSequenceur();
    else if (wasOn_ != 0)
        wasOn_ = 0;
}

void CSeqEms256::GestionSequenceur() noexcept
{
    // Samples per step, taken from the clock rate of the previous block because
    // TraitementModulation updates clockRate_ afterwards; a speed change acts one block late.
    const double period = static_cast<double>(sampleRate_) * 2.0 / static_cast<double>(clockRate_);
    stepChange_ = 0;
    TraitementModulation();
    const bool backwards = direction_ == kArriere;

    // Internal clock: the phase counts samples in whole blocks and keeps the overshoot. A
    // 12000-sample step with 64-sample blocks advances after 188 blocks (12032), then after 187
    // (32 + 11968 = 12000).
    if (clockMode_ == 0 && keyboardMode_ != 2)
    {
        advance_ = 0;
        if (run_ != 0)
        {
            if (startRequest_ != 0)
            {
                phase_ = 0.0;
                advance_ = 1;
                halfStep_ = 1;
                startRequest_ = 0;
                // The advance below lands on step 0 going forwards, on the current step again going
                // backwards.
                stepIndex_ = backwards ? (stepIndex_ + 1 >= stepCount_ ? 0 : stepIndex_ + 1) : -1;
            }
            else if (halfStep_ != 0)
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
                    phase_ -= period;
                    advance_ = 1;
                    halfStep_ = 1;
                }
            }
            outputEnable_ = 1.0f;
        }
        else if (keyboardMode_ == 1)
        {
            outputEnable_ = 1.0f;
        }
    }
    else
    {
        // External clock or keyboard mode 2: steps come from clock edges, step requests or record
        // gates, and a start advances once at once.
        if (startRequest_ != 0)
        {
            advance_ = 1;
            startRequest_ = 0;
        }
        if (clockMode_ != 0)
            outputEnable_ = 1.0f;
    }

    if (nextRequest_ != 0)
        advance_ = 1;
    // A backward request is kept locally because it is applied after the forward move below.
    const int32_t previous = previousRequest_;
    nextRequest_ = previousRequest_ = 0;

    // The index is set one place before the first step so the forced advance lands on it: forwards
    // -1 becomes 0, backwards stepCount becomes stepCount - 1. Clock mode 2 forwards goes from -2
    // to -1, a rest, and the next advance reaches step 0.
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

    // In keyboard mode 2 a record gate first advances, so the writing below goes into the new
    // step.
    const float r = firstValueSum(recordPort_, false);
    recordBuffer_[0] = r;
    if (keyboardMode_ == 2 && r > kGateOnLevel)
        advance_ = 1;

    if (advance_ != 0)
    {
        stepChange_ = 1;
        if (backwards)
        {
            if (--stepIndex_ < 0)
                stepIndex_ = stepCount_ - 1;
        }
        else if (++stepIndex_ >= stepCount_)
        {
            if (direction_ == kAvantUneFois && clockMode_ <= 0)
            {
                // Forwards once: the sequencer stops past the last step until the next start.
                stepIndex_ = stepCount_;
                run_ = 0;
                advance_ = 0;
            }
            else
            {
                stepIndex_ = 0;
            }
        }
    }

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

    // Recording happens after the index has moved and before stepChange, so the new data plays in
    // this same block.
    if (r > kGateOnLevel)
    {
        if (onStep())
        {
            // Bipolar control values are stored as 0..1: a control of 0.5 is stored as 0.75 and
            // played back as 2 * 0.75 - 1 = 0.5.
            data(currentLayer_, kValueA, stepIndex_) = (1.0f + controlA_) / 2.0f;
            data(currentLayer_, kValueB, stepIndex_) = (1.0f + controlB_) / 2.0f;
            data(currentLayer_, kGate, stepIndex_) = r;
        }
        // Set after the move is done, so it does not step again; it only marks that a step
        // happened.
        advance_ = 1;
    }

    if (advance_ != 0 || previous != 0)
        stepHappened_ = 1;

    if (stepChange_ != 0)
        stepChange();

    // One one-pole step per block toward the targets; value B uses the fixed 0.1 ms coefficient.
    for (int32_t layer = 0; layer < kNbrLayers; ++layer)
    {
        const Layer& l = layers_[static_cast<size_t>(layer)];
        float& a = smoothed_[static_cast<size_t>(2 * layer)];
        float& b = smoothed_[static_cast<size_t>(2 * layer + 1)];
        a += l.glideCoeff * (l.targetA - a);
        b += valueBCoeff_ * (l.targetB - b);
        FlushDenormalFloat(&a);
        FlushDenormalFloat(&b);
    }
    for (size_t k = 0; k < controls_.size(); ++k)
        controls_[k].buffer[0] = smoothed_[k] * levels_[k] * outputEnable_;

    // gateLeft counts the samples still high: 100 left with 64-sample blocks fills one block, then
    // 36 samples of the next, then none.
    for (int32_t layer = 0; layer < kNbrLayers; ++layer)
    {
        Layer& l = layers_[static_cast<size_t>(layer)];
        std::vector<float>& g = gates_[static_cast<size_t>(layer)].buffer;
        const int32_t high = std::min(l.gateLeft, blockLength_);
        std::fill(g.begin(), g.begin() + high, 1.0f);
        std::fill(g.begin() + high, g.end(), 0.0f);
        l.gateLeft = std::max(l.gateLeft - blockLength_, 0);
    }
}

// Called only on blocks where the index moved or a record or step request came in.
void CSeqEms256::stepChange() noexcept
{
    // Where the index names no step (after a reset in clock mode 2, or past the end of a run played once),
    // every layer takes it as a rest.
    const bool valid = onStep();
    for (int32_t layer = 0; layer < kNbrLayers; ++layer)
    {
        Layer& l = layers_[static_cast<size_t>(layer)];
        // A rest leaves targets unchanged, so the control outputs hold the last gated step's
        // values.
        if (valid && data(layer, kGate, stepIndex_) > kGateOnLevel)
        {
            l.targetA = 2.0f * data(layer, kValueA, stepIndex_) - 1.0f;
            l.targetB = 2.0f * data(layer, kValueB, stepIndex_) - 1.0f;
            l.gateFlag = 1;
        }
        else
        {
            l.gateFlag = 0;
        }
        // A trigger fires only when the previous gate has run out; a rest while a gate runs lets
        // it finish with trigger 0.
        float& trigger = triggers_[static_cast<size_t>(layer)].buffer[0];
        if (l.gateLeft == 0)
        {
            trigger = static_cast<float>(l.gateFlag);
            l.gateLeft = l.gateFlag * l.sustainSamples;
        }
        else
        {
            trigger = 0.0f;
            if (l.gateFlag == 1)
                l.gateLeft = l.sustainSamples; // the gate goes on without a new trigger
        }
        if (l.gateFlag == 1)
            l.trigger = 1;
    }
}

} // namespace velto
