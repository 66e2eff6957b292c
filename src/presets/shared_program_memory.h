// SharedProgramMemory — the program memory of one library read with one set of load inputs, shared by the
// instances of the process that read them (ProgramMemory::Source::sameAs): read once, kept as current as the
// preset files by a poll of their stamps, replaced whole, and freed with the last instance that holds it.
// The files are always read holding none of the plug-in's locks: the first read on the thread of the instance
// that needs the memory first, every later one on the process's background thread
// (platform::BackgroundWork), while the memory before it serves. An instance takes each new memory under its
// own store (CVelto::refreshProgramMemory).
#pragma once

#include "presets/program_memory.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace velto
{

class SharedProgramMemory
{
    struct Key
    {
    };

public:
    /// How often a timer on the clock looks at the preset files' stamps, as it reads the change file.
    static constexpr std::chrono::seconds kPollPeriod{2};

    explicit SharedProgramMemory(Key, ProgramMemory::Source source);

    /// The shared memory of source: the one that an instance of the process holds already, or a new one
    /// with no memory yet. [control]
    static std::shared_ptr<SharedProgramMemory> of(const ProgramMemory::Source& source);

    const ProgramMemory::Source& source() const noexcept { return source_; }
    /// The memory read last; null until the first read has ended. [any]
    std::shared_ptr<const ProgramMemory> current() const;
    /// Reads the memory on the calling thread, unless it has been read already; a read under way elsewhere
    /// is waited for instead. [control]
    void build();
    /// Asks the background thread to read the memory unless it has been read: a start-up that has other work
    /// to do meanwhile, then calls build(), which takes that read (or reads itself when it has not begun).
    /// [control]
    void buildSoon();
    /// Asks the background thread to look at the files' stamps and read what has changed since the last
    /// read (all of it when there is no memory yet); a look asked for already and not begun serves. A host
    /// that drives the timer waits for it with platform::BackgroundWork::finishPosted. [control]
    void poll();
    /// The same when the last look began a poll period ago or more (or never): what a timer on the clock
    /// asks at every tick, so that however many instances share the memory, the files are looked at once a
    /// period. [control]
    void pollWhenDue(std::chrono::steady_clock::time_point now);

private:
    /// One read: the files' stamps, then whatever has changed, holding none of the plug-in's locks; the
    /// memory is replaced when anything has. Only one runs at a time; emptyOnly reads nothing once a memory
    /// exists. [control]
    static void refresh(const std::weak_ptr<SharedProgramMemory>& share, bool emptyOnly,
                        const std::function<bool()>& giveUp);

    const ProgramMemory::Source source_;
    std::weak_ptr<SharedProgramMemory> self_;
    mutable std::mutex mutex_;
    std::condition_variable readEnded_;
    std::shared_ptr<const ProgramMemory> current_;
    bool reading_ = false; // a read is under way
    bool asked_ = false;   // a look is queued on the background thread and has not begun
    bool polled_ = false;  // a look has been asked for once
    std::chrono::steady_clock::time_point lastPoll_{};
};

} // namespace velto
