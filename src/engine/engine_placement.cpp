// CAlgoVarn's per-frame stages between the keyboards and the stereo field: the performance stick's smoothing
// into its four outputs, the voices' placement in the stereo field and the per-voice overdrive.
#include "dsp/signal_utils.h"
#include "dsp/constants.h"
#include "engine/engine.h"
#include "engine/engine_parts.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{

/// One axis of the stick: a large move follows the fast constant, a small one the slow constant, and a
/// settled axis holds its value. Negative values go to the first buffer (negated), others to the second.
void smoothAxis(float& value, float target, float* negative, float* positive, int32_t n, float slow,
                float fast, bool clearOther) noexcept
{
    const float d = std::fabs(value - target);
    // Within 0.0001 the axis snaps to its target and only the buffer for the target's sign is
    // refilled with a constant frame; the other buffer keeps what it last held.
    if (d < 0.0001f)
    {
        value = target;
        if (value < 0.0f)
            std::fill_n(negative, n, -value);
        else
            std::fill_n(positive, n, value);
        return;
    }
    // The gap is measured once per frame, so one constant serves the whole frame. From 0 toward 1
    // the gap of 1 is above 0.5 and picks fast; from 0.7 toward 1 the gap of 0.3 picks slow.
    const float k = d > 0.5f ? fast : slow;
    for (int32_t i = 0; i < n; ++i)
    {
        // Each sample removes the fraction k of the remaining gap, so the value approaches the
        // target without crossing it while k lies between 0 and 1.
        value -= k * (value - target);
        // Both buffers carry magnitudes: a value of -0.3 writes 0.3 to the negative buffer. With
        // clearOther the opposite buffer gets 0 at that sample, so only one side is nonzero;
        // without it the opposite side keeps its older samples.
        if (value < 0.0f)
        {
            negative[i] = -value;
            if (clearOther)
                positive[i] = 0.0f;
        }
        else
        {
            positive[i] = value;
            if (clearOther)
                negative[i] = 0.0f;
        }
    }
    // The value carries over to the next frame, so a tiny residue is flushed here before it can
    // linger as a denormal.
    FlushDenormalFloat(&value);
}
} // namespace

// Runs once per frame. Outputs 0 and 1 are the negative and positive halves of the vertical axis,
// 2 and 3 those of the horizontal; an axis is smoothed only while takeStick has a user on it.
void CAlgoVarn::LissageStick() noexcept
{
    const int32_t n = longueurTrame;
    float* b0 = sortieStick[0].signal;
    float* b1 = sortieStick[1].signal;
    float* b2 = sortieStick[2].signal;
    float* b3 = sortieStick[3].signal;
    if (stickVertUtilise == 1)
    {
        // The vertical halves are not cleared against each other; the horizontal ones are.
        smoothAxis(stickVert, stickCibleVert, b0, b1, n, coeffStickLent, coeffStickRapide, false);
        stickVertEnCours = 1;
    }
    else if (stickVertEnCours == 1)
    {
        // After the last user releases, the axis gets exactly one more frame: it jumps to its
        // target and both halves go silent. The flag then stays 0, so later frames leave the
        // buffers alone.
        stickVertEnCours = 0;
        stickVert = stickCibleVert;
        std::fill_n(b0, n, 0.0f);
        std::fill_n(b1, n, 0.0f);
    }
    if (stickHorUtilise == 1)
    {
        smoothAxis(stickHor, stickCibleHor, b2, b3, n, coeffStickLent, coeffStickRapide, true);
        stickHorEnCours = 1;
    }
    else if (stickHorEnCours == 1)
    {
        stickHorEnCours = 0;
        stickHor = stickCibleHor;
        std::fill_n(b2, n, 0.0f);
        std::fill_n(b3, n, 0.0f);
    }
}

// Each call counts one more user of that axis and must be matched by releaseStick with an output
// of the same axis; any output outside 0 to 3 gets nullptr and counts nothing.
stEchangeAudio* CAlgoVarn::takeStick(int32_t output) noexcept
{
    if (output == 0 || output == 1)
    {
        stickVertUtilise = 1;
        // Setting the in-progress flag here means a user that releases before the next frame still
        // leaves LissageStick the closing frame that silences the buffers.
        stickVertEnCours = 1;
        ++nbrUtilisateursVert;
        return &sortieStick[static_cast<size_t>(output)];
    }
    if (output == 2 || output == 3)
    {
        stickHorUtilise = 1;
        stickHorEnCours = 1;
        ++nbrUtilisateursHor;
        return &sortieStick[static_cast<size_t>(output)];
    }
    return nullptr;
}

