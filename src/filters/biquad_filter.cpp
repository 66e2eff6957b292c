// CFiltrage12dB — lifecycle, programming, the design-step machine, the block with its coefficient glides,
// output gain and denormal guards, and the read-back calls.
#include "filters/biquad_filter.h"

#include "dsp/shared_state.h"
#include "dsp/signal_utils.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace velto
{
namespace
{

// One counter shared by every object: the constructor adds one, the destructor takes one away, and
// NombreInstances reads it.
InstanceCounter sNumInstance;

constexpr double kGlideThreshold = 0.001; // summed coefficient distance below which a pair stops gliding
constexpr float kGainGlideThreshold = 0.001f;
constexpr float kDenormalFirstSample = 1e-20f; // a stage whose first sample stays below this is decaying
constexpr int32_t kDenormalBlocks = 20;        // blocks in a row before the flush
constexpr double kSmoothingMs = 2.0;           // glides and cross-fade

// Sets a section's five values in the order a1, a2, b0, b1, b2, the same order runPair reads them.
// With b0 = 1 and the rest 0, the difference equation gives y = x, so the section passes its input
// unchanged.
void identityTargets(double* c) noexcept
{
    c[0] = 0.0;
    c[1] = 0.0;
    c[2] = 1.0;
    c[3] = 0.0;
    c[4] = 0.0;
}

} // namespace

CFiltrage12dB::CFiltrage12dB()
{
    sNumInstance.increment();
}

CFiltrage12dB::~CFiltrage12dB()
{
    sNumInstance.decrement();
}

int64_t CFiltrage12dB::NombreInstances() noexcept
{
    return sNumInstance.value();
}

// Resets every design and state field to a 12 dB lowpass at 1000 Hz, Q 0.7, allocates the buffers,
// then makes a redesign due. Returns 1 after Fin if any allocation fails, leaving Initialise at 0
// so Filtrage12dB only copies samples through.
int32_t CFiltrage12dB::Init(float freqEch, int32_t longueurBloc)
{
    // A block length of 0 or less becomes 1. Filtrage12dB steps through a call by LongueurBloc, so
    // a zero step would never advance.
    LongueurBloc = std::max(longueurBloc, 1);
    LimitationInterne = 0;
    LongueurCorrectionMax = kLongueurCorrectionMax;
    LongueurCorrection = 0;
    // The history holds one block plus the margin. For example, a block of 256 gives
    // LongueurTampon 308.
    LongueurTampon = kMargeTampon + LongueurBloc;
    FinTampon = LongueurTampon;
    PositionTampon = 0;
    Actif = 0;

    TableOn = 1;
    NouveauType = 0;
    TypeFiltreDemande = TypeFiltre = kReponsePasseBas12;
    QCible = Q = 0.7f;
    FrequenceCible = Frequence = 1000.0f;
    GainCible = Gain = 1.0f;
    ParamIIR = ParamSection{0.7f, 0.7f, 1000.0f, 1.0f, 7};
    ParamSurEch = ParamIIR;
    ParamCalcul = ParamIIR;

    CorrectionOn = IIROn = IIROnBloc = SectionsEnCours = 0;
    GainSortie = GainSortieLisse = GainSortieBloc = 1.0f;
    CompteurDenormal1 = CompteurDenormalCorrection = CompteurDenormal2 = 0;
    // 10^0.15 is about 1.413, the amplitude of 3 dB; 10^0.075 is about 1.189, the amplitude of 1.5
    // dB.
    Gain3dB = static_cast<float>(std::pow(10.0, 0.15));
    Gain1dB5 = static_cast<float>(std::pow(10.0, 0.075));

    for (Coefficients12dB* s : {&Section1, &Section2, &Section3, &Section4, &SectionSurEch1, &SectionSurEch2,
                                &SectionSurEch3, &SectionSurEch4, &SectionImpulsion1, &SectionImpulsion2})
    {
        *s = Coefficients12dB{};
    }
    for (int32_t i = 0; i < 4; ++i)
    {
        identityTargets(CoeffCibles[i]);
        identityTargets(CoeffLisses[i]);
        std::fill(EtatSections[i], EtatSections[i] + 4, 0.0);
    }
    DeuxiemePaireOn = DeuxiemePaireSurEchOn = Section2On = Section2SurEchOn = 0;
    DeuxiemePaireOnBloc = Section2OnBloc = 0;
    NouvelleCorrection = 0;
    LongueurCorrectionBloc = 0;
    longueurPrecedente_ = 0;

    try
    {
        // The history is twice LongueurTampon: appendHistory writes each sample at PositionTampon
        // and again at FinTampon, which is always LongueurTampon + PositionTampon. The newest
        // samples therefore always lie contiguously just below FinTampon, even across the wrap.
        tampon_.assign(static_cast<size_t>(2 * LongueurTampon), 0.0f);
        impulsion_.assign(kLongueurCorrectionMax, 0.0f);
        sinusCard_.assign(kLongueurSinusCardMax, 0.0f);
        sinusCardCalcul_.assign(kLongueurSinusCardMax, 0.0f);
        correctionA_.assign(kLongueurCorrectionMax, 0.0f);
        correctionB_.assign(kLongueurCorrectionMax, 0.0f);
        ponderation_.assign(kLongueurCorrectionMax, 0.0f);
    }
    catch (const std::bad_alloc&)
    {
        Fin();
        return 1;
    }
    // These raw pointers alias the vectors' storage; Fin clears both together, so no cached
    // pointer outlives its vector.
    TamponEntree = tampon_.data();
    Impulsion = impulsion_.data();
    SinusCard = sinusCard_.data();
    SinusCardCalcul = sinusCardCalcul_.data();
    CorrectionA = correctionA_.data();
    CorrectionB = correctionB_.data();
    Ponderation = ponderation_.data();
    // GetCorrection hands out CorrectionCourante, so it must point at a sized buffer before the
    // first read-back.
    CorrectionCourante = CorrectionA;
    CorrectionPrecedente = CorrectionB;
    SelectionCorrection = 0;
    FonduCorrection = 1.0f;
    EtapeCalcul = kEtapeConception;

    SetLongueurCorrection(kLongueurCorrectionMax, 1, 0.0f);
    SetCalageCorrection(0.5f, kLongueurSinusCardMax);

    ChgtFreq(freqEch); // a rate that is not a positive number keeps the previous one
    // Set again after the setters and ChgtFreq, so a redesign is due whatever they left in the
    // step, including when ChgtFreq rejected the rate.
    EtapeCalcul = kEtapeConception;

    SortieSinusCard = SortieSinusCardX4 = IndexSortieSinusCard = 0;
    PeriodeSortieSinusCard = 4400;
    Chaos1 = 1.0f;
    Chaos2 = 0.000002f;
    // Set last, only once every buffer exists; Filtrage12dB and CalculFiltreDirecte test it before
    // touching the buffers.
    Initialise = 1;
    return 0;
}

// NaN fails the test `> 0` and infinity fails isfinite, so both keep the old rate. At 48000 Hz,
// RapportFreqEch is about 1.088 and NbrEchMs is 48, from which the 2 ms smoothing coefficient is
// derived.
void CFiltrage12dB::ChgtFreq(float freqEch) noexcept
{
    // A rate that is not a positive number would poison every coefficient: the previous rate stays.
    if (!(freqEch > 0.0f) || !std::isfinite(freqEch))
    {
        return;
    }
    FreqEch = freqEch;
    RapportFreqEch = freqEch / 44100.0f;
    NbrEchMs = 0.001f * freqEch;
    CoeffLissage = smoothingCoefficient(NbrEchMs, kSmoothingMs, 1);
    EtapeCalcul = kEtapeConception;
}

// Snapping the smoothed coefficients to their targets means no glide is left running after the
// restart.
void CFiltrage12dB::ReStart() noexcept
{
    for (int32_t i = 0; i < 4; ++i)
    {
        std::fill(EtatSections[i], EtatSections[i] + 4, 0.0);
        std::copy(CoeffCibles[i], CoeffCibles[i] + 5, CoeffLisses[i]);
    }
    if (Initialise == 1)
    {
        std::fill(tampon_.begin(), tampon_.end(), 0.0f);
    }
}

// Initialise = 0 makes Filtrage12dB copy samples through and CalculFiltreDirecte skip the design
// steps until Init runs again.
void CFiltrage12dB::Fin() noexcept
{
    Initialise = 0;
    for (std::vector<float>* v :
         {&tampon_, &impulsion_, &sinusCard_, &sinusCardCalcul_, &correctionA_, &correctionB_, &ponderation_})
    {
        *v = {};
    }
    TamponEntree = Impulsion = SinusCard = SinusCardCalcul = nullptr;
    CorrectionA = CorrectionB = Ponderation = nullptr;
    CorrectionCourante = CorrectionPrecedente = nullptr;
}

// Asking again for the type already requested does nothing; a new type is only taken, and the
// redesign started, by the next Filtrage12dB.
void CFiltrage12dB::SetTypeFiltre(int32_t type) noexcept
{
    if (type != TypeFiltreDemande)
    {
        TypeFiltreDemande = type;
        NouveauType = 1;
    }
}

// Only stores the targets. Filtrage12dB compares each with the value in use and starts a redesign
// for any that differ.
void CFiltrage12dB::SetParamFiltre(float frequence, float gain, float q) noexcept
{
    FrequenceCible = frequence;
    GainCible = gain;
    QCible = q;
}

// Each of these setters makes a full redesign due at the next design step.
void CFiltrage12dB::SetCorrection(int32_t on) noexcept
{
    CorrectionOn = on;
    EtapeCalcul = kEtapeConception;
}

void CFiltrage12dB::SetTableOn(int32_t on) noexcept
{
    TableOn = on;
    EtapeCalcul = kEtapeConception;
}

void CFiltrage12dB::SetIIR(int32_t on) noexcept
{
    IIROn = on;
    EtapeCalcul = kEtapeConception;
}

void CFiltrage12dB::SetInversionAutorise(int32_t on) noexcept
{
    InversionAutorisee = on;
    EtapeCalcul = kEtapeConception;
}

void CFiltrage12dB::SetFIRSurIIR(int32_t serie, int32_t sansTampon) noexcept
{
    FIRSurIIR = serie;
    FIRSurIIRSansTampon = sansTampon;
    EtapeCalcul = kEtapeConception;
}

void CFiltrage12dB::Filtrage12dB(const float* entree, float* sortie, int32_t n) noexcept
{
    // A count below 1 or a null buffer leaves the output untouched; nothing is copied.
    if (n < 1 || entree == nullptr || sortie == nullptr)
    {
        return;
    }
    if (Initialise != 1)
    {
        // Nothing to filter with before Init or after Fin: the samples pass.
        if (entree != sortie)
        {
            std::memmove(sortie, entree, static_cast<size_t>(n) * sizeof(float));
        }
        return;
    }
    // A bell whose gain is 0, both requested and in place, is skipped: the samples are copied
    // unchanged, and neither the sections nor the history advance.
    if (Gain == 0.0f && GainCible == 0.0f && TypeFiltreDemande == kReponseCloche &&
        TypeFiltre == kReponseCloche)
    {
        if (entree != sortie)
        {
            std::memmove(sortie, entree, static_cast<size_t>(n) * sizeof(float));
        }
        return;
    }
    if (Frequence != FrequenceCible)
    {
        EtapeCalcul = kEtapeConception;
    }
    Frequence = FrequenceCible;
    if (Q != QCible)
    {
        EtapeCalcul = kEtapeConception;
    }
    Q = QCible;
    if (Gain != GainCible)
    {
        EtapeCalcul = kEtapeConception;
    }
    Gain = GainCible;
    if (NouveauType != 0)
    {
        NouveauType = 0;
        TypeFiltre = TypeFiltreDemande;
        EtapeCalcul = kEtapeConception;
    }
    // Runs one step of the design machine per call, so a redesign started here finishes over
    // several calls.
    CalculImpulsion();

    // The history holds one block at most: a longer call is filtered in blocks.
    for (int32_t done = 0; done < n; done += LongueurBloc)
    {
        // For example, 600 samples with a block of 256 go as 256, 256, then 88.
        filterPieces(entree + done, sortie + done, std::min(LongueurBloc, n - done));
    }
}

void CFiltrage12dB::filterPieces(const float* entree, float* sortie, int32_t n) noexcept
{
    // In series mode the input goes straight to the sections; the history is filled later from the
    // sections' output in filterSeriesHistory.
    if (FIRSurIIR != 0)
    {
        FiltrageBloc12dB(sortie, entree, n);
        return;
    }
    int32_t first = n;
    // On a wrap the block is split. For example, with L = 308, PositionTampon = 200 and n = 256:
    // 108 samples fill up to the end, are filtered from index 200, then the other 148 restart at 0
    // and are filtered from index 308.
    if (PositionTampon + n >= LongueurTampon)
    {
        first = LongueurTampon - PositionTampon;
        appendHistory(entree, first);
        PositionTampon = 0;
        FinTampon = LongueurTampon;
        FiltrageBloc12dB(sortie, nullptr, first);
        if (first == n)
        {
            return;
        }
        appendHistory(entree + first, n - first);
        FiltrageBloc12dB(sortie + first, nullptr, n - first);
        return;
    }
    appendHistory(entree, n);
    FiltrageBloc12dB(sortie, nullptr, n);
}

// Keeps the mirror invariant: the ring copy at PositionTampon and its mirror at FinTampon advance
// together.
void CFiltrage12dB::appendHistory(const float* samples, int32_t m) noexcept
{
    std::memcpy(TamponEntree + PositionTampon, samples, static_cast<size_t>(m) * sizeof(float));
    std::memcpy(TamponEntree + FinTampon, samples, static_cast<size_t>(m) * sizeof(float));
    PositionTampon += m;
    FinTampon += m;
}

void CFiltrage12dB::CalculImpulsion() noexcept
{
    switch (EtapeCalcul)
    {
    // While designing, the second pair's targets are set straight away; the first pair's targets
    // wait for installation.
    case kEtapeConception:
        if (TableOn != 0)
        {
            designSections();
            SectionImpulsion1 = Section1;
            Section2OnBloc = Section2On;
            if (Section2On != 0)
            {
                SectionImpulsion2 = Section2;
            }
            DeuxiemePaireOnBloc = DeuxiemePaireOn;
            if (DeuxiemePaireOn != 0)
            {
                setTargets(2, Section3);
                if (Section2On != 0)
                {
                    setTargets(3, Section4);
                }
            }
        }
        if (LongueurCorrection != 0)
        {
            // For example, DecalSinCard 0.5 gives x = 0.375 and DecalSinCard 1 gives x = 0.875.
            const float x = (2.0f * DecalSinCard - 1.0f) * 0.5f + 0.375f;
            CalculSinusCadinal(SinusCardCalcul, x, LongueurSinusCard);
            EtapeCalcul = kEtapeImpulsion;
        }
        else
        {
            // Without a correction there is nothing to build, so the design installs in this same
            // step.
            installation();
        }
        break;
    case kEtapeImpulsion:
        stepImpulse();
        break;
    case kEtapeAttenteFondu:
        // FiltrageBloc12dB sets FonduCorrection to 1 whenever the correction is off, so the wait
        // then ends at the next call.
        if (FonduCorrection > 0.99f)
        {
            EtapeCalcul = kEtapeCorrection;
        }
        break;
    case kEtapeCorrection:
        stepCorrection();
        break;
    // kEtapeInstallee lands here and stays until a setter or a changed target sets
    // kEtapeConception.
    default:
        break;
    }
}

void CFiltrage12dB::setTargets(int32_t index, const Coefficients12dB& section) noexcept
{
    double* t = CoeffCibles[index];
    t[0] = section.a1;
    t[1] = section.a2;
    t[2] = section.b0;
    t[3] = section.b1;
    t[4] = section.b2;
}

// Takes the finished design into the per-block flags and targets. FonduCorrection = 0 starts the
// cross-fade, and NouvelleCorrection lets GetNewCorrection report the change once.
void CFiltrage12dB::installation() noexcept
{
    GainSortieBloc = GainSortie;
    setTargets(0, Section1);
    Section2OnBloc = Section2On;
    if (Section2On != 0)
    {
        setTargets(1, Section2);
    }
    DeuxiemePaireOnBloc = DeuxiemePaireOn;
    if (DeuxiemePaireOn != 0)
    {
        setTargets(2, Section3);
        if (Section2On != 0)
        {
            setTargets(3, Section4);
        }
    }
    IIROnBloc = IIROn;
    FonduCorrection = 0.0f;
    LongueurCorrectionBloc = LongueurCorrection;
    NouvelleCorrection = 1;
    EtapeCalcul = kEtapeInstallee;
}

// Takes the requested values at once and sets the fade to 1, so the wait step passes without any
// rendering.
void CFiltrage12dB::CalculFiltreDirecte() noexcept
{
    Frequence = FrequenceCible;
    Q = QCible;
    Gain = GainCible;
    TypeFiltre = TypeFiltreDemande;
    EtapeCalcul = kEtapeConception;
    FonduCorrection = 1.0f;
    if (Initialise != 1)
    {
        return; // the correction steps need the buffers
    }
    // Each step moves the machine on; a type without a design installs at once. The bound only guards a
    // machine that would not reach its end.
    for (int32_t guard = 0; guard < 8 && EtapeCalcul != kEtapeInstallee; ++guard)
    {
        CalculImpulsion();
    }
}

void CFiltrage12dB::FiltrageBloc12dB(float* sortie, const float* entree, int32_t n) noexcept
{
    if (SortieSinusCard != 0)
    {
        blockTestMode(sortie, n);
        return;
    }
    // With no input given, the block is read from the history, where filterPieces has just
    // appended it.
    const float* in = entree != nullptr ? entree : TamponEntree + (FinTampon - n);

    if (IIROnBloc != 0)
    {
        SectionsEnCours = 1;
    }
    else
    {
        // With the IIR off, the first pair glides to pass-through. SectionsEnCours keeps it
        // running until runPair sees the glide finished.
        identityTargets(CoeffCibles[0]);
        if (Section2On != 0)
        {
            identityTargets(CoeffCibles[1]);
        }
    }
    if (SectionsEnCours != 0)
    {
        runPair(0, Section2OnBloc != 0, Section2On != 0, true, in, sortie, n);
        denormalGuard(&CompteurDenormal1, sortie, n, 0, Section2On != 0);
    }
    else if (in != sortie)
    {
        // The pair is at rest: the input passes. (Read from the history, the input is not in sortie yet.)
        std::memmove(sortie, in, static_cast<size_t>(n) * sizeof(float));
    }

    // Series correction needs the buffered history; otherwise the correction is applied to the
    // output as it stands.
    if (FIRSurIIR != 0 && CorrectionOn != 0 && LongueurCorrectionBloc > 0 && FIRSurIIRSansTampon == 0)
    {
        filterSeriesHistory(sortie, n);
    }
    else if (CorrectionOn != 0)
    {
        ApplicationCorrection(sortie, n);
    }
    else
    {
        FonduCorrection = 1.0f;
    }

    if (DeuxiemePaireOnBloc != 0)
    {
        // The second pair runs in place on the output, after the correction.
        runPair(2, Section2OnBloc != 0, Section2On != 0, false, sortie, sortie, n);
        denormalGuard(&CompteurDenormal2, sortie, n, 2, Section2On != 0);
    }
    outputGain(sortie, n);
}

void CFiltrage12dB::filterSeriesHistory(float* sortie, int32_t n) noexcept
{
    // Series correction: the pair's output becomes the history the correction reads, then the output is
    // made of the correction alone.
    if (PositionTampon + n >= LongueurTampon)
    {
        const int32_t first = LongueurTampon - PositionTampon;
        appendHistory(sortie, first);
        PositionTampon = 0;
        FinTampon = LongueurTampon;
        if (first < n)
        {
            appendHistory(sortie + first, n - first);
        }
    }
    else
    {
        appendHistory(sortie, n);
    }
    std::fill(sortie, sortie + n, 0.0f);
    ApplicationCorrection(sortie, n);
}

void CFiltrage12dB::runPair(int32_t first, bool secondOn, bool secondFlag, bool fullTest, const float* in,
                            float* sortie, int32_t n) noexcept
{
    double distance = 0.0;
    double* l1 = CoeffLisses[first];
    const double* t1 = CoeffCibles[first];
    // The first pair tests all five values of its first section. The second pair tests only a1 and
    // b1, and either pair adds its second section's a1 (plus b1 for the second pair). For example,
    // a change only in the second pair's b2 is not counted, so it is copied at once without
    // gliding.
    if (fullTest)
    {
        for (int32_t c = 0; c < 5; ++c)
        {
            distance += std::fabs(l1[c] - t1[c]);
        }
    }
    else
    {
        distance += std::fabs(l1[0] - t1[0]) + std::fabs(l1[3] - t1[3]);
    }
    if (secondFlag)
    {
        const double* l2 = CoeffLisses[first + 1];
        const double* t2 = CoeffCibles[first + 1];
        distance += std::fabs(l2[0] - t2[0]);
        if (!fullTest)
        {
            distance += std::fabs(l2[3] - t2[3]);
        }
    }
    // Above 0.001 every coefficient moves by CoeffLissage of its remaining gap at each sample;
    // otherwise the targets are copied at the start of the block.
    const bool glide = distance > kGlideThreshold;
    const bool limit = LimitationInterne != 0;
    const double k = static_cast<double>(CoeffLissage);

    // How many sections run comes from the per-block flag, while the distance test above uses the
    // live Section2On.
    const int32_t sections = secondOn ? 2 : 1;
    for (int32_t s = 0; s < sections; ++s)
    {
        double* c = CoeffLisses[first + s];
        const double* t = CoeffCibles[first + s];
        double* st = EtatSections[first + s];
        if (!glide)
        {
            std::copy(t, t + 5, c);
        }
        // The second section works in place on the first's output. Each sample is read before it
        // is written at the same index, so in may equal sortie.
        const float* src = s == 0 ? in : sortie;
        double x1 = st[0], x2 = st[1], y1 = st[2], y2 = st[3];
        for (int32_t i = 0; i < n; ++i)
        {
            if (glide)
            {
                for (int32_t j = 0; j < 5; ++j)
                {
                    c[j] -= k * (c[j] - t[j]);
                }
            }
            const double x = static_cast<double>(src[i]);
            // Direct form I, computed in double. The state carries across blocks through
            // EtatSections.
            double y = c[2] * x + c[3] * x1 + c[4] * x2 - c[0] * y1 - c[1] * y2;
            if (limit)
            {
                // With the limit on, atan keeps each output inside plus or minus pi/2, and that
                // limited value is what feeds back through y1.
                y = std::atan(y);
            }
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            sortie[i] = static_cast<float>(y);
        }
        st[0] = x1;
        st[1] = x2;
        st[2] = y1;
        st[3] = y2;
    }
    // Only the first pair stops, and only once at rest with the IIR off; FiltrageBloc12dB then
    // copies the input instead.
    if (!glide && first == 0 && IIROnBloc == 0)
    {
        SectionsEnCours = 0;
    }
}

void CFiltrage12dB::denormalGuard(int32_t* counter, float* sortie, int32_t n, int32_t firstSection,
                                  bool secondToo) noexcept
{
    // Intended: a signed test, so a negative first sample counts as quiet too (the flush only touches values
    // that are tiny anyway).
    const float s = sortie[0];
    // Only the block's first sample is tested. At or above the threshold the count restarts;
    // exactly 0 leaves the count unchanged.
    if (s >= kDenormalFirstSample)
    {
        *counter = 0;
        return;
    }
    if (s == 0.0f)
    {
        return;
    }
    if (++*counter <= kDenormalBlocks)
    {
        return;
    }
    *counter = kDenormalBlocks;
    for (int32_t i = 0; i < n; ++i)
    {
        FlushDenormalFloat(&sortie[i]);
    }
    if (firstSection < 0)
    {
        return; // the correction has no state of its own
    }
    // Only the feedback values y1 and y2 are flushed, for one section or both.
    for (int32_t s2 = firstSection; s2 < firstSection + (secondToo ? 2 : 1); ++s2)
    {
        FlushDenormalDouble(&EtatSections[s2][2]);
        FlushDenormalDouble(&EtatSections[s2][3]);
    }
}

void CFiltrage12dB::outputGain(float* sortie, int32_t n) noexcept
{
    // For example, when GainSortieBloc drops from 1 to 0.5, the gain glides over the following
    // blocks until it is within 0.001, then snaps to 0.5.
    if (std::fabs(GainSortieLisse - GainSortieBloc) > kGainGlideThreshold)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            GainSortieLisse -= CoeffLissage * (GainSortieLisse - GainSortieBloc);
            sortie[i] *= GainSortieLisse;
        }
        return;
    }
    GainSortieLisse = GainSortieBloc;
    // At unity the multiply is skipped.
    if (GainSortieLisse != 1.0f)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            sortie[i] *= GainSortieLisse;
        }
    }
}

