// CNoise — the engine's noise source.
#include "modules/noise.h"

#include "dsp/signal_utils.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace velto
{

namespace
{

// Constructed instances; each seeds its maps from its own number, so instances run different sequences.
std::atomic<int32_t> sNbrInstance{0};

// Instance n seeds map k with n divided by its divisor: instance 3 gives 0.003, 0.0015, 0.001 and
// 0.0006. From instance 1001 the first map falls back to 0.1.
constexpr float kSeedDivisors[4] = {1000.0f, 2000.0f, 3000.0f, 5000.0f};
constexpr float kSeedFallback = 0.1f; // seed of a map whose divided instance number exceeds 1

constexpr double kBaseParam = 0.999999999999999;
constexpr double kMapParams[4] = {0.9999999999999991, 0.99999999999999, 0.99999999999991, 0.9999999999992};
constexpr double kChaosParamMax = 0.999999999999999;
constexpr double kChaosParamMin = 0.1;
constexpr double kColourBase = 0.996;
constexpr double kColourSlope = 0.003999999999999999;
// Map states are kept strictly inside 0 and 1: a state of exactly 0 or 1 would map to 0 and stay
// there.
constexpr double kLogisticMin = 1e-16;
constexpr double kLogisticMax = 0.9999999999999999;

constexpr float kOutputScale = 0.25f; // output scale of one unweighted mix
constexpr double kDcDecades = 32.0;   // DC blocker: c = 10^(-32 / sample rate)

// Published alongside the records of this source.
constexpr float kReserveLow = 0.001f;
constexpr float kReserveHigh = 1000.0f;

// The high-shelf correction: corner (rad/s), Q and high-frequency gain.
struct ShelfDesign
{
    double w;
    double q;
    double g;
};
const ShelfDesign kShelves[2] = {
    {50265.48245743669, 0.1, std::pow(10.0, -0.1)},
    {113097.33552923256, 0.6, std::pow(10.0, -0.5)},
};

// The pink filter: b_k = pole_k x b_k + gain_k x w for the first six states.
constexpr double kPinkPoles[6] = {0.99886, 0.99332, 0.969, 0.8665, 0.55, -0.7616};
constexpr double kPinkGains[6] = {0.00555179, 0.0750759, 0.153852, 0.3104856, 0.5329522, -0.016898};
constexpr double kPinkDirect = 0.5362;
constexpr double kPinkDelayed = 0.115926;

// With r at most 1 and x in [0, 1], the result stays in [0, r].
double logisticStep(double r, double x) noexcept
{
    return 4.0 * r * x * (1.0 - x);
}

double clampLogistic(double x) noexcept
{
    return x < kLogisticMin ? kLogisticMin : (x > kLogisticMax ? kLogisticMax : x);
}

} // namespace

CNoise::CNoise()
{
    // fetch_add returns the count before this instance, so n starts at 1.
    const int32_t n = sNbrInstance.fetch_add(1, std::memory_order_relaxed) + 1;
    for (size_t k = 0; k < EtatLogistique.size(); ++k)
    {
        const float seed = static_cast<float>(n) / kSeedDivisors[k];
        EtatLogistique[k] = static_cast<double>(seed > 1.0f ? kSeedFallback : seed);
    }
    TypeCorrection = 0;
    RoseDemande = 0;
    // Ports start cleared against SortieNeutre; Init clears them again once that record has its
    // buffer.
    EntreeChaos.clear(&SortieNeutre);
    for (Port& port : EntreeNiveau)
        port.clear(&SortieNeutre);
}

int32_t CNoise::instanceCount() noexcept
{
    return sNbrInstance.load(std::memory_order_relaxed);
}

int32_t CNoise::Init(float sampleRate, int32_t frameLength)
{
    TypeCorrection = 0;
    // A negative frame length is taken as 0.
    TailleTrame = std::max<int32_t>(frameLength, 0);
    // The white and pink buffers hold kSlots frames end to end, and slot v's records take piece v.
    TailleBuffer = kSlots * TailleTrame;
    ChgtFreq(sampleRate);

    const auto frame = static_cast<size_t>(TailleTrame);
    BufferBlanc.assign(static_cast<size_t>(TailleBuffer), 0.0f);
    BufferRose.assign(static_cast<size_t>(TailleBuffer), 0.0f);
    for (std::vector<double>& b : BufferVoie)
        b.assign(frame, 0.0);
    BufferNeutre.assign(frame, 0.0f);

    for (int32_t v = 0; v < kSlots; ++v)
    {
        const auto i = static_cast<size_t>(v);
        // A slot's type and white records both start on the white piece; SetType may later move
        // the type record to the pink piece.
        for (auto [record, buffer] :
             {std::pair{&SortieType[i], &BufferBlanc}, std::pair{&SortieBlanc[i], &BufferBlanc},
              std::pair{&SortieRose[i], &BufferRose}})
        {
            initEchange(*record, kTypeSortieSignal, kCadenceSample, kFormatBipolar, slice(*buffer, v));
            record->reserve2 = kReserveLow;
            record->reserve3 = kReserveHigh;
        }
        VoieActive[i] = 0;
        TypeVoie[i] = kTypeBlanc;
        ModulationNiveau[i] = 0.0f;
        EtatRose[i].fill(0.0f);
    }
    initEchange(SortieNeutre, kTypeSortieSignal, kCadenceSample, kFormatNone, BufferNeutre.data());
    EntreeChaos.clear(&SortieNeutre);
    for (Port& port : EntreeNiveau)
        port.clear(&SortieNeutre);

    NbrUtilisateursType = NbrUtilisateursBlanc = NbrUtilisateursRose = 0;
    RoseDemande = 0;
    EtatDC = 0.0;
    // The coefficient is rounded through float. At 48000 Hz c is about 0.99847, so the DC state
    // follows the mean over roughly 650 samples.
    CoeffDC = static_cast<double>(
        static_cast<float>(std::pow(10.0, -kDcDecades / static_cast<double>(sampleRate))));
    CoeffDCComplement = 1.0 - CoeffDC;
    ParamBase = kBaseParam;
    std::copy(std::begin(kMapParams), std::end(kMapParams), ParamLogistique.begin());
    X1 = X2 = Y1 = Y2 = 0.0;
    users_.reset();
    NbrPonderation = 0;
    NiveauSortie = 1.0f;
    ChaineLogistique = 0;
    return 0;
}

void CNoise::Fin()
{
    for (std::vector<double>& b : BufferVoie)
        b = {};
    BufferBlanc = {};
    BufferRose = {};
    BufferNeutre = {};
    for (int32_t v = 0; v < kSlots; ++v)
    {
        const auto i = static_cast<size_t>(v);
        SortieType[i].signal = SortieBlanc[i].signal = SortieRose[i].signal = nullptr;
    }
    SortieNeutre.signal = nullptr;
}

void CNoise::ChgtFreq(float sampleRate) noexcept
{
    // A zero rate keeps the previous period instead of dividing by zero.
    if (sampleRate != 0.0f)
        PeriodeEch = 1.0f / sampleRate;
    FreqEch = sampleRate;
    FreqEchMs = 0.001f * sampleRate;
    // Half the sample period and its square are the c and c^2 the shelf design uses.
    DemiPeriode = 0.5 * static_cast<double>(PeriodeEch);
    DemiPeriodeCarre = DemiPeriode * DemiPeriode;
    // Intended: CoeffDC keeps the value Init computed for its sample rate.
    CalculCoeffCorrection();
}

void CNoise::SetNewFilter(int32_t typeCorrection, int32_t chaine) noexcept
{
    // Chain 1 runs all four maps coupled; any other value runs the first map alone.
    ChaineLogistique = chaine;
    TypeCorrection = typeCorrection;
    CalculCoeffCorrection();
}

void CNoise::CalculCoeffCorrection() noexcept
{
    // Type 1 picks the second shelf; every other value picks the first.
    const ShelfDesign& k = kShelves[TypeCorrection == 1 ? 1 : 0];
    const double c = DemiPeriode;
    const double c2 = DemiPeriodeCarre;
    const double wq = k.w / k.q;
    const double w2c2 = k.w * k.w * c2;
    const double sg = std::sqrt(k.g);
    // Bilinear mapping of a second-order section with denominator terms 1, w/q and w^2. All
    // coefficients are divided by A0, so the filter loop works with a leading coefficient of 1.
    A0 = 1.0 + wq * c + w2c2;
    A1 = 2.0 * (w2c2 - 1.0) / A0;
    A2 = (1.0 - wq * c + w2c2) / A0;
    B0 = (k.g + wq * sg * c + w2c2) / A0;
    B1 = 2.0 * (w2c2 - k.g) / A0;
    B2 = (k.g - wq * sg * c + w2c2) / A0;
}

// ---- settings ----

void CNoise::ActiveVoie(int32_t voie, int32_t on) noexcept
{
    if (validVoie(voie))
        VoieActive[static_cast<size_t>(voie)] = on;
}

void CNoise::SetCouleur(float couleur) noexcept
{
    // Colour 0 gives 0.996, 0.5 gives 0.998, and about 1 or more gives 1.
    ParamBase = std::min(1.0, kColourBase + kColourSlope * static_cast<double>(couleur));
}

void CNoise::SetType(int32_t type, int32_t voie) noexcept
{
    if (!validVoie(voie))
        return;
    const auto i = static_cast<size_t>(voie);
    TypeVoie[i] = type;
    SortieType[i].signal = slice(type == kTypeRose ? BufferRose : BufferBlanc, voie);
    // RoseDemande is 1 while any slot's type is pink; Traitement uses it to decide whether type
    // readers need the pink filter.
    RoseDemande = std::find(TypeVoie.begin(), TypeVoie.end(), kTypeRose) != TypeVoie.end() ? 1 : 0;
}

void CNoise::PonderationMixage(int32_t k) noexcept
{
    // A negative k resets the count, 1 adds a weighting, and other values are ignored. Traitement
    // divides the 0.25 scale by the count once it is above 1, so 4 gives 0.0625.
    if (k < 0)
        NbrPonderation = 0;
    else if (k == 1)
        ++NbrPonderation;
}

// ---- patching ----

stEchangeAudio* CNoise::GetStructureEchangeSortie(int32_t port, int32_t voie) noexcept
{
    // A slot outside the sixteen has no record: nothing is handed out or counted.
    if (!validVoie(voie))
        return nullptr;
    const auto i = static_cast<size_t>(voie);
    stEchangeAudio* record = nullptr;
    switch (port)
    {
    case kSortieType:
        ++NbrUtilisateursType;
        record = &SortieType[i];
        break;
    case kSortieBlanc:
        ++NbrUtilisateursBlanc;
        record = &SortieBlanc[i];
        break;
    case kSortieRose:
        ++NbrUtilisateursRose;
        record = &SortieRose[i];
        break;
    default:
        // Intended: an unknown output still switches the source on and counts a holder.
        break;
    }
    // Each call with a valid slot takes a user on users_, which Traitement checks before
    // generating anything.
    users_.take();
    return record;
}

void CNoise::LibereStructureEchangeSortie(int32_t port, int32_t voie) noexcept
{
    if (!validVoie(voie))
        return;
    // Counts floor at 0, so extra releases never make them negative.
    auto takeOne = [](int32_t& count) { count = count > 0 ? count - 1 : 0; };
    switch (port)
    {
    case kSortieType:
        takeOne(NbrUtilisateursType);
        break;
    case kSortieBlanc:
        takeOne(NbrUtilisateursBlanc);
        break;
    case kSortieRose:
        takeOne(NbrUtilisateursRose);
        break;
    default:
        break;
    }
    users_.release();
}

int32_t CNoise::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t voie,
                                 int32_t bipolaire, int32_t additif) noexcept
{
    // Chaos is one port for the whole source, while level has one port per slot; other ports or an
    // invalid slot return 0.
    if (port == kPortChaos)
        return EntreeChaos.connect(source, id, bipolaire, additif);
    if (port == kPortNiveau && validVoie(voie))
        return EntreeNiveau[static_cast<size_t>(voie)].connect(source, id, bipolaire, additif);
    return 0;
}

