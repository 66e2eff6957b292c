// CChorus — lifecycle, settings, modulation ports, the per-block preparation, dispatch and filter design.
#include "effects/chorus.h"
#include "dsp/constants.h"

#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>

namespace velto
{
namespace
{
// Each delay line is initialised for this many milliseconds of signal at the current sample rate.
constexpr float kLineMs = 1000.0f;
// Passed to each line's SetTaileBBD in Init.
constexpr int32_t kBbdStages = 1024;
constexpr double kSmoothingMs = 100.0;
constexpr double kCrossfadeMsInit = 1000.0; // Intended: Init and ChgtFreq give the crossfade different
constexpr double kCrossfadeMsRate = 100.0;  // time constants; nothing in the instrument runs it
constexpr float kAttackMs = 1.0f;
constexpr float kReleaseMs = 62.0f;
constexpr float kExpanderMs = 28.5f;
constexpr float kFastAttackMs = 0.05f; // model 1
constexpr float kSlowAttackMs = 2.0f;  // every other model
constexpr float kLfoRate = 0.15f;      // Hz after Init
constexpr float kMaxRate = 100.0f;     // modulated rate range
constexpr float kMinRate = 0.000001f;
constexpr double kQ = 0.707;
constexpr float kCentreWide = 50.0f; // types 0, 1, 2, 6
constexpr float kCentreSynth = 7.0f; // types 3, 4, 5

// One-pole coefficient for a time constant of timeMs: 1 - exp(-1 / (samples in timeMs)). At 48
// kHz, samplesPerMs is 48, so the 1 ms attack gives 1 - exp(-1/48) ≈ 0.0206 and the 62 ms release
// gives 1 - exp(-1/2976) ≈ 0.000336. Longer times give smaller steps and slower envelopes.
float coefficient(float samplesPerMs, float timeMs) noexcept
{
    return static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(samplesPerMs * timeMs)));
}

} // namespace

int32_t CChorus::Init(float sampleRate, int32_t frameLength)
{
    frameLength_ = frameLength;
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    // A zero rate keeps a period of 1, so the filter design in CalculCoeffFiltres never divides by
    // zero.
    samplePeriod_ = sampleRate != 0.0f ? 1.0f / sampleRate : 1.0f;
    quality_ = 0;
    crossfadeTarget_ = 1.0f;
    crossfadePosition_ = 1.0f;
    crossfading_ = 0;
    chorusOn_ = 0;
    depthTarget_ = depth_ = 1.0f;
    centreTarget_ = kCentreWide;
    mixTarget_ = mix_ = 1.0f;
    stereoTarget_ = width_ = 1.0f;
    level_ = {};
    // Init starts the compander gains and levels at 1; settle later moves them to the silence
    // level kLevelOffset.
    compressorGain_ = {1.0f, 1.0f};
    expanderLevel_ = {1.0f, 1.0f};
    attackTime_ = kAttackMs;
    releaseTime_ = kReleaseMs;
    expanderTime_ = kExpanderMs;
    attackCoefficient_ = coefficient(samplesPerMs_, attackTime_);
    releaseCoefficient_ = coefficient(samplesPerMs_, releaseTime_);
    expanderCoefficient_ = coefficient(samplesPerMs_, expanderTime_);
    randomParameter_ = 0.999999999999999;
    random_ = previousRandom_ = 0.1;
    smoothing_ = smoothingCoefficient(samplesPerMs_, kSmoothingMs, 1);
    // This crossfade step is computed per block: its last argument is the frame length, because
    // TraitementByPass advances the fade once per block.
    crossfadeCoefficient_ = smoothingCoefficient(samplesPerMs_, kCrossfadeMsInit, frameLength);
    for (int32_t l = 0; l < 2; ++l)
    {
        CGestionFifo& line = lines_[static_cast<size_t>(l)];
        line.Init(sampleRate, kLineMs);
        line.SetTypeInterp(kInterpSpline);
        line.SetTaileBBD(kBbdStages);
    }
    centre_ = 5.0f;
    type_ = 0;

    // Only the first LFO gets a null table and the default size. Its table is then lent to the
    // other five, which is why Fin releases the LFOs in reverse order.
    lfos_[0].Init(sampleRate, 1, nullptr, CLfoSin::kDefaultTableSize, 0.2f);
    const double* table = lfos_[0].GetAdrTableSinus();
    const int32_t size = lfos_[0].GetTailleTableSinus();
    lfos_[1].Init(sampleRate, 1, table, size, 0.1f);
    // Starting values for LFOs 2 to 5, one each in order.
    const std::array<float, 4> seeds{0.3f, 0.15f, 0.15f, 0.15f};
    for (size_t k = 2; k < lfos_.size(); ++k)
    {
        lfos_[k].Init(sampleRate, 1, table, size, seeds[k - 2]);
    }
    for (CLfoSin& lfo : lfos_)
    {
        lfo.SetFrequence(kLfoRate);
    }
    CalculCoeffFiltres();

    // Until a source is patched, both ports read a frame of zeros from this silent source rather
    // than a null signal.
    silentBuffer_.assign(static_cast<size_t>(frameLength), 0.0f);
    initEchange(silentSource_, kTypeSortieSignal, kCadenceSample, kFormatNone, silentBuffer_.data());
    ratePort_.clear(&silentSource_);
    mixPort_.clear(&silentSource_);
    // The mix modulation buffer holds one value more than a frame.
    mixModulation_.assign(static_cast<size_t>(frameLength) + 1, 0.0f);
    // Three frames: the left and right dry copies for the crossfade, then a spare right output for
    // calls that pass no right buffer.
    scratch_.assign(3 * static_cast<size_t>(frameLength), 0.0f);
    mixModulated_ = 0;
    heldMixModulation_ = 0.0f;
    rateModulation_ = 0.0f;
    rateModulated_ = 0;
    subVariant_ = 0;
    model_ = 0;
    rateDirty_ = 0;
    return 0;
}

