/*
 * Runs each public engine operation under one mutex. Replace hands renderFrame and this to the
 * frame fifo's Lecture, through which Synthese fills frames. It then removes DC per channel and
 * applies the smoothed output gain. Synthese drains the note ring that TraitementNoteMidi fills
 * and performs a requested restart at the frame's start. Until Init sets pret, Replace writes
 * silence.
 */
#include "engine/algo_varn.h"

#include "dsp/signal_utils.h"

#include <algorithm>
#include <iterator>

namespace velto
{

namespace
{
constexpr float kBalanceTimeMs = 1.0f;    // balance smoothing, per frame
constexpr float kStickSlowTimeMs = 50.0f; // stick smoothing, per sample
constexpr float kStickFastTimeMs = 10.0f;

// A null buffer or a count of zero or less leaves the output untouched.
void clear(float* out, int32_t n) noexcept
{
    if (out && n > 0)
        std::fill_n(out, n, 0.0f);
}
} // namespace

void CAlgoVarn::Init(float fs)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    initLocked(fs);
}

// The rate setup runs before and after the reset. The second call rebuilds the per-frame
// coefficients from longueurTrame, which the reset sets to kFrameLength.
void CAlgoVarn::initLocked(float fs)
{
    chgtFreqLocked(fs);

    clavierGUIChange = 0;
    indexEcritureNote = 0;
    indexLectureNote = 0;
    std::fill(std::begin(numeroNote), std::end(numeroNote), -1);
    std::fill(std::begin(velociteNote), std::end(velociteNote), 0);
    std::fill(std::begin(canalNote), std::end(canalNote), -1);

    longueurTrame = kFrameLength;
    byPass = 0;
    sortie_.gainCible = 0.0f;
    sortie_.gainCourant = 0.0f;
    demandeRestart = 0;

    fifo_.Init(longueurTrame);
    sortie_.clearDc();
    pret = 1;
    chgtFreqLocked(fs);
}

void CAlgoVarn::Fin()
{
    std::lock_guard<std::mutex> guard(engineLock_);
    pret = 0;
    fifo_.Fin();
}

void CAlgoVarn::ChgtFreq(float fs)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    chgtFreqLocked(fs);
}

void CAlgoVarn::chgtFreqLocked(float fs)
{
    frequenceEchantillonnage = fs;
    // Samples per millisecond, for example 48 at 48000 Hz.
    frequenceMs = fs * 0.001f;
    periode = 1.0f / fs;
    demiPeriode = static_cast<double>(0.5f * periode);
    demiPeriodeCarre = demiPeriode * demiPeriode;
    sortie_.ChgtFreq(fs);
    // The drive and balance coefficients step once per frame (step longueurTrame), the stick ones
    // once per sample (step 1).
    coeffDrive = smoothingCoefficient(frequenceMs, static_cast<double>(sortie_.tempsGain), longueurTrame);
    coeffBalance = smoothingCoefficient(frequenceMs, static_cast<double>(kBalanceTimeMs), longueurTrame);
    coeffStickLent = smoothingCoefficient(frequenceMs, static_cast<double>(kStickSlowTimeMs), 1);
    coeffStickRapide = smoothingCoefficient(frequenceMs, static_cast<double>(kStickFastTimeMs), 1);
}

// Examples: note 60 with on 1 gives 60, note 200 gives 127, note 60 with on 0 or 2 gives −60, and
// note −1 gives −1.
int32_t CAlgoVarn::codeNote(int32_t note, int32_t on) noexcept
{
    if (on == 1)
        return std::clamp(note, 0, 127);
    return note == -1 ? -1 : -note;
}

stNote CAlgoVarn::decodeNote(int32_t code, int32_t velocity, int32_t channel) noexcept
{
    if (code > 0)
        return stNote{code, 1, velocity, channel};
    if (code == -1)
        return stNote{-1, 0, velocity, channel};
    return stNote{-code, 0, velocity, channel};
}

void CAlgoVarn::TraitementNoteMidi(int32_t note, int32_t on, int32_t velocity, int32_t channel) noexcept
{
    std::lock_guard<std::mutex> guard(engineLock_);
    // Intended: the writer does not check for overflow; 64 pending events wrap over the oldest.
    numeroNote[indexEcritureNote] = codeNote(note, on);
    velociteNote[indexEcritureNote] = velocity;
    canalNote[indexEcritureNote] = channel;
    // The write index wraps modulo 64 and is shared with the reader in Synthese.
    indexEcritureNote = (indexEcritureNote + 1) % kNoteRingSize;
}

