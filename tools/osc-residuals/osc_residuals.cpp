// velto_osc_residuals — computes the oscillator's band-limited step and ramp tables and writes them as C++.
//
// Every table is built from the running integral of a Kaiser-windowed sinc impulse, oversampled with the
// set's own point spacing. The window spans the whole room before the event and may reach further after it.
// A step lets a share of its edge settle through a one-pole lag (as an output stage with a gentle first-order
// roll-off would), is scaled so that it ends at its set's level (slightly above 1), and its sinc centre is
// solved so that it passes 0.5 exactly at the set's crossing; the cutoff, the window shape, the length after
// the event, the lagged share and the lag are fitted (least squares, Nelder-Mead) to the values the step must
// show at whole samples around the event. A ramp is the running integral of a plain unit step centred on the
// event, scaled to end at exactly 1; its kernel is fitted on the one set whose ramp values are known and
// shared by the others. The fit report (stderr) prints every wanted value with the error reached.
//
// Usage: velto_osc_residuals > src/modules/osc_residual_tables.cpp   (the fit report goes to stderr)

#include "modules/osc_residual_tables.h"
#include "dsp/constants.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr double kFitStep = 1.0 / 256.0; // integration step of the fit, in samples
constexpr double kSettleRoom = 48.0;     // samples integrated beyond the window, where the lag settles
// At most this share of an edge goes through the lag: the wanted values ask for more, but a larger share
// dulls the top octave (0.3 with a lag of one sample costs about 2 dB at 15 kHz at 44.1 kHz).
constexpr double kShelfLimit = 0.3;

struct Kernel
{
    double cutoff;    // cycles per sample, at most 0.5
    double beta;      // Kaiser shape
    double leftHalf;  // window half-width before the centre, samples
    double rightHalf; // window half-width after the centre, samples
    double shelf;     // share of the edge that settles through the one-pole lag (0: a plain step)
    double lag;       // time constant of that lag, samples
};

struct Row
{
    double t;     // samples from the event; a large value stands for the last point
    double value; // wanted table value
};

struct SetDesign
{
    const char* suffix;
    velto::ResidualSetGeometry geometry;
    double crossing;           // samples from the event at which the step passes 0.5
    double settle;             // level at which the step settles (its last point)
    std::vector<Row> stepRows; // wanted step values
    std::vector<Row> rampRows; // wanted ramp values (empty: the ramp uses the step's kernel)
};

constexpr double kLastPoint = 1.0e9;

double besselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 200; ++k)
    {
        const double f = x / (2.0 * k);
        term *= f * f;
        sum += term;
        if (term < 1e-17 * sum)
            break;
    }
    return sum;
}

