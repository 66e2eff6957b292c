// CFiltrage12dB — the table-corrected biquad block filter: up to four second-order sections in double
// precision, redesigned from a response type, frequency, gain and Q through the design tables, with a short
// windowed-sinc FIR correction that brings the response near Nyquist closer to the analogue one. The engine's
// two-band output equaliser is four of them.
//
// Threads: every call comes from the engine, which serialises programming against rendering. The setters
// store plain values that the next Filtrage12dB compares and takes; a redesign is spread over several blocks.
//
// The design state is public: the design-table generator and the tests read and program it directly.
#pragma once

#include "filters/section_designer.h"

#include <cstdint>
#include <vector>

namespace velto
{

// Response types of SetTypeFiltre.
inline constexpr int32_t kReponsePasseHaut6 = 2;
inline constexpr int32_t kReponsePasseHaut12 = 3;
inline constexpr int32_t kReponseAucune = 4; // no redesign
inline constexpr int32_t kReponsePasseHaut24 = 5;
inline constexpr int32_t kReponsePasseBas6 = 6;
inline constexpr int32_t kReponsePasseBas12 = 7;
inline constexpr int32_t kReponsePasseBas18 = 8;
inline constexpr int32_t kReponsePasseBas24 = 9;
inline constexpr int32_t kReponsePlateauHaut = 10;
inline constexpr int32_t kReponsePlateauBas = 11;
inline constexpr int32_t kReponsePlateauHaut2 = 12;
inline constexpr int32_t kReponsePlateauBas2 = 13;
inline constexpr int32_t kReponseCloche = 14;
inline constexpr int32_t kReponsePasseBande6 = 15;
inline constexpr int32_t kReponsePasseBande12 = 16;
inline constexpr int32_t kReponsePasseBande18 = 17;
inline constexpr int32_t kReponsePasseBande24 = 18;
inline constexpr int32_t kReponseDoubleCloche = 19;
inline constexpr int32_t kReponseLoudness = 20;

// Design steps of CalculImpulsion.
inline constexpr int32_t kEtapeConception = 0;   // redesign due
inline constexpr int32_t kEtapeImpulsion = 2;    // correction target and impulse
inline constexpr int32_t kEtapeAttenteFondu = 4; // waiting for the running cross-fade
inline constexpr int32_t kEtapeCorrection = 6;   // correction built, installation
inline constexpr int32_t kEtapeInstallee = 11;

inline constexpr int32_t kLongueurCorrectionMax = 50; // taps of the correction buffers
inline constexpr int32_t kLongueurSinusCardMax = 401; // samples of the sinc and reference buffers
inline constexpr int32_t kMargeTampon = 52;           // history beyond one block: longest correction + 2

/// What GetCoefficients reads back.
struct CoeffFiltre
{
    int32_t TypeFiltre = 0;
    float CorrectionOn = 0.0f;
    int32_t LongueurCorrectionBloc = 0;
    Coefficients12dB Section1;
    Coefficients12dB Section2;
    Coefficients12dB Section3;
    float GainSortieBloc = 1.0f;
    float DeuxiemePaireOn = 0.0f;
    float Section2On = 0.0f;
    float IIROnBloc = 0.0f;
    float Correction[kLongueurCorrectionMax] = {};
};

class CFiltrage12dB
{
public:
    CFiltrage12dB();  // [control]
    ~CFiltrage12dB(); // [control]
    CFiltrage12dB(const CFiltrage12dB&) = delete;
    CFiltrage12dB& operator=(const CFiltrage12dB&) = delete;

    /// Resets everything and allocates the buffers; 0, or 1 when a buffer cannot be obtained. [control]
    int32_t Init(float freqEch, int32_t longueurBloc);
    void ChgtFreq(float freqEch) noexcept; // [control]
    /// Clears the sections' and the history's memory; the design and its correction stay. [control]
    void ReStart() noexcept;
    void Fin() noexcept; // [control]

