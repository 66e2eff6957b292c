// CSeqPolyphoniqueSX — a four-voice, 128-step pitch sequencer that records pitch, velocity and triggers from
// control inputs (in real time or step by step, growing the sequence and tying held notes) and plays back per
// voice a pitch, a velocity, a trigger and a gate; sequences transpose, rotate and erase per voice or step.
//
// Threads: nothing holds this module in the instrument; run on its own, every call comes from the thread that
// renders audio. It takes no lock. Per block: TraitementHorloge, then TraitementPlayRec.
#pragma once

#include "dsp/exchange.h"
#include "dsp/ports.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

// Copies are refused, so each instance owns its own step arrays, per-voice exchange records and
// input ports. The header states one order per block: TraitementHorloge first, then
// TraitementPlayRec.
class CSeqPolyphoniqueSX
{
public:
    // Steps per voice. It sizes the last dimension of steps_, and validIndex accepts 0 to 127, so
    // any step number a caller passes must pass that check before data or dataAt use it.
    static constexpr int32_t kNbrPas = 128;
    // Voices. It sizes voices_ and the middle dimension of steps_, and validVoice accepts 0 to 3.
    static constexpr int32_t kNbrVoies = 4;
    // Input ports.
    static constexpr int32_t kPortPitch = 1;    // record pitch, bipolar
    static constexpr int32_t kPortVelocite = 2; // record velocity, bipolar
    static constexpr int32_t kPortTrigger = 3;  // record trigger
    // Ports 1 to 7 are the numbers that ConnectionEntree, AmountConnectionEntree and
    // DeconnectionEntree take: first the three record inputs, then play, hold, reset and clock.
    static constexpr int32_t kPortPlay = 4;
    static constexpr int32_t kPortHold = 5;
    static constexpr int32_t kPortReset = 6;
    static constexpr int32_t kPortHorloge = 7;
    // Outputs (with a voice 0..3).
    static constexpr int32_t kSortieTrigger = 8;
    static constexpr int32_t kSortieGate = 9;
    static constexpr int32_t kSortiePitch = 10;
    static constexpr int32_t kSortieVelocite = 11;
    // Step data arrays.
    static constexpr int32_t kDataPitch = 0;
    static constexpr int32_t kDataVelocite = 1;
    static constexpr int32_t kDataGate = 2;
    // Directions.
    static constexpr int32_t kArriere = 1;
    static constexpr int32_t kAvantUneFois = 2;

    CSeqPolyphoniqueSX();
    ~CSeqPolyphoniqueSX();
    CSeqPolyphoniqueSX(const CSeqPolyphoniqueSX&) = delete;
    CSeqPolyphoniqueSX& operator=(const CSeqPolyphoniqueSX&) = delete;

    /// Lifecycle; Init always answers 0. [control]
    int32_t Init(float sampleRate, int32_t blockLength);
    void ChgtFreq(float sampleRate) noexcept;
    void Fin() noexcept;
    // Returns the on_ flag. It is tagged as callable from any thread.
    int32_t OnOff() const noexcept { return on_; } // [any]

    /// Clock part, then play and record part of one block. [audio]
    void TraitementHorloge() noexcept;
    void TraitementPlayRec(float offset) noexcept;

