// COscFM — operator programming: defaults, the matrix, envelopes, key scaling, the modulation low-pass and
// the amount tables.
#include "extra-modules/osc_fm.h"
#include "dsp/constants.h"

#include "extra-modules/param_table.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{

// The amount tables hold twelve entries, but only the first eleven are passed to ParamVersTable,
// so the trailing 0 is never one of the points.
constexpr int32_t kTableUsed = 11; // points of the amount tables
// The equal-tempered semitone ratio, so pow(kSemitone, 2x) gives about 1.1225 for x = 1, which is
// two semitones.
constexpr float kSemitone = 1.0594631f;
// One-pole smoothing only approaches its target, so once the gap falls below this the value is set
// to the target itself.
constexpr double kAmountSnap = 1e-8;
// Envelope stages below this, negative values included, are set to 0, so a finished fall stops at
// 0 and does not linger as tiny values.
constexpr double kTinyState = 1e-38;
constexpr float kAttackMin = 0.1f; // ms
constexpr float kSustainTimeMin = 0.1f;
// Floor for decay and release, and also for the key-rate-scaled decay, sustain-time and release
// times in startEnvelope.
constexpr float kDecayMin = 0.2f; // ms, decay and release
// The attack aims above 1 so the output crosses 1.0 in finite time; the attack stage ends at that
// crossing.
constexpr double kAttackTarget = 1.3;
// Decay aims at 90% of the sustain level, below it, so the output does reach the sustain level and
// the stage switches.
constexpr double kDecayTargetScale = 0.9;
// A sustain level above this skips the decay stage and goes straight from attack to sustain.
constexpr double kFullSustain = 0.99;
// A timed sustain falls toward a target below zero so it really reaches 0; after that the target
// becomes 0.
constexpr double kSustainFallTarget = -0.2;
// Release aims this far past the end level, in the direction of travel, so the end level is
// crossed and the stop test fires.
constexpr double kReleaseOvershoot = 0.2;
constexpr double kSecondStage = 0.75; // the output follows the first stage at 3/4 of its rate
constexpr float kKeyRateHalf = 0.5f;
// Keeps the tan() argument in CalculPasseBas below 0.4·pi, well short of Nyquist where tan grows
// without bound.
constexpr float kCutoffMaxShare = 0.4f; // of the sample rate
// A cutoff of 0 Hz or a Q of 0 would divide by zero in the design; both are held just above.
constexpr float kCutoffMin = 0.001f;
constexpr float kQMin = 0.01f;
// Keeps both halves of the key-scale curve non-empty; at ±1 the widths (b+1)/2 and (b-1)/2 used
// for s in bentHalf would be zero.
constexpr float kBreakpointLimit = 0.99f;
// With |bend| < 1, controlHeight stays strictly between ym and the far value or the middle value.
constexpr float kCurveLimit = 0.9f;
// Inner lines between the first and last line of a half; with those two this makes seven lines per
// half.
constexpr int32_t kArcChords = 5;
constexpr int32_t kArcSegments = 14; // seven per half
// Highest cell index; an x in -1..1 maps to cell (x+1)/2·107, rounded.
constexpr double kArcCellSteps = 107.0;
constexpr double kArcCellX = 0.018518519; // 2 / 108

// Straight line y = slope·x + intercept, one per segment of the key-scale curve.
struct Line
{
    double slope = 0.0;
    double intercept = 0.0;
    double at(double x) const noexcept { return slope * x + intercept; }
};

// Requires xa != xb; equal x values give a non-finite slope.
Line through(double xa, double ya, double xb, double yb) noexcept
{
    Line line;
    line.slope = (yb - ya) / (xb - xa);
    line.intercept = ya - line.slope * xa;
    return line;
}