void CAlgoVarn::releaseStick(int32_t output) noexcept
{
    // The count never stays below 0, so an extra release is absorbed. Only the release that brings
    // the count to 0 stops the smoothing, and the in-progress flag is left set for LissageStick's
    // closing frame.
    auto release = [](int32_t& users, int32_t& inUse)
    {
        if (--users <= 0)
        {
            users = 0;
            inUse = 0;
        }
    };
    if (output == 0 || output == 1)
        release(nbrUtilisateursVert, stickVertUtilise);
    else if (output == 2 || output == 3)
        release(nbrUtilisateursHor, stickHorUtilise);
}

void CAlgoVarn::placeVoice(int32_t mode, float pan, int32_t v) noexcept
{
    // Pan 0 to 1 maps to the angle 0.15π to 0.85π, so pan 0.5 gives 0.5π. The pan pot and the
    // polar position at radius 0.5 are both set from the same pan, so the two stay in step.
    const double angle = (static_cast<double>(pan) * 0.7 + 0.15) * kPi;
    parts_->stereo.SetPanPot(mode, pan, v);
    parts_->stereo.SetPositionSourcePolaire(0.5f, static_cast<float>(angle), v);
}

// Runs once per frame for every voice. A sounding voice glides toward its pan; a silent one jumps
// straight to its target.
void CAlgoVarn::TraitementBalance() noexcept
{
    for (int32_t v = 0; v < kVoiceCount; ++v)
    {
        const size_t i = static_cast<size_t>(v);
        if (voiceAt(v).actifTrame)
        {
            float p = panCible[i];
            // Each source is read once per frame, at its first sample. A bipolar source maps 0..1
            // to -1..1. The sum scales the target: panCible 0.5 with s = 0.4 gives p = 0.7,
            // clamped to 0..1. A sum of exactly 0 leaves p at panCible.
            if (nbrEntreesPan[i] > 0)
            {
                float s = 0.0f;
                for (int32_t e = 0; e < nbrEntreesPan[i]; ++e)
                {
                    const stEntree& entry = entreesPan[i][static_cast<size_t>(e)];
                    const float x = entry.source->signal[0];
                    s += (entry.bipolaire == 1 ? 2.0f * x - 1.0f : x) * entry.amount;
                }
                if (s != 0.0f)
                    p = std::clamp(panCible[i] * (1.0f + s), 0.0f, 1.0f);
            }
            // Within 0.01 the pan snaps, and placeVoice runs only when the pan or the mode
            // actually changes. A mode change waits for this branch, so while gliding the old
            // active mode is kept.
            if (std::fabs(p - panCourant[i]) < 0.01f)
            {
                if (panCourant[i] != p || modePan[i] != modePanActif[i])
                {
                    modePanActif[i] = modePan[i];
                    placeVoice(modePanActif[i], p, v);
                }
                panCourant[i] = p;
            }
            else
            {
                // Each frame moves the pan by the fraction coeffBalance of the remaining distance.
                panCourant[i] += coeffBalance * (p - panCourant[i]);
                placeVoice(modePanActif[i], panCourant[i], v);
            }
        }
        else if (modePan[i] == modePanActif[i])
        {
            // A silent voice whose mode has not changed is re-placed only when its target moved.
            if (panCourant[i] != panCible[i])
            {
                panCourant[i] = panCible[i];
                placeVoice(modePanActif[i], panCourant[i], v);
            }
        }
        else
        {
            panCourant[i] = panCible[i];
            modePanActif[i] = modePan[i];
            placeVoice(modePanActif[i], panCourant[i], v);
        }
    }
}

