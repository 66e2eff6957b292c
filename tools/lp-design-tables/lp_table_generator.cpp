// LpTableGenerator — the fit: Nelder-Mead over the free values of each grid point, in dB over a log-spaced
// band, each point starting from its lower-Q neighbour so that the set varies smoothly along Q.
#include "lp_table_generator.h"
#include "dsp/constants.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <functional>
#include <vector>

namespace velto::lpgen
{

namespace
{

constexpr double kRate = 44100.0;
// Every section is designed and measured at this rate, and sectionDb places its unit-circle point
// from it.
constexpr int32_t kBandPoints = 64;       // fit frequencies, log-spaced
// The band is geometric: band[k] = 10 * 2100^(k/63), so k = 0 gives 10 Hz, k = 63 gives 21000 Hz,
// and each step multiplies by about 1.129.
constexpr double kBandLow = 10.0;         // Hz
constexpr double kBandHigh = 21000.0;     // Hz, just short of half the rate
constexpr double kTargetFloorDb = -140.0; // deeper than any section floor reaches
// In the fit cost, a target above -60 dB weighs 1 and one at or below it weighs 0.05. The stored
// error ignores those points altogether.
constexpr double kQuietDb = -60.0;        // error below this level weighs less
constexpr double kQuietWeight = 0.05;
constexpr float kRes2Low = 0.18f; // the numerator Q stays inside this range
constexpr float kRes2High = 0.46f;
constexpr int32_t kIterations = 400;
// The pull is added to the mean squared dB error, so a unit move in every fitted coordinate costs
// what a 0.045 dB rms error costs.
constexpr double kPull = 0.002; // dB^2 per unit^2 of the fitted coordinates
// Row 6 takes its res1 from kRes1At3k. The last row takes freq and gain from the 20k tables, and
// its zero frequencies are markers.
constexpr int32_t kRow3k = 6;
constexpr int32_t kRow20k = kLpFreqPoints - 1;
constexpr int32_t kQ005 = 1; // Q index of 0.05

// Reference entries.
constexpr float kFreq20k[kLpResPoints] = {2000, 8000, 8000, 13000, 13000, 13000, 15000, 18500,
                                          0,    0,    0,    0,     0,     0,     0};
constexpr float kGain20k[kLpResPoints] = {-41, -27, -21, -11, -7, -4, -1, 4, 9, 11, 12, 12, 12, 13, 14};
constexpr float kRes1At3k[kLpResPoints] = {0.15f, 0.21f, 0.25f, 0.31f, 0.49f, 0.69f, 1.0f, 1.95f,
                                           3.9f,  6.0f,  9.0f,  12.0f, 19.0f, 30.0f, 38.0f};
constexpr float kFreq20HzLowQ = 2.0f;                        // 20 Hz, Q 0.01
constexpr float kGainLowRows[3] = {-102.0f, -90.0f, -78.0f}; // rows 20, 100 and 200 Hz

// Example: 0.0123456 has floor(log10) = -2, so scale = 10^5 and round(1234.56) = 1235 gives
// 0.01235. Likewise 123.456 becomes 123.5.
float round4(double v)
{
    // Four significant digits: design data, not a measurement.
    if (v == 0.0)
    {
        return 0.0f;
    }
    const double scale = std::pow(10.0, 3 - static_cast<int>(std::floor(std::log10(std::fabs(v)))));
    return static_cast<float>(std::round(v * scale) / scale);
}

double sigmoid(double x)
{
    return 1.0 / (1.0 + std::exp(-x));
}

double logit(double y)
{
    return std::log(y / (1.0 - y));
}

// A fitted Q stays inside the range of the grid's Q axis.
constexpr double kRes1Low = 0.005;
constexpr double kRes1High = 40.0;
// Maps any real x geometrically into (0.005, 40). For x = 0 the sigmoid gives 0.5, so Q = 0.005 *
// sqrt(8000), about 0.447.
double res1Of(double x)
{
    return kRes1Low * std::pow(kRes1High / kRes1Low, sigmoid(x));
}
double res1Inverse(double r)
{
    // t is clamped to [0.01, 0.99] so that logit stays finite for a Q at or beyond the range ends.
    // Q = 40 gives t = 1, which is clamped to logit(0.99), about 4.6.
    const double t = std::log(r / kRes1Low) / std::log(kRes1High / kRes1Low);
    return logit(std::clamp(t, 0.01, 0.99));
}

// The fitted corner stays below the nominal cutoff.
constexpr double kFreqRatioLow = 0.05;
// Maps any real x into (0.05, 1) times the cutoff. x = 0 gives 0.525.
double freqRatio(double x)
{
    return kFreqRatioLow + (1.0 - kFreqRatioLow) * sigmoid(x);
}
double freqRatioInverse(double r)
{
    return std::log((r - kFreqRatioLow) / (1.0 - r));
}

// Runs a fixed 400 iterations with no convergence test and returns the lowest vertex. The simplex
// starts at `start` plus n vertices, each offset by `step` along one axis.
std::vector<double> nelderMead(const std::function<double(const std::vector<double>&)>& f,
                               std::vector<double> start, double step)
{
    const size_t n = start.size();
    if (n == 0)
    {
        return start;
    }
    std::vector<std::vector<double>> simplex(n + 1, start);
    for (size_t i = 0; i < n; ++i)
    {
        simplex[i + 1][i] += step;
    }
    std::vector<double> value(n + 1);
    for (size_t i = 0; i <= n; ++i)
    {
        value[i] = f(simplex[i]);
    }
    for (int32_t it = 0; it < kIterations; ++it)
    {
        std::vector<size_t> order(n + 1);
        for (size_t i = 0; i <= n; ++i)
        {
            order[i] = i;
        }
        // Vertices are re-ranked every iteration, because any vertex, or all of them after a
        // shrink, may have changed.
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return value[a] < value[b]; });
        const size_t best = order[0];
        const size_t worst = order[n];
        const size_t second = order[n - 1];
        // Centroid of the n vertices other than the worst.
        std::vector<double> centre(n, 0.0);
        for (size_t i = 0; i <= n; ++i)
        {
            if (i != worst)
            {
                for (size_t d = 0; d < n; ++d)
                {
                    centre[d] += simplex[i][d] / static_cast<double>(n);
                }
            }
        }
        // Points on the line from the centroid through the worst vertex: t = -1 reflects, t = -2
        // expands, and t = 0.5 contracts inside.
        const auto along = [&](double t)
        {
            std::vector<double> p(n);
            for (size_t d = 0; d < n; ++d)
            {
                p[d] = centre[d] + t * (simplex[worst][d] - centre[d]);
            }
            return p;
        };
        const std::vector<double> reflected = along(-1.0);
        const double fr = f(reflected);
        if (fr < value[best])
        {
            const std::vector<double> expanded = along(-2.0);
            const double fe = f(expanded);
            simplex[worst] = fe < fr ? expanded : reflected;
            value[worst] = std::min(fe, fr);
        }
        else if (fr < value[second])
        {
            simplex[worst] = reflected;
            value[worst] = fr;
        }
        else
        {
            const std::vector<double> contracted = along(0.5);
            const double fc = f(contracted);
            if (fc < value[worst])
            {
                simplex[worst] = contracted;
                value[worst] = fc;
            }
            else
            {
                // When even the contraction fails, every vertex but the best moves halfway toward
                // it and is re-evaluated, costing n evaluations.
                for (size_t i = 0; i <= n; ++i)
                {
                    if (i != best)
                    {
                        for (size_t d = 0; d < n; ++d)
                        {
                            simplex[i][d] = simplex[best][d] + 0.5 * (simplex[i][d] - simplex[best][d]);
                        }
                        value[i] = f(simplex[i]);
                    }
                }
            }
        }
    }
    const auto best = std::min_element(value.begin(), value.end()) - value.begin();
    return simplex[static_cast<size_t>(best)];
}

