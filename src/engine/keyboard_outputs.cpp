// CClavier: the per-frame controller outputs, the glide and the voices' pitch, velocity and aftertouch
// outputs.
#include "engine/keyboard.h"

#include "engine/keyboard_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto
{

namespace
{
constexpr float kGlideSemitones = 127.0f; // a glide covers 127 semitones in 10 x time ms
constexpr float kGlideTimeScale = 10.0f;
constexpr double kModulatedGlide = 12.7; // semitones per frame x time for a modulated glide rate
// Bounds for the summed glide-time modulation; the time is multiplied by 1 + m, so a modulated
// glide lasts from a tenth of the set time up to twice it.
constexpr double kGlideModLow = -0.9;
constexpr double kGlideModHigh = 1.0;
constexpr float kGlideGateLevel = 0.1f; // the glide input switches every voice above this
constexpr float kReleasedSnap = 0.01f;  // a released voice this close to its note stops gliding
constexpr float kSemitonesPerUnit = 12.0f;
constexpr float kMaxVelocity = 127.0f;
// A bend farther than this from its target is smoothed with coefRapide for the whole frame, a
// closer one with coefLent.
constexpr float kFastBendDistance = 0.5f;
// Within this distance a smoothed value is set exactly to its target and the frame is filled flat,
// so the smoothing stops moving.
constexpr double kSnapDistance = 0.0001;
constexpr double kLogShapeStep = 0.1; // version-2 proportional glide
// Fraction, times the rate, of the gap between pitch and ramp that the version-2 ramp shape closes
// each frame.
constexpr double kRampShapeStep = 0.5;
// Versions below this step the pitch linearly by the rate each frame.
constexpr int32_t kSecondGlideVersion = 2;

// Applies f to every voice when voice is negative, to that single voice when it is in range, and
// to none otherwise.
template <typename F> void forVoices(int32_t voice, F&& f)
{
    if (voice < 0)
        for (int32_t v = 0; v < kVoiceCount; ++v)
            f(static_cast<size_t>(v));
    else if (voice < kVoiceCount)
        f(static_cast<size_t>(voice));
}

// One controller's per-sample smoothing toward its target into `out` (null: the value moves alone).
void smoothInto(float& current, float target, float k, float scale, float* out, int32_t n) noexcept
{
    // Near enough to the target the value is pinned to it, which ends the lag exactly instead of
    // creeping forever.
    if (std::fabs(static_cast<double>(current) - static_cast<double>(target)) <= kSnapDistance)
    {
        current = target;
        std::fill_n(out, n, current * scale);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
    {
        // One-pole lag: each sample closes a fraction k of the remaining gap; with k 0.1, current
        // 0 and target 1 the first two samples are 0.1 and 0.19 before scale.
        current -= k * (current - target);
        out[i] = current * scale;
    }
}
} // namespace

// ---- Settings --------------------------------------------------------------------------------------------

void CClavier::SetPortamentoOnOff(int32_t voice, int32_t on) noexcept
{
    forVoices(voice, [&](size_t v) { portamentoVoix[v] = on; });
}

// The rate is in semitones per frame: 127 divided by the number of frames in time x 10 ms.
// Example: time 1, 48 samples per ms and a 64-sample frame give 7.5 frames and a rate of about
// 16.9. A zero time stores 1, which the version-2 path of GestionPortamento treats as a jump to
// the note.
void CClavier::SetPortamentoTime(int32_t voice, float time) noexcept
{
    forVoices(voice,
              [&](size_t v)
              {
                  tempsGlide[v] = time;
                  vitesseGlide[v] =
                      time != 0.0f ? kGlideSemitones / (time * kGlideTimeScale * echantillonsParMsVoix[v] /
                                                        static_cast<float>(tailleTrame))
                                   : 1.0f;
              });
}

void CClavier::SetGlideAmount(int32_t voice, int32_t on, float amount) noexcept
{
    forVoices(voice,
              [&](size_t v)
              {
                  amountGlideActif[v] = on;
                  amountGlide[v] = amount;
              });
}

// A selection of 1, with suiviGlide also 1, makes that key-follow output track the gliding pitch
// in MajSuiviClavier; any other value uses the target note.
void CClavier::SetSelectPortamento(int32_t voice, int32_t s1, int32_t s2, int32_t s3, int32_t s4) noexcept
{
    forVoices(voice,
              [&](size_t v)
              {
                  selectionSuivi[0][v] = s1;
                  selectionSuivi[1][v] = s2;
                  selectionSuivi[2][v] = s3;
                  selectionSuivi[3][v] = s4;
              });
}

void CClavier::SetNewPortamentoLogarithm(int32_t voice, int32_t on) noexcept
{
    forVoices(voice, [&](size_t v) { portamentoLogarithme[v] = on; });
}

// Here the rate is 127 over time x 10 with no samples-per-ms or frame-size factor. Setting
// bourdonChange makes the next GestionPortamento start or stop the drone.
void CClavier::SetPortamento(int32_t voice, float time, int32_t portamento, int32_t legatoOn,
                             int32_t glissando, int32_t drone) noexcept
{
    forVoices(voice,
              [&](size_t v)
              {
                  tempsGlide[v] = time;
                  vitesseGlide[v] = time != 0.0f ? kGlideSemitones / (time * kGlideTimeScale) : 1.0f;
                  portamentoVoix[v] = portamento;
                  glissandoVoix[v] = glissando;
              });
    legato = legatoOn;
    bourdon = drone;
    bourdonChange = 1;
}

// In direct mode the key maps to voice key - kDirectFirstKey. Otherwise each of the first nbVoix
// voices in ordreVoix is set when the key is negative, or when the key is in the keyboard's range
// and that voice is playing it.
void CClavier::SetAfterTouch(float value, int32_t key, int32_t channel) noexcept
{
    if (!acceptsChannel(channel))
        return;
    if (modeDirect)
    {
        if (key < 0)
            gestionnaire->afterTouchCible.fill(value);
        else if (key >= kDirectFirstKey && key < kDirectFirstKey + kVoiceCount)
            gestionnaire->afterTouchCible[static_cast<size_t>(key - kDirectFirstKey)] = value;
        return;
    }
    for (int32_t p = 0; p < nbVoix; ++p)
    {
        const int32_t v = ordreVoix[static_cast<size_t>(p)];
        if (key < 0 || (key >= toucheBasse && key <= toucheHaute && noteVoix[static_cast<size_t>(v)] == key))
            gestionnaire->afterTouchCible[static_cast<size_t>(v)] = value;
    }
}

// Like the setters that follow, this only records a target for an accepted channel;
// smoothControllers moves the output toward it each frame.
void CClavier::SetMolette(float value, int32_t channel) noexcept
{
    if (acceptsChannel(channel))
        moletteCible = value;
}

void CClavier::SetPitchBend(float value, int32_t channel) noexcept
{
    if (acceptsChannel(channel))
        bendCible = value;
}

void CClavier::SetFootExp(float value, int32_t channel) noexcept
{
    if (acceptsChannel(channel))
        footExpCible = value;
}

void CClavier::SetModExp(float value, int32_t channel) noexcept
{
    if (acceptsChannel(channel))
        modExpCible = value;
}

void CClavier::SetPressure(float value, int32_t channel) noexcept
{
    if (acceptsChannel(channel))
        pressionCible = value;
}

void CClavier::SetControllerRange(float wheel, float velocity, float aftertouch, float k1, float k2, float k3,
                                  float k4) noexcept
{
    // Key-follow ranges are stored at a quarter of the given value; MajSuiviClavier multiplies the
    // semitone offset over 12 by them.
    constexpr float kFollowStep = 0.25f;
    plageMolette = wheel;
    plageVelocite = velocity;
    plageAftertouch = aftertouch;
    plageSuivi = {k1 * kFollowStep, k2 * kFollowStep, k3 * kFollowStep, k4 * kFollowStep};
}

// ---- Per frame -------------------------------------------------------------------------------------------

void CClavier::LissageControles(int32_t horlogeExterne, int32_t fermerSorties) noexcept
{
    // Controllers are smoothed before the glide so that bendCourant is already updated for this
    // frame when MajSuiviClavier adds it to the pitch.
    arpFrame(horlogeExterne, fermerSorties);
    smoothControllers();
    GestionPortamento();
}

void CClavier::smoothControllers() noexcept
{
    // Each output with registered users is written into its buffer and flagged. Without users the
    // value jumps to its target, and clearOnceIfWritten is called only when the buffer was flagged
    // as written.
    const int32_t n = tailleTrame;
    auto used = [&](int32_t type) { return utilisateurs_[static_cast<size_t>(type)].inUse != 0; };
    auto stop = [&](int32_t type, float& current, float target)
    {
        if (!ecrit_[static_cast<size_t>(type)])
            return;
        current = target;
        clearOnceIfWritten(type);
    };

    if (used(kSortieBend))
    {
        const float d = std::fabs(bendCourant - bendCible);
        float* o = out(kSortieBend);
        if (static_cast<double>(d) < kSnapDistance)
        {
            bendCourant = bendCible;
            std::fill_n(o, n, bendCourant);
        }
        else
        {
            // The coefficient is chosen once per frame from the starting distance, so a large bend
            // jump closes faster.
            const float k = d > kFastBendDistance ? coefRapide : coefLent;
            for (int32_t i = 0; i < n; ++i)
            {
                bendCourant -= k * (bendCourant - bendCible);
                o[i] = bendCourant;
            }
        }
        ecrit_[static_cast<size_t>(kSortieBend)] = 1;
    }
    else
        stop(kSortieBend, bendCourant, bendCible);

    if (used(kSortieMolette))
    {
        float* o = out(kSortieMolette);
        smoothInto(moletteCourante, moletteCible, coefControle, plageMolette, o, n);
        ecrit_[static_cast<size_t>(kSortieMolette)] = 1;
        if (used(kSortieMoletteBipolaire))
        {
            float* b = out(kSortieMoletteBipolaire);
            // Maps the scaled wheel o to 2o - 1; for example 0.25 becomes -0.5.
            for (int32_t i = 0; i < n; ++i)
                b[i] = 2.0f * o[i] - 1.0f;
            ecrit_[static_cast<size_t>(kSortieMoletteBipolaire)] = 1;
        }
        else
            clearOnceIfWritten(kSortieMoletteBipolaire);
    }
    else
    {
        // With no wheel users the bipolar output is cleared and unflagged on every frame, whether
        // or not it was written.
        stop(kSortieMolette, moletteCourante, moletteCible);
        clearOutput(kSortieMoletteBipolaire);
        ecrit_[static_cast<size_t>(kSortieMoletteBipolaire)] = 0;
    }

    // Holds references to the current values so smoothInto updates the members in place.
    struct Plain
    {
        int32_t type;
        float& current;
        float target;
    };
    Plain plain[] = {{kSortieFootExp, footExpCourant, footExpCible},
                     {kSortieModExp, modExpCourant, modExpCible},
                     {kSortiePression, pressionCourante, pressionCible}};
    for (auto& c : plain)
    {
        if (used(c.type))
        {
            smoothInto(c.current, c.target, coefControle, 1.0f, out(c.type), n);
            ecrit_[static_cast<size_t>(c.type)] = 1;
        }
        else
            stop(c.type, c.current, c.target);
    }

    if (used(kSortiePedale))
    {
        // The pedal state is written flat across the frame with no smoothing.
        std::fill_n(out(kSortiePedale), n, static_cast<float>(etatPedale));
        ecrit_[static_cast<size_t>(kSortiePedale)] = 1;
    }
    else
        clearOnceIfWritten(kSortiePedale);
}

void CClavier::writeVelocity(int32_t voice) noexcept
{
    // Velocity over 127 times plageVelocite; velocity 64 with range 1 gives about 0.504, written
    // only as the first sample.
    const float value =
        plageVelocite * static_cast<float>(velociteVoix[static_cast<size_t>(voice)]) / kMaxVelocity;
    gestionnaire->buffer(CGestionClaviers::kSortieVelocite, voice)[0] = value;
    out(kSortieVelocite)[0] = value;
}

void CClavier::MajSuiviClavier(float pitch, float target, int32_t voice) noexcept
{
    const auto v = static_cast<size_t>(voice);
    // p1 is the shown pitch plus bend plus the summed first samples of the voice's pitch inputs;
    // p2 is the target note plus bend only.
    const float bend = bendVersHauteur * bendCourant;
    float p1 = pitch + bend;
    const auto& port = entreeHauteur_[v];
    for (int32_t i = 0; i < port.count; ++i)
    {
        const stEntree& e = port.entries[static_cast<size_t>(i)];
        p1 += e.source->signal[0] * e.amount;
    }
    const float p2 = target + bend;
    for (int32_t k = 0; k < kKeyFollowCount; ++k)
    {
        const auto ki = static_cast<size_t>(k);
        const float q = selectionSuivi[ki][v] == 1 && suiviGlide == 1 ? p1 : p2;
        // Example: range 1, reference 60 and pitch 72 give 1 x 12 / 12 = 1.0, one unit per octave.
        const float value = plageSuivi[ki] * (q - static_cast<float>(referenceSuivi[ki])) / kSemitonesPerUnit;
        gestionnaire->buffer(CGestionClaviers::kSortieSuivi1 + k, voice)[0] = value;
        // Only the first key-follow value is also copied to this keyboard's own output.
        if (k == 0)
            out(kSortieSuivi)[0] = value;
    }
}

void CClavier::GestionPortamento() noexcept
{
    if (nbVoix < 1)
        return;
    // The drone change is consumed even when notes are playing, so it is applied only if nothing
    // is held at that moment, on the first voice in ordreVoix. Switching off assigns the negated
    // drone note with velocity -1 and triggers off.
    if (bourdonChange)
    {
        bourdonChange = 0;
        if (nbNotesJouees == 0)
        {
            const int32_t v = ordreVoix[0];
            if (bourdon)
            {
                assign(v, kDroneNote, kDroneVelocity);
                TriggOnOff(v, 1);
            }
            else
            {
                assign(v, -kDroneNote, -1);
                TriggOnOff(v, 0);
            }
        }
    }
    // A glide input above the gate level forces gliding on every voice this frame; the null checks
    // let the input be unconnected.
    const bool glideGate = entreeGlide_ && entreeGlide_->signal && entreeGlide_->signal[0] > kGlideGateLevel;
    for (int32_t p = 0; p < nbVoix; ++p)
    {
        const int32_t voice = ordreVoix[static_cast<size_t>(p)];
        const auto v = static_cast<size_t>(voice);
        const bool glides = glideGate || portamentoVoix[v] == 1;
        // Without any glide, a held voice snaps to its note and reports it; a released voice keeps
        // its last pitch.
        if (!glides && amountGlideActif[v] == 0)
        {
            if (noteVoix[v] > 0)
            {
                hauteurCourante[v] = static_cast<float>(noteVoix[v]);
                MajSuiviClavier(hauteurCourante[v], hauteurCourante[v], voice);
            }
            if (velociteVoix[v] > 0)
                writeVelocity(voice);
            continue;
        }
        double rate = static_cast<double>(vitesseGlide[v]);
        const auto& mod = entreeTempsGlide_[v];
        if (mod.count > 0)
        {
            double m = 0.0;
            for (int32_t i = 0; i < mod.count; ++i)
            {
                const stEntree& e = mod.entries[static_cast<size_t>(i)];
                m += static_cast<double>(e.source->signal[0]) * static_cast<double>(e.amount);
            }
            m = std::clamp(m, kGlideModLow, kGlideModHigh);
            // Example: time 2 and a summed modulation of 0.5 give a span of 3 and a rate of 12.7 /
            // 3, about 4.23 semitones per frame.
            const double span = static_cast<double>(tempsGlide[v]) * (1.0 + m);
            // A zero glide time jumps straight to the note.
            rate = span != 0.0 ? kModulatedGlide / span : std::numeric_limits<double>::infinity();
        }
        const bool held = noteVoix[v] > 0;
        // A released voice stores its note negated, so -noteVoix recovers the note it glides
        // toward.
        const float target = static_cast<float>(held ? noteVoix[v] : -noteVoix[v]);
        // A released voice this close to its note is pinned there and writes no key-follow or
        // velocity this frame.
        if (!held && std::fabs(hauteurCourante[v] - target) <= kReleasedSnap)
        {
            hauteurCourante[v] = target;
            hauteurRampe[v] = target;
            continue;
        }
        const double t = static_cast<double>(target);
        double pitch = static_cast<double>(hauteurCourante[v]);
        const bool down = target <= hauteurCourante[v];
        if (version < kSecondGlideVersion)
        {
            // Linear step clamped at the target; pitch 60, target 64 and rate 1.5 give 61.5.
            pitch = down ? std::max(pitch - rate, t) : std::min(pitch + rate, t);
        }
        else if (rate == 1.0)
        {
            // A rate of exactly 1, as stored for a zero time, jumps to the note and resets the
            // ramp with it.
            pitch = t;
            hauteurRampe[v] = target;
        }
        else if (portamentoLogarithme[v] == 0)
        {
            // Each frame closes rate x 0.1 of the gap; rate 2 with a 10-semitone gap moves 2
            // semitones, so the steps shrink near the note.
            pitch += rate * kLogShapeStep * (t - pitch);
        }
        else
        {
            double ramp = static_cast<double>(hauteurRampe[v]);
            // The ramp moves linearly toward the target while the pitch follows the ramp
            // proportionally, so the pitch lags behind a straight line.
            ramp = ramp >= t ? std::max(ramp - rate, t) : std::min(ramp + rate, t);
            hauteurRampe[v] = static_cast<float>(ramp);
            pitch += rate * kRampShapeStep * (ramp - pitch);
        }
        hauteurCourante[v] = static_cast<float>(pitch);
        // Glissando rounds the reported pitch down to whole semitones while the glide itself stays
        // continuous; 61.7 is reported as 61.
        const float shown = glissandoVoix[v] == 1 ? std::floor(hauteurCourante[v]) : hauteurCourante[v];
        MajSuiviClavier(shown, target, voice);
        if (velociteVoix[v] > 0)
            writeVelocity(voice);
    }
    smoothAftertouch();
}

void CClavier::smoothAftertouch() noexcept
{
    for (int32_t p = 0; p < nbVoix; ++p)
    {
        const int32_t voice = ordreVoix[static_cast<size_t>(p)];
        // Only held voices are smoothed; a released voice's aftertouch buffer is left as it was.
        if (noteVoix[static_cast<size_t>(voice)] > 0)
            smoothAftertouchVoice(voice);
    }
}

void CClavier::smoothAftertouchVoice(int32_t voice) noexcept
{
    CGestionClaviers& g = *gestionnaire;
    const auto v = static_cast<size_t>(voice);
    float* o = g.buffer(CGestionClaviers::kSortieAfterTouch, voice);
    // With users, the voice's aftertouch is lagged per sample toward its scaled target. Without
    // users, a buffer flagged as written has its target, smoothed value and samples zeroed once.
    if (g.nbrUtilisateursAfterTouch[v] > 0)
    {
        float s = g.afterTouchLisse[v];
        const float target = g.afterTouchCible[v] * plageAftertouch;
        for (int32_t i = 0; i < tailleTrame; ++i)
        {
            s -= coefAftertouch * (s - target);
            o[i] = s;
        }
        g.afterTouchLisse[v] = s;
        g.afterTouchEcrit[v] = 1;
    }
    else if (g.afterTouchEcrit[v] == 1)
    {
        g.afterTouchCible[v] = 0.0f;
        g.afterTouchLisse[v] = 0.0f;
        std::fill_n(o, tailleTrame, 0.0f);
        g.afterTouchEcrit[v] = 0;
    }
}

// Direct-mode counterpart of MajSuiviClavier and writeVelocity. Each key flagged 1 in
// toucheDirecte reports its fixed key pitch, with no bend or glide, as the first key-follow value,
// smooths its aftertouch and writes its velocity when positive.
void CClavier::GestionSuiviTOD() noexcept
{
    for (int32_t voice = 0; voice < kVoiceCount; ++voice)
    {
        const auto key = static_cast<size_t>(kDirectFirstKey + voice);
        if (toucheDirecte[key] != 1)
            continue;
        const float value = plageSuivi[0] * static_cast<float>(kDirectFirstKey + voice - referenceSuivi[0]) /
                            kSemitonesPerUnit;
        gestionnaire->buffer(CGestionClaviers::kSortieSuivi1, voice)[0] = value;
        out(kSortieSuivi)[0] = value;
        smoothAftertouchVoice(voice);
        if (velociteDirecte[key] > 0)
        {
            const float velocity = plageVelocite * static_cast<float>(velociteDirecte[key]) / kMaxVelocity;
            gestionnaire->buffer(CGestionClaviers::kSortieVelocite, voice)[0] = velocity;
            out(kSortieVelocite)[0] = velocity;
        }
    }
}

} // namespace velto
