// CSpringReverb — spring-unit imitation.
#include "extra-modules/spring_reverb.h"

#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace velto
{

namespace
{
// One all-pass section: inlineAllPass reads the line t1 and t2 milliseconds behind the write
// position, while the coloured pre stage reads only t2.
struct SectionTimes
{
    float gain;
    float t1Ms;
    float t2Ms;
};
struct TapTimes
{
    float gain;
    float tMs;
};
// One fixed topology of the reverb.
struct Topology
{
    // Nonzero selects OutPreDiffusionColore, the ±2 input clamp and the colour biquad, and keeps
    // the dry input out of the main line.
    int32_t coloured;
    // Multiplies the sum of the main taps and the pre output before the dry/wet mix.
    float wetScale;
    SectionTimes pre[3];
    TapTimes preTap;
    SectionTimes main[8];
    TapTimes taps[2];
    // Pole a of the feedback low-pass built by CalculFiltreRetour; feedback becomes its DC gain,
    // capped at kMaxFeedback.
    float feedbackA;
    float feedback;
    // Frequency, h and level in dB handed to designColour, read only when coloured is nonzero.
    float colourHz;
    float colourH;
    float colourDb;
};

// Indexed by type_; each time here is clipped to its line's length when loaded, and the section
// and tap counts set by InitDefautDiffusion match these array sizes.
constexpr Topology kTopologies[3] = {
    {1,
     4.0f,
     {{0.1f, 0.6f, 2.8f}, {0.15f, 0.5f, 5.8f}, {0.5f, 0.9f, 20.3f}},
     {0.3f, 21.1f},
     {{0.1f, 0.6f, 18.1f},
      {0.1f, 0.7f, 4.1f},
      {0.01f, 4.9f, 7.8f},
      {0.1f, 8.9f, 16.8f},
      {0.8f, 18.3f, 80.1f},
      {0.1f, 19.7f, 31.5f},
      {0.1f, 41.8f, 59.5f},
      {0.2f, 61.8f, 79.5f}},
     {{0.4f, 18.2f}, {0.7f, 81.3f}},
     0.02f,
     0.75f,
     720.0f,
     40.0f,
     30.0f},
    {0,
     4.0f,
     {{0.1f, 0.6f, 2.8f}, {0.15f, 0.5f, 5.8f}, {0.2f, 0.4f, 9.3f}},
     {0.2f, 10.1f},
     {{0.3f, 0.6f, 18.1f},
      {0.2f, 0.7f, 4.1f},
      {0.1f, 4.9f, 7.8f},
      {0.1f, 8.9f, 16.8f},
      {0.7f, 18.3f, 80.1f},
      {0.1f, 19.7f, 31.5f},
      {0.1f, 41.8f, 59.5f},
      {0.2f, 61.8f, 79.5f}},
     {{0.7f, 18.2f}, {0.4f, 81.3f}},
     0.02f,
     0.55f,
     0.0f,
     0.0f,
     0.0f},
    {1,
     1.0f,
     {{0.1f, 0.6f, 2.8f}, {0.15f, 0.5f, 5.8f}, {0.2f, 0.4f, 9.3f}},
     {0.2f, 10.1f},
     {{0.1f, 0.6f, 18.3f},
      {0.2f, 0.7f, 4.1f},
      {0.1f, 4.9f, 7.8f},
      {0.1f, 8.9f, 16.8f},
      {0.5f, 18.1f, 80.1f},
      {0.1f, 19.7f, 31.5f},
      {0.1f, 41.8f, 59.5f},
      {0.2f, 61.8f, 79.5f}},
     {{0.7f, 20.1f}, {0.2f, 79.3f}},
     0.025f,
     0.7f,
     560.0f,
     10.0f,
     15.0f},
};

// Distance of the feedback read in the main line, clipped to the line's length like the other
// times.
constexpr float kFeedbackDelayMs = 125.7f;
constexpr float kMaxFeedback = 0.99999f;
constexpr float kFlush = 1e-37f;
constexpr double kSnapAmount = 0.0001;      // audio amounts closer than this jump to their target
constexpr float kColouredInputLimit = 2.0f; // the coloured pre stage takes at most ±2
constexpr float kOutputLimit = 5.0f;
constexpr int32_t kPreSilenceColoured = 5000;
constexpr int32_t kPreSilencePlain = 1000;
constexpr int32_t kMainSilence = 1000;

// One-pole coefficient for a step of n samples with time constant `seconds`: n = 1 and 0.05 s at
// 48000 Hz give 1 − exp(−1/2400) ≈ 0.000417.
float coefficient(double n, double seconds, float rate) noexcept
{
    return static_cast<float>(1.0 - std::exp(-n / (seconds * static_cast<double>(rate))));
}

void clearLine(std::vector<float>& line) noexcept
{
    std::fill(line.begin(), line.end(), 0.0f);
}
} // namespace

int32_t CSpringReverb::toSamples(float ms) const noexcept
{
    // Rounds to the nearest sample for non-negative times: 2.8 ms at 48000 Hz is 134.4 + 0.5,
    // truncated to 134.
    return static_cast<int32_t>(0.5f + ms * sampleRate_ / 1000.0f);
}

int32_t CSpringReverb::Init(float sampleRate, int32_t blockLength)
{
    // A block length below 1 is raised to 1 so the buffers are never empty and the block
    // coefficients use a positive step.
    blockLength_ = std::max(blockLength, 1);
    sampleRate_ = sampleRate;
    samplePeriod_ = 1.0f / sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    k50Sample_ = coefficient(1.0, 0.05, sampleRate);
    k50Block_ = coefficient(blockLength_, 0.05, sampleRate);
    k30Block_ = coefficient(blockLength_, 0.03, sampleRate);
    const auto n = static_cast<size_t>(blockLength_);
    modulation_.assign(n + 1, 0.0f);
    blockGain_ = 0.0f;
    mix_ = mixTarget_ = 0.5f;
    outputGain_ = outputGainTarget_ = 1.0f;
    output_.reset();
    silentBuffer_.assign(n, 0.0f);
    // silent_ points at a zero block, and both ports receive it through clear.
    initEchange(silent_, kTypeSortieSignal, kCadenceSample, kFormatNone, silentBuffer_.data());
    modulationPort_.clear(&silent_);
    audioPort_.clear(&silent_);
    input_.assign(n, 0.0f);
    out_.assign(n, 0.0f);
    initEchange(outRecord_, kTypeSortieSignal, kCadenceSample, kFormatBipolar, out_.data());
    for (auto [line, size] : {std::pair{&main_, kTailleLigne}, std::pair{&pre_, kTaillePreLigne}})
    {
        line->buffer.assign(static_cast<size_t>(size), 0.0f);
        line->size = size;
        // Wrapping with the mask reaches every slot only when size is a power of two; lengthMs is
        // the line's span, which later clips every delay time.
        line->mask = size - 1;
        line->lengthMs = static_cast<float>(size) / samplesPerMs_;
        line->write = 0;
        line->silence = 0;
    }
    clearFeedback();
    clearColour();
    feedbackValue_ = 0.0f;
    type_ = 0;
    // Must follow the line setup, because it clips every time against lengthMs.
    InitDefautDiffusion();
    return 0;
}

// The lines keep their size in samples, so their span in milliseconds changes and all delays are
// reloaded from the topology times.
void CSpringReverb::ChgtFreq(float sampleRate) noexcept
{
    sampleRate_ = sampleRate;
    samplePeriod_ = 1.0f / sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    k50Sample_ = coefficient(1.0, 0.05, sampleRate);
    k50Block_ = coefficient(blockLength_, 0.05, sampleRate);
    k30Block_ = coefficient(blockLength_, 0.03, sampleRate);
    main_.lengthMs = static_cast<float>(main_.size) / samplesPerMs_;
    pre_.lengthMs = static_cast<float>(pre_.size) / samplesPerMs_;
    InitDefautDiffusion();
}

// Clears delay, feedback, colour and modulation state but keeps the topology and the smoothed mix
// and output gain.
void CSpringReverb::Restart() noexcept
{
    std::fill(modulation_.begin(), modulation_.end(), 0.0f);
    blockGain_ = 0.0f;
    clearLine(main_.buffer);
    clearLine(pre_.buffer);
    main_.silence = 0;
    pre_.silence = 0;
    clearFeedback();
    clearColour();
}

void CSpringReverb::Fin() noexcept
{
    out_ = {};
    input_ = {};
    main_.buffer = {};
    pre_.buffer = {};
    modulation_ = {};
    silentBuffer_ = {};
    outRecord_.signal = nullptr;
    silent_.signal = nullptr;
}

void CSpringReverb::clearColour() noexcept
{
    colY1_ = colY2_ = colX1_ = colX2_ = 0.0f;
}

void CSpringReverb::clearFeedback() noexcept
{
    fbY1_ = fbY2_ = 0.0f;
}

void CSpringReverb::SetGain(float mix, float outputGain, int32_t type) noexcept
{
    mixTarget_ = mix;
    // A new type first clears all delay state so echoes built under the old topology don't play
    // through the new delays, then loads the new tables.
    if (type != type_)
    {
        Restart();
        type_ = type;
        InitDefautDiffusion();
    }
    outputGainTarget_ = outputGain;
}

void CSpringReverb::InitPasseTout(int32_t k, float gain, float t1Ms, float t2Ms) noexcept
{
    if (k < 0 || k >= kMaxSections)
        return;
    Section& s = sections_[static_cast<size_t>(k)];
    // Clipping to the line's length keeps each read within one lap of the circular buffer.
    s.delay1Ms = std::min(t1Ms, main_.lengthMs);
    s.delay2Ms = std::min(t2Ms, main_.lengthMs);
    s.delay1 = toSamples(s.delay1Ms);
    s.delay2 = toSamples(s.delay2Ms);
    s.gain = gain;
}

void CSpringReverb::InitPrePasseTout(int32_t k, float gain, float t1Ms, float t2Ms) noexcept
{
    if (k < 0 || k >= kMaxSections)
        return;
    Section& s = preSections_[static_cast<size_t>(k)];
    s.delay1Ms = std::min(t1Ms, pre_.lengthMs);
    s.delay2Ms = std::min(t2Ms, pre_.lengthMs);
    s.delay1 = toSamples(s.delay1Ms);
    s.delay2 = toSamples(s.delay2Ms);
    s.gain = gain;
}

void CSpringReverb::InitSortie(int32_t k, float gain, float tMs) noexcept
{
    if (k < 0 || k >= kMaxSorties)
        return;
    tapGains_[static_cast<size_t>(k)] = gain;
    tapDelays_[static_cast<size_t>(k)] = toSamples(std::min(tMs, main_.lengthMs));
}

void CSpringReverb::InitPreSortie(int32_t k, float gain, float tMs) noexcept
{
    if (k < 0 || k >= kMaxSorties)
        return;
    preTapGains_[static_cast<size_t>(k)] = gain;
    preTapDelays_[static_cast<size_t>(k)] = toSamples(std::min(tMs, pre_.lengthMs));
}

void CSpringReverb::CalculFiltreRetour(float a, float feedback) noexcept
{
    // The filter y = fbGain·x + 2a·y1 − a²·y2 has a double pole at a and DC gain fbGain/(1−a)², so
    // scaling by (1−a)² makes the DC gain equal the capped feedback: a 0.02 and feedback 0.75 give
    // fbGain ≈ 0.720.
    fbTwoA_ = 2.0f * a;
    fbASquared_ = a * a;
    fbGain_ = std::min(feedback, kMaxFeedback) * (1.0f - 2.0f * a + a * a);
}

void CSpringReverb::designColour(float frequency, float h, float levelDb) noexcept
{
    // Bilinear transform, without prewarping, of (s² + u²) / (g·(s² + (u/h)·s + w²)) with k = T/2:
    // zeros at u = 2w, poles set by w and h, g = 10^(dB/20) dividing the whole response, then
    // every coefficient normalised by a0.
    const float w = 2.0f * std::numbers::pi_v<float> * frequency;
    const float u = 2.0f * w;
    const float g = std::pow(10.0f, levelDb / 20.0f);
    const float k = 0.5f / sampleRate_;
    const float u2k2 = u * u * k * k;
    const float w2k2 = w * w * k * k;
    colB0_ = 1.0f + u2k2;
    colB1_ = 2.0f * (u2k2 - 1.0f);
    colB2_ = 1.0f + u2k2;
    colA0_ = g + (g * u / h) * k + g * w2k2;
    colA1_ = 2.0f * (g * w2k2 - g);
    colA2_ = g - (g * u / h) * k + g * w2k2;
    colB0_ /= colA0_;
    colB1_ /= colA0_;
    colB2_ /= colA0_;
    colA1_ /= colA0_;
    colA2_ /= colA0_;
}

void CSpringReverb::InitDefautDiffusion() noexcept
{
    // Types outside 0..2 load nothing and leave the previous settings in place.
    if (type_ < 0 || type_ > 2)
        return;
    const Topology& t = kTopologies[type_];
    coloured_ = t.coloured;
    wetScale_ = t.wetScale;
    preSectionCount_ = 3;
    preTapCount_ = 1;
    sectionCount_ = 8;
    tapCount_ = 2;
    for (int32_t k = 0; k < 3; ++k)
        InitPrePasseTout(k, t.pre[k].gain, t.pre[k].t1Ms, t.pre[k].t2Ms);
    InitPreSortie(0, t.preTap.gain, t.preTap.tMs);
    for (int32_t k = 0; k < 8; ++k)
        InitPasseTout(k, t.main[k].gain, t.main[k].t1Ms, t.main[k].t2Ms);
    for (int32_t k = 0; k < 2; ++k)
        InitSortie(k, t.taps[k].gain, t.taps[k].tMs);
    feedbackDelay_ = toSamples(std::min(kFeedbackDelayMs, main_.lengthMs));
    feedbackOffset_ = 0;
    CalculFiltreRetour(t.feedbackA, t.feedback);
    if (t.coloured != 0)
        designColour(t.colourHz, t.colourH, t.colourDb);
}

int32_t CSpringReverb::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                                        int32_t additif) noexcept
{
    if (port == kPortModulation)
        return modulationPort_.connect(source, id, bipolaire, additif);
    if (port == kPortAudio)
        return audioPort_.connect(source, id, bipolaire, additif);
    return 0;
}