void CAlgoVarn::driveTargets(int32_t active) noexcept
{
    // The target grows by 0.125 per active count and stops at 1.3: 3 gives 0.5, 9 gives 1.25, and
    // 10 or more give 1.3. Since makeup is 1.3 / drive, 0.5 gives makeup 2.6, and at the targets
    // makeup × drive stays 1.3.
    driveCible = static_cast<float>(0.125 + active * 0.125);
    if (driveCible > 1.3f)
        driveCible = 1.3f;
    makeupCible = 1.3f / driveCible;
    // One step toward each target per call, by the fraction coeffDrive, so drive and makeup glide
    // rather than jump.
    drive -= coeffDrive * (drive - driveCible);
    makeup -= coeffDrive * (makeup - makeupCible);
}

void CAlgoVarn::CalculCoeffFiltreDrive() noexcept
{
    // p and q share the feedback coefficients A1 and A2. p's feed-forward is B0p·(x[n] − x[n−2])
    // and q's is B0q·(x[n] + x[n−2]) + A1·x[n−1]. Their numerators add up to the shared
    // denominator, so p + q equals the input: each sample is split into two complementary parts
    // whose split point is set by w.
    const double w = demiPeriode * 18874.688662767476;
    const double b = 1.414213562 * w;
    const double c = 1.0 / (1.0 + b + w * w);
    A1 = 2.0 * (w * w - 1.0) * c;
    A2 = 1.0 - 2.828427124 * w * c;
    B0p = b * c;
    B1p = -B0p;
    B0q = (1.0 + w * w) * c;
    B1q = A1;
    B2q = B0q;
}

// Each voice keeps its own history in x1, x2, p1, p2, q1 and q2, so voices never share filter
// state. q passes through 20·atan(0.05·q), which leaves small values almost unchanged and is
// bounded near ±31.4, while p is shaped by makeup·atan(drive·p).
void CAlgoVarn::OverDrive(float* buffer, int32_t voice, int32_t n) noexcept
{
    const size_t v = static_cast<size_t>(voice);
    const double dr = static_cast<double>(drive);
    const double mk = static_cast<double>(makeup);
    for (int32_t i = 0; i < n; ++i)
    {
        const double x = static_cast<double>(buffer[i]);
        const double p = B0p * x + B1p * x2[v] - A1 * p1[v] - A2 * p2[v];
        const double q = B0q * x + B1q * x1[v] + B2q * x2[v] - A1 * q1[v] - A2 * q2[v];
        if (!std::isfinite(p) || !std::isfinite(q))
        {
            // A sample that is no number would hold the filters for ever: this one is silent and they start
            // again from rest.
            buffer[i] = 0.0f;
            x1[v] = x2[v] = p1[v] = p2[v] = q1[v] = q2[v] = 0.0;
            continue;
        }
        buffer[i] = static_cast<float>(20.0 * std::atan(0.05 * q) + mk * std::atan(dr * p));
        // The histories advance only for finite samples, after the output has been written.
        p2[v] = p1[v];
        p1[v] = p;
        q2[v] = q1[v];
        q1[v] = q;
        x2[v] = x1[v];
        x1[v] = x;
    }
}

void CAlgoVarn::SetPanSynthese(int32_t mode, float pan, int32_t voice)
{
    // Only the stored targets change here; TraitementBalance applies them at its next frame.
    if (defer(&CAlgoVarn::SetPanSynthese, mode, pan, voice))
        return;
    const EngineHold hold(*this);
    modePan[static_cast<size_t>(voice)] = mode;
    panCible[static_cast<size_t>(voice)] = pan;
}

void CAlgoVarn::SetStickVert(float value)
{
    if (defer(&CAlgoVarn::SetStickVert, value))
        return;
    const EngineHold hold(*this);
    stickCibleVert = value;
}

// Only the horizontal and vertical values are used and the other two arguments are ignored;
// LissageStick picks up the targets at its next frame.
void CAlgoVarn::SetStick(int32_t, float h, float, float v)
{
    if (defer(&CAlgoVarn::SetStick, {}, h, {}, v))
        return;
    const EngineHold hold(*this);
    stickCibleHor = h;
    stickCibleVert = v;
}

void CAlgoVarn::SetOverDrive(int32_t on)
{
    if (defer(&CAlgoVarn::SetOverDrive, on))
        return;
    const EngineHold hold(*this);
    overDriveOn = on;
}

} // namespace velto
