// fft — the in-place radix-2 transform the spectral tests share (tone peaks, aliasing, transfer estimates).
#pragma once

#include <complex>
#include <vector>

namespace velto::test
{

/// In-place forward FFT, no scaling; the size must be a power of two.
void fft(std::vector<std::complex<double>>& a);

} // namespace velto::test