// The impulse at x samples from its centre.
double impulse(const Kernel& k, double x)
{
    const double half = x < 0.0 ? k.leftHalf : k.rightHalf;
    if (std::fabs(x) > half)
        return 0.0;
    const double r = x / half;
    const double window = besselI0(k.beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / besselI0(k.beta);
    const double a = 2.0 * k.cutoff * x;
    const double sinc = std::fabs(a) < 1e-12 ? 1.0 : std::sin(velto::kPi * a) / (velto::kPi * a);
    return 2.0 * k.cutoff * sinc * window;
}

// Running integral of the impulse on a grid of step h from the window's left edge.
struct Integral
{
    double start = 0.0;
    double h = 0.0;
    std::vector<double> values;

    double at(double x) const
    {
        const double p = (x - start) / h;
        if (p <= 0.0)
            return 0.0;
        const auto last = static_cast<double>(values.size() - 1);
        if (p >= last)
            return values.back();
        const auto i = static_cast<size_t>(p);
        const double f = p - static_cast<double>(i);
        return values[i] + f * (values[i + 1] - values[i]);
    }
};

Integral integrate(const Kernel& k, double h)
{
    Integral out;
    out.start = -k.leftHalf;
    out.h = h;
    const int n = static_cast<int>(std::ceil((k.leftHalf + k.rightHalf + kSettleRoom) / h)) + 1;
    out.values.resize(static_cast<size_t>(n) + 1);
    double acc = 0.0;
    double prev = impulse(k, out.start);
    out.values[0] = 0.0;
    for (int i = 1; i <= n; ++i)
    {
        const double cur = impulse(k, out.start + i * h);
        acc += 0.5 * (prev + cur) * h;
        out.values[static_cast<size_t>(i)] = acc;
        prev = cur;
    }
    // Part of the edge settles through a one-pole lag, as an output stage with a gentle first-order roll-off.
    if (k.shelf > 0.0)
    {
        const double pole = 1.0 - std::exp(-h / k.lag);
        double lagged = 0.0;
        for (double& v : out.values)
        {
            lagged += pole * (v - lagged);
            v = (1.0 - k.shelf) * v + k.shelf * lagged;
        }
    }
    return out;
}

// Position (from the centre) at which the integral passes 0.5 nearest to the centre.
double halfPoint(const Integral& u)
{
    double best = 0.0;
    double bestDistance = 1e30;
    for (size_t i = 0; i + 1 < u.values.size(); ++i)
    {
        const double a = u.values[i] - 0.5;
        const double b = u.values[i + 1] - 0.5;
        if ((a < 0.0) != (b < 0.0))
        {
            const double x = u.start + u.h * (static_cast<double>(i) + a / (a - b));
            if (std::fabs(x) < bestDistance)
            {
                bestDistance = std::fabs(x);
                best = x;
            }
        }
    }
    return best;
}

struct Layout
{
    double before; // samples of the table before the event
    double after;  // samples of the table after the event (to the last point)
};

Layout layoutOf(const velto::ResidualSetGeometry& g)
{
    return {static_cast<double>(g.OrigineTable) / g.FacteurSurEch,
            static_cast<double>(g.LongueurTablePoints - 1 - g.OrigineTable) / g.FacteurSurEch};
}

// Keeps the parameters physical and the window inside the table.
Kernel clampKernel(Kernel k, const Layout& layout, double centre)
{
    k.cutoff = std::clamp(k.cutoff, 0.1, 0.5);
    // A shape of at least 4 keeps the window's side lobes some 45 dB down.
    k.beta = std::clamp(k.beta, 4.0, 14.0);
    k.shelf = std::clamp(k.shelf, 0.0, kShelfLimit);
    k.lag = std::clamp(k.lag, 0.5, 40.0);
    // The window spans the whole room before the event and at least as much after it: shorter windows
    // would fit the wanted values better but leave the step's spectrum poorly band-limited.
    const double left = layout.before + centre - 0.25;
    k.leftHalf = left;
    k.rightHalf = std::clamp(k.rightHalf, left, layout.after - centre);
    return k;
}

double rowTime(const Row& r, const Layout& layout)
{
    return r.t >= kLastPoint ? layout.after : r.t;
}

// Step value t samples from the event for a kernel whose 0.5 point is placed at `crossing`.
struct StepModel
{
    Integral u;
    double centre;
    double at(double t) const { return u.at(t - centre); }
};

// The step reaches `level` at `end` samples from the event (where the table ends) and passes 0.5 at
// `crossing`; the two conditions are met together by a few alternating corrections.
StepModel stepModel(const Kernel& k, double crossing, double end, double h, double level)
{
    StepModel m{integrate(k, h), 0.0};
    double reached = m.u.values.back();
    for (int pass = 0; pass < 6; ++pass)
    {
        const double scale = level / reached;
        for (double& v : m.u.values)
            v *= scale;
        m.centre = crossing - halfPoint(m.u);
        reached = m.at(end);
    }
    return m;
}

double rampAt(const StepModel& s, double t, double from, double h)
{
    double acc = 0.0;
    double prev = s.at(from);
    for (double x = from + h; x <= t + 1e-12; x += h)
    {
        const double cur = s.at(x);
        acc += 0.5 * (prev + cur) * h;
        prev = cur;
    }
    return acc;
}

double stepCost(const Kernel& raw, const SetDesign& d, Kernel* used)
{
    const Layout layout = layoutOf(d.geometry);
    const Kernel k = clampKernel(raw, layout, d.crossing);
    if (used != nullptr)
        *used = k;
    const StepModel m = stepModel(k, d.crossing, layout.after, kFitStep, d.settle);
    double cost = 0.0;
    for (const Row& r : d.stepRows)
    {
        const double e = m.at(rowTime(r, layout)) - r.value;
        cost += e * e;
    }
    return cost;
}

double rampCost(const Kernel& raw, const SetDesign& d, Kernel* used)
{
    const Layout layout = layoutOf(d.geometry);
    Kernel k = clampKernel(raw, layout, 0.0);
    k.shelf = 0.0; // a ramp's corner has no lag
    if (used != nullptr)
        *used = k;
    const StepModel m = stepModel(k, 0.0, layout.after, kFitStep, 1.0);
    const double h = 1.0 / 32.0;
    const double total = rampAt(m, layout.after, -layout.before, h);
    double cost = 0.0;
    for (const Row& r : d.rampRows)
    {
        const double e = rampAt(m, rowTime(r, layout), -layout.before, h) / total - r.value;
        cost += e * e;
    }
    return cost;
}

template <typename Cost> Kernel nelderMead(Kernel start, Cost cost)
{
    constexpr size_t kDim = 6;
    constexpr size_t kVertices = kDim + 1;
    using P = std::array<double, kDim>;
    auto toKernel = [](const P& p) { return Kernel{p[0], p[1], p[2], p[3], p[4], p[5]}; };
    std::array<P, kVertices> simplex;
    std::array<double, kVertices> value{};
    const P origin{start.cutoff, start.beta, start.leftHalf, start.rightHalf, start.shelf, start.lag};
    const P scale{0.05, 1.5, 3.0, 3.0, 0.05, 5.0};
    for (size_t i = 0; i < kVertices; ++i)
    {
        simplex[i] = origin;
        if (i > 0)
            simplex[i][i - 1] += scale[i - 1];
        value[i] = cost(toKernel(simplex[i]));
    }
    for (int iteration = 0; iteration < 900; ++iteration)
    {
        std::array<size_t, kVertices> order{};
        for (size_t i = 0; i < kVertices; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return value[a] < value[b]; });
        const size_t worst = order[kDim];
        P centroid{};
        for (size_t i = 0; i < kDim; ++i)
            for (size_t j = 0; j < kDim; ++j)
                centroid[j] += simplex[order[i]][j] / static_cast<double>(kDim);
        auto along = [&](double f)
        {
            P p;
            for (size_t j = 0; j < kDim; ++j)
                p[j] = centroid[j] + f * (simplex[worst][j] - centroid[j]);
            return p;
        };
        const P reflected = along(-1.0);
        const double fr = cost(toKernel(reflected));
        if (fr < value[order[0]])
        {
            const P expanded = along(-2.0);
            const double fe = cost(toKernel(expanded));
            simplex[worst] = fe < fr ? expanded : reflected;
            value[worst] = std::min(fe, fr);
        }
        else if (fr < value[order[kDim - 1]])
        {
            simplex[worst] = reflected;
            value[worst] = fr;
        }
        else
        {
            const P contracted = along(0.5);
            const double fc = cost(toKernel(contracted));
            if (fc < value[worst])
            {
                simplex[worst] = contracted;
                value[worst] = fc;
            }
            else
            {
                for (size_t i = 1; i < kVertices; ++i)
                {
                    for (size_t j = 0; j < kDim; ++j)
                        simplex[order[i]][j] =
                            simplex[order[0]][j] + 0.5 * (simplex[order[i]][j] - simplex[order[0]][j]);
                    value[order[i]] = cost(toKernel(simplex[order[i]]));
                }
            }
        }
    }
    size_t best = 0;
    for (size_t i = 1; i < kVertices; ++i)
        if (value[i] < value[best])
            best = i;
    return toKernel(simplex[best]);
}