void CChorus::Fin() noexcept
{
    // Assigning empty vectors releases their storage. The silent source's pointer is cleared
    // because its buffer has just been freed.
    silentBuffer_ = {};
    silentSource_.signal = nullptr;
    mixModulation_ = {};
    scratch_ = {};
    lines_[0].Fin();
    lines_[1].Fin();
    // The first LFO owns the table the others borrow: release it last.
    for (size_t k = lfos_.size(); k-- > 0;)
    {
        lfos_[k].Fin();
    }
}

void CChorus::ChgtFreq(float sampleRate) noexcept
{
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    if (sampleRate != 0.0f)
    {
        samplePeriod_ = 1.0f / sampleRate;
    }
    smoothing_ = smoothingCoefficient(samplesPerMs_, kSmoothingMs, 1);
    // Unlike Init, which uses kCrossfadeMsInit, a rate change recomputes the crossfade step from
    // kCrossfadeMsRate.
    crossfadeCoefficient_ = smoothingCoefficient(samplesPerMs_, kCrossfadeMsRate, frameLength_);
    attackCoefficient_ = coefficient(samplesPerMs_, attackTime_);
    releaseCoefficient_ = coefficient(samplesPerMs_, releaseTime_);
    expanderCoefficient_ = coefficient(samplesPerMs_, expanderTime_);
    lines_[0].ChgtFreq(sampleRate);
    lines_[1].ChgtFreq(sampleRate);
    for (CLfoSin& lfo : lfos_)
    {
        lfo.ChgtFreq(sampleRate);
    }
    // Redesigning the filters also clears every biquad state.
    CalculCoeffFiltres();
}

void CChorus::Restart() noexcept
{
    // Intended: the LFO phases, the compander and the filter states carry on, so a chorus switched off and on
    // resumes its modulation where it was; only the lines and the mix modulation are silenced.
    lines_[0].ReInitFifo();
    lines_[1].ReInitFifo();
    std::fill(mixModulation_.begin(), mixModulation_.end(), 0.0f);
    heldMixModulation_ = 0.0f;
}

void CChorus::settle() noexcept
{
    // Runs first so that centre_ snaps to the type's own centre rather than the value that was
    // given.
    takeTypeCentre();
    depth_ = depthTarget_;
    centre_ = centreTarget_;
    mix_ = mixTarget_;
    // Half the stereo setting, the same target smoothWidth glides towards.
    width_ = 0.5f * stereoTarget_;
    // Its lines hold silence: the compander and the filters start where silence leaves them, not easing down
    // from the compander's start-up levels, or from where they stopped, under the first notes.
    level_.fill(kLevelOffset);
    compressorGain_.fill(kLevelOffset);
    expanderLevel_.fill(kLevelOffset);
    states_ = {};
}

