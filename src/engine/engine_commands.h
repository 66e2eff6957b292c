// EngineCommandQueue — the engine calls that control threads make while the audio thread processes, on
// their way to the thread that holds the engine next: a fixed ring of calls with copies of their arguments.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include <sys/mman.h>

namespace velto
{

inline constexpr std::size_t kEngineTextSize = 64;        // the longest text a setter takes, with its zero
inline constexpr std::size_t kEngineCommandPayload = 112; // the setter and its arguments
inline constexpr uint32_t kEngineCommandSlots = 16384;    // several whole reprogrammings

/// How a setter argument travels: by value, and a text as a terminated bounded copy.
template <typename T> struct CarriedArgument
{
    static_assert(std::is_arithmetic_v<T>, "setter arguments are numbers or texts");
    using Stored = T;
    static Stored store(T value) noexcept { return value; }
    static T pass(const Stored& value) noexcept { return value; }
};

template <> struct CarriedArgument<const char*>
{
    using Stored = std::array<char, kEngineTextSize>;
    static Stored store(const char* text) noexcept
    {
        Stored copy{};
        if (text)
            for (std::size_t i = 0; i + 1 < copy.size() && text[i] != '\0'; ++i)
                copy[i] = text[i];
        return copy;
    }
    static const char* pass(const Stored& text) noexcept { return text.data(); }
};

/// One queued call of a member function of Target; trivial, so that mapped pages hold it as they are.
template <typename Target> struct EngineCommand
{
    void (*invoke)(Target&, const EngineCommand&) noexcept;
    alignas(std::max_align_t) unsigned char payload[kEngineCommandPayload];
};

/// A single-consumer ring: producers post under a lock of their own, and the consumer is whichever thread
/// holds the engine. Neither side allocates after construction; the consumer never waits.
template <typename Target> class EngineCommandQueue
{
public:
    using Command = EngineCommand<Target>;
    static_assert(std::is_trivial_v<Command>);

    // The slots are mapped pages of their own. (A block this large from malloc would, once freed, raise the
    // allocator's mapping threshold, and the next instance's buffers would then come from reused heap memory
    // that calloc must clear.) They are mapped in at once, which costs well under a millisecond here: taken
    // one by one as the first reprogrammings queue their calls, the pages took ten times as long, and kept
    // the notes after the first program changes waiting for them.
    EngineCommandQueue()
    {
        void* pages = ::mmap(nullptr, kBytes, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        slots_ = static_cast<Command*>(pages);
    }
    ~EngineCommandQueue() { ::munmap(slots_, kBytes); }
    EngineCommandQueue(const EngineCommandQueue&) = delete;
    EngineCommandQueue& operator=(const EngineCommandQueue&) = delete;

    /// Queues (target.*setter)(args...) for a setter taking P...; false when the ring is full. [producer]
    template <typename... P, typename Setter> bool post(Setter setter, std::type_identity_t<P>... args)
    {
        const uint32_t head = head_.load(std::memory_order_relaxed);
        if (head - tail_.load(std::memory_order_acquire) >= kEngineCommandSlots)
            return false;
        Command& slot = slots_[head % kEngineCommandSlots];
        using Payload = std::pair<Setter, std::tuple<typename CarriedArgument<P>::Stored...>>;
        static_assert(sizeof(Payload) <= kEngineCommandPayload &&
                      alignof(Payload) <= alignof(std::max_align_t));
        static_assert(std::is_trivially_destructible_v<Payload>);
        ::new (static_cast<void*>(slot.payload)) Payload(
            setter, std::tuple<typename CarriedArgument<P>::Stored...>(CarriedArgument<P>::store(args)...));
        slot.invoke = [](Target& target, const Command& command) noexcept
        {
            const Payload& call = *std::launder(reinterpret_cast<const Payload*>(command.payload));
            std::apply([&](const auto&... stored)
                       { (target.*call.first)(CarriedArgument<P>::pass(stored)...); },
                       call.second);
        };
        head_.store(head + 1, std::memory_order_release);
        return true;
    }

    /// Runs every queued call, oldest first, on target. [consumer]
    void apply(Target& target) noexcept
    {
        const uint32_t head = head_.load(std::memory_order_acquire);
        for (uint32_t tail = tail_.load(std::memory_order_relaxed); tail != head; ++tail)
        {
            const Command& command = slots_[tail % kEngineCommandSlots];
            command.invoke(target, command);
            tail_.store(tail + 1, std::memory_order_release);
        }
    }

    bool empty() const noexcept
    {
        return head_.load(std::memory_order_acquire) == tail_.load(std::memory_order_acquire);
    }
    uint32_t size() const noexcept
    {
        return head_.load(std::memory_order_acquire) - tail_.load(std::memory_order_acquire);
    }

private:
    static constexpr std::size_t kBytes = sizeof(Command) * kEngineCommandSlots;
    Command* slots_ = nullptr; // kEngineCommandSlots commands; trivial, so the pages need no construction
    std::atomic<uint32_t> head_{0}; // next slot to write; written by producers only
    std::atomic<uint32_t> tail_{0}; // next slot to run; written by the consumer only
};

} // namespace velto
