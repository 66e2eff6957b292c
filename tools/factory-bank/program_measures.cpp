// Program measures — level, balance, fundamental, rhythm and gate depth of a rendered program.
#include "factory-bank/program_measures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>

namespace velto::factory
{
namespace
{

constexpr double kSilentDb = -400.0;
// Fundamental search: the partial's level within this of the strongest, and this far above the median of
// the spectrum around it (a partial, not a bump of noise).
constexpr double kPartialRangeDb = 30.0;
constexpr double kPartialProminence = 4.0;
constexpr double kNeighbourhood = 0.2; // +-20 % of the frequency around a candidate
constexpr double kHighestFundamentalHz = 4000.0;
constexpr int kZeroPadding = 4;
constexpr double kStretchSeconds = 0.25;
// The partial's own band, as a share of its frequency, the low-pass poles around it, and how long they take
// to settle; samples below this share of the partial's loud level are gaps between notes. A note counts
// from the end of its onset (a share of a short note, a time of a long one) to its fading.
constexpr double kPartialBand = 0.15;
constexpr std::size_t kDemodulationPoles = 4;
constexpr double kSettleTimes = 8.0; // time constants of one pole
constexpr double kGapShare = 0.3;
constexpr double kSettleShare = 0.3, kSettleSeconds = 0.15;
constexpr double kFadeShare = 0.1, kFadeSeconds = 0.05;
constexpr int kPasses = 2;
constexpr double kSameOctaves = 50.0 / 1200.0; // two stretches agree on a partial
// Rhythm: 5 ms hops of 1024-sample frames, band levels a third of an octave wide from 60 Hz, floored 60 dB
// below the loudest band.
constexpr double kHopSeconds = 0.005;
constexpr std::size_t kFluxFrame = 1024;
constexpr double kLowestBandHz = 60.0;
constexpr double kBandsPerOctave = 3.0;
constexpr double kBandFloorDb = 60.0;
constexpr double kRhythmThreshold = 0.2;   // normalised autocorrelation a rhythm must reach
constexpr double kShortestPeakShare = 0.6; // of the strongest peak: the shortest such lag is the step
// Gate depth.
constexpr double kDipWindowSeconds = 0.005;
constexpr double kLoudShare = 0.95, kQuietShare = 0.05;

using Spectrum = std::vector<std::complex<double>>;

void transform(Spectrum& a)
{
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t half = 1; half < n; half <<= 1)
    {
        const double angle = -std::numbers::pi / static_cast<double>(half);
        for (std::size_t k = 0; k < half; ++k)
        {
            const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
            for (std::size_t i = k; i < n; i += 2 * half)
            {
                const std::complex<double> v = a[i + half] * w;
                a[i + half] = a[i] - v;
                a[i] += v;
            }
        }
    }
}

std::size_t powerOfTwoAtLeast(std::size_t n)
{
    std::size_t p = 1;
    while (p < n)
        p *= 2;
    return p;
}

double hann(std::size_t i, std::size_t n)
{
    return 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
}

/// Offset (-0.5 to 0.5) of the top of a parabola through three neighbouring values.
double parabolaTop(double l, double c, double r)
{
    const double d = l - 2.0 * c + r;
    return d < 0.0 ? std::clamp(0.5 * (l - r) / d, -0.5, 0.5) : 0.0;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), middle, v.end());
    return *middle;
}

double share(std::vector<double>& sorted, double fraction)
{
    const auto i = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
    return sorted[i];
}