void CChorus::AllocationFifo()
{
    lines_[0].AllocationFifo();
    lines_[1].AllocationFifo();
}

void CChorus::LiberationFifo() noexcept
{
    lines_[0].LiberationFifo();
    lines_[1].LiberationFifo();
}

void CChorus::SetParamChorus(float centre, float depth, int32_t type, int32_t model, float stereo) noexcept
{
    centreTarget_ = centre;
    // Depth is capped at 1 but has no lower bound.
    depthTarget_ = std::min(depth, 1.0f);
    stereoTarget_ = stereo;
    type_ = type;
    // Makes the next prepareBlock reapply the LFO rates even if the base rate has not changed.
    rateDirty_ = 1;
    model_ = model;
    // Model 1 gets the 0.05 ms attack; every other model gets 2 ms.
    attackTime_ = model == 1 ? kFastAttackMs : kSlowAttackMs;
    attackCoefficient_ = coefficient(samplesPerMs_, attackTime_);
    // Only these types change subVariant_. Types 0 to 2, 6 and 9 keep the value left by an earlier
    // call; for example, type 9 after type 4 stays at subVariant 1.
    switch (type)
    {
    case 3:
    case 7:
    case 10:
        subVariant_ = 0;
        break;
    case 4:
    case 8:
    case 11:
        subVariant_ = 1;
        break;
    case 5:
        subVariant_ = 2;
        break;
    default:
        break;
    }
}

void CChorus::SetFreqChorus(float rateHz) noexcept
{
    // The next prepareBlock applies baseRate_ to every type through setLfoRates whenever it
    // differs from the effective rate.
    baseRate_ = rateHz;
    const auto r = static_cast<double>(rateHz);
    const auto set = [this](size_t k, double hz) { lfos_[k].SetFrequence(static_cast<float>(hz)); };
    // Only types 7, 8, 10 and 11, and type 9 below, set LFO rates here; the rates depend on model
    // and subVariant. For r = 0.5 with model 0 and subVariant 2, LFO 1 runs at 1.05 Hz and LFO 3
    // at 1.0515 Hz.
    if (type_ == 7 || type_ == 8 || type_ == 10 || type_ == 11)
    {
        set(0, r);
        set(2, 1.01 * r);
        if (model_ < 1)
        {
            set(1, subVariant_ == 2 ? 2.1 * r : 0.11 * r);
            set(3, subVariant_ == 2 ? 2.103 * r : 0.111 * r);
        }
        else if (subVariant_ == 2)
        {
            set(1, 9.46 * r);
            set(3, 9.461 * r);
        }
        else if (subVariant_ == 1)
        {
            set(1, 1.284 * r);
            set(3, 1.285 * r);
        }
        else
        {
            set(1, 1.42 * r);
            set(3, 1.43 * r);
        }
    }
    else if (type_ == 9)
    {
        set(0, r);
        // Type 9 also sets two phase offsets on each of the first three LFOs.
        lfos_[0].SetDephasage(1.1f);
        lfos_[0].SetDephasage2(2.2f);
        set(1, 1.001 * r);
        lfos_[1].SetDephasage(1.4f);
        lfos_[1].SetDephasage2(3.1f);
        set(2, 1.0015 * r);
        lfos_[2].SetDephasage(1.2f);
        lfos_[2].SetDephasage2(2.3f);
    }
}

