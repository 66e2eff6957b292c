// CFiltreStatique — input mix, filtering, output record and activity of the static filter module.
#include "filters/static_filter.h"

#include "dsp/shared_state.h"
#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace velto
{
namespace
{

// Runs the static filter module. Each frame it sums its audio inputs, each times a gliding amount,
// and filters the sum in place through FiltreInterne's 12 dB filter. Init sets the inner filter up
// as a flat high shelf at 2 kHz, allocates the output and neutral buffers, clears the audio port
// and resets usage. Output is computed only while the module is active and its output is in use.
// Otherwise the buffer is zeroed once. Only port kPortAudio accepts connections.
InstanceCounter sCptInstance;

constexpr float kFreqDepart = 2000.0f; // the module starts as a flat high shelf at 2 kHz
constexpr float kGainDepart = 0.0f;
constexpr float kQDepart = 0.707f;
// The gap between smoothed amount and target above which the amount still glides; at or below it,
// the amount snaps to the target.
constexpr double kSnapAmount = 1e-4;

} // namespace

CFiltreStatique::CFiltreStatique()
{
    sCptInstance.increment();
}

CFiltreStatique::~CFiltreStatique()
{
    sCptInstance.decrement();
}

int64_t CFiltreStatique::NombreInstances() noexcept
{
    return sCptInstance.value();
}

int32_t CFiltreStatique::Init(float freqEch, int32_t tailleTrame)
{
    // The frame length is at least 1, so the buffers are never empty after Init. Traitement relies
    // on an empty buffer to mean before Init or after Fin.
    TailleTrame = std::max(tailleTrame, 1);
    FreqEch = freqEch;
    if (FiltreInterne.Init(freqEch, TailleTrame) != 0)
    {
        // The buffers are not allocated yet, so Traitement stays inert.
        return 1;
    }
    FiltreInterne.SetTypeFiltre(kReponsePlateauHaut);
    FiltreInterne.SetTableOn(1);
    FiltreInterne.SetCorrection(1);
    FiltreInterne.SetActif(1);
    FiltreInterne.SetParamFiltre(kFreqDepart, kGainDepart, kQDepart);
    // This runs after TailleTrame is set, because the per-frame coefficient depends on the frame
    // length. It also passes the rate on to FiltreInterne.
    ChgtFreq(freqEch);
    try
    {
        BufferSortie.assign(static_cast<size_t>(TailleTrame), 0.0f);
        BufferNeutre.assign(static_cast<size_t>(TailleTrame), 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        // Releases the inner filter and whatever buffer was already allocated.
        Fin();
        return 1;
    }
    initEchange(StructureEchangeSortie, kTypeSortieSignal, kCadenceSample, kFormatBipolar,
                BufferSortie.data());
    initEchange(SortieNeutre, kTypeSortieSignal, kCadenceSample, kFormatNone, BufferNeutre.data());
    int32_t count = 0;
    clearPort(EntreeAudio, &count, kCapaciteAudio, &SortieNeutre);
    NbrEntreeAudio = 0;
    FlagActif = 0;
    users_.reset();
    return 0;
}

void CFiltreStatique::ChgtFreq(float freqEch) noexcept
{
    if (!(freqEch > 0.0f) || !std::isfinite(freqEch))
    {
        return; // a rate that is not a positive number keeps the previous one
    }
    FreqEch = freqEch;
    // Samples per millisecond; for example, 48 at 48000 Hz.
    FreqEchMs = 0.001f * freqEch;
    CoeffLissage2ms = smoothingCoefficient(FreqEchMs, 2.0, 1);
    CoeffLissage10ms = smoothingCoefficient(FreqEchMs, 10.0, 1);
    // This coefficient takes one step per frame of TailleTrame samples, which is how Traitement
    // applies it.
    CoeffLissageTrame10ms = smoothingCoefficient(FreqEchMs, 10.0, TailleTrame);
    FiltreInterne.ChgtFreq(freqEch);
}

void CFiltreStatique::Fin() noexcept
{
    FiltreInterne.Fin();
    BufferSortie = {};
    BufferNeutre = {};
    StructureEchangeSortie.signal = nullptr;
    SortieNeutre.signal = nullptr;
}

int32_t CFiltreStatique::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t bipolaire,
                                          int32_t additif) noexcept
{
    if (port != kPortAudio)
    {
        // Any other port changes nothing and returns 0.
        return 0;
    }
    return Connection(makeEntree(id, source, bipolaire, additif), EntreeAudio, &NbrEntreeAudio,
                      kCapaciteAudio);
}

void CFiltreStatique::AmountConnectionEntree(int32_t id, int32_t port, int32_t, float amount) noexcept
{
    if (port == kPortAudio)
    {
        InitAmount(amount, EntreeAudio, kCapaciteAudio, id);
    }
}

void CFiltreStatique::DeconnectionEntree(int32_t port, int32_t id) noexcept
{
    if (port == kPortAudio)
    {
        Deconnection(EntreeAudio, &NbrEntreeAudio, kCapaciteAudio, id);
    }
}

stEchangeAudio* CFiltreStatique::GetStructureEchangeSortie() noexcept
{
    users_.take();
    return &StructureEchangeSortie;
}

void CFiltreStatique::LibereStructureEchangeSortie() noexcept
{
    users_.release();
    // Only the last holder's release zeroes the output, and only when the output was used since
    // the last zeroing.
    if (users_.users > 0)
    {
        return;
    }
    if (users_.everUsed != 0)
    {
        users_.everUsed = 0;
        zeroOutput();
    }
}

void CFiltreStatique::zeroOutput() noexcept
{
    std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
}

void CFiltreStatique::Actif(int32_t a) noexcept
{
    if (FlagActif == 0 && a == 1)
    {
        // On activation the amounts snap to their targets and the inner filter restarts, so
        // nothing glides from stale values.
        snapAmounts(EntreeAudio, NbrEntreeAudio);
        FiltreInterne.ReStart();
    }
    else if (FlagActif == 1 && a == 0)
    {
        // On deactivation the output is zeroed, so holders read silence.
        zeroOutput();
    }
    FlagActif = a;
}

void CFiltreStatique::Restart() noexcept
{
    FiltreInterne.ReStart();
    zeroOutput();
    snapAmounts(EntreeAudio, NbrEntreeAudio);
}

void CFiltreStatique::SetFiltre(float frequence, float q, float gain, int32_t type) noexcept
{
    // A 6 dB low-pass is used for any type code other than 0, 1 or 2.
    int32_t reponse = kReponsePasseBas6;
    switch (type)
    {
    case 0:
        reponse = kReponsePlateauHaut;
        break;
    case 1:
        reponse = kReponsePasseBas12;
        break;
    case 2:
        reponse = kReponsePlateauBas;
        break;
    default:
        break;
    }
    FiltreInterne.SetTypeFiltre(reponse);
    // Note the argument order: frequency, gain, Q.
    FiltreInterne.SetParamFiltre(frequence, gain, q);
}

void CFiltreStatique::Traitement() noexcept
{
    if (BufferSortie.empty())
    {
        return; // before Init or after Fin
    }
    if (users_.inUse == 0 || FlagActif == 0)
    {
        // everUsed limits the zeroing to once per idle stretch instead of every frame.
        if (users_.everUsed != 0)
        {
            users_.everUsed = 0;
            zeroOutput();
        }
        return;
    }
    if (NbrEntreeAudio <= 0)
    {
        zeroOutput();
        return;
    }
    float* out = BufferSortie.data();
    for (int32_t e = 0; e < NbrEntreeAudio; ++e)
    {
        stEntree& entry = EntreeAudio[e];
        float gain = entry.amount;
        // For example, with amount 1 and smoothed amount 0, the smoothed value closes
        // CoeffLissageTrame10ms of the gap each frame. Once within 1e-4, the gain snaps to the
        // amount.
        if (std::fabs(static_cast<double>(entry.amountLisse) - static_cast<double>(entry.amount)) >
            kSnapAmount)
        {
            entry.amountLisse += CoeffLissageTrame10ms * (entry.amount - entry.amountLisse);
            gain = entry.amountLisse;
        }
        entry.amountLisse = gain;
        // An entry without a source adds silence.
        const float* in = entry.source != nullptr ? entry.source->signal : nullptr;
        for (int32_t i = 0; i < TailleTrame; ++i)
        {
            // Intended: every source is read as a whole frame, whatever its rate.
            const float x = in != nullptr ? in[i] * gain : 0.0f;
            // The first entry writes and later entries add, so the output needs no separate clear.
            out[i] = e == 0 ? x : out[i] + x;
        }
    }
    // Filters the mixed sum in place over the whole frame.
    FiltreInterne.Filtrage12dB(out, out, TailleTrame);
}

} // namespace velto