    /// Settings and sequence edits. [control]
    void SetFreqClck(float rate, int32_t stepCount, int32_t clockMode, int32_t sync, double syncFactor,
                     float tempo) noexcept;
    void InitSustainTime(float f0, float f1, float f2, float f3) noexcept;
    void SetSustainTime(float f0, float f1, float f2, float f3) noexcept;
    void SetNbrClck(int32_t count) noexcept;
    void SetTypeGestionNbrClock(int32_t mode) noexcept { stepRecordMode_ = mode; }
    void StepByStep(int32_t mode) noexcept;
    void SetEraseVoice(int32_t mode) noexcept;
    // Takes eight selectors, but only the first four carry voice names, matching kNbrVoies; the
    // last four are named unused.
    void SelectVoie(int32_t v0, int32_t v1, int32_t v2, int32_t v3, int32_t unused4, int32_t unused5,
                    int32_t unused6, int32_t unused7) noexcept;
    // Stores the voice as given, without validVoice, so -1 (the initial value of recordVoice_) or
    // any other number can be stored.
    void SelectVoiceRec(int32_t voice) noexcept { recordVoice_ = voice; }
    void Play(int32_t on) noexcept;
    void ReStart() noexcept;
    int32_t IsRecorded(int32_t voice) const noexcept;
    void SetHorloge(int32_t on) noexcept;
    void SetTriggPlay(int32_t mode) noexcept { triggerPlay_ = mode; }
    void SetReverse(int32_t direction) noexcept;
    void TransposeSeq(int32_t semitones) noexcept;
    void DecalSeq(int32_t shift) noexcept;
    int32_t IsTrigg(int32_t voice) noexcept;
    int32_t IsTriggCmd(int32_t voice) const noexcept;
    void SetKeybConnecte(int32_t on) noexcept;
    // Only raises resetRequest_; the reset itself is left to the code that reads that flag.
    void SetReset() noexcept { resetRequest_ = 1; }
    void SetVelocitePositive(int32_t on) noexcept { velocityPositive_ = on; }
    void SetTuned(int32_t on) noexcept { tuned_ = on; }
    void NextStep(int32_t back) noexcept;
    // Any nonzero argument returns stepCount_ and zero returns stepIndex_; for example
    // GetCompteur(1) gives the count and GetCompteur(0) gives the current step.
    int32_t GetCompteur(int32_t which) const noexcept { return which != 0 ? stepCount_ : stepIndex_; }
    void SetCompteur(int32_t step) noexcept;
    int32_t GetPasSuivant(int32_t which) noexcept;
    int32_t IsRunning() const noexcept;
    void SetAttackReleaseSequenceur(float attackMs, float releaseMs) noexcept;
    void SetData(int32_t array, int32_t voice, const float* data) noexcept;
    void GetData(int32_t array, int32_t voice, float* data) const noexcept;
    void ReInitTrigg() noexcept;

    /// Patching: inputs 1..7; outputs 8..11 of voices 0..3. [control]
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;
    stEchangeAudio* GetStructureEchangeSortie(int32_t port, int32_t voice) noexcept;
    void LibereStructureEchangeSortie(int32_t port, int32_t voice) noexcept;

    static int64_t instanceCount() noexcept;

private:
    using Port = InputPort<16>;
    // An exchange record with a sample buffer held beside it. Each Voice has four of them, one per
    // output kind.
    struct Output
    {
        stEchangeAudio record;
        std::vector<float> buffer;
    };
    // Per-voice state, kept in voices_ and indexed by the same voice number as the middle
    // dimension of steps_.
    struct Voice
    {
        float pitchTarget = 0.0f;
        float velocityTarget = 0.0f;
        int32_t gateFlag = 0;
        int32_t trigger = 0;
        float smoothedPitch = 0.0f;
        float smoothedVelocity = 0.0f;
        int32_t gateLeft = 0;
        float sustainSeconds = 0.0f;
        int32_t sustainSamples = 0;
        float sustainFraction = 1.0f;
        int32_t selected = 0;
        int32_t cleared = 0;
        int32_t recorded = 0;
        float recTrigger = 0.0f;
        float recPitch = 0.0f;
        float recVelocity = 0.0f;
        int32_t recPitchChanged = 0;
        int32_t pitchUsers = 0;
        int32_t velocityUsers = 0;
        Output pitchOut;
        Output velocityOut;
        Output triggerOut;
        Output gateOut;
    };

