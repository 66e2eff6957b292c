// GridGenerator — the measuring rule of the correction grids.
//
// The loop runs at 8 x 44.1 kHz: two identical low-pass sections (filters/cem3320_section.h, the filter's own
// design) with the second section's output fed back, one sub-sample late, with gain k = 0.5 x r x C, and the
// input scaled by L. For every grid point the generator measures that loop (small-signal, the saturation
// taken at its slope of 1) and corrects it toward the ideal continuous-time loop of the same resonance, whose
// two Butterworth sections sit at the requested cutoff fc and whose gain is k = 0.5 x r:
// - cutoff grid and C: the loop's dominant closed-loop pole pair is moved onto the ideal loop's (same
//   frequency, same damping), so the resonant peak sits at the same place with the same height and a
//   resonance of 4 reaches the edge of self-oscillation at fc;
// - L = (1 + k C) / (1 + k) keeps the passband gain of the uncorrected loop, 2 / (1 + k) after decimation;
// - with no resonance (no pole to place) the design cutoff puts each section 3 dB down at fc, and C = L = 1.
// Toward the low end the corrections fade into the identity (exactly the identity at 50 Hz, where the filter
// leaves the grid for its uncorrected design). The values printed for the filter's reference rows are then
// kept as they stand: their differences from the measurement are spread smoothly over the other rows
// (linearly in resonance through the rows of resonance 3 and 3.98; the coarse row of resonance 0.1 keeps its
// own) and over the lower columns (fading out toward 100 Hz); C and L never exceed 1. The measured deviations
// from the reference values are reported.

#include "grid_generator.h"

#include "filters/cem3320_section.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>

