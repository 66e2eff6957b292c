// CStereo — life cycle, levels, the per-block rendering of the voices through their paths, the plain-pan law,
// the room/bypass crossfade and the diffusion stage.
#include "effects/stereo_field.h"
#include "dsp/constants.h"

#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>

namespace velto
{
namespace
{
constexpr double kTiny = 1e-15;    // the simulator's denormal threshold
constexpr double kSilence = 1e-20; // diffusion input and output counted as silent below this
// A glided path delay below this snaps to zero, and planPaths does not count such a delay as
// settled.
constexpr float kPathDelayFloor = 1e-20f;
// A plain pan within this distance of its target jumps straight to the target.
constexpr float kPanLand = 0.001f;
constexpr float kPanGain = 1.5f;     // a hard-panned voice reaches its side at 1.5
constexpr float kCrossfadeIn = 1.1f; // targets overshoot so that the crossfade ends in finite time
constexpr float kCrossfadeOut = -0.1f;
// Damping and retour jump to their targets once within this distance.
constexpr float kDampingLand = 0.01f;
// The silence counter climbs by one per silent diffusion block; the block that brings it to 11
// restarts the diffusion and parks it at 12, so no further restart happens until sound resets the
// counter.
constexpr int32_t kSilentBlocksBeforeRestart = 10;
constexpr int32_t kSilenceCounterHeld = 12;
constexpr float kInitialSpeed = 330.0f;
constexpr float kInitialPan = 0.5f;
constexpr float kInitialLevel = 1.0f;
constexpr float kInitialDiffusionLevel = 0.5f;
constexpr float kInitialCutoff = 80.0f;
constexpr float kInitialDamping = 0.1f;
constexpr int32_t kInitialDiffusionType = 1;
constexpr int32_t kInitialAttenuationCounter = 10;
// One image table per reflection order, sized and allocated in Init.
constexpr int32_t kImageTableSizes[CStereo::kMaxOrder + 1] = {6, 36, 216};
// Indexed by the kBlock constants, in the same order as blockCoeff_.
constexpr double kBlockMs[5] = {80.0, 60.0, 30.0, 10.0, 1.0}; // kBlock80 .. kBlock1
constexpr double kPathGlideMs = 10.0;

// Converts decibels to a linear gain: 20 dB gives 10 and −6 dB gives about 0.501.
float fromDb(float db) noexcept
{
    return std::pow(10.0f, db / 20.0f);
}

} // namespace

// Each table has kTablePoints values that ParamVersTable spreads evenly over a parameter running
// from 0 to 1; the three damping tables hold the same values.
const float CStereo::sTableAmortissementSmall[kTablePoints] = {0.0f, 0.1f, 0.2f, 0.3f,  0.4f, 0.5f,
                                                               0.6f, 0.7f, 0.8f, 0.85f, 0.9f};
const float CStereo::sTableAmortissementMedium[kTablePoints] = {0.0f, 0.1f, 0.2f, 0.3f,  0.4f, 0.5f,
                                                                0.6f, 0.7f, 0.8f, 0.85f, 0.9f};
const float CStereo::sTableAmortissementLarge[kTablePoints] = {0.0f, 0.1f, 0.2f, 0.3f,  0.4f, 0.5f,
                                                               0.6f, 0.7f, 0.8f, 0.85f, 0.9f};
const float CStereo::sTableRetourSmall[kTablePoints] = {0.0f, 0.05f, 0.1f, 0.15f, 0.2f, 0.25f,
                                                        0.3f, 0.35f, 0.4f, 0.45f, 0.5f};
const float CStereo::sTableRetourMedium[kTablePoints] = {0.0f,  0.01f, 0.05f, 0.07f, 0.1f, 0.15f,
                                                         0.17f, 0.2f,  0.25f, 0.3f,  0.4f};
const float CStereo::sTableRetourLarge[kTablePoints] = {0.0f, 0.1f,  0.2f, 0.25f, 0.3f, 0.35f,
                                                        0.4f, 0.45f, 0.5f, 0.6f,  0.7f};

// The per-sample coefficient glides path gains and delays over kPathGlideMs, and the block
// coefficients step once per frame, so all of them depend on samplesPerMs_ and frameLength_ and
// are rebuilt whenever the rate changes.
void CStereo::setRateCoefficients() noexcept
{
    sampleCoeffGain_ = smoothingCoefficient(samplesPerMs_, kPathGlideMs, 1);
    sampleCoeffDelay_ = sampleCoeffGain_;
    for (std::size_t i = 0; i < blockCoeff_.size(); ++i)
    {
        blockCoeff_[i] = smoothingCoefficient(samplesPerMs_, kBlockMs[i], frameLength_);
    }
    // The glue uses the 60 ms block coefficient.
    glueCoeff_ = blockCoeff_[kBlock60];
}

// Sets every field to its starting state and returns 0, or 1 when an image table cannot be
// allocated; the allocation loop then stops and later orders keep their previous contents.
int32_t CStereo::Init(float sampleRate, int32_t frameLength)
{
    int32_t result = 0;
    silenceCounter_ = 0;
    sampleRate_ = sampleRate;
    // At 48000 Hz this gives 48 samples per millisecond.
    samplesPerMs_ = sampleRate / 1000.0f;
    samplePeriod_ = 1.0 / static_cast<double>(sampleRate);
    frameLength_ = frameLength;
    crossfadeGain_ = 0.0f;
    crossfadeTarget_ = 0.0f;

    for (CGestionFifo& line : lines_)
    {
        line.Init(sampleRate, kSourceLineMs);
        line.SetTypeInterp(kInterpSplineInverse);
    }
    for (int32_t k = 0; k <= kMaxOrder; ++k)
    {
        try
        {
            // assign may throw std::bad_alloc, which is caught here and turned into the return
            // code.
            images_[idx(k)].assign(static_cast<std::size_t>(kImageTableSizes[k]), PointImage{});
        }
        catch (const std::bad_alloc&)
        {
            result = 1;
            break;
        }
    }

    byPass_ = 0;
    crossfading_ = 0;
    // The diffusion stage stays off until diffusionOff_ is cleared.
    diffusionOff_ = 1;
    setRateCoefficients();
    levelTarget_.fill(kInitialLevel);
    levelCurrent_.fill(kInitialLevel);
    for (int32_t m = 0; m < 2; ++m)
    {
        pathCounts_[idx(m)].fill(0);
        for (int32_t s = 0; s < kSources; ++s)
        {
            // Clearing every path and glided value means no source reads stale delays before
            // CalculPosition fills the paths.
            paths_[idx(m)][idx(s)].fill(Reflexion{0.0f, 0, 0.0f, 0});
            glidedGain_[idx(m)][idx(s)].fill(0.0f);
            glidedDelay_[idx(m)][idx(s)].fill(0.0f);
        }
    }
    firstBlock_.fill(1);
    changed_.fill(0);

    // Room, sources and microphones.
    polar_ = 0;
    studioSize_ = 0.0f;
    CalculStudio();
    buildFixedWallSets();
    // Intended: wall set 3 is selected until a source sounds, whatever the room type.
    currentWallSet_ = 3;
    roomType_ = 0;
    reflectionOrder_ = kMaxOrder;
    recompute_ = 1;
    moving_ = 1;
    speedCurrent_ = kInitialSpeed;
    speedTarget_ = kInitialSpeed;
    microAngleCurrent_ = {kPiF, 0.0f};
    microAngleTarget_ = {kPiF, 0.0f};
    const Coord sourceStart{0.0f, 1.0f, 1.0f, kPiF / 2.0f};
    sourceCurrent_.fill(sourceStart);
    sourceTarget_.fill(sourceStart);
    activation_.fill(0);
    plainPan_.fill(0);
    panCurrent_.fill(kInitialPan);
    panTarget_.fill(kInitialPan);
    microCurrent_ = {Coord{-0.5f, 0.0f, 0.0f, 0.0f}, Coord{0.5f, 0.0f, 0.0f, 0.0f}};
    microTarget_ = microCurrent_;
    microChanged_ = 0;
    roomPending_ = 0;
    diffusionPending_ = 0;
    sizeGlide_ = 0;
    sizeCurrent_ = 0.0f;
    sizeTarget_ = 0.0f;

    // Paths.
    walls_ = nullptr;
    wallCount_ = 0;
    minimumDelay_ = 0.0f;
    normalisingGain_ = 1.0f;
    normalise_ = 1;
    compensation_ = 1;
    fixedCompensation_ = 0.0f;
    inverseSquare_ = 0;
    // CalculPosition runs once the room, sources, microphones and path settings above are in
    // place.
    CalculPosition();

    diffusion_.Init(sampleRate, frameLength);

    diffusionLevel_ = kInitialDiffusionLevel;
    hpRecompute_ = 1;
    hpCutoff_ = kInitialCutoff;
    hpB0_ = 1.0f;
    hpB1_ = 0.0f;
    hpA1_ = 0.0f;
    hpState_.fill(0.0);
    glue_ = Glue::Idle;
    glueGain_ = 0.0f;
    glueOutput_ = 1.0f;
    attenuationCounter_ = kInitialAttenuationCounter;
    attenuationCache_ = 1.0f;
    attenuationMark_ = 0;
    microChanged_ = 0;
    rawDamping_ = kInitialDamping;
    // The raw retour starts from the same value as the damping.
    rawRetour_ = kInitialDamping;
    dampingTarget_ = kInitialDamping;
    dampingCurrent_ = kInitialDamping;
    retourTarget_ = kInitialDamping;
    retourCurrent_ = kInitialDamping;
    dampingMark_ = 0;
    diffusionType_ = kInitialDiffusionType;
    return result;
}

// Releases the source lines and the diffusion network and replaces each image table with an empty
// vector.
void CStereo::Fin() noexcept
{
    for (CGestionFifo& line : lines_)
    {
        line.Fin();
    }
    for (std::vector<PointImage>& table : images_)
    {
        table = {};
    }
    diffusion_.Fin();
}

// Changes the rate while keeping frameLength_, then rebuilds the coefficients and reruns
// CalculPosition under the new rate.
void CStereo::ChgtFreq(float sampleRate) noexcept
{
    sampleRate_ = sampleRate;
    samplesPerMs_ = sampleRate / 1000.0f;
    samplePeriod_ = 1.0 / static_cast<double>(sampleRate);
    for (CGestionFifo& line : lines_)
    {
        line.ChgtFreq(sampleRate);
    }
    setRateCoefficients();
    CalculPosition();
    diffusion_.ChgtFreq(sampleRate);
}

// Clears only the diffusion high-pass state and the diffusion network; the source lines and glided
// paths are left as they are.
void CStereo::ReStart() noexcept
{
    hpState_.fill(0.0);
    diffusion_.ReStart();
}

// A nonzero on starts a fade to bypass; zero starts a fade into the room.
void CStereo::SetByPass(int32_t on) noexcept
{
    // A switch toward where the simulator already is, or is already going, changes nothing: starting the
    // crossfade again would jump back to its start (the engine switches the room on right after Init).
    const bool towardRoom = crossfading_ != 0 ? crossfadeTarget_ > 0.0f : byPass_ == 0;
    if ((on == 0) == towardRoom)
    {
        return;
    }
    crossfading_ = 1;
    if (on == 0)
    {
        // byPass_ is cleared at once so Traitement renders the room from the first faded block,
        // the gain rising from 0.
        crossfadeTarget_ = kCrossfadeIn;
        crossfadeGain_ = 0.0f;
        byPass_ = 0;
    }
    else
    {
        // byPass_ stays 0 until Traitement sees the gain fall below 0; reversing a fade midway
        // restarts the gain at 1 or 0.
        crossfadeTarget_ = kCrossfadeOut;
        crossfadeGain_ = 1.0f;
    }
}

// Sets the two level targets that mixMicro multiplies together on every path (it reads
// levelCurrent_); the normalise flag is stored and recompute_ is set.
void CStereo::SetLeveldB(float levelA, float levelB, int32_t normalise) noexcept
{
    levelTarget_[0] = fromDb(levelA);
    levelTarget_[1] = fromDb(levelB);
    normalise_ = normalise;
    recompute_ = 1;
}

// Level C scales only the reflections sent to the diffusion.
void CStereo::SetLevelLastdB(float levelC) noexcept
{
    levelTarget_[2] = fromDb(levelC);
    recompute_ = 1;
}

// The coefficients are rebuilt at the next TraitementDiffusion call.
void CStereo::SetHighPassDiffusion(float hz) noexcept
{
    hpCutoff_ = hz;
    hpRecompute_ = 1;
}

// SetDiffusion is rerun with the stored raw values so the targets come from the new type's tables.
void CStereo::SetTypeDiffusion(int32_t type) noexcept
{
    diffusionType_ = type;
    diffusion_.SetType(type);
    SetDiffusion(rawDamping_, rawRetour_);
}

// Type 1 uses the medium tables, type 2 the large ones, and any other type the small ones;
// dampingMark_ starts the glide in TraitementDiffusion.
void CStereo::SetDiffusion(float damping, float retour) noexcept
{
    rawDamping_ = damping;
    rawRetour_ = retour;
    const float* dampingTable = sTableAmortissementSmall;
    const float* retourTable = sTableRetourSmall;
    if (diffusionType_ == 1)
    {
        dampingTable = sTableAmortissementMedium;
        retourTable = sTableRetourMedium;
    }
    else if (diffusionType_ == 2)
    {
        dampingTable = sTableAmortissementLarge;
        retourTable = sTableRetourLarge;
    }
    dampingTarget_ = ParamVersTable(damping, dampingTable, kTablePoints);
    retourTarget_ = ParamVersTable(retour, retourTable, kTablePoints);
    dampingMark_ = 1;
}

// Interpolates linearly between table points: x = 0.55 over 11 points gives scaled 5.5, i = 5 and
// f = 0.5, so the medium retour table yields (0.15 + 0.17)/2 = 0.16.
float CStereo::ParamVersTable(float x, const float* table, int32_t points) noexcept
{
    // Handling x ≥ 1 first keeps i + 1 at most points − 1 below.
    if (x >= 1.0f)
    {
        return table[points - 1];
    }
    // NaN and negative inputs map to the first point.
    if (x <= 0.0f || std::isnan(x))
    {
        return table[0];
    }
    const float scaled = x * static_cast<float>(points - 1);
    const int32_t i = static_cast<int32_t>(scaled);
    const float f = scaled - static_cast<float>(i);
    return (1.0f - f) * table[i] + f * table[i + 1];
}

void CStereo::FlushDenormalFloat(float* value) noexcept
{
    *value = flushTiny(*value, kTiny);
}

void CStereo::FlushDenormalDouble(double* value) noexcept
{
    *value = flushTiny(*value, kTiny);
}

// Brings a source that is not rendered this block straight to its targets: it clears the change
// flag, snaps the pan and position, and optionally recomputes the image paths.
void CStereo::resetNotRendered(int32_t source, bool computePaths) noexcept
{
    changed_[idx(source)] = 0;
    panCurrent_[idx(source)] = panTarget_[idx(source)];
    snapPosition(source);
    if (computePaths)
    {
        CalculPointsImage(source);
    }
}

// Sums one microphone's live paths for one sample into accumulators per reflection order; steady
// paths read through their precomputed tap, and the others glide gain and delay by one step per
// sample (or take them outright in a source's first block) before a spline read.
template <bool AllSteady>
void CStereo::renderMicro(int32_t micro, int32_t s, CGestionFifo& line, const LivePaths& live, float* out,
                          float* send) noexcept
{
    // The lines read with the upright spline (their type from Init), called directly.
    std::array<double, kMaxOrder + 1> acc{};
    const bool first = firstBlock_[idx(s)] != 0;
    const PathList& list = paths_[idx(micro)][idx(s)];
    PathValues& gains = glidedGain_[idx(micro)][idx(s)];
    PathValues& delays = glidedDelay_[idx(micro)][idx(s)];
    for (int32_t i = 0; i < live.count; ++i)
    {
        const PathPlan& plan = live.paths[idx(i)];
        const std::size_t j = plan.entry;
        const Reflexion& entry = list[j];
        float& G = gains[j];
        float& T = delays[j];
        // The order is clamped, so an out-of-range order lands in the bucket for order 0 or
        // kMaxOrder.
        const std::size_t order = idx(std::clamp(entry.order, 0, kMaxOrder));
        if (AllSteady || plan.steady)
        {
            acc[order] += static_cast<double>(G) * line.readSpline(plan.tap);
            continue;
        }
        const float g = entry.gain * normalisingGain_;
        // A path whose target gain is not positive is still read while its glided gain is above
        // zero; in a first block G takes g at once and the path goes silent.
        if (g <= 0.0f)
        {
            // A hidden path fades out at its last delay.
            if (G > 0.0f)
            {
                if (first)
                {
                    G = g;
                }
                else
                {
                    G += sampleCoeffGain_ * (g - G);
                    FlushDenormalFloat(&G);
                }
                acc[order] += static_cast<double>(G) * line.SortieFifoSplineInverse(T);
            }
            continue;
        }
        // Delays are measured from minimumDelay_, clamped at zero, so the shortest path reads with
        // no extra delay.
        const float d = std::max(0.0f, entry.delay - minimumDelay_);
        if (first)
        {
            G = g;
            T = d;
        }
        else
        {
            G += sampleCoeffGain_ * (g - G);
            // With a coefficient of 0.1, a delay of 100 samples heading for 120 becomes 102 after
            // one sample.
            T += sampleCoeffDelay_ * (d - T);
            if (T < kPathDelayFloor)
            {
                T = 0.0f;
            }
        }
        acc[order] += static_cast<double>(G) * line.SortieFifoSplineInverse(T);
    }
    mixMicro(acc, out, send);
}

// Order 0 is the direct sound, and orders 1 to reflectionOrder_ form the reflections; higher
// orders reach neither output.
void CStereo::mixMicro(const std::array<double, kMaxOrder + 1>& acc, float* out, float* send) const noexcept
{
    double reflections = 0.0;
    for (int32_t k = 1; k <= reflectionOrder_; ++k)
    {
        reflections += acc[idx(k)];
    }
    // The send receives the reflections times level C.
    if (send != nullptr)
    {
        *send += static_cast<float>(reflections * static_cast<double>(levelCurrent_[2]));
    }
    // The output receives direct plus reflections times level A times level B; with
    // reflectionOrder_ 1, only acc[1] counts as reflections.
    const double level = static_cast<double>(levelCurrent_[0] * levelCurrent_[1]);
    *out += static_cast<float>(level * (acc[0] + reflections));
}

// Block renderer for a source whose live paths are all steady: it writes chunks of up to 64
// samples into the line and reads each tap as a block; it returns false before touching anything
// when a tap could reach past the line, and the caller then renders sample by sample.
bool CStereo::renderSteadyBlock(float* voice, int32_t s, const LivePaths* live, float* left, float* right,
                                float* sendL, float* sendR, std::size_t count) noexcept
{
    constexpr std::size_t kChunk = 64;
    CGestionFifo& line = lines_[idx(s)];
    const int32_t micros = right != nullptr ? 2 : 1;
    // Each chunk goes into the line before it is read: no read may need what the chunk overwrites.
    const auto reach = static_cast<int32_t>(std::min(count, kChunk)) + 2;
    for (int32_t m = 0; m < micros; ++m)
    {
        for (int32_t i = 0; i < live[m].count; ++i)
        {
            if (live[m].paths[idx(i)].tap.back + reach >= line.capacity())
            {
                return false;
            }
        }
    }
    std::array<double, kChunk> values;
    std::array<std::array<double, kChunk>, kMaxOrder + 1> acc;
    for (std::size_t base = 0; base < count; base += kChunk)
    {
        const std::size_t n = std::min(kChunk, count - base);
        for (std::size_t k = 0; k < n; ++k)
        {
            // The caller's voice buffer is flushed in place, as in the per-sample path.
            FlushDenormalFloat(&voice[base + k]);
            line.EntreeFifo(static_cast<double>(voice[base + k]));
        }
        for (int32_t m = 0; m < micros; ++m)
        {
            // Only the chunk's first n entries are cleared and used.
            for (auto& order : acc)
            {
                std::fill_n(order.begin(), n, 0.0);
            }
            const PathList& list = paths_[idx(m)][idx(s)];
            const PathValues& gains = glidedGain_[idx(m)][idx(s)];
            for (int32_t i = 0; i < live[m].count; ++i)
            {
                const PathPlan& plan = live[m].paths[idx(i)];
                // Steady paths keep their gain for the whole block, so it is read once per chunk.
                const auto G = static_cast<double>(gains[plan.entry]);
                double* sum = acc[idx(std::clamp(list[plan.entry].order, 0, kMaxOrder))].data();
                line.readSplineBlock(plan.tap, static_cast<int32_t>(n), values.data());
                for (std::size_t k = 0; k < n; ++k)
                {
                    sum[k] += G * values[k];
                }
            }
            float* out = m == 0 ? left : right;
            float* send = m == 0 ? sendL : sendR;
            for (std::size_t k = 0; k < n; ++k)
            {
                // Regathering each sample by order lets mixMicro apply the same levels and send as
                // the per-sample path.
                std::array<double, kMaxOrder + 1> sample;
                for (std::size_t order = 0; order < sample.size(); ++order)
                {
                    sample[order] = acc[order][k];
                }
                mixMicro(sample, &out[base + k], send != nullptr ? &send[base + k] : nullptr);
            }
        }
    }
    return true;
}

template <bool AllSteady>
void CStereo::renderRoomSample(float* sample, int32_t s, const LivePaths* live, float* left, float* right,
                               float* sendL, float* sendR) noexcept
{
    // The line gets the sample before either microphone reads, so both reads see it.
    FlushDenormalFloat(sample);
    CGestionFifo& line = lines_[idx(s)];
    line.EntreeFifo(static_cast<double>(*sample));
    renderMicro<AllSteady>(0, s, line, live[0], left, sendL);
    if (right != nullptr)
    {
        renderMicro<AllSteady>(1, s, line, live[1], right, sendR);
    }
}

// Renders every active voice through the room into the work buffers, runs the diffusion on the
// sends, then copies the result out or crossfades it with the dry voices; when bypassed it instead
// sums the active voices, unprocessed, into both outputs.
void CStereo::Traitement(float* const* voices, float* outL, float* outR, float* workL, float* workR,
                         float* sendL, float* sendR, int32_t n, const int32_t* flags) noexcept
{
    // A null left output or a count of zero or less writes nothing.
    if (n <= 0 || outL == nullptr)
    {
        return;
    }
    const auto count = static_cast<std::size_t>(n);
    // The bypass path ignores flags, work and send buffers.
    if (byPass_ != 0)
    {
        std::fill_n(outL, count, 0.0f);
        if (outR != nullptr)
        {
            std::fill_n(outR, count, 0.0f);
        }
        for (int32_t s = 0; s < kSources; ++s)
        {
            const float* voice = voices != nullptr ? voices[s] : nullptr;
            if (activation_[idx(s)] == 0 || voice == nullptr)
            {
                continue;
            }
            for (std::size_t k = 0; k < count; ++k)
            {
                outL[k] += voice[k];
                if (outR != nullptr)
                {
                    outR[k] += voice[k];
                }
            }
        }
        return;
    }

    // Without a left work buffer, the room renders straight into outL.
    if (workL == nullptr)
    {
        workL = outL;
    }
    std::fill_n(workL, count, 0.0f);
    if (workR != nullptr)
    {
        std::fill_n(workR, count, 0.0f);
    }
    if (sendL != nullptr)
    {
        std::fill_n(sendL, count, 0.0f);
    }
    if (sendR != nullptr)
    {
        std::fill_n(sendR, count, 0.0f);
    }
    // Positions are smoothed once per block, before any source is rendered.
    LissagePosition();

    for (int32_t s = 0; s < kSources; ++s)
    {
        // With no flags array, every source renders.
        const int32_t flag = flags != nullptr ? flags[s] : 1;
        float* voice = voices != nullptr ? voices[s] : nullptr;
        // Inactive sources render nothing, but a pending change is applied with full path
        // recomputation.
        if (activation_[idx(s)] == 0)
        {
            if (changed_[idx(s)] != 0)
            {
                resetNotRendered(s, true);
            }
        }
        else if (flag == 0)
        {
            continue;
        }
        else if (voice == nullptr)
        {
            // Setting firstBlock_ makes the next rendered block take gains and delays outright;
            // paths are recomputed only for room sources.
            firstBlock_[idx(s)] = 1;
            if (changed_[idx(s)] != 0)
            {
                resetNotRendered(s, plainPan_[idx(s)] == 0);
            }
        }
        else if (plainPan_[idx(s)] != 0)
        {
            // Plain-panned voices go through the per-sample pan law without any send.
            for (std::size_t k = 0; k < count; ++k)
            {
                TraiteStereoSource(&voice[k], s, &workL[k], workR != nullptr ? &workR[k] : nullptr, nullptr,
                                   nullptr);
            }
            firstBlock_[idx(s)] = 0;
        }
        else
        {
            // The paths stay put for the block: the silent ones are left out once for all its samples.
            std::array<LivePaths, 2> live;
            planPaths(0, s, live[0]);
            planPaths(1, s, live[1]);
            const auto run = [&](auto allSteady)
            {
                for (std::size_t k = 0; k < count; ++k)
                {
                    // decltype(allSteady)::value selects the AllSteady instantiation at compile
                    // time.
                    renderRoomSample<decltype(allSteady)::value>(
                        &voice[k], s, live.data(), &workL[k], workR != nullptr ? &workR[k] : nullptr,
                        sendL != nullptr ? &sendL[k] : nullptr,
                        workR != nullptr && sendR != nullptr ? &sendR[k] : nullptr);
                }
            };
            // The block renderer is tried only when every live path of the left microphone, and of
            // the right one when there is one, is steady; on refusal the per-sample loop still
            // uses AllSteady, since planPaths has already fixed every tap.
            if (live[0].allSteady && (workR == nullptr || live[1].allSteady))
            {
                if (!renderSteadyBlock(voice, s, live.data(), workL, workR, sendL,
                                       workR != nullptr ? sendR : nullptr, count))
                {
                    run(std::true_type{});
                }
            }
            else
            {
                run(std::false_type{});
            }
            // After the first rendered block, gains and delays glide instead of being set.
            firstBlock_[idx(s)] = 0;
        }
    }

    // The diffusion adds into the work buffers and needs diffusionOff_ cleared and a left send.
    if (diffusionOff_ == 0 && sendL != nullptr)
    {
        TraitementDiffusion(sendL, sendR, workL, workR, n);
    }

    // The right output is written only when both outR and workR exist.
    const bool right = outR != nullptr && workR != nullptr;
    if (crossfading_ == 0)
    {
        if (outL != workL)
        {
            std::copy_n(workL, count, outL);
        }
        if (right && outR != workR)
        {
            std::copy_n(workR, count, outR);
        }
        return;
    }

    // During a fade the room is scaled by g and each active non-null voice is added dry at 1 − g,
    // the same mono voice going to both sides.
    const float g = crossfadeGain_;
    for (std::size_t k = 0; k < count; ++k)
    {
        outL[k] = workL[k] * g;
        if (right)
        {
            outR[k] = workR[k] * g;
        }
    }
    for (int32_t s = 0; s < kSources; ++s)
    {
        const float* voice = voices != nullptr ? voices[s] : nullptr;
        if (activation_[idx(s)] == 0 || voice == nullptr)
        {
            continue;
        }
        for (std::size_t k = 0; k < count; ++k)
        {
            outL[k] += voice[k] * (1.0f - g);
            if (right)
            {
                outR[k] += voice[k] * (1.0f - g);
            }
        }
    }
    // With a coefficient of 0.1, a gain heading from 0 toward 1.1 goes 0.11, 0.209 and so on,
    // passing 1.0 after 23 blocks.
    crossfadeGain_ += blockCoeff_[kBlock80] * (crossfadeTarget_ - crossfadeGain_);
    if (crossfadeGain_ < 0.0f)
    {
        // Once the fade-out ends, the lines are emptied and all glides zeroed so the room later
        // starts without old audio, and pending source changes are applied.
        byPass_ = 1;
        crossfading_ = 0;
        for (CGestionFifo& line : lines_)
        {
            line.ReInitFifo();
        }
        for (int32_t m = 0; m < 2; ++m)
        {
            for (int32_t s = 0; s < kSources; ++s)
            {
                glidedGain_[idx(m)][idx(s)].fill(0.0f);
                glidedDelay_[idx(m)][idx(s)].fill(0.0f);
            }
        }
        for (int32_t s = 0; s < kSources; ++s)
        {
            if (changed_[idx(s)] != 0)
            {
                resetNotRendered(s, true);
            }
        }
    }
    else if (crossfadeGain_ > 1.0f)
    {
        byPass_ = 0;
        crossfading_ = 0;
    }
}

// Lists one microphone's paths worth reading this block, skipping those whose target and glided
// gain are both not positive, and marks as steady the paths whose gain and delay will not move,
// fixing their tap once.
void CStereo::planPaths(int32_t micro, int32_t s, LivePaths& live) noexcept
{
    const bool first = firstBlock_[idx(s)] != 0;
    const PathList& list = paths_[idx(micro)][idx(s)];
    PathValues& gains = glidedGain_[idx(micro)][idx(s)];
    PathValues& delays = glidedDelay_[idx(micro)][idx(s)];
    const CGestionFifo& line = lines_[idx(s)];
    live.count = 0;
    live.allSteady = true;
    for (int32_t j = 0; j < pathCounts_[idx(micro)][idx(s)]; ++j)
    {
        float& G = gains[idx(j)];
        float& T = delays[idx(j)];
        const Reflexion& entry = list[idx(j)];
        const float g = entry.gain * normalisingGain_;
        // Written with negated comparisons, so a NaN gain counts as not positive.
        if (!(g > 0.0f) && !(G > 0.0f))
        {
            continue;
        }
        PathPlan& plan = live.paths[idx(live.count++)];
        plan.entry = static_cast<uint8_t>(j);
        // A sounding path whose glide step leaves its gain and delay as they are keeps them for the whole
        // block; in a source's first block every sample sets them outright.
        const float d = std::max(0.0f, entry.delay - minimumDelay_);
        // A path is settled when one glide step leaves its gain and delay unchanged in float and
        // its delay is not below kPathDelayFloor, which renderMicro would snap to zero.
        const bool settled = G + sampleCoeffGain_ * (g - G) == G && T + sampleCoeffDelay_ * (d - T) == T &&
                             !(T < kPathDelayFloor);
        // Steady also needs a target gain above zero and a line with a buffer.
        plan.steady = g > 0.0f && line.hasBuffer() && (first || settled);
        live.allSteady = live.allSteady && plan.steady;
        if (plan.steady)
        {
            if (first)
            {
                G = g;
                T = d;
            }
            plan.tap = line.splineTap(T);
        }
    }
}

// Renders one sample of one source: a plain-panned source uses a linear pan law, and any other
// source is planned and rendered through the room for this single sample.
void CStereo::TraiteStereoSource(float* sample, int32_t source, float* left, float* right, float* sendL,
                                 float* sendR) noexcept
{
    const std::size_t s = idx(source);
    if (plainPan_[s] != 0)
    {
        float& pan = panCurrent_[s];
        // The pan glides by the per-sample coefficient until within kPanLand, then snaps.
        if (std::fabs(panTarget_[s] - pan) >= kPanLand)
        {
            pan += sampleCoeffGain_ * (panTarget_[s] - pan);
        }
        else
        {
            pan = panTarget_[s];
        }
        const float x = *sample;
        *left += x * (1.0f - pan) * kPanGain;
        if (right != nullptr)
        {
            *right += x * pan * kPanGain;
        }
        return;
    }
    std::array<LivePaths, 2> live;
    planPaths(0, source, live[0]);
    planPaths(1, source, live[1]);
    renderRoomSample<false>(sample, source, live.data(), left, right, sendL, sendR);
}

// High-passes the sends in place, glides damping and retour once per block, passes the sends
// through the diffusion network scaled by glueOutput_, adds diffusionLevel_ times its output into
// the outputs, and restarts the network after a run of silent blocks.
void CStereo::TraitementDiffusion(float* sendL, float* sendR, float* outL, float* outR, int32_t n) noexcept
{
    if (hpRecompute_ != 0)
    {
        hpRecompute_ = 0;
        // Same form as the phaser's input filter: y = b·(x − xPrev) + a·yPrev.
        const double w = static_cast<double>(hpCutoff_) * kPi * samplePeriod_ - 1.0;
        const double a = w * w;
        const double b = 1.0 / (2.0 - a);
        hpB0_ = static_cast<float>(b);
        hpB1_ = static_cast<float>(-b);
        hpA1_ = static_cast<float>(-a);
    }
    float* sends[2] = {sendL, sendR};
    for (std::size_t c = 0; c < 2; ++c)
    {
        float* send = sends[c];
        if (send == nullptr)
        {
            continue;
        }
        // hpState_ holds, per channel, the previous output at 2c and the previous input at 2c + 1.
        double& yPrev = hpState_[2 * c];
        double& xPrev = hpState_[2 * c + 1];
        for (int32_t k = 0; k < n; ++k)
        {
            const double x = static_cast<double>(send[k]);
            double y = static_cast<double>(hpB0_) * x + static_cast<double>(hpB1_) * xPrev -
                       static_cast<double>(hpA1_) * yPrev;
            FlushDenormalDouble(&y);
            yPrev = y;
            xPrev = x;
            send[k] = static_cast<float>(y);
        }
    }
    if (dampingMark_ != 0)
    {
        // The landing tests come before the step, so the mark is cleared only in a block where
        // both values had already landed.
        bool done = true;
        if (std::fabs(retourCurrent_ - retourTarget_) < kDampingLand)
        {
            retourCurrent_ = retourTarget_;
        }
        else
        {
            done = false;
        }
        if (std::fabs(dampingCurrent_ - dampingTarget_) < kDampingLand)
        {
            dampingCurrent_ = dampingTarget_;
        }
        else
        {
            done = false;
        }
        // Uses the 60 ms block coefficient; a value already snapped to its target does not move.
        retourCurrent_ -= blockCoeff_[kBlock60] * (retourCurrent_ - retourTarget_);
        dampingCurrent_ -= blockCoeff_[kBlock60] * (dampingCurrent_ - dampingTarget_);
        if (done)
        {
            dampingMark_ = 0;
        }
    }
    // The network receives the current values every block, whether or not they changed.
    diffusion_.SetRetour(dampingCurrent_, retourCurrent_);

    // glueOutput_ scales both the network's input and its output.
    const float g = glueOutput_;
    double inputSum = 0.0;
    float lastL = 0.0f;
    float lastR = 0.0f;
    for (int32_t k = 0; k < n; ++k)
    {
        const float inL = sendL[k] * g;
        inputSum += static_cast<double>(inL);
        diffusion_.EntreeFifo0(inL);
        lastL = diffusion_.SortieDiffusion0() * g;
        outL[k] += diffusionLevel_ * lastL;
        // A mono output has no right send: the right network is left alone instead of reading a null buffer.
        if (sendR != nullptr)
        {
            const float inR = sendR[k] * g;
            inputSum += static_cast<double>(inR);
            diffusion_.EntreeFifo1(inR);
            lastR = diffusion_.SortieDiffusion1() * g;
            if (outR != nullptr)
            {
                outR[k] += diffusionLevel_ * lastR;
            }
        }
    }
    // The signed sum of the block's scaled inputs resets the counter when it is above kSilence.
    if (std::fabs(inputSum) > kSilence)
    {
        silenceCounter_ = 0;
    }
    // Only the last output sample of each side is checked for a sounding tail.
    const double tail = static_cast<double>(lastL) + static_cast<double>(lastR);
    if (std::fabs(tail) >= kSilence)
    {
        silenceCounter_ = 0;
    }
    else if (silenceCounter_ < kSilenceCounterHeld)
    {
        ++silenceCounter_;
        if (silenceCounter_ > kSilentBlocksBeforeRestart)
        {
            diffusion_.ReStart();
            silenceCounter_ = kSilenceCounterHeld;
        }
    }
}

} // namespace velto
