// CStereo — the stereo-field simulator: places the sixteen voices as point sources in a virtual room seen
// from above and picks them up with two directional microphones (left and right). Every sounding source is
// written into its own delay line and read back once per sound path (direct and up to two wall reflections,
// found by the image-source method), with gliding gains and delays; a plainly panned source bypasses the
// room; the reflections can feed a diffusion network; a crossfade switches between the room and a plain sum.
//
// The geometry lives in stereo_field_room.cpp, the image sources and paths in stereo_field_paths.cpp and the
// rendering and life cycle in stereo_field.cpp.
//
// Threads: plain single-threaded DSP. The engine calls setters, activations and Traitement on the audio
// thread inside its frame, and Init, ChgtFreq and Fin from its own set-up.
#pragma once

#include "dsp/constants.h"
#include "dsp/delay_line.h"
#include "effects/diffusion.h"
#include "effects/stereo_field_records.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace velto
{

class CStereo
{
public:
    static constexpr int32_t kSources = kVoiceCount;
    static constexpr int32_t kMaxPaths = 128;      // entries of one path list
    static constexpr int32_t kWallSets = 8;        // room types 0 .. 7
    static constexpr int32_t kMaxOrder = 2;        // highest reflection order
    static constexpr int32_t kTablePoints = 11;    // points of the damping and return tables
    static constexpr float kSourceLineMs = 200.0f; // capacity of each source's delay line

    // Damping and return tables of the diffusion stage, for settings 0, 0.1, ... 1.
    static const float sTableAmortissementSmall[kTablePoints];
    static const float sTableAmortissementMedium[kTablePoints];
    static const float sTableAmortissementLarge[kTablePoints];
    static const float sTableRetourSmall[kTablePoints];
    static const float sTableRetourMedium[kTablePoints];
    static const float sTableRetourLarge[kTablePoints];

    CStereo() = default;

    // Life cycle. [control]
    /// Allocates the lines, image tables and network and resets every state. 0, or 1 when an image table
    /// could not be allocated.
    int32_t Init(float sampleRate, int32_t frameLength);
    void Fin() noexcept;
    void ChgtFreq(float sampleRate) noexcept;
    /// Clears the send high-pass. Intended: the delay lines, glided paths and positions stay; only the
    /// diffusion stage's input filter starts afresh.
    void ReStart() noexcept;

    /// One block. voices[s] null is a silent voice; right buffers null for a mono output; flags (16 ints)
    /// null means every voice is enabled. The three pairs may be the same buffers. Intended: with one shared
    /// pair, as the engine passes it, the reflections' send is added into the outputs as well. Missing sends
    /// are skipped. [audio]
    void Traitement(float* const* voices, float* outL, float* outR, float* workL, float* workR, float* sendL,
                    float* sendR, int32_t n, const int32_t* flags) noexcept;
    /// One sample of one source into the work and send buffers (right ones may be null); the sample is
    /// flushed in the voice's own buffer. [audio]
    void TraiteStereoSource(float* sample, int32_t source, float* left, float* right, float* sendL,
                            float* sendR) noexcept;
    /// The diffusion stage: high-passes the sends in place and adds the network's return. [audio]
    void TraitementDiffusion(float* sendL, float* sendR, float* outL, float* outR, int32_t n) noexcept;

    // Levels and the diffusion stage. [audio]
    void SetByPass(int32_t on) noexcept;
    void SetLeveldB(float levelA, float levelB, int32_t normalise) noexcept;
    void SetLevelLastdB(float levelC) noexcept;
    void SetByPassDiffusion(int32_t off) noexcept { diffusionOff_ = off; }
    void SetLevelDiffusion(float level) noexcept { diffusionLevel_ = level; }
    void SetHighPassDiffusion(float hz) noexcept;
    void SetTypeDiffusion(int32_t type) noexcept;
    void SetDiffusion(float damping, float retour) noexcept;
    /// Piecewise-linear reading of `points` values spread evenly over 0 .. 1. [any]
    static float ParamVersTable(float x, const float* table, int32_t points) noexcept;
    /// Zero below 1e-15 in magnitude. [any]
    static void FlushDenormalFloat(float* value) noexcept;
    static void FlushDenormalDouble(double* value) noexcept;

    // Sources, microphones and the room. [audio]
    void SetPositionSource(float x, float y, int32_t source) noexcept;
    void SetPositionSourcePolaire(float distance, float angle, int32_t source) noexcept;
    void SetPanPot(int32_t plainPan, float pan, int32_t source) noexcept;
    void ActivationSource(int32_t source, int32_t on) noexcept;
    void ActivationSourcePr(int32_t code) noexcept;
    int32_t GetValideSource(int32_t source) const noexcept;
    void SetPositionMicro(float x1, float y1, float x2, float y2, float spread) noexcept;
    void SetRoom(int32_t type, float speed, int32_t compensation, float fixedCompensationMs,
                 int32_t polar) noexcept;
    void SetStudioSize(float size) noexcept;
    void CalculStudio() noexcept;
    static void CalculCoeffMurs(Mur& wall) noexcept;
    void LissagePosition() noexcept;
    void CalculPosition() noexcept;
    void SetRoomPending(int32_t type, float speed, int32_t compensation, float fixedCompensationMs,
                        int32_t polar) noexcept;
    void SetStudioSizePending(float size) noexcept;
    void SetTypeDiffusionPending(int32_t type) noexcept;
    void TraitementGlueModif() noexcept;
    int32_t RetourneNbrMurs() const noexcept;
    bool RetournePointsMur(int32_t wall, Coord& first, Coord& second) const noexcept;
    float PositionToMetre(float v) const noexcept;
    float MetreToPosition(float v) const noexcept;
    int32_t Verification(float x, float y) const noexcept;
    float RetourneEcartMinimum() const noexcept;

    // Image sources and paths. [audio]
    void CalculPointsImage(int32_t source) noexcept;
    int32_t CalculPoints(const Coord& source, const Coord& micro, float microAngle, int32_t wallCount,
                         int32_t order, Reflexion* list, const Mur* walls) noexcept;
    int32_t CalculImage(const PointImage& parent, PointImage& child, int32_t wall) const noexcept;
    int32_t VerificationVisibilite(PointImage& image, const Coord& target, int32_t order) noexcept;
    int32_t VerificationValidite(const PointImage& image, const Coord& target, Coord& crossing, Droite& line,
                                 int32_t wall) const noexcept;
    int32_t VerificationObstruction(const Droite& line, const Coord& from, const Coord& to,
                                    int32_t skipWall) const noexcept;
    static int32_t IntersectionDeuxDroites(const Droite& first, Coord& out, const Droite& second) noexcept;
    static int32_t PointElementSegment(const Coord& point, const Coord& end1, const Coord& end2) noexcept;
    static void CalculDroite(Droite& out, const Coord& p1, const Coord& p2) noexcept;
    void CalculDelai(const PointImage& image, Reflexion& out, const Coord& micro,
                     float microAngle) const noexcept;
    float GetMicroSourceAttenuation(int32_t source) noexcept;

    // State, for tests.
    int32_t pathCount(int32_t micro, int32_t source) const noexcept
    {
        return pathCounts_[idx(micro)][idx(source)];
    }
    const Reflexion& path(int32_t micro, int32_t source, int32_t entry) const noexcept
    {
        return paths_[idx(micro)][idx(source)][idx(entry)];
    }
    float glidedGain(int32_t micro, int32_t source, int32_t entry) const noexcept
    {
        return glidedGain_[idx(micro)][idx(source)][idx(entry)];
    }
    float glidedDelay(int32_t micro, int32_t source, int32_t entry) const noexcept
    {
        return glidedDelay_[idx(micro)][idx(source)][idx(entry)];
    }
    const Coord& sourceCurrent(int32_t s) const noexcept { return sourceCurrent_[idx(s)]; }
    const Coord& sourceTarget(int32_t s) const noexcept { return sourceTarget_[idx(s)]; }
    const Coord& microCurrent(int32_t m) const noexcept { return microCurrent_[idx(m)]; }
    float microAngle(int32_t m) const noexcept { return microAngleCurrent_[idx(m)]; }
    float speedOfSound() const noexcept { return speedCurrent_; }
    float speedOfSoundTarget() const noexcept { return speedTarget_; }
    float minimumDelay() const noexcept { return minimumDelay_; }
    float normalisingGain() const noexcept { return normalisingGain_; }
    int32_t currentWallSet() const noexcept { return currentWallSet_; }
    const WallSet& wallSet(int32_t type) const noexcept { return wallSets_[idx(type)]; }
    int32_t roomType() const noexcept { return roomType_; }
    float panCurrent(int32_t s) const noexcept { return panCurrent_[idx(s)]; }
    int32_t firstBlock(int32_t s) const noexcept { return firstBlock_[idx(s)]; }
    int32_t changed(int32_t s) const noexcept { return changed_[idx(s)]; }
    int32_t byPassState() const noexcept { return byPass_; }
    int32_t crossfadeRunning() const noexcept { return crossfading_; }
    float levelCurrent(int32_t which) const noexcept { return levelCurrent_[idx(which)]; }
    float highPassA() const noexcept { return -hpA1_; }
    float highPassB() const noexcept { return hpB0_; }
    float dampingTarget() const noexcept { return dampingTarget_; }
    float retourTarget() const noexcept { return retourTarget_; }
    float glueOutput() const noexcept { return glueOutput_; }
    float studioSize() const noexcept { return studioSize_; }
    const CDiffusion& diffusion() const noexcept { return diffusion_; }
    float perSampleCoefficient() const noexcept { return sampleCoeffGain_; }
    float blockCoefficient(int32_t which) const noexcept { return blockCoeff_[idx(which)]; }

    // Block coefficients, by time constant.
    static constexpr int32_t kBlock80 = 0;
    static constexpr int32_t kBlock60 = 1;
    static constexpr int32_t kBlock30 = 2;
    static constexpr int32_t kBlock10 = 3;
    static constexpr int32_t kBlock1 = 4;

private:
    enum class Glue
    {
        Idle,
        FadingOut,
        Applying,
        FadingIn
    };
    struct PendingRoom
    {
        int32_t type = 0;
        float speed = 0.0f;
        int32_t compensation = 0;
        float fixedCompensation = 0.0f;
        int32_t polar = 0;
    };
    using PathList = std::array<Reflexion, kMaxPaths>;
    using PathValues = std::array<float, kMaxPaths>;

    static constexpr std::size_t idx(int32_t i) noexcept { return static_cast<std::size_t>(i); }

    void setRateCoefficients() noexcept;
    void buildFixedWallSets() noexcept;
    void pushClearOfMicros(Coord& target, const Coord& current) const noexcept;
    void snapPosition(int32_t source) noexcept;
    void resetNotRendered(int32_t source, bool computePaths) noexcept;
    bool inRoom(int32_t s) const noexcept { return activation_[idx(s)] != 0 && plainPan_[idx(s)] == 0; }
    bool anyInRoom() const noexcept;
    /// The microphones, their aim, the speed of sound and the levels take their targets, and the room type's
    /// wall set is selected: while no source sounds in the room nothing hears them move, and the first note
    /// must not hear them glide from where Init put them.
    void landListening() noexcept;
    void moveSource(int32_t s) noexcept;
    void compensateDelays() noexcept;
    /// A source entering the room has silence behind it in its line, as far back as its paths read: what
    /// its paths had not read out yet when it last left would otherwise sound ahead of its new sound.
    void silenceBehind(int32_t source) noexcept;
    // The paths of one microphone and source that can add to its output in a block: those with a gain, and
    // the hidden ones still fading out (the others add nothing until the paths are computed again). A path
    // whose gain and delay hold still for the block reads the line at a tap found once.
    // Filled by planPaths for each block: left uninitialised, so that a plan costs only the paths it holds.
    struct PathPlan
    {
        uint8_t entry;
        bool steady;
        CGestionFifo::SplineTap tap;
    };
    struct LivePaths
    {
        static_assert(kMaxPaths <= 256, "entries are path numbers in a byte");
        std::array<PathPlan, kMaxPaths> paths;
        int32_t count;
        bool allSteady; // every path reads at its tap: the block runs without the glides
    };
    void planPaths(int32_t micro, int32_t s, LivePaths& live) noexcept;
    /// One sample of a source in the room: into its line, then read back along the live paths. Inlined
    /// into the block loop, where the plans and levels stay in registers from sample to sample; with
    /// AllSteady (both plans all steady) the glides are left out of the loop.
    template <bool AllSteady>
    [[gnu::always_inline]] inline void renderRoomSample(float* sample, int32_t s, const LivePaths* live,
                                                        float* left, float* right, float* sendL,
                                                        float* sendR) noexcept;
    /// A block of a source whose paths are all steady: the samples go into the line, then every tap reads
    /// them back in one pass. False, with nothing done, when a tap reaches too far back for that.
    bool renderSteadyBlock(float* voice, int32_t s, const LivePaths* live, float* left, float* right,
                           float* sendL, float* sendR, std::size_t count) noexcept;
    /// The microphone's sums of one sample by reflection order into its output and send.
    void mixMicro(const std::array<double, kMaxOrder + 1>& acc, float* out, float* send) const noexcept;
    template <bool AllSteady>
    [[gnu::always_inline]] inline void renderMicro(int32_t micro, int32_t s, CGestionFifo& line,
                                                   const LivePaths& live, float* out, float* send) noexcept;
    void applyRoom(const PendingRoom& room) noexcept;
    const Mur& wallAt(int32_t wall) const noexcept;

    // Rendering.
    float sampleRate_ = 0.0f;
    double samplePeriod_ = 0.0;
    float samplesPerMs_ = 0.0f;
    int32_t frameLength_ = 0;
    int32_t byPass_ = 0;
    int32_t crossfading_ = 0;
    int32_t diffusionOff_ = 1;
    std::array<float, 3> levelTarget_{1.0f, 1.0f, 1.0f}; // A, B, C
    std::array<float, 3> levelCurrent_{1.0f, 1.0f, 1.0f};
    float sampleCoeffGain_ = 0.0f;
    float sampleCoeffDelay_ = 0.0f;
    std::array<float, 5> blockCoeff_{};
    std::array<std::array<PathValues, kSources>, 2> glidedGain_{};
    std::array<std::array<PathValues, kSources>, 2> glidedDelay_{};
    std::array<CGestionFifo, kSources> lines_{};
    CDiffusion diffusion_;
    float diffusionLevel_ = 0.5f;
    int32_t hpRecompute_ = 1;
    float hpCutoff_ = 80.0f;
    float hpB0_ = 1.0f;
    float hpB1_ = 0.0f;
    float hpA1_ = 0.0f;
    std::array<double, 4> hpState_{}; // previous output and input, left then right
    float rawDamping_ = 0.1f;
    float rawRetour_ = 0.1f;
    float dampingTarget_ = 0.1f;
    float dampingCurrent_ = 0.1f;
    float retourTarget_ = 0.1f;
    float retourCurrent_ = 0.1f;
    int32_t dampingMark_ = 0;
    int32_t diffusionType_ = 1; // the network starts as type 1
    int32_t silenceCounter_ = 0;
    float crossfadeGain_ = 0.0f;
    float crossfadeTarget_ = 0.0f;

    // Geometry.
    int32_t polar_ = 0;
    float studioSize_ = 0.0f;
    std::array<WallSet, kWallSets> wallSets_{};
    int32_t currentWallSet_ = 3;
    int32_t roomType_ = 0;
    int32_t reflectionOrder_ = kMaxOrder;
    std::array<int32_t, kSources> firstBlock_{};
    std::array<int32_t, kSources> changed_{};
    int32_t recompute_ = 1;
    int32_t moving_ = 1;
    float speedCurrent_ = 330.0f;
    float speedTarget_ = 330.0f;
    std::array<float, 2> microAngleCurrent_{};
    std::array<float, 2> microAngleTarget_{};
    std::array<Coord, kSources> sourceCurrent_{};
    std::array<Coord, kSources> sourceTarget_{};
    std::array<int32_t, kSources> activation_{};
    std::array<int32_t, kSources> plainPan_{};
    std::array<float, kSources> panCurrent_{};
    std::array<float, kSources> panTarget_{};
    std::array<Coord, 2> microCurrent_{};
    std::array<Coord, 2> microTarget_{};
    int32_t microChanged_ = 0;
    PendingRoom pendingRoom_;
    int32_t pendingDiffusionType_ = 0;
    int32_t roomPending_ = 0;
    int32_t diffusionPending_ = 0;
    int32_t sizeGlide_ = 0;
    float sizeCurrent_ = 0.0f;
    float sizeTarget_ = 0.0f;
    Glue glue_ = Glue::Idle;
    float glueGain_ = 0.0f;
    float glueCoeff_ = 0.0f;
    float glueOutput_ = 1.0f; // the glue has not run yet: the diffusion stage passes at unity

    // Paths.
    const Mur* walls_ = nullptr; // the walls of the list being computed; null: the current wall set
    int32_t wallCount_ = 0;
    std::array<std::vector<PointImage>, kMaxOrder + 1> images_{};
    std::array<std::array<PathList, kSources>, 2> paths_{};
    std::array<std::array<int32_t, kSources>, 2> pathCounts_{};
    float minimumDelay_ = 0.0f;
    float normalisingGain_ = 1.0f;
    int32_t normalise_ = 1;
    int32_t compensation_ = 1;
    float fixedCompensation_ = 0.0f;
    int32_t inverseSquare_ = 0;
    float attenuationCache_ = 1.0f;
    int32_t attenuationCounter_ = 10;
    int32_t attenuationMark_ = 0;
};

} // namespace velto
