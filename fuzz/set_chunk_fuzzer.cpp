// Fuzzes setChunk through the dispatcher with any bytes as the host's stored state: the plug-in restores
// it or keeps what it had, a block renders finite, and the state it then hands out restores to itself
// byte for byte.
#include "fuzz_support.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

std::vector<unsigned char> currentImage()
{
    void* data = nullptr;
    const intptr_t size = velto::fuzz::dispatch(velto::vst2::effGetChunk, 0, 0, &data);
    const auto* bytes = static_cast<const unsigned char*>(data);
    return size > 0 && bytes != nullptr ? std::vector<unsigned char>(bytes, bytes + size)
                                        : std::vector<unsigned char>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace velto;
    fuzz::plugin();
    static const std::size_t imageSize = currentImage().size();
    // The host owns the bytes; a copy of exactly that size shows any read past their end.
    std::vector<uint8_t> bytes(data, data + size);
    fuzz::dispatch(vst2::effSetChunk, 0, static_cast<intptr_t>(bytes.size()), bytes.data());
    fuzz::render(128);

    const std::vector<unsigned char> image = currentImage();
    if (image.size() != imageSize)
        std::abort();
    std::vector<unsigned char> copy = image;
    fuzz::dispatch(vst2::effSetChunk, 0, static_cast<intptr_t>(copy.size()), copy.data());
    if (currentImage() != image)
        std::abort(); // a state the plug-in handed out must come back unchanged
    return 0;
}

// With VELTO_FUZZ_WRITE_SEED set, the harness writes the state image of a new plug-in there and stops:
// the seed of this harness's corpus always has the current format.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* seed = std::getenv("VELTO_FUZZ_WRITE_SEED");
    if (seed == nullptr || seed[0] == '\0')
        return 0;
    velto::fuzz::plugin();
    const std::vector<unsigned char> image = currentImage();
    const bool written = velto::fuzz::writeFile(seed, image.data(), image.size());
    std::exit(written ? 0 : 1);
}
