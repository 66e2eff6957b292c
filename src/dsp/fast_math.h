// COptimFunction — stateless math helpers that modules keep as a member: semitone powers for pitch and cutoff
// (oscillator, voice filters, delay, chorus, phaser), a fast power of two, and the range test the chaotic
// oscillator uses to see that its state diverged. Safe from any thread.
#pragma once

#include <cstdint>

namespace velto
{

class COptimFunction
{
public:
    void Init() noexcept {}

    /// 1.059463094^x, the frequency ratio of x semitones (the C library's pow).
    static double PowDouziemeDeux(double x) noexcept;
    /// The same formula and the same result as PowDouziemeDeux.
    static double PowDouziemeDeuxPure(double x) noexcept;
    /// 2^floor(x) x (1 + frac(x)): exact at integers, at most 6.15 % high between them; valid for
    /// -1022 <= x < 1024.
    static double fast_exp2(double x) noexcept;
    /// 1 when x lies outside the reach of the ±14 arctangent table (about ±14.0017) or is not a number, else
    /// 0.
    static int32_t testNanRapide(double x) noexcept;
    /// The C library's atan.
    static double Atan(double x) noexcept;
};

} // namespace velto