void CChorus::setLfoRates(float rate) noexcept
{
    const auto r = static_cast<double>(rate);
    const auto set = [this](size_t k, double hz) { lfos_[k].SetFrequence(static_cast<float>(hz)); };
    set(0, r);
    set(2, 1.01 * r);
    // Only model 0 moves LFOs 4 and 5; other models leave them at their last rate.
    if (model_ < 1)
    {
        const bool wide = subVariant_ == 2;
        set(1, (wide ? 2.1 : 0.11) * r);
        set(3, (wide ? 2.101 : 0.111) * r);
        set(4, (wide ? 1.501 : 0.211) * r);
        set(5, (wide ? 1.601 : 0.311) * r);
    }
    else if (subVariant_ == 2)
    {
        set(1, 9.46 * r);
        set(3, 9.461 * r);
    }
    else if (subVariant_ == 1)
    {
        set(1, 1.284 * r);
        set(3, 1.285 * r);
    }
    else
    {
        set(1, 1.42 * r);
        set(3, 1.43 * r);
    }
}

CChorus::Port* CChorus::port(int32_t number) noexcept
{
    // Any other number yields null. ConnectionEntree then returns 0, and the amount and disconnect
    // calls do nothing.
    return number == kPortRate ? &ratePort_ : (number == kPortMix ? &mixPort_ : nullptr);
}

int32_t CChorus::portCount(int32_t number) const noexcept
{
    return number == kPortRate ? ratePort_.count : (number == kPortMix ? mixPort_.count : 0);
}

int32_t CChorus::portId(int32_t number, int32_t slot) const noexcept
{
    // Every number other than the rate port reads the mix port, and slot is not range-checked.
    const Port& p = number == kPortRate ? ratePort_ : mixPort_;
    return p.entries[static_cast<size_t>(slot)].idSource;
}

int32_t CChorus::ConnectionEntree(int32_t number, stEchangeAudio* source, int32_t id, int32_t mode,
                                  int32_t spare) noexcept
{
    Port* p = port(number);
    return p != nullptr ? p->connect(source, id, mode, spare) : 0;
}

void CChorus::AmountConnectionEntree(int32_t id, int32_t number, int32_t, float amount) noexcept
{
    if (Port* p = port(number))
    {
        p->setAmount(id, amount);
    }
}

void CChorus::DeconnectionEntree(int32_t number, int32_t id) noexcept
{
    if (Port* p = port(number))
    {
        p->disconnect(id);
    }
}

void CChorus::FlushDenormalFloat(float* value) noexcept
{
    velto::FlushDenormalFloat(value);
}

void CChorus::TraitModulationMix() noexcept
{
    // Sample-rate sources are summed sample by sample into m. Block-rate sources contribute only
    // their first value, and that sum is smoothed into m one sample at a time.
    float* m = mixModulation_.data();
    const int32_t n = frameLength_;
    mixModulated_ = 0;
    if (mixPort_.count == 0)
    {
        // With nothing patched, m is left untouched and its last value is kept as the held level.
        heldMixModulation_ = m[n - 1];
        return;
    }
    mixModulated_ = 1;
    float sum = 0.0f;
    bool blockRate = false;
    bool written = false;
    for (int32_t c = 0; c < mixPort_.count; ++c)
    {
        const stEntree& e = mixPort_.entries[static_cast<size_t>(c)];
        // Mode 1 takes the source as it is; any other mode reads it as bipolar.
        const auto term = [&e](float x)
        { return e.bipolaire == 1 ? x * e.amount : (x - 0.5f) * 2.0f * e.amount; };
        const float* v = e.source->signal;
        if (e.source->cadence == kCadenceTrame)
        {
            blockRate = true;
            sum += term(v[0]);
            continue;
        }
        for (int32_t i = 0; i < n; ++i)
        {
            // The first sample-rate source overwrites the buffer and later ones add to it, so the
            // buffer never needs clearing between blocks.
            m[i] = written ? m[i] + term(v[i]) : term(v[i]);
        }
        written = true;
    }
    if (!blockRate)
    {
        heldMixModulation_ = sum;
        return;
    }
    float h = heldMixModulation_;
    FlushDenormalFloat(&h);
    for (int32_t i = 0; i < n; ++i)
    {
        // One-pole glide per sample from the held level towards the block-rate sum, so a stepped
        // control moves smoothly across the block.
        h += smoothing_ * (sum - h);
        m[i] = written ? m[i] + h : h;
    }
    FlushDenormalFloat(&h);
    heldMixModulation_ = h;
}

