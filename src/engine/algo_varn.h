// CAlgoVarn — the synthesis engine: note ring, frame pipeline and output stage, rendered in frames of 44
// samples and served to the plug-in one sub-block at a time.
//
// Threads: the engine is the one boundary between the audio thread and the control threads. Every public
// operation takes the engine lock for its own duration: Replace holds it for one sub-block on the audio
// thread, TraitementNoteMidi for one ring write, and every control call (Init, Fin, ChgtFreq, setters,
// Restart) for that call alone. So the audio thread never sees a half-made change and never reads memory
// that another thread is freeing; no operation holds the lock while calling out of the engine.
#pragma once

#include "dsp/constants.h"
#include "engine/frame_fifo.h"
#include "engine/note.h"
#include "engine/output_stage.h"

#include <cstdint>
#include <mutex>

namespace velto
{

inline constexpr int32_t kNoteRingSize = 64;

class CAlgoVarn
{
public:
    CAlgoVarn() = default;
    CAlgoVarn(const CAlgoVarn&) = delete;
    CAlgoVarn& operator=(const CAlgoVarn&) = delete;

    /// Allocates and clears everything for sample rate fs; ready afterwards. [control]
    void Init(float fs);
    /// Not ready, buffers freed; safe twice. [control]
    void Fin();
    /// Follows a new sample rate; states are kept. [control]
    void ChgtFreq(float fs);

    /// Writes one note event into the ring; on exactly 1 is a note on, note -1 means every note. [audio]
    void TraitementNoteMidi(int32_t note, int32_t on, int32_t velocity, int32_t channel) noexcept;

    /// Renders min(n, frame length) samples into outL (and outR when nOut is 2) and returns that count;
    /// silence for n samples while not ready. Inputs are only read in bypass. [audio]
    int32_t Replace(const float* inL, const float* inR, float* outL, float* outR, int32_t n, int32_t nIn,
                    int32_t nOut) noexcept;

    int32_t RetourneLongueurTrame() const noexcept { return longueurTrame; } // [any]
    /// Processing latency in milliseconds: one frame. [control]
    float GetDelay() const;
    /// Target of the smoothed output gain; the other two arguments are not used. [control]
    void SetGainOut(float gain, float, float);
    /// 1 copies the inputs to the outputs instead of synthesising. [control]
    void SetByPass(int32_t on);
    /// Asks for a restart at the start of the next frame. [control]
    void DemandeRestart();
    /// Clears the rendering states now; patch, setter states and the output gain stay. [control]
    void Restart();
    /// The engine's share of the editor idle: nothing to do. [control]
    void IdleFonction() {}
    /// 1 when a note event reached the keyboards since the last call; clears it. [control]
    int32_t IsGUIClavierChanged();

    /// The ring code of a note event: on exactly 1 stores the note clamped to 0..127, otherwise -note, with
    /// -1 kept as -1 (every note). [any]
    static int32_t codeNote(int32_t note, int32_t on) noexcept;
    /// The event a ring code stands for: above 0 a note on, -1 every note off, anything else note off of
    /// -code (so a note on of note 0 arrives as a note off of note 0). [any]
    static stNote decodeNote(int32_t code, int32_t velocity, int32_t channel) noexcept;

    // Read access for the plug-in and tests. [control]
    bool isReady() const;
    int32_t pendingNotes() const;
    float sampleRate() const;
    float outputGain() const;

private:
    void initLocked(float fs);
    void chgtFreqLocked(float fs);
    void restartLocked() noexcept;
    /// One frame into L and R (R null for mono). [audio]
    void Synthese(float* L, float* R) noexcept;
    void Traitement(float* outL, float* outR, int32_t m) noexcept;
    static void renderFrame(void* self, float* L, float* R) noexcept;

    mutable std::mutex engineLock_;

    // Note ring: channel, signed note code and velocity of each pending event.
    int32_t canalNote[kNoteRingSize] = {};
    int32_t numeroNote[kNoteRingSize] = {};
    int32_t velociteNote[kNoteRingSize] = {};
    int32_t indexEcritureNote = 0;
    int32_t indexLectureNote = 0;
    int32_t clavierGUIChange = 0;

    float frequenceEchantillonnage = 44100.0f;
    float frequenceMs = 44.1f;
    float periode = 1.0f / 44100.0f;
    double demiPeriode = 0.0;
    double demiPeriodeCarre = 0.0;
    int32_t byPass = 0;
    int32_t longueurTrame = kFrameLength;
    int32_t pret = 0;
    int32_t demandeRestart = 0;

    // Per-frame and per-sample coefficients that the control smoothing, the stick and the overdrive use.
    float coeffDrive = 0.0f;
    float coeffBalance = 0.0f;
    float coeffStickLent = 0.0f;
    float coeffStickRapide = 0.0f;

    FrameFifo fifo_;
    OutputStage sortie_;
};

} // namespace velto
