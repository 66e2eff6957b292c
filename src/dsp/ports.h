// Input lists and output user counting — the patching machinery every module shares. Modules keep each input
// port as a fixed array of stEntree with a count (InputPort<N>, or their own array plus count used through
// the free routines), and count the holders of each output with OutputUsers.
//
// Threads: none of this is locked. Patching and Traitement must be kept apart by the engine, which owns the
// one mechanism that serialises engine programming against frame rendering.
#pragma once

#include "dsp/exchange.h"

#include <array>
#include <cstdint>

namespace velto
{

/// Appends `entry` at list[*count]. Intended: when the count reaches `capacity` it falls back to capacity - 1
/// and the call returns 1, so a full list keeps capacity - 1 live entries and each further connection
/// overwrites the last, uncounted slot. Returns 0 when the entry became live.
int32_t Connection(const stEntree& entry, stEntree* list, int32_t* count, int32_t capacity) noexcept;

/// Removes every live entry whose idSource is `id`, moving the later slots down (the last physical slot keeps
/// its old content) and keeping the order of the others.
void Deconnection(stEntree* list, int32_t* count, int32_t capacity, int32_t id) noexcept;

/// Sets `amount` of every slot, live or not, whose idSource is `id`; amountLisse is left alone.
void InitAmount(float amount, stEntree* list, int32_t capacity, int32_t id) noexcept;

/// Empties a list: every slot {-1, `neutral`, 0, 0, 0, 0}, count 0.
void clearPort(stEntree* list, int32_t* count, int32_t capacity, stEchangeAudio* neutral) noexcept;

/// Once-per-frame amount smoothing of the live entries: an amountLisse further than 1e-4 (in double) from its
/// amount moves by k of the distance, a closer one snaps to it.
void smoothAmounts(stEntree* list, int32_t count, float k) noexcept;

/// amountLisse = amount for every live entry (a module switched on or restarted).
void snapAmounts(stEntree* list, int32_t count) noexcept;

/// One input port: N slots and the count of live ones (at most N - 1).
template <int32_t N> struct InputPort
{
    static_assert(N >= 2, "a port keeps at most N - 1 live entries");
    static constexpr int32_t kCapacity = N;

    std::array<stEntree, N> entries{};
    int32_t count = 0;

    void clear(stEchangeAudio* neutral) noexcept { clearPort(entries.data(), &count, N, neutral); }
    int32_t connect(stEchangeAudio* source, int32_t id, int32_t bipolaire, int32_t additif) noexcept
    {
        return Connection(makeEntree(id, source, bipolaire, additif), entries.data(), &count, N);
    }
    void disconnect(int32_t id) noexcept { Deconnection(entries.data(), &count, N, id); }
    void setAmount(int32_t id, float amount) noexcept { InitAmount(amount, entries.data(), N, id); }
    void smooth(float k) noexcept { smoothAmounts(entries.data(), count, k); }
    void snap() noexcept { snapAmounts(entries.data(), count); }
};

/// Holders of one output (or of a group of outputs a producer counts together).
struct OutputUsers
{
    int32_t inUse = 0; // 1 while at least one consumer holds the output (a module's FlagOn)
    // Set by every hand-out, never cleared by a release: the amplifiers' FlagEffacement, which their
    // Traitement clears after its one zero-fill.
    int32_t everUsed = 0;
    int32_t users = 0; // holders

    /// A consumer takes the output: sets both flags and counts one user.
    void take() noexcept;
    /// A consumer lets go: one user less; at 0 or below the count is 0 and the output is no longer in use.
    void release() noexcept;
    /// Back to the state after Init.
    void reset() noexcept;
};

} // namespace velto
