// ChannelBank — the layout every N-channel mixer of the amplifier family shares: per channel an audio port, a
// level-modulation port, a level and a buffer; a master-modulation port; the master and output levels; and
// the patching, activity and level-smoothing steps that do not depend on how a channel is shaped.
//
// Ports: channel modulation c at c, master modulation at N, channel audio c at N + 1 + c.
// SetVolume: channel c at c, the master level at 6, the output level at 7.
#pragma once

#include "dsp/signal_utils.h"
#include "modules/vca_core.h"

#include <array>
#include <cstdint>
#include <vector>

namespace velto
{

template <int32_t N> class ChannelBank : public VcaCore
{
    static_assert(N >= 1 && N <= 6, "SetVolume keeps indices 6 and 7 for the master and output levels");

public:
    static constexpr int32_t kChannels = N;
    static constexpr int32_t kPortModulationMaster = N;
    static constexpr int32_t kPortAudio0 = N + 1;
    static constexpr int32_t kVolumeMaster = 6;
    static constexpr int32_t kVolumeSortie = 7;

    /// Patching. [control, apart from a running frame]
    int32_t ConnectionEntree(int32_t number, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                             int32_t additif) noexcept
    {
        Port* p = port(number);
        return p != nullptr ? p->connect(source, id, bipolaire, additif) : 0;
    }
    void AmountConnectionEntree(int32_t id, int32_t number, int32_t /*unused*/, float amount) noexcept
    {
        if (Port* p = port(number))
            p->setAmount(id, amount);
    }
    void DeconnectionEntree(int32_t number, int32_t id) noexcept
    {
        if (Port* p = port(number))
            p->disconnect(id);
    }

    /// Activity: the voice switches the mixer with Actif. [control]
    void InitActifOnOf(int32_t /*unused*/, int32_t value) noexcept
    {
        if (!activityTransition(value))
            return;
        for (int32_t c = 0; c < N; ++c)
        {
            EntreeAudio[c].snap();
            EntreeModulationVoie[c].snap();
            VolumeVoieLisse[c] = VolumeVoie[c];
        }
        VolumeMasterLisse = VolumeMaster;
        // Intended: the output level is never smoothed; a new value is taken only here, at activation.
        VolumeSortieLisse = VolumeSortie;
    }
    void Actif(int32_t value) noexcept
    {
        InitActifOnOf(0, value);
        FlagActif = value;
    }
    void ForceOnOf(int32_t value) noexcept
    {
        InitActifOnOf(0, value);
        FlagForce = value;
    }

    /// Settings. [control]
    void SetVolume(float level, int32_t index) noexcept
    {
        if (index >= 0 && index < N)
            VolumeVoie[static_cast<size_t>(index)] = level;
        else if (index == kVolumeMaster)
            VolumeMaster = level;
        else if (index == kVolumeSortie)
            VolumeSortie = level;
    }
    /// While 0 the master-modulation port is not read and keeps its last flag and buffer.
    void SetGeneral(int32_t flag) noexcept { FlagGeneral = flag; }

protected:
    using Port = InputPort<kPortCapacity>;

    ChannelBank()
    {
        for (int32_t c = 0; c < N; ++c)
        {
            EntreeModulationVoie[c].clear(&SortieNeutre);
            EntreeAudio[c].clear(&SortieNeutre);
        }
        EntreeModulationMaster.clear(&SortieNeutre);
    }
    ~ChannelBank() = default;

    void initBank(float sampleRate, int32_t frameLength, int32_t outputFormat)
    {
        initCore(sampleRate, frameLength, outputFormat);
        for (int32_t c = 0; c < N; ++c)
        {
            EntreeModulationVoie[c].clear(&SortieNeutre);
            EntreeAudio[c].clear(&SortieNeutre);
            BufferVoie[c].assign(frame(), 0.0f);
        }
        EntreeModulationMaster.clear(&SortieNeutre);
        for (std::vector<float>& buffer : BufferModulation)
            buffer.assign(frame(), 0.0f);
        FlagVoieActive = {};
        VolumeVoie.fill(1.0f);
        VolumeVoieLisse.fill(1.0f);
        VolumeMaster = VolumeMasterLisse = 1.0f;
        VolumeSortie = VolumeSortieLisse = 1.0f;
        FlagGeneral = 1;
        FlagModulation = {};
        EtatModulation = {};
    }
    void finBank() noexcept
    {
        finCore();
        for (std::vector<float>& buffer : BufferVoie)
            buffer = {};
        for (std::vector<float>& buffer : BufferModulation)
            buffer = {};
    }

    /// The stopped module clears its channel flags and buffers once.
    void clearOnce() noexcept
    {
        if (users_.everUsed != 1)
            return;
        FlagVoieActive = {};
        users_.everUsed = 0;
        clear(BufferSortie);
        for (std::vector<float>& buffer : BufferModulation)
            clear(buffer);
    }
    /// Channel and master levels move once per frame toward their targets times Reglage, then are flushed.
    void smoothLevels() noexcept
    {
        const float kT = CoeffLissageTrame10ms;
        for (int32_t c = 0; c < N; ++c)
            VolumeVoieLisse[c] += kT * (VolumeVoie[c] * Reglage - VolumeVoieLisse[c]);
        VolumeMasterLisse += kT * (VolumeMaster * Reglage - VolumeMasterLisse);
        for (float& level : VolumeVoieLisse)
            FlushDenormalFloat(&level);
        FlushDenormalFloat(&VolumeMasterLisse);
    }
    /// A channel that lost its last audio connection is silenced once.
    void silenceChannel(int32_t c) noexcept
    {
        if (FlagVoieActive[c] == 1)
        {
            FlagVoieActive[c] = 0;
            clear(BufferVoie[c]);
        }
    }
    /// Calls read(count, list, flag, state, buffer) for each channel-modulation port, then for the master
    /// port while FlagGeneral is 1.
    template <class Reader> void readModulationPorts(Reader read) noexcept
    {
        for (int32_t c = 0; c < N; ++c)
            read(&EntreeModulationVoie[c].count, EntreeModulationVoie[c].entries.data(), &FlagModulation[c],
                 &EtatModulation[c], BufferModulation[c].data());
        if (FlagGeneral == 1)
            read(&EntreeModulationMaster.count, EntreeModulationMaster.entries.data(), &FlagModulation[N],
                 &EtatModulation[N], BufferModulation[N].data());
    }

    Port* port(int32_t number) noexcept
    {
        if (number >= 0 && number < N)
            return &EntreeModulationVoie[static_cast<size_t>(number)];
        if (number == kPortModulationMaster)
            return &EntreeModulationMaster;
        if (number >= kPortAudio0 && number < kPortAudio0 + N)
            return &EntreeAudio[static_cast<size_t>(number - kPortAudio0)];
        return nullptr;
    }

    std::array<Port, N> EntreeModulationVoie;
    Port EntreeModulationMaster;
    std::array<Port, N> EntreeAudio;
    std::array<std::vector<float>, N> BufferVoie;
    std::array<int32_t, N> FlagVoieActive{};
    std::array<float, N> VolumeVoie{};
    std::array<float, N> VolumeVoieLisse{};
    float VolumeMaster = 1.0f;
    float VolumeMasterLisse = 1.0f;
    float VolumeSortie = 1.0f;
    float VolumeSortieLisse = 1.0f;
    int32_t FlagGeneral = 1;
    // One set per modulation port: the N channel ports, then the master port.
    std::array<std::vector<float>, N + 1> BufferModulation;
    std::array<int32_t, N + 1> FlagModulation{};
    std::array<float, N + 1> EtatModulation{};
};

} // namespace velto