// What is held and what is fitted at one grid point.
struct Point
{
    double cutoff;
    double q;
    bool freqHeld; // frequency fixed (a reference value or the marker)
    float freq;    // the held value (0: the marker)
    bool gainHeld;
    float gain;
    bool res1Held;
    float res1; // the held value (0: the marker)
};

// Branch order decides precedence. Example: row 0, column 0 lies below freqMarkerFrom(0) = 1, so
// it holds 2 Hz, gain -102 and a fitted res1. Row 0, column 5 holds the marker frequency, gain
// -102 and the marker res1, leaving only res2 free.
Point describe(int32_t row, int32_t col)
{
    Point p{};
    p.cutoff = static_cast<double>(sTableFreqLp[row]);
    p.q = static_cast<double>(sTableResLp[col]);
    // The last row is tested first, so its freq and gain come from the 20k tables whatever
    // freqMarkerFrom says for it.
    if (row == kRow20k)
    {
        p.freqHeld = true;
        p.freq = kFreq20k[col];
        p.gainHeld = true;
        p.gain = kGain20k[col];
    }
    else if (col >= freqMarkerFrom(row))
    {
        p.freqHeld = true;
        p.freq = 0.0f;
    }
    else if (row == 0 && col == 0)
    {
        p.freqHeld = true;
        p.freq = kFreq20HzLowQ;
    }
    // Low-row gains override any gain set above. This stays consistent only while kRow20k is not
    // below 3.
    if (row < 3)
    {
        p.gainHeld = true;
        p.gain = kGainLowRows[row];
    }
    if (row == kRow3k)
    {
        p.res1Held = true;
        p.res1 = kRes1At3k[col];
    }
    else if (row < 2 && col >= kQ005)
    {
        p.res1Held = true;
        p.res1 = 0.0f;
    }
    return p;
}

} // namespace