/// Height of the control point of a bent half: a positive bend pulls toward the higher end, a negative one
/// toward the lower.
double controlHeight(double far, double middle, double ym, double bend) noexcept
{
    // Example with far 1, middle 0 (so ym 0.5): bend 0.5 gives 0.75 and bend -0.5 gives 0.25.
    if (middle <= far)
        return bend >= 0.0 ? ym + bend * (far - ym) : ym + bend * (ym - middle);
    // Example with far 0, middle 1 (ym 0.5): bend 0.5 gives 0.75, toward the higher middle value,
    // and bend -0.5 gives 0.25.
    return bend >= 0.0 ? ym + bend * (middle - ym) : ym - bend * (far - ym);
}

/// One half: seven segments from (x0, y0) to (x1, y1) bent through a control point; `ends` receives the end
/// x of each segment. A flat half is one line over all seven.
void bentHalf(double xa, double ya, double xb, double yb, double far, double middle, double bend,
              bool leftHalf, Line* lines, double* ends) noexcept
{
    // Here ya and yb both equal the common value, so a constant line is exact. The seven copies
    // all end at xb, which leaves nothing for the cell scan to choose between.
    if (far == middle)
    {
        for (int32_t k = 0; k < 7; ++k)
        {
            lines[k] = Line{0.0, far};
            ends[k] = xb;
        }
        return;
    }
    // xm and ym are the midpoint of the half. s is nonzero here because far != middle.
    const double xm = (xa + xb) / 2.0;
    const double ym = (far + middle) / 2.0;
    // s is the slope of the line through (xm, ym) and the outer end (x = -1 or 1) taken at the
    // middle height.
    const double s = leftHalf ? (ym - middle) / ((xb + 1.0) / 2.0) : (ym - middle) / (xm - 1.0);
    const double yc = controlHeight(far, middle, ym, bend);
    // Places the control point on that line at height yc. Example for a left half with b 0, left
    // 1, middle 0 and bend 0.5: xm -0.5, ym 0.5, s 1, yc 0.75, so xc = -0.25.
    const double xc = leftHalf ? (yc - (middle + s)) / s : (yc - middle) / s + 1.0;
    const Line first = through(xa, ya, xc, yc);
    const Line last = through(xc, yc, xb, yb);
    lines[0] = first;
    lines[6] = last;
    // Line i joins the points i/6 of the way along the first and the last line. With i = 0 this
    // would be the first line and with i = 6 the last, so the seven lines close in on a curve bent
    // toward the control point.
    for (int32_t i = 1; i <= kArcChords; ++i)
    {
        const double u = xa + i * (xc - xa) / 6.0;
        const double v = xc + i * (xb - xc) / 6.0;
        lines[i] = through(u, first.at(u), v, last.at(v));
    }
    // Each segment ends where it meets the next, held within the half so that coinciding (parallel) lines
    // cannot throw an end outside it.
    double previous = xa;
    for (int32_t k = 0; k < 6; ++k)
    {
        // Intersection of consecutive lines; parallel lines divide by zero and give an infinite or
        // NaN x.
        double x = (lines[k + 1].intercept - lines[k].intercept) / (lines[k].slope - lines[k + 1].slope);
        // A non-finite crossing gives that segment zero width, ending where the previous one did.
        if (!std::isfinite(x))
            x = previous;
        x = std::clamp(x, previous, xb);
        ends[k] = x;
        previous = x;
    }
    // The last segment always ends exactly at the end of the half, so the halves join at the
    // breakpoint.
    ends[6] = xb;
}

} // namespace

// Curve for diagonal matrix cells (an operator modulating itself); sTableAmountFM is used for
// every other operator-to-operator cell.
const float COscFM::sTableAmountSelfFM[kTableAmountSize] = {0.0f,  0.098f, 0.34f, 0.59f, 0.92f, 1.75f,
                                                            2.19f, 2.69f,  3.8f,  4.75f, 10.0f, 0.0f};
const float COscFM::sTableAmountFM[kTableAmountSize] = {0.0f, 0.14f, 0.56f, 1.25f, 1.64f, 3.47f,
                                                        5.0f, 6.6f,  8.56f, 10.0f, 14.0f, 0.0f};
