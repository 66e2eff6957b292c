// CFiltreDynamique — the loop of the chip responses: the oversampled form run for a group of filters side by
// side, and the block-rate form. In a group the filters' values sit lane by lane in vectors (two lanes on the
// SSE2 baseline, four on the AVX2 path, plain doubles for one or two filters), and every lane does exactly
// the arithmetic of its filter alone, in the same order, so a group renders each filter bit for bit as it
// would render by itself, on any path. The designs (when a cutoff modulation moves), the level smoothing, the
// frame's set-up and the output's float roundings run lane by lane.
#include "dsp/lane_vectors.h"
#include "filters/dynamic_filter.h"
#include "filters/dynamic_filter_loop.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <utility>

namespace velto
{

using namespace cem3320;

namespace
{

using lanes::MaskOf;

constexpr int kScalarLanes = 2; // groups up to this size run on plain doubles, side by side

// The states the loop carries from sample to sample, for one vector of lanes.
template <class V> struct SectionStates
{
    V s1x1, s1x2, s1y1, s1y2; // section 1: x[n-1], x[n-2], y[n-1], y[n-2]
    V s2x1, s2x2, s2y1, s2y2; // section 2
    V ox1, ox2, oy1, oy2;     // output tap
};

template <class V> struct DriveStates
{
    V bx1, bx2, by1, by2; // band-pass
    V rx1, rx2, ry1, ry2; // band-reject
};

// The saturation of each lane on the arctangent table; a lane out of range or not a number answers ±1
// (its table read, at the limit of the range, is not used).
template <class V> [[gnu::always_inline]] inline V saturate(V x, const double* table) noexcept
{
    using lanes::splat;
    V inRange = x;
    if constexpr (lanes::kWidth<V> == 1)
    {
        // One lane: branches, which keep the comparisons off the loop's feedback chain.
        if (x > kSatLimit)
        {
            return 1.0;
        }
        if (!(x >= -kSatLimit))
        {
            return -1.0;
        }
    }
    else
    {
        inRange = lanes::limit(x, -kSatLimit, kSatLimit);
    }
    const V p = splat<V>(kSatIndexScale) * inRange + splat<V>(kSatCentre);
    const auto i = lanes::truncate(p);
    const V f = p - lanes::toDouble(i);
    V t0;
    V t1;
    lanes::gatherPairs(table, i, t0, t1);
    const V v = (1.0 - f) * t0 + f * t1;
    if constexpr (lanes::kWidth<V> == 1)
    {
        return v;
    }
    else
    {
        return lanes::select(x > splat<V>(kSatLimit), splat<V>(1.0),
                             lanes::select(x >= splat<V>(-kSatLimit), v, splat<V>(-1.0)));
    }
}

} // namespace

template <class V> struct CFiltreDynamique::LaneBlock
{
    static constexpr int kWidth = lanes::kWidth<V>;
    // Plain doubles take the small groups; vectors take any group.
    static constexpr int kLanes = kWidth == 1 ? kScalarLanes : kMaxGroupLanes;
    static constexpr int kVectors = kLanes / kWidth;
    using Vectors = std::array<V, kVectors>;

    // The loop's parameters, designed again whenever a lane's cutoff modulation moves.
    Vectors b0{}, b1{}, b2{}, a1{}, a2{}, inputGain{}, feedback{}, c0{}, c1{}, c2{};
    // The frame's values.
    Vectors noiseParam{}, noiseLevel{}, leakLevel{}, driveLevel{}, driveNorm{}, outNorm{};
    Vectors driveA1{}, driveA2{}, driveBP0{}, driveBP2{}, driveBR0{}, driveBR1{}, driveBR2{};
    std::array<MaskOf<V>, kVectors> noiseOn{}; // model noise and feedthrough reach the loop input
    // The states, copied into the loop's own variables for the frame.
    std::array<SectionStates<V>, kVectors> sections{};
    std::array<DriveStates<V>, kVectors> drive{};
    Vectors previous1{}, previous2{}; // the loop inputs of the last two samples
    Vectors noise{};                  // the model noise's logistic state
    // Lane by lane.
    std::array<float, kLanes> level{}, levelCoeff{}, smoothedLevel{};
    std::array<double, kLanes> resonance{};
    std::array<double, kLanes> designedMod{};
    std::array<bool, kLanes> designed{};
    const double* satTable = nullptr; // shared by the lanes

    // Lane `lane` of a vector array, or of one vector of a state record.
    static void set(Vectors& v, int lane, double value) noexcept
    {
        lanes::set(v[static_cast<size_t>(lane / kWidth)], lane % kWidth, value);
    }
    static void set(V& v, int lane, double value) noexcept { lanes::set(v, lane % kWidth, value); }
    static double get(const Vectors& v, int lane) noexcept
    {
        return lanes::get(v[static_cast<size_t>(lane / kWidth)], lane % kWidth);
    }
    static double get(const V& v, int lane) noexcept { return lanes::get(v, lane % kWidth); }

    static void loadSections(const CFiltreDynamique& f, SectionStates<V>& s, int lane) noexcept;
    static void storeSections(CFiltreDynamique& f, const SectionStates<V>& s, int lane) noexcept;
    template <Tap T> void begin(CFiltreDynamique& f, int lane) noexcept;
    void end(CFiltreDynamique& f, int lane) noexcept;
    void setParams(int lane, const LoopParams& p) noexcept;
    template <Tap T> void designIfMoved(const CFiltreDynamique& f, int lane, double mod) noexcept;
    template <Tap T> void design(const CFiltreDynamique& f, int lane, double mod) noexcept;

    [[gnu::always_inline]] V sat(V x) const noexcept { return saturate(x, satTable); }
    V driveStage(size_t v, DriveStates<V>& s, V x) const noexcept;
    template <Tap T> V stepSections(size_t v, SectionStates<V>& st, V e) const noexcept;
    template <Tap T, int K>
    void loop(CFiltreDynamique* const* lanes, int32_t count, const Upsampler& up, int32_t frame) noexcept;
    template <Tap T, size_t... K>
    void loopOfSize(CFiltreDynamique* const* lanes, int32_t count, std::index_sequence<K...>) noexcept;

    template <Tap T> static void run(CFiltreDynamique* const* lanes, int32_t count) noexcept;
};

template <class V>
template <CFiltreDynamique::Tap T>
void CFiltreDynamique::LaneBlock<V>::begin(CFiltreDynamique& f, int lane) noexcept
{
    f.DriveCible = f.driveTarget();
    const double r = f.frameResonance();
    if constexpr (T == Tap::HighPass)
    {
        f.NiveauBruit *= kHighPassNoise;
    }
    f.DriveLisse += f.CoeffLissageTrame10ms * (f.DriveCible - f.DriveLisse);
    const auto l = static_cast<size_t>(lane);
    resonance[l] = r;
    designed[l] = false;
    level[l] = f.Niveau;
    levelCoeff[l] = f.CoeffLissage10ms;
    smoothedLevel[l] = f.NiveauLisse;
    set(driveNorm, lane, 1.0 / f.sat(static_cast<double>(f.DriveLisse)));
    set(outNorm, lane, 1.0 / f.sat(kOutputDrive));
    set(driveLevel, lane, static_cast<double>(f.DriveLisse));
    set(noiseParam, lane, f.ParamBruit);
    set(noiseLevel, lane, f.NiveauBruit);
    set(leakLevel, lane, f.NiveauFuite);
    lanes::setMask(noiseOn[static_cast<size_t>(lane / kWidth)], lane % kWidth,
                   T == Tap::BandPass6 || r != 0.0);
    set(driveA1, lane, f.CoeffDriveA1);
    set(driveA2, lane, f.CoeffDriveA2);
    set(driveBP0, lane, f.CoeffDriveBP0);
    set(driveBP2, lane, f.CoeffDriveBP2);
    set(driveBR0, lane, f.CoeffDriveBR0);
    set(driveBR1, lane, f.CoeffDriveBR1);
    set(driveBR2, lane, f.CoeffDriveBR2);
    set(previous1, lane, f.EntreePrec1);
    set(previous2, lane, f.EntreePrec2);
    set(noise, lane, f.EtatBruit);

    DriveStates<V>& d = drive[static_cast<size_t>(lane / kWidth)];
    set(d.bx1, lane, f.EtatDrive[0]);
    set(d.bx2, lane, f.EtatDrive[1]);
    set(d.by1, lane, f.EtatDrive[2]);
    set(d.by2, lane, f.EtatDrive[3]);
    set(d.rx1, lane, f.EtatDrive[4]);
    set(d.rx2, lane, f.EtatDrive[5]);
    set(d.ry1, lane, f.EtatDrive[6]);
    set(d.ry2, lane, f.EtatDrive[7]);
    loadSections(f, sections[static_cast<size_t>(lane / kWidth)], lane);
}

template <class V> void CFiltreDynamique::LaneBlock<V>::end(CFiltreDynamique& f, int lane) noexcept
{
    storeSections(f, sections[static_cast<size_t>(lane / kWidth)], lane);
    DriveStates<V>& d = drive[static_cast<size_t>(lane / kWidth)];
    f.EtatDrive = {get(d.bx1, lane), get(d.bx2, lane), get(d.by1, lane), get(d.by2, lane),
                   get(d.rx1, lane), get(d.rx2, lane), get(d.ry1, lane), get(d.ry2, lane)};
    f.EntreePrec1 = get(previous1, lane);
    f.EntreePrec2 = get(previous2, lane);
    f.EtatBruit = std::clamp(get(noise, lane), kNoiseLow, kNoiseHigh);
    f.NiveauLisse = smoothedLevel[static_cast<size_t>(lane)];
}

template <class V>
void CFiltreDynamique::LaneBlock<V>::loadSections(const CFiltreDynamique& f, SectionStates<V>& s,
                                                  int lane) noexcept
{
    set(s.s1x1, lane, f.EtatSection1X1);
    set(s.s1x2, lane, f.EtatSection1X2);
    set(s.s1y1, lane, f.EtatSection1Y1);
    set(s.s1y2, lane, f.EtatSection1Y2);
    set(s.s2x1, lane, f.EtatSection2X1);
    set(s.s2x2, lane, f.EtatSection2X2);
    set(s.s2y1, lane, f.EtatSection2Y1);
    set(s.s2y2, lane, f.EtatSection2Y2);
    set(s.ox1, lane, f.EtatSortieX1);
    set(s.ox2, lane, f.EtatSortieX2);
    set(s.oy1, lane, f.EtatSortieY1);
    set(s.oy2, lane, f.EtatSortieY2);
}

template <class V>
void CFiltreDynamique::LaneBlock<V>::storeSections(CFiltreDynamique& f, const SectionStates<V>& s,
                                                   int lane) noexcept
{
    f.EtatSection1X1 = get(s.s1x1, lane);
    f.EtatSection1X2 = get(s.s1x2, lane);
    f.EtatSection2X1 = get(s.s2x1, lane);
    f.EtatSection2X2 = get(s.s2x2, lane);
    f.EtatSortieX1 = get(s.ox1, lane);
    f.EtatSortieX2 = get(s.ox2, lane);
    f.EtatSortieY1 = get(s.oy1, lane);
    f.EtatSortieY2 = get(s.oy2, lane);
    // The output states are held inside their limit at every frame boundary.
    f.EtatSection1Y1 = std::clamp(get(s.s1y1, lane), -kStateLimit, kStateLimit);
    f.EtatSection1Y2 = std::clamp(get(s.s1y2, lane), -kStateLimit, kStateLimit);
    f.EtatSection2Y1 = std::clamp(get(s.s2y1, lane), -kStateLimit, kStateLimit);
    f.EtatSection2Y2 = std::clamp(get(s.s2y2, lane), -kStateLimit, kStateLimit);
}

template <class V> void CFiltreDynamique::LaneBlock<V>::setParams(int lane, const LoopParams& p) noexcept
{
    set(b0, lane, p.loop.b0);
    set(b1, lane, p.loop.b1);
    set(b2, lane, p.loop.b2);
    set(a1, lane, p.loop.a1);
    set(a2, lane, p.loop.a2);
    set(inputGain, lane, p.L);
    set(feedback, lane, p.k);
    set(c0, lane, p.c0);
    set(c1, lane, p.c1);
    set(c2, lane, p.c2);
}

template <class V>
template <CFiltreDynamique::Tap T>
[[gnu::always_inline]] inline void
CFiltreDynamique::LaneBlock<V>::designIfMoved(const CFiltreDynamique& f, int lane, double mod) noexcept
{
    // The cutoff and resonance hold still for the frame, so the loop is designed again only when the cutoff
    // modulation moves; a steady input keeps the last design, the very values a new one would give.
    const auto l = static_cast<size_t>(lane);
    if (!designed[l] || std::bit_cast<uint64_t>(mod) != std::bit_cast<uint64_t>(designedMod[l]))
    {
        design<T>(f, lane, mod);
    }
}

template <class V>
template <CFiltreDynamique::Tap T>
void CFiltreDynamique::LaneBlock<V>::design(const CFiltreDynamique& f, int lane, double mod) noexcept
{
    const auto l = static_cast<size_t>(lane);
    LoopParams p;
    if constexpr (T == Tap::BandPass6)
    {
        f.CalculParametreBP6(mod, f.FreqLissee, resonance[l], p);
    }
    else
    {
        f.CalculParametreLP24(mod, f.FreqLissee, resonance[l], p);
    }
    setParams(lane, p);
    designedMod[l] = mod;
    designed[l] = true;
}

// The drive stage: a band-pass around 504 Hz driven into the saturation, beside a band-reject that passes
// the rest through the output saturation.
template <class V>
[[gnu::always_inline]] inline V CFiltreDynamique::LaneBlock<V>::driveStage(size_t v, DriveStates<V>& s,
                                                                           V x) const noexcept
{
    const V p = driveBP0[v] * x + driveBP2[v] * s.bx2 - driveA1[v] * s.by1 - driveA2[v] * s.by2;
    s.bx2 = s.bx1;
    s.bx1 = x;
    s.by2 = s.by1;
    s.by1 = p;
    const V q =
        driveBR0[v] * x + driveBR1[v] * s.rx1 + driveBR2[v] * s.rx2 - driveA1[v] * s.ry1 - driveA2[v] * s.ry2;
    s.rx2 = s.rx1;
    s.rx1 = x;
    s.ry2 = s.ry1;
    s.ry1 = q;
    return sat(driveLevel[v] * p) * driveNorm[v] + sat(lanes::splat<V>(kOutputDrive) * q) * outNorm[v];
}

// One pass through the two loop sections with the response's output tap; e is the loop input.
template <class V>
template <CFiltreDynamique::Tap T>
[[gnu::always_inline]] inline V CFiltreDynamique::LaneBlock<V>::stepSections(size_t v, SectionStates<V>& st,
                                                                             V e) const noexcept
{
    // The terms of the past are summed first, so that each section adds one multiply and one add to the
    // feedback chain.
    const V y = (b1[v] * st.s1x1 + b2[v] * st.s1x2 - a1[v] * st.s1y1 - a2[v] * st.s1y2) + b0[v] * e;
    st.s1x2 = st.s1x1;
    st.s1x1 = e;
    st.s1y2 = st.s1y1;
    st.s1y1 = y;
    V out = y;
    if constexpr (T == Tap::HighPass || T == Tap::BandPass12 || T == Tap::BandPass6)
    {
        const V in = T == Tap::BandPass12 ? y : e;
        out = c0[v] * in + c1[v] * st.ox1 + c2[v] * st.ox2 - a1[v] * st.oy1 - a2[v] * st.oy2;
        st.oy2 = st.oy1;
        st.oy1 = out;
        st.ox2 = st.ox1;
        st.ox1 = in;
    }
    const V z = (b1[v] * st.s2x1 + b2[v] * st.s2x2 - a1[v] * st.s2y1 - a2[v] * st.s2y2) + b0[v] * y;
    st.s2x2 = st.s2x1;
    st.s2x1 = y;
    st.s2y2 = st.s2y1;
    st.s2y1 = z;
    if constexpr (T == Tap::Section2)
    {
        out = z;
    }
    return out;
}

// One frame of K vectors of lanes (the lanes past the count run on zeros and are not written back).
template <class V>
template <CFiltreDynamique::Tap T, int K>
[[gnu::always_inline]] inline void CFiltreDynamique::LaneBlock<V>::loop(CFiltreDynamique* const* lanes,
                                                                        int32_t count, const Upsampler& up,
                                                                        int32_t frame) noexcept
{
    using lanes::splat;
    const bool driveBefore = lanes[0]->DriveAvant != 0;
    satTable = lanes[0]->TableSaturation.points;
    for (int32_t l = 0; l < count; ++l)
    {
        begin<T>(*lanes[l], l);
    }
    // The carried states live in the loop's own variables, where the compiler can keep them in registers.
    SectionStates<V> st[K];
    DriveStates<V> ds[K];
    V prev1[K];
    V prev2[K];
    V noiseState[K];
    for (size_t v = 0; v < K; ++v)
    {
        st[v] = sections[v];
        ds[v] = drive[v];
        prev1[v] = previous1[v];
        prev2[v] = previous2[v];
        noiseState[v] = noise[v];
    }
    for (int32_t n = 0; n < frame; ++n)
    {
        const auto s = static_cast<size_t>(n);
        V x[K] = {};
        V mod[K] = {};
        V smoothed[K] = {};
        for (int32_t l = 0; l < count; ++l)
        {
            CFiltreDynamique& f = *lanes[l];
            const auto v = static_cast<size_t>(l / kWidth);
            const auto i = static_cast<size_t>(l);
            const double m = static_cast<double>(f.BufferModFreq[s]);
            // The loop's input is DC-blocked here, where the lanes' blockers run side by side.
            lanes::set(x[v], l % kWidth, static_cast<double>(f.dcBlock(f.BufferSortie[s])));
            lanes::set(mod[v], l % kWidth, m);
            smoothedLevel[i] += levelCoeff[i] * (level[i] - smoothedLevel[i]);
            lanes::set(smoothed[v], l % kWidth, static_cast<double>(smoothedLevel[i]));
            designIfMoved<T>(f, l, m);
        }
        for (size_t v = 0; v < K; ++v)
        {
            const V e = noiseState[v];
            noiseState[v] = splat<V>(kLogisticGain) * noiseParam[v] * e * (1.0 - e);
            // Model noise and cutoff feedthrough (the low-pass taps hear none without resonance).
            const V m = lanes::select(mod[v] < splat<V>(-1.0), splat<V>(-1.0),
                                      lanes::select(splat<V>(1.0) < mod[v], splat<V>(1.0), mod[v]));
            const V noisy = x[v] + (noiseLevel[v] * (2.0 * noiseState[v] - 1.0) + leakLevel[v] * m);
            x[v] = lanes::select(noiseOn[v], noisy, x[v]);
            if (driveBefore)
            {
                x[v] = driveStage(v, ds[v], x[v]);
            }
        }
        V sum[K] = {};
        for (size_t j = 0; j < static_cast<size_t>(up.factor); ++j)
        {
            // In passes over the vectors, so that their independent chains stand side by side.
            V fed[K];
            for (size_t v = 0; v < K; ++v)
            {
                fed[v] = sat(st[v].s2y1);
            }
            V out[K];
            for (size_t v = 0; v < K; ++v)
            {
                const V u = up.w0[j] * x[v] + up.w1[j] * prev1[v] + up.w2[j] * prev2[v];
                out[v] = stepSections<T>(v, st[v], inputGain[v] * u - feedback[v] * fed[v]);
            }
            for (size_t v = 0; v < K; ++v)
            {
                sum[v] += sat(splat<V>(kOutputDrive) * out[v]) * outNorm[v];
            }
        }
        for (size_t v = 0; v < K; ++v)
        {
            prev2[v] = prev1[v];
            prev1[v] = x[v];
            V out = smoothed[v] * up.gain * sum[v];
            if (!driveBefore)
            {
                out = driveStage(v, ds[v], lanes::roundToFloat(out));
            }
            for (int l = 0; l < kWidth && static_cast<int>(v) * kWidth + l < count; ++l)
            {
                auto o = static_cast<float>(lanes::get(out, l));
                if constexpr (T == Tap::BandPass12)
                {
                    o = static_cast<float>(static_cast<double>(o) * kBandPass12Gain);
                }
                lanes[static_cast<int>(v) * kWidth + l]->BufferSortie[s] = o;
            }
        }
    }
    for (size_t v = 0; v < K; ++v)
    {
        sections[v] = st[v];
        drive[v] = ds[v];
        previous1[v] = prev1[v];
        previous2[v] = prev2[v];
        noise[v] = noiseState[v];
    }
    for (int32_t l = 0; l < count; ++l)
    {
        end(*lanes[l], l);
    }
}

template <class V>
template <CFiltreDynamique::Tap T, size_t... K>
[[gnu::always_inline]] inline void
CFiltreDynamique::LaneBlock<V>::loopOfSize(CFiltreDynamique* const* lanes, int32_t count,
                                           std::index_sequence<K...>) noexcept
{
    const Upsampler up(lanes[0]->SurEch);
    const int32_t frame = lanes[0]->TailleTrame;
    const auto vectors = static_cast<size_t>((count + kWidth - 1) / kWidth);
    // The loop for exactly the vectors the count needs.
    (void)((vectors == K + 1 ? (loop<T, static_cast<int>(K + 1)>(lanes, count, up, frame), true) : false) ||
           ...);
}

template <class V>
template <CFiltreDynamique::Tap T>
[[gnu::always_inline]] inline void CFiltreDynamique::LaneBlock<V>::run(CFiltreDynamique* const* lanes,
                                                                       int32_t count) noexcept
{
    LaneBlock block;
    block.loopOfSize<T>(lanes, count, std::make_index_sequence<kVectors>{});
}

// Two lanes to a vector: SSE2 on every x86-64 processor.
template <CFiltreDynamique::Tap T>
void CFiltreDynamique::runLanesBaseline(CFiltreDynamique* const* lanes, int32_t count) noexcept
{
    LaneBlock<lanes::Double2>::run<T>(lanes, count);
}

#if defined(__x86_64__) || defined(__i386__)
// Four lanes to a vector, in a function built for AVX2.
template <CFiltreDynamique::Tap T>
[[gnu::target("avx2")]] void CFiltreDynamique::runLanesAvx2(CFiltreDynamique* const* lanes,
                                                            int32_t count) noexcept
{
    LaneBlock<lanes::Double4>::run<T>(lanes, count);
}
#else
template <CFiltreDynamique::Tap T>
void CFiltreDynamique::runLanesAvx2(CFiltreDynamique* const* lanes, int32_t count) noexcept
{
    runLanesBaseline<T>(lanes, count);
}
#endif

template <CFiltreDynamique::Tap T>
void CFiltreDynamique::runLanesOn(CFiltreDynamique* const* lanes, int32_t count, VectorPath path) noexcept
{
    // A filter or two run on plain doubles: their loops are bound by the latency of the feedback chain,
    // which vectors lengthen.
    if (count <= kScalarLanes)
    {
        LaneBlock<double>::run<T>(lanes, count);
    }
    else if (path == VectorPath::Avx2 && vectorPathAvailable(path))
    {
        runLanesAvx2<T>(lanes, count);
    }
    else
    {
        runLanesBaseline<T>(lanes, count);
    }
}

void CFiltreDynamique::runLaneGroup(CFiltreDynamique* const* lanes, int32_t count, VectorPath path) noexcept
{
    switch (lanes[0]->TypeFiltre)
    {
    case kTypeLP24:
        runLanesOn<Tap::Section2>(lanes, count, path);
        break;
    case kTypeLP12:
        runLanesOn<Tap::Section1>(lanes, count, path);
        break;
    case kTypeHP12:
        runLanesOn<Tap::HighPass>(lanes, count, path);
        break;
    case kTypeBP12:
        runLanesOn<Tap::BandPass12>(lanes, count, path);
        break;
    case kTypeBP6:
        runLanesOn<Tap::BandPass6>(lanes, count, path);
        break;
    default:
        break;
    }
}

// The block-rate form: one design per frame, no oversampling, the same two sections.
template <CFiltreDynamique::Tap T> void CFiltreDynamique::runLowQ() noexcept
{
    double r = frameResonance();
    if constexpr (T == Tap::Section2)
    {
        r = std::min(r, kBlockLP24MaxResonance);
    }
    if constexpr (T == Tap::HighPass)
    {
        NiveauBruit *= kHighPassNoise;
    }
    LoopParams p;
    calculParametreLowQ(FreqLissee, r, T == Tap::BandPass6, p);
    LaneBlock<double> block;
    block.setParams(0, p);
    SectionStates<double> st;
    LaneBlock<double>::loadSections(*this, st, 0);
    for (int32_t n = 0; n < TailleTrame; ++n)
    {
        const double x = static_cast<double>(BufferSortie[static_cast<size_t>(n)]);
        // Without oversampling the feedback reads section 2's output two samples back.
        const double e = p.L * x - p.k * st.s2y2;
        double out = block.stepSections<T>(0, st, e);
        if constexpr (T == Tap::BandPass12)
        {
            out *= kBandPass12Gain;
        }
        BufferSortie[static_cast<size_t>(n)] = static_cast<float>(out);
    }
    LaneBlock<double>::storeSections(*this, st, 0);
}

void CFiltreDynamique::CalculFiltreCEM3320_LP24() noexcept
{
    Qualite != 0 ? runLowQ<Tap::Section2>() : runAlone();
}

void CFiltreDynamique::CalculFiltreCEM3320_LP12() noexcept
{
    Qualite != 0 ? runLowQ<Tap::Section1>() : runAlone();
}

void CFiltreDynamique::CalculFiltreCEM3320_HP12() noexcept
{
    Qualite != 0 ? runLowQ<Tap::HighPass>() : runAlone();
}

void CFiltreDynamique::CalculFiltreCEM3320_BP12() noexcept
{
    Qualite != 0 ? runLowQ<Tap::BandPass12>() : runAlone();
}

void CFiltreDynamique::CalculFiltreCEM3320_BP6() noexcept
{
    Qualite != 0 ? runLowQ<Tap::BandPass6>() : runAlone();
}

bool CFiltreDynamique::sameLoop(const CFiltreDynamique& other) const noexcept
{
    return TypeFiltre == other.TypeFiltre && SurEch == other.SurEch && TailleTrame == other.TailleTrame &&
           (DriveAvant != 0) == (other.DriveAvant != 0) &&
           TableSaturation.points == other.TableSaturation.points;
}

void CFiltreDynamique::runAlone() noexcept
{
    CFiltreDynamique* self = this;
    runLaneGroup(&self, 1, widestVectorPath());
}

} // namespace velto