template <typename Cost> Kernel bestOf(const SetDesign& d, Cost cost)
{
    Kernel best{};
    double bestCost = 1e30;
    const Layout layout = layoutOf(d.geometry);
    for (double cutoff : {0.25, 0.4, 0.48})
        for (double beta : {5.0, 9.0})
        {
            const Kernel start{cutoff, beta, layout.before, 0.8 * layout.after, 0.1, 4.0};
            const Kernel k = nelderMead(start, [&](const Kernel& x) { return cost(x, d, nullptr); });
            Kernel used{};
            const double c = cost(k, d, &used);
            if (c < bestCost)
            {
                bestCost = c;
                best = used;
            }
        }
    return best;
}

// Table values at every point of the set.
std::vector<double> stepTable(const Kernel& k, const SetDesign& d, double crossing, double level)
{
    const auto& g = d.geometry;
    const double h = 1.0 / g.FacteurSurEch;
    const StepModel m = stepModel(k, crossing, layoutOf(g).after, h, level);
    std::vector<double> out(static_cast<size_t>(g.LongueurTablePoints));
    for (int n = 0; n < g.LongueurTablePoints; ++n)
        out[static_cast<size_t>(n)] = m.at(static_cast<double>(n - g.OrigineTable) * h);
    return out;
}

std::vector<double> rampTable(const Kernel& k, const SetDesign& d)
{
    const auto& g = d.geometry;
    const double h = 1.0 / g.FacteurSurEch;
    const std::vector<double> step = stepTable(k, d, 0.0, 1.0);
    std::vector<double> out(step.size());
    double acc = 0.0;
    out[0] = 0.0;
    for (size_t n = 1; n < step.size(); ++n)
    {
        acc += 0.5 * (step[n - 1] + step[n]) * h;
        out[n] = acc;
    }
    const double total = out.back();
    for (double& v : out)
        v /= total;
    return out;
}