// Intended: the rate table steps from 0.25 straight to 1.0 and on to 4.0.
const float COscFM::sTableAmountRate[kTableAmountSize] = {0.015625f, 0.03125f, 0.0625f, 0.125f, 0.25f, 1.0f,
                                                          4.0f,      8.0f,     16.0f,   32.0f,  64.0f, 0.0f};

// Static, so startEnvelope can map its key-rate control value to a time multiplier.
float COscFM::AmountVersAmountRate(float x) noexcept
{
    return ParamVersTable(x, sTableAmountRate, kTableUsed);
}

// Frame-rate one-pole: each call closes the share Coeff20msTrame of the gap. With a coefficient of
// 0.1, current 0 and target 1, the result is 0.1, then 0.19, and so on.
double COscFM::LissageAmount(double target, double current) const noexcept
{
    const double next = current - static_cast<double>(Coeff20msTrame) * (current - target);
    return std::fabs(next - target) < kAmountSnap ? target : next;
}

// Same smoothing at sample rate with Coeff20msEch; keyScaleStep glides the key-scale level through
// it.
double COscFM::LissageAmountEch(double target, double current) const noexcept
{
    const double next = current - static_cast<double>(Coeff20msEch) * (current - target);
    return std::fabs(next - target) < kAmountSnap ? target : next;
}

// Wipes every field to its default, including phase and filter state, then derives envelope
// coefficients from the default times. The Eff copies make the envelope runnable before any
// startEnvelope.
void COscFM::InitOperateur(stContextOp& ctx) const noexcept
{
    ctx = stContextOp{};
    ctx.coeffAttaque = coef(static_cast<double>(ctx.attackTime));
    ctx.coeffDecay = coef(static_cast<double>(ctx.decayTime));
    ctx.coeffRelease = coef(static_cast<double>(ctx.releaseTime));
    ctx.coeffSustainTime = coef(static_cast<double>(ctx.sustainTime));
    ctx.coeffDecayEff = ctx.coeffDecay;
    ctx.coeffReleaseEff = ctx.coeffRelease;
    ctx.coeffSustainTimeEff = ctx.coeffSustainTime;
}

// Jumps the smoothed copies to their targets so nothing glides from stale values. KeyScaleNote
// must index one of the 108 cells.
void COscFM::InitAmountOperateur(stContextOp& ctx) const noexcept
{
    ctx.amountsCourants = ctx.amounts;
    ctx.matriceCourante = ctx.matrice;
    ctx.keyScaleValeur = ctx.keyScale[static_cast<size_t>(KeyScaleNote)];
}

// A context counts as used when either output row takes it or any operator's matrix row reads it.
void COscFM::updateActivity() noexcept
{
    for (int32_t k = 0; k < kFmContextes; ++k)
    {
        stContextOp& ctx = Contextes[static_cast<size_t>(k)];
        bool used = ctx.niveauLigne[0] != 0.0f || ctx.niveauLigne[1] != 0.0f;
        for (int32_t op = 0; op < kFmOperateurs && !used; ++op)
            used = Contextes[static_cast<size_t>(op)].matrice[static_cast<size_t>(k)] != 0.0f;
        ctx.actif = used ? 1 : 0;
        if (!used)
            ctx.derniereSortie = 0.0;
    }
}

// `to` 0-7 sets a matrix cell in the target operator's row, with the amount mapped through a
// table. `to` 8 or 9 stores the amount unmapped as output row 0 or 1.
void COscFM::LevelOperator(int32_t from, int32_t to, float amount) noexcept
{
    // Sources are the twelve contexts; anything else would address no context.
    if (!validContext(from) || to < 0)
        return;
    if (to >= kFmOperateurs)
    {
        // Output rows take sources 0 through 8 only; targets above 9 are ignored.
        if (from > kFmOperateurs || to > kFmOperateurs + 1)
            return;
        Contextes[static_cast<size_t>(from)].niveauLigne[static_cast<size_t>(to - kFmOperateurs)] = amount;
    }
    else
    {
        stContextOp& target = Contextes[static_cast<size_t>(to)];
        target.matrice[static_cast<size_t>(from)] =
            from == to ? ParamVersTable(amount, sTableAmountSelfFM, kTableUsed)
                       : ParamVersTable(amount, sTableAmountFM, kTableUsed);
    }
    // Recomputed on every change, since activity depends on both the row levels and the matrix.
    updateActivity();
}