// Bypass copies all n samples and returns n. Rendering returns only min(n, longueurTrame), so the
// caller must call again for the rest. With one output the right pointer is passed as null, so the
// DC removal and the gain skip it.
int32_t CAlgoVarn::Replace(const float* inL, const float* inR, float* outL, float* outR, int32_t n,
                           int32_t nIn, int32_t nOut) noexcept
{
    std::lock_guard<std::mutex> guard(engineLock_);
    if (!pret)
    {
        clear(outL, n);
        clear(outR, n);
        return n;
    }
    if (byPass)
    {
        if (inL)
            std::copy_n(inL, n, outL);
        else
            clear(outL, n);
        if (nOut == 2 && outR)
        {
            if (nIn == 2 && inR)
                std::copy_n(inR, n, outR);
            else
                clear(outR, n);
        }
        return n;
    }
    const int32_t m = std::min(n, longueurTrame);
    float* right = nOut == 2 ? outR : nullptr;
    Traitement(outL, right, m);
    sortie_.applyGain(outL, right, m);
    return m;
}

void CAlgoVarn::Traitement(float* outL, float* outR, int32_t m) noexcept
{
    fifo_.Lecture(outL, outR, m, &CAlgoVarn::renderFrame, this);
    sortie_.blockDc(outL, m, 0);
    if (outR)
        sortie_.blockDc(outR, m, 1);
}

void CAlgoVarn::renderFrame(void* self, float* L, float* R) noexcept
{
    static_cast<CAlgoVarn*>(self)->Synthese(L, R);
}

void CAlgoVarn::Synthese(float* L, float* R) noexcept
{
    // The modulo difference counts the events pending. Each is decoded, marks the keyboard change
    // and is consumed until the indices meet.
    while ((indexEcritureNote - indexLectureNote + kNoteRingSize) % kNoteRingSize > 0)
    {
        const stNote event = decodeNote(numeroNote[indexLectureNote], velociteNote[indexLectureNote],
                                        canalNote[indexLectureNote]);
        (void)event; // the keyboard manager takes it here once voices exist
        clavierGUIChange = 1;
        indexLectureNote = (indexLectureNote + 1) % kNoteRingSize;
    }
    // The restart runs after the ring is drained, at the start of the frame.
    if (demandeRestart)
        restartLocked();

    // The stereo field writes the mix of the active voices here; with no voice sounding the frame is silent.
    std::fill_n(L, longueurTrame, 0.0f);
    if (R)
        std::fill_n(R, longueurTrame, 0.0f);
}

float CAlgoVarn::GetDelay() const
{
    std::lock_guard<std::mutex> guard(engineLock_);
    // A frame of 44 samples at 44.1 samples per ms gives about 0.998 ms.
    return static_cast<float>(longueurTrame) / frequenceMs;
}

void CAlgoVarn::SetGainOut(float gain, float, float)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    sortie_.gainCible = gain;
}

void CAlgoVarn::SetByPass(int32_t on)
{
    std::lock_guard<std::mutex> guard(engineLock_);
    byPass = on;
}

void CAlgoVarn::DemandeRestart()
{
    std::lock_guard<std::mutex> guard(engineLock_);
    demandeRestart = 1;
}

void CAlgoVarn::Restart()
{
    std::lock_guard<std::mutex> guard(engineLock_);
    restartLocked();
}

void CAlgoVarn::restartLocked() noexcept
{
    // The voices, effects, equaliser and keyboard allocation restart here as they join the engine.
    demandeRestart = 0;
}

int32_t CAlgoVarn::IsGUIClavierChanged()
{
    std::lock_guard<std::mutex> guard(engineLock_);
    const int32_t changed = clavierGUIChange;
    clavierGUIChange = 0;
    return changed;
}

bool CAlgoVarn::isReady() const
{
    std::lock_guard<std::mutex> guard(engineLock_);
    return pret != 0;
}

int32_t CAlgoVarn::pendingNotes() const
{
    std::lock_guard<std::mutex> guard(engineLock_);
    return (indexEcritureNote - indexLectureNote + kNoteRingSize) % kNoteRingSize;
}

float CAlgoVarn::sampleRate() const
{
    std::lock_guard<std::mutex> guard(engineLock_);
    return frequenceEchantillonnage;
}

float CAlgoVarn::outputGain() const
{
    std::lock_guard<std::mutex> guard(engineLock_);
    return sortie_.gainCourant;
}

} // namespace velto