void CNoise::DeconnectionEntree(int32_t port, int32_t id, int32_t voie) noexcept
{
    if (port == kPortChaos)
        EntreeChaos.disconnect(id);
    else if (port == kPortNiveau && validVoie(voie))
        EntreeNiveau[static_cast<size_t>(voie)].disconnect(id);
}

void CNoise::AmountConnectionEntree(int32_t id, int32_t port, int32_t, float amount, int32_t voie) noexcept
{
    if (port == kPortChaos)
        EntreeChaos.setAmount(id, amount);
    else if (port == kPortNiveau && validVoie(voie))
        EntreeNiveau[static_cast<size_t>(voie)].setAmount(id, amount);
}

// ---- one frame ----

void CNoise::TraitementModulation() noexcept
{
    if (EntreeChaos.count >= 1)
    {
        float s = 0.0f;
        for (int32_t k = 0; k < EntreeChaos.count; ++k)
        {
            const stEntree& e = EntreeChaos.entries[static_cast<size_t>(k)];
            s += e.source->signal[0] * e.amount;
        }
        // The chaos sum s scales the first map's parameter by 1 + s, clamped to [0.1, just under
        // 1]: base 0.998 with s = -0.5 gives 0.499. The other three maps keep Init's values.
        const double facteur = s != 0.0f ? 1.0 + static_cast<double>(s) : 1.0;
        ParamLogistique[0] = std::clamp(ParamBase * facteur, kChaosParamMin, kChaosParamMax);
    }
    else
    {
        ParamLogistique[0] = ParamBase;
    }

    for (int32_t v = 0; v < kSlots; ++v)
    {
        const Port& port = EntreeNiveau[static_cast<size_t>(v)];
        float sum = 0.0f;
        for (int32_t k = 0; k < port.count; ++k)
        {
            const stEntree& e = port.entries[static_cast<size_t>(k)];
            const float u = e.source->signal[0];
            // Unipolar values in [0, 1] are spread to [-1, 1]: 0.75 becomes 0.5.
            const float value = e.source->format == kFormatBipolar ? u : 2.0f * u - 1.0f;
            sum += value * e.amount;
        }
        ModulationNiveau[static_cast<size_t>(v)] = sum;
    }
}