void COscFM::MuteOperator(int32_t op, int32_t mute) noexcept
{
    if (validContext(op))
        Contextes[static_cast<size_t>(op)].mute = mute;
}

// Example: 1.234567 becomes about 123456.7, truncated to 123456, giving a ratio of 1.23456.
void COscFM::RatioOperator(int32_t op, float r) noexcept
{
    // Five decimals, truncated (in double so that no ratio overflows the conversion).
    if (validContext(op))
        Contextes[static_cast<size_t>(op)].ratio = std::trunc(static_cast<double>(r * 100000.0f)) / 100000.0;
}

void COscFM::OffsetOperator(int32_t op, float hz) noexcept
{
    if (validContext(op))
        Contextes[static_cast<size_t>(op)].offset = static_cast<double>(hz);
}

void COscFM::FreqFixedOperator(int32_t op, float hz) noexcept
{
    if (validContext(op))
        Contextes[static_cast<size_t>(op)].freqFixe = static_cast<double>(hz);
}

// Example: x = 1 gives about 1.1225 and x = -0.5 about 0.944.
void COscFM::DetuneOperator(int32_t op, float x) noexcept
{
    // x counts in steps of two semitones.
    if (validContext(op))
        Contextes[static_cast<size_t>(op)].detune = static_cast<double>(std::pow(kSemitone, 2.0f * x));
}

void COscFM::ModeFreqFixedOperator(int32_t op, int32_t fixed) noexcept
{
    if (validContext(op))
        Contextes[static_cast<size_t>(op)].modeFixe = fixed;
}

void COscFM::ModVeloOperator(int32_t op, float a) noexcept
{
    if (validContext(op))
        Contextes[static_cast<size_t>(op)].amounts[stContextOp::kVelo] = a;
}

void COscFM::ModWheelOperator(int32_t op, float a) noexcept
{
    if (validContext(op))
        Contextes[static_cast<size_t>(op)].amounts[stContextOp::kWheel] = a;
}

void COscFM::ModKeybOperator(int32_t op, float a) noexcept
{
    if (validContext(op))
        Contextes[static_cast<size_t>(op)].amounts[stContextOp::kKeyRate] = a;
}

void COscFM::ModExtOperator(int32_t op, int32_t which, float a) noexcept
{
    // Any `which` other than 0 selects the second external control.
    if (validContext(op))
        Contextes[static_cast<size_t>(op)].amounts[which == 0 ? stContextOp::kExt0 : stContextOp::kExt1] = a;
}

void COscFM::AmountEnvOperator(int32_t op, float a, int32_t which) noexcept
{
    // which 0, 1 and 2 select kEnvLevel, kEnvRatio and kEnvOffset.
    if (!validContext(op) || which < 0 || which > 2)
        return;
    Contextes[static_cast<size_t>(op)].amounts[static_cast<size_t>(stContextOp::kEnvLevel + which)] = a;
}

void COscFM::KeybSyncOperator(int32_t op, int32_t on) noexcept
{
    if (validContext(op))
        Contextes[static_cast<size_t>(op)].keySync = on;
}

void COscFM::CutoffRatioOperator(int32_t op, float ratio, int32_t on) noexcept
{
    if (!validContext(op))
        return;
    stContextOp& ctx = Contextes[static_cast<size_t>(op)];
    ctx.filtreOn = on;
    ctx.cutoffRatio = static_cast<double>(ratio);
    // Operators 4-7 and the external sources 8-11 take bank 1's frequency; operators 0-3 take bank
    // 0's.
    InitFiltreOperateur(ctx, op >= kFmOperateurs / 2 ? 1 : 0);
}

