// fft — the in-place radix-2 transform the spectral tests share.
#include "support/fft.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace velto::test
{

void fft(std::vector<std::complex<double>>& a)
{
    const std::size_t n = a.size();
    // Bit-reversal reordering: j holds the reversed index of i, and adding one from the top bit
    // carries downward. For n = 8, i = 1 gives j = 4. Swapping only when i < j exchanges each pair
    // once.
    for (std::size_t i = 1, j = 0; i < n; ++i)
    {
        std::size_t bit = n >> 1;
        for (; (j & bit) != 0; bit >>= 1)
        {
            j ^= bit;
        }
        j ^= bit;
        if (i < j)
        {
            std::swap(a[i], a[j]);
        }
    }
    // Butterfly stages: len doubles each pass, and the twiddle w advances by exp(-2πi/len) across
    // each half-block, giving u+v and u−v.
    for (std::size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * M_PI / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len)
        {
            std::complex<double> w(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k)
            {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

} // namespace velto::test