void CNoise::runGenerator(int32_t voie) noexcept
{
    // All slots advance the same four map states and the same filter and DC states, so the slot
    // order decides which stretch of the stream each slot receives.
    double* out = BufferVoie[static_cast<size_t>(voie)].data();
    double& x1 = EtatLogistique[0];
    double& x2 = EtatLogistique[1];
    double& x3 = EtatLogistique[2];
    double& x4 = EtatLogistique[3];
    const double r1 = ParamLogistique[0];
    const double r2 = ParamLogistique[1];
    const double r3 = ParamLogistique[2];
    const double r4 = ParamLogistique[3];
    for (int32_t j = 0; j < TailleTrame; ++j)
    {
        double u;
        if (ChaineLogistique == 1)
        {
            // Each map feeds the next, and the first takes the fourth's last output; the sum of
            // the four centred values spans [-4, 4].
            x1 = logisticStep(r1, x4);
            x2 = logisticStep(r2, x1);
            x3 = logisticStep(r3, x2);
            x4 = logisticStep(r4, x3);
            u = (2.0 * x2 - 1.0) + (2.0 * x3 - 1.0) + (2.0 * x4 - 1.0) + (2.0 * x1 - 1.0);
        }
        else
        {
            x1 = logisticStep(r1, x1);
            u = 2.0 * x1 - 1.0;
        }
        // Direct-form biquad with the shelf coefficients: X1 and X2 hold the two previous inputs,
        // Y1 and Y2 the two previous outputs.
        const double y = B0 * u + B1 * X1 + B2 * X2 - A1 * Y1 - A2 * Y2;
        Y2 = Y1;
        Y1 = y;
        X2 = X1;
        X1 = u;
        // A one-pole lowpass tracks the mean, and subtracting it removes the DC.
        EtatDC = CoeffDC * EtatDC + CoeffDCComplement * y;
        out[j] = y - EtatDC;
    }
}

