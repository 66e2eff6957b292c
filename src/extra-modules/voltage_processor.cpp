// CVoltageProcessor — the control-voltage delay and slew.
#include "extra-modules/voltage_processor.h"

#include "dsp/signal_utils.h"
#include "extra-modules/block_rate_helpers.h"

#include <algorithm>
#include <cmath>

namespace velto
{

namespace
{

// CoeffNiveau is built with the block length as its step, so it is applied once per block.
constexpr float kSmoothingMs = 10.0f; // level and amounts, at block rate
constexpr float kDefaultSlewMs = 10.0f;
// The line stores one cell every kPasLigne samples. For example, 100 ms at 48 kHz becomes 25 · 48
// = 1200 cells.
constexpr float kDelayDivisor = 4.0f; // the delay is kept in line time, a quarter of the sample rate

} // namespace

// Resets slew, delay and history state and allocates one block per buffer plus a line of
// kLongueurLigne cells. Sortie keeps BufferSortie's data pointer, so the buffer must not be
// reallocated afterwards.
int32_t CVoltageProcessor::Init(float sampleRate, int32_t blockLength)
{
    TailleTrame = std::max<int32_t>(blockLength, 1);
    FreqEch = sampleRate;
    FreqEchMs = sampleRate / 1000.0f;
    CoeffNiveau = smoothingCoefficient(FreqEchMs, kSmoothingMs, TailleTrame);
    CoeffAmount = CoeffNiveau;
    Niveau = 1.0f;
    NiveauLisse = 1.0f;
    TempsMontee = kDefaultSlewMs;
    TempsDescente = kDefaultSlewMs;
    computeFollower();
    Mode = 0;
    ValeurSuivie = 0.0f;
    Delai = 0.0f;
    DelaiCellules = 0;
    DerniereEcriture = 0;
    IndexEcriture = 0;
    ValeurRetardee = 0.0f;
    HistoriquePic.fill(0.0f);
    LongueurLigne = kLongueurLigne;

    const auto frame = static_cast<size_t>(TailleTrame);
    BufferEntree.assign(frame, 0.0f);
    BufferNeutre.assign(frame, 0.0f);
    Ligne.assign(static_cast<size_t>(LongueurLigne), 0.0f);
    BufferSortie.assign(frame, 0.0f);
    initEchange(SortieNeutre, kTypeSortieSignal, kCadenceSample, kFormatNone, BufferNeutre.data());
    initEchange(Sortie, kTypeSortieSignal, kCadenceSample, kFormatBipolar, BufferSortie.data());
    Entree.clear(&SortieNeutre);
    users_.reset();
    return 0;
}

// Per-sample coefficients (step 1) for the slew on the delayed value.
void CVoltageProcessor::computeFollower() noexcept
{
    CoeffMontee = smoothingCoefficient(FreqEchMs, TempsMontee, 1);
    CoeffDescente = smoothingCoefficient(FreqEchMs, TempsDescente, 1);
}

void CVoltageProcessor::computeDelayCells() noexcept
{
    // Limited on both sides before the conversion: a negative or oversized delay never reads outside the
    // line.
    DelaiCellules = truncateClamped(static_cast<double>(Delai * FreqEchMs), 0, LongueurLigne - 1);
}

// Delay cells depend on the rate, so they are recomputed along with the block-rate and per-sample
// coefficients.
void CVoltageProcessor::ChgtFreq(float sampleRate) noexcept
{
    FreqEch = sampleRate;
    FreqEchMs = sampleRate / 1000.0f;
    computeDelayCells();
    CoeffNiveau = smoothingCoefficient(FreqEchMs, kSmoothingMs, TailleTrame);
    CoeffAmount = CoeffNiveau;
    computeFollower();
}

void CVoltageProcessor::Fin() noexcept
{
    Ligne = {};
    BufferSortie = {};
    BufferEntree = {};
    BufferNeutre = {};
    Sortie.signal = nullptr;
    SortieNeutre.signal = nullptr;
}

// Clears the line and output but keeps ValeurSuivie, so the slew resumes from its previous value.
void CVoltageProcessor::Restart() noexcept
{
    std::fill(Ligne.begin(), Ligne.end(), 0.0f);
    ValeurRetardee = 0.0f;
    std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
}

void CVoltageProcessor::SetVoltageProcessor(float riseMs, float fallMs, float level, int32_t mode,
                                            int32_t) noexcept
{
    Niveau = level;
    Mode = mode; // kept for the voice's setter; processing does not read it
    TempsMontee = riseMs;
    TempsDescente = fallMs;
    computeFollower();
}

// Stored in line time. For example, 100 ms becomes 25, then cells = 25 · FreqEchMs.
void CVoltageProcessor::SetVoltageProcessorDelay(float delayMs) noexcept
{
    Delai = delayMs / kDelayDivisor;
    computeDelayCells();
}

int32_t CVoltageProcessor::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id,
                                            int32_t bipolaire, int32_t additif) noexcept
{
    return port == kPortEntree ? Entree.connect(source, id, bipolaire, additif) : 0;
}

