// CDiffusion — the reverberant tail of the stereo-field simulator: two independent mono networks (left and
// right), each one long circular line in which a chain of all-pass sections diffuses the signal in place, a
// damped two-pole feedback recirculates it and a few output taps form the output. Four network types with
// fixed constants: single echo, medium, large and small.
//
// Threads: plain single-threaded DSP; its owner serialises setters and processing.
#pragma once

#include "dsp/zero_page_allocator.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

class CDiffusion
{
public:
    static constexpr int32_t kLineLength = 65536; // samples per line, a power of two
    static constexpr int32_t kMaxSections = 128;  // all-pass sections per line
    static constexpr int32_t kMaxOutputTaps = 16; // output taps per line
    static constexpr int32_t kLines = 2;          // left and right

    /// Allocates and clears both lines and programs type 1. Returns 0.
    int32_t Init(float sampleRate, int32_t frameLength);
    void Fin() noexcept;
    /// Stores the rate only: taps stay at their sample counts until the next SetType.
    void ChgtFreq(float sampleRate) noexcept;
    /// Intended: a no-op; the tail keeps ringing across a restart of the simulator.
    void ReStart() noexcept {}

    /// Programs network type 0 .. 3; other values change nothing. Lines and feedback states carry over.
    void SetType(int32_t type) noexcept;
    /// Damping clamped to 0.1 .. 0.7, return to 0 .. 0.8, then the feedback filter from them.
    void SetRetour(float damping, float retour) noexcept;
    void CalculFiltreRetour(float damping, float retour) noexcept;
    void ParametrageDiffusion(int32_t outputTaps, int32_t sections) noexcept;
    void ParametrageSortie(int32_t line, int32_t tap, float ms, float gain) noexcept;
    void ParametragePasseTout(int32_t line, int32_t section, float msA, float msB,
                              float coefficient) noexcept;
    void ParametrageGains(int32_t line, float readMs, float writeMs) noexcept;

    void EntreeFifo0(float sample) noexcept { input(0, sample); }
    void EntreeFifo1(float sample) noexcept { input(1, sample); }
    float SortieDiffusion0() const noexcept { return output(0); }
    float SortieDiffusion1() const noexcept { return output(1); }

    /// Intended: kept for its callers' shape; it processes nothing.
    void Traitement(float*, float*) noexcept {}
    void SetByPass(int32_t on) noexcept { byPass_ = on; }

    // State, for the owner's tests.
    float damping() const noexcept { return damping_; }
    float retour() const noexcept { return retour_; }
    float feedbackB1() const noexcept { return b1_; }
    float feedbackB2() const noexcept { return b2_; }
    float feedbackG0() const noexcept { return g0_; }
    float longestDelayMs() const noexcept { return longestDelayMs_; }
    int32_t sectionCount() const noexcept { return sectionCount_; }
    int32_t outputTapCount() const noexcept { return outputTapCount_; }
    bool hasLines() const noexcept { return !lines_[0].data.empty(); }

private:
    struct Section
    {
        int32_t tapA = 0;
        float msA = 0.0f;
        int32_t tapB = 1;
        float msB = 0.0f;
        float coefficient = 0.0f;
    };
    struct OutputTap
    {
        int32_t delay = 0;
        float gain = 0.0f;
    };
    struct Line
    {
        std::vector<float, ZeroPageAllocator<float>> data; // zero pages, untouched until written
        int32_t write = 0;
        std::array<Section, kMaxSections> sections{};
        std::array<OutputTap, kMaxOutputTaps> taps{};
        int32_t readTap = 0;
        int32_t writeTap = 0;
        float s1 = 0.0f; // feedback filter, previous two outputs
        float s2 = 0.0f;
    };

    int32_t toSamples(float ms) const noexcept;
    void input(int32_t line, float sample) noexcept;
    float output(int32_t line) const noexcept;

    std::array<Line, kLines> lines_{};
    int32_t mask_ = kLineLength - 1;
    float longestDelayMs_ = 0.0f;
    float sampleRate_ = 0.0f;
    float samplesPerMs_ = 0.0f;
    int32_t sectionCount_ = 0;
    int32_t outputTapCount_ = 1;
    float damping_ = 0.8f;
    float retour_ = 0.8f;
    float b1_ = 0.0f;
    float b2_ = 0.0f;
    float g0_ = 0.0f;
    int32_t byPass_ = 0;
};

} // namespace velto