// Spectral flux per hop: the rise of the band levels from one frame to the next, summed over the bands.
std::vector<double> spectralFlux(const std::vector<float>& x, int32_t rate)
{
    const auto hop = std::max<std::size_t>(1, static_cast<std::size_t>(kHopSeconds * rate));
    if (x.size() < kFluxFrame + hop)
        return {};
    std::vector<std::size_t> edges; // first bin of each band
    const double binHz = static_cast<double>(rate) / kFluxFrame;
    for (double f = kLowestBandHz; f < rate / 2.0; f *= std::exp2(1.0 / kBandsPerOctave))
        edges.push_back(static_cast<std::size_t>(f / binHz));
    edges.push_back(kFluxFrame / 2);

    std::vector<std::vector<double>> levels;
    double loudest = kSilentDb;
    for (std::size_t start = 0; start + kFluxFrame <= x.size(); start += hop)
    {
        Spectrum a(kFluxFrame);
        for (std::size_t i = 0; i < kFluxFrame; ++i)
            a[i] = x[start + i] * hann(i, kFluxFrame);
        transform(a);
        std::vector<double> bands(edges.size() - 1);
        for (std::size_t b = 0; b + 1 < edges.size(); ++b)
        {
            double power = 1e-30;
            for (std::size_t k = edges[b]; k < std::max(edges[b + 1], edges[b] + 1); ++k)
                power += std::norm(a[k]);
            bands[b] = 10.0 * std::log10(power);
            loudest = std::max(loudest, bands[b]);
        }
        levels.push_back(std::move(bands));
    }
    std::vector<double> flux(levels.size(), 0.0);
    for (std::size_t t = 1; t < levels.size(); ++t)
        for (std::size_t b = 0; b < levels[t].size(); ++b)
        {
            const double now = std::max(levels[t][b], loudest - kBandFloorDb);
            const double before = std::max(levels[t - 1][b], loudest - kBandFloorDb);
            flux[t] += std::max(0.0, now - before);
        }
    return flux;
}

// The lowest strong partial of one stretch of a tone.
double lowestPartialHz(const Stereo& audio, double from, double to, double lowestHz)
{
    const std::vector<float> x = audio.mid(from, to);
    if (x.size() < 256)
        return 0.0;
    Spectrum a(powerOfTwoAtLeast(x.size()) * kZeroPadding);
    for (std::size_t i = 0; i < x.size(); ++i)
        a[i] = x[i] * hann(i, x.size());
    transform(a);
    const double binHz = static_cast<double>(audio.rate) / static_cast<double>(a.size());
    std::vector<double> mag(a.size() / 2);
    for (std::size_t k = 0; k < mag.size(); ++k)
        mag[k] = std::abs(a[k]) + 1e-30;

    const std::size_t first = std::max<std::size_t>(2, static_cast<std::size_t>(lowestHz / binHz));
    const std::size_t last =
        std::min(mag.size() - 3, static_cast<std::size_t>(kHighestFundamentalHz / binHz));
    if (last <= first)
        return 0.0;
    const double strongest = *std::max_element(mag.begin() + static_cast<std::ptrdiff_t>(first),
                                               mag.begin() + static_cast<std::ptrdiff_t>(last));
    const double floor = strongest * std::pow(10.0, -kPartialRangeDb / 20.0);
    for (std::size_t k = first; k < last; ++k)
    {
        if (mag[k] < floor || mag[k] < mag[k - 1] || mag[k] < mag[k + 1] || mag[k] < mag[k - 2] ||
            mag[k] < mag[k + 2])
            continue;
        const auto reach =
            std::max<std::size_t>(8 * kZeroPadding, static_cast<std::size_t>(kNeighbourhood * k));
        const std::size_t lo = k > reach ? k - reach : 0;
        const std::size_t hi = std::min(mag.size(), k + reach + 1);
        if (mag[k] <
            kPartialProminence * median(std::vector<double>(mag.begin() + static_cast<std::ptrdiff_t>(lo),
                                                            mag.begin() + static_cast<std::ptrdiff_t>(hi))))
            continue;
        const double offset = parabolaTop(std::log(mag[k - 1]), std::log(mag[k]), std::log(mag[k + 1]));
        return (static_cast<double>(k) + offset) * binHz;
    }
    return 0.0;
}

