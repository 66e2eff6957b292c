// FilterRig — a chip-modelled filter wired as a voice wires it (one audio source, output held, active), with
// the measuring helpers the filter tests share: white noise, frame rendering and a transfer-function
// estimate.
#pragma once

#include "dsp/constants.h"
#include "dsp/exchange.h"
#include "dsp/static_tables.h"
#include "filters/dynamic_filter.h"
#include "support/fft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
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

/// Copies `in` into `input` frame by frame (whole frames only), runs the unit and appends `frameLength`
/// samples of its `output` after each frame.
template <class Unit>
std::vector<float> renderFrames(Unit& unit, const std::vector<float>& in, std::vector<float>& input,
                                const stEchangeAudio& output, int32_t frameLength)
{
    std::vector<float> out;
    for (size_t i = 0; i + static_cast<size_t>(frameLength) <= in.size();
         i += static_cast<size_t>(frameLength))
    {
        std::copy(in.begin() + static_cast<std::ptrdiff_t>(i),
                  in.begin() + static_cast<std::ptrdiff_t>(i) + frameLength, input.begin());
        unit.Traitement();
        out.insert(out.end(), output.signal, output.signal + frameLength);
    }
    return out;
}

/// Renders `in` frame by frame through TraitementBuffer (the input given directly, not through port 1) and
/// returns the output.
template <class Unit>
std::vector<float> renderThroughBuffer(Unit& unit, const std::vector<float>& in, const stEchangeAudio& output)
{
    std::vector<float> out;
    for (size_t i = 0; i < in.size(); i += kFrameLength)
    {
        unit.TraitementBuffer(&in[i], kFrameLength);
        out.insert(out.end(), output.signal, output.signal + kFrameLength);
    }
    return out;
}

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
