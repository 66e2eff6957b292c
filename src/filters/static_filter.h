// CFiltreStatique — a voice module around one biquad filter: it sums its patched audio input into a frame,
// filters the frame with a high shelf, a low shelf or a 12 or 6 dB low-pass and offers it as its output.
//
// Threads: lifecycle, patching and setters run where the engine serialises them against Traitement.
#pragma once

#include "dsp/exchange.h"
#include "dsp/ports.h"
#include "filters/biquad_filter.h"

#include <cstdint>
#include <vector>

namespace velto
{

class CFiltreStatique
{
public:
    static constexpr int32_t kPortAudio = 0;
    static constexpr int32_t kCapaciteAudio = 2; // so at most one live connection

    CFiltreStatique();  // [control]
    ~CFiltreStatique(); // [control]
    CFiltreStatique(const CFiltreStatique&) = delete;
    CFiltreStatique& operator=(const CFiltreStatique&) = delete;

    /// Allocates the buffers and sets the filter up as a 2 kHz, 0 dB high shelf. Returns 0, or 1 when the
    /// buffers cannot be obtained. [control]
    int32_t Init(float freqEch, int32_t tailleTrame);
    void ChgtFreq(float freqEch) noexcept; // [control]
    void Fin() noexcept;                   // [control]

    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept; // [control]
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t ignored,
                                float amount) noexcept;         // [control]
    void DeconnectionEntree(int32_t port, int32_t id) noexcept; // [control]
    stEchangeAudio* GetStructureEchangeSortie() noexcept;       // [control]
    void LibereStructureEchangeSortie() noexcept;               // [control]

    int32_t OnOff() const noexcept { return users_.inUse; } // [audio]
    void Actif(int32_t a) noexcept;                         // [control]
    /// Clears the filter's memory and the output, and snaps the input amounts. [control]
    void Restart() noexcept;

    /// Response: type 0 high shelf, 1 low-pass 12 dB, 2 low shelf, any other low-pass 6 dB. [control]
    void SetFiltre(float frequence, float q, float gain, int32_t type) noexcept;

    /// One frame. [audio]
    void Traitement() noexcept;

    static int64_t NombreInstances() noexcept;

    // Read by the tests.
    const CFiltrage12dB& filtre() const noexcept { return FiltreInterne; }
    int32_t NbrEntreeAudio = 0;

private:
    void zeroOutput() noexcept;

    float FreqEchMs = 44.1f;
    float FreqEch = 44100.0f;
    int32_t TailleTrame = 0;
    stEntree EntreeAudio[kCapaciteAudio] = {};
    stEchangeAudio SortieNeutre{};
    float CoeffLissage2ms = 0.0f;
    float CoeffLissage10ms = 0.0f;
    float CoeffLissageTrame10ms = 0.0f;
    int32_t FlagActif = 0;
    OutputUsers users_; // holders of the output (FlagOn, FlagEffacement, NbrUtilisateurs)
    stEchangeAudio StructureEchangeSortie{};
    std::vector<float> BufferSortie;
    std::vector<float> BufferNeutre;
    CFiltrage12dB FiltreInterne;
};

} // namespace velto