void CSpringReverb::AmountConnectionEntree(int32_t id, int32_t port, int32_t /*unused*/,
                                           float amount) noexcept
{
    if (port == kPortModulation)
        modulationPort_.setAmount(id, amount);
    else if (port == kPortAudio)
        audioPort_.setAmount(id, amount);
}

void CSpringReverb::DeconnectionEntree(int32_t port, int32_t id) noexcept
{
    if (port == kPortModulation)
        modulationPort_.disconnect(id);
    else if (port == kPortAudio)
        audioPort_.disconnect(id);
}

stEchangeAudio* CSpringReverb::GetStructureEchangeSortie() noexcept
{
    // Each take adds a holder; Traitement renders only while inUse is nonzero.
    output_.take();
    return &outRecord_;
}

void CSpringReverb::LibereStructureEchangeSortie() noexcept
{
    output_.release();
}

void CSpringReverb::Traitement(const float* input, const float* modulation) noexcept
{
    if (out_.empty())
        return;
    // With no holder, the first block after use snaps mix and output gain to their targets and
    // clears every line and filter, so a reconnection starts silent; later idle blocks return at
    // once.
    if (output_.inUse == 0)
    {
        if (output_.everUsed != 0)
        {
            output_.everUsed = 0;
            mix_ = mixTarget_;
            outputGain_ = outputGainTarget_;
            clearLine(out_);
            clearLine(main_.buffer);
            clearLine(pre_.buffer);
            main_.silence = 0;
            pre_.silence = 0;
            clearColour();
            clearFeedback();
        }
        return;
    }
    const auto n = static_cast<size_t>(blockLength_);
    // A null input counts as silence and a null modulation as 1 on every sample.
    if (input != nullptr)
        std::copy(input, input + n, input_.begin());
    else
        std::fill(input_.begin(), input_.end(), 0.0f);
    if (modulation != nullptr)
        std::copy(modulation, modulation + n, modulation_.begin());
    else
        std::fill(modulation_.begin(), modulation_.begin() + static_cast<std::ptrdiff_t>(n), 1.0f);

    for (int32_t c = 0; c < audioPort_.count; ++c)
    {
        stEntree& e = audioPort_.entries[static_cast<size_t>(c)];
        const float* source = e.source->signal;
        float s = e.amount;
        // Each audio amount glides once per block with k30Block_ and jumps to its target once
        // within 0.0001, so a change of amount doesn't step the input.
        if (std::fabs(static_cast<double>(e.amountLisse) - static_cast<double>(e.amount)) > kSnapAmount)
        {
            e.amountLisse += k30Block_ * (e.amount - e.amountLisse);
            FlushDenormalFloat(&e.amountLisse);
            s = e.amountLisse;
        }
        else
        {
            e.amountLisse = e.amount;
        }
        for (size_t j = 0; j < n; ++j)
            input_[j] += source[j] * s;
    }
    output_.everUsed = 1;
    TraitModulation();
    GestionDiffusion();
}