int32_t freqMarkerFrom(int32_t row) noexcept
{
    // Q indices: 1 = 0.05, 7 = 2, 8 = 4. Up to 2 kHz the fitted corner of every Q from 0.05 lands within a
    // few percent of the cutoff, so those points take the marker.
    static constexpr int32_t kFrom[kLpFreqPoints] = {1, 1, 1, 1, 1, 1, 7, 7, 7, 7, 7, 8,
                                                     8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
    // row must lie in 0..kLpFreqPoints-1, the size of kFrom.
    return kFrom[row];
}

double analogueLowPassDb(double hz, double cutoff, double q) noexcept
{
    // With r = f/fc the response is 1 / (1 - r^2 + j r/q). At r = 1 its magnitude is q, so q = 2
    // gives about 6.02 dB.
    const double r = hz / cutoff;
    const std::complex<double> h = 1.0 / std::complex<double>(1.0 - r * r, r / q);
    return 20.0 * std::log10(std::abs(h));
}

Coefficients12dB designAt44k(const ParamSection& p) noexcept
{
    // A fresh designer is set to 44.1 kHz for each call, so no design state carries between
    // entries.
    SectionDesigner d;
    d.setRate(static_cast<float>(kRate));
    Coefficients12dB c;
    d.CalculCoefficientIIR(p.Freq, p.Res1, p.Res2, p.Gain, p.Type, &c);
    return c;
}

double sectionDb(const ParamSection& p, double hz) noexcept
{
    return sectionDb(designAt44k(p), hz);
}

double sectionDb(const Coefficients12dB& c, double hz) noexcept
{
    // z1 is z^-1 at the frequency. The denominator adds a1 and a2 to a leading 1, matching how
    // Coefficients12dB stores them.
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * hz / kRate);
    const std::complex<double> num = c.b0 + z1 * (c.b1 + z1 * c.b2);
    const std::complex<double> den = 1.0 + z1 * (c.a1 + z1 * c.a2);
    // The 1e-300 floor keeps log10 finite (about -6000 dB) if the magnitude is zero.
    return 20.0 * std::log10(std::max(std::abs(num / den), 1e-300));
}

LpSet generate()
{
    LpSet set;
    for (int32_t row = 0; row < kLpFreqPoints; ++row)
    {
        generateRow(row, &set);
    }
    return set;
}