void CNoise::runPink(int32_t voie, float g) noexcept
{
    PinkStates& b = EtatRose[static_cast<size_t>(voie)];
    // Reads the white piece after Traitement has scaled it, so this runs only after the white
    // samples of its slot are written.
    const float* white = slice(BufferBlanc, voie);
    float* pink = slice(BufferRose, voie);
    for (int32_t j = 0; j < TailleTrame; ++j)
    {
        const double w = white[j];
        for (size_t k = 0; k < 6; ++k)
            b[k] = static_cast<float>(kPinkPoles[k] * static_cast<double>(b[k]) + kPinkGains[k] * w);
        const float sum = b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6];
        // Intended: the white input already carries the scale, so pink carries it twice.
        pink[j] = static_cast<float>((static_cast<double>(sum) + kPinkDirect * w) * static_cast<double>(g));
        // b[6] is the white input delayed by one sample, added into the next sample's sum.
        b[6] = static_cast<float>(kPinkDelayed * w);
    }
}

void CNoise::Traitement() noexcept
{
    if (!hasBuffers())
        return;
    if (users_.inUse == 0)
    {
        // With no users the source idles, and the first idle frame after use zeroes both outputs
        // so readers do not keep hearing the last frame.
        if (users_.everUsed == 1)
        {
            users_.everUsed = 0;
            std::fill(BufferBlanc.begin(), BufferBlanc.end(), 0.0f);
            std::fill(BufferRose.begin(), BufferRose.end(), 0.0f);
        }
        return;
    }

    TraitementModulation();
    // With 4 weightings and NiveauSortie 1, g is 0.25 / 4 = 0.0625.
    float g = NbrPonderation <= 1 ? kOutputScale : kOutputScale / static_cast<float>(NbrPonderation);
    g *= NiveauSortie;
    FlushDenormalDouble(&EtatDC);

    // One continuous signal: the active slots take consecutive frame-long pieces, lowest slot first.
    for (int32_t v = 0; v < kSlots; ++v)
        if (VoieActive[static_cast<size_t>(v)] != 0)
            runGenerator(v);
    // The states are clamped once per frame, after all slots ran; only the maps that are used get
    // clamped.
    if (ChaineLogistique == 1)
    {
        for (double& x : EtatLogistique)
            x = clampLogistic(x);
    }
    else
    {
        EtatLogistique[0] = clampLogistic(EtatLogistique[0]);
    }

    // Pink is computed when pink outputs are read directly, or when type outputs are read while
    // some slot is set to pink.
    const bool pinkWanted = NbrUtilisateursRose != 0 || (RoseDemande != 0 && NbrUtilisateursType != 0);
    for (int32_t v = 0; v < kSlots; ++v)
    {
        const auto i = static_cast<size_t>(v);
        if (VoieActive[i] == 0)
            continue;
        const double* voice = BufferVoie[i].data();
        float* white = slice(BufferBlanc, v);
        // The level is 1 plus the slot's modulation, so a sum of -1 silences the slot.
        const float level = 1.0f + ModulationNiveau[i];
        for (int32_t j = 0; j < TailleTrame; ++j)
            white[j] = (static_cast<float>(voice[j]) * g) * level;
        if (pinkWanted)
            runPink(v, g);
    }
    FlushDenormalDouble(&EtatDC);
}

} // namespace velto