void CSpringReverb::TraitModulation() noexcept
{
    if (modulationPort_.count <= 0)
    {
        // With no modulation sources the copied modulation block stays as it is and the block gain
        // is 1.
        blockGain_ = 1.0f;
        return;
    }
    float g = 1.0f;
    bool blockRate = false;
    for (int32_t c = 0; c < modulationPort_.count; ++c)
    {
        const stEntree& e = modulationPort_.entries[static_cast<size_t>(c)];
        const float a = e.amount;
        // Per-frame sources with a positive amount multiply into one gain g; per-sample ones scale
        // the modulation block sample by sample.
        if (a > 0.0f && e.source->cadence == kCadenceTrame)
        {
            blockRate = true;
            g = e.source->signal[0] * a * g;
        }
        else if (a > 0.0f)
        {
            for (int32_t j = 0; j < blockLength_; ++j)
                modulation_[static_cast<size_t>(j)] *= e.source->signal[j] * a;
        }
        else
        {
            blockRate = false;
            modulation_[0] = 0.0f;
        }
    }
    if (blockRate)
    {
        FlushDenormalFloat(&blockGain_);
        // With a per-frame source, blockGain_ glides toward g once per sample and scales every
        // modulation sample, so its changes don't jump at block edges.
        for (int32_t j = 0; j < blockLength_; ++j)
        {
            blockGain_ += k50Sample_ * (g - blockGain_);
            modulation_[static_cast<size_t>(j)] *= blockGain_;
        }
        FlushDenormalFloat(&blockGain_);
    }
    else
    {
        blockGain_ = g;
    }
}