// The frequency of the partial near hz in x: shifted to 0 Hz and low-passed, its phase turns by its
// distance from hz. Each stretch in which it sounds (a note, between gaps) counts by the turning of its
// loud part, weighted by its power, after its onset and before its fading (a glide from the note before, a
// filter's sweep late in a quiet tail would pass for shifts of pitch); the median over the notes passes over
// odd ones.
double partialHz(const std::vector<float>& x, double rate, double hz)
{
    const double w = 2.0 * std::numbers::pi * hz / rate;
    const double band = kPartialBand * hz;
    const double pole = std::exp(-2.0 * std::numbers::pi * band / rate);
    std::array<std::complex<double>, kDemodulationPoles> state{};
    std::vector<std::complex<double>> z(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        std::complex<double> v = static_cast<double>(x[i]) * std::polar(1.0, -w * static_cast<double>(i));
        for (std::complex<double>& s : state)
            v = s = v + pole * (s - v);
        z[i] = v;
    }
    const auto settle = static_cast<std::size_t>(kSettleTimes * rate / (2.0 * std::numbers::pi * band));
    if (z.size() <= settle + 2)
        return hz;
    std::vector<double> magnitudes;
    for (std::size_t i = settle; i < z.size(); ++i)
        magnitudes.push_back(std::abs(z[i]));
    std::sort(magnitudes.begin(), magnitudes.end());
    const double floor = kGapShare * share(magnitudes, kLoudShare);
    std::vector<double> notes;
    for (std::size_t i = settle + 1; i < z.size();)
    {
        std::size_t end = i;
        while (end < z.size() && std::abs(z[end]) > floor)
            ++end;
        const double length = static_cast<double>(end - i);
        const std::size_t first =
            i + static_cast<std::size_t>(std::min(kSettleShare * length, kSettleSeconds * rate));
        const std::size_t last =
            end - static_cast<std::size_t>(std::min(kFadeShare * length, kFadeSeconds * rate));
        double turn = 0.0, weight = 0.0;
        for (std::size_t k = std::max<std::size_t>(first, 1); k < last; ++k)
        {
            const double w = std::norm(z[k]);
            turn += w * std::arg(z[k] * std::conj(z[k - 1]));
            weight += w;
        }
        if (weight > 0.0)
            notes.push_back(turn / weight);
        i = end + 1;
    }
    return notes.empty() ? hz : hz + median(notes) * rate / (2.0 * std::numbers::pi);
}

} // namespace

Stereo Stereo::fromInterleaved(const std::vector<float>& interleaved, int32_t rate)
{
    Stereo s;
    s.rate = rate;
    s.left.reserve(interleaved.size() / 2);
    s.right.reserve(interleaved.size() / 2);
    for (std::size_t i = 0; i + 1 < interleaved.size(); i += 2)
    {
        s.left.push_back(interleaved[i]);
        s.right.push_back(interleaved[i + 1]);
    }
    return s;
}

std::size_t Stereo::at(double seconds) const
{
    const double i = std::max(0.0, seconds) * rate;
    return std::min(left.size(), static_cast<std::size_t>(i));
}

std::vector<float> Stereo::mid(double from, double to) const
{
    std::vector<float> m;
    for (std::size_t i = at(from); i < at(to); ++i)
        m.push_back(0.5f * (left[i] + right[i]));
    return m;
}

double dbOf(double amplitude)
{
    return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : kSilentDb;
}

double rmsDb(const Stereo& audio, double from, double to)
{
    const std::size_t a = audio.at(from), b = audio.at(to);
    if (b <= a)
        return kSilentDb;
    double sum = 0.0;
    for (std::size_t i = a; i < b; ++i)
        sum += static_cast<double>(audio.left[i]) * audio.left[i] +
               static_cast<double>(audio.right[i]) * audio.right[i];
    return dbOf(std::sqrt(sum / (2.0 * static_cast<double>(b - a))));
}

double peakDb(const Stereo& audio, double from, double to)
{
    double peak = 0.0;
    for (std::size_t i = audio.at(from); i < audio.at(to); ++i)
        peak = std::max({peak, static_cast<double>(std::fabs(audio.left[i])),
                         static_cast<double>(std::fabs(audio.right[i]))});
    return dbOf(peak);
}

Balance balanceOf(const Stereo& audio, double from, double to)
{
    double ll = 0.0, rr = 0.0, lr = 0.0;
    const std::size_t a = audio.at(from), b = audio.at(to);
    for (std::size_t i = a; i < b; ++i)
    {
        ll += static_cast<double>(audio.left[i]) * audio.left[i];
        rr += static_cast<double>(audio.right[i]) * audio.right[i];
        lr += static_cast<double>(audio.left[i]) * audio.right[i];
    }
    Balance result;
    if (b <= a)
        return result;
    const auto n = static_cast<double>(b - a);
    result.leftDb = dbOf(std::sqrt(ll / n));
    result.rightDb = dbOf(std::sqrt(rr / n));
    result.correlation = ll > 0.0 && rr > 0.0 ? lr / std::sqrt(ll * rr) : 0.0;
    return result;
}

