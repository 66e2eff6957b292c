// DenormalScope — flush-to-zero and denormals-are-zero for the duration of one processing call: the audio
// path then never runs slow subnormal arithmetic, whatever values its recursions decay to. The mode of the
// host's thread is restored when the scope ends, so the host's own arithmetic is never changed behind its
// back.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace velto
{

class DenormalScope
{
public:
    DenormalScope() noexcept : saved_(read()) { write(saved_ | kFlushBits); }
    ~DenormalScope() { write(saved_); }
    DenormalScope(const DenormalScope&) = delete;
    DenormalScope& operator=(const DenormalScope&) = delete;

private:
#if defined(__x86_64__) || defined(__i386__)
    static constexpr uint64_t kFlushBits = 0x8040; // MXCSR flush-to-zero and denormals-are-zero
    static uint64_t read() noexcept
    {
        return _mm_getcsr();
    }
    static void write(uint64_t mode) noexcept
    {
        _mm_setcsr(static_cast<unsigned>(mode));
    }
#elif defined(__aarch64__)
    static constexpr uint64_t kFlushBits = uint64_t{1} << 24; // FPCR.FZ
    static uint64_t read() noexcept
    {
        uint64_t mode = 0;
        __asm__ __volatile__("mrs %0, fpcr" : "=r"(mode));
        return mode;
    }
    static void write(uint64_t mode) noexcept
    {
        __asm__ __volatile__("msr fpcr, %0" : : "r"(mode));
    }
#else
    static constexpr uint64_t kFlushBits = 0; // no flush mode known here: the explicit flushes still apply
    static uint64_t read() noexcept
    {
        return 0;
    }
    static void write(uint64_t) noexcept {}
#endif

    uint64_t saved_;
};

} // namespace velto
