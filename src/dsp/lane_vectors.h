// Lane vectors — two or four doubles side by side in one compiler vector, for loops that run several voices
// at once; a plain double is the one-lane case of the same helpers. Each lane gets exactly the IEEE operation
// a scalar of the same expression would get (no fused operations: the build keeps -ffp-contract=off), so code
// written on lanes gives the scalar code's bits whichever width runs it: two lanes in an SSE2 register on the
// baseline, four in an AVX2 register inside a function built for AVX2, or one.
//
// The helpers take and return vectors by value and are always inlined into the loop that calls them, so no
// call ever passes a 256-bit vector between functions built for different instruction sets; files that use
// them are built with -Wno-psabi, whose warning is about such calls.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velto::lanes
{

using Double2 = double __attribute__((vector_size(16)));
using Double4 = double __attribute__((vector_size(32)));
using Int2 = int32_t __attribute__((vector_size(8)));
using Int4 = int32_t __attribute__((vector_size(16)));
using Mask2 = decltype(Double2{} < Double2{}); // all ones in a lane where a comparison holds
using Mask4 = decltype(Double4{} < Double4{});

/// Lanes in a vector of doubles (1 for a double).
template <class V> inline constexpr int kWidth = static_cast<int>(sizeof(V) / sizeof(double));
/// What comparing two V gives: a vector of lane masks, or a bool for a double.
template <class V> using MaskOf = decltype(V{} < V{});

template <class V> [[gnu::always_inline]] inline V splat(double v) noexcept
{
    if constexpr (kWidth<V> == 1)
    {
        return v;
    }
    else if constexpr (kWidth<V> == 2)
    {
        return V{v, v};
    }
    else
    {
        return V{v, v, v, v};
    }
}

/// Lane `lane` of v.
template <class V> [[gnu::always_inline]] inline double get(const V& v, int lane) noexcept
{
    if constexpr (kWidth<V> == 1)
    {
        return v;
    }
    else
    {
        return v[lane];
    }
}

template <class V> [[gnu::always_inline]] inline void set(V& v, int lane, double value) noexcept
{
    if constexpr (kWidth<V> == 1)
    {
        v = value;
    }
    else
    {
        v[lane] = value;
    }
}

/// Sets lane `lane` of a mask.
template <class M> [[gnu::always_inline]] inline void setMask(M& m, int lane, bool on) noexcept
{
    if constexpr (sizeof(M) == sizeof(bool))
    {
        m = on;
    }
    else
    {
        m[lane] = on ? -1 : 0;
    }
}

[[gnu::always_inline]] inline double select(bool m, double a, double b) noexcept
{
    return m ? a : b;
}

/// a where the mask is set, b elsewhere, bit for bit.
[[gnu::always_inline]] inline Double2 select(Mask2 m, Double2 a, Double2 b) noexcept
{
#if defined(__SSE2__)
    // Spelled out: left to itself the compiler may take the lanes apart into general registers.
    const auto mask = reinterpret_cast<__m128d>(m);
    return reinterpret_cast<Double2>(_mm_or_pd(_mm_and_pd(mask, reinterpret_cast<__m128d>(a)),
                                               _mm_andnot_pd(mask, reinterpret_cast<__m128d>(b))));
#else
    return reinterpret_cast<Double2>((reinterpret_cast<Mask2>(a) & m) | (reinterpret_cast<Mask2>(b) & ~m));
#endif
}

[[gnu::always_inline]] inline Double4 select(Mask4 m, Double4 a, Double4 b) noexcept
{
    return reinterpret_cast<Double4>((reinterpret_cast<Mask4>(a) & m) | (reinterpret_cast<Mask4>(b) & ~m));
}

/// Each lane held inside [low, high]; a lane that is not a number becomes low. Lanes inside are unchanged.
[[gnu::always_inline]] inline Double2 limit(Double2 v, double low, double high) noexcept
{
#if defined(__SSE2__)
    // maxpd answers its second operand when the first is not a number.
    return reinterpret_cast<Double2>(
        _mm_min_pd(_mm_max_pd(reinterpret_cast<__m128d>(v), _mm_set1_pd(low)), _mm_set1_pd(high)));
#else
    return select(v > splat<Double2>(high), splat<Double2>(high),
                  select(v >= splat<Double2>(low), v, splat<Double2>(low)));
#endif
}

[[gnu::always_inline]] inline Double4 limit(Double4 v, double low, double high) noexcept
{
    return select(v > splat<Double4>(high), splat<Double4>(high),
                  select(v >= splat<Double4>(low), v, splat<Double4>(low)));
}

/// Truncation toward zero, as static_cast<int32_t> of each lane (the lanes must lie inside int32_t).
[[gnu::always_inline]] inline int32_t truncate(double v) noexcept
{
    return static_cast<int32_t>(v);
}

[[gnu::always_inline]] inline Int2 truncate(Double2 v) noexcept
{
    return __builtin_convertvector(v, Int2);
}

[[gnu::always_inline]] inline Int4 truncate(Double4 v) noexcept
{
    return __builtin_convertvector(v, Int4);
}

[[gnu::always_inline]] inline double toDouble(int32_t v) noexcept
{
    return static_cast<double>(v);
}

[[gnu::always_inline]] inline Double2 toDouble(Int2 v) noexcept
{
    return __builtin_convertvector(v, Double2);
}

[[gnu::always_inline]] inline Double4 toDouble(Int4 v) noexcept
{
    return __builtin_convertvector(v, Double4);
}

/// Each lane rounded to float and back, as static_cast<double>(static_cast<float>(x)). A whole-vector
/// conversion: written lane by lane, GCC 12's vectorizer drops the rounding.
[[gnu::always_inline]] inline double roundToFloat(double v) noexcept
{
    return static_cast<double>(static_cast<float>(v));
}

[[gnu::always_inline]] inline Double2 roundToFloat(Double2 v) noexcept
{
    using Float2 = float __attribute__((vector_size(8)));
    return __builtin_convertvector(__builtin_convertvector(v, Float2), Double2);
}

[[gnu::always_inline]] inline Double4 roundToFloat(Double4 v) noexcept
{
    using Float4 = float __attribute__((vector_size(16)));
    return __builtin_convertvector(__builtin_convertvector(v, Float4), Double4);
}

/// table[index] and table[index + 1] of each lane (indices 0 and up): one 16-byte read per lane, then
/// sorted into the two vectors.
[[gnu::always_inline]] inline void gatherPairs(const double* table, int32_t index, double& at,
                                               double& next) noexcept
{
    at = table[index];
    next = table[index + 1];
}

[[gnu::always_inline]] inline void gatherPairs(const double* table, Int2 index, Double2& at,
                                               Double2& next) noexcept
{
    Double2 p0;
    Double2 p1;
    __builtin_memcpy(&p0, table + static_cast<uint32_t>(index[0]), sizeof p0);
    __builtin_memcpy(&p1, table + static_cast<uint32_t>(index[1]), sizeof p1);
    at = __builtin_shufflevector(p0, p1, 0, 2);
    next = __builtin_shufflevector(p0, p1, 1, 3);
}

[[gnu::always_inline]] inline void gatherPairs(const double* table, Int4 index, Double4& at,
                                               Double4& next) noexcept
{
    Double2 p0;
    Double2 p1;
    Double2 p2;
    Double2 p3;
    __builtin_memcpy(&p0, table + static_cast<uint32_t>(index[0]), sizeof p0);
    __builtin_memcpy(&p1, table + static_cast<uint32_t>(index[1]), sizeof p1);
    __builtin_memcpy(&p2, table + static_cast<uint32_t>(index[2]), sizeof p2);
    __builtin_memcpy(&p3, table + static_cast<uint32_t>(index[3]), sizeof p3);
    const Double4 low = __builtin_shufflevector(p0, p2, 0, 1, 2, 3);
    const Double4 high = __builtin_shufflevector(p1, p3, 0, 1, 2, 3);
    at = __builtin_shufflevector(low, high, 0, 4, 2, 6);
    next = __builtin_shufflevector(low, high, 1, 5, 3, 7);
}

} // namespace velto::lanes
