// CVelto — the program memory kept current: built from the library's files off the audio thread, and put in
// place under the store, for the audio thread to take MIDI program changes from (doc/threads.md).
#include "plugin/velto.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velto
{

void CVelto::refreshProgramMemory()
{
    CGestionPreset& library = libraries_->GestionPresetProgramme;
    // Only this thread replaces the memory, so it reads its own pointer without the store.
    if (programMemory_ && programMemory_->source().revision == library.revision() &&
        !loadInputsChanged_.exchange(false, std::memory_order_acq_rel))
        return;
    std::vector<int> numbers;
    ProgramMemory::Source source;
    {
        // The list is rebuilt under the store by a sort choice on any host thread.
        const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
        if (programMemory_ && programMemory_->source().sameAs(library.revision(), Contexte, ValeursDefaut))
            return;
        for (const InfoPreset& preset : library.sortedPresets())
            numbers.push_back(preset.NumeroPreset);
        source.revision = library.revision();
        source.context = Contexte;
        source.defaults = std::make_unique<DefaultPrograms>(ValeursDefaut);
    }
    // Only this thread, under the control lock, replaces the memory: the one in use stays while the new one
    // is read.
    const ProgramMemory* previous = programMemory_.get();
    const bool sameLoads = previous && previous->source().sameLoads(source.context, *source.defaults);
    std::vector<ProgramImage> images;
    images.reserve(numbers.size());
    const auto scratch = std::make_unique<ProgramImage::Scratch>();
    for (const int numero : numbers)
    {
        const ProgramImage* kept = sameLoads ? previous->find(numero) : nullptr;
        const std::string& folder = library.folderOf(numero);
        if (kept &&
            kept->information == FileStamp::of(CGestionPreset::presetPath(folder, numero, ".inf").c_str()) &&
            kept->body == FileStamp::of(CGestionPreset::presetPath(folder, numero, ".prt").c_str()))
        {
            images.push_back(*kept);
            continue;
        }
        ProgramImage image = libraries_->captureProgram(numero, *source.defaults, source.context, *scratch);
        if (image.valid())
            images.push_back(std::move(image));
    }
    auto memory = std::make_unique<const ProgramMemory>(std::move(source), std::move(images));
    {
        const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
        // A list rebuilt meanwhile is read again at the next tick.
        if (library.revision() != memory->source().revision)
            return;
        std::swap(programMemory_, memory);
    }
    // The memory replaced goes here, outside the store: the audio thread reads it only under the store.
}

} // namespace velto
