// CDiffusion — network types, feedback filter and the per-sample in-place all-pass chain.
#include "effects/diffusion.h"

#include <algorithm>
#include <cstddef>
#include <new>

namespace velto
{
namespace
{

// The Init values are set directly. A damping of 0.8 is outside the [0.1, 0.7] range that
// SetRetour enforces.
constexpr float kInitDamping = 0.8f;
constexpr float kInitRetour = 0.8f;
constexpr float kDampingMin = 0.1f;
constexpr float kDampingMax = 0.7f;
constexpr float kRetourMax = 0.8f;
constexpr float kRetourCeiling = 0.99999f; // keeps the feedback loop below unity gain
// SetType accepts 0 to 3 as indices into kTypes.
constexpr int32_t kTypeCount = 4;

struct TapConstants
{
    float ms;
    float gain;
};
struct SectionConstants
{
    float msA;
    float msB;
    float coefficient;
};
// Only the first taps entries of out and the first sections entries of ap are read. Type 0 has one
// tap and no sections, so its remaining entries stay zero.
struct NetworkType
{
    int32_t taps;
    int32_t sections;
    TapConstants out[2][3];
    SectionConstants ap[2][8];
    float readMs[2];
};

// Per type: output taps (left, right), all-pass sections (left, right) and the feedback read taps.
// The feedback write tap is 0 ms everywhere: the filtered feedback lands on the sample just written.
constexpr NetworkType kTypes[kTypeCount] = {
    {1, 0, {{{100.0f, 0.5f}}, {{100.0f, 0.5f}}}, {}, {80.0f, 80.0f}},
    {3,
     6,
     {{{36.1f, 0.34f}, {137.1f, 0.3f}, {192.1f, 0.28f}}, {{37.1f, 0.34f}, {137.9f, 0.3f}, {191.2f, 0.28f}}},
     {{{1.0f, 35.1f, 0.3f},
       {2.0f, 10.3f, 0.7f},
       {11.3f, 33.3f, 0.5f},
       {40.0f, 70.1f, 0.5f},
       {152.1f, 191.1f, 0.3f},
       {153.5f, 162.8f, 0.6f}},
      {{1.1f, 34.1f, 0.3f},
       {2.3f, 9.7f, 0.7f},
       {10.5f, 32.7f, 0.5f},
       {40.1f, 89.6f, 0.5f},
       {150.7f, 189.1f, 0.3f},
       {154.1f, 160.9f, 0.6f}}},
     {299.1f, 305.1f}},
    {3,
     8,
     {{{28.1f, 0.34f}, {163.7f, 0.14f}, {288.9f, 0.14f}}, {{28.1f, 0.34f}, {160.7f, 0.14f}, {295.1f, 0.14f}}},
     {{{1.0f, 9.1f, 0.3f},
       {10.1f, 22.3f, 0.3f},
       {45.1f, 132.1f, 0.5f},
       {50.3f, 112.5f, 0.25f},
       {166.9f, 286.1f, 0.5f},
       {170.1f, 246.7f, 0.25f},
       {250.7f, 280.3f, 0.25f},
       {0.7f, 26.5f, 0.1f}},
      {{1.0f, 9.1f, 0.3f},
       {10.1f, 22.3f, 0.3f},
       {46.7f, 133.3f, 0.5f},
       {50.1f, 115.1f, 0.25f},
       {167.3f, 285.3f, 0.5f},
       {170.3f, 243.2f, 0.25f},
       {250.7f, 282.5f, 0.25f},
       {0.7f, 26.4f, 0.1f}}},
     {287.1f, 301.5f}},
    {2,
     6,
     {{{9.1f, 0.7f}, {81.3f, 0.1f}}, {{9.3f, 0.7f}, {85.1f, 0.1f}}},
     {{{0.6f, 8.3f, 0.1f},
       {1.3f, 4.1f, 0.4f},
       {5.1f, 7.3f, 0.3f},
       {16.1f, 71.1f, 0.1f},
       {19.7f, 31.5f, 0.7f},
       {41.8f, 59.5f, 0.5f}},
      {{0.7f, 8.1f, 0.1f},
       {1.1f, 4.7f, 0.4f},
       {5.5f, 7.1f, 0.3f},
       {17.1f, 71.1f, 0.3f},
       {18.7f, 30.7f, 0.7f},
       {42.3f, 59.9f, 0.5f}}},
     {101.3f, 105.7f}},
};

} // namespace

int32_t CDiffusion::Init(float sampleRate, int32_t /*frameLength*/)
{
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    // The & mask_ wrap in input and output needs kLineLength to be a power of two.
    mask_ = kLineLength - 1;
    // The line length in ms. Section taps are limited to this. At 48 kHz samplesPerMs_ is 48.
    longestDelayMs_ = static_cast<float>(kLineLength) / samplesPerMs_;
    for (Line& line : lines_)
    {
        // Swapping in a fresh vector and then resizing it gives zeroed storage. After bad_alloc,
        // data stays empty, and input and output return early.
        decltype(line.data)().swap(line.data); // a fresh block is all zeros
        try
        {
            line.data.resize(static_cast<std::size_t>(kLineLength));
        }
        catch (const std::bad_alloc&)
        {
            // a line without storage stays silent
        }
        line.write = 0;
        line.sections.fill(Section{});
        line.taps.fill(OutputTap{});
        // Gives an audible direct tap until SetType installs a network.
        line.taps[0].gain = 1.0f;
        line.s1 = 0.0f;
        line.s2 = 0.0f;
    }
    sectionCount_ = 0;
    outputTapCount_ = 1;
    damping_ = kInitDamping;
    retour_ = kInitRetour;
    CalculFiltreRetour(damping_, retour_);
    // The default network is kTypes[1], with three output taps and six sections per line.
    SetType(1);
    return 0;
}

void CDiffusion::Fin() noexcept
{
    for (Line& line : lines_)
    {
        decltype(line.data)().swap(line.data); // releases the block: an assignment of {} would keep it
    }
}

// Delays already converted to samples, and longestDelayMs_, keep their values until Init, SetType
// or the Parametrage setters run again.
void CDiffusion::ChgtFreq(float sampleRate) noexcept
{
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
}

int32_t CDiffusion::toSamples(float ms) const noexcept
{
    // Rounds to the nearest sample for non-negative ms. Example: 36.1 ms at 48 kHz gives 1732.8 +
    // 0.5, which truncates to 1733.
    return static_cast<int32_t>(ms * sampleRate_ / 1000.0f + 0.5f);
}

void CDiffusion::SetType(int32_t type) noexcept
{
    if (type < 0 || type >= kTypeCount)
    {
        // An unknown type leaves the current network in place.
        return;
    }
    const NetworkType& network = kTypes[type];
    // The counts are set first, because ParametrageSortie and ParametragePasseTout ignore indices
    // at or past them.
    ParametrageDiffusion(network.taps, network.sections);
    for (int32_t line = 0; line < kLines; ++line)
    {
        for (int32_t t = 0; t < network.taps; ++t)
        {
            ParametrageSortie(line, t, network.out[line][t].ms, network.out[line][t].gain);
        }
    }
    for (int32_t line = 0; line < kLines; ++line)
    {
        for (int32_t s = 0; s < network.sections; ++s)
        {
            const SectionConstants& ap = network.ap[line][s];
            ParametragePasseTout(line, s, ap.msA, ap.msB, ap.coefficient);
        }
        // The write tap is 0 ms, so the filtered feedback is added to the sample just written.
        ParametrageGains(line, network.readMs[line], 0.0f);
    }
}

void CDiffusion::SetRetour(float damping, float retour) noexcept
{
    damping_ = std::clamp(damping, kDampingMin, kDampingMax);
    retour_ = std::clamp(retour, 0.0f, kRetourMax);
    CalculFiltreRetour(damping_, retour_);
}

void CDiffusion::CalculFiltreRetour(float damping, float retour) noexcept
{
    // SetRetour already limits the return to 0.8, so the ceiling matters only for direct calls
    // with larger values.
    const float r = std::min(retour, kRetourCeiling);
    // Double pole at the damping, unity at DC times the return: r (1 - d)^2 / (1 - d z^-1)^2.
    b1_ = 2.0f * damping;
    b2_ = damping * damping;
    g0_ = r * (1.0f - 2.0f * damping + damping * damping);
}

void CDiffusion::ParametrageDiffusion(int32_t outputTaps, int32_t sections) noexcept
{
    outputTapCount_ = std::clamp(outputTaps, 0, kMaxOutputTaps);
    sectionCount_ = std::clamp(sections, 0, kMaxSections);
}

void CDiffusion::ParametrageSortie(int32_t line, int32_t tap, float ms, float gain) noexcept
{
    // A tap at or past outputTapCount_ is ignored, so ParametrageDiffusion must run first.
    if (line < 0 || line >= kLines || tap < 0 || tap >= outputTapCount_)
    {
        return;
    }
    OutputTap& t = lines_[static_cast<std::size_t>(line)].taps[static_cast<std::size_t>(tap)];
    t.gain = gain;
    t.delay = toSamples(ms);
}

void CDiffusion::ParametragePasseTout(int32_t line, int32_t section, float msA, float msB,
                                      float coefficient) noexcept
{
    if (line < 0 || line >= kLines || section < 0 || section >= sectionCount_)
    {
        return;
    }
    Section& s = lines_[static_cast<std::size_t>(line)].sections[static_cast<std::size_t>(section)];
    s.msA = std::min(msA, longestDelayMs_);
    s.tapA = toSamples(s.msA);
    s.msB = std::min(msB, longestDelayMs_);
    s.tapB = toSamples(s.msB);
    s.coefficient = coefficient;
}

void CDiffusion::ParametrageGains(int32_t line, float readMs, float writeMs) noexcept
{
    if (line < 0 || line >= kLines)
    {
        return;
    }
    Line& l = lines_[static_cast<std::size_t>(line)];
    l.readTap = toSamples(readMs);
    l.writeTap = toSamples(writeMs);
}

void CDiffusion::input(int32_t index, float x) noexcept
{
    Line& l = lines_[static_cast<std::size_t>(index)];
    if (l.data.empty())
    {
        return;
    }
    float* d = l.data.data();
    const int32_t w = l.write;
    const int32_t m = mask_;
    // The new sample is stored first, so sections with a 0 tap see it.
    d[w] = x;
    // Sections run in order, in place in the line. Each one sees the writes of the sections before
    // it and of earlier samples. Example with c 0.5, a 1, b 0: v = −0.5, d[pa] = 0.75, d[pb] =
    // −0.5.
    for (int32_t i = 0; i < sectionCount_; ++i)
    {
        const Section& s = l.sections[static_cast<std::size_t>(i)];
        // Masking wraps negative offsets to the end of the line.
        const int32_t pa = (w - s.tapA) & m;
        const int32_t pb = (w - s.tapB) & m;
        const float a = d[pa];
        const float b = d[pb];
        const float v = b - s.coefficient * a;
        d[pa] = a + s.coefficient * v;
        d[pb] = v;
    }
    const float f = g0_ * d[(w - l.readTap) & m] + b1_ * l.s1 - b2_ * l.s2;
    l.s2 = l.s1;
    l.s1 = f;
    // This is added after the sections, so the feedback reaches them only in later passes as it
    // moves past their taps.
    d[(w - l.writeTap) & m] += f;
    l.write = (w + 1) & m;
}

float CDiffusion::output(int32_t index) const noexcept
{
    const Line& l = lines_[static_cast<std::size_t>(index)];
    if (l.data.empty())
    {
        return 0.0f;
    }
    // This is the sample written by the latest input, so call input first. When write is 0, last
    // is −1, which the mask wraps to the line's end.
    const int32_t last = l.write - 1;
    float sum = 0.0f;
    for (int32_t t = 0; t < outputTapCount_; ++t)
    {
        const OutputTap& tap = l.taps[static_cast<std::size_t>(t)];
        sum += tap.gain * l.data[static_cast<std::size_t>((last - tap.delay) & mask_)];
    }
    return sum;
}

} // namespace velto