void CChorus::TraitModulationRate() noexcept
{
    rateModulation_ = 0.0f;
    if (ratePort_.count == 0)
    {
        return;
    }
    // Intended: once a connection has been seen the rate follows the port on every block, even when empty.
    rateModulated_ = 1;
    for (int32_t c = 0; c < ratePort_.count; ++c)
    {
        const stEntree& e = ratePort_.entries[static_cast<size_t>(c)];
        // Only the first value of each source is read, so the rate changes once per block.
        rateModulation_ += e.source->signal[0] * e.amount;
    }
}

void CChorus::prepareBlock() noexcept
{
    TraitModulationMix();
    TraitModulationRate();
    if (rateModulated_ != 0)
    {
        // The base rate is scaled by math_.PowDouziemeDeux of the summed rate modulation, which
        // the header gives in semitones. The result is clamped to the range 0.000001 to 100 Hz
        // before the LFOs take it.
        effectiveRate_ =
            std::clamp(static_cast<float>(static_cast<double>(baseRate_) *
                                          math_.PowDouziemeDeux(static_cast<double>(rateModulation_))),
                       kMinRate, kMaxRate);
        setLfoRates(effectiveRate_);
    }
    else if (effectiveRate_ != baseRate_ || rateDirty_ != 0)
    {
        effectiveRate_ = baseRate_;
        rateDirty_ = 0;
        setLfoRates(effectiveRate_);
    }
    // Types 0 to 6 override whatever centre was set, on every block.
    takeTypeCentre();
}

void CChorus::takeTypeCentre() noexcept
{
    if (type_ == 0 || type_ == 1 || type_ == 2 || type_ == 6)
    {
        centreTarget_ = kCentreWide;
    }
    else if (type_ >= 3 && type_ <= 5)
    {
        centreTarget_ = kCentreSynth;
    }
}

void CChorus::dispatch(const float* inL, const float* inR, float* outL, float* outR, float* extraL,
                       float* extraR, int32_t n) noexcept
{
    switch (type_)
    {
    case 0:
        Traitement0(inL, inR, outL, outR, n);
        break;
    case 1:
        Traitement1(inL, inR, outL, outR, n);
        break;
    case 2:
        Traitement2(inL, inR, outL, outR, n);
        break;
    case 3:
    case 4:
    case 5:
        // Types 3 to 5 pick their routine from model and quality: model 0 uses the synthex
        // routine, and a higher model uses the low-quality variant when quality is 1.
        if (model_ < 1)
        {
            Traitement3synthex(inL, inR, outL, outR, n);
        }
        else if (quality_ == 1)
        {
            Traitement4synthexLowQ(inL, inR, outL, outR, n);
        }
        else
        {
            Traitement4synthex(inL, inR, outL, outR, n);
        }
        break;
    case 6:
        Traitement6(inL, inR, outL, outR, n);
        break;
    case 7:
    case 8:
        Traitement7(inL, inR, outL, outR, n);
        break;
    // Type 9 is served by Traitement8, and types 7 and 8 share Traitement7.
    case 9:
        Traitement8(inL, inR, outL, outR, n);
        break;
    case 10:
    case 11:
        // Only types 10 and 11 write the extra outputs.
        Traitement9(inL, inR, outL, outR, extraL, extraR, n);
        break;
    default:
        // An unknown type leaves the buffers as they are.
        break;
    }
}

void CChorus::Traitement(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                         float* extraLeft, float* extraRight, int32_t n) noexcept
{
    prepareBlock();
    // Clamping n to 0..frameLength_ keeps every routine within the frame-sized buffers allocated
    // in Init.
    dispatch(inLeft, inRight, outLeft, outRight, extraLeft, extraRight, std::clamp(n, 0, frameLength_));
}

void CChorus::TraitementMono(const float* in, float* out, float* extra, int32_t n) noexcept
{
    prepareBlock();
    dispatch(in, in, out, out, extra, extra, std::clamp(n, 0, frameLength_));
}

void CChorus::SetChorusOn(int32_t on) noexcept
{
    // A request made while a fade runs is dropped, not queued, and a request for the current state
    // does nothing.
    if (on == chorusOn_ || crossfading_ != 0)
    {
        return;
    }
    // The targets lie past 0 and 1 so that the one-pole fade crosses them in finite time, which
    // ends the fade in TraitementByPass.
    crossfadeTarget_ = on != 0 ? 1.1f : -0.1f;
    crossfadePosition_ = on != 0 ? 0.0f : 1.0f;
    crossfading_ = 1;
}