void COscFM::ResOperator(int32_t op, float q) noexcept
{
    if (!validContext(op))
        return;
    stContextOp& ctx = Contextes[static_cast<size_t>(op)];
    ctx.q = static_cast<double>(q);
    InitFiltreOperateur(ctx, op >= kFmOperateurs / 2 ? 1 : 0);
}

void COscFM::DelayOperator(int32_t op, float ms) noexcept
{
    if (!validContext(op))
        return;
    stContextOp& ctx = Contextes[static_cast<size_t>(op)];
    ctx.delayTime = ms;
    // Truncated to whole samples and fixed at call time. While FreqEchMs is still 0, any delay
    // becomes 0 samples.
    ctx.delayEch = static_cast<int32_t>(FreqEchMs * static_cast<double>(ms));
}

void COscFM::AttackOperator(int32_t op, float ms) noexcept
{
    if (!validContext(op))
        return;
    stContextOp& ctx = Contextes[static_cast<size_t>(op)];
    ctx.attackTime = std::max(ms, kAttackMin);
    ctx.coeffAttaque = coef(static_cast<double>(ctx.attackTime));
}

void COscFM::SustainTimeOperator(int32_t op, float ms) noexcept
{
    if (!validContext(op))
        return;
    stContextOp& ctx = Contextes[static_cast<size_t>(op)];
    // A sustain time of 0 means the sustain holds indefinitely; otherwise it is at least 0.1 ms.
    ctx.sustainTime = ms == 0.0f ? 0.0f : std::max(ms, kSustainTimeMin);
    // The coefficient always comes from at least 0.1 ms, even when 0 selects the held sustain.
    ctx.coeffSustainTime = coef(static_cast<double>(std::max(ctx.sustainTime, kSustainTimeMin)));
}

void COscFM::DecayOperator(int32_t op, float ms) noexcept
{
    if (!validContext(op))
        return;
    stContextOp& ctx = Contextes[static_cast<size_t>(op)];
    ctx.decayTime = std::max(ms, kDecayMin);
    ctx.coeffDecay = coef(static_cast<double>(ctx.decayTime));
}

void COscFM::ReleaseOperator(int32_t op, float ms) noexcept
{
    if (!validContext(op))
        return;
    stContextOp& ctx = Contextes[static_cast<size_t>(op)];
    ctx.releaseTime = std::max(ms, kDecayMin);
    ctx.coeffRelease = coef(static_cast<double>(ctx.releaseTime));
}

void COscFM::SustainOperator(int32_t op, float level) noexcept
{
    if (validContext(op))
        Contextes[static_cast<size_t>(op)].sustainLevel = level;
}

void COscFM::InitLevOperator(int32_t op, float level) noexcept
{
    // The envelope rests at this level in its finished state, which is also its initial state, and
    // release returns to it.
    if (validContext(op))
        Contextes[static_cast<size_t>(op)].endLevel = level;
}

void COscFM::KeybScaleOperator(int32_t op, int32_t count, const float* values, int32_t on) noexcept
{
    if (!validContext(op))
        return;
    stContextOp& ctx = Contextes[static_cast<size_t>(op)];
    // Off resets every cell to unity gain. On with null values keeps the old cells and only sets
    // the flag.
    if (on == 0)
    {
        ctx.keyScale.fill(1.0f);
    }
    else if (values != nullptr)
    {
        // At most 36 values fill all 108 cells; cells past 3·count keep their previous values.
        // Example: count 2 fills cells 0-5.
        const int32_t n = std::clamp(count, 0, kFmKeyScaleValues);
        for (int32_t i = 0; i < n; ++i)
            for (int32_t c = 0; c < 3; ++c)
                ctx.keyScale[static_cast<size_t>(3 * i + c)] = values[i];
    }
    ctx.keyScaleOn = on;
}

