// A CStereo on the heap (its path tables are large) with the engine's fixed configuration and helpers to
// place sources in metres.
#pragma once

#include "effects/stereo_field.h"
#include "dsp/constants.h"

#include <cmath>
#include <cstdint>
#include <memory>

namespace velto::test
{

struct StereoRig
{
    std::unique_ptr<CStereo> st = std::make_unique<CStereo>();
    explicit StereoRig(float rate = 44100.0f, int32_t frame = 44) { st->Init(rate, frame); }
    ~StereoRig() { st->Fin(); }
    CStereo* operator->() { return st.get(); }

    /// What the engine programs after Init: free field at 990 m/s, microphones at x = +-0.7 m aimed at 0.9 pi
    /// and 0.1 pi, every voice centred on the 3.5 m circle.
    void engineConfiguration()
    {
        st->SetByPass(0);
        st->SetLeveldB(1.0f, 1.0f, 0);
        st->SetPositionMicro(0.55f, 0.5f, 0.45f, 0.5f, static_cast<float>(2.0 * kPi * 0.9 - kPi));
        st->SetRoom(0, 990.0f, 0, 2.5f, 1);
        for (int32_t v = 0; v < CStereo::kSources; ++v)
        {
            st->SetPanPot(0, 0.5f, v);
            st->SetPositionSourcePolaire(0.5f, static_cast<float>(kPi * (0.15 + 0.7 * 0.5)), v);
        }
    }
    /// The engine's placement of one voice for a pan of 0 .. 1.
    void place(int32_t voice, float pan)
    {
        st->SetPanPot(0, pan, voice);
        st->SetPositionSourcePolaire(0.5f, static_cast<float>(kPi * (0.15 + 0.7 * pan)), voice);
    }
};

/// The 0..1 setting of a position in metres.
inline float setting(float metres)
{
    return (metres + 7.0f) / 14.0f;
}

} // namespace velto::test
