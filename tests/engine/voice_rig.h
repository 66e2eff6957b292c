// VoiceRig — a voice at 44.1 kHz set up and patched as the engine sets up every voice (oscillators through
// the first mixer into the chip filter, the filter into the output amplifier under envelope 0), with gate and
// trigger records that stand in for the keyboard.
#pragma once

#include "dsp/static_tables.h"
#include "engine/voice.h"
#include "filters/dynamic_filter.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace velto::test
{

inline constexpr float kVoiceRate = 44100.0f;

// Engine-level source ids the rig stands in for (the keyboard's trigger and gate).
inline constexpr int32_t kSourceTrigger = 93;
inline constexpr int32_t kSourceGate = 94;

/// A one-value-per-frame record, as the keyboard's gate and trigger outputs are.
struct FrameRecord
{
    std::vector<float> buffer = std::vector<float>(kFrameLength, 0.0f);
    stEchangeAudio record;
    FrameRecord() { initEchange(record, kTypeSortieSignal, kCadenceTrame, kFormatUnipolar, buffer.data()); }
    void set(float value) { std::fill(buffer.begin(), buffer.end(), value); }
};

struct VoiceRig
{
    CTablesStatiques tables;
    std::unique_ptr<CSem> voice = std::make_unique<CSem>();
    FrameRecord gate;
    FrameRecord trig;
    stEchangeAudio* output = nullptr; // the voice's audio: the first CVca1

    explicit VoiceRig(float variation = 0.5f)
    {
        CSem& v = *voice;
        v.Init(kVoiceRate, 0.0f, tables.GetPtrTable(kTableSinus), tables.GetPtrTable(kTableAtan),
               tables.GetPtrTable(kTablePow96), tables.GetPtrTable(kTablePow48));
        // The engine's fixed patches inside the voice.
        patch(61, 69, 1.0f);
        patch(65, 273, 96.0f);
        patch(143, 68, 1.0f);
        patch(50, 272, 1.0f);
        patch(0, 100, 1.0f);
        patch(6, 102, 1.0f);
        patch(0, 107, 1.0f);
        patch(6, 109, 1.0f);
        patch(5, 14, 0.0f, false);
        // The keyboard's gate and trigger into the four envelopes and the LFO triggers.
        for (int32_t e = 0; e < CSem::kNbrEnveloppes; ++e)
        {
            v.InitStructureEchange(185 + 12 * e, kSourceGate, &gate.record, 0, 0);
            v.InitStructureEchange(186 + 12 * e, kSourceTrigger, &trig.record, 0, 0);
        }
        for (int32_t d : {239, 244, 249})
            v.InitStructureEchange(d, kSourceGate, &gate.record, 0, 0);
        // The engine's settings of every voice.
        v.AdsrNiveauSustain(0, 1.0f);
        v.AdsrTempsAttaque(0, 1.0f);
        v.AdsrTempsDecay(0, 0.0f);
        v.AdsrTempsRelease(0, 10.0f);
        for (int32_t e = 0; e < CSem::kNbrEnveloppes; ++e)
            v.AdsrOrdre(e, 1, 0, 0, 0, 0);
        v.EnveloppeVersion(0, 1);
        v.EnveloppeVersion(1, 1);
        v.VCA1Level(0, 1.0f, 0);
        v.VCA1Level(0, 0.0f, 6);
        v.VCA1Level(0, 1.0f, 7);
        v.VCA1Version(0, 2);
        v.VCA3Version(0, 2);
        v.VCA3Version(1, 2);
        for (int32_t o = 0; o < CSem::kNbrOscillateurs; ++o)
        {
            v.OscillateurRange(o, 9);
            v.OscillateurWidth(o, 0.0f, 1, 1);
            v.OscillateurFormeOnde(o, 1, 0, 0, 0, 0, 0);
            v.OscillateurLevel(o, 1.0f, 0);
        }
        v.VariationReglageSEM(variation);
        v.DetuneVoie(0.5f);
        v.SetFiltreDynamique(0, 2000.0f, 0.5f, 0.0f, kTypeLP24, 1.0f, 0.0f, 1);
        output = v.RechercheStructureEchange(42);
    }
    ~VoiceRig() { voice->Fin(); }

    void patch(int32_t source, int32_t destination, float amount, bool withAmount = true)
    {
        stEchangeAudio* record = voice->RechercheStructureEchange(source);
        voice->InitStructureEchange(destination, source, record, 0, 0);
        if (withAmount)
            voice->InitAmountStructureEchange(destination, source, 0, amount, 0, 0);
    }

    /// The keyboard gates the voice on (trigger for this frame only) or off.
    void noteOn()
    {
        gate.set(1.0f);
        trig.buffer[0] = 1.0f;
    }
    void noteOff() { gate.set(0.0f); }

    /// One engine frame of this voice; the trigger lasts one frame as the keyboard's does.
    void frame(float* out)
    {
        voice->TraitementEnveloppes();
        voice->Traitement();
        trig.buffer[0] = 0.0f;
        std::copy(output->signal, output->signal + kFrameLength, out);
    }
    std::vector<float> frame()
    {
        std::vector<float> out(kFrameLength);
        frame(out.data());
        return out;
    }
};

inline float peak(const std::vector<float>& x)
{
    float m = 0.0f;
    for (float v : x)
        m = std::max(m, v < 0.0f ? -v : v);
    return m;
}

} // namespace velto::test
