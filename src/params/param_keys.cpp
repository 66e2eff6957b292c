/*
 * Maps each preset-file key to where its value lives in a ParamProgramme_2_0, and back again. The
 * kKeys table is the single source, and two lookup structures built from it on first use answer by
 * parameter index (for writing presets) and by key text (for reading them). Reading goes through
 * findParamKey; gatedOff then decides from the entry's read-back rule and the ParamContext mirrors
 * whether the value is taken, and AffecteParametre passes it through clampToRange into the layer,
 * keyboard block, global array or header. Writing goes through GetNomParametre, which takes one
 * index and hands back the key with either a number or a bounded text. Both lookup structures are
 * function-local statics, built once on the first call from any thread and only read afterwards.
 */
#include "params/param_keys.h"

#include "params/text_field.h"
#include "params/value_ranges.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace velto
{
namespace
{

using S = KeyStorage;
using R = KeyReadBack;

// Every key of the preset files: key, index that gives it (-1: read from older files only), where
// the value lives, how AffecteParametre takes it back, what GetIndexVST answers (-1: not known, it
// answers 0) and the filter type set by an older filter key.
// Intended: ADSR2_TO_FILTER2, ADSR2_LOOP, ADSR3_LOOP, SELECT_CHOIX_SETTINGS and the two text keys are
// unknown to the identifier lookup, while the three LFO width keys are known to it although no index
// writes them; GLOBAL_TUNE and the stick positions are written but never read back, so a preset never
// retunes the instance or moves the joystick.
constexpr ParamKey kKeys[] = {
    {"COARSE_TUNE_OSCILLATEUR1", 0, S::Layer, 1, R::Yes, 0, 0.0f},
    {"PULSE_WIDTH_OSCILLATEUR1", 1, S::Layer, 11, R::Yes, 1, 0.0f},
    {"LEVEL_OSCILLATEUR1", 2, S::Layer, 12, R::Yes, 2, 0.0f},
    {"LEVEL2_OSCILLATEUR1", 3, S::Layer, 13, R::Yes, 3, 0.0f},
    {"COARSE_TUNE_OSCILLATEUR2", 4, S::Layer, 15, R::Yes, 4, 0.0f},
    {"PULSE_WIDTH_OSCILLATEUR2", 5, S::Layer, 25, R::Yes, 5, 0.0f},
    {"LEVEL_OSCILLATEUR2", 6, S::Layer, 26, R::Yes, 6, 0.0f},
    {"LEVEL2_OSCILLATEUR2", 7, S::Layer, 27, R::Yes, 7, 0.0f},
    {"FREQUENCE_FILTRE", 8, S::Layer, 29, R::Yes, 8, 0.0f},
    {"RESONNANCE_FILTRE", 9, S::Layer, 30, R::Yes, 9, 0.0f},
    {"KEYB_AMOUNT_FILTRE", 10, S::Layer, 31, R::Yes, 10, 0.0f},
    {"ADSR_AMOUNT_FILTRE", 11, S::Layer, 32, R::Yes, 11, 0.0f},
    {"OVERDRIVE_FILTRE", 12, S::Layer, 35, R::Yes, 12, 0.0f},
    {"FREQUENCE_EQ_VOY", 13, S::Layer, 37, R::Yes, 13, 0.0f},
    {"RESONNANCE_EQ_VOY", 14, S::Layer, 38, R::Yes, 14, 0.0f},
    {"LEVEL_FILTRE_SERIE", 15, S::Layer, 110, R::Yes, 15, 0.0f},
    {"ADSR1_DELAY", 16, S::Layer, 39, R::Yes, 16, 0.0f},
    {"ADSR1_ATTAQUE", 17, S::Layer, 41, R::Yes, 17, 0.0f},
    {"ADSR1_DECAY", 18, S::Layer, 42, R::Yes, 18, 0.0f},
    {"ADSR1_SUSTAIN", 19, S::Layer, 43, R::Yes, 19, 0.0f},
    {"ADSR1_RELEASE", 20, S::Layer, 44, R::Yes, 20, 0.0f},
    {"ADSR2_DELAY", 21, S::Layer, 45, R::Yes, 21, 0.0f},
    {"ADSR2_ATTAQUE", 22, S::Layer, 47, R::Yes, 22, 0.0f},
    {"ADSR2_DECAY", 23, S::Layer, 48, R::Yes, 23, 0.0f},
    {"ADSR2_SUSTAIN", 24, S::Layer, 49, R::Yes, 24, 0.0f},
    {"ADSR2_RELEASE", 25, S::Layer, 50, R::Yes, 25, 0.0f},
    {"ADSR3_DELAY", 26, S::Layer, 54, R::Yes, 26, 0.0f},
    {"ADSR3_ATTAQUE", 27, S::Layer, 56, R::Yes, 27, 0.0f},
    {"ADSR3_DECAY", 28, S::Layer, 57, R::Yes, 28, 0.0f},
    {"ADSR3_SUSTAIN", 29, S::Layer, 58, R::Yes, 29, 0.0f},
    {"ADSR3_RELEASE", 30, S::Layer, 59, R::Yes, 30, 0.0f},
    {"NOISE_LEVEL", 31, S::Layer, 112, R::Yes, 31, 0.0f},
    {"NOISE_LEVEL2", 32, S::Layer, 114, R::Yes, 32, 0.0f},
    {"LFO1_RATE", 33, S::Layer, 115, R::Yes, 33, 0.0f},
    {"LFO1_DELAY", 35, S::Layer, 117, R::Yes, 35, 0.0f},
    {"LFO1_FADE", 36, S::Layer, 118, R::Yes, 36, 0.0f},
    {"LFO2_RATE", 37, S::Layer, 128, R::Yes, 37, 0.0f},
    {"LFO2_DELAY", 39, S::Layer, 130, R::Yes, 39, 0.0f},
    {"LFO2_FADE", 40, S::Layer, 131, R::Yes, 40, 0.0f},
    {"LFO3_RATE", 41, S::Layer, 141, R::Yes, 41, 0.0f},
    {"LFO3_DELAY", 43, S::Layer, 143, R::Yes, 43, 0.0f},
    {"LFO3_FADE", 44, S::Layer, 144, R::Yes, 44, 0.0f},
    {"AMOUNT1_MODULATION", 45, S::Layer, 168, R::Yes, 45, 0.0f},
    {"AMOUNT2_MODULATION", 46, S::Layer, 171, R::Yes, 46, 0.0f},
    {"AMOUNT3_MODULATION", 47, S::Layer, 174, R::Yes, 47, 0.0f},
    {"AMOUNT4_MODULATION", 48, S::Layer, 177, R::Yes, 48, 0.0f},
    {"AMOUNT5_MODULATION", 49, S::Layer, 180, R::Yes, 49, 0.0f},
    {"AMOUNT6_MODULATION", 50, S::Layer, 183, R::Yes, 50, 0.0f},
    {"BALANCE", 51, S::Layer, 66, R::Yes, 51, 0.0f},
    {"VOLUME_LAYER", 52, S::Layer, 67, R::Yes, 52, 0.0f},
    {"SPREAD_STEREO", 53, S::Layer, 69, R::Yes, 53, 0.0f},
    {"SPREAD_MODUL", 54, S::Layer, 68, R::Yes, 54, 0.0f},
    {"SPREAD_TUNE", 55, S::Layer, 70, R::Yes, 55, 0.0f},
    {"DRIFT", 56, S::Layer, 71, R::Yes, 56, 0.0f},
    {"RATE_GLIDE", 57, S::Layer, 78, R::Yes, 57, 0.0f},
    {"AMOUNT_GLIDE", 58, S::Layer, 80, R::Yes, 58, 0.0f},
    {"BEND_PLUS_AMOUNT", 59, S::Layer, 87, R::Yes, 59, 0.0f},
    {"BEND_MOINS_AMOUNT", 60, S::Layer, 88, R::Yes, 60, 0.0f},
    {"VELOCITE_AMOUNT1", 61, S::Layer, 83, R::Yes, 61, 0.0f},
    {"VELOCITE_AMOUNT2", 62, S::Layer, 84, R::Yes, 62, 0.0f},
    {"EXPRESSION_AMOUNT1", 63, S::Layer, 81, R::Yes, 63, 0.0f},
    {"EXPRESSION_AMOUNT2", 64, S::Layer, 82, R::Yes, 64, 0.0f},
    {"WHEEL_AMOUNT1", 65, S::Layer, 85, R::Yes, 65, 0.0f},
    {"WHEEL_AMOUNT2", 66, S::Layer, 86, R::Yes, 66, 0.0f},
    {"TREMOLO_AMOUNT", 67, S::Layer, 99, R::Yes, 67, 0.0f},
    {"AUTOWHA_AMOUNT", 68, S::Layer, 98, R::Yes, 68, 0.0f},
    {"VIBRATO_AMOUNT", 69, S::Layer, 97, R::Yes, 69, 0.0f},
    {"PWM1_AMOUNT", 70, S::Layer, 100, R::Yes, 70, 0.0f},
    {"PWM2_AMOUNT", 71, S::Layer, 101, R::Yes, 71, 0.0f},
    {"ARP_RATE", 72, S::Keyboard, 24, R::Yes, 72, 0.0f},
    {"ARP_SWING", 73, S::Keyboard, 26, R::Yes, 73, 0.0f},
    {"ARP_GATE", 74, S::Keyboard, 27, R::Yes, 74, 0.0f},
    {"VOLUME_GENERAL", 75, S::Global, 1, R::WhileLevelFollows, 75, 0.0f},
    {"GLOBAL_TUNE", 76, S::Global, 2, R::No, 76, 0.0f},
    {"DETUNE", 77, S::Global, 3, R::Yes, 77, 0.0f},
    {"STICK_V", 78, S::Global, 6, R::No, 78, 0.0f},
    {"STICK_H_MOINS", 79, S::Global, 7, R::No, 79, 0.0f},
    {"STICK_H_PLUS", 80, S::Global, 8, R::No, 80, 0.0f},
    {"DELAY_TIME_LEFT", 81, S::Global, 123, R::Yes, 81, 0.0f},
    {"DELAY_TIME_RIGHT", 82, S::Global, 124, R::Yes, 82, 0.0f},
    {"DELAY_FEEDBACK_LEFT", 83, S::Global, 125, R::Yes, 83, 0.0f},
    {"DELAY_FEEDBACK_RIGHT", 84, S::Global, 126, R::Yes, 84, 0.0f},
    {"DELAY_DAMP", 85, S::Global, 127, R::Yes, 85, 0.0f},
    {"DELAY_CROSS_LEFT", 86, S::Global, 128, R::Yes, 86, 0.0f},
    {"DELAY_CROSS_RIGHT", 87, S::Global, 129, R::Yes, 87, 0.0f},
    {"DELAY_DRYWET", 88, S::Global, 130, R::Yes, 88, 0.0f},
    {"CHORUS_SPEED", 89, S::Global, 115, R::Yes, 89, 0.0f},
    {"CHORUS_AMOUNT", 90, S::Global, 118, R::Yes, 90, 0.0f},
    {"CHORUS_DRYWET", 91, S::Global, 120, R::Yes, 91, 0.0f},
    {"CHORUS_STEREO", 92, S::Global, 121, R::Yes, 92, 0.0f},
    {"PHASER_SPEED", 93, S::Global, 134, R::Yes, 93, 0.0f},
    {"PHASER_AMOUNT", 94, S::Global, 135, R::Yes, 94, 0.0f},
    {"PHASER_DEPHASE", 95, S::Global, 136, R::Yes, 95, 0.0f},
    {"PHASER_RESONNANCE", 96, S::Global, 137, R::Yes, 96, 0.0f},
    {"PHASER_SWEEP", 97, S::Global, 138, R::Yes, 97, 0.0f},
    {"PHASER_DRYWET", 98, S::Global, 139, R::Yes, 98, 0.0f},
    {"EQ_FREQ1", 99, S::Global, 144, R::Yes, 99, 0.0f},
    {"EQ_RES1", 100, S::Global, 145, R::Yes, 100, 0.0f},
    {"EQ_GAIN1", 101, S::Global, 146, R::Yes, 101, 0.0f},
    {"EQ_FREQ2", 102, S::Global, 147, R::Yes, 102, 0.0f},
    {"EQ_RES2", 103, S::Global, 148, R::Yes, 103, 0.0f},
    {"EQ_GAIN2", 104, S::Global, 149, R::Yes, 104, 0.0f},
    {"ATTACK_MASK1", 105, S::Global, 108, R::Yes, 105, 0.0f},
    {"RELEASE_MASK1", 106, S::Global, 109, R::Yes, 106, 0.0f},
    {"ATTACK_MASK2", 107, S::Global, 110, R::Yes, 107, 0.0f},
    {"RELEASE_MASK2", 108, S::Global, 111, R::Yes, 108, 0.0f},
    {"MASQUE_RATE", 109, S::Global, 112, R::Yes, 109, 0.0f},
    {"RANGE_OSCILLATEUR1", 110, S::Layer, 0, R::Yes, 110, 0.0f},
    {"SAW_OSCILLATEUR1", 111, S::Layer, 3, R::Yes, 111, 0.0f},
    {"SQUARE_OSCILLATEUR1", 112, S::Layer, 4, R::Yes, 112, 0.0f},
    {"PULSE_OSCILLATEUR1", 113, S::Layer, 5, R::Yes, 113, 0.0f},
    {"TRIANGLE_OSCILLATEUR1", 114, S::Layer, 2, R::Yes, 114, 0.0f},
    {"KEYB_ON_OSCILLATEUR1", 115, S::Layer, 8, R::Yes, 115, 0.0f},
    {"RINGMOD_OSCILLATEUR1", 116, S::Layer, 10, R::Yes, 116, 0.0f},
    {"RANGE_OSCILLATEUR2", 117, S::Layer, 14, R::Yes, 117, 0.0f},
    {"SAW_OSCILLATEUR2", 118, S::Layer, 17, R::Yes, 118, 0.0f},
    {"SQUARE_OSCILLATEUR2", 119, S::Layer, 18, R::Yes, 119, 0.0f},
    {"PULSE_OSCILLATEUR2", 120, S::Layer, 19, R::Yes, 120, 0.0f},
    {"TRIANGLE_OSCILLATEUR2", 121, S::Layer, 16, R::Yes, 121, 0.0f},
    {"KEYB_ON_OSCILLATEUR2", 122, S::Layer, 22, R::Yes, 122, 0.0f},
    {"RINGMOD_OSCILLATEUR2", 123, S::Layer, 24, R::Yes, 123, 0.0f},
    {"SYNCHRO_OSCILLATEUR2", 124, S::Layer, 28, R::Yes, 124, 0.0f},
    {"TYPE_FILTRE_PARAM", 125, S::Layer, 33, R::Yes, 125, 0.0f},
    {"PRE_FILTER_DRIVE", 126, S::Layer, 36, R::Yes, 126, 0.0f},
    {"ADSR1_MIDI_SYNC", 127, S::Layer, 40, R::Yes, 127, 0.0f},
    {"ADSR2_MIDI_SYNC", 128, S::Layer, 46, R::Yes, 128, 0.0f},
    {"ADSR3_MIDI_SYNC", 129, S::Layer, 55, R::Yes, 129, 0.0f},
    {"ADSR2_TO_FILTER2", 130, S::Layer, 51, R::Yes, -1, 0.0f},
    {"ADSR2_LOOP", 131, S::Layer, 52, R::Yes, -1, 0.0f},
    {"ADSR3_LOOP", 132, S::Layer, 53, R::Yes, -1, 0.0f},
    {"PINK_NOISE", 133, S::Layer, 111, R::Yes, 133, 0.0f},
    {"PINK_NOISE2", 134, S::Layer, 113, R::Yes, 134, 0.0f},
    {"O1_GLIDE_ON", 135, S::Layer, 73, R::Yes, 135, 0.0f},
    {"O2_GLIDE_ON", 136, S::Layer, 74, R::Yes, 136, 0.0f},
    {"GLIDE_ON", 137, S::Layer, 76, R::Yes, 137, 0.0f},
    {"PORTAMENTO_ON", 138, S::Layer, 77, R::Yes, 138, 0.0f},
    {"PAN_STEREO", 139, S::Layer, 72, R::Yes, 139, 0.0f},
    {"LFO1_SINE", 140, S::Layer, 119, R::Yes, 140, 0.0f},
    {"LFO1_TRIANGLE", 141, S::Layer, 120, R::Yes, 141, 0.0f},
    {"LFO1_SQUARE", 142, S::Layer, 121, R::Yes, 142, 0.0f},
    {"LFO1_RAMPE", 143, S::Layer, 122, R::Yes, 143, 0.0f},
    {"LFO1_SAW", 144, S::Layer, 123, R::Yes, 144, 0.0f},
    {"LFO1_NOISE", 145, S::Layer, 124, R::Yes, 145, 0.0f},
    {"LFO1_MIDI_SYNC", 146, S::Layer, 125, R::Yes, 146, 0.0f},
    {"LFO1_RESET", 147, S::Layer, 126, R::Yes, 147, 0.0f},
    {"LFO1_MONO", 148, S::Layer, 127, R::Yes, 148, 0.0f},
    {"LFO2_SINE", 149, S::Layer, 132, R::Yes, 149, 0.0f},
    {"LFO2_TRIANGLE", 150, S::Layer, 133, R::Yes, 150, 0.0f},
    {"LFO2_SQUARE", 151, S::Layer, 134, R::Yes, 151, 0.0f},
    {"LFO2_RAMPE", 152, S::Layer, 135, R::Yes, 152, 0.0f},
    {"LFO2_SAW", 153, S::Layer, 136, R::Yes, 153, 0.0f},
    {"LFO2_NOISE", 154, S::Layer, 137, R::Yes, 154, 0.0f},
    {"LFO2_MIDI_SYNC", 155, S::Layer, 138, R::Yes, 155, 0.0f},
    {"LFO2_RESET", 156, S::Layer, 139, R::Yes, 156, 0.0f},
    {"LFO2_MONO", 157, S::Layer, 140, R::Yes, 157, 0.0f},
    {"LFO3_SINE", 158, S::Layer, 145, R::Yes, 158, 0.0f},
    {"LFO3_TRIANGLE", 159, S::Layer, 146, R::Yes, 159, 0.0f},
    {"LFO3_SQUARE", 160, S::Layer, 147, R::Yes, 160, 0.0f},
    {"LFO3_RAMPE", 161, S::Layer, 148, R::Yes, 161, 0.0f},
    {"LFO3_SAW", 162, S::Layer, 149, R::Yes, 162, 0.0f},
    {"LFO3_NOISE", 163, S::Layer, 150, R::Yes, 163, 0.0f},
    {"LFO3_MIDI_SYNC", 164, S::Layer, 151, R::Yes, 164, 0.0f},
    {"LFO3_RESET", 165, S::Layer, 152, R::Yes, 165, 0.0f},
    {"LFO3_MONO", 166, S::Layer, 153, R::Yes, 166, 0.0f},
    {"ARP_ON", 167, S::Keyboard, 19, R::Yes, 167, 0.0f},
    {"ARP_UP", 168, S::Keyboard, 20, R::Yes, 168, 0.0f},
    {"ARP_DOWN", 169, S::Keyboard, 21, R::Yes, 169, 0.0f},
    {"ARP_OCTAVE", 170, S::Keyboard, 22, R::Yes, 170, 0.0f},
    {"ARP_POLY", 171, S::Keyboard, 23, R::Yes, 171, 0.0f},
    {"ARP_MIDI_SYNC", 172, S::Keyboard, 25, R::Yes, 172, 0.0f},
    {"KEYB_HOLD", 173, S::Keyboard, 38, R::Yes, 173, 0.0f},
    {"DELAY_SYNCHRO", 174, S::Global, 131, R::Yes, 174, 0.0f},
    {"DELAY_ON", 175, S::Global, 132, R::Yes, 175, 0.0f},
    {"CHORUS_ON", 176, S::Global, 122, R::Yes, 176, 0.0f},
    {"CHORUS_TYPE", 177, S::Global, 116, R::Yes, 177, 0.0f},
    {"CHORUS_ALGO", 178, S::Global, 117, R::Yes, 178, 0.0f},
    {"PHASER_ON", 179, S::Global, 133, R::Yes, 179, 0.0f},
    {"EQ_ON", 180, S::Global, 141, R::Yes, 180, 0.0f},
    {"EQ_F1_ON", 181, S::Global, 142, R::Yes, 181, 0.0f},
    {"EQ_F2_ON", 182, S::Global, 143, R::Yes, 182, 0.0f},
    {"UPPER_BOTH_LOWER", 183, S::Global, 9, R::Yes, 183, 0.0f},
    {"WHEEL_JOYSTICK1", 184, S::Global, 10, R::Yes, 184, 0.0f},
    {"WHEEL_JOYSTICK2", 185, S::Global, 11, R::Yes, 185, 0.0f},
    {"ACTIF_GENERAL", 186, S::Header, 0, R::Yes, 186, 0.0f},
    {"TOOGLE_MASK", 187, S::Global, 103, R::Yes, 187, 0.0f},
    {"BEND_MOINS_DEST", 191, S::Layer, 96, R::Yes, 191, 0.0f},
    {"BEND_PLUS_DEST", 192, S::Layer, 95, R::Yes, 192, 0.0f},
    {"VELOCITE_DEST1", 193, S::Layer, 91, R::Yes, 193, 0.0f},
    {"VELOCITE_DEST2", 194, S::Layer, 92, R::Yes, 194, 0.0f},
    {"EXPRESSION_DEST1", 195, S::Layer, 89, R::Yes, 195, 0.0f},
    {"EXPRESSION_DEST2", 196, S::Layer, 90, R::Yes, 196, 0.0f},
    {"WHEEL_DEST1", 197, S::Layer, 93, R::Yes, 197, 0.0f},
    {"WHEEL_DEST2", 198, S::Layer, 94, R::Yes, 198, 0.0f},
    {"TREMOLO_SOURCE", 199, S::Layer, 104, R::Yes, 199, 0.0f},
    {"AUTOWHA_SOURCE", 200, S::Layer, 103, R::Yes, 200, 0.0f},
    {"VIBRATO_SOURCE", 201, S::Layer, 102, R::Yes, 201, 0.0f},
    {"PWM1_SOURCE", 202, S::Layer, 105, R::Yes, 202, 0.0f},
    {"PWM2_SOURCE", 203, S::Layer, 106, R::Yes, 203, 0.0f},
    {"MIXER_DEST", 204, S::Layer, 107, R::Yes, 204, 0.0f},
    {"MIXER_SERIE_ORDER", 205, S::Layer, 108, R::Yes, 205, 0.0f},
    {"MIXER_SERIE_MUTE", 206, S::Layer, 109, R::Yes, 206, 0.0f},
    {"SOURCE1_MODULATION", 207, S::Layer, 166, R::Yes, 207, 0.0f},
    {"DESTINATION1_MODULATION", 208, S::Layer, 167, R::Yes, 208, 0.0f},
    {"SOURCE2_MODULATION", 209, S::Layer, 169, R::Yes, 209, 0.0f},
    {"DESTINATION2_MODULATION", 210, S::Layer, 170, R::Yes, 210, 0.0f},
    {"SOURCE3_MODULATION", 211, S::Layer, 172, R::Yes, 211, 0.0f},
    {"DESTINATION3_MODULATION", 212, S::Layer, 173, R::Yes, 212, 0.0f},
    {"SOURCE4_MODULATION", 213, S::Layer, 175, R::Yes, 213, 0.0f},
    {"DESTINATION4_MODULATION", 214, S::Layer, 176, R::Yes, 214, 0.0f},
    {"SOURCE5_MODULATION", 215, S::Layer, 178, R::Yes, 215, 0.0f},
    {"DESTINATION5_MODULATION", 216, S::Layer, 179, R::Yes, 216, 0.0f},
    {"SOURCE6_MODULATION", 217, S::Layer, 181, R::Yes, 217, 0.0f},
    {"DESTINATION6_MODULATION", 218, S::Layer, 182, R::Yes, 218, 0.0f},
    {"MODE_JEUX", 219, S::Keyboard, 0, R::Yes, 219, 0.0f},
    {"NBR_UNISSON", 220, S::Keyboard, 1, R::Yes, 220, 0.0f},
    {"NBR_VOICE_POLYPHONY", 221, S::Keyboard, 2, R::Yes, 221, 0.0f},
    {"ARP_NB_OCTAVES", 222, S::Keyboard, 29, R::Yes, 222, 0.0f},
    {"ARP_TYPE_JEUX", 223, S::Keyboard, 28, R::Yes, 223, 0.0f},
    {"ARP_CHORD_SEQUENCE", 224, S::ChordText, 30, R::BodyReader, -1, 0.0f},
    {"SELECT_CHOIX_SETTINGS", 225, S::Global, 13, R::WhileGuiFollows, -1, 0.0f},
    {"SELECT_KEYB_SEQ_INF", 226, S::Global, 14, R::WhileGuiFollows, 226, 0.0f},
    {"CHOIX_MESURE", 227, S::Global, 105, R::Yes, 227, 0.0f},
    {"SNAP_PRO_LEVEL", 228, S::Global, 100, R::Yes, 228, 0.0f},
    {"SNAP_PRO_GRID", 229, S::Global, 101, R::Yes, 229, 0.0f},
    {"SNAP_PRO_GRID_VALUE", 230, S::Global, 102, R::Yes, 230, 0.0f},
    {"QUANTIZE_START_STOP", 231, S::Global, 106, R::Yes, 231, 0.0f},
    {"MASQUE_MIDI_SYNC", 232, S::Global, 107, R::Yes, 232, 0.0f},
    {"MASQUE_START_SELECT", 233, S::Global, 104, R::Yes, 233, 0.0f},
    {"MASQUE_LOCK_LOCATORS", 234, S::Global, 99, R::Yes, 234, 0.0f},
    {"MASQUE_TRIG_ENVELOPE2", 235, S::Global, 113, R::Yes, 235, 0.0f},
    {"MASQUE_TRIG_ENVELOPE3", 236, S::Global, 114, R::Yes, 236, 0.0f},
    {"LOCATOR1_ON", 237, S::Global, 19, R::Yes, 237, 0.0f},
    {"LOCATOR1_OFF", 238, S::Global, 35, R::Yes, 238, 0.0f},
    {"LOCATOR1_ACTIF", 239, S::Global, 51, R::Yes, 239, 0.0f},
    {"LOCATOR1_LEVEL1", 240, S::Global, 67, R::Yes, 240, 0.0f},
    {"LOCATOR1_LEVEL2", 241, S::Global, 83, R::Yes, 241, 0.0f},
    {"LOCATOR2_ON", 242, S::Global, 20, R::Yes, 242, 0.0f},
    {"LOCATOR2_OFF", 243, S::Global, 36, R::Yes, 243, 0.0f},
    {"LOCATOR2_ACTIF", 244, S::Global, 52, R::Yes, 244, 0.0f},
    {"LOCATOR2_LEVEL1", 245, S::Global, 68, R::Yes, 245, 0.0f},
    {"LOCATOR2_LEVEL2", 246, S::Global, 84, R::Yes, 246, 0.0f},
    {"LOCATOR3_ON", 247, S::Global, 21, R::Yes, 247, 0.0f},
    {"LOCATOR3_OFF", 248, S::Global, 37, R::Yes, 248, 0.0f},
    {"LOCATOR3_ACTIF", 249, S::Global, 53, R::Yes, 249, 0.0f},
    {"LOCATOR3_LEVEL1", 250, S::Global, 69, R::Yes, 250, 0.0f},
    {"LOCATOR3_LEVEL2", 251, S::Global, 85, R::Yes, 251, 0.0f},
    {"LOCATOR4_ON", 252, S::Global, 22, R::Yes, 252, 0.0f},
    {"LOCATOR4_OFF", 253, S::Global, 38, R::Yes, 253, 0.0f},
    {"LOCATOR4_ACTIF", 254, S::Global, 54, R::Yes, 254, 0.0f},
    {"LOCATOR4_LEVEL1", 255, S::Global, 70, R::Yes, 255, 0.0f},
    {"LOCATOR4_LEVEL2", 256, S::Global, 86, R::Yes, 256, 0.0f},
    {"LOCATOR5_ON", 257, S::Global, 23, R::Yes, 257, 0.0f},
    {"LOCATOR5_OFF", 258, S::Global, 39, R::Yes, 258, 0.0f},
    {"LOCATOR5_ACTIF", 259, S::Global, 55, R::Yes, 259, 0.0f},
    {"LOCATOR5_LEVEL1", 260, S::Global, 71, R::Yes, 260, 0.0f},
    {"LOCATOR5_LEVEL2", 261, S::Global, 87, R::Yes, 261, 0.0f},
    {"LOCATOR6_ON", 262, S::Global, 24, R::Yes, 262, 0.0f},
    {"LOCATOR6_OFF", 263, S::Global, 40, R::Yes, 263, 0.0f},
    {"LOCATOR6_ACTIF", 264, S::Global, 56, R::Yes, 264, 0.0f},
    {"LOCATOR6_LEVEL1", 265, S::Global, 72, R::Yes, 265, 0.0f},
    {"LOCATOR6_LEVEL2", 266, S::Global, 88, R::Yes, 266, 0.0f},
    {"LOCATOR7_ON", 267, S::Global, 25, R::Yes, 267, 0.0f},
    {"LOCATOR7_OFF", 268, S::Global, 41, R::Yes, 268, 0.0f},
    {"LOCATOR7_ACTIF", 269, S::Global, 57, R::Yes, 269, 0.0f},
    {"LOCATOR7_LEVEL1", 270, S::Global, 73, R::Yes, 270, 0.0f},
    {"LOCATOR7_LEVEL2", 271, S::Global, 89, R::Yes, 271, 0.0f},
    {"LOCATOR8_ON", 272, S::Global, 26, R::Yes, 272, 0.0f},
    {"LOCATOR8_OFF", 273, S::Global, 42, R::Yes, 273, 0.0f},
    {"LOCATOR8_ACTIF", 274, S::Global, 58, R::Yes, 274, 0.0f},
    {"LOCATOR8_LEVEL1", 275, S::Global, 74, R::Yes, 275, 0.0f},
    {"LOCATOR8_LEVEL2", 276, S::Global, 90, R::Yes, 276, 0.0f},
    {"LOCATOR9_ON", 277, S::Global, 27, R::Yes, 277, 0.0f},
    {"LOCATOR9_OFF", 278, S::Global, 43, R::Yes, 278, 0.0f},
    {"LOCATOR9_ACTIF", 279, S::Global, 59, R::Yes, 279, 0.0f},
    {"LOCATOR9_LEVEL1", 280, S::Global, 75, R::Yes, 280, 0.0f},
    {"LOCATOR9_LEVEL2", 281, S::Global, 91, R::Yes, 281, 0.0f},
    {"LOCATOR10_ON", 282, S::Global, 28, R::Yes, 282, 0.0f},
    {"LOCATOR10_OFF", 283, S::Global, 44, R::Yes, 283, 0.0f},
    {"LOCATOR10_ACTIF", 284, S::Global, 60, R::Yes, 284, 0.0f},
    {"LOCATOR10_LEVEL1", 285, S::Global, 76, R::Yes, 285, 0.0f},
    {"LOCATOR10_LEVEL2", 286, S::Global, 92, R::Yes, 286, 0.0f},
    {"LOCATOR11_ON", 287, S::Global, 29, R::Yes, 287, 0.0f},
    {"LOCATOR11_OFF", 288, S::Global, 45, R::Yes, 288, 0.0f},
    {"LOCATOR11_ACTIF", 289, S::Global, 61, R::Yes, 289, 0.0f},
    {"LOCATOR11_LEVEL1", 290, S::Global, 77, R::Yes, 290, 0.0f},
    {"LOCATOR11_LEVEL2", 291, S::Global, 93, R::Yes, 291, 0.0f},
    {"LOCATOR12_ON", 292, S::Global, 30, R::Yes, 292, 0.0f},
    {"LOCATOR12_OFF", 293, S::Global, 46, R::Yes, 293, 0.0f},
    {"LOCATOR12_ACTIF", 294, S::Global, 62, R::Yes, 294, 0.0f},
    {"LOCATOR12_LEVEL1", 295, S::Global, 78, R::Yes, 295, 0.0f},
    {"LOCATOR12_LEVEL2", 296, S::Global, 94, R::Yes, 296, 0.0f},
    {"LOCATOR13_ON", 297, S::Global, 31, R::Yes, 297, 0.0f},
    {"LOCATOR13_OFF", 298, S::Global, 47, R::Yes, 298, 0.0f},
    {"LOCATOR13_ACTIF", 299, S::Global, 63, R::Yes, 299, 0.0f},
    {"LOCATOR13_LEVEL1", 300, S::Global, 79, R::Yes, 300, 0.0f},
    {"LOCATOR13_LEVEL2", 301, S::Global, 95, R::Yes, 301, 0.0f},
    {"LOCATOR14_ON", 302, S::Global, 32, R::Yes, 302, 0.0f},
    {"LOCATOR14_OFF", 303, S::Global, 48, R::Yes, 303, 0.0f},
    {"LOCATOR14_ACTIF", 304, S::Global, 64, R::Yes, 304, 0.0f},
    {"LOCATOR14_LEVEL1", 305, S::Global, 80, R::Yes, 305, 0.0f},
    {"LOCATOR14_LEVEL2", 306, S::Global, 96, R::Yes, 306, 0.0f},
    {"LOCATOR15_ON", 307, S::Global, 33, R::Yes, 307, 0.0f},
    {"LOCATOR15_OFF", 308, S::Global, 49, R::Yes, 308, 0.0f},
    {"LOCATOR15_ACTIF", 309, S::Global, 65, R::Yes, 309, 0.0f},
    {"LOCATOR15_LEVEL1", 310, S::Global, 81, R::Yes, 310, 0.0f},
    {"LOCATOR15_LEVEL2", 311, S::Global, 97, R::Yes, 311, 0.0f},
    {"LOCATOR16_ON", 312, S::Global, 34, R::Yes, 312, 0.0f},
    {"LOCATOR16_OFF", 313, S::Global, 50, R::Yes, 313, 0.0f},
    {"LOCATOR16_ACTIF", 314, S::Global, 66, R::Yes, 314, 0.0f},
    {"LOCATOR16_LEVEL1", 315, S::Global, 82, R::Yes, 315, 0.0f},
    {"LOCATOR16_LEVEL2", 316, S::Global, 98, R::Yes, 316, 0.0f},
    {"ADSR4_MIDI_SYNC", 492, S::Layer, 61, R::Yes, 492, 0.0f},
    {"ADSR4_DELAY", 493, S::Layer, 60, R::Yes, 493, 0.0f},
    {"ADSR4_ATTAQUE", 494, S::Layer, 62, R::Yes, 494, 0.0f},
    {"ADSR4_DECAY", 495, S::Layer, 63, R::Yes, 495, 0.0f},
    {"ADSR4_SUSTAIN", 496, S::Layer, 64, R::Yes, 496, 0.0f},
    {"ADSR4_RELEASE", 497, S::Layer, 65, R::Yes, 497, 0.0f},
    {"VOICES_ORDER_TAB", 498, S::VoicesOrder, 3, R::No, -1, 0.0f},
    {"FILTRE_GLIDE_ON", 500, S::Layer, 75, R::Yes, 500, 0.0f},
    {"GLISSENDO_ON", 501, S::Layer, 79, R::Yes, 501, 0.0f},
    {"TRIANGLE_PWM_OSCILLATEUR1", 502, S::Layer, 7, R::Yes, 502, 0.0f},
    {"TRIANGLE_PWM_OSCILLATEUR2", 503, S::Layer, 21, R::Yes, 503, 0.0f},
    {"SAW_PWM_OSCILLATEUR1", 504, S::Layer, 6, R::Yes, 504, 0.0f},
    {"SAW_PWM_OSCILLATEUR2", 505, S::Layer, 20, R::Yes, 505, 0.0f},
    {"O2_PWM_OSCILLATEUR1", 506, S::Layer, 9, R::Yes, 506, 0.0f},
    {"O1_PWM_OSCILLATEUR2", 507, S::Layer, 23, R::Yes, 507, 0.0f},
    {"LFO1_OSC1_FREQ", 509, S::Layer, 154, R::Yes, 509, 0.0f},
    {"LFO1_OSC2_FREQ", 510, S::Layer, 155, R::Yes, 510, 0.0f},
    {"LFO1_OSC1_PWM", 511, S::Layer, 156, R::Yes, 511, 0.0f},
    {"LFO1_OSC2_PWM", 512, S::Layer, 157, R::Yes, 512, 0.0f},
    {"LFO1_FILTER_FREQ", 513, S::Layer, 158, R::Yes, 513, 0.0f},
    {"LFO1_VCA", 514, S::Layer, 159, R::Yes, 514, 0.0f},
    {"LFO2_OSC1_FREQ", 515, S::Layer, 160, R::Yes, 515, 0.0f},
    {"LFO2_OSC2_FREQ", 516, S::Layer, 161, R::Yes, 516, 0.0f},
    {"LFO2_OSC1_PWM", 517, S::Layer, 162, R::Yes, 517, 0.0f},
    {"LFO2_OSC2_PWM", 518, S::Layer, 163, R::Yes, 518, 0.0f},
    {"LFO2_FILTER_FREQ", 519, S::Layer, 164, R::Yes, 519, 0.0f},
    {"LFO2_VCA", 520, S::Layer, 165, R::Yes, 520, 0.0f},
    {"LFO1_WIDTH", -1, S::Layer, 116, R::Yes, 34, 0.0f},
    {"LFO2_WIDTH", -1, S::Layer, 129, R::Yes, 38, 0.0f},
    {"LFO3_WIDTH", -1, S::Layer, 142, R::Yes, 42, 0.0f},
    {"BP1_FILTRE", -1, S::Layer, 33, R::OlderFilter, -1, 0.5f},
    {"BP2_FILTRE", -1, S::Layer, 33, R::OlderFilter, -1, 0.7f},
    {"CLOCK_RATE_SYNC", -1, S::Global, 4, R::Yes, -1, 0.0f},
    {"HP_FILTRE", -1, S::Layer, 33, R::OlderFilter, -1, 0.9f},
    {"KEYB_RELEASE", -1, S::Global, 5, R::Yes, -1, 0.0f},
    {"LP1_FILTRE", -1, S::Layer, 33, R::OlderFilter, -1, 0.1f},
    {"LP2_FILTRE", -1, S::Layer, 33, R::OlderFilter, -1, 0.3f},
    {"PITCH_BEND_RANGE", -1, S::Keyboard, 39, R::Yes, -1, 0.0f},
    {"SELECT_HIDE_LAYER", -1, S::Global, 15, R::Yes, -1, 0.0f},
    {"SELECT_LFO", -1, S::Global, 12, R::WhileGuiFollows, -1, 0.0f},
    {"SELECT_VOICE", -1, S::Global, 0, R::Yes, -1, 0.0f},
};

constexpr int kKeyCount = static_cast<int>(sizeof(kKeys) / sizeof(kKeys[0]));
// The count is derived from the table itself, so any edit that adds or removes an entry changes
// it, and this assertion then stops the build until the asserted figure is changed to match.
static_assert(kKeyCount == 352);

// Index -> entry of the key that GetNomParametre gives, built once from the table.
struct IndexMap
{
    // One slot per parameter index, pointing into kKeys. Indices that no entry gives, such as 34,
    // 38, 42 and 188 to 190, stay null, and so do entries with index -1. Should two entries give
    // the same index, the later one in the table would own the slot.
    std::array<const ParamKey*, kParameterCount> byIndex{};
    // Every slot starts null through byIndex's value-initialisation, and the loop fills only the
    // indices the table gives.
    IndexMap() noexcept
    {
        // The range test keeps the -1 entries, and any index at or past kParameterCount, out of
        // the array, so byIndex is never written outside its bounds.
        for (const ParamKey& entry : kKeys)
            if (entry.index >= 0 && entry.index < kParameterCount)
                byIndex[static_cast<std::size_t>(entry.index)] = &entry;
    }
};

const IndexMap& indexMap() noexcept
{
    // The map is built on the first call, from whichever thread makes it. C++ runs a
    // function-local static's constructor once and makes concurrent first callers wait, so later
    // calls only read the finished map.
    static const IndexMap map;
    return map;
}

// The entries by key in a fixed hash table (open addressing), built once: a program body looks up some two
// thousand keys, every preset of the library is read at start-up, and a search through the table for each
// took most of a load's time. Where two entries share a key, the first in the table answers, as a search in
// table order finds it.
class KeyIndex
{
public:
    // Inserts every entry in table order with linear probing. It starts at the key's hash slot and
    // steps one slot at a time, wrapping through kMask, until it meets an empty slot or one that
    // already holds the same key text.
    KeyIndex() noexcept
    {
        for (const ParamKey& entry : std::span(kKeys, static_cast<std::size_t>(kKeyCount)))
        {
            std::size_t slot = slotOf(entry.key);
            for (; slots_[slot] != nullptr; slot = (slot + 1) & kMask)
                if (std::strcmp(slots_[slot]->key, entry.key) == 0)
                    break;
            // An occupied slot here means an earlier entry already owns this key, so the later
            // entry is left out. This is what makes the first entry in table order answer lookups.
            if (slots_[slot] == nullptr)
                slots_[slot] = &entry;
        }
    }

    // Probes the same sequence the constructor used and compares full strings, so two keys whose
    // hashes land on the same slot are still told apart. The walk ends at the first empty slot.
    // With 352 entries in 2048 slots there is always one, so a key that is not present returns
    // nullptr after a few steps.
    const ParamKey* find(const char* key) const noexcept
    {
        for (std::size_t slot = slotOf(key); slots_[slot] != nullptr; slot = (slot + 1) & kMask)
            if (std::strcmp(slots_[slot]->key, key) == 0)
                return slots_[slot];
        return nullptr;
    }

private:
    // At most a quarter full, so that a key that is not there meets an empty slot soon.
    static constexpr std::size_t kSlots = std::bit_ceil(static_cast<std::size_t>(kKeyCount) * 4);
    // kSlots is a power of two: bit_ceil of 4 times 352, which is 1408, gives 2048. Masking with
    // 2047 therefore gives the same slot as the remainder by 2048, and it lets the probe wrap from
    // the last slot to slot 0.
    static constexpr std::size_t kMask = kSlots - 1;

    // Hashes the key's bytes up to its terminator and keeps the low bits as the slot. The
    // constructor and find must both use this same function, or entries would be inserted where
    // lookups never probe.
    static std::size_t slotOf(const char* key) noexcept
    {
        uint32_t hash = 2166136261u; // FNV-1a
        // Each byte is widened as unsigned char, so a byte above 127 hashes the same whether plain
        // char is signed or unsigned on the platform.
        for (; *key != '\0'; ++key)
            hash = (hash ^ static_cast<unsigned char>(*key)) * 16777619u;
        // Only the low 11 bits survive the mask. A hash of 4100, for instance, lands in slot 4
        // (4100 minus 2 times 2048).
        return hash & kMask;
    }

    // nullptr marks an empty slot. Filled slots point into kKeys, which has static storage like
    // the index itself.
    std::array<const ParamKey*, kSlots> slots_{};
};

const KeyIndex& keyIndex() noexcept
{
    // Same one-time construction as the index map: the hash table is filled on the first lookup
    // and only read afterwards.
    static const KeyIndex index;
    return index;
}

// True when a value read for this key must not be stored. No and BodyReader keys are always
// refused, so text keys never reach the storage switch of AffecteParametre. The two follow rules
// refuse only while their ParamContext mirror is 0. For example, SELECT_LFO is taken from a preset
// while GuiFollowPreset is 1 and is ignored once it is 0.
bool gatedOff(const ParamKey& entry, const ParamContext& context) noexcept
{
    switch (entry.readBack)
    {
    case R::No:
    case R::BodyReader:
        return true;
    case R::WhileGuiFollows:
        return context.GuiFollowPreset == 0;
    case R::WhileLevelFollows:
        return context.OutputLevelFollowPreset == 0;
    case R::Yes:
    case R::OlderFilter:
        return false;
    }
    // Reached only for a readBack value outside the listed enumerators; such an entry is refused
    // rather than stored.
    return true;
}

} // namespace

// Exposes the whole table in table order, including the entries with index -1 that byIndex leaves
// out.
std::span<const ParamKey> paramKeyTable() noexcept
{
    return {kKeys, static_cast<std::size_t>(kKeyCount)};
}

const ParamKey* findParamKey(const char* key) noexcept
{
    // No key is empty: a file of zero bytes reads as empty tokens, each of which would search the table.
    if (key == nullptr || key[0] == '\0')
        return nullptr;
    // Any non-empty key goes to the hash index. A key that is not in the table, or that differs
    // only in letter case, gives nullptr, since strcmp compares bytes exactly.
    return keyIndex().find(key);
}

// Bounds-checked before byIndex is indexed. An out-of-range index and an index that no entry gives
// both return nullptr, which keyOfIndex and GetNomParametre treat as unknown.
const ParamKey* paramKeyOfIndex(int index) noexcept
{
    if (index < 0 || index >= kParameterCount)
        return nullptr;
    return indexMap().byIndex[static_cast<std::size_t>(index)];
}

// Returns the key text used when writing an index. The pointer points into the static table, so it
// stays valid for the program's life; the result is nullptr for an index with no key.
const char* keyOfIndex(int index) noexcept
{
    const ParamKey* entry = paramKeyOfIndex(index);
    return entry ? entry->key : nullptr;
}

// Text form used while reading a program body: it looks the key up and defers to the entry form.
// An unknown key returns 0, the same answer as a refused or gated key, so the caller learns only
// whether a value was stored.
int AffecteParametre(ParamProgramme_2_0* program, const char* key, float value, int layer,
                     const ParamContext& context) noexcept
{
    const ParamKey* entry = findParamKey(key);
    return entry == nullptr ? 0 : AffecteParametre(program, *entry, value, layer, context);
}

// Stores one value read from a file into the program and returns 1, or returns 0 when nothing is
// stored. The layer argument selects the layer for Layer keys and the keyboard block for Keyboard
// keys; Global and Header keys ignore it. Out-of-range values are not refused: each one goes
// through clampToRange with the range of its destination field.
int AffecteParametre(ParamProgramme_2_0* program, const ParamKey& entry, float value, int layer,
                     const ParamContext& context) noexcept
{
    // A null program is refused first. gatedOff runs before the storage switch, so a key whose
    // follow option is off leaves the program as it was, even when its layer is invalid.
    if (program == nullptr || gatedOff(entry, context))
        return 0;

    switch (entry.storage)
    {
    case S::Layer:
        // A layer that isValidLayer refuses stores nothing and returns 0 before Valeurs is indexed
        // with it.
        if (!isValidLayer(layer))
            return 0;
        // The five older filter keys share position 33 with TYPE_FILTRE_PARAM. Each writes its
        // fixed filterType (0.1, 0.3, 0.5, 0.7 or 0.9) as is, without the clamp other layer keys
        // get, and whichever of these keys or TYPE_FILTRE_PARAM comes last in the file decides the
        // field. With LP1_FILTRE 1 then HP_FILTRE 1 the field ends at 0.9; with LP1_FILTRE 1 then
        // HP_FILTRE 0 it stays at 0.1.
        if (entry.readBack == R::OlderFilter)
        {
            // Only a switched-on older filter key chooses the type; the last one in the file wins.
            if (value > 0.5f)
                program->layers[layer].Valeurs[entry.position] = entry.filterType;
            // A switched-off older filter key still counts as taken: it returns 1 without touching
            // the field.
            return 1;
        }
        program->layers[layer].Valeurs[entry.position] = clampToRange(value, layerFieldRange(entry.position));
        return 1;
    case S::Keyboard:
        // Here layer serves as the keyboard block index, and it is checked with
        // isValidKeyboardBlock before Entrees is indexed.
        if (!isValidKeyboardBlock(layer))
            return 0;
        program->keyboard[layer].Entrees[entry.position] =
            clampToRange(value, keyboardEntryRange(entry.position));
        return 1;
    case S::Global:
        // Global entries need no layer check: position indexes program->global directly, and the
        // range comes from globalEntryRange for that position.
        program->global[entry.position] = clampToRange(value, globalEntryRange(entry.position));
        return 1;
    case S::Header:
        // ACTIF_GENERAL is the only Header key. Its value lands in generalOn, clamped to
        // kUnitRange, and entry.position is not used.
        program->generalOn = clampToRange(value, kUnitRange);
        return 1;
    case S::VoicesOrder:
    case S::ChordText:
        return 0; // never reached: text keys are gated off above
    }
    // Reached only for a storage value outside the enumerators; nothing is stored.
    return 0;
}

// Hands back, for one parameter index, its key text and its stored value so a caller can write the
// entry. It returns 1 for a number placed in *value, 2 for a text placed in chaineParametre, and 0
// when the program, the key buffer or the index is unknown, or when the needed layer, block or
// output pointer is missing. Layer keys read from layer; Keyboard and text keys read from
// keyboardBlock. Numbers come back as stored, with no clamping.
int GetNomParametre(const ParamProgramme_2_0* program, char* key, std::size_t keySize, float* value,
                    int index, int layer, int keyboardBlock, char* chaineParametre) noexcept
{
    const ParamKey* entry = paramKeyOfIndex(index);
    // paramKeyOfIndex does the bounds check, so an index that is out of range or has no key ends
    // here with 0.
    if (program == nullptr || entry == nullptr || key == nullptr)
        return 0;

    switch (entry->storage)
    {
    case S::Layer:
        if (!isValidLayer(layer) || value == nullptr)
            return 0;
        // In every branch the key is copied only after all of that branch's checks have passed, so
        // a 0 return leaves the key buffer unchanged.
        copyTextField(key, keySize, entry->key);
        *value = program->layers[layer].Valeurs[entry->position];
        return 1;
    case S::Keyboard:
        if (!isValidKeyboardBlock(keyboardBlock) || value == nullptr)
            return 0;
        copyTextField(key, keySize, entry->key);
        *value = program->keyboard[keyboardBlock].Entrees[entry->position];
        return 1;
    case S::Global:
    case S::Header:
        if (value == nullptr)
            return 0;
        copyTextField(key, keySize, entry->key);
        *value = entry->storage == S::Header ? program->generalOn : program->global[entry->position];
        return 1;
    case S::VoicesOrder:
    case S::ChordText:
    {
        // Text keys need a valid keyboard block and an output buffer; value is never written on
        // this path.
        if (!isValidKeyboardBlock(keyboardBlock) || chaineParametre == nullptr)
            return 0;
        const KeyboardBlock& block = program->keyboard[keyboardBlock];
        // The area may hold anything a chunk brought in: read no byte beyond it.
        const std::size_t areaSize = entry->storage == S::VoicesOrder ? kVoicesOrderSize : kChordSequenceSize;
        const char* text = entry->storage == S::VoicesOrder ? block.voicesOrder() : block.chordSequence();
        char bounded[kVoicesOrderSize];
        // strnlen stops at areaSize minus 1 bytes, so an area with no zero byte still yields a
        // terminated copy. For example, an 8-byte area that is all non-zero gives 7 characters and
        // then the terminator.
        const std::size_t length = strnlen(text, areaSize - 1);
        std::memcpy(bounded, text, length);
        bounded[length] = '\0';
        copyTextField(key, keySize, entry->key);
        // The text is copied into chaineParametre through copyTextField, with kChaineParametreSize
        // as the bound.
        copyTextField(chaineParametre, kChaineParametreSize, bounded);
        // A return of 2 tells the caller that the answer is the text in chaineParametre, not
        // *value.
        return 2;
    }
    }
    // Reached only for a storage value outside the enumerators.
    return 0;
}

// Answers the entry's identifier when it has one, and 0 otherwise. Keys with identifier -1 and
// keys not in the table both answer 0, which is also the identifier of COARSE_TUNE_OSCILLATEUR1,
// so a 0 alone does not show whether the key was known.
int GetIndexVST(const char* key) noexcept
{
    const ParamKey* entry = findParamKey(key);
    return entry != nullptr && entry->identifier >= 0 ? entry->identifier : 0;
}

} // namespace velto
