// CVelto reads the host's tempo, signature and transport once per block, with the helpers of host_time.h.
#include "controls/parameter_indices.h"
#include "plugin/host_time.h"
#include "plugin/velto.h"

#include <cmath>
#include <iterator>

namespace velto
{
namespace
{

constexpr double kSecondsPerMinute = 60.0; // host tempos are per minute
constexpr float kQuantisationLimit = 3.0f; // choices 0, 1 and 2; any other is never due

// Replayed in this order when the host tempo changes: the bar choice, the three LFO syncs, the arpeggiator
// sync, the delay sync, the three envelope syncs, the mask-sequencer rate.
constexpr int32_t kTempoParameters[] = {
    kParamMeasure,   kParamLfo1Sync,      kParamLfo2Sync,      kParamLfo3Sync,      kParamArpeggiatorSync,
    kParamDelaySync, kParamEnvelope1Sync, kParamEnvelope2Sync, kParamEnvelope3Sync, kParamMaskRate};
constexpr uint32_t kAllTempoParameters = (1u << std::size(kTempoParameters)) - 1u;

// The choice q of a stored quantisation value, as truncation gives it; -1 (never due) when out of the table.
int32_t quantisationChoice(float value) noexcept
{
    return value > -1.0f && value < kQuantisationLimit ? static_cast<int32_t>(value) : -1;
}

} // namespace

void CVelto::readHostTime() noexcept
{
    const vst2::TimeInfo* answer = getTimeInfo(kTimeRequestMask);
    hostTimeKnown_ = answer != nullptr;
    if (answer)
        hostTime_ = *answer; // the host may rewrite its record: read it once
}

void CVelto::TraitementTimeInfo(int32_t offset, int32_t n) noexcept
{
    const bool stopPending = DemandeStopManuel.load(std::memory_order_acquire) != 0;
    const bool startPending = DemandeStartManuel.load(std::memory_order_acquire) != 0;
    // The quantisation choice of the current program; when the store is busy, the last one read, or the one a
    // reprogramming left with the request it made (read after the request's flag).
    float quantisation = quantisation_.load(std::memory_order_relaxed);
    if (storeLock_.try_lock())
    {
        quantisation = readLocked(kParamQuantisation);
        quantisation_.store(quantisation, std::memory_order_relaxed);
        storeLock_.unlockUnchanged();
    }
    ManualDue due;

    if (hostTimeKnown_)
    {
        const vst2::TimeInfo& info = hostTime_;
        if ((info.flags & vst2::kTempoValid) != 0)
            followHostTempo(info, n);
        if (info.samplePos != PositionHote)
        {
            PositionHote = info.samplePos;
            PositionPpqReference = info.ppqPos;
        }
        if ((info.flags & vst2::kTransportPlaying) == 0)
        {
            // Held notes end once when the transport stops, not on every stopped block.
            if (TransportEnLecture != 0)
            {
                NoteOnOff(-1, 0, 0, -1, 0);
                Algo.StartStop(0, 0.0);
            }
            TransportEnLecture = 0;
        }
        else
        {
            TransportEnLecture = 1;
            const TimeSignature signature = readTimeSignature(info);
            DenominateurMesure.store(signature.denominator, std::memory_order_relaxed);
            const BarPosition now =
                barPosition((info.flags & vst2::kPpqPosValid) != 0, info.ppqPos, signature.beatsPerBar);
            MesureCourante.store(now.bar, std::memory_order_relaxed);
            FractionMesure.store(now.fraction, std::memory_order_relaxed);
            const int32_t mode = ModeDemarrage.load(std::memory_order_relaxed);
            if (mode == 1)
            {
                // The mask runs with the transport, placed by the distance to the next bar line.
                const double r = now.beatsPerBar;
                Algo.StartStop(1, now.fraction <= 0.0 ? now.fraction * r : now.ppq - r * (now.bar + 1));
            }
            if (mode != 0 && (startPending || stopPending))
            {
                // The request's bar and fraction were written before its flag, which was read above.
                const ManualRequests requests{startPending, stopPending,
                                              MesureDemande.load(std::memory_order_relaxed),
                                              FractionDemande.load(std::memory_order_relaxed)};
                due = manualRequestDue(quantisationChoice(quantisation), requests, now);
            }
        }
    }

    // Without quantisation a request is taken at once, with or without a host transport.
    if (quantisation == 0.0f)
    {
        due = {true, 0.0};
        offset = 0;
    }
    if (!due.due)
        return;
    if (stopPending)
    {
        Algo.ManualStartStop(1, due.position, offset);
        DemandeStopManuel.store(0, std::memory_order_release);
    }
    if (startPending)
    {
        Algo.ManualStartStop(0, due.position, offset);
        DemandeStartManuel.store(0, std::memory_order_release);
    }
}

void CVelto::followHostTempo(const vst2::TimeInfo& info, int32_t n) noexcept
{
    const double last = TempoHote.load(std::memory_order_relaxed);
    const double t = acceptHostTempo(info.tempo, last);
    if (t == last)
        return;
    // Intended: the loop position handed to the mask sequencer with a new tempo is worked out from the host's
    // ppq distance since its sample position last moved, against the block length, as the sequencer expects.
    const double fs = static_cast<double>(FrequenceEchantillonnage.load(std::memory_order_relaxed));
    const double g =
        ((info.ppqPos - PositionPpqReference) * fs * kSecondsPerMinute - t * static_cast<double>(n)) /
        (last - t);
    TempoHote.store(t, std::memory_order_relaxed);
    Algo.SetTempo(t, static_cast<double>(n) - g);
    RafraichissementControleurs.store(1, std::memory_order_relaxed);
    tempoReplayPending_.store(kAllTempoParameters, std::memory_order_release);
    replayTempoParameters();
}

void CVelto::replayTempoParameters() noexcept
{
    if (tempoReplayPending_.load(std::memory_order_acquire) == 0 || !storeLock_.try_lock())
        return;
    const uint32_t pending = tempoReplayPending_.exchange(0, std::memory_order_acq_rel);
    // Every tempo-synchronised setting is programmed again from its stored values; the values themselves
    // stay as they are, each layer's own. The store lock is held already, so the replay never waits.
    for (std::size_t i = 0; i < std::size(kTempoParameters); ++i)
        if ((pending & (1u << i)) != 0)
            ReProgramationParameter(kTempoParameters[i]);
    storeLock_.unlockUnchanged();
}

} // namespace velto