void CVoltageProcessor::AmountConnectionEntree(int32_t id, int32_t port, int32_t, float amount) noexcept
{
    if (port == kPortEntree)
    {
        Entree.setAmount(id, amount);
    }
}

void CVoltageProcessor::DeconnectionEntree(int32_t port, int32_t id) noexcept
{
    if (port == kPortEntree)
    {
        Entree.disconnect(id);
    }
}

stEchangeAudio* CVoltageProcessor::GetStructureEchangeSortie() noexcept
{
    users_.take();
    return &Sortie;
}

void CVoltageProcessor::LibereStructureEchangeSortie() noexcept
{
    users_.release();
}

// While unused, the output and NiveauLisse are zeroed once after any use. When resumed, the level
// ramps from 0.
void CVoltageProcessor::Traitement() noexcept
{
    if (users_.inUse == 0)
    {
        if (users_.everUsed != 0)
        {
            users_.everUsed = 0;
            NiveauLisse = 0.0f;
            std::fill(BufferSortie.begin(), BufferSortie.end(), 0.0f);
        }
        return;
    }

    // Sums every connection, each scaled by its block-smoothed amount.
    std::fill(BufferEntree.begin(), BufferEntree.end(), 0.0f);
    Entree.smooth(CoeffAmount);
    for (int32_t e = 0; e < Entree.count; ++e)
    {
        const stEntree& entry = Entree.entries[static_cast<size_t>(e)];
        const float* source = entry.source->signal;
        for (int32_t j = 0; j < TailleTrame; ++j)
        {
            BufferEntree[static_cast<size_t>(j)] += source[j] * entry.amountLisse;
        }
    }

    users_.everUsed = 1;
    NiveauLisse += CoeffNiveau * (Niveau - NiveauLisse);
    FlushDenormalFloat(&NiveauLisse);
    FlushDenormalFloat(&ValeurSuivie);

    for (int32_t i = 0; i < TailleTrame; ++i)
    {
        const float x = BufferEntree[static_cast<size_t>(i)];
        // A shift register of the last four inputs. Each write puts their maximum into the line,
        // so short spikes between writes survive the decimation.
        HistoriquePic[3] = HistoriquePic[2];
        HistoriquePic[2] = HistoriquePic[1];
        HistoriquePic[1] = HistoriquePic[0];
        HistoriquePic[0] = x;
        // Intended: the four-sample cadence restarts at every block start.
        if (i % kPasLigne == 0)
        {
            const float peak = std::max(std::max(HistoriquePic[0], HistoriquePic[1]),
                                        std::max(HistoriquePic[2], HistoriquePic[3]));
            Ligne[static_cast<size_t>(IndexEcriture)] = peak;
            DerniereEcriture = IndexEcriture;
            if (++IndexEcriture >= LongueurLigne)
            {
                IndexEcriture = 0;
            }
            // Reads DelaiCellules cells behind the newest one, wrapping at the line start. Zero
            // cells reads the value just written.
            int32_t lecture = DerniereEcriture - DelaiCellules;
            if (lecture < 0)
            {
                lecture += LongueurLigne;
            }
            ValeurRetardee = Ligne[static_cast<size_t>(lecture)];
        }
        // Between line writes ValeurRetardee holds, so the slew follows a step signal. It rises
        // with CoeffMontee when below the target and falls with CoeffDescente otherwise.
        const float k = ValeurRetardee > ValeurSuivie ? CoeffMontee : CoeffDescente;
        ValeurSuivie += k * (ValeurRetardee - ValeurSuivie);
        BufferSortie[static_cast<size_t>(i)] = ValeurSuivie * NiveauLisse;
    }
    FlushDenormalFloat(&ValeurSuivie);
}

} // namespace velto
