// CPhaser — swept all-pass cascades with a saturated feedback path, ports and the stereo cross-mix.
#include "effects/phaser.h"
#include "dsp/constants.h"

#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>

namespace velto
{
namespace
{
constexpr double kTiny = 1e-20;    // the phaser's denormal threshold
constexpr double kFastMs = 30.0;   // settings and block-rate mix modulation
constexpr double kBlockMs = 100.0; // on/off crossfade, one step per block
constexpr float kLfoSeed = 0.1f;
constexpr double kJitterLow = 1e-16;
constexpr double kJitterHigh = 0.9999999999999999;
constexpr double kJitterDepth = 0.05;    // the swept frequency wobbles by up to 5 %
constexpr float kWetShare = 0.75f;       // share of the phased signal at full wet
constexpr double kSweepSemitones = 24.0; // two octaves either way at full depth
constexpr float kFoldLow = 1000.0f;      // sweeps below this fold upward ...
constexpr float kFoldHigh = 15000.0f;    // ... and above this downward
constexpr float kSweepMin = 20.0f;
constexpr float kSweepMax = 22000.0f;
constexpr double kCentreMin = 300.0; // range of the modulated centre
constexpr double kCentreMax = 8000.0;
constexpr double kDcCornerDecades = -16.0;       // feedback high-pass a = 10^(this / rate): about 5.9 Hz
constexpr double kDcCornerDecadesMode2 = -480.0; // ... about 176 Hz
constexpr double kModeZeroGain = 10.0;           // mode 0 saturation: 10 atan(0.1 r v)
constexpr double kModeZeroDrive = 0.1;
constexpr double kCurveGain = 1.5; // mode 2 curve: gain above 1, linear and square terms
constexpr double kCurveSquare = -1.0;
constexpr double kCurveLinear = 1.5;

} // namespace

const float CPhaser::sTableHighPassFreq[kHighPassPoints + 1] = {30.0f, 30.0f,  30.0f,  35.0f,  40.0f,  50.0f,
                                                                60.0f, 100.0f, 200.0f, 300.0f, 500.0f, 0.0f};

int32_t CPhaser::Init(float sampleRate, const stTable* table, int32_t blockLength, int32_t outputMode)
{
    sampleRate_ = sampleRate;
    blockLength_ = blockLength;
    wetTarget_ = 1.0f;
    wet_ = 1.0f;
    fadeTarget_ = 1.0f;
    fadeGain_ = 1.0f;
    fading_ = 0;
    switchedOn_ = 0;
    lfo_.Init(sampleRate, 1, table != nullptr ? table->points : nullptr,
              table != nullptr ? table->nbrPoints : 0, kLfoSeed);
    depth_ = depthTarget_ = 0.5f;
    centreTarget_ = centre_ = 500.0f;
    centreGoal_ = 500.0;
    swept_ = {};
    feedback_ = feedbackTarget_ = 0.5f;
    outputMode_ = outputMode;
    phaseParameter_ = 0.5f;
    width_ = 0.5f;
    jitter_ = 0.1;
    jitterParameter_ = 0.9999999;
    resonanceMode_ = 0;
    highPassRecompute_ = 1;
    highPassFreq_ = 80.0f;
    highPassCoeff_ = {1.0f, 0.0f, 0.0f};
    channels_ = {};
    setRateDependents();
    zeroBuffer_.assign(static_cast<size_t>(blockLength), 0.0f);
    initEchange(nullSource_, kTypeSortieSignal, kCadenceSample, kFormatNone, zeroBuffer_.data());
    for (Port& list : lists_)
    {
        list.clear(&nullSource_);
    }
    rateActive_ = 0;
    rateSum_ = 0.0f;
    currentRate_ = baseRate_ = 1.0f;
    mixLast_ = 0.0f;
    mixActive_ = 0;
    mixBuffer_.assign(static_cast<size_t>(blockLength) + 1, 0.0f);
    centreActive_ = 0;
    centreSum_ = 0.0f;
    inputBuffer_.assign(2 * static_cast<size_t>(blockLength), 0.0f);
    scratch_.assign(3 * static_cast<size_t>(blockLength), 0.0f);
    outputMixMode_ = 0;
    return 0;
}

void CPhaser::Fin() noexcept
{
    lfo_.Fin();
    inputBuffer_ = {};
    zeroBuffer_ = {};
    mixBuffer_ = {};
    scratch_ = {};
    nullSource_.signal = nullptr;
}

void CPhaser::setRateDependents() noexcept
{
    samplePeriod_ = 1.0f / sampleRate_;
    samplesPerMs_ = sampleRate_ / 1000.0f;
    fastSmoothing_ = smoothingCoefficient(samplesPerMs_, kFastMs, 1);
    blockSmoothing_ = smoothingCoefficient(samplesPerMs_, kBlockMs, blockLength_);
    angularStep_ = 2.0 * kPi / static_cast<double>(sampleRate_);
    const auto fs = static_cast<double>(sampleRate_);
    const bool quarter = resonanceMode_ == 1 || resonanceMode_ == 2;
    lowPassScale_ = quarter ? fs / (4.0 * kPi) : fs / kPi;
    feedbackA_ = static_cast<float>(
        std::pow(10.0, (resonanceMode_ == 2 ? kDcCornerDecadesMode2 : kDcCornerDecades) / fs));
    feedbackOneMinusA_ = 1.0f - feedbackA_;
}

void CPhaser::ChgtFreq(float sampleRate) noexcept
{
    sampleRate_ = sampleRate;
    setRateDependents();
    lfo_.ChgtFreq(sampleRate);
}

void CPhaser::SetModeRes(int32_t mode) noexcept
{
    resonanceMode_ = mode;
    setRateDependents();
}

void CPhaser::settle() noexcept
{
    wet_ = wetTarget_;
    feedback_ = feedbackTarget_;
    depth_ = depthTarget_;
    centre_ = centreTarget_;
    width_ = phaseParameter_ * 0.5f;
}

void CPhaser::Restart() noexcept
{
    // The whole cascade and feedback state goes: keeping the all-pass outputs or the DC tracker while their
    // inputs are cleared would replay a decaying tail of the earlier sound.
    for (Channel& c : channels_)
    {
        c = Channel{};
    }
    std::fill(mixBuffer_.begin(), mixBuffer_.end(), 0.0f);
    mixLast_ = 0.0f;
    const auto fs = static_cast<double>(sampleRate_);
    angularStep_ = 2.0 * kPi / fs;
    lowPassScale_ = resonanceMode_ < 1 ? fs / kPi : fs / (4.0 * kPi);
}

void CPhaser::setParametre(float centreHz, float depth, float feedback, float rateHz, float phase) noexcept
{
    centreTarget_ = centreHz;
    depthTarget_ = depth;
    feedbackTarget_ = feedback;
    lfo_.SetFrequence(rateHz);
    baseRate_ = rateHz;
    lfo_.SetDephasage(phase >= 0.5f ? phase : 0.75f - phase / 2.0f);
    phaseParameter_ = phase;
    highPassFreq_ = ParamVersTable(feedback, sTableHighPassFreq, kHighPassPoints);
    highPassRecompute_ = 1;
}

void CPhaser::SetPhaserOn(int32_t on) noexcept
{
    if (on == switchedOn_ || fading_ != 0)
    {
        return;
    }
    fadeTarget_ = on == 0 ? -0.1f : 1.1f;
    fadeGain_ = on == 0 ? 1.0f : 0.0f;
    fading_ = 1;
}

float CPhaser::ParamVersTable(float x, const float* table, int32_t count) noexcept
{
    if (x >= 1.0f)
    {
        return table[count - 1];
    }
    if (x <= 0.0f)
    {
        return table[0];
    }
    const float p = x * static_cast<float>(count - 1);
    const auto i = static_cast<int32_t>(p);
    const auto f = static_cast<double>(p - static_cast<float>(i));
    return static_cast<float>((1.0 - f) * static_cast<double>(table[i]) +
                              f * static_cast<double>(table[i + 1]));
}

CPhaser::Port* CPhaser::port(int32_t number) noexcept
{
    return number >= 0 && number < kPortCount ? &lists_[static_cast<size_t>(number)] : nullptr;
}

int32_t CPhaser::ConnectionEntree(int32_t number, stEchangeAudio* source, int32_t id, int32_t,
                                  int32_t) noexcept
{
    Port* p = port(number);
    return p != nullptr ? p->connect(source, id, 0, 0) : 0;
}

void CPhaser::AmountConnectionEntree(int32_t id, int32_t number, int32_t, float amount) noexcept
{
    if (Port* p = port(number))
    {
        p->setAmount(id, amount);
    }
}

void CPhaser::DeconnectionEntree(int32_t number, int32_t id) noexcept
{
    if (Port* p = port(number))
    {
        p->disconnect(id);
    }
}

float CPhaser::sweep(float centreHz, float depth, float lfoValue) noexcept
{
    auto f = static_cast<float>(
        static_cast<double>(centreHz) *
        COptimFunction::PowDouziemeDeux(kSweepSemitones * static_cast<double>(lfoValue * depth)));
    if (f < kFoldLow)
    {
        f = 2.0f * kFoldLow - f;
    }
    if (f > kFoldHigh)
    {
        f = 2.0f * kFoldHigh - f;
    }
    return std::clamp(f, kSweepMin, kSweepMax);
}

float CPhaser::cascade(int32_t channel, float sweptHz, float feedback, float input) noexcept
{
    Channel& c = channels_[static_cast<size_t>(channel)];
    const auto x = static_cast<double>(flushTiny(input, kTiny));
    const double f = static_cast<double>(sweptHz) * (1.0 + kJitterDepth * jitter_);
    const double w = angularStep_ * f;
    const double ap = (2.0 - w) / (2.0 + w);
    const double k = lowPassScale_ / f;

    double z = c.apOut[kStages - 1];
    for (int32_t p = 0; p < kFeedbackPoles; ++p)
    {
        const auto j = static_cast<size_t>(p);
        const double y = (z + c.lpIn[j] - (1.0 - k) * c.lpOut[j]) / (1.0 + k);
        c.lpIn[j] = z;
        c.lpOut[j] = y;
        z = y;
    }
    double v = z;
    const auto r = static_cast<double>(feedback);
    if (resonanceMode_ == 1)
    {
        v = std::atan(v) * r;
    }
    else if (resonanceMode_ == 2)
    {
        double shape = 1.0;
        double norm = 1.0;
        if (v >= 0.0)
        {
            shape = v <= 1.0 ? kCurveSquare * v * v + kCurveLinear * v + 1.0 : kCurveGain;
            norm = std::atan(shape);
        }
        v = std::atan(v * shape * r) / norm;
    }
    else
    {
        v = kModeZeroGain * std::atan(kModeZeroDrive * r * v);
    }
    c.highPass = static_cast<float>(static_cast<double>(feedbackA_) * static_cast<double>(c.highPass) +
                                    static_cast<double>(feedbackOneMinusA_) * v);
    v -= static_cast<double>(c.highPass);

    double s = x + v;
    for (int32_t p = 0; p < kStages; ++p)
    {
        const auto j = static_cast<size_t>(p);
        const double y = ap * (s + c.apOut[j]) - c.apIn[j];
        c.apIn[j] = s;
        c.apOut[j] = y;
        s = y;
    }
    c.apOut[kStages - 1] = flushTiny(s, kTiny);
    return static_cast<float>(c.apOut[kStages - 1]);
}

void CPhaser::prepareBlock() noexcept
{
    // Mix port: each source value v counts as (v - 0.5) x 2.
    const Port& mix = lists_[kPortMix];
    float* b = mixBuffer_.data();
    const int32_t n = blockLength_;
    if (mix.count == 0)
    {
        mixActive_ = 0;
        mixLast_ = b[n - 1];
    }
    else
    {
        mixActive_ = 1;
        float sum = 0.0f;
        bool blockRate = false;
        bool written = false;
        for (int32_t c = 0; c < mix.count; ++c)
        {
            const stEntree& e = mix.entries[static_cast<size_t>(c)];
            const float* v = e.source->signal;
            if (e.source->cadence == kCadenceTrame)
            {
                blockRate = true;
                sum += (v[0] - 0.5f) * 2.0f * e.amount;
                continue;
            }
            for (int32_t j = 0; j < n; ++j)
            {
                const float u = (v[j] - 0.5f) * 2.0f * e.amount;
                b[j] = written ? b[j] + u : u;
            }
            written = true;
        }
        if (blockRate)
        {
            float s = flushTiny(mixLast_, kTiny);
            for (int32_t j = 0; j < n; ++j)
            {
                s = s + fastSmoothing_ * (sum - s);
                b[j] = written ? b[j] + s : s;
            }
            mixLast_ = flushTiny(s, kTiny);
        }
        else
        {
            mixLast_ = sum;
        }
    }
    // Rate and centre ports: one value per block, whatever the source's rate.
    const auto blockSum = [](const Port& list, int32_t* active, float* sum)
    {
        *active = list.count > 0 ? 1 : 0;
        *sum = 0.0f;
        for (int32_t c = 0; c < list.count; ++c)
        {
            const stEntree& e = list.entries[static_cast<size_t>(c)];
            *sum += e.source->signal[0] * e.amount;
        }
    };
    blockSum(lists_[kPortRate], &rateActive_, &rateSum_);
    blockSum(lists_[kPortCentre], &centreActive_, &centreSum_);

    if (rateActive_ != 0)
    {
        currentRate_ = static_cast<float>(static_cast<double>(baseRate_) *
                                          math_.PowDouziemeDeux(static_cast<double>(rateSum_)));
        lfo_.SetFrequence(currentRate_);
    }
    else if (currentRate_ != baseRate_)
    {
        currentRate_ = baseRate_;
        lfo_.SetFrequence(currentRate_);
    }
    centreGoal_ = centreTarget_;
    if (centreActive_ != 0)
    {
        centreGoal_ = std::clamp(static_cast<double>(centreTarget_) *
                                     math_.PowDouziemeDeux(static_cast<double>(centreSum_)),
                                 kCentreMin, kCentreMax);
    }
    for (Channel& c : channels_)
    {
        c.highPass = flushTiny(c.highPass, kTiny);
    }
}

void CPhaser::stepSample(int32_t i) noexcept
{
    double x = jitterParameter_ * 4.0 * jitter_ * (1.0 - jitter_);
    jitter_ = x < kJitterLow ? kJitterLow : (x > kJitterHigh ? kJitterHigh : x);

    const float k = fastSmoothing_;
    if (mixActive_ == 0)
    {
        wet_ -= k * (wet_ - wetTarget_);
    }
    else
    {
        wet_ = std::clamp(wetTarget_ + mixBuffer_[static_cast<size_t>(i)], 0.0f, 1.0f);
    }
    feedback_ -= k * (feedback_ - feedbackTarget_);
    depth_ -= k * (depth_ - depthTarget_);
    centre_ = static_cast<float>(static_cast<double>(centre_) -
                                 static_cast<double>(k) * (static_cast<double>(centre_) - centreGoal_));
    width_ -= k * (width_ - phaseParameter_ * 0.5f);

    const float l1 = lfo_.GestionLfo();
    const float l2 = lfo_.SortieLFODephasee();
    swept_[0] = sweep(centre_, depth_, l1);
    swept_[1] = sweep(centre_, depth_, l2);
}

void CPhaser::TraitementStereo(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                               int32_t count) noexcept
{
    const int32_t n = std::clamp(count, 0, blockLength_);
    if (inRight == nullptr)
    {
        inRight = inLeft;
    }
    prepareBlock();
    for (int32_t i = 0; i < n; ++i)
    {
        stepSample(i);
        const float dry = outputMixMode_ == 0 ? 1.0f - kWetShare * wet_ : 0.0f;
        const float wetGain = kWetShare * wet_;
        const float xl = inLeft[i];
        const float xr = inRight[i];
        const float yl = Filtrage6_L(swept_[0], feedback_, xl);
        const float yr = Filtrage6_R(swept_[1], feedback_, xr);
        const float w = width_;
        if (outputMode_ == 0)
        {
            // Each output takes the other channel at 0.5 + w and its own at 0.5 - w.
            const float a = xl * dry + yl * wetGain;
            const float b = xr * dry + yr * wetGain;
            outLeft[i] = b * (0.5f + w) + (0.5f - w) * a;
            if (outRight != nullptr)
            {
                outRight[i] = a * (0.5f + w) + (0.5f - w) * b;
            }
        }
        else
        {
            outLeft[i] = xl * dry + (yl * (0.5f + w) + (0.5f - w) * yr) * wetGain;
            if (outRight != nullptr)
            {
                outRight[i] = xr * dry + (yr * (0.5f + w) + (0.5f - w) * yl) * wetGain;
            }
        }
    }
    wet_ = flushTiny(wet_, kTiny);
    feedback_ = flushTiny(feedback_, kTiny);
    depth_ = flushTiny(depth_, kTiny);
    width_ = flushTiny(width_, kTiny);
    for (Channel& c : channels_)
    {
        c.highPass = flushTiny(c.highPass, kTiny);
    }
}

} // namespace velto
