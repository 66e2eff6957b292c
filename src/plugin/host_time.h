// Host time — what one block reads of the host's transport: the tempo it accepts, the bar and the position in
// it, and when the mask sequencer's manual start and stop requests fall due. CVelto::TraitementTimeInfo
// (velto_host_time.cpp) applies them to the engine once per block.
#pragma once

#include "platform/vst2/abi.h"

#include <cstdint>

namespace velto
{

/// The fields asked of the host each block: playing, ppq position, tempo and the time signature.
inline constexpr int32_t kTimeRequestMask =
    vst2::kTransportPlaying | vst2::kPpqPosValid | vst2::kTempoValid | vst2::kTimeSigValid;
inline constexpr double kMinHostTempo = 1.0;   // BPM
inline constexpr double kMaxHostTempo = 350.0; // BPM

/// The host tempo clamped to 1..350; a tempo that is not above 0 (0, a negative one, NaN) keeps last. [any]
double acceptHostTempo(double tempo, double last) noexcept;

struct TimeSignature
{
    int32_t numerator = 4;
    int32_t denominator = 4;
    int32_t beatsPerBar = 4; // the numerator, or half of it (truncated) in eighths; at least 1
};

/// The signature of the host's answer; 4/4 when it gives none or one with a part below 1. [any]
TimeSignature readTimeSignature(const vst2::TimeInfo& info) noexcept;

struct BarPosition
{
    double ppq = 0.0;    // beats since the start of the song (0 when the host gives none)
    int32_t bar = 0;     // bars since the start, truncated toward zero
    double fraction = 0; // position inside the bar, 0 to below 1 (negative before the start)
    int32_t beatsPerBar = 4;
};

/// The bar and the position in it at ppq; bar 0 at 0 when the ppq is not valid or out of an int's reach.
/// [any]
BarPosition barPosition(bool ppqValid, double ppq, int32_t beatsPerBar) noexcept;

struct ManualRequests
{
    bool start = false;
    bool stop = false;
    int32_t requestedBar = -1;       // the bar when the request was made
    float requestedFraction = -1.0f; // the position in that bar
};

struct ManualDue
{
    bool due = false;
    double position = 0.0; // beats to add to the bar line (negative: before it)
};

/// Whether the pending requests fall due in this playing block under the quantisation choice q (0 at once,
/// 1 on the next bar, 2 on the next half bar), and at which position. With both requests pending, the
/// start decides. [any]
ManualDue manualRequestDue(int32_t q, const ManualRequests& requests, const BarPosition& now) noexcept;

} // namespace velto
