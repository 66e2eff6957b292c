// VoiceActivity — what the keyboard needs of the voices it drives: switching a voice's permanent activity
// (monophonic groups stay active whatever their envelopes do). The engine points it at its voices.
#pragma once

#include <cstdint>

namespace velto
{

struct VoiceActivity
{
    void* context = nullptr;
    /// Sets or clears the permanent activity of `voice` (0-15) at once.
    void (*activitePermanente)(void* context, int32_t voice, int32_t on) = nullptr;

    void set(int32_t voice, int32_t on) const noexcept
    {
        if (activitePermanente)
            activitePermanente(context, voice, on);
    }
};

} // namespace velto