// Columns run in increasing Q order, and each is warm-started from the values stored for the one
// before, so columns within a row must be fitted in this order.
void generateRow(int32_t row, LpSet* out)
{
    LpSet& set = *out;
    std::vector<double> band(kBandPoints);
    for (int32_t k = 0; k < kBandPoints; ++k)
    {
        band[static_cast<size_t>(k)] =
            kBandLow * std::pow(kBandHigh / kBandLow, static_cast<double>(k) / (kBandPoints - 1));
    }
    {
        // The free values of the previous column: log(freq / cutoff), gain, log(res1 / q), logit of res2.
        double prevFreq = freqRatioInverse(0.1);
        // Start for column 0: a corner at 0.1 of the cutoff, res1 0.15, and res2 at sigmoid 0.7,
        // that is 0.18 + 0.28 * 0.7 = 0.376.
        double prevGain = 0.0;
        double prevRes1 = res1Inverse(0.15);
        double prevRes2 = logit(0.7);
        for (int32_t col = 0; col < kLpResPoints; ++col)
        {
            const Point pt = describe(row, col);
            std::vector<double> targets(band.size());
            for (size_t k = 0; k < band.size(); ++k)
            {
                targets[k] = std::max(analogueLowPassDb(band[k], pt.cutoff, pt.q), kTargetFloorDb);
            }
            // Consumes x in the order freq, gain, res1, res2, skipping held values. This is the
            // same order in which start is built below, so the two must change together. A marker
            // resolves to the cutoff or the Q.
            const auto entryFrom = [&](const std::vector<double>& x, ParamSection* own)
            {
                size_t i = 0;
                ParamSection p;
                p.Type = kDesignHighShelf;
                p.Freq = pt.freqHeld ? (pt.freq > 0.0f ? pt.freq : static_cast<float>(pt.cutoff))
                                     : static_cast<float>(pt.cutoff * freqRatio(x[i++]));
                p.Gain = pt.gainHeld ? pt.gain : static_cast<float>(x[i++]);
                p.Res1 = pt.res1Held ? (pt.res1 > 0.0f ? pt.res1 : static_cast<float>(pt.q))
                                     : static_cast<float>(res1Of(x[i++]));
                // res2 is never held, so x always has at least one coordinate and nelderMead never
                // sees an empty start.
                p.Res2 = static_cast<float>(kRes2Low + (kRes2High - kRes2Low) * sigmoid(x[i++]));
                *own = p;
            };
            std::vector<double> start;
            if (!pt.freqHeld)
            {
                start.push_back(prevFreq);
            }
            if (!pt.gainHeld)
            {
                // Column 0 has no neighbour gain, so its gain starts at the analogue response at
                // the band's top edge.
                start.push_back(col == 0 ? analogueLowPassDb(kBandHigh, pt.cutoff, pt.q) : prevGain);
            }
            if (!pt.res1Held)
            {
                start.push_back(prevRes1);
            }
            start.push_back(prevRes2);
            // The pull measures distance from start, so it ties each fit to the previous column's
            // stored values.
            const auto cost = [&](const std::vector<double>& x)
            {
                ParamSection p;
                entryFrom(x, &p);
                const Coefficients12dB c = designAt44k(p);
                double sum = 0.0;
                for (size_t k = 0; k < band.size(); ++k)
                {
                    const double target = targets[k];
                    const double e = sectionDb(c, band[k]) - target;
                    sum += (target > kQuietDb ? 1.0 : kQuietWeight) * e * e;
                }
                // A light pull toward the neighbour's values keeps the set smooth where the response hardly
                // depends on a value (the numerator Q, the corner at very low Q).
                double pull = 0.0;
                for (size_t d = 0; d < x.size(); ++d)
                {
                    pull += (x[d] - start[d]) * (x[d] - start[d]);
                }
                return sum / static_cast<double>(band.size()) + kPull * pull;
            };
            const std::vector<double> best = nelderMead(cost, start, 0.3);

            ParamSection p;
            entryFrom(best, &p);
            // Store: held values as they stand, fitted ones to four digits, markers as 0.
            const size_t e = static_cast<size_t>(kLpResPoints * row + col);
            set.type[e] = kDesignHighShelf;
            set.freq[e] = pt.freqHeld ? pt.freq : round4(static_cast<double>(p.Freq));
            set.gain[e] = pt.gainHeld ? pt.gain : round4(static_cast<double>(p.Gain));
            set.res1[e] = pt.res1Held ? pt.res1 : round4(static_cast<double>(p.Res1));
            // Rounding to four digits could step just outside the numerator Q range, hence the
            // clamp afterwards.
            set.res2[e] = std::clamp(round4(static_cast<double>(p.Res2)), kRes2Low, kRes2High);

            // The stored section is rebuilt from the rounded values, with markers resolved, so the
            // error and the next warm start reflect the entry as written. The aggregate order
            // Res1, Res2, Freq, Gain, Type must match ParamSection's field order.
            ParamSection stored{set.res1[e] > 0.0f ? set.res1[e] : static_cast<float>(pt.q), set.res2[e],
                                set.freq[e] > 0.0f ? set.freq[e] : static_cast<float>(pt.cutoff), set.gain[e],
                                kDesignHighShelf};
            double sum = 0.0;
            int32_t count = 0;
            for (const double hz : band)
            {
                const double target = analogueLowPassDb(hz, pt.cutoff, pt.q);
                // The error counts only points from 20 Hz up whose target lies above -60 dB,
                // unweighted. If none qualify, the error is 0.
                if (hz >= 20.0 && target > kQuietDb)
                {
                    const double d = sectionDb(stored, hz) - target;
                    sum += d * d;
                    ++count;
                }
            }
            set.errorDb[e] = count > 0 ? std::sqrt(sum / count) : 0.0;

            // Held frequencies can give ratios outside (0.05, 1): the marker gives 1, and 2 Hz at
            // a 20 Hz cutoff gives 0.1. Clamping keeps freqRatioInverse finite.
            prevFreq = freqRatioInverse(std::clamp(static_cast<double>(stored.Freq) / pt.cutoff, 0.06, 0.99));
            prevGain = static_cast<double>(stored.Gain);
            prevRes1 = res1Inverse(static_cast<double>(stored.Res1));
            // The normalised res2 is squeezed into [0.01, 0.99] before logit. A res2 at 0.18
            // therefore gives logit(0.01), about -4.6, rather than minus infinity.
            prevRes2 =
                logit((static_cast<double>(stored.Res2) - kRes2Low) / (kRes2High - kRes2Low) * 0.98 + 0.01);
        }
    }
}