    void SetActif(int32_t actif) noexcept { Actif = actif; } // [control]
    void SetTypeFiltre(int32_t type) noexcept;               // [control]
    /// Frequency (Hz, above 0), gain (dB), Q (above 0); taken at the next block. [control]
    void SetParamFiltre(float frequence, float gain, float q) noexcept;
    void SetCorrection(int32_t on) noexcept;                                   // [control]
    void SetTableOn(int32_t on) noexcept;                                      // [control]
    void SetIIR(int32_t on) noexcept;                                          // [control]
    void SetLimitationInterne(int32_t on) noexcept { LimitationInterne = on; } // [control]
    void SetInversionAutorise(int32_t on) noexcept;                            // [control]
    void SetFIRSurIIR(int32_t serie, int32_t sansTampon) noexcept;             // [control]
    void SetChaos(float a, float b) noexcept
    {
        Chaos1 = a;
        Chaos2 = b;
    } // [control]

    /// Filters n samples; entree and sortie may be the same buffer. [audio]
    void Filtrage12dB(const float* entree, float* sortie, int32_t n) noexcept;

    /// Designs at once from the requested values, running every design step. [control]
    void CalculFiltreDirecte() noexcept;
    int32_t GetNewCorrection() noexcept;                                              // [control]
    const float* GetCorrection(int32_t* n) const noexcept;                            // [control]
    int32_t RetourneLongueurImpulsion() const noexcept { return LongueurCorrection; } // [control]
    int32_t RetourneLongueurSinusCard() const noexcept { return LongueurSinusCard; }  // [control]
    void GetCoefficients(CoeffFiltre* coeff) const noexcept;                          // [control]

    // Design (sections, prototypes).
    /// One design step of the state machine (EtapeCalcul). [audio]
    void CalculImpulsion() noexcept;
    void CalculCoefficientIIR(float freq, float res1, float res2, float gain, int32_t type,
                              Coefficients12dB* section) noexcept;
    void CalculCoefficientSurEch(float freq, float res1, float res2, float gain, int32_t type,
                                 Coefficients12dB* section) noexcept;
    void PasseHaut6(Coefficients12dB* section) noexcept;
    void PasseHaut(Coefficients12dB* section) noexcept;
    void PasseBas6(Coefficients12dB* section) noexcept;
    void PasseBas(Coefficients12dB* section) noexcept;
    void FiltrePlateau(Coefficients12dB* section) noexcept;
    void PasseBande(Coefficients12dB* section) noexcept;
    void BellOrfanidis(Coefficients12dB* section) noexcept;
    void BellOrfanidis2(Coefficients12dB* section) noexcept;
    float TransformationFrequence(float freq) const noexcept;
    void TransformationBilineaire(Coefficients12dB* section) const noexcept;
    void SetParamFiltreSepare(int32_t mode, float freq, float gain, float res1, float res2, int32_t type,
                              float gainSortieDb, int32_t passeHaut, int32_t pente18,
                              int32_t pente24) noexcept;
    static void InitCurveCalculation(int32_t ignored, float* c1, float* c2, float* s1, float* s2,
                                     int32_t n) noexcept;
    static void CurveCalculation(const Coefficients12dB* section, float* courbe, const float* c1,
                                 const float* c2, const float* s1, const float* s2, int32_t n,
                                 int32_t multiplier) noexcept;

    // Correction.
    void SetLongueurCorrection(int32_t longueur, int32_t ignored, float taux) noexcept;
    void SetCalageCorrection(float decal, int32_t longueur) noexcept;
    void SetSortieSinusCard(float x, int32_t on, int32_t x4) noexcept;
    void CalculSinusCadinal(float* buffer, float x, int32_t longueur) const noexcept;
    void InitFiltreSinCard() noexcept;
    void CalculPonderationCorrection(float taux) noexcept;
    void ApplicationCorrection(float* sortie, int32_t n) noexcept;