    Port* port(int32_t number) noexcept;
    void TraitementModulation() noexcept;
    void GestionSequenceurHorloge() noexcept;
    void GestionSequenceurPlayRec() noexcept;
    void GestionVoieRec(int32_t v) noexcept;
    void GestionVoiePlay(int32_t v) noexcept;
    void silence(int32_t v, bool holdPitch, bool clearGateCount) noexcept;
    void eraseStep(int32_t v, int32_t step) noexcept;
    // There is no bounds check: std::array's operator[] is unchecked and a negative int becomes a
    // huge size_t. The array index must be 0 to 2, and v and step must pass validVoice and
    // validIndex first.
    float& data(int32_t array, int32_t v, int32_t step) noexcept
    {
        return steps_[static_cast<size_t>(array)][static_cast<size_t>(v)][static_cast<size_t>(step)];
    }
    // Same indexing and preconditions as data, but const, and it returns a copy.
    float dataAt(int32_t array, int32_t v, int32_t step) const noexcept
    {
        return steps_[static_cast<size_t>(array)][static_cast<size_t>(v)][static_cast<size_t>(step)];
    }
    static bool validVoice(int32_t v) noexcept { return v >= 0 && v < kNbrVoies; }
    static bool validIndex(int32_t step) noexcept { return step >= 0 && step < kNbrPas; }
    // True only when both keyboard_ and stepRecordMode_ are nonzero. SetTypeGestionNbrClock writes
    // stepRecordMode_ directly.
    bool keyboardStepRecord() const noexcept { return keyboard_ != 0 && stepRecordMode_ != 0; }

    // Samples per millisecond. The default matches sampleRate_ / 1000 (44100 / 1000 = 44.1), so
    // the two agree before Init runs.
    float samplesPerMs_ = 44.1f;
    float sampleRate_ = 44100.0f;
    int32_t blockLength_ = 0;
    int32_t stepIndex_ = 0;
    double clockRate_ = 1.0;
    double clockPeriod_ = 1.0;
    double baseClockRate_ = 1.0;
    int32_t halfStep_ = 0;
    double phase_ = 0.0;
    int32_t stepCount_ = 0;
    int32_t stepRecordMode_ = 0;
    int32_t run_ = 1;
    int32_t triggerPlay_ = 0;
    int32_t playPulse_ = 0;
    int32_t hold_ = 0;
    int32_t startRequest_ = 1;
    float lastHold_ = 0.0f;
    int32_t resetRequest_ = 0;
    int32_t direction_ = 0;
    int32_t clockMode_ = 0;
    int32_t advance_ = 0;
    int32_t stepHappened_ = 0;
    float lastClock_ = 0.0f;
    int32_t nextRequest_ = 0;
    int32_t previousRequest_ = 0;
    float outputEnable_ = 0.0f;
    int32_t keyboard_ = 0;
    int32_t triggerReceived_ = 0;
    int32_t play_ = 0;
    int32_t velocityPositive_ = 0;
    int32_t samplesPerStepPlusOne_ = 0;
    float offset_ = 0.0f;
    int32_t tuned_ = 0;
    float attackMs_ = 5.0f;
    float releaseMs_ = 10.0f;
    std::array<float, 4> attackReleaseCoeffs_{}; // stored for callers; processing does not read them
    int32_t stepChange_ = 0;
    // Stays -1 until SelectVoiceRec is called, and validVoice rejects -1.
    int32_t recordVoice_ = -1;
    // Indexed [array][voice][step], giving 3 x 4 x 128 = 1536 floats. They are zeroed by
    // value-initialization and held inline in the object.
    std::array<std::array<std::array<float, kNbrPas>, kNbrVoies>, 3> steps_{};
    // Value-initialization applies the member defaults of Voice to each of the four entries.
    std::array<Voice, kNbrVoies> voices_{};
    float velocityCoeff_ = 0.0f;
    float pitchCoeff_ = 0.0f;
    float glideMs_ = 0.001f;
    float pitchLevel_ = 1.0f;
    float velocityLevel_ = 1.0f;
    int32_t on_ = 0;
    int32_t wasOn_ = 0;
    int32_t users_ = 0;
    Port pitchPort_;
    Port velocityPort_;
    Port triggerPort_;
    std::vector<float> silentBuffer_;
    stEchangeAudio silent_;
    Port playPort_;
    Port holdPort_;
    Port resetPort_;
    Port clockPort_;
};

} // namespace velto