void COscFM::OldKeybScaleOperator(int32_t op, float left, float right, float breakpoint, float middle,
                                  float leftCurve, float rightCurve, int32_t on) noexcept
{
    if (!validContext(op))
        return;
    stContextOp& ctx = Contextes[static_cast<size_t>(op)];
    // Unlike KeybScaleOperator, off here never clears keyScaleOn.
    if (on == 0)
    {
        ctx.keyScale.fill(1.0f);
        return;
    }
    CalculDroitesArc(left, right, std::clamp(breakpoint, -kBreakpointLimit, kBreakpointLimit), middle,
                     std::clamp(leftCurve, -kCurveLimit, kCurveLimit),
                     std::clamp(rightCurve, -kCurveLimit, kCurveLimit), ctx.keyScale.data());
}

// Every call writes the same module array, so a returned pointer changes on the next call. An
// invalid op returns the previous contents with *count still set to 36.
const float* COscFM::GetKeybScaleOperator(int32_t op, int32_t* count) noexcept
{
    if (count != nullptr)
        *count = kFmKeyScaleValues;
    if (validContext(op))
        for (int32_t i = 0; i < kFmKeyScaleValues; ++i)
            KeyScaleLecture[static_cast<size_t>(i)] =
                Contextes[static_cast<size_t>(op)].keyScale[static_cast<size_t>(3 * i)];
    return KeyScaleLecture.data();
}

void COscFM::CalculDroitesArc(float left, float right, float breakpoint, float middle, float leftCurve,
                              float rightCurve, float* cells) noexcept
{
    const auto l = static_cast<double>(left);
    const auto r = static_cast<double>(right);
    const auto b = static_cast<double>(breakpoint);
    const auto m = static_cast<double>(middle);
    std::array<Line, kArcSegments> lines{};
    std::array<double, kArcSegments> ends{};
    bentHalf(-1.0, l, b, m, l, m, static_cast<double>(leftCurve), true, lines.data(), ends.data());
    bentHalf(b, m, 1.0, r, r, m, static_cast<double>(rightCurve), false, lines.data() + 7, ends.data() + 7);
    std::array<int32_t, kArcSegments> endCells{};
    for (int32_t k = 0; k < kArcSegments; ++k)
        endCells[static_cast<size_t>(k)] =
            static_cast<int32_t>((ends[static_cast<size_t>(k)] + 1.0) * 0.5 * kArcCellSteps + 0.5);
    int32_t segment = 0;
    for (int32_t k = 0; k < kFmKeyScaleCells; ++k)
    {
        // Finds the last segment ending before cell k, then steps one on, so cell k uses the first
        // segment whose end cell is at least k. Example: with end cell 5, cells 0-5 use segment 0
        // and cell 6 uses segment 1.
        for (int32_t s = kArcSegments - 1; s >= 0; --s)
        {
            if (endCells[static_cast<size_t>(s)] < k)
            {
                segment = s;
                break;
            }
        }
        if (endCells[static_cast<size_t>(segment)] < k)
            segment = std::min(segment + 1, kArcSegments - 1);
        const Line& line = lines[static_cast<size_t>(segment)];
        // Cell k is evaluated at x = k·2/108 - 1.
        cells[k] =
            static_cast<float>(line.slope * (static_cast<double>(k) * kArcCellX - 1.0) + line.intercept);
    }
}

void COscFM::InitFiltreOperateur(stContextOp& ctx, int32_t upper) const noexcept
{
    // Coefficients are only recomputed while the filter is on and the context is active.
    if (ctx.filtreOn != 0 && ctx.actif != 0)
        CalculPasseBas(ctx, upper);
}