void CSpringReverb::inlineAllPass(Line& line, const Section& s) noexcept
{
    // In-place all-pass between two taps of one line: with gain 0.5, l[i1] = 1 and l[i2] = 0, c is
    // −0.5, l[i1] becomes 0.75 and l[i2] becomes −0.5.
    float* l = line.buffer.data();
    const int32_t i1 = (line.write - s.delay1) & line.mask;
    const int32_t i2 = (line.write - s.delay2) & line.mask;
    const float b = l[i1];
    const float c = l[i2] - s.gain * b;
    l[i1] = c * s.gain + b;
    l[i2] = c;
}

float CSpringReverb::OutPreDiffusion() noexcept
{
    // Sections run in table order over the sample just written, then the taps are summed.
    for (int32_t k = 0; k < preSectionCount_; ++k)
        inlineAllPass(pre_, preSections_[static_cast<size_t>(k)]);
    float sum = 0.0f;
    for (int32_t k = 0; k < preTapCount_; ++k)
        sum += preTapGains_[static_cast<size_t>(k)] *
               pre_.buffer[static_cast<size_t>((pre_.write - preTapDelays_[static_cast<size_t>(k)]) &
                                               pre_.mask)];
    return sum;
}

float CSpringReverb::OutPreDiffusionColore() noexcept
{
    // No all-pass here: the written sample plus each section's gain times its t2 read forms a,
    // which goes through the colour biquad and replaces the written sample; the single pre tap is
    // returned.
    float* l = pre_.buffer.data();
    float a = l[pre_.write];
    for (int32_t k = 0; k < preSectionCount_; ++k)
    {
        const Section& s = preSections_[static_cast<size_t>(k)];
        a += s.gain * l[(pre_.write - s.delay2) & pre_.mask];
    }
    const float y = colB0_ * a + colB1_ * colX1_ + colB2_ * colX2_ - colA1_ * colY1_ - colA2_ * colY2_;
    colX2_ = colX1_;
    colX1_ = a;
    colY2_ = colY1_;
    colY1_ = y;
    l[pre_.write] = y;
    return l[(pre_.write - preTapDelays_[0]) & pre_.mask];
}

