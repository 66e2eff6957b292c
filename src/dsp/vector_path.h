// VectorPath — the instruction sets that lane-parallel DSP loops can be built for, and the widest one this
// machine runs. Every path gives the same bits; only the speed differs.
#pragma once

namespace velto
{

enum class VectorPath
{
    Baseline, // the build's own instruction set: SSE2 on x86-64
    Avx2,     // 256-bit vectors, on x86-64 processors that have them
};

/// The widest path this processor runs, found once when the module loads. [any]
VectorPath widestVectorPath() noexcept;
/// Whether this processor runs `path`. [any]
bool vectorPathAvailable(VectorPath path) noexcept;

} // namespace velto