void CChorus::TraitementByPass(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                               float* extraLeft, float* extraRight, int32_t count) noexcept
{
    const int32_t n = std::clamp(count, 0, frameLength_);
    // A right output is optional here; without one the right channel is rendered into scratch.
    float* dryLeft = scratch_.data();
    float* dryRight = dryLeft + frameLength_;
    // Without an outRight, the right channel is rendered into the third scratch frame and then
    // discarded.
    float* right = outRight != nullptr ? outRight : dryRight + frameLength_;
    if (crossfading_ == 0)
    {
        if (chorusOn_ != 0)
        {
            Traitement(inLeft, inRight, outLeft, right, extraLeft, extraRight, n);
            return;
        }
        std::copy(inLeft, inLeft + n, outLeft);
        if (outRight != nullptr)
        {
            std::copy(inRight, inRight + n, outRight);
        }
        return;
    }
    // Keep the input of an in-place call for the crossfade.
    std::copy(inLeft, inLeft + n, dryLeft);
    std::copy(inRight, inRight + n, dryRight);
    Traitement(inLeft, inRight, outLeft, right, extraLeft, extraRight, n);
    // The blend weight stays constant within a block and steps once per block after the mix.
    const float p = crossfadePosition_;
    for (int32_t i = 0; i < n; ++i)
    {
        outLeft[i] = outLeft[i] * p + dryLeft[i] * (1.0f - p);
        if (outRight != nullptr)
        {
            outRight[i] = outRight[i] * p + dryRight[i] * (1.0f - p);
        }
    }
    // Turning on from 0 towards 1.1, the first step moves the position by 1.1 ×
    // crossfadeCoefficient_; the steps shrink as it nears the target, and the fade ends once the
    // position passes 1.
    crossfadePosition_ += crossfadeCoefficient_ * (crossfadeTarget_ - crossfadePosition_);
    if (crossfadePosition_ < 0.0f)
    {
        crossfading_ = 0;
        chorusOn_ = 0;
        // Once faded off, the lines are emptied, so turning the chorus back on starts from
        // silence.
        lines_[0].ReInitFifo();
        lines_[1].ReInitFifo();
    }
    else if (crossfadePosition_ > 1.0f)
    {
        crossfading_ = 0;
        chorusOn_ = 1;
    }
}

void CChorus::CalculCoeffFiltres() noexcept
{
    // Bilinear transform s = K (1 - z^-1) / (1 + z^-1), K = 2 / T, without prewarping.
    const double k = 2.0 / static_cast<double>(samplePeriod_);
    const auto design = [k](Filter kind, double hz)
    {
        const double w0 = 2.0 * kPi * hz;
        const double alpha = k / (w0 * kQ);
        const double beta = k * k / (w0 * w0);
        const double a0 = 1.0 + alpha + beta;
        const double a1 = 2.0 - 2.0 * beta;
        const double a2 = 1.0 - alpha + beta;
        double b0 = 1.0;
        double b1 = 2.0;
        double b2 = 1.0;
        if (kind == kFilterB || kind == kFilterD)
        {
            b0 = beta;
            b1 = -2.0 * beta;
            b2 = beta;
        }
        else if (kind == kFilterE)
        {
            b0 = alpha;
            b1 = 0.0;
            b2 = -alpha;
        }
        // Every coefficient is divided by a0 except index 3, which keeps a0 itself.
        return Coefficients{static_cast<float>(b0 / a0), static_cast<float>(b1 / a0),
                            static_cast<float>(b2 / a0), static_cast<float>(a0),
                            static_cast<float>(a1 / a0), static_cast<float>(a2 / a0)};
    };
    coeffs_[kFilterA] = design(kFilterA, 4000.0);
    coeffs_[kFilterB] = design(kFilterB, 5000.0);
    coeffs_[kFilterC] = design(kFilterC, 15000.0);
    coeffs_[kFilterD] = design(kFilterD, 50.0);
    coeffs_[kFilterE] = design(kFilterE, 50.0);
    states_ = {};
}

} // namespace velto