double fundamentalHz(const Stereo& audio, double from, double to, double lowestHz)
{
    // Short stretches find the partial: they resolve the partials but not the sidebands of a tremolo, a
    // vibrato or a retriggered note, which a long one would show as partials of their own. An arpeggio
    // plays other notes above the key in some stretches: the key's is the lowest that two stretches find.
    std::vector<double> found;
    for (double t = from; t + kStretchSeconds <= to + 1e-9; t += kStretchSeconds / 2)
        if (const double hz = lowestPartialHz(audio, t, t + kStretchSeconds, lowestHz); hz > 0.0)
            found.push_back(hz);
    std::sort(found.begin(), found.end());
    double coarse = found.empty() ? lowestPartialHz(audio, from, to, lowestHz) : median(found);
    for (std::size_t i = 0; i + 1 < found.size(); ++i)
        if (std::log2(found[i + 1] / found[i]) <= kSameOctaves)
        {
            coarse = found[i];
            break;
        }
    if (coarse <= 0.0)
        return 0.0;

    // The partial alone, shifted to 0 Hz and low-passed inside the distance to its neighbours but wider
    // than the rate of retriggered notes: the turning of its phase is its distance from the coarse frequency,
    // which a second pass centres better.
    double hz = coarse;
    for (int pass = 0; pass < kPasses; ++pass)
        hz = partialHz(audio.mid(from, to), audio.rate, hz);
    return hz;
}

double centsFromKey(double hz, int key)
{
    const double keyHz = 440.0 * std::exp2((key - 69) / 12.0);
    return hz > 0.0 ? 1200.0 * std::log2(hz / keyHz) : 0.0;
}

double stepSeconds(const Stereo& audio, double from, double to, double shortest, double longest)
{
    std::vector<double> flux = spectralFlux(audio.mid(from, to), audio.rate);
    const auto hop = std::max<std::size_t>(1, static_cast<std::size_t>(kHopSeconds * audio.rate));
    const double hopSeconds = static_cast<double>(hop) / audio.rate;
    const auto lo = static_cast<std::size_t>(shortest / hopSeconds);
    const auto hi = static_cast<std::size_t>(longest / hopSeconds) + 1;
    if (flux.size() < 2 * hi || lo < 2)
        return 0.0;
    double mean = 0.0;
    for (double f : flux)
        mean += f;
    mean /= static_cast<double>(flux.size());
    for (double& f : flux)
        f -= mean;
    std::vector<double> ac(hi + 2, 0.0);
    for (std::size_t lag = 0; lag < ac.size(); ++lag)
    {
        double sum = 0.0;
        for (std::size_t i = 0; i + lag < flux.size(); ++i)
            sum += flux[i] * flux[i + lag];
        ac[lag] = sum / static_cast<double>(flux.size() - lag);
    }
    if (ac[0] <= 0.0)
        return 0.0;
    double strongest = 0.0;
    for (std::size_t lag = lo; lag <= hi; ++lag)
        if (ac[lag] >= ac[lag - 1] && ac[lag] >= ac[lag + 1])
            strongest = std::max(strongest, ac[lag]);
    if (strongest < kRhythmThreshold * ac[0])
        return 0.0;
    for (std::size_t lag = lo; lag <= hi; ++lag)
        if (ac[lag] >= ac[lag - 1] && ac[lag] >= ac[lag + 1] && ac[lag] >= kShortestPeakShare * strongest)
            return (static_cast<double>(lag) + parabolaTop(ac[lag - 1], ac[lag], ac[lag + 1])) * hopSeconds;
    return 0.0;
}

double dipDb(const Stereo& audio, double from, double to)
{
    const auto window = std::max<std::size_t>(1, static_cast<std::size_t>(kDipWindowSeconds * audio.rate));
    std::vector<double> levels;
    for (std::size_t a = audio.at(from); a + window <= audio.at(to); a += window)
    {
        double sum = 0.0;
        for (std::size_t i = a; i < a + window; ++i)
            sum += static_cast<double>(audio.left[i]) * audio.left[i] +
                   static_cast<double>(audio.right[i]) * audio.right[i];
        levels.push_back(std::max(-120.0, dbOf(std::sqrt(sum / (2.0 * static_cast<double>(window))))));
    }
    if (levels.empty())
        return 0.0;
    std::sort(levels.begin(), levels.end());
    return share(levels, kLoudShare) - share(levels, kQuietShare);
}

} // namespace velto::factory