void CFiltrage12dB::blockTestMode(float* sortie, int32_t n) noexcept
{
    FonduCorrection = 1.0f;
    for (int32_t i = 0; i < n; ++i)
    {
        // Indices outside the sinc buffer give 0, so most of each period is silence between
        // pulses.
        sortie[i] = IndexSortieSinusCard >= 0 && IndexSortieSinusCard < LongueurSinusCard
                        ? SinusCard[IndexSortieSinusCard]
                        : 0.0f;
        if (SortieSinusCardX4 != 0)
        {
            IndexSortieSinusCard += 4;
            if (IndexSortieSinusCard > 4 * PeriodeSortieSinusCard)
            {
                // In x4 mode the index steps by 4 and restarts at 2 once it passes four periods.
                IndexSortieSinusCard = 2;
            }
        }
        else if (++IndexSortieSinusCard > PeriodeSortieSinusCard)
        {
            IndexSortieSinusCard = 0;
        }
    }
}

int32_t CFiltrage12dB::GetNewCorrection() noexcept
{
    // Read and clear: returns 1 once after each installation, then 0 until the next one.
    const int32_t value = NouvelleCorrection;
    NouvelleCorrection = 0;
    return value;
}

const float* CFiltrage12dB::GetCorrection(int32_t* n) const noexcept
{
    // The pointer is the live buffer, null after Fin; *n receives the installed length.
    if (n != nullptr)
    {
        *n = LongueurCorrectionBloc;
    }
    return CorrectionCourante;
}

