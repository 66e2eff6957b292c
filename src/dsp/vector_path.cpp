// VectorPath — the processor's widest lane path, asked once at load time so that the audio thread only reads
// a constant.
#include "dsp/vector_path.h"

namespace velto
{

namespace
{

bool hasAvx2() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

const bool sAvx2 = hasAvx2();

} // namespace

VectorPath widestVectorPath() noexcept
{
    return sAvx2 ? VectorPath::Avx2 : VectorPath::Baseline;
}

bool vectorPathAvailable(VectorPath path) noexcept
{
    return path == VectorPath::Baseline || sAvx2;
}

} // namespace velto
