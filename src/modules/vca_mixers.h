// CVca3, CVca4, CVca6 — the three-, four- and six-channel mixers: each channel's audio shaped by its level
// law and summed into one output, with a master stage that acts only while its modulation port is patched.
// The voice runs two CVca3; CVca4 and CVca6 complete the family.
#pragma once

#include "modules/vca_channels.h"

#include <cstdint>

namespace velto
{

template <int32_t N> class VcaMixer : public ChannelBank<N>
{
public:
    /// Lifecycle. [control]
    int32_t Init(float sampleRate, int32_t frameLength);
    void Fin() noexcept { this->finBank(); }

    /// Settings. [control]
    /// Version above 1: sum reader, channel law level x max(0, 1 + m); 1: product reader, level x (1 + m);
    /// 0: product reader, level + m.
    void SetVersion(int32_t version) noexcept { this->Version = version; }

    /// One frame. [audio]
    void Traitement() noexcept;
    void TraitementModulation() noexcept;
    /// Sums one channel's audio into `channel` and applies its level law.
    void TraitementUneVoie(int32_t count, stEntree* list, int32_t modulationFlag, float* channel,
                           const float* modulation, float level) noexcept;
    void Modulation(int32_t* count, stEntree* list, int32_t* flag, float* state, float* buffer) noexcept;
    void ModulationMultiplicative(int32_t* count, stEntree* list, int32_t* flag, float* state,
                                  float* buffer) noexcept;
    void ModulationAdditive(int32_t* count, stEntree* list, int32_t* flag, float* state,
                            float* buffer) noexcept;

protected:
    VcaMixer() = default;
    ~VcaMixer() = default;
};

extern template class VcaMixer<3>;
extern template class VcaMixer<4>;
extern template class VcaMixer<6>;

class CVca3 final : public VcaMixer<3>
{
public:
    CVca3();
    ~CVca3();
    static int64_t instanceCount() noexcept;
};

class CVca4 final : public VcaMixer<4>
{
public:
    CVca4();
    ~CVca4();
    static int64_t instanceCount() noexcept;
};

class CVca6 final : public VcaMixer<6>
{
public:
    CVca6();
    ~CVca6();
    static int64_t instanceCount() noexcept;
};

} // namespace velto
