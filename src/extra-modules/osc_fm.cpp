// COscFM — lifecycle, patching, port gathering, bank frequencies and the per-sample operator pass.
#include "extra-modules/osc_fm.h"
#include "dsp/constants.h"

#include "dsp/shared_state.h"
#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace velto
{

namespace
{

// Counts live instances; the constructor adds one and the destructor removes one, and
// instanceCount reads the total.
InstanceCounter sCptInstance;
// The drift noise shared by every instance: one logistic sequence.
SharedRandomState sValeurAleatFreq(0.2);

// pow(kSemitone, x) raises a frequency by x semitones; 12 gives about 2.0.
constexpr float kSemitone = 1.0594631f;
constexpr float kBanqueDefaut = 261.0f;
constexpr float kBanqueMin = 0.0001f;
// TraitementParametre clamps the smoothed bank frequencies to this range.
constexpr float kBanqueMax = 8372.0f;
constexpr double kLogisticMin = 1e-16;
// The logistic map 4x(1 - x) stays at 0 forever and sends 1 to 0, so values are held just inside
// both ends to keep the sequence moving.
constexpr double kLogisticMax = 0.9999999999999999;
// At 48000 Hz the pole is 10^(-0.01), about 0.977.
constexpr double kDriftDecades = 480.0; // drift low-pass pole 10^(-480 / fs)
constexpr float kDriftHigh = 0.0001f;   // share of the high-passed noise in the drift
constexpr float kDriftDepthScale = 0.25f;
// Gate and retrigger count as high only above this level.
constexpr float kGateLevel = 0.4f;
constexpr double kRatioEnvSpan = 16.0; // envelope-to-ratio: up to x16 or down to /16
// A positive envelope multiplies the ratio by up to 1 + 16e, and a negative one divides it, within
// 1/16 to 16.
constexpr double kRatioMax = 16.0;
constexpr double kRatioMin = 0.0625;
constexpr double kOffsetEnvSpan = 1000.0; // Hz, ratio mode
constexpr double kOffsetLimit = 1000.0;
constexpr double kFixedEnvSpan = 10000.0; // Hz, fixed mode
constexpr double kFixedMax = 15000.0;
// TraitementOperateur caps a higher frequency here and sets its gain to 0.
constexpr double kOperateurMax = 10000.0; // an operator above this is silent
constexpr int32_t kKeyScaleNoteMin = 21;
constexpr int32_t kKeyScaleNoteMax = 126;
// Indexes into BufferControles; TraitementModulation fills the same buffers at offsets from
// kPortVelo, so the two must agree.
constexpr int32_t kControleVelo = 0, kControleWheel = 1, kControleKey = 2, kControleExt0 = 3,
                  kControleExt1 = 4;

double clampLogistic(double x) noexcept
{
    return x < kLogisticMin ? kLogisticMin : (x > kLogisticMax ? kLogisticMax : x);
}

/// x wrapped into [0, n); a non-finite x reads as 0.
double wrapPhase(double x, double n) noexcept
{
    if (!std::isfinite(x))
        return 0.0;
    // With n = 1024, -1 becomes 1023 and 2048 becomes 0.
    x -= n * std::floor(x / n);
    // Rounding can give exactly n, for example a tiny negative x plus 1024; that reads as 0, so
    // the table index plus one stays within the guard point.
    return x >= n ? 0.0 : x;
}

} // namespace

COscFM::COscFM()
{
    sCptInstance.increment();
    // The ports get a defined record from the start; its buffer is attached only in Init.
    for (auto& port : Entrees)
        port.clear(&SortieNeutre);
}

COscFM::~COscFM()
{
    sCptInstance.decrement();
}

int64_t COscFM::instanceCount() noexcept
{
    return sCptInstance.value();
}

float COscFM::coef(double ms) const noexcept
{
    return smoothingCoefficient(static_cast<float>(FreqEchMs), ms, 1);
}

int32_t COscFM::Init(float sampleRate, int32_t index, const stTable* sine)
{
    // Held at 0 until the end, so Traitement and the on/off hooks do nothing if Init returns early
    // or fails.
    FlagInit = 0;
    // Without a sine table of at least one point there is nothing to play from.
    if (sine == nullptr || sine->points == nullptr || sine->nbrPoints < 1)
        return 1;
    TailleTrame = kFrameLength;
    IndexInstance = index;
    // Each instance starts the phase sequence from its own seed: index 2 gives 0.4.
    GrainePhase = 0.2 * static_cast<double>(index);
    FlagForce = 1;
    NbrPointsSinus = sine->nbrPoints;
    InversePointsSinus = 1.0 / static_cast<double>(NbrPointsSinus);
    TableSinus = sine->points;
    const auto n = static_cast<size_t>(TailleTrame);
    // On any allocation failure, Fin releases what was built and Init answers 1 with FlagInit
    // still 0.
    try
    {
        Contextes.assign(kFmContextes, stContextOp{});
        // Runs after Contextes exists, so each operator's delay and envelope coefficients are
        // computed.
        ChgtFreq(sampleRate);
        BufferPitch.assign(n, 0.0f);
        for (auto& buffer : BufferControles)
            buffer.assign(n, 0.0f);
        for (auto& buffer : BufferExternes)
            buffer.assign(n, 0.0f);
        for (auto& buffer : BufferSorties)
            buffer.assign(n, 0.0f);
        BufferNeutre.assign(n, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        Fin();
        return 1;
    }
    Pitch = SemitonePort{};
    Pitch.buffer = BufferPitch.data();
    // Every control port is reset and given its own buffer.
    for (size_t k = 0; k < Controles.size(); ++k)
    {
        Controles[k] = SemitonePort{};
        Controles[k].buffer = BufferControles[k].data();
    }
    ValeurGate = 0.0f;
    ValeurRetrigger = 0.0f;
    for (size_t k = 0; k < Sorties.size(); ++k)
    {
        initEchange(Sorties[k], kTypeSortieSignal, kCadenceSample, kFormatNone, BufferSorties[k].data());
        UtilisateursSortie[k] = 0;
    }
    initEchange(SortieNeutre, kTypeSortieSignal, kCadenceSample, kFormatNone, BufferNeutre.data());
    // Clearing every port drops any connections made before this Init.
    for (auto& port : Entrees)
        port.clear(&SortieNeutre);
    users_.reset();
    ReInitPending = 0;
    EtatGate = 0;
    LissageDerive = 0.01f;
    ProfondeurDerive = 0.002f;
    DetuneBanque = {1.0f, 1.0f};
    // Resets the banks and every operator before FlagInit marks the module ready.
    ReInitialisation();
    FlagInit = 1;
    return 0;
}

void COscFM::ChgtFreq(float sampleRate) noexcept
{
    FreqEch = static_cast<double>(sampleRate);
    FreqEchMs = FreqEch / 1000.0;
    PeriodeEch = 1.0 / FreqEch;
    PoleDerive = static_cast<float>(std::pow(10.0, -kDriftDecades / FreqEch));
    PoleDeriveComplement = 1.0f - PoleDerive;
    const auto m = static_cast<float>(FreqEchMs);
    Coeff5msEch = smoothingCoefficient(m, 5.0, 1);
    // The frame versions step once per frame of TailleTrame samples instead of once per sample.
    Coeff5msTrame = smoothingCoefficient(m, 5.0, TailleTrame);
    Coeff20msEch = smoothingCoefficient(m, 20.0, 1);
    Coeff20msTrame = smoothingCoefficient(m, 20.0, TailleTrame);
    CoeffFreq = smoothingCoefficient(m, 5.0, 1);
    Coeff2msEch = smoothingCoefficient(m, 2.0, 1);
    for (stContextOp& ctx : Contextes)
    {
        // Delay in samples: 10 ms at 48000 Hz gives 480.
        ctx.delayEch = static_cast<int32_t>(FreqEchMs * static_cast<double>(ctx.delayTime));
        ctx.coeffAttaque = coef(static_cast<double>(ctx.attackTime));
        // Sustain times below 0.1 ms are raised to 0.1 ms before the coefficient is computed.
        ctx.coeffSustainTime = coef(static_cast<double>(std::max(ctx.sustainTime, 0.1f)));
        ctx.coeffDecay = coef(static_cast<double>(ctx.decayTime));
        ctx.coeffRelease = coef(static_cast<double>(ctx.releaseTime));
        // Intended: a new sample rate returns every sustain level to full.
        ctx.sustainLevel = 1.0f;
    }
}

void COscFM::Fin()
{
    for (auto& buffer : BufferSorties)
        buffer = {};
    BufferNeutre = {};
    BufferPitch = {};
    for (auto& buffer : BufferControles)
        buffer = {};
    for (auto& buffer : BufferExternes)
        buffer = {};
    // Contextes is left empty, so every later loop over the operators does nothing.
    Contextes = {};
    for (stEchangeAudio& record : Sorties)
        record.signal = nullptr;
    SortieNeutre.signal = nullptr;
    Pitch.buffer = nullptr;
    for (SemitonePort& port : Controles)
        port.buffer = nullptr;
    // With the flag at 0, Traitement returns before touching the released buffers.
    FlagInit = 0;
}

void COscFM::ReInitialisation() noexcept
{
    for (auto& buffer : BufferSorties)
        std::fill(buffer.begin(), buffer.end(), 0.0f);
    // The working frequencies match the smoothed ones, so TraitementParametre sees a change only
    // when the smoothed value moves.
    FreqBanque = {kBanqueDefaut, kBanqueDefaut};
    FreqBanqueLissee = {kBanqueDefaut, kBanqueDefaut};
    FreqBanqueTravail = {static_cast<double>(kBanqueDefaut), static_cast<double>(kBanqueDefaut)};
    FlagActif = 0;
    // Intended: the envelopes return to rest, so the gate state does too; otherwise a gate held across a
    // restart would never start them again, and a restarted oscillator would not play like a new one.
    EtatGate = 0;
    for (stContextOp& ctx : Contextes)
        InitOperateur(ctx);
}

stEchangeAudio* COscFM::GetStructureEchangeSortie(int32_t out) noexcept
{
    stEchangeAudio* record = nullptr;
    // Only outputs 1 and 2 give a record; any other value returns null but is still counted as a
    // user.
    if (out == kSortie1 || out == kSortie2)
    {
        ++UtilisateursSortie[static_cast<size_t>(out)];
        record = &Sorties[static_cast<size_t>(out)];
    }
    users_.take();
    // Each request arms a reset that Traitement runs once no output is in use.
    ReInitPending = 1;
    return record;
}

void COscFM::LibereStructureEchangeSortie(int32_t out) noexcept
{
    if (out == kSortie1 || out == kSortie2)
    {
        int32_t& users = UtilisateursSortie[static_cast<size_t>(out)];
        // Extra releases stop at 0; when the last user of an output leaves, its buffer is zeroed
        // so no reader later sees stale audio.
        users = std::max(users - 1, 0);
        if (users == 0)
            std::fill(BufferSorties[static_cast<size_t>(out)].begin(),
                      BufferSorties[static_cast<size_t>(out)].end(), 0.0f);
    }
    users_.release();
    // When the last user leaves, the reset runs at once, but FlagActif is restored because
    // ReInitialisation clears it.
    if (users_.users == 0)
    {
        const int32_t actif = FlagActif;
        ReInitialisation();
        FlagActif = actif;
    }
}

int32_t COscFM::ConnectionEntree(int32_t port, stEchangeAudio* source, int32_t id, int32_t, int32_t) noexcept
{
    if (port < kPortFirst || port > kPortLast)
        return 0;
    if (source == nullptr || source->signal == nullptr)
        return 1; // nothing to read from
    // The bipolar and additive flags are not passed on; every connection is stored as 0, 0.
    return Entrees[static_cast<size_t>(port - kPortFirst)].connect(source, id, 0, 0);
}

void COscFM::AmountConnectionEntree(int32_t id, int32_t port, int32_t, float amount) noexcept
{
    // Gate and retrigger read their sources without amounts.
    if (port >= kPortFirst && port <= kPortExtCtrl1)
        Entrees[static_cast<size_t>(port - kPortFirst)].setAmount(id, amount);
}

void COscFM::DeconnectionEntree(int32_t port, int32_t id) noexcept
{
    if (port >= kPortFirst && port <= kPortLast)
        Entrees[static_cast<size_t>(port - kPortFirst)].disconnect(id);
}

void COscFM::Actif(int32_t on) noexcept
{
    // InitActifOnOf compares against the old flag, so it must run before the flag is stored.
    InitActifOnOf(FlagActif, on);
    FlagActif = on;
}

void COscFM::ForceOnOf(int32_t on) noexcept
{
    InitActifOnOf(FlagForce, on);
    FlagForce = on;
}

void COscFM::InitActifOnOf(int32_t oldValue, int32_t newValue) noexcept
{
    if (FlagInit == 0)
        return;
    // On switching on, amounts, modulation and bank frequencies snap to their current values, so
    // the first block starts without ramps.
    if (oldValue == 0 && newValue == 1)
    {
        for (stContextOp& ctx : Contextes)
            InitAmountOperateur(ctx);
        TraitementModulation(1);
        TraitementParametre(0, 1);
    }
    else if (oldValue == 1 && newValue == 0)
    {
        // On switching off, the outputs fall silent and every operator is parked: envelopes at
        // their end level and finished, phases restarted.
        for (auto& buffer : BufferSorties)
            std::fill(buffer.begin(), buffer.end(), 0.0f);
        const auto n = static_cast<double>(NbrPointsSinus);
        const double factor = 4.0 * static_cast<double>(FacteurGraine);
        for (stContextOp& ctx : Contextes)
        {
            if (ctx.keySync != 0)
            {
                // A key-synced operator restarts half a table point into its period.
                ctx.phase = 0.5;
            }
            else
            {
                // Other operators take the next value of the instance's logistic sequence: with
                // FacteurGraine 1 and a seed of 0.2, 4 x 0.2 x 0.8 gives 0.64, so the phase is
                // 0.64 n.
                GrainePhase = clampLogistic(factor * GrainePhase * (1.0 - GrainePhase));
                ctx.phase = GrainePhase * n;
            }
            ctx.sortieEnv = static_cast<double>(ctx.endLevel);
            ctx.etage = static_cast<double>(ctx.endLevel);
            ctx.etat = kEtatFini;
            ctx.compteurDelay = 0;
        }
    }
}

void COscFM::SetFrequence(float hz, int32_t bank) noexcept
{
    // Any bank other than 0 sets bank 1.
    FreqBanque[bank == 0 ? 0 : 1] = hz;
}

void COscFM::DeTuneBank(float x) noexcept
{
    // Spreads the banks by x semitones: bank 0 goes up by x/2 and bank 1 down by x/2, so x = 2
    // gives about 1.0595 and 0.9439.
    DetuneBanque[0] = static_cast<float>(std::pow(kSemitone, static_cast<double>(x) / 2.0));
    DetuneBanque[1] = 1.0f / DetuneBanque[0];
}

void COscFM::DeTuneFreq(float depth, float rate) noexcept
{
    ProfondeurDerive = depth * kDriftDepthScale;
    LissageDerive = rate;
}

void COscFM::SetTypeAlgo(int32_t type) noexcept
{
    TypeAlgo = type;
    GainAlgo = 1.0f;
}

void COscFM::SetKeyScaleNumMidi(int32_t note) noexcept
{
    // Notes outside 21 to 126 are ignored.
    if (note < kKeyScaleNoteMin || note > kKeyScaleNoteMax)
        return;
    if (FlagInit != 0)
    {
        TraitementModulationFM(1);
        TraitementParametre(0, 1);
    }
    // Stored as an offset from note 21: note 60 becomes 39.
    KeyScaleNote = note - kKeyScaleNoteMin;
}

const stContextOp* COscFM::context(int32_t op) const noexcept
{
    return validContext(op) ? &Contextes[static_cast<size_t>(op)] : nullptr;
}

void COscFM::Traitement() noexcept
{
    if (FlagInit == 0)
        return; // no buffers before Init or after Fin
    if (users_.inUse == 0)
    {
        // While no output is in use, a pending reset runs once and nothing is processed.
        if (ReInitPending != 0)
        {
            ReInitialisation();
            ReInitPending = 0;
        }
        return;
    }
    // Both flags must be exactly 1; other non-zero values also stop processing.
    if (FlagActif != 1 || FlagForce != 1)
        return;
    TraitementModulation(0);
    TraitementEchantillons();
}

void COscFM::TraitementModulationFM(int32_t snap) noexcept
{
    const auto& port = Entrees[kPortPitch - kPortFirst];
    // The pitch port is smoothed per sample or per frame; with snap set, the values are taken
    // without smoothing.
    gatherSemitonePort(port.entries.data(), port.count, Pitch, TailleTrame, Coeff5msEch, Coeff5msTrame,
                       snap != 0);
}

void COscFM::TraitementModulation(int32_t snap) noexcept
{
    TraitementModulationFM(snap);
    for (const int32_t p : {kPortVelo, kPortKey})
    {
        const auto& port = Entrees[static_cast<size_t>(p - kPortFirst)];
        // Velocity and key take one value per frame, copied across the whole buffer.
        const float value = sumPerFrameSources(port.entries.data(), port.count);
        auto& buffer = BufferControles[static_cast<size_t>(p - kPortVelo)];
        std::fill(buffer.begin(), buffer.end(), value);
    }
    for (const int32_t p : {kPortWheel, kPortExtCtrl0, kPortExtCtrl1})
    {
        const auto& port = Entrees[static_cast<size_t>(p - kPortFirst)];
        // Wheel and the two external controls are smoothed per sample over 5 ms.
        gatherSmoothedPort(port.entries.data(), port.count, Controles[static_cast<size_t>(p - kPortVelo)],
                           TailleTrame, Coeff5msEch);
    }
    const auto& gate = Entrees[kPortGate - kPortFirst];
    const auto& retrigger = Entrees[kPortRetrigger - kPortFirst];
    // Gate and retrigger sum the first sample of each source, with no amounts.
    ValeurGate = sumFirstValues(gate.entries.data(), gate.count);
    ValeurRetrigger = sumFirstValues(retrigger.entries.data(), retrigger.count);
    for (size_t k = 0; k < BufferExternes.size(); ++k)
    {
        const auto& port = Entrees[static_cast<size_t>(kPortExterne0 - kPortFirst) + k];
        // External audio is summed into the buffers that feed the contexts after the operators.
        sumAudioSources(port.entries.data(), port.count, BufferExternes[k].data(), TailleTrame);
    }
}

void COscFM::driftStep(int32_t bank) noexcept
{
    // Every instance advances the same shared sequence, so instances draw different values from
    // it.
    const double r = sValeurAleatFreq.advance([](double x) { return clampLogistic(4.0 * x * (1.0 - x)); });
    // Maps the sequence value from 0..1 to 1..-1.
    const auto v = static_cast<float>(1.0 - 2.0 * r);
    // A single low-passed value serves both banks; the high part is the noise minus it, and a
    // small share of that is added to the smoothed drift.
    DeriveBasse = PoleDerive * DeriveBasse + PoleDeriveComplement * v;
    float& high = DeriveHaute[static_cast<size_t>(bank)];
    high = v - DeriveBasse;
    float& d = Derive[static_cast<size_t>(bank)];
    // The drift moves toward the noise at the rate set by DeTuneFreq.
    d -= LissageDerive * (d - v);
    d += high * kDriftHigh;
}

void COscFM::TraitementParametre(int32_t sample, int32_t snap) noexcept
{
    const float pitch = Pitch.perSample != 0 ? Pitch.buffer[sample] : Pitch.block;
    std::array<float, 2> f = FreqBanque;
    if (pitch != 0.0f)
    {
        const float m = std::pow(kSemitone, pitch);
        f[0] *= m;
        f[1] *= m;
    }
    driftStep(0);
    driftStep(1);
    bool changed = false;
    for (size_t k = 0; k < 2; ++k)
    {
        // With 261 Hz, no detune, a drift of 0.5 and a depth of 0.0005, the target is 261 x
        // 1.00025.
        const float target = (1.0f + Derive[k] * ProfondeurDerive) * DetuneBanque[k] * f[k];
        float& smoothed = FreqBanqueLissee[k];
        // A snap, or an inactive oscillator, jumps straight to the target; otherwise it follows
        // over 5 ms.
        smoothed = (snap != 0 || FlagActif == 0) ? target : smoothed + CoeffFreq * (target - smoothed);
        smoothed = std::clamp(smoothed, kBanqueMin, kBanqueMax);
        if (FreqBanqueTravail[k] != static_cast<double>(smoothed))
        {
            FreqBanqueTravail[k] = static_cast<double>(smoothed);
            changed = true;
        }
    }
    // Operator filters are recomputed only when a bank frequency changed; the first half of the
    // operators follow bank 0 and the second half bank 1.
    if (changed)
    {
        for (int32_t op = 0; op < kFmOperateurs; ++op)
            InitFiltreOperateur(Contextes[static_cast<size_t>(op)], op >= kFmOperateurs / 2 ? 1 : 0);
    }
}

double COscFM::facteurModulation(double a, double v) noexcept
{
    // An amount of 0 leaves the level whole.
    if (a == 0.0)
        return 1.0;
    // A positive amount a gives 1 - a at v = 0 and 1 at v = 1; a negative one gives 1 at v = 0 and
    // 1 + a at v = 1: with a = -0.5 and v = 1, 0.5.
    return a > 0.0 ? 1.0 - a + a * v : 1.0 + a * v;
}

double COscFM::TraitementOperateurExterne(int32_t k, int32_t sample, float velo, float wheel, float ext0,
                                          float ext1) noexcept
{
    stContextOp& ctx = Contextes[static_cast<size_t>(k)];
    const auto& a = ctx.amountsCourants;
    const float keyScale = keyScaleStep(ctx);
    // Key scaling and the envelope advance before the mute check, so a muted context keeps its
    // timing.
    const double env = TraitementEnveloppeOperateur(ctx);
    if (ctx.mute != 0)
        return 0.0;
    const double x = static_cast<double>(
        BufferExternes[static_cast<size_t>(k - kFmOperateurs)][static_cast<size_t>(sample)]);
    // (keyScale + 1) x 0.5 maps -1..1 onto 0..1.
    return x * facteurModulation(a[stContextOp::kVelo], velo) *
           facteurModulation(a[stContextOp::kWheel], wheel) * facteurModulation(a[stContextOp::kExt0], ext0) *
           facteurModulation(a[stContextOp::kExt1], ext1) * (static_cast<double>(keyScale) + 1.0) * 0.5 *
           facteurModulation(a[stContextOp::kEnvLevel], env);
}

void COscFM::TraitementEchantillons() noexcept
{
    const auto& portVelo = Entrees[kPortVelo - kPortFirst];
    const auto& portKey = Entrees[kPortKey - kPortFirst];
    // Velocity and key come from the first sample of their buffers, and only when connected;
    // otherwise they read 0.
    Velocite = portVelo.count > 0 ? BufferControles[kControleVelo][0] : 0.0f;
    Key = portKey.count > 0 ? BufferControles[kControleKey][0] : 0.0f;
    Wheel = 0.0f;
    ExtCtrl0 = 0.0f;
    ExtCtrl1 = 0.0f;

    // The gate closes when it drops to 0.4 or below while open, and every active operator
    // releases.
    if (ValeurGate <= kGateLevel && EtatGate != 0)
    {
        for (stContextOp& ctx : Contextes)
            if (ctx.actif != 0)
                releaseEnvelope(ctx);
        EtatGate = 0;
    }
    // Opens when the gate is high and was closed; while retrigger is also high, the envelopes
    // restart every frame.
    if (ValeurGate > kGateLevel && (ValeurRetrigger > kGateLevel || EtatGate == 0))
    {
        for (stContextOp& ctx : Contextes)
            if (ctx.actif != 0)
                startEnvelope(ctx, Key);
        EtatGate = 1;
    }

    for (stContextOp& ctx : Contextes)
    {
        if (ctx.actif == 0)
        {
            // An inactive operator is marked finished every frame.
            ctx.etat = kEtatFini;
            continue;
        }
        // Velocity and key-rate amounts take effect at once; the other amounts and the matrix are
        // smoothed once per frame.
        ctx.amountsCourants[stContextOp::kVelo] = ctx.amounts[stContextOp::kVelo];
        ctx.amountsCourants[stContextOp::kKeyRate] = ctx.amounts[stContextOp::kKeyRate];
        for (const int32_t slot : {stContextOp::kWheel, stContextOp::kExt0, stContextOp::kExt1,
                                   stContextOp::kEnvLevel, stContextOp::kEnvRatio, stContextOp::kEnvOffset})
        {
            const auto s = static_cast<size_t>(slot);
            ctx.amountsCourants[s] = static_cast<float>(LissageAmount(
                static_cast<double>(ctx.amounts[s]), static_cast<double>(ctx.amountsCourants[s])));
        }
        // The velocity factor is fixed for the whole frame.
        ctx.facteurVelo = static_cast<float>(facteurModulation(
            static_cast<double>(ctx.amountsCourants[stContextOp::kVelo]), static_cast<double>(Velocite)));
        for (size_t j = 0; j < ctx.matrice.size(); ++j)
            ctx.matriceCourante[j] = static_cast<float>(LissageAmount(
                static_cast<double>(ctx.matrice[j]), static_cast<double>(ctx.matriceCourante[j])));
    }

    // An unconnected control keeps the 0 it was given above.
    const bool wheelOn = Entrees[kPortWheel - kPortFirst].count > 0;
    const bool ext0On = Entrees[kPortExtCtrl0 - kPortFirst].count > 0;
    const bool ext1On = Entrees[kPortExtCtrl1 - kPortFirst].count > 0;
    float* out1 = BufferSorties[0].data();
    float* out2 = BufferSorties[1].data();
    for (int32_t i = 0; i < TailleTrame; ++i)
    {
        TraitementParametre(i, 0);
        const auto s = static_cast<size_t>(i);
        if (wheelOn)
            Wheel = BufferControles[kControleWheel][s];
        // The external controls map -1..1 onto 0..1: -1 gives 0, and 0 gives 0.5.
        if (ext0On)
            ExtCtrl0 = (BufferControles[kControleExt0][s] + 1.0f) * 0.5f;
        if (ext1On)
            ExtCtrl1 = (BufferControles[kControleExt1][s] + 1.0f) * 0.5f;
        double row1 = 0.0;
        double row2 = 0.0;
        for (int32_t op = 0; op < kFmOperateurs; ++op)
        {
            stContextOp& ctx = Contextes[static_cast<size_t>(op)];
            if (ctx.actif == 0)
                continue;
            double modulation = 0.0;
            // Each active operator's last output is summed through the matrix, its own entry
            // included; operators earlier in this loop already hold this sample's output, later
            // ones the previous sample's.
            for (int32_t j = 0; j < kFmOperateurs; ++j)
            {
                const stContextOp& source = Contextes[static_cast<size_t>(j)];
                if (source.actif != 0)
                    modulation += source.derniereSortie *
                                  static_cast<double>(ctx.matriceCourante[static_cast<size_t>(j)]);
            }
            for (int32_t k = kFmOperateurs; k < kFmContextes; ++k)
            {
                const auto amount = static_cast<double>(ctx.matriceCourante[static_cast<size_t>(k)]);
                // An external context is computed only while active and used with a non-zero
                // amount.
                if (Contextes[static_cast<size_t>(k)].actif != 0 && amount != 0.0)
                    modulation +=
                        TraitementOperateurExterne(k, i, Velocite, Wheel, ExtCtrl0, ExtCtrl1) * amount;
            }
            const auto& a = ctx.amountsCourants;
            const float keyScale = keyScaleStep(ctx);
            const double env = TraitementEnveloppeOperateur(ctx);
            const double level = static_cast<double>(ctx.facteurVelo) *
                                 facteurModulation(a[stContextOp::kWheel], Wheel) *
                                 (static_cast<double>(keyScale) + 1.0) * 0.5 *
                                 facteurModulation(a[stContextOp::kExt0], ExtCtrl0) *
                                 facteurModulation(a[stContextOp::kExt1], ExtCtrl1) *
                                 facteurModulation(a[stContextOp::kEnvLevel], env);
            // The envelope, scaled by these amounts, bends the ratio and the offset or fixed
            // frequency.
            const double e1 = static_cast<double>(a[stContextOp::kEnvRatio]) * env;
            const double e2 = static_cast<double>(a[stContextOp::kEnvOffset]) * env;
            // Operators in the upper half follow bank 1.
            TraitementOperateur(ctx, modulation, e1, e2, level, op >= kFmOperateurs / 2 ? 1 : 0);
            // Each operator adds to the two outputs at its own row levels.
            row1 += ctx.derniereSortie * static_cast<double>(ctx.niveauLigne[0]);
            row2 += ctx.derniereSortie * static_cast<double>(ctx.niveauLigne[1]);
        }
        out1[i] = static_cast<float>(row1);
        out2[i] = static_cast<float>(row2);
    }
}

void COscFM::TraitementOperateur(stContextOp& ctx, double modulation, double e1, double e2, double level,
                                 int32_t upper) noexcept
{
    double r = ctx.ratio;
    if (e1 > 0.0)
        r = std::min(r * (1.0 + kRatioEnvSpan * e1), kRatioMax);
    else if (e1 < 0.0)
        r = std::max(r / (1.0 - kRatioEnvSpan * e1), kRatioMin);
    double o = ctx.offset;
    double fixed = ctx.freqFixe;
    if (ctx.modeFixe == 0 && e2 != 0.0)
    {
        // In ratio mode the envelope shifts the offset by up to 1000 Hz a unit, held within +-1000
        // Hz in the direction it moves.
        o += kOffsetEnvSpan * e2;
        o = e2 > 0.0 ? std::min(o, kOffsetLimit) : std::max(o, -kOffsetLimit);
    }
    else if (ctx.modeFixe != 0 && e2 != 0.0)
    {
        // In fixed mode it shifts the fixed frequency, kept between 0 and 15000 Hz.
        fixed += kFixedEnvSpan * e2;
        fixed = e2 < 0.0 ? std::max(fixed, 0.0) : std::min(fixed, kFixedMax);
    }
    // Ratio 2 on a 261 Hz bank with no offset gives 522 Hz.
    double freq = ctx.modeFixe != 0 ? fixed : r * FreqBanqueTravail[static_cast<size_t>(upper)] + o;
    freq *= ctx.detune;
    // A zero, negative or NaN frequency becomes 0, so the phase holds.
    if (!(freq > 0.0))
        freq = 0.0;
    double gain = ctx.mute != 0 ? 0.0 : 1.0;
    if (freq > kOperateurMax)
    {
        freq = kOperateurMax;
        gain = 0.0;
    }
    if (ctx.filtreOn != 0)
        modulation = static_cast<double>(TraitementFiltreOperateur(ctx, static_cast<float>(modulation)));
    const auto n = static_cast<double>(NbrPointsSinus);
    // Advances n x freq / fs points: 522 Hz at 48000 Hz with 1024 points moves about 11.14 points.
    const double phase = wrapPhase(ctx.phase + n * freq * PeriodeEch, n);
    // The modulation is scaled by n / kTwoPi into table points and added only to the read
    // position.
    const double position = wrapPhase(phase + modulation * n / kTwoPi, n);
    const auto index = static_cast<int32_t>(position);
    const double frac = position - static_cast<double>(index);
    // wrapPhase keeps the position below n, so index + 1 reaches at most n.
    const double value = TableSinus[index] * (1.0 - frac) + TableSinus[index + 1] * frac;
    // The stored phase leaves out the modulation, so modulation does not build up from sample to
    // sample.
    ctx.phase = phase;
    ctx.derniereSortie = value * gain * level;
}

} // namespace velto
