// CAlgoVarn's routing setters: the voice filter programming with its spread envelope depths, the per-voice
// switches that add or remove fixed connections (compared first, so reprogramming a value makes no click),
// the mask sequencer's hold on the envelopes, the filter-chain switch and the tuning spread.
#include "dsp/shared_state.h"
#include "engine/engine.h"
#include "engine/engine_parts.h"

namespace velto
{

namespace
{
// The tuning-variation generator, shared by every engine.
SharedRandomState sValeurAleat(0.2);

constexpr int32_t kSecondMixer = 51;
constexpr int32_t kChipFilterOut = 143;
constexpr int32_t kAmpAudioIn = 68;
constexpr int32_t kChipFilterIn = 272;
} // namespace

// Does nothing when the switch already holds on, so resending a value changes no connection, and a
// new amount sent with an unchanged switch is not applied. Turning on connects every link and sets
// its amount unless that amount is negative; turning off disconnects them all.
void CAlgoVarn::switchLink(int32_t& flag, int32_t on, int32_t v, std::initializer_list<Link> links) noexcept
{
    if (on == flag)
        return;
    flag = on;
    for (const Link& link : links)
    {
        if (on)
        {
            connectLocked(link.destination, link.source, 0, v, 0, 0);
            if (link.amount >= 0.0f)
                amountDest(link.destination, link.source, 0, link.amount, v);
        }
        else
        {
            disconnectLocked(link.destination, link.source, 0, v);
        }
    }
}

void CAlgoVarn::SetFiltreDynamique(int32_t voice, int32_t type, float freq, float res, float envAmount,
                                   float kbdAmount, float driveAmount, int32_t driveOn)
{
    if (defer(&CAlgoVarn::SetFiltreDynamique, voice, type, freq, res, envAmount, kbdAmount, driveAmount,
              driveOn))
        return;
    const EngineHold hold(*this);
    // The voice gets fixed values for the first, fourth and sixth arguments; only freq, res, type
    // and the drive settings come from the caller.
    voiceAt(voice).SetFiltreDynamique(0, freq, res, 0.0f, type, 1.0f, driveAmount, driveOn);
    // The depths scale with the per-voice factor from VariationReglage: envAmount 0.5 with factor
    // 1 gives 48 on the first link and 24 on the third. The fourth depth is envAmount unscaled. A
    // later VariationReglage does not rescale depths that are already set.
    const float f = facteurVoie[static_cast<size_t>(voice)];
    amountDest(273, 65, 0, 96.0f * envAmount * f, voice);
    amountDest(273, 99, 0, 96.0f * kbdAmount * f, voice);
    amountDest(281, 65, 0, 48.0f * envAmount * f, voice);
    amountDest(284, 65, 0, envAmount, voice);
}

void CAlgoVarn::SetFiltreDynamique12(int32_t voice, float freq, float res)
{
    if (defer(&CAlgoVarn::SetFiltreDynamique12, voice, freq, res))
        return;
    const EngineHold hold(*this);
    // Frequency and resonance are kept for the whole engine so that SetDestinationMixer can
    // reprogram the filter when only its mode changes.
    freqFiltre12 = freq;
    resoFiltre12 = res;
    voiceAt(voice).SetFiltreDynamique12(0, freq, res, 0.0f, modeFiltre12);
}

void CAlgoVarn::SetEnveloppe2ToFilter2(int32_t voice, int32_t on, float amount)
{
    if (defer(&CAlgoVarn::SetEnveloppe2ToFilter2, voice, on, amount))
        return;
    const EngineHold hold(*this);
    // Both links follow the switch together. Unlike in SetFiltreDynamique, the 48 × amount depth
    // is not scaled by the voice factor.
    switchLink(env2VersFiltre2[static_cast<size_t>(voice)], on, voice,
               {Link{65, 281, 48.0f * amount}, Link{65, 284, amount}});
}

void CAlgoVarn::SetTypeNoise(int32_t voice, int32_t which, int32_t type)
{
    if (defer(&CAlgoVarn::SetTypeNoise, voice, which, type))
        return;
    const EngineHold hold(*this);
    // Any nonzero which picks the second noise slot. Type 5 selects one source and every other
    // type the other.
    const size_t w = which != 0 ? 1 : 0;
    const int32_t destination = which != 0 ? 111 : 104;
    const int32_t source = type == 5 ? 150 : 149;
    int32_t& stored = sourceBruit[static_cast<size_t>(voice)][w];
    // An unchanged source returns early. A stored 0 means nothing has been connected yet, so there
    // is nothing to disconnect.
    if (source == stored)
        return;
    if (stored != 0)
        disconnectLocked(destination, stored, 0, voice);
    stored = source;
    connectLocked(destination, source, 0, voice, 0, 0);
    amountDest(destination, source, 0, 1.0f, voice);
}

void CAlgoVarn::SetOscillateurPwm(int32_t voice, int32_t osc, int32_t on)
{
    // An out-of-range oscillator is rejected before defer is consulted.
    if (osc != 0 && osc != 1)
        return;
    if (defer(&CAlgoVarn::SetOscillateurPwm, voice, osc, on))
        return;
    const EngineHold hold(*this);
    // Each oscillator switches its own single link at depth 0.45.
    const Link link = osc == 0 ? Link{6, 1, 0.45f} : Link{0, 9, 0.45f};
    switchLink(pwmOsc[static_cast<size_t>(voice)][static_cast<size_t>(osc)], on, voice, {link});
}

void CAlgoVarn::SetOscillateurRingMod(int32_t voice, int32_t osc, int32_t on)
{
    if (osc != 0 && osc != 1)
        return;
    if (defer(&CAlgoVarn::SetOscillateurRingMod, voice, osc, on))
        return;
    const EngineHold hold(*this);
    const Link link = osc == 0 ? Link{6, 7, 1.0f} : Link{0, 15, 1.0f};
    switchLink(ringModOsc[static_cast<size_t>(voice)][static_cast<size_t>(osc)], on, voice, {link});
}

void CAlgoVarn::SetKeybOscillateur1(int32_t voice, int32_t on)
{
    if (defer(&CAlgoVarn::SetKeybOscillateur1, voice, on))
        return;
    const EngineHold hold(*this);
    switchLink(clavierOsc[static_cast<size_t>(voice)][0], on, voice, {Link{97, 0, 48.0f}});
}

void CAlgoVarn::SetKeybOscillateur2(int32_t voice, int32_t on)
{
    if (defer(&CAlgoVarn::SetKeybOscillateur2, voice, on))
        return;
    const EngineHold hold(*this);
    switchLink(clavierOsc[static_cast<size_t>(voice)][1], on, voice, {Link{98, 8, 48.0f}});
}

void CAlgoVarn::SetTriggLFO(int32_t voice, int32_t lfo, int32_t on)
{
    if (lfo < 0 || lfo > 2)
        return;
    if (defer(&CAlgoVarn::SetTriggLFO, voice, lfo, on))
        return;
    const EngineHold hold(*this);
    // Each LFO has its own source number, 240 + 5 × lfo: 240, 245 or 250. The negative amount
    // keeps switchLink from setting any depth.
    switchLink(triggLfo[static_cast<size_t>(voice)][static_cast<size_t>(lfo)], on, voice,
               {Link{93, 240 + 5 * lfo, -1.0f}});
}

void CAlgoVarn::SetTriggRythmLfo(int32_t voice, int32_t, int32_t on)
{
    // The second argument is ignored; every call switches the same single link.
    if (defer(&CAlgoVarn::SetTriggRythmLfo, voice, {}, on))
        return;
    const EngineHold hold(*this);
    switchLink(triggRythmLfo[static_cast<size_t>(voice)], on, voice, {Link{93, 264, -1.0f}});
}

void CAlgoVarn::SetMaskTrigEnvelope(int32_t which, int32_t on)
{
    if (defer(&CAlgoVarn::SetMaskTrigEnvelope, which, on))
        return;
    const EngineHold hold(*this);
    const size_t w = which != 0 ? 1 : 0;
    // Compared first, so the rewiring of every voice below runs only on a real change.
    if (on == masqueVersEnveloppe[w])
        return;
    masqueVersEnveloppe[w] = on;
    const int32_t gate = which != 0 ? 209 : 197;
    const int32_t trigger = which != 0 ? 210 : 198;
    // On moves every voice's trigger and gate inputs from the pair 93/94 to 156/157, and off moves
    // them back. Each disconnect removes the pair that the previous state connected.
    const int32_t fromTrigger = on ? 93 : 156;
    const int32_t fromGate = on ? 94 : 157;
    const int32_t toTrigger = on ? 156 : 93;
    const int32_t toGate = on ? 157 : 94;
    for (int32_t v = 0; v < kVoiceCount; ++v)
    {
        disconnectLocked(trigger, fromTrigger, 0, v);
        disconnectLocked(gate, fromGate, 0, v);
        connectLocked(trigger, toTrigger, 0, v, 0, 0);
        connectLocked(gate, toGate, 0, v, 0, 0);
    }
}

void CAlgoVarn::SetMasqueStartNote(int32_t on)
{
    if (defer(&CAlgoVarn::SetMasqueStartNote, on))
        return;
    const EngineHold hold(*this);
    if (on == masqueStartNote)
        return;
    // This link exists once, on voice 0, not for each voice.
    if (on != 0)
        connectLocked(314, 104, 0, 0, 0, 0);
    else
        disconnectLocked(314, 104, 0, 0);
    masqueStartNote = on;
}

void CAlgoVarn::SetLfoMonoToOscFilt(int32_t mode, int32_t voice, float amount)
{
    if (defer(&CAlgoVarn::SetLfoMonoToOscFilt, mode, voice, amount))
        return;
    const EngineHold hold(*this);
    // A nonzero mode sets only the filter depth, at 24 × amount; mode 0 sets only the two
    // oscillator depths, at 12 × amount. The depths of the other mode keep their last value.
    if (mode != 0)
    {
        amountDest(273, 44, 0, 24.0f * amount, voice);
        return;
    }
    amountDest(8, 43, 0, 12.0f * amount, voice);
    amountDest(0, 43, 0, 12.0f * amount, voice);
}

void CAlgoVarn::SetGeneralTune(float tune)
{
    if (defer(&CAlgoVarn::SetGeneralTune, tune))
        return;
    const EngineHold hold(*this);
    // Every voice gets the same tune, with 0 as the second argument.
    for (CSem& voice : parts_->voices)
        voice.TuneGeneral(tune, 0.0f);
}

void CAlgoVarn::SetDetune(float value)
{
    if (defer(&CAlgoVarn::SetDetune, value))
        return;
    const EngineHold hold(*this);
    for (CSem& voice : parts_->voices)
        voice.DetuneVoie(value);
}

void CAlgoVarn::VariationReglage(float amount)
{
    if (defer(&CAlgoVarn::VariationReglage, amount))
        return;
    const EngineHold hold(*this);
    // Each call advances the shared generator once per voice, so the same amount gives different
    // factors on every call, and in every engine that shares the generator.
    for (int32_t v = 0; v < kVoiceCount; ++v)
    {
        const double r = sValeurAleat.advance(
            [](double x)
            {
                // The logistic step keeps x inside 0..1. The clamps keep it off 0 and 1, where it
                // would stick at 0.
                double next = 3.99996 * x * (1.0 - x);
                if (next < 1e-13)
                    next = 1e-13;
                if (next > 0.9999999999999)
                    next = 0.9999999999999;
                return next;
            });
        voiceAt(v).VariationReglageSEM(4.0f * amount);
        // r lies between 0 and 1, so f lies between 1 − 0.02 × amount and 1: amount 10 with r =
        // 0.5 gives f = 0.9. SetReglage turns that into the keyboard's rate factor, 0.9 × 0.1 + 1
        // = 1.09.
        const float f = 1.0f + static_cast<float>(-2.0 * r) * amount * 0.01f;
        facteurVoie[static_cast<size_t>(v)] = f;
        parts_->claviers.SetReglage(v, f);
    }
}

float CAlgoVarn::voiceFactor(int32_t voice) const
{
    // Takes the engine lock directly instead of going through defer, and returns the factor as it
    // stands at that moment.
    const std::lock_guard<std::recursive_mutex> guard(engineLock_);
    return facteurVoie[static_cast<size_t>(voice)];
}

// Rewires the voice's mixer path by comparing the four wanted links with the four stored ones, so
// reprogramming the same type and order touches no connection.
void CAlgoVarn::SetDestinationMixer(int32_t voice, int32_t type, int32_t order, int32_t mute, float amount)
{
    if (defer(&CAlgoVarn::SetDestinationMixer, voice, type, order, mute, amount))
        return;
    const EngineHold hold(*this);
    int32_t output = -1;
    int32_t input = -1;
    // Types 1 to 3 use one filter pair and set its mode to type + 3 (4 to 6), reprogramming it
    // with the stored frequency and resonance. Type 4 uses the other pair. Any other type leaves
    // the second mixer out.
    if (type >= 1 && type <= 3)
    {
        output = 145;
        input = 280;
        modeFiltre12 = type + 3;
        voiceAt(voice).SetFiltreDynamique12(0, freqFiltre12, resoFiltre12, 0.0f, modeFiltre12);
    }
    else if (type == 4)
    {
        output = 146;
        input = 283;
    }
    const bool second = output >= 0;
    // serial 0 means there is no second filter; order 0 gives serial 1 and any other order gives
    // serial 2. Type 2 with order 0 gives wanted {280, 145, 145, -1}: the filter output also feeds
    // the chip filter input.
    const int32_t serial = !second ? 0 : (order == 0 ? 1 : 2);
    // Links: second mixer -> filter input, filter output -> amplifier, filter output -> chip filter input,
    // chip filter output -> filter input.
    const std::array<int32_t, 4> wanted{input, output, serial == 1 ? output : -1, serial == 2 ? input : -1};
    auto& stored = liensMixer[static_cast<size_t>(voice)];
    // Maps a link index and its value to the two ends of the connection; -1 stands for no link.
    auto ends = [](size_t link, int32_t value, int32_t* source, int32_t* destination)
    {
        switch (link)
        {
        case 0:
            *source = kSecondMixer;
            *destination = value;
            break;
        case 1:
            *source = value;
            *destination = kAmpAudioIn;
            break;
        case 2:
            *source = value;
            *destination = kChipFilterIn;
            break;
        default:
            *source = kChipFilterOut;
            *destination = value;
        }
    };
    for (size_t link = 0; link < 4; ++link)
    {
        if (wanted[link] == stored[link])
            continue;
        int32_t source = 0;
        int32_t destination = 0;
        // The old connection is removed before the stored value changes, so ends rebuilds exactly
        // what was connected.
        if (stored[link] != -1)
        {
            ends(link, stored[link], &source, &destination);
            disconnectLocked(destination, source, 0, voice);
        }
        stored[link] = wanted[link];
        if (stored[link] == -1)
            continue;
        ends(link, stored[link], &source, &destination);
        connectLocked(destination, source, 0, voice, 0, 0);
        // Only links 0 and 1 get the fixed 1.4 level here; links 2 and 3 get the caller's amount
        // below, on every call.
        if (link < 2)
            amountDest(destination, source, 0, 1.4f, voice);
    }
    if (stored[3] != -1)
        amountDest(stored[3], kChipFilterOut, 0, amount, voice);
    if (stored[2] != -1)
        amountDest(kChipFilterIn, stored[2], 0, amount, voice);
    // mute zeroes the amplifier's level from the stage that also feeds the other one: the filter
    // output in serial 1 and the chip filter output in serial 2. The last stage of the chain stays
    // at 1.4. With no second filter, mute has no effect.
    const float muted = mute != 0 ? 0.0f : 1.4f;
    if (serial == 0)
    {
        amountDest(kAmpAudioIn, kChipFilterOut, 0, 1.4f, voice);
    }
    else if (serial == 1)
    {
        amountDest(kAmpAudioIn, output, 0, muted, voice);
        amountDest(kAmpAudioIn, kChipFilterOut, 0, 1.4f, voice);
    }
    else
    {
        amountDest(kAmpAudioIn, kChipFilterOut, 0, muted, voice);
        amountDest(kAmpAudioIn, output, 0, 1.4f, voice);
    }
}

} // namespace velto