float CSpringReverb::OutDiffusion0() noexcept
{
    // After the all-passes, the feedback low-pass reads feedbackDelay_ back and adds into the line
    // feedbackOffset_ behind the write position, then the taps are summed.
    for (int32_t k = 0; k < sectionCount_; ++k)
        inlineAllPass(main_, sections_[static_cast<size_t>(k)]);
    float* l = main_.buffer.data();
    const float f =
        fbGain_ * l[(main_.write - feedbackDelay_) & main_.mask] + fbTwoA_ * fbY1_ - fbASquared_ * fbY2_;
    fbY2_ = fbY1_;
    fbY1_ = f;
    l[(main_.write - feedbackOffset_) & main_.mask] += f;
    float sum = 0.0f;
    for (int32_t k = 0; k < tapCount_; ++k)
        sum += tapGains_[static_cast<size_t>(k)] *
               l[(main_.write - tapDelays_[static_cast<size_t>(k)]) & main_.mask];
    return sum;
}

void CSpringReverb::GestionDiffusion() noexcept
{
    // Output gain moves once per block, while mix moves per sample toward the target plus
    // modulation, clamped to 0..1.
    outputGain_ += k50Block_ * (outputGainTarget_ - outputGain_);
    FlushDenormalFloat(&outputGain_);
    FlushDenormalFloat(&mix_);
    const bool coloured = coloured_ == 1;
    for (int32_t i = 0; i < blockLength_; ++i)
    {
        const auto si = static_cast<size_t>(i);
        mix_ += k50Sample_ * (std::clamp(mixTarget_ + modulation_[si], 0.0f, 1.0f) - mix_);
        float d = coloured ? std::clamp(input_[si], -kColouredInputLimit, kColouredInputLimit) : input_[si];
        FlushDenormalFloat(&d);

        pre_.buffer[static_cast<size_t>(pre_.write)] = d;
        float p = coloured ? OutPreDiffusionColore() : OutPreDiffusion();
        // The counter grows only on near-zero samples and loud ones don't reset it; past 5000
        // (coloured) or 1000, the pre line and colour state are cleared if the biquad's last
        // output is nonzero.
        if (std::fabs(p) < kFlush)
        {
            p = 0.0f;
            if (++pre_.silence > (coloured ? kPreSilenceColoured : kPreSilencePlain))
            {
                pre_.silence = 0;
                if (colY1_ != 0.0f)
                {
                    clearLine(pre_.buffer);
                    clearColour();
                }
            }
        }

        // Coloured mode feeds the main line only the pre output; plain mode adds the dry input.
        main_.buffer[static_cast<size_t>(main_.write)] = coloured ? p : d + p;
        const float r = OutDiffusion0();
        float wet = (r + p) * wetScale_;
        if (std::fabs(wet) < kFlush)
        {
            wet = 0.0f;
            // Same counting for the main line: past 1000 it clears the line and the feedback
            // filter if that filter's last output is nonzero.
            if (++main_.silence > kMainSilence)
            {
                main_.silence = 0;
                if (fbY1_ != 0.0f)
                {
                    clearLine(main_.buffer);
                    clearFeedback();
                }
            }
        }
        // Crossfade, then gain, clamped to ±5: wet 0.4, mix 0.25, dry 1 and gain 1 give 0.1 + 0.75
        // = 0.85.
        out_[si] = std::clamp((wet * mix_ + (1.0f - mix_) * d) * outputGain_, -kOutputLimit, kOutputLimit);
        // Both write positions advance after every sample, so each read stays relative to the
        // newest sample.
        main_.write = (main_.write + 1) & main_.mask;
        pre_.write = (pre_.write + 1) & pre_.mask;
    }
    FlushDenormalFloat(&mix_);
}

} // namespace velto
