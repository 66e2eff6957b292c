// Fuzzes setChunk through the dispatcher with any bytes as the host's stored state: the plug-in restores
// it or keeps what it had, a block renders finite, the state it then hands out comes back (its information
// texts possibly resynchronised with the library once) and nothing it stored in the libraries reads back
// shifted.
#include "fuzz_support.h"

#include "platform/system/background_work.h"
#include "presets/preset_manager.h"

#include <cstddef>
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

enum class Texts
{
    ToTheirEnds, // bytes after the end of a text are no part of the state: a restore may copy a text whole
    Ignored,     // the information texts a restore may take from the library preset the program is
};

// The image with its text fields cleared as far as the comparison allows.
std::vector<unsigned char> comparable(std::vector<unsigned char> image, Texts texts)
{
    using namespace velto;
    if (image.size() != kChunkHeaderSize + sizeof(ZoneChunk_2_0))
        return image;
    auto clearField = [&image](std::size_t offset, std::size_t size, bool whole)
    {
        unsigned char* field = image.data() + kChunkHeaderSize + offset;
        auto* end = whole ? field : static_cast<unsigned char*>(std::memchr(field, '\0', size));
        if (end != nullptr)
            std::memset(end, 0, size - static_cast<std::size_t>(end - field));
    };
    const std::size_t kInfoTexts[][2] = {
        {offsetof(InfoPreset, NomPreset), kInfoNameSize},
        {offsetof(InfoPreset, NomBanque), kInfoNameSize},
        {offsetof(InfoPreset, NomAuteur), kInfoNameSize},
        {offsetof(InfoPreset, NomProjet), kInfoNameSize},
        {offsetof(InfoPreset, NomGenre), kInfoNameSize},
        {offsetof(InfoPreset, NomType), kInfoNameSize},
        {offsetof(InfoPreset, NomFeeling), kInfoNameSize},
        {offsetof(InfoPreset, DateCreation), kInfoDateSize},
        {offsetof(InfoPreset, DateModification), kInfoDateSize},
        {offsetof(InfoPreset, Commentaires), kInfoCommentSize},
    };
    for (std::size_t p = 0; p < 2; ++p)
    {
        const std::size_t program = offsetof(ZoneChunk_2_0, programs) + p * sizeof(ParamProgramme_2_0);
        for (std::size_t info :
             {offsetof(ParamProgramme_2_0, programInfo), offsetof(ParamProgramme_2_0, sequencerInfo)})
            for (const auto& text : kInfoTexts)
                clearField(program + info + text[0], text[1], texts == Texts::Ignored);
        clearField(program + offsetof(ParamProgramme_2_0, name), sizeof(ParamProgramme_2_0::name), false);
    }
    return image;
}

// A preset text that reads as one of the information file's keys shows that the file's fields shifted.
bool libraryTextsAreWhole(const velto::CGestionPreset& library)
{
    static const char* const kKeys[] = {"NOM_PRESET", "NOM_BANQUE",     "NOM_AUTEUR",        "NOM_PROJET",
                                        "NOM_GENRE",  "NOM_TYPE",       "NOM_FEELING",       "DATE_CREATION",
                                        "STEREO",     "IDENTIFICATEUR", "DATE_MODIFICATION", "NUMERO_PRESET"};
    for (const auto& [number, info] : library.presets())
        for (const char* text : {info.NomPreset, info.NomBanque, info.NomAuteur, info.NomProjet,
                                 info.NomGenre, info.NomType, info.NomFeeling})
            for (const char* key : kKeys)
                if (std::strncmp(text, key, velto::kInfoNameSize) == 0)
                    return false;
    return true;
}

void restore(std::vector<unsigned char> image) // by value: the host's buffer, which the plug-in may not keep
{
    velto::fuzz::dispatch(velto::vst2::effSetChunk, 0, static_cast<intptr_t>(image.size()), image.data());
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
    if (!fuzz::render(128))
        std::abort(); // whatever the image holds, the instrument's output stays finite

    const std::vector<unsigned char> image = currentImage();
    if (image.size() != imageSize)
        std::abort();
    // A state the plug-in handed out comes back unchanged, but for the information texts: a program that
    // names a library preset may take that preset's texts. From then on it restores to itself.
    restore(image);
    const std::vector<unsigned char> settled = currentImage();
    if (comparable(settled, Texts::Ignored) != comparable(image, Texts::Ignored))
        std::abort();
    restore(settled);
    if (comparable(currentImage(), Texts::ToTheirEnds) != comparable(settled, Texts::ToTheirEnds))
        std::abort();
    // Whatever the restores stored in the libraries reads back as it was written.
    PresetLibraries& libraries = fuzz::plugin().libraries();
    if (!libraryTextsAreWhole(libraries.GestionPresetProgramme) ||
        !libraryTextsAreWhole(libraries.GestionPresetSequencer))
        std::abort();
    // A restore asks for its programs to be read into memory on the background thread; no read is under way
    // when the fuzzer counts what the input left allocated.
    platform::BackgroundWork::finishPosted();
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
