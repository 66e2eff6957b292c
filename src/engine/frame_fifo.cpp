#include "engine/frame_fifo.h"

#include <algorithm>
#include <cassert>

namespace velto
{

namespace
{
constexpr int32_t kFramesHeld = 3; // one unread partial frame plus a new one always fit
}

void FrameFifo::Init(int32_t frameLength)
{
    longueurTrame_ = frameLength;
    gauche_.assign(static_cast<std::size_t>(kFramesHeld * frameLength), 0.0f);
    droite_.assign(static_cast<std::size_t>(kFramesHeld * frameLength), 0.0f);
    nbrEchFifo_ = 0;
    positionFifo_ = 0;
}

void FrameFifo::Fin()
{
    gauche_ = {};
    droite_ = {};
    nbrEchFifo_ = 0;
    positionFifo_ = 0;
}

void FrameFifo::Lecture(float* outL, float* outR, int32_t m, RenderFrame render, void* user) noexcept
{
    assert(m >= 0 && m <= longueurTrame_ && isReady());
    if (nbrEchFifo_ < m)
    {
        // Move the unread tail to the start, then render the new frame right behind it.
        std::copy_n(gauche_.begin() + positionFifo_, nbrEchFifo_, gauche_.begin());
        if (outR)
            std::copy_n(droite_.begin() + positionFifo_, nbrEchFifo_, droite_.begin());
        render(user, gauche_.data() + nbrEchFifo_, outR ? droite_.data() + nbrEchFifo_ : nullptr);
        nbrEchFifo_ += longueurTrame_;
        positionFifo_ = 0;
    }
    std::copy_n(gauche_.begin() + positionFifo_, m, outL);
    if (outR)
        std::copy_n(droite_.begin() + positionFifo_, m, outR);
    nbrEchFifo_ -= m;
    positionFifo_ += m;
}

} // namespace velto