void COscFM::CalculPasseBas(stContextOp& ctx, int32_t upper) const noexcept
{
    const auto fs = static_cast<float>(FreqEch);
    // Example: cutoffRatio 2 with a 261 Hz bank gives 522 Hz, clamped to at most 40% of the sample
    // rate.
    float fc = static_cast<float>(ctx.cutoffRatio * FreqBanqueTravail[upper != 0 ? 1 : 0]);
    fc = std::clamp(fc, kCutoffMin, kCutoffMaxShare * fs);
    const auto T = static_cast<float>(PeriodeEch);
    // Prewarps the cutoff so the bilinear transform below puts the digital corner at fc.
    const double fw = FreqEch * static_cast<double>(std::tan(static_cast<float>(kPi) * fc * T)) / kPi;
    const double w = kTwoPi * fw;
    // Analog low-pass 1/(a·s² + bq·s + 1) with a = 1/w² and bq = 1/(Q·w), taken through the
    // bilinear transform with t = T/2.
    const double a = 1.0 / (w * w);
    const double bq = 1.0 / (static_cast<double>(std::max(static_cast<float>(ctx.q), kQMin)) * w);
    const double t = PeriodeEch / 2.0;
    const double c = t * t;
    const double d = 1.0 / (a + bq * t + c);
    ctx.a0 = 1.0;
    ctx.a1 = 2.0 * d * (c - a);
    ctx.a2 = d * (a - bq * t + c);
    // The numerator sums to 4dc and so does 1 + a1 + a2, so DC passes with gain 1.
    ctx.b0 = d * c;
    ctx.b1 = 2.0 * d * c;
    ctx.b2 = d * c;
}

float COscFM::TraitementFiltreOperateur(stContextOp& ctx, float x) noexcept
{
    const auto in = static_cast<double>(x);
    const double y = ctx.b0 * in + ctx.b1 * ctx.x1 + ctx.b2 * ctx.x2 - ctx.a1 * ctx.y1 - ctx.a2 * ctx.y2;
    ctx.x2 = ctx.x1;
    ctx.x1 = in;
    ctx.y2 = ctx.y1;
    ctx.y1 = y;
    return static_cast<float>(y);
}

void COscFM::startEnvelope(stContextOp& ctx, float key) const noexcept
{
    const float a = ctx.amounts[stContextOp::kKeyRate];
    if (a != 0.0f)
    {
        // The amount scales the key around the centre 0.5, and the table result multiplies decay,
        // sustain and release times. A multiplier of 2, for example, turns a 5 ms decay into 10
        // ms. Attack is never scaled.
        const auto k = static_cast<double>(AmountVersAmountRate(a * key * kKeyRateHalf + kKeyRateHalf));
        ctx.coeffDecayEff =
            coef(std::max(static_cast<double>(kDecayMin), static_cast<double>(ctx.decayTime) * k));
        // With a held sustain the previous timed coefficient is kept; it is unused while
        // sustainTime is 0.
        if (ctx.sustainTime > 0.0f)
            ctx.coeffSustainTimeEff =
                coef(std::max(static_cast<double>(kDecayMin), static_cast<double>(ctx.sustainTime) * k));
        ctx.coeffReleaseEff =
            coef(std::max(static_cast<double>(kDecayMin), static_cast<double>(ctx.releaseTime) * k));
    }
    else
    {
        ctx.coeffDecayEff = ctx.coeffDecay;
        ctx.coeffSustainTimeEff = ctx.coeffSustainTime;
        ctx.coeffReleaseEff = ctx.coeffRelease;
    }
    ctx.compteurDelay = ctx.delayEch;
    ctx.etat = kEtatDelay;
}

void COscFM::releaseEnvelope(stContextOp& ctx) noexcept
{
    ctx.etat = kEtatRelease;
    // Direction 0 falls toward an end level at or below the output, and 1 rises. It is fixed here
    // so the stop test checks the side being approached.
    ctx.directionRelease = static_cast<double>(ctx.endLevel) <= ctx.sortieEnv ? 0 : 1;
}

