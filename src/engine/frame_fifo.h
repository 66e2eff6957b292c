// FrameFifo — the engine's output FIFO: whole frames are rendered into it and handed out in sub-blocks of
// any length up to one frame, so the output lags the synthesis by up to one frame.
#pragma once

#include <cstdint>
#include <vector>

namespace velto
{

class FrameFifo
{
public:
    /// Renders one frame of frameLength samples into left and right (right null when mono). [audio]
    using RenderFrame = void (*)(void* user, float* left, float* right);

    /// Allocates both channels (three frames each, cleared) and empties the FIFO. [control]
    void Init(int32_t frameLength);
    /// Frees both channels; safe twice. [control]
    void Fin();
    bool isReady() const noexcept { return !gauche_.empty(); }

    /// Copies m samples (m at most one frame) to outL and, when not null, outR, rendering a new frame first
    /// when fewer than m are buffered. [audio]
    void Lecture(float* outL, float* outR, int32_t m, RenderFrame render, void* user) noexcept;

    int32_t nbrEchFifo() const noexcept { return nbrEchFifo_; }
    int32_t positionFifo() const noexcept { return positionFifo_; }

private:
    std::vector<float> gauche_;
    std::vector<float> droite_;
    int32_t longueurTrame_ = 0;
    int32_t nbrEchFifo_ = 0;   // samples buffered
    int32_t positionFifo_ = 0; // read position of the first of them
};

} // namespace velto
