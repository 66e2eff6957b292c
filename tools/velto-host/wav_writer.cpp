/*
 * Writes the interleaved stereo result to a WAV file with libsndfile in the chosen sample format,
 * returning false with a reason when the open or the write fails.
 */
#include "velto-host/wav_writer.h"

#include <sndfile.h>

namespace velto::host
{

bool writeWav(const std::string& path, const RenderedAudio& audio, int32_t sampleRate, WavFormat format,
              std::string& error)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    // The clipping set below applies when float samples are converted to 24-bit PCM: values beyond
    // full scale are clamped.
    info.format = SF_FORMAT_WAV | (format == WavFormat::Float32 ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_24);
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!file)
    {
        // sf_strerror with a null handle reports why the open failed.
        error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // The peak chunk carries a time stamp: leave it out so that equal audio gives equal files.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const sf_count_t written = sf_writef_float(file, audio.interleaved.data(), audio.frames);
    const int closed = sf_close(file);
    // A short write and a failing close both count as failure; the file has been closed in either
    // case.
    if (written != audio.frames || closed != 0)
    {
        error = "cannot write all of " + path;
        return false;
    }
    return true;
}

} // namespace velto::host