void report(const char* what, const SetDesign& d, const Kernel& k, const std::vector<double>& table,
            const std::vector<Row>& rows)
{
    const auto& g = d.geometry;
    std::fprintf(stderr, "%s%s: cutoff %.5f beta %.4f halves %.4f %.4f shelf %.4f lag %.3f\n", what, d.suffix,
                 k.cutoff, k.beta, k.leftHalf, k.rightHalf, k.shelf, k.lag);
    for (const Row& r : rows)
    {
        const int n = r.t >= kLastPoint ? g.LongueurTablePoints - 1
                                        : g.OrigineTable + static_cast<int>(r.t) * g.FacteurSurEch;
        std::fprintf(stderr, "  t %s: %.5f wanted %.5f error %+.5f\n",
                     r.t >= kLastPoint ? "last" : std::to_string(static_cast<int>(r.t)).c_str(),
                     table[static_cast<size_t>(n)], r.value, table[static_cast<size_t>(n)] - r.value);
    }
}

void emit(const char* name, const char* sizeName, const std::vector<double>& table)
{
    std::printf("\nconst float %s[%s.LongueurTablePoints] = {\n", name, sizeName);
    for (size_t i = 0; i < table.size(); ++i)
    {
        char number[32];
        std::snprintf(number, sizeof number, "%.8g", table[i]);
        const bool plain = std::string(number).find_first_of(".e") == std::string::npos;
        std::printf("%s%s%sf,", i % 8 == 0 ? "    " : " ", number, plain ? ".0" : "");
        if (i % 8 == 7 || i + 1 == table.size())
            std::printf("\n");
    }
    std::printf("};\n");
}

} // namespace

int main()
{
    const std::vector<SetDesign> sets = {
        {"44",
         velto::kResidualSet44,
         1.05,
         1.00128,
         {{-1, 0.00977}, {0, -0.01301}, {1, 0.46561}, {2, 0.9535}, {3, 0.95616}, {kLastPoint, 1.00128}},
         {{0, 0.00425}, {1, 0.03613}, {2, 0.0746}, {3, 0.11062}, {11, 0.40712}}},
        {"44LowQ",
         velto::kResidualSet44LowQ,
         1.01,
         1.05868,
         {{-1, 0.02982}, {0, 0.02127}, {1, 0.49387}, {2, 0.976}, {3, 0.99213}, {kLastPoint, 1.05868}},
         {}},
        {"48",
         velto::kResidualSet48,
         1.13,
         1.01532,
         {{-1, 0.0149}, {0, -0.01573}, {1, 0.41205}, {2, 0.93873}, {3, 0.9643}, {kLastPoint, 1.01532}},
         {}},
        {"96",
         velto::kResidualSet96,
         2.23,
         1.01169,
         {{-1, -0.00388}, {0, 0.00833}, {1, 0.08246}, {2, 0.39959}, {3, 0.78098}, {kLastPoint, 1.01169}},
         {}},
    };
    const char* sizeNames[] = {"kResidualSet44", "kResidualSet44LowQ", "kResidualSet48", "kResidualSet96"};

    std::printf("// Generated by tools/osc-residuals (target velto_osc_residuals); do not edit by hand.\n"
                "// Regenerate: build velto_osc_residuals, then run it with its output redirected to\n"
                "// src/modules/osc_residual_tables.cpp.\n\n"
                "#include \"modules/osc_residual_tables.h\"\n\n"
                "// clang-format off\n"
                "namespace velto\n{\n");
    Kernel rampReference{};
    for (size_t s = 0; s < sets.size(); ++s)
    {
        const SetDesign& d = sets[s];
        const Kernel stepKernel = bestOf(d, stepCost);
        const std::vector<double> step = stepTable(stepKernel, d, d.crossing, d.settle);
        report("step ", d, stepKernel, step, d.stepRows);
        // Sets without wanted ramp values take the fitted ramp kernel of the first set, clamped to their
        // room.
        if (!d.rampRows.empty())
            rampReference = bestOf(d, rampCost);
        const Kernel rampKernel = clampKernel(rampReference, layoutOf(d.geometry), 0.0);
        const std::vector<double> ramp = rampTable(rampKernel, d);
        report("ramp ", d, rampKernel, ramp, d.rampRows);
        emit((std::string("sImpulsionScie") + d.suffix).c_str(), sizeNames[s], step);
        emit((std::string("sImpulsionRampe") + d.suffix).c_str(), sizeNames[s], ramp);
    }
    std::printf("\n} // namespace velto\n// clang-format on\n");
    return 0;
}
