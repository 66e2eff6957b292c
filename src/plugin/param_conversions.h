// Parameter conversions — normalised parameter values (0 to 1) to physical quantities and back: the
// breakpoint tables with their interpolation and its inverse, the tuning and rate conversions that may snap
// the value, the tempo-synchronisation factors with their texts, and a frequency shown as a note name.
//
// Nothing here keeps state: the plug-in members that some conversions read come in a ConversionState, and
// texts go into the caller's buffer (the plug-in's text requests pass its shared TexteParametre, its engine
// programming a buffer of its own). No allocation. [any]
#pragma once

#include <cstddef>
#include <span>

namespace velto
{

/// The plug-in members that the conversions read.
struct ConversionState
{
    double RapportDemiTon = 1.0594630943592953; // 2^(1/12)
    int FreqEnBpm = 0;                          // rates are shown in beats per minute (Hz x 60)
    int EtatClicDroit = 0;                      // a fine-adjust gesture is under way: nothing snaps
    int EtatAltCommande = 0;                    // tuning snaps to whole semitones
};

/// A text destination of a known size; an empty span writes nothing.
using TextOut = std::span<char>;
/// No text: what the engine programming passes, since it wants the values alone (and formatting them would
/// cost the audio thread, which reprograms the engine, for nothing).
inline constexpr TextOut kNoText{};

// Breakpoint tables: point k of an n-point table stands at the normalised value k / (n - 1).
inline constexpr float sTableTempsAttack[] = {0.2f, 1, 5, 10, 50, 100, 500, 1000, 3000, 5000, 10000};
inline constexpr float sTableTempsDecay[] = {0.2f, 1, 5, 10, 50, 100, 500, 1000, 3000, 5000, 10000};
inline constexpr float sTableTempsRelease[] = {0.2f, 5, 10, 30, 50, 100, 500, 1000, 5000, 10000, 15000};
inline constexpr float sTableTempsDelayLFO[] = {0, 10, 50, 100, 300, 700, 1000, 1500, 2000, 5000, 10000};
inline constexpr float sTableTempsDelayLfo[] = {0.01f, 10, 100, 300, 500, 700, 1000, 1500, 2000, 3000, 5000};
inline constexpr float sTableTempsGlide[] = {1, 5, 10, 50, 100, 200, 300, 500, 700, 1000, 5000};
inline constexpr float sTableTempsTrack[] = {1, 3, 5, 7, 10, 30, 50, 70, 100, 300, 500};
inline constexpr float sTableFreqLfo[] = {0.0005f, 0.03f, 0.05f, 0.1f, 0.3f, 0.5f, 1, 3, 5, 10, 30, 50, 100};
inline constexpr float sTableClkRate[] = {0.1f, 0.5f, 0.7f, 1, 2, 3, 4, 8, 10, 12, 16, 18, 20, 48};
inline constexpr float sTableNbrClock[] = {2, 3, 4, 5, 6, 8, 16, 32, 64, 128};
inline constexpr float sTableFreqFiltreDynamique[] = {5, 10, 30, 50, 100, 300, 500, 1000, 3000, 5000, 18000};
inline constexpr float sTableResFiltreDynamiqueRes[] = {0.2f, 0.707f, 1, 2, 3, 5, 7, 10, 15, 20, 40};
inline constexpr float sTableResFiltreDynamiqueSelf[] = {0.1f, 0.2f, 0.3f, 0.7f, 1, 1.5f,
                                                         2.5f, 3,    3.5f, 3.7f, 4};
inline constexpr float sTableFreqPhaser[] = {1000, 1500, 1700, 2000, 2500, 2700,
                                             3000, 4000, 5000, 6000, 8000};
inline constexpr float sTableFreqFiltreStatique[] = {50,   100,  200,  300,   500,  1000,
                                                     2000, 3000, 5000, 10000, 20000};
inline constexpr float sTableFreqFiltreStatiqueHPF[] = {30,   50,   100,  300,  500,  700,
                                                        1000, 2000, 3000, 5000, 10000};
inline constexpr float sTableResFiltreStatique[] = {0.3f, 0.4f, 0.52f, 0.7f, 1, 1.4f, 2};
inline constexpr float sTableGainFiltreStatique[] = {-30, -15, -12, -6, -3, 0, 3, 6, 12, 15, 30};
inline constexpr float sTableNiv10[] = {0, 0.01f, 0.05f, 0.1f, 0.3f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1};
inline constexpr float sTableNiv20[] = {0, 0.01f, 0.05f, 0.1f, 0.3f, 0.5f, 0.8f, 1, 1.3f, 1.5f, 2};
inline constexpr float sTableNiv05[] = {0, 0.07f, 0.13f, 0.17f, 0.2f, 0.23f, 0.27f, 0.3f, 0.4f, 0.5f, 0.7f};
inline constexpr float sTableWidthVevir[] = {0, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1};
inline constexpr float sTablePitchBendRange[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 24, 48};
inline constexpr float sTableResonnance[] = {0.7f, 1, 3, 5, 7, 10, 12, 15, 17, 18, 20};
inline constexpr float sTablePenteRes[] = {0, 0.5f, 1, 3, 5, 7, 10, 12, 15, 17, 20};
inline constexpr float sTableLowFreqOsc1[] = {1, 1.5f, 2, 3, 4, 5, 6, 7, 10, 12, 16.35f};
inline constexpr float sTableLowFreqOsc3[] = {0.02f, 0.03f, 0.04f, 0.05f, 0.07f, 0.1f,
                                              0.2f,  0.3f,  0.5f,  0.7f,  4};
inline constexpr float sTableSeuilAbsVoise[] = {-15, -10, -7, -5, -3, 0, 3, 5, 7, 10, 15};
inline constexpr float sTableSeuilGate[] = {-100, -70, -50, -30, -20, -15, -10, -5, -3, -1, 0};
inline constexpr float sTableSeuilVoise[] = {-30, -25, -20, -15, -10, -5, -3, -1, 0, 1, 5};
inline constexpr float sTableHystVoise[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// Tempo decompositions: a negative factor divides the tempo by |f|, a positive one multiplies it. Each array
// ends with a row (factor 0, no text) that no value reaches.
inline constexpr int kTempoDelayRows = 37;
inline constexpr int kTempoClkRows = 33;
extern const double sTableDecompTempoDelay[kTempoDelayRows + 1];
extern const char* const sTableDecompTempoAffDelay[kTempoDelayRows + 1];
extern const double sTableDecompTempoClk[kTempoClkRows + 1];
extern const char* const sTableDecompTempoAffClk[kTempoClkRows + 1];

// Note tables: rows 0 to 11 are below the first note, rows 12 to 143 the notes C-1 to B9.
inline constexpr int kNoteRows = 144;
inline constexpr std::size_t kNoteNameSize = 5; // four characters and the terminator
/// The frequency of each row, Hz, rounded to two decimals. [any]
const float* sTableFreqNote() noexcept;
/// The name of a row (0 to 143), four characters padded with spaces. [any]
const char* sTableNameNote(int row) noexcept;

// The breakpoint mechanism.
/// Normalised value to quantity by linear interpolation between the table's points; clamps outside 0..1
/// (a NaN value counts as 0).
float ParamVersTable(float value, const float* table, int n) noexcept;
/// Quantity to normalised value, the inverse of ParamVersTable; 0 below the first point (and for NaN), 1 at
/// or above the last.
float TableVersParam(float quantity, const float* table, int n) noexcept;
/// The greatest table point not above quantity + 0.01, and its row.
float AccrochageTable(float quantity, const float* table, int n, int* row) noexcept;

// Table conversions, value to quantity and back.
float ParamVersTempsAttack(float value) noexcept;
float TempsAttackVersParam(float quantity) noexcept;
float ParamVersTempsDecay(float value) noexcept;
float TempsDecayVersParam(float quantity) noexcept;
float ParamVersTempsRelease(float value) noexcept;
float TempsReleaseVersParam(float quantity) noexcept;
float ParamVersTempsDelayLFO(float value) noexcept;
float TempsDelayLFOVersParam(float quantity) noexcept;
float ParamVersTempsDelaiLfo(float value) noexcept;
float TempsDelaiLfoVersParam(float quantity) noexcept;
float ParamVersTempsGlide(float value) noexcept;
float TempsGlideVersParam(float quantity) noexcept;
float ParamVersTempsTrack(float value) noexcept;
float TempsTrackVersParam(float quantity) noexcept;
float ParamVersFreqPhaser(float value) noexcept;
float FreqPhaserVersParam(float quantity) noexcept;
float ParamVersFreqFiltreDynamique(float value) noexcept;
float FreqFiltreDynamiqueVersParam(float quantity) noexcept;
/// selector below 1/3: the 12 dB filter's resonance table; otherwise the voice filter's.
float ParamVersResFiltreDynamique(float value, float selector) noexcept;
float ResFiltreDynamiqueVersParam(float quantity, float selector) noexcept;
/// highPass non-zero: the high-pass band's table.
float ParamVersFreqFiltreStatique(float value, int highPass) noexcept;
/// Intended: always the plain band's table, whatever band the quantity came from.
float FreqFiltreStatiqueVersParam(float quantity) noexcept;
float ParamVersResFiltreStatique(float value) noexcept;
float ResFiltreStatiqueVersParam(float quantity) noexcept;
float ParamVersGainFiltreStatique(float value) noexcept;
float GainFiltreStatiqueVersParam(float quantity) noexcept;
float ParamVersWidth(float value) noexcept;
float WidthVersParam(float quantity) noexcept;
/// The three levels write the normalised value itself (not the level) into text with "%.2f".
float ParamVersNiv10(float value, TextOut text) noexcept;
float Niv10VersParam(float quantity) noexcept;
float ParamVersNiv20(float value, TextOut text) noexcept;
float Niv20VersParam(float quantity) noexcept;
float ParamVersNiv05(float value, TextOut text) noexcept;
float Niv05VersParam(float quantity) noexcept;
float ParamVersResonnance(float value) noexcept;
float ResonnanceVersParam(float quantity) noexcept;
float ParamVersPenteRes(float value) noexcept;
float PenteResVersParam(float quantity) noexcept;
float ParamVersSeuilAbsVoisement(float value) noexcept;
float SeuilAbsVoisementVersParam(float quantity) noexcept;
/// Text: "-inf" for a value of exactly 0, else the value with "%.2f".
float ParamVersSeuilGate(float value, TextOut text) noexcept;
float SeuilGateVersParam(float quantity) noexcept;
float ParamVersSeuilVoisement(float value) noexcept;
float SeuilVoisementVersParam(float quantity) noexcept;
float ParamVersHystVoisement(float value) noexcept;
float HystVoisementVersParam(float quantity) noexcept;
float FreqLfoVersParam(float quantity) noexcept;
float ClkRateVersParam(float quantity) noexcept;
float NbrClockVersParam(float quantity) noexcept;
float PitchBendRangeVersParam(float quantity) noexcept;

// The other conversions.
/// Tuning (lowFrequency 0): the ratio of 24 v - 12 semitones, snapped to whole semitones while alt is held
/// outside a fine gesture; text "%.3f" of the semitones; writeBack stores the snapped value. Low-frequency
/// mode (lowFrequency non-zero): a frequency from a low table, in whole BPM while rates show as BPM.
float ParamVersTuneOsc(int lowTable, float* value, TextOut text, int noRounding, int lowFrequency,
                       int writeBack, const ConversionState& state) noexcept;
/// LFO, chorus and phaser rate in Hz; text "%.2f" in Hz or BPM. While rates show as BPM and nothing forbids
/// it, the value is rewritten to the position of the nearest whole BPM.
float ParamVersFreqLfo(float* value, int noRounding, TextOut text, const ConversionState& state) noexcept;
/// Arpeggiator and mask-sequencer clock rate, the same way on its own table.
float ParamVersClkRate(float* value, int noRounding, TextOut text, const ConversionState& state) noexcept;
/// A whole number of clocks; the value is snapped to its position.
float ParamVersNbrClock(float* value) noexcept;
/// Whole semitones, rounded down; text "07 semi-ton", "1 octave", "2 octaves" or "4 octaves".
float ParamVersPitchBendRange(float value, TextOut text) noexcept;
/// A ratio from one semitone down (0) through 1 (0.5) to one semitone up (1); text "%+d %%".
float ParamVersFineTune(float value, TextOut text, const ConversionState& state) noexcept;
/// The octave-range code of a band of the value, and its text.
int ParamVersRangeOsc(int oscillator, float value, TextOut text) noexcept;
/// Tempo factor of row trunc(36 v), text "Tempo" and the row's text.
double ParamToDecompositionTempoDelay(TextOut text, float value) noexcept;
/// Tempo factor of row trunc(32 v), text "Tempo" and the row's plainer text.
double ParamToDecompositionTempoClk(TextOut text, float value) noexcept;
/// Tempo factor in 22 steps.
float ParamToSyncLfo(float value) noexcept;
/// mode 0: "%.2f Hz"; otherwise the nearest note name, "+" when sharp, the next name and "-" when nearer it,
/// then "(%.2f Hz)".
void AfficheFreqNotes(float frequency, int mode, TextOut text) noexcept;
/// " C ", "L ", "R " or "L:%.2f%%" / "R:%.2f%%".
void AffichePan(float value, TextOut text) noexcept;

/// x truncated toward zero, held inside the int range (0 for NaN): values from a host or a file can be
/// anything, and a percentage of them must still be a number.
int truncatedPercent(double x) noexcept;

} // namespace velto