namespace velto::gridgen
{

namespace
{

using cplx = std::complex<double>;

constexpr double kRate = 44100.0;     // the grids hold for this rate
constexpr double kOversampling = 8.0; // the instrument's setting
constexpr double kBlendStart = 50.0;  // Hz (divided): identity here, the filter's untabled design below
constexpr double kBlendFull = 100.0;  // Hz (divided): the measurement holds fully from here

// The reference values kept as they stand: rows 1, 7, 18; columns 14 .. 19 (1000 .. 2500 Hz).
constexpr int kPrintedRows[3] = {1, 7, 18};
constexpr int kPrintedFirstColumn = 14;
constexpr int kPrintedColumns = 6;
constexpr double kPrintedFreq[3][kPrintedColumns] = {{1010, 1529, 2040, 2310, 2380.5, 2580},
                                                     {1043.5, 1606.5, 2201.5, 2507.5, 2604.5, 2826.2},
                                                     {1053.2, 1624.1, 2228.1, 2543, 2639.5, 2868.4}};
constexpr double kPrintedC[3][kPrintedColumns] = {{1, 1, 1, 0.9, 0.9, 0.9},
                                                  {0.913, 0.878, 0.842, 0.825, 0.819, 0.808},
                                                  {0.908, 0.869, 0.832, 0.816, 0.813, 0.801}};
constexpr double kPrintedL[3][kPrintedColumns] = {{1, 1, 1, 0.995, 0.995, 0.995},
                                                  {0.945, 0.923, 0.905, 0.893, 0.889, 0.882},
                                                  {0.94, 0.914, 0.889, 0.878, 0.876, 0.869}};
const char* const kPrintedText[3][3][kPrintedColumns] = {
    {{"1010", "1529", "2040", "2310", "2380.5", "2580"},
     {"1043.5", "1606.5", "2201.5", "2507.5", "2604.5", "2826.2"},
     {"1053.2", "1624.1", "2228.1", "2543", "2639.5", "2868.4"}},
    {{"1", "1", "1", "0.9", "0.9", "0.9"},
     {"0.913", "0.878", "0.842", "0.825", "0.819", "0.808"},
     {"0.908", "0.869", "0.832", "0.816", "0.813", "0.801"}},
    {{"1", "1", "1", "0.995", "0.995", "0.995"},
     {"0.945", "0.923", "0.905", "0.893", "0.889", "0.882"},
     {"0.94", "0.914", "0.889", "0.878", "0.876", "0.869"}}};

// The filter's frequency term: half its sample period (in single precision, as the filter keeps it) times the
// angular design cutoff at the divided rate.
double halfPeriod()
{
    const float period = 1.0f / static_cast<float>(kRate);
    return static_cast<double>(0.5f * period);
}

LoopSection section(double designHz)
{
    return designLoopSection(halfPeriod() * kTwoPi * designHz, kButterworthDamping);
}

// Closed-loop characteristic polynomial z A(z)^2 + q B(z)^2 (A, B the section's denominator and numerator in
// powers of z, q = k C) and its derivative.
cplx loopPolynomial(const LoopSection& s, double q, cplx z, cplx* derivative)
{
    const cplx a = z * z + s.a1 * z + s.a2;
    const cplx da = 2.0 * z + s.a1;
    const cplx b = s.b0 * z * z + s.b1 * z + s.b2;
    const cplx db = 2.0 * s.b0 * z + s.b1;
    *derivative = a * a + 2.0 * z * a * da + 2.0 * q * b * db;
    return z * a * a + q * b * b;
}

// The loop's closed-loop pole nearest to `guess`.
cplx loopPole(double designHz, double q, cplx guess)
{
    const LoopSection s = section(designHz);
    cplx z = guess;
    for (int i = 0; i < 100; ++i)
    {
        cplx d;
        const cplx p = loopPolynomial(s, q, z, &d);
        const cplx step = p / d;
        z -= step;
        if (std::abs(step) < 1e-15)
        {
            break;
        }
    }
    return z;
}

// Dominant pole (upper half plane, nearest the axis) of the ideal loop (s^2 + sqrt2 s + 1)^2 + k = 0, in
// rad/s.
cplx idealPole(double cutoffHz, double k)
{
    cplx best(-1e9, 0.0);
    for (double sign : {1.0, -1.0})
    {
        const cplx c(1.0, -sign * std::sqrt(k));
        const cplx disc = std::sqrt(cplx(2.0, 0.0) - 4.0 * c);
        for (const cplx s : {(-std::sqrt(2.0) + disc) / 2.0, (-std::sqrt(2.0) - disc) / 2.0})
        {
            if (s.imag() >= 0.0 && s.real() > best.real())
            {
                best = s;
            }
        }
    }
    return best * kTwoPi * cutoffHz;
}

// Design cutoff that puts one section 3 dB down at the real frequency fc.
double halfPowerDesign(double dividedHz)
{
    const double fc = dividedHz * kOversampling;
    auto gainAt = [&](double designHz)
    {
        const LoopSection s = section(designHz);
        const cplx z1 = std::polar(1.0, -kTwoPi * fc / (kRate * kOversampling));
        return std::abs((s.b0 + s.b1 * z1 + s.b2 * z1 * z1) / (1.0 + s.a1 * z1 + s.a2 * z1 * z1));
    };
    double lo = dividedHz * 0.5;
    double hi = dividedHz * 2.0;
    for (int i = 0; i < 100; ++i)
    {
        const double mid = 0.5 * (lo + hi);
        (gainAt(mid) < std::sqrt(0.5) ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

struct Correction
{
    double freq = 0.0;
    double c = 1.0;
    double l = 1.0;
};

// Design cutoff and C that move the loop's dominant pole onto the ideal loop's.
Correction measure(double dividedHz, double resonance)
{
    Correction out;
    const double k = 0.5 * resonance;
    if (k <= 0.0)
    {
        out.freq = halfPowerDesign(dividedHz);
        return out;
    }
    const double rateOs = kRate * kOversampling;
    const cplx target = std::exp(idealPole(dividedHz * kOversampling, k) / rateOs);
    double f = dividedHz;
    double c = 1.0;
    for (int i = 0; i < 60; ++i)
    {
        const cplx z = loopPole(f, k * c, target);
        const cplx e = z - target;
        if (std::abs(e) < 1e-14)
        {
            break;
        }
        const double df = f * 1e-6;
        const double dc = 1e-6;
        const cplx zf = loopPole(f + df, k * c, z);
        const cplx zc = loopPole(f, k * (c + dc), z);
        const double j00 = (zf - z).real() / df;
        const double j01 = (zc - z).real() / dc;
        const double j10 = (zf - z).imag() / df;
        const double j11 = (zc - z).imag() / dc;
        const double det = j00 * j11 - j01 * j10;
        f -= (j11 * e.real() - j01 * e.imag()) / det;
        c -= (-j10 * e.real() + j00 * e.imag()) / det;
    }
    out.freq = f;
    out.c = c;
    out.l = (1.0 + k * c) / (1.0 + k);
    return out;
}

double lowBlend(double dividedHz)
{
    return std::clamp((dividedHz - kBlendStart) / (kBlendFull - kBlendStart), 0.0, 1.0);
}

// Weight of the reference columns' residual at a column below them: 1 at 1000 Hz, 0 at 100 Hz (log scale).
double residualFade(double dividedHz)
{
    const double first = sTableListeFreq[kPrintedFirstColumn];
    return std::clamp(std::log(dividedHz / kBlendFull) / std::log(first / kBlendFull), 0.0, 1.0);
}

// Residual of one grid at (row, printed column p). The resonance-0.1 reference row is coarse (C barely acts
// there) and keeps its own residual; every other row takes the residual spread linearly in resonance from 0
// at resonance 0 through the rows of resonance 3 and 3.98, held above the last.
double rowResidual(const double residual[3][kPrintedColumns], int row, int p)
{
    if (row == kPrintedRows[0])
    {
        return residual[0][p];
    }
    const double r = sTableListeRes[static_cast<std::size_t>(row)];
    const double r1 = sTableListeRes[static_cast<std::size_t>(kPrintedRows[1])];
    const double r2 = sTableListeRes[static_cast<std::size_t>(kPrintedRows[2])];
    if (r <= r1)
    {
        return residual[1][p] * r / r1;
    }
    if (r <= r2)
    {
        const double t = (r - r1) / (r2 - r1);
        return (1.0 - t) * residual[1][p] + t * residual[2][p];
    }
    return residual[2][p];
}

} // namespace

Result generate()
{
    Result out;
    for (int i = 0; i < kGridSize; ++i)
    {
        for (int j = 0; j < kGridSize; ++j)
        {
            const double fd = sTableListeFreq[static_cast<std::size_t>(j)];
            const Correction m = measure(fd, sTableListeRes[static_cast<std::size_t>(i)]);
            const double b = lowBlend(fd);
            out.measured[kCutoffGrid][i][j] = fd + b * (m.freq - fd);
            out.measured[kCGrid][i][j] = 1.0 + b * (m.c - 1.0);
            out.measured[kLGrid][i][j] = 1.0 + b * (m.l - 1.0);
        }
    }

    const double* reference[3] = {&kPrintedFreq[0][0], &kPrintedC[0][0], &kPrintedL[0][0]};
    double residual[3][3][kPrintedColumns];
    for (int g = 0; g < 3; ++g)
    {
        for (int p = 0; p < 3; ++p)
        {
            for (int q = 0; q < kPrintedColumns; ++q)
            {
                const double want = reference[g][p * kPrintedColumns + q];
                const double got = out.measured[g][kPrintedRows[p]][kPrintedFirstColumn + q];
                residual[g][p][q] = want - got;
                const double dev = g == kCutoffGrid ? std::fabs(want - got) / want : std::fabs(want - got);
                double& all = g == kCutoffGrid ? out.allReferenceRows.cutoff
                              : g == kCGrid    ? out.allReferenceRows.c
                                               : out.allReferenceRows.l;
                all = std::max(all, dev);
                if (p > 0)
                {
                    double& res = g == kCutoffGrid ? out.resonantReferenceRows.cutoff
                                  : g == kCGrid    ? out.resonantReferenceRows.c
                                                   : out.resonantReferenceRows.l;
                    res = std::max(res, dev);
                }
            }
        }
    }

    out.grids = out.measured;
    for (int g = 0; g < 3; ++g)
    {
        for (int i = 0; i < kGridSize; ++i)
        {
            for (int j = 0; j < kGridSize; ++j)
            {
                const double fd = sTableListeFreq[static_cast<std::size_t>(j)];
                const int q = std::max(j - kPrintedFirstColumn, 0);
                const double fade = j >= kPrintedFirstColumn ? 1.0 : residualFade(fd);
                double& v = out.grids[g][i][j];
                v += fade * rowResidual(residual[g], i, q);
                if (g != kCutoffGrid)
                {
                    v = std::min(v, 1.0); // C and L only ever reduce
                }
            }
        }
    }
    return out;
}

std::string cellText(const Result& result, GridKind kind, int row, int column)
{
    for (int p = 0; p < 3; ++p)
    {
        if (kPrintedRows[p] == row && column >= kPrintedFirstColumn)
        {
            return kPrintedText[kind][p][column - kPrintedFirstColumn];
        }
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", result.grids[kind][row][column]);
    return text;
}

std::string gridSource(const Result& result)
{
    std::string s;
    char line[1024];
    std::snprintf(
        line, sizeof line,
        "// Correction grids of the chip-modelled filter. Generated by tools/filter-grids; do not edit.\n"
        "// Regenerate: cmake --build BUILD --target velto_filter_grids &&\n"
        "//             BUILD/tools/filter-grids/velto_filter_grids src/filters/cem3320_grids.cpp\n"
        "// The generator measures the loop at 8 x 44.1 kHz and moves its dominant pole onto the ideal\n"
        "// loop's; the reference rows (resonance 0.1, 3, 3.98 at 1000 .. 2500 Hz) are kept as they stand.\n"
        "// Measured vs reference, largest deviation: cutoff %.2f %%, C %.4f, L %.4f (all reference rows);\n"
        "// cutoff %.2f %%, C %.4f, L %.4f (resonance 3 and 3.98).\n"
        "#include \"filters/cem3320_grids.h\"\n\nnamespace velto\n{\n\n",
        100.0 * result.allReferenceRows.cutoff, result.allReferenceRows.c, result.allReferenceRows.l,
        100.0 * result.resonantReferenceRows.cutoff, result.resonantReferenceRows.c,
        result.resonantReferenceRows.l);
    s += line;
    s += "// clang-format off\n";
    const char* names[3] = {"sTableFreqSeparation", "sTable_C_Separation", "sTable_L_Separation"};
    for (int g = 0; g < 3; ++g)
    {
        s += std::string("const Grid ") + names[g] + " = {{\n";
        for (int i = 0; i < kGridSize; ++i)
        {
            s += "    {";
            for (int j = 0; j < kGridSize; ++j)
            {
                const std::string text = cellText(result, static_cast<GridKind>(g), i, j);
                s +=
                    (j == 0 ? "" : ", ") + text + (std::strpbrk(text.c_str(), ".e") != nullptr ? "f" : ".0f");
            }
            std::snprintf(line, sizeof line, "}%s  // resonance %g\n", i + 1 < kGridSize ? "," : "",
                          static_cast<double>(sTableListeRes[static_cast<std::size_t>(i)]));
            s += line;
        }
        s += "}};\n\n";
    }
    s += "// clang-format on\n\n} // namespace velto\n";
    return s;
}

std::string referenceReport(const Result& result)
{
    std::string s = "measured vs reference\n";
    char line[256];
    for (int p = 0; p < 3; ++p)
    {
        const int i = kPrintedRows[p];
        for (int q = 0; q < kPrintedColumns; ++q)
        {
            const int j = kPrintedFirstColumn + q;
            std::snprintf(
                line, sizeof line, "  r=%-5g fd=%-6g cutoff %8.2f / %-7g  C %.4f / %-6g  L %.4f / %g\n",
                static_cast<double>(sTableListeRes[static_cast<std::size_t>(i)]),
                static_cast<double>(sTableListeFreq[static_cast<std::size_t>(j)]),
                result.measured[kCutoffGrid][i][j], kPrintedFreq[p][q], result.measured[kCGrid][i][j],
                kPrintedC[p][q], result.measured[kLGrid][i][j], kPrintedL[p][q]);
            s += line;
        }
    }
    std::snprintf(line, sizeof line,
                  "largest deviation, all reference rows: cutoff %.2f %%, C %.4f, L %.4f\n"
                  "largest deviation, resonance 3 and 3.98: cutoff %.2f %%, C %.4f, L %.4f\n",
                  100.0 * result.allReferenceRows.cutoff, result.allReferenceRows.c,
                  result.allReferenceRows.l, 100.0 * result.resonantReferenceRows.cutoff,
                  result.resonantReferenceRows.c, result.resonantReferenceRows.l);
    return s + line;
}

} // namespace velto::gridgen