    // Table lookups.
    void InitParamTableHp6(int32_t ignored) noexcept;
    void InitParamTableLp6(int32_t ignored) noexcept;
    void InitParamTableLp(int32_t ignored) noexcept;
    void InitParamTableShelf(int32_t type) noexcept;
    void InitParamTableBell(int32_t type) noexcept;
    void InitParamTableLoud(int32_t haut) noexcept;
    static float ParamVersTable(float x, const float* table, int32_t n) noexcept;
    void RechercheInterpolation1D(const int32_t* LongCorr, const float* decalSinCard,
                                  const int32_t* LongSinCard, const float* tauxFenetre,
                                  const int32_t* TypeIIR, const float* FreqIIR, const float* GainIIR,
                                  const float* Res2IIR, const float* Res1IIR, int32_t nFreq) noexcept;
    void RechercheInterpolation2D(const int32_t* LongCorr, const float* decalSinCard,
                                  const int32_t* LongSinCard, const float* tauxFenetre,
                                  const int32_t* TypeIIR, const float* FreqIIR, const float* GainIIR,
                                  const float* Res2IIR, const float* Res1IIR, int32_t nRes,
                                  int32_t nFreq) noexcept;
    void RechercheInterpolation3D(const int32_t* LongCorr, const float* decalSinCard,
                                  const int32_t* LongSinCard, const float* tauxFenetre,
                                  const int32_t* TypeIIR, const float* FreqIIR, const float* Res1IIR,
                                  const float* Res2IIR, const float* GainIIR, const float* Vol, int32_t nGain,
                                  int32_t nRes, int32_t nFreq) noexcept;

    /// Objects alive. [any]
    static int64_t NombreInstances() noexcept;