double COscFM::TraitementEnveloppeOperateur(stContextOp& ctx) const noexcept
{
    // Two cascaded one-pole stages: etage chases target g at rate e1, and the output chases etage
    // at 3/4 of that rate.
    double g = 0.0;
    double e1 = 0.0;
    const auto sustain = static_cast<double>(ctx.sustainLevel);
    const auto end = static_cast<double>(ctx.endLevel);
    const auto c2ms = static_cast<double>(Coeff2msEch);
    bool moves = true;
    switch (ctx.etat)
    {
    case kEtatDelay:
        e1 = 1.0;
        g = ctx.sortieEnv;
        // A delay of 0 samples drops the counter below 1 on the first sample, so the attack starts
        // at once.
        if (--ctx.compteurDelay <= 0)
        {
            ctx.compteurDelay = 0;
            ctx.etat = kEtatAttack;
            g = kAttackTarget;
            e1 = static_cast<double>(ctx.coeffAttaque);
        }
        break;
    case kEtatAttack:
        g = kAttackTarget;
        e1 = static_cast<double>(ctx.coeffAttaque);
        if (ctx.sortieEnv >= 1.0)
        {
            ctx.etat = kEtatDecay;
            g = kDecayTargetScale * sustain;
            e1 = static_cast<double>(ctx.coeffDecayEff);
            if (sustain > kFullSustain)
            {
                ctx.etat = kEtatSustain;
                g = sustain;
                e1 = c2ms;
            }
        }
        break;
    case kEtatDecay:
        g = kDecayTargetScale * sustain;
        e1 = static_cast<double>(ctx.coeffDecayEff);
        if (ctx.sortieEnv <= sustain)
        {
            ctx.etat = kEtatSustain;
            g = sustain;
            e1 = c2ms;
        }
        break;
    case kEtatSustain:
        // A sustain time of 0 holds at the sustain level with 2 ms smoothing; otherwise the level
        // falls toward -0.2 and, after reaching 0, targets 0.
        if (ctx.sustainTime <= 0.0f)
        {
            g = sustain;
            e1 = c2ms;
        }
        else
        {
            g = ctx.sortieEnv <= 0.0 ? 0.0 : kSustainFallTarget;
            e1 = static_cast<double>(ctx.coeffSustainTimeEff);
        }
        break;
    case kEtatRelease:
        e1 = static_cast<double>(ctx.coeffReleaseEff);
        if (ctx.directionRelease == 0 ? ctx.sortieEnv <= end : ctx.sortieEnv >= end)
        {
            g = end;
            moves = false;
            ctx.etat = kEtatFini;
        }
        else
        {
            g = ctx.directionRelease == 0 ? end - kReleaseOvershoot : end + kReleaseOvershoot;
        }
        break;
    case kEtatFini:
        // Finished pins both stages to the end level on every sample.
        ctx.etage = end;
        ctx.sortieEnv = end;
        moves = false;
        break;
    default:
        // Unknown states do not move, but they are still clamped below.
        moves = false;
        break;
    }
    if (moves)
    {
        // In the delay both coefficients are 1: the output holds.
        const double e2 = ctx.etat == kEtatDelay ? 1.0 : kSecondStage * e1;
        ctx.etage += e1 * (g - ctx.etage);
        ctx.sortieEnv += e2 * (ctx.etage - ctx.sortieEnv);
    }
    if (ctx.sortieEnv < kTinyState)
        ctx.sortieEnv = 0.0;
    if (ctx.etage < kTinyState)
        ctx.etage = 0.0;
    return ctx.sortieEnv;
}

float COscFM::keyScaleStep(stContextOp& ctx) const noexcept
{
    // Off gives unity at once; on glides per sample toward the cell of KeyScaleNote, so a new note
    // does not step the level.
    if (ctx.keyScaleOn == 0)
    {
        ctx.keyScaleValeur = 1.0f;
        return 1.0f;
    }
    ctx.keyScaleValeur = static_cast<float>(
        LissageAmountEch(static_cast<double>(ctx.keyScale[static_cast<size_t>(KeyScaleNote)]),
                         static_cast<double>(ctx.keyScaleValeur)));
    return ctx.keyScaleValeur;
}

} // namespace velto
