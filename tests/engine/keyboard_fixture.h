// A keyboard manager set up as the engine sets it up (keys 1-127 on every channel, type 0, linear glide) with
// a pool of voices, helpers to play notes and run frames, and a record of the voices' permanent activity.
#pragma once

#include "engine/keyboard_manager.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto::test
{

struct KeyboardRig
{
    CGestionClaviers m;
    std::array<int32_t, kVoiceCount> permanent{};
    VoiceActivity activity{permanent.data(),
                           [](void* c, int32_t v, int32_t on) { static_cast<int32_t*>(c)[v] = on; }};

    explicit KeyboardRig(int32_t voices = kVoiceCount, float rate = 44100.0f, int32_t frame = kFrameLength)
    {
        m.Init(rate, frame, &activity, nullptr, 0);
        m.ProgrammationClavier(0, 1, 127, -1);
        m.TypeClavier(0, 0, 1);
        m.SetVersion(1);
        for (int32_t v = 0; v < voices; ++v)
            m.AffectationSEM(0, v);
    }
    ~KeyboardRig() { m.Fin(); }

    CClavier& k() { return m.keyboard(); }
    void on(int32_t note, int32_t velocity = 100, int32_t channel = 0)
    {
        m.TraitementNote(stNote{note, 1, velocity, channel});
    }
    void off(int32_t note, int32_t velocity = 0, int32_t channel = 0)
    {
        m.TraitementNote(stNote{note, 0, velocity, channel});
    }
    /// The engine's per-frame calls around the voices.
    void frame()
    {
        m.SetArpegiatorAutonome(1);
        m.LissageControles(0, 1);
        m.ReInitTrigg();
    }
    /// Like frame(), but returns the notes of the voices that were gated on in it (before ReInitTrigg).
    std::vector<int32_t> frameAttacks()
    {
        m.SetArpegiatorAutonome(1);
        m.LissageControles(0, 1);
        std::vector<int32_t> notes;
        for (int32_t v = 0; v < kVoiceCount; ++v)
            if (m.IsSemTRiggered(v))
                notes.push_back(k().noteOf(v));
        m.ReInitTrigg();
        return notes;
    }
    float gate(int32_t voice) const { return m.signal(CGestionClaviers::kSortieGate, voice)[0]; }
    float trigger(int32_t voice) const { return m.signal(CGestionClaviers::kSortieTrigg, voice)[0]; }
    float follow(int32_t voice, int32_t k = 0) const
    {
        return m.signal(CGestionClaviers::kSortieSuivi1 + k, voice)[0];
    }
    float velocity(int32_t voice) const { return m.signal(CGestionClaviers::kSortieVelocite, voice)[0]; }
    /// Voices whose gate is on, in voice order.
    std::vector<int32_t> sounding() const
    {
        std::vector<int32_t> voices;
        for (int32_t v = 0; v < kVoiceCount; ++v)
            if (gate(v) == 1.0f)
                voices.push_back(v);
        return voices;
    }
    /// Notes of the sounding voices, in voice order.
    std::vector<int32_t> soundingNotes()
    {
        std::vector<int32_t> notes;
        for (int32_t v : sounding())
            notes.push_back(k().noteOf(v));
        return notes;
    }
};

} // namespace velto::test
