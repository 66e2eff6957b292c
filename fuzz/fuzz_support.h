// Shared helpers of the fuzzing harnesses: a private scratch folder that goes with the process, a plug-in
// object built on it (its own configuration folder, a bundle whose factory library is a test fixture, the
// timer driven by hand), and a reader that takes typed values off the fuzzer's bytes.
#pragma once

#include "plugin/velto.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace velto::fuzz
{

/// A folder of our own under $TMPDIR (else /tmp), removed with everything in it when the process ends
/// normally. Every harness writes only inside it.
const std::string& scratchFolder();

/// Writes bytes to path (replacing it); false when it could not.
bool writeFile(const std::string& path, const uint8_t* data, std::size_t size);

/// Removes everything inside folder, keeping the folder.
void emptyFolder(const std::string& folder);

/// A read-only stream over the fuzzer's bytes (never null: an empty input reads as an empty stream).
struct StreamCloser
{
    void operator()(FILE* file) const noexcept { std::fclose(file); }
};
std::unique_ptr<FILE, StreamCloser> openBytes(const uint8_t* data, std::size_t size);

/// One plug-in object per process, on the scratch folder, ready for requests. The host callback answers
/// the driven-timer question with yes and audioMasterGetTime with hostTime().
CVelto& plugin();
/// The plug-in's user folder (ends with "/").
std::string pluginUserFolder();
vst2::TimeInfo& hostTime();

/// A host request through the descriptor.
intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f);
/// Timer ticks, driven the way velto-host drives them.
void tick(int times = 1);
/// One processReplacing call of frames (at most kMaxBlock) into scratch buffers; false when a sample
/// came out not finite.
inline constexpr int32_t kMaxBlock = 4096;
bool render(int32_t frames);
/// Hands the zone to the plug-in as a host restores a project (the chunk image of it), then renders; false
/// when a sample came out not finite.
bool restoreAndRender(const ZoneChunk_2_0& zone);

/// Takes values off the front of the input; past its end every value reads 0.
class ByteReader
{
public:
    ByteReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    uint32_t u32() { return static_cast<uint32_t>(u16()) | (static_cast<uint32_t>(u16()) << 16); }
    /// Any float bit pattern, NaN and infinities included.
    float anyFloat();
    /// Any double bit pattern.
    double anyDouble();
    /// The rest of the input.
    std::pair<const uint8_t*, std::size_t> rest()
    {
        const std::size_t at = pos_;
        pos_ = size_;
        return {data_ + at, size_ - at};
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

} // namespace velto::fuzz