void CFiltrage12dB::GetCoefficients(CoeffFiltre* coeff) const noexcept
{
    if (coeff == nullptr)
    {
        return;
    }
    coeff->TypeFiltre = TypeFiltre;
    coeff->CorrectionOn = CorrectionOn != 0 ? 1.0f : 0.0f;
    coeff->LongueurCorrectionBloc = LongueurCorrectionBloc;
    coeff->Section1 = Section1;
    coeff->Section2 = Section2On != 0 ? Section2 : Coefficients12dB{};
    coeff->Section3 = DeuxiemePaireOn != 0 ? Section3 : Coefficients12dB{};
    coeff->GainSortieBloc = GainSortieBloc;
    coeff->DeuxiemePaireOn = DeuxiemePaireOn != 0 ? 1.0f : 0.0f;
    coeff->Section2On = Section2On != 0 ? 1.0f : 0.0f;
    coeff->IIROnBloc = IIROnBloc != 0 ? 1.0f : 0.0f;
    // The length is clamped to 0..50, so the copy never runs past Correction; the taps beyond it
    // are left at 0.
    const int32_t taps = std::clamp(LongueurCorrectionBloc, 0, kLongueurCorrectionMax);
    std::fill(coeff->Correction, coeff->Correction + kLongueurCorrectionMax, 0.0f);
    if (CorrectionCourante != nullptr)
    {
        std::copy(CorrectionCourante, CorrectionCourante + taps, coeff->Correction);
    }
}

} // namespace velto
