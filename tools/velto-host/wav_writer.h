// WAV output — writes rendered stereo audio as 32-bit float or 24-bit PCM (clipped) with libsndfile. The
// file carries nothing that depends on when it was written, so equal audio gives equal bytes.
#pragma once

#include "velto-host/renderer.h"

#include <string>

namespace velto::host
{

enum class WavFormat
{
    Float32,
    Pcm24,
};

/// False with a reason when the file cannot be written.
bool writeWav(const std::string& path, const RenderedAudio& audio, int32_t sampleRate, WavFormat format,
              std::string& error);

} // namespace velto::host
