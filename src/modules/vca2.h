// CVca2 — the two-channel mixer of the amplifier family: like the larger mixers, but read by the product
// reader only, with a clamped level law, and keeping per-frame audio at the frame rate when no channel has
// per-sample audio.
#pragma once

#include "modules/vca_channels.h"

#include <array>
#include <cstdint>

namespace velto
{

class CVca2 final : public ChannelBank<2>
{
public:
    CVca2();
    ~CVca2();

    /// Lifecycle. [control]
    int32_t Init(float sampleRate, int32_t frameLength);
    void Fin() noexcept { finBank(); }

    /// Settings. [control]
    /// 2 selects Version 0 with the level factor clamped to 0..1; any other value is stored and leaves the
    /// clamp as it was.
    void SetVersion(int32_t version) noexcept;

    /// One frame. [audio]
    void Traitement() noexcept;
    void TraitementModulation() noexcept;
    /// Sums one channel's audio and applies its level law; `state` is the channel's per-frame glide. Returns
    /// 1 when the channel read at least one per-sample source.
    int32_t TraitementUneVoie(int32_t count, stEntree* list, int32_t modulationFlag, float* channel,
                              const float* modulation, float level, float* state) noexcept;
    /// The product reader, for every port and every Version.
    void Modulation(int32_t* count, stEntree* list, int32_t* flag, float* state, float* buffer) noexcept;

    static int64_t instanceCount() noexcept;

private:
    int32_t FlagBorne = 0;
    std::array<float, 2> SommeTrameLisse{};
};

} // namespace velto
