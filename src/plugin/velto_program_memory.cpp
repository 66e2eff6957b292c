// CVelto — the program memory kept current: the memory shared by the instances of the process that read the
// same library with the same load inputs, read from the files with no lock held, and taken under a short
// hold of the store for the audio thread to take MIDI program changes from (doc/threads.md).
#include "plugin/velto.h"

#include <chrono>
#include <mutex>
#include <utility>

namespace velto
{

ProgramMemory::Source CVelto::programSource() const
{
    ProgramMemory::Source source;
    source.factoryFolder = libraries_->GestionPresetProgramme.factoryFolder();
    source.userFolder = libraries_->GestionPresetProgramme.userFolder();
    source.context = Contexte;
    source.context.NumInstance = 0; // a load writes it only into the program's name, which the taker writes
    source.defaults = ValeursDefaut;
    return source;
}

void CVelto::startProgramMemory()
{
    programShare_ = SharedProgramMemory::of(programSource());
    if (!programShare_->current())
        programShare_->buildSoon();
}

void CVelto::attachProgramMemory()
{
    // The first instance of the process has the memory read before it is ready, so that a MIDI change right
    // after the load finds its preset: read on the background thread while the start-up went on, or here.
    // A later one takes the memory read already. Either asks for a look at the files, which its list (and
    // what the scan repaired) may be newer than: on the clock, unless another instance's look has just begun.
    programShare_ = SharedProgramMemory::of(programSource());
    programShare_->build();
    if (TimerIdle && TimerIdle->isDriven())
        programShare_->poll();
    else
        programShare_->pollWhenDue(std::chrono::steady_clock::now());
    memoryRevision_ = libraries_->GestionPresetProgramme.revision();
    takeSharedMemory();
}

void CVelto::refreshProgramMemory()
{
    if (loadInputsChanged_.exchange(false, std::memory_order_acq_rel))
    {
        ProgramMemory::Source source;
        {
            const std::lock_guard<platform::ClaimableMutex> lock(
                storeLock_); // the options are stored under it
            source = programSource();
        }
        followLoadInputs(source);
    }
    const bool driven = TimerIdle && TimerIdle->isDriven();
    // A preset stored, a rescan or a list rebuilt: the files are looked at now, so that the memory never
    // lacks a preset of the list for longer than a look takes.
    const uint32_t revision = libraries_->GestionPresetProgramme.revision();
    if (revision != memoryRevision_)
    {
        memoryRevision_ = revision;
        programShare_->poll();
    }
    else if (!driven)
        programShare_->pollWhenDue(std::chrono::steady_clock::now());
    else if (CompteurTimer == 0)
        programShare_->poll(); // the tick of the change file's poll
    // A host that drives the timer takes what its tick asked for at that tick, whatever the clock.
    if (driven)
        platform::BackgroundWork::finishPosted();
    takeSharedMemory();
}

void CVelto::followLoadInputs(const ProgramMemory::Source& source)
{
    if (programShare_->source().sameAs(source))
        return;
    // The memory of the new inputs: another instance's, or read now on the background thread while the one in
    // use serves.
    programShare_ = SharedProgramMemory::of(source);
    programShare_->poll();
}

void CVelto::takeSharedMemory()
{
    std::shared_ptr<const ProgramMemory> latest = programShare_->current();
    // Only the control threads replace the memory, one at a time, so this one reads the pointer without the
    // store.
    if (!latest || latest == programMemory_)
        return;
    {
        const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
        std::swap(programMemory_, latest);
    }
    // The memory replaced goes here, outside the store: the audio thread reads it only under the store.
}

} // namespace velto
