// CVca1 — the voice's single-channel output amplifier: one audio port, channel and master level modulation,
// and three level stages in series (channel, master, output).
#pragma once

#include "modules/vca_core.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

class CVca1 : public VcaCore
{
public:
    static constexpr int32_t kPortModulationVoie = 0;
    static constexpr int32_t kPortModulationMaster = 1;
    static constexpr int32_t kPortAudio = 2;
    // SetVolume indices.
    static constexpr int32_t kVolumeVoie = 0;
    static constexpr int32_t kVolumeMaster = 6;
    static constexpr int32_t kVolumeSortie = 7;

    CVca1();
    ~CVca1();

    /// Lifecycle. [control]
    int32_t Init(float sampleRate, int32_t frameLength);
    void Fin() noexcept;

    /// Patching, ports 0 to 2. [control, apart from a running frame]
    int32_t ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept;
    void AmountConnectionEntree(int32_t id, int32_t port, int32_t unused, float amount) noexcept;
    void DeconnectionEntree(int32_t port, int32_t id) noexcept;

    /// Activity: the voice switches the amplifier with Actif. [control]
    void Actif(int32_t value) noexcept;
    void ForceOnOf(int32_t value) noexcept;
    void InitActifOnOf(int32_t unused, int32_t value) noexcept;

    /// Settings. [control]
    void SetVolume(float level, int32_t index) noexcept;
    void SetVersion(int32_t version) noexcept { Version = version; }
    /// The next per-frame modulation value is taken at once instead of glided to.
    void ReinitLissageLent() noexcept { FlagReinitLissage = 1; }

    /// One frame. [audio]
    void Traitement() noexcept;
    void TraitementModulation() noexcept;
    /// Both readers of this amplifier are the mixed reader, whatever the Version.
    void Modulation(int32_t* count, stEntree* list, int32_t* flag, float* state, float* buffer) noexcept;
    void ModulationMultiplicative(int32_t* count, stEntree* list, int32_t* flag, float* state,
                                  float* buffer) noexcept;
    void ModulationAdditive(int32_t* count, stEntree* list, int32_t* flag, float* state,
                            float* buffer) noexcept;

    static int64_t instanceCount() noexcept;

private:
    using Port = InputPort<kPortCapacity>;
    Port* port(int32_t number) noexcept;
    void applyLevels(int32_t span) noexcept;

    Port EntreeModulationVoie;
    Port EntreeModulationMaster;
    Port EntreeAudio;
    float VolumeVoie = 1.0f;
    float VolumeVoieLisse = 1.0f;
    float VolumeMaster = 1.0f;
    float VolumeMasterLisse = 1.0f;
    float VolumeSortie = 1.0f;
    float VolumeSortieLisse = 1.0f;
    float SommeTrameLisse = 0.0f;
    int32_t FlagReinitLissage = 0;
    std::array<std::vector<float>, 2> BufferModulation;
    std::array<int32_t, 2> FlagModulation{};
    std::array<float, 2> EtatModulation{};
};

} // namespace velto
