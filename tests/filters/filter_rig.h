// FilterRig — a chip-modelled filter wired as a voice wires it (one audio source, output held, active), with
// the measuring helpers the filter tests share: white noise, frame rendering and a transfer-function
// estimate.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/static_tables.h"
#include "filters/dynamic_filter.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

namespace velto::test
{

inline constexpr int kAudioId = 7;

class FilterRig
{
public:
    /// Initialises, programs (type, cutoff, resonance, drive setting, drive before the filter), connects one
    /// audio source at amount 1 unless `withInput` is false, holds the output and activates the filter.
    FilterRig(int32_t type, float cutoff, float resonance, float drive = 0.0f, int32_t driveAvant = 1,
              bool withInput = true, float rate = 44100.0f)
    {
        filter.Init(rate, kFrameLength, tables.GetPtrTable(kTableAtan), tables.GetPtrTable(kTablePow96));
        initEchange(source, kTypeSortieSignal, kCadenceSample, kFormatBipolar, input.data());
        if (withInput)
        {
            filter.ConnectionEntree(kPortAudio, &source, kAudioId, 0, 0);
            filter.AmountConnectionEntree(kAudioId, kPortAudio, 0, 1.0f);
        }
        filter.SetFiltre(cutoff, resonance, 0.0f, type, 1.0f, drive, driveAvant);
        output = filter.GetStructureEchangeSortie();
        filter.Actif(1);
    }

    /// Runs one frame on `in` (kFrameLength samples, or silence when null) and appends the output to `out`.
    void frame(const float* in, std::vector<float>* out = nullptr)
    {
        for (int n = 0; n < kFrameLength; ++n)
        {
            input[static_cast<size_t>(n)] = in != nullptr ? in[n] : 0.0f;
        }
        filter.Traitement();
        if (out != nullptr)
        {
            out->insert(out->end(), output->signal, output->signal + kFrameLength);
        }
    }

    /// Runs `in` (a whole number of frames) through the filter and returns the output.
    std::vector<float> run(const std::vector<float>& in)
    {
        std::vector<float> out;
        out.reserve(in.size());
        for (size_t i = 0; i + kFrameLength <= in.size(); i += kFrameLength)
        {
            frame(&in[i], &out);
        }
        return out;
    }

    std::vector<float> runSilence(int frames)
    {
        std::vector<float> out;
        for (int f = 0; f < frames; ++f)
        {
            frame(nullptr, &out);
        }
        return out;
    }

    CTablesStatiques tables;
    CFiltreDynamique filter;
    std::vector<float> input = std::vector<float>(kFrameLength, 0.0f);
    stEchangeAudio source;
    stEchangeAudio* output = nullptr;
};

/// Uniform white noise in -amplitude .. amplitude, a whole number of frames, fixed seed.
inline std::vector<float> whiteNoise(size_t frames, float amplitude, uint32_t seed = 12345)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> v(frames * kFrameLength);
    for (float& x : v)
    {
        x = dist(rng);
    }
    return v;
}

/// In-place radix-2 FFT (size a power of two).
inline void fft(std::vector<std::complex<double>>& a)
{
    const size_t n = a.size();
    for (size_t i = 1, j = 0; i < n; ++i)
    {
        size_t bit = n >> 1;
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
    for (size_t len = 2; len <= n; len <<= 1)
    {
        const double angle = -2.0 * M_PI / static_cast<double>(len);
        const std::complex<double> wl(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len)
        {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k)
            {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

/// Transfer-function estimate Sxy / Sxx over Hann-windowed segments of `segment` samples; element b is the
/// response at b x rate / segment Hz.
inline std::vector<std::complex<double>> transfer(const std::vector<float>& x, const std::vector<float>& y,
                                                  size_t segment)
{
    std::vector<std::complex<double>> sxy(segment / 2, 0.0);
    std::vector<double> sxx(segment / 2, 0.0);
    for (size_t start = 0; start + segment <= std::min(x.size(), y.size()); start += segment / 2)
    {
        std::vector<std::complex<double>> fx(segment);
        std::vector<std::complex<double>> fy(segment);
        for (size_t i = 0; i < segment; ++i)
        {
            const double w =
                0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(segment));
            fx[i] = w * static_cast<double>(x[start + i]);
            fy[i] = w * static_cast<double>(y[start + i]);
        }
        fft(fx);
        fft(fy);
        for (size_t b = 0; b < segment / 2; ++b)
        {
            sxy[b] += std::conj(fx[b]) * fy[b];
            sxx[b] += std::norm(fx[b]);
        }
    }
    for (size_t b = 0; b < segment / 2; ++b)
    {
        sxy[b] /= sxx[b];
    }
    return sxy;
}

/// Magnitude in dB of a transfer estimate at `hz` (nearest bin).
inline double gainDb(const std::vector<std::complex<double>>& h, double hz, double rate, size_t segment)
{
    const auto bin = static_cast<size_t>(std::lround(hz * static_cast<double>(segment) / rate));
    return 20.0 * std::log10(std::abs(h[bin]));
}

} // namespace velto::test