    // --- state, in the order of the design ---
    float CoeffLissage = 0.0f; // per-sample one-pole coefficient, 2 ms
    float FreqEch = 44100.0f;
    float NbrEchMs = 44.1f;
    int32_t LongueurBloc = 0;
    int32_t Actif = 0; // stored, never read
    int32_t Initialise = 0;
    float RapportFreqEch = 1.0f;
    float Gain3dB = 0.0f;
    float Gain1dB5 = 0.0f;
    int32_t CorrectionOn = 0;
    int32_t IIROn = 0;
    int32_t IIROnBloc = 0;
    int32_t SectionsEnCours = 0;
    int32_t LimitationInterne = 0;
    int32_t TypeFiltreDemande = kReponsePasseBas12;
    int32_t TypeFiltre = kReponsePasseBas12;
    int32_t NouveauType = 0;
    float QCible = 0.7f;
    float Q = 0.7f;
    float FrequenceCible = 1000.0f;
    float Frequence = 1000.0f;
    float GainCible = 1.0f;
    float Gain = 1.0f;
    int32_t TableOn = 1;
    ParamSection ParamIIR;
    ParamSection ParamSurEch;
    ParamSection ParamCalcul;
    int32_t ModePasseBande = 0;
    int32_t InversionAutorisee = 0;
    float FreqEchCalcul = 44100.0f;
    float PeriodeEchCalcul = 1.0f / 44100.0f;
    int32_t CompteurDenormal1 = 0;
    int32_t CompteurDenormalCorrection = 0;
    int32_t CompteurDenormal2 = 0;
    int32_t IndexFreq = 0;
    int32_t IndexRes = 0;
    int32_t IndexGain = 0;
    float FracFreq = 0.0f;
    float FracRes = 0.0f;
    float FracGain = 0.0f;
    float DecalSinCard = 0.5f;
    double EtatSections[4][4] = {}; // per section x1, x2, y1, y2
    double CoeffLisses[4][5] = {};  // per section a1, a2, b0, b1, b2 in use
    double CoeffCibles[4][5] = {};  // the installed targets
    Coefficients12dB Section1, Section2, Section3, Section4;
    Coefficients12dB SectionSurEch1, SectionSurEch2, SectionSurEch3, SectionSurEch4;
    Coefficients12dB SectionImpulsion1, SectionImpulsion2;
    int32_t DeuxiemePaireOn = 0;
    int32_t DeuxiemePaireSurEchOn = 0;
    int32_t Section2SurEchOn = 0;
    int32_t Section2ImpulsionOn = 0;
    int32_t Section2On = 0;
    int32_t DeuxiemePaireOnBloc = 0;
    int32_t Section2OnBloc = 0;
    int32_t FIRSurIIR = 0;
    int32_t FIRSurIIRSansTampon = 0;
    float GainSortieBloc = 1.0f;
    float GainSortieLisse = 1.0f;
    float GainSortie = 1.0f;
    int32_t LongueurCorrectionMax = kLongueurCorrectionMax;
    int32_t LongueurCorrection = 0;
    int32_t LongueurCorrectionBloc = 0;
    int32_t NouvelleCorrection = 0;
    int32_t IndexTailleSinCard = 0;
    int32_t LongueurSinusCard = 0;
    float TauxFenetre = 0.0f;
    float* Impulsion = nullptr;
    float* SinusCard = nullptr;
    float* SinusCardCalcul = nullptr;
    float* CorrectionA = nullptr;
    float* CorrectionB = nullptr;
    int32_t SelectionCorrection = 0;
    float* CorrectionCourante = nullptr;
    float* CorrectionPrecedente = nullptr;
    float FonduCorrection = 1.0f;
    float* Ponderation = nullptr;
    int32_t EtapeCalcul = kEtapeConception;
    int32_t SortieSinusCard = 0;
    int32_t SortieSinusCardX4 = 0;
    int32_t IndexSortieSinusCard = 0;
    int32_t PeriodeSortieSinusCard = 4400;
    float* TamponEntree = nullptr;
    int32_t PositionTampon = 0;
    int32_t FinTampon = 0;
    int32_t LongueurTampon = 0;
    float Chaos1 = 1.0f;
    float Chaos2 = 0.000002f;

private:
    void designSections() noexcept;
    void runPrototype(int32_t type, Coefficients12dB* section) noexcept;
    void tableSection(void (CFiltrage12dB::*lookup)(int32_t), int32_t argument, int32_t codeSurEch) noexcept;
    void installation() noexcept;
    void setTargets(int32_t index, const Coefficients12dB& section) noexcept;
    void stepImpulse() noexcept;
    void stepCorrection() noexcept;
    void appendHistory(const float* samples, int32_t m) noexcept;
    void filterPieces(const float* entree, float* sortie, int32_t n) noexcept;
    void FiltrageBloc12dB(float* sortie, const float* entree, int32_t n) noexcept;
    void filterSeriesHistory(float* sortie, int32_t n) noexcept;
    void runPair(int32_t first, bool secondOn, bool secondFlag, bool fullTest, const float* in, float* sortie,
                 int32_t n) noexcept;
    void denormalGuard(int32_t* counter, float* sortie, int32_t n, int32_t firstSection,
                       bool secondToo) noexcept;
    void blockTestMode(float* sortie, int32_t n) noexcept;
    void outputGain(float* sortie, int32_t n) noexcept;
    void placeFrequency(const float* grid, int32_t n, int32_t from) noexcept;
    void placeRes(const float* grid, int32_t from) noexcept;
    void placeGainShelf(float gain) noexcept;
    void placeGainBell(float gain) noexcept;
    void programmeAir() noexcept;
    void commonRecords(int32_t code) noexcept;
    void sectionOrIdentity(float freq, float q, int32_t code, Coefficients12dB* section) noexcept;

    std::vector<float> tampon_, impulsion_, sinusCard_, sinusCardCalcul_, correctionA_, correctionB_,
        ponderation_;
    int32_t longueurPrecedente_ = 0; // taps of the correction being faded out
};

} // namespace velto