// Writes a header with the mean and worst rms error, then five arrays of the set in row-major
// order, one source line per cutoff row.
std::string tableSource(const LpSet& set)
{
    std::string s;
    char line[256];
    double worst = 0.0;
    double total = 0.0;
    for (const double e : set.errorDb)
    {
        worst = std::max(worst, e);
        total += e;
    }
    s += "// Low-pass design set of the 12 dB voice filter. Generated by tools/lp-design-tables; do not "
         "edit.\n";
    s += "// Regenerate: cmake --build BUILD --target velto_lp_design_tables &&\n";
    s += "//             BUILD/tools/lp-design-tables/velto_lp_design_tables "
         "src/filters/section_designer_lp_tables.cpp\n";
    s += "// Each entry is the high shelf (code 7) that best matches, in dB at 44.1 kHz, the analogue "
         "resonant 12 dB\n";
    s += "// low-pass at its cutoff and Q; the reference rows are held as they stand.\n";
    std::snprintf(
        line, sizeof line,
        "// Fit over the band above -60 dB (20 Hz .. 21 kHz), rms error in dB: mean %.2f, worst %.2f.\n",
        total / static_cast<double>(set.errorDb.size()), worst);
    s += line;
    s += "#include \"filters/section_designer.h\"\n\nnamespace velto\n{\n\n// clang-format off\n";
    const auto table = [&](const char* decl, const auto& values, bool integer)
    {
        s += decl;
        s += " = {\n";
        for (int32_t row = 0; row < kLpFreqPoints; ++row)
        {
            s += "    ";
            for (int32_t col = 0; col < kLpResPoints; ++col)
            {
                const auto v = values[static_cast<size_t>(kLpResPoints * row + col)];
                if (integer)
                {
                    std::snprintf(line, sizeof line, "%d", static_cast<int>(v));
                }
                else
                {
                    // %.7g can print a whole number such as "2f", which is not a valid float
                    // literal. Inserting ".0" before the trailing f makes it "2.0f".
                    std::snprintf(line, sizeof line, "%.7gf", static_cast<double>(v));
                    std::string t = line;
                    if (t.find('.') == std::string::npos && t.find('e') == std::string::npos)
                    {
                        t.insert(t.size() - 1, ".0");
                    }
                    std::snprintf(line, sizeof line, "%s", t.c_str());
                }
                s += line;
                // Every entry but the very last is followed by a comma.
                s += row == kLpFreqPoints - 1 && col == kLpResPoints - 1 ? "" : ", ";
            }
            // Each row ends with its cutoff as a comment.
            std::snprintf(line, sizeof line, " // %g Hz\n", static_cast<double>(sTableFreqLp[row]));
            s += line;
        }
        s += "};\n\n";
    };
    table("const int32_t sTableTypeIIR_Lp[kLpEntries]", set.type, true);
    table("const float sTableFreqIIR_Lp[kLpEntries]", set.freq, false);
    table("const float sTableGainIIR_Lp[kLpEntries]", set.gain, false);
    table("const float sTableRes1IIR_Lp[kLpEntries]", set.res1, false);
    table("const float sTableRes2IIR_Lp[kLpEntries]", set.res2, false);
    s += "// clang-format on\n\n} // namespace velto\n";
    return s;
}

} // namespace velto::lpgen
