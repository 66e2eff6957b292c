/*
 * Gathers the editor's page descriptions into constant tables, one group of rows per page. Each
 * page is a Page record holding three spans: the controls to build (kind, position inside the
 * page, skin record, tag, caption, caption side, optional second tag), the rectangles of the
 * panels painted on its background, and the free-standing legends drawn on it. All the data is
 * constexpr or static, built before any call. pages() hands out the whole list, and findPage picks
 * one entry by its name. Changing a row moves both the built control and what its background
 * shows, because both read the same row.
 */
#include "editor/page_layout.h"

#include <array>
#include <cstddef>

namespace velto::layout
{
namespace
{

using enum Kind;
// One-letter aliases for the caption places keep each row on one line. Rows marked N here carry an
// empty caption, and rows with a caption give it a side (B, A, L or R).
constexpr Place B = Place::Below, A = Place::Above, L = Place::Left, R = Place::Right, N = Place::None;

// The main window: top bar, oscillators, mixer, filters, voice and output, arpeggiator.
constexpr Control kMain[] = {
    {Menu, 887, 0, 4, 413, "", N},
    {Dual, 39, 80, 0, 110, "RANGE / TUNE", B, 0},
    {Dual, 223, 80, 0, 117, "RANGE / TUNE", B, 4},
    {Knob, 160, 153, 0, 56, "DRIFT", B},
    {Dual, 27, 185, 2, 70, "", N, 1},
    {Dual, 269, 185, 2, 71, "", N, 5},
    {Selector, 90, 188, 3, 202, "", N},
    {Selector, 230, 188, 3, 203, "", N},
    {Knob, 35, 266, 1, 51, "BAL", R},
    {Knob, 104, 303, 0, 53, "STEREO SPREAD", B},
    {Knob, 209, 303, 0, 55, "TUNE SPREAD", B},
    {Knob, 279, 266, 0, 54, "MOD SPREAD", B},
    {Selector, 130, 55, 28, 123, "", N},
    {Selector, 190, 55, 29, 116, "", N},
    {Selector, 160, 75, 27, 124, "", N},
    {Selector, 21, 88, 8, 114, "", N},
    {Selector, 20, 106, 63, 114, "", N},
    {Selector, 20, 115, 64, 114, "", N},
    {Selector, 20, 132, 7, 111, "", N},
    {Selector, 20, 147, 61, 111, "", N},
    {Selector, 20, 156, 62, 111, "", N},
    {Selector, 133, 88, 9, 112, "", N},
    {Selector, 137, 106, 65, 112, "", N},
    {Selector, 141, 115, 66, 112, "", N},
    {Selector, 141, 132, 10, 113, "", N},
    {Selector, 137, 147, 67, 113, "", N},
    {Selector, 133, 156, 68, 113, "", N},
    {Selector, 205, 88, 8, 121, "", N},
    {Selector, 204, 106, 63, 121, "", N},
    {Selector, 204, 115, 64, 121, "", N},
    {Selector, 204, 132, 7, 118, "", N},
    {Selector, 204, 147, 61, 118, "", N},
    {Selector, 204, 156, 62, 118, "", N},
    {Selector, 317, 88, 9, 119, "", N},
    {Selector, 321, 106, 65, 119, "", N},
    {Selector, 325, 115, 66, 119, "", N},
    {Selector, 325, 132, 10, 120, "", N},
    {Selector, 321, 147, 67, 120, "", N},
    {Selector, 317, 156, 68, 120, "", N},
    {Selector, 38, 312, 33, 139, "", N},
    {Selector, 103, 474, 26, 133, "", N},
    {Selector, 289, 474, 26, 134, "", N},
    {Fader, 36, 395, 1, 2, "OSC 1", A},
    {Fader, 73, 395, 1, 6, "OSC 2", A},
    {Fader, 110, 395, 1, 31, "NOISE", A},
    {Fader, 224, 395, 1, 3, "OSC 1", B},
    {Fader, 261, 395, 1, 7, "OSC 2", B},
    {Fader, 298, 395, 1, 32, "NOISE", R},
    {Dual, 360, 403, 2, 14, "FREQ / RES", B, 13},
    {Menu, 218, 378, 12, 204, "EQ FILTER", A},
    {Selector, 136, 211, 15, 135, "", N},
    {Selector, 206, 211, 16, 136, "", N},
    {Selector, 206, 255, 17, 137, "", N},
    {Selector, 136, 255, 22, 138, "", N},
    {Dual, 152, 219, 2, 58, "", N, 57},
    {Dual, 458, 379, 1, 125, "CUTOFF", B, 8},
    {Dual, 585, 403, 2, 12, "DRIVE / RES", B, 9},
    {Dual, 655, 403, 3, 10, "KEY / ENV", B, 11},
    {Selector, 588, 385, 34, 126, "", N},
    {Knob, 35, 537, 2, 72, "RATE", B},
    {Selector, 46, 521, 5, 167, "", N},
    {Selector, 89, 530, 14, 168, "", N},
    {Selector, 19, 575, 21, 170, "", N},
    {Selector, 89, 575, 18, 171, "", N},
    {Selector, 19, 530, 11, 169, "", N},
    {Dual, 125, 588, 2, 74, "GATE / SWING", B, 73},
    {Selector, 46, 604, 52, 172, "", N},
    {Selector, 138, 549, 25, 173, "", N},
    {Knob, 764, 410, 0, 77, "VINTAGE", R},
    {Knob, 839, 410, 1, 76, "TUNE", R},
    {Knob, 914, 410, 0, 75, "VOL", R},
    {Menu, 892, 449, 10, 221, "VOICES", L},
    {Menu, 750, 387, 12, 220, "", N},
    {Menu, 874, 387, 12, 219, "", N},
    {Selector, 382, 40, 45, 225, "", N},
    {Selector, 971, 505, 55, 226, "", N},
    {Toggle, 758, 0, 0, 428, "", N},
    {Toggle, 843, 0, 1, 429, "", N},
    {Button, 800, 0, 0, 362, "", N},
    {Toggle, 956, 0, 2, 430, "", N},
    {Menu, 73, 9, 2, 336, "", N},
    {Menu, 2, 3, 14, 331, "", N},
    {Menu, 277, 9, 2, 337, "", N},
    {Menu, 205, 3, 14, 330, "", N},
    {Menu, 494, 10, 2, 338, "", N},
    {Button, 628, 0, 5, 433, "", N},
    {Button, 628, 14, 6, 434, "", N},
    {Button, 669, 0, 1, 363, "", N},
    {Button, 714, 0, 9, 365, "", N},
};

// Panel rectangles as left, top, right, bottom in page coordinates. For example, {4, 36, 368, 360}
// is a panel 364 wide and 324 high holding the two oscillators. These eight rectangles are the
// only panels drawn on the main background.
constexpr Section kMainSections[] = {
    {4, 36, 368, 360},    {4, 364, 352, 502}, {354, 380, 448, 502}, {450, 380, 732, 502},
    {736, 380, 996, 502}, {4, 506, 204, 706}, {372, 36, 996, 376},  {207, 505, 996, 708},
};

// Short alias for the title style. A legend that gives no style takes the Caption default from the
// Legend struct.
constexpr Style T = Style::Title;

// Each legend's x and y is the centre of its text, not a corner. Title rows name the panels above,
// "VELTO" uses the logo style, and the remaining rows are plain captions placed beside controls
// whose own rows carry no caption.
constexpr Legend kMainLegends[] = {
    {91, 45, "VCO 1", T},
    {275, 45, "VCO 2", T},
    {100, 371, "MIXER", T},
    {401, 391, "VOWEL EQ", T},
    {698, 391, "FILTER", T},
    {866, 493, "VOICE  /  OUTPUT", T},
    {150, 515, "ARPEGGIATOR", T},
    {448, 15, "VELTO", Style::Logo},
    {62, 181, "PWM"},
    {304, 181, "PWM"},
    {187, 297, "GLIDE"},
    {118, 262, "PORTA"},
    {273, 493, "TO EQ"},
    {85, 493, "TO VCF"},
};

// The envelope and LFO page.
constexpr Control kEnvelopes[] = {
    {Knob, 10, 26, 0, 16, "DELAY", A},
    {Knob, 80, 26, 0, 17, "ATTACK", A},
    {Knob, 150, 26, 0, 18, "DECAY", A},
    {Knob, 220, 26, 0, 19, "SUSTAIN", A},
    {Knob, 290, 26, 0, 20, "RELEASE", A},
    {Knob, 10, 129, 0, 21, "DELAY", A},
    {Knob, 80, 129, 0, 22, "ATTACK", A},
    {Knob, 150, 129, 0, 23, "DECAY", A},
    {Knob, 220, 129, 0, 24, "SUSTAIN", A},
    {Knob, 290, 129, 0, 25, "RELEASE", A},
    {Knob, 10, 235, 0, 26, "DELAY", A},
    {Knob, 80, 235, 0, 27, "ATTACK", A},
    {Knob, 150, 235, 0, 28, "DECAY", A},
    {Knob, 220, 235, 0, 29, "SUSTAIN", A},
    {Knob, 290, 235, 0, 30, "RELEASE", A},
    {Selector, 14, 73, 35, 127, "", N},
    {Selector, 14, 106, 32, 130, "", N},
    {Selector, 14, 175, 35, 128, "", N},
    {Selector, 14, 281, 35, 129, "", N},
    {Selector, 290, 106, 56, 131, "", N},
    {Selector, 290, 207, 56, 132, "", N},
    // LFO 1
    {Knob, 400, 16, 2, 33, "RATE", B},
    {Dual, 509, 18, 2, 35, "DELAY / FADE", B, 36},
    {Selector, 520, 1, 31, 148, "", N},
    {Selector, 491, 54, 24, 146, "", N},
    {Selector, 491, 68, 59, 146, "", N},
    {Selector, 494, 77, 60, 146, "", N},
    {Selector, 574, 54, 30, 147, "", N},
    {Selector, 568, 68, 57, 147, "", N},
    {Selector, 563, 77, 58, 147, "", N},
    {Selector, 383, 8, 12, 141, "", N},
    {Selector, 383, 53, 20, 140, "", N},
    {Selector, 413, 1, 6, 144, "", N},
    {Selector, 454, 8, 13, 143, "", N},
    {Selector, 454, 53, 19, 142, "", N},
    {Selector, 413, 82, 23, 145, "", N},
    // LFO 2
    {Knob, 400, 122, 2, 37, "RATE", B},
    {Dual, 510, 121, 2, 39, "DELAY / FADE", B, 40},
    {Selector, 521, 104, 31, 157, "", N},
    {Selector, 492, 157, 24, 155, "", N},
    {Selector, 492, 171, 59, 155, "", N},
    {Selector, 495, 180, 60, 155, "", N},
    {Selector, 575, 157, 30, 156, "", N},
    {Selector, 569, 171, 57, 156, "", N},
    {Selector, 564, 180, 58, 156, "", N},
    {Selector, 383, 114, 12, 150, "", N},
    {Selector, 383, 159, 20, 149, "", N},
    {Selector, 413, 107, 6, 153, "", N},
    {Selector, 454, 114, 13, 152, "", N},
    {Selector, 454, 159, 19, 151, "", N},
    {Selector, 413, 188, 23, 154, "", N},
    // LFO 3
    {Knob, 400, 228, 2, 41, "RATE", B},
    {Dual, 510, 229, 2, 43, "DELAY / FADE", B, 44},
    {Selector, 521, 212, 31, 166, "", N},
    {Selector, 492, 265, 24, 164, "", N},
    {Selector, 492, 279, 59, 164, "", N},
    {Selector, 495, 288, 60, 164, "", N},
    {Selector, 575, 265, 30, 165, "", N},
    {Selector, 569, 279, 57, 165, "", N},
    {Selector, 564, 288, 58, 165, "", N},
    {Selector, 383, 220, 12, 159, "", N},
    {Selector, 383, 265, 20, 158, "", N},
    {Selector, 413, 213, 6, 162, "", N},
    {Selector, 454, 220, 13, 161, "", N},
    {Selector, 454, 265, 19, 160, "", N},
    {Selector, 413, 294, 23, 163, "", N},
};

// Three envelope panels on the left (x 2 to 362) and three LFO panels on the right (x 368 to 618).
// They are stacked at about 104-pixel steps that match the knob rows at y 26, 129 and 235 in
// kEnvelopes.
constexpr Section kEnvelopeSections[] = {
    {2, 2, 362, 102},   {2, 105, 362, 208},   {2, 211, 362, 316},
    {368, 0, 618, 104}, {368, 106, 618, 210}, {368, 212, 618, 316},
};

// Panel titles sit near the top of each panel, for example y 9, 112 and 218 for the three
// envelopes. Each LFO's SYNC and RESET captions are repeated at the same x, shifted down by the
// panel step.
constexpr Legend kEnvelopeLegends[] = {
    {180, 9, "ADSR 1  \u00b7  AMP ENVELOPE", T},
    {180, 112, "ADSR 2  \u00b7  FILTER ENVELOPE", T},
    {180, 218, "ADSR 3  \u00b7  AUX ENVELOPE", T},
    {491, 8, "LFO 1", T},
    {492, 114, "LFO 2", T},
    {492, 220, "LFO 3", T},
    // The MIDI sync and reset lamps beside each LFO's delay knob.
    {497, 43, "SYNC"},
    {593, 43, "RESET"},
    {498, 146, "SYNC"},
    {594, 146, "RESET"},
    {498, 254, "SYNC"},
    {594, 254, "RESET"},
};

// The mask-sequencer page.
constexpr Control kMask[] = {
    {Knob, 220, 176, 0, 105, "ATTACK 1", B},
    {Knob, 287, 176, 0, 106, "RELEASE 1", B},
    {Knob, 395, 176, 0, 107, "ATTACK 2", B},
    {Knob, 462, 176, 0, 108, "RELEASE 2", B},
    {Fader, 62, 165, 0, 342, "", N},
    {Knob, 111, 176, 0, 109, "RATE", R},
    {Selector, 158, 292, 54, 227, "", N},
    {Selector, 294, 292, 53, 230, "", N},
    {Selector, 115, 227, 47, 232, "", N},
    {Selector, 442, 263, 4, 233, "", N},
    {Selector, 84, 263, 51, 229, "", N},
    {Selector, 84, 292, 50, 228, "", N},
    {Selector, 442, 292, 46, 234, "", N},
    {Selector, 14, 234, 69, 341, "", N},
    {Selector, 14, 263, 49, 235, "", N},
    {Selector, 14, 292, 48, 236, "", N},
    {Selector, 14, 43, 70, 343, "", N},
    {Selector, 14, 72, 71, 345, "", N},
    {Selector, 14, 101, 72, 344, "", N},
    {Button, 489, 263, 11, 188, "", N},
    {Button, 555, 263, 12, 189, "", N},
    {Menu, 489, 292, 5, 450, "", N},
    {Grid, 70, 5, 0, 444, "", N},
};

// A single panel covers the whole mask page, which spans the same 618-wide area as the envelope
// page.
constexpr Section kMaskSections[] = {{2, 2, 618, 316}};

// Captions only, except the two mask titles. Each caption is centred over the controls it names.
constexpr Legend kMaskLegends[] = {
    {38, 22, "SELECT"}, {46, 226, "ZOOM"},        {273, 238, "MASK 1", T}, {448, 238, "MASK 2", T},
    {222, 285, "BARS"}, {364, 285, "GRID VALUE"}, {553, 254, "MANUAL"},    {464, 254, "START MODE"},
};

// The modulation page.
constexpr Control kModulation[] = {
    {Pad, 295, 47, 0, 442, "", N},
    {Dual, 22, 47, 2, 67, "TREMOLO", B, 460},
    {Dual, 112, 47, 2, 68, "AUTO-WAH", B, 461},
    {Dual, 202, 47, 2, 69, "VIBRATO", B, 462},
    {Selector, 38, 11, 3, 199, "", N},
    {Selector, 126, 11, 3, 200, "", N},
    {Selector, 215, 11, 3, 201, "", N},
    {Knob, 31, 139, 1, 60, "BEND -", B},
    {Knob, 121, 139, 1, 59, "BEND +", B},
    {Knob, 210, 139, 1, 65, "WHEEL 1", B},
    {Knob, 301, 139, 1, 66, "WHEEL 2", B},
    {Knob, 31, 229, 1, 61, "VELO 1", B},
    {Knob, 121, 229, 1, 62, "VELO 2", B},
    {Knob, 210, 229, 1, 63, "EXPR 1", B},
    {Knob, 301, 229, 1, 64, "EXPR 2", B},
    {Menu, 16, 193, 9, 191, "", N},
    {Menu, 107, 193, 9, 192, "", N},
    {Menu, 196, 193, 9, 197, "", N},
    {Menu, 286, 193, 9, 198, "", N},
    {Menu, 16, 283, 9, 193, "", N},
    {Menu, 107, 283, 9, 194, "", N},
    {Menu, 196, 283, 9, 195, "", N},
    {Menu, 287, 283, 9, 196, "", N},
    {Menu, 393, 28, 9, 207, "", N},
    {Knob, 477, 8, 1, 45, "", N},
    {Menu, 536, 27, 9, 208, "", N},
    {Menu, 393, 79, 9, 209, "", N},
    {Knob, 477, 59, 1, 46, "", N},
    {Menu, 536, 79, 9, 210, "", N},
    {Menu, 393, 130, 9, 211, "", N},
    {Knob, 477, 110, 1, 47, "", N},
    {Menu, 536, 130, 9, 212, "", N},
    {Menu, 393, 182, 9, 213, "", N},
    {Knob, 477, 161, 1, 48, "", N},
    {Menu, 536, 182, 9, 214, "", N},
    {Menu, 393, 233, 9, 215, "", N},
    {Knob, 477, 211, 1, 49, "", N},
    {Menu, 536, 233, 9, 216, "", N},
    {Menu, 393, 283, 9, 217, "", N},
    {Knob, 477, 263, 1, 50, "", N},
    {Menu, 536, 283, 9, 218, "", N},
};

// The joystick and controller-amount area on the left and the six-row modulation matrix on the
// right split the page at x 384 to 388.
constexpr Section kModulationSections[] = {{2, 2, 384, 316}, {388, 2, 618, 316}};

// The matrix column names are placed at y 310, below its last row at y 283.
constexpr Legend kModulationLegends[] = {
    {341, 39, "JOYSTICK", T},
    // The matrix's column names sit under it: its first amount knob leaves no room above.
    {433, 310, "SOURCE"},
    {497, 310, "AMOUNT"},
    {576, 310, "DESTINATION"},
};

// The two filter-series pages differ only in the first selector's skin record (43 here, 44 on the
// second page). Both use tags 206, 15 and 205, so they drive the same parameters and change only
// the picture and legends.
constexpr Control kFilterSeries1[] = {
    {Selector, 3, 100, 43, 206, "", N}, {Fader, 10, 22, 1, 15, "", N}, {Selector, 3, 3, 42, 205, "", N}};
constexpr Control kFilterSeries2[] = {
    {Selector, 3, 100, 44, 206, "", N}, {Fader, 10, 22, 1, 15, "", N}, {Selector, 3, 3, 42, 205, "", N}};
// Each page names its order of the voice filter and the vowel equaliser.
constexpr Legend kFilterSeries1Legends[] = {
    {46, 27, "VCF"}, {46, 36, "\u25bc"}, {46, 45, "EQ"}, {46, 66, "FILTER"}, {46, 76, "MIX"}};
// Same positions as the first series legends with "VCF" and "EQ" swapped, so the text follows the
// chosen order.
constexpr Legend kFilterSeries2Legends[] = {
    {46, 27, "EQ"}, {46, 36, "\u25bc"}, {46, 45, "VCF"}, {46, 66, "FILTER"}, {46, 76, "MIX"}};

// The keyboard page holds one on-screen keyboard control with tag 431, at a 14, 4 offset inside
// the page.
constexpr Control kKeyboard[] = {{Keyboard, 14, 4, 0, 431, "", N}};

// A Dual row drives two parameters: the fifth field is its first tag and the last field its
// second. For example, "FDBK / TIME L" uses tags 83 and 81. The four captioned selectors are the
// effect on switches, with their captions placed to the left.
constexpr Control kEffects[] = {
    {Knob, 82, 10, 0, 91, "MIX", B},
    {Knob, 137, 10, 0, 89, "SPEED", B},
    {Knob, 191, 10, 0, 90, "AMOUNT", B},
    {Knob, 247, 10, 0, 92, "STEREO", B},
    {Knob, 29, 109, 0, 88, "MIX", B},
    {Dual, 87, 118, 2, 83, "FDBK / TIME L", B, 81},
    {Dual, 158, 118, 2, 84, "FDBK / TIME R", B, 82},
    {Dual, 227, 118, 2, 86, "CROSS L / R", B, 87},
    {Knob, 304, 109, 0, 85, "DAMP", B},
    {Knob, 409, 10, 0, 98, "MIX", B},
    {Knob, 463, 10, 0, 93, "SPEED", B},
    {Knob, 520, 10, 0, 94, "AMOUNT", B},
    {Knob, 575, 10, 0, 97, "SWEEP", B},
    {Knob, 630, 10, 0, 96, "RESO", B},
    {Knob, 685, 10, 0, 95, "WIDTH", B},
    {Selector, 31, 169, 47, 174, "", N},
    {Selector, 315, 30, 0, 177, "", N},
    {Knob, 409, 109, 0, 99, "FREQ 1", B},
    {Knob, 463, 109, 0, 100, "RES 1", B},
    {Knob, 520, 109, 1, 101, "GAIN 1", B},
    {Selector, 496, 169, 40, 181, "", N},
    {Knob, 575, 109, 0, 102, "FREQ 2", B},
    {Knob, 630, 109, 0, 103, "RES 2", B},
    {Knob, 685, 109, 1, 104, "GAIN 2", B},
    {Selector, 606, 169, 41, 182, "", N},
    {Selector, 131, 72, 36, 176, "CHORUS", L},
    {Selector, 131, 90, 37, 175, "DELAY", L},
    {Selector, 508, 72, 38, 179, "PHASER", L},
    {Selector, 508, 90, 39, 180, "EQUALISER", L},
};

// Chorus over delay and phaser over equaliser share a panel each: their on switches sit between the two.
constexpr Section kEffectSections[] = {{2, 2, 378, 198}, {382, 2, 758, 198}};

// The five preset-note labels share x 220 and step down by 18 pixels, from y 50 to 122, with tags
// 451 to 455 in order.
constexpr Control kArpeggio[] = {
    {Menu, 83, 61, 10, 222, "OCTAVES", A},
    {Menu, 55, 115, 9, 223, "PLAY MODE", A},
    {Field, 37, 164, 4, 224, "CHORD SEQUENCE", A},
    {Label, 220, 50, 7, 451, "", N},
    {Label, 220, 68, 7, 452, "", N},
    {Label, 220, 86, 7, 453, "", N},
    {Label, 220, 104, 7, 454, "", N},
    {Label, 220, 122, 7, 455, "", N},
};

// A narrow panel for the arpeggio settings on the left and a wide one for the preset notes on the
// right.
constexpr Section kArpeggioSections[] = {{2, 2, 200, 198}, {204, 2, 758, 198}};
constexpr Legend kArpeggioLegends[] = {{100, 14, "ARPEGGIO", T}, {480, 26, "PRESET NOTES", T}};
// These legends are declared after kArpeggio but are only read through kPages, so their place in
// the file does not matter.
constexpr Legend kEffectLegends[] = {
    {40, 12, "CHORUS", T}, {220, 112, "DELAY", T}, {712, 81, "PHASER", T}, {712, 181, "EQ", T}};

// Tag 416 also appears on buttons in the information, help and about dialogs, so any handler for
// that tag serves all four pages.
constexpr Control kMidi[] = {
    {Field, 175, 75, 5, 445, "", N}, {Label, 175, 100, 4, 447, "", N}, {Selector, 323, 110, 2, 446, "", N},
    {Menu, 73, 90, 8, 448, "", N},   {Button, 310, 20, 3, 416, "", N},
};

// Every field, menu and label here has a caption, placed to the left for the left column and above
// for the right column. This is unlike the main pages, where most rows have none.
constexpr Control kInformation[] = {
    {Button, 285, 180, 17, 364, "", N},      {Button, 345, 180, 10, 363, "", N},
    {Button, 405, 180, 4, 416, "", N},       {Field, 137, 59, 4, 375, "Name", L},
    {Menu, 138, 95, 0, 383, "Bank", L},      {Menu, 137, 131, 0, 384, "Author", L},
    {Menu, 137, 167, 0, 386, "Type", L},     {Menu, 138, 203, 0, 385, "Style", L},
    {Menu, 138, 239, 0, 387, "Feeling", L},  {Menu, 334, 59, 0, 388, "Project", A},
    {Label, 334, 96, 4, 410, "Modified", A}, {Label, 334, 133, 4, 411, "Created", A},
};

// The help dialog has only its button with the shared tag 416.
constexpr Control kHelp[] = {{Button, 30, 10, 2, 416, "", N}};
constexpr Control kAbout[] = {{Button, 30, 10, 2, 416, "", N}, {Label, 340, 61, 3, 427, "", N}};
// Two buttons at the same height, 207 pixels apart, with tags 418 and 417.
constexpr Control kNewPresetChoice[] = {{Button, 96, 91, 3, 418, "", N}, {Button, 303, 91, 3, 417, "", N}};
// A text field with tag 382 and a button with tag 425. The rename dialog below repeats both rows
// and adds a third button.
constexpr Control kNameEntry[] = {{Field, 10, 10, 4, 382, "", N}, {Button, 150, 5, 3, 425, "", N}};
constexpr Control kRename[] = {
    {Field, 10, 10, 4, 382, "", N}, {Button, 150, 5, 3, 425, "", N}, {Button, 200, 5, 4, 419, "", N}};
// Reuses tags 425 and 419 from the rename dialog, with the same two button positions as the
// new-preset choice.
constexpr Control kConfirm[] = {{Button, 96, 91, 3, 425, "", N}, {Button, 303, 91, 4, 419, "", N}};

// The preset browser panel (the editor never builds it; its pictures are kept for when it does).
constexpr Control kBrowser[] = {
    {Selector, 14, 23, 76, 368, "", N},  {Selector, 14, 47, 77, 369, "", N},
    {Button, 290, 47, 17, 372, "", N},   {Button, 380, 47, 10, 371, "", N},
    {Button, 290, 47, 21, 372, "", N},   {Button, 380, 47, 20, 371, "", N},
    {Button, 335, 47, 19, 371, "", N},   {Button, 14, 76, 15, 373, "", N},
    {Button, 694, 76, 16, 374, "", N},   {Selector, 100, 76, 74, 465, "", N},
    {Selector, 156, 76, 75, 466, "", N}, {Field, 115, 52, 9, 389, "", N},
    {Menu, 115, 27, 15, 390, "", N},     {Menu, 220, 27, 15, 391, "", N},
    {Menu, 325, 27, 15, 393, "", N},     {Menu, 430, 27, 15, 392, "", N},
    {Menu, 535, 27, 15, 394, "", N},     {Menu, 640, 27, 15, 395, "", N},
    {Label, 535, 52, 9, 410, "", N},     {Label, 640, 52, 9, 411, "", N},
};

// Empty spans for pages that have no panels, legends or controls. Looping over them does nothing,
// so the builders need no special case for these pages.
constexpr std::span<const Section> kNoSections{};
constexpr std::span<const Legend> kNoLegends{};
constexpr std::span<const Control> kNoControls{};

// Arguments follow the Page field order: name, background picture, x, y, dialog flag, controls,
// sections, legends and an optional tab caption. Dialog rows give x as 0 because their x is
// centred at run time. The three pages at (374, 58), the three at (209, 507) and the two series
// pages at (157, 373) share an origin, so each group fills the same area of the window. The name
// and rename dialogs share background 8003. The array's element type and its count of 20 are
// deduced from the initialisers.
const std::array kPages = {
    Page{"main", 10000, 0, 0, false, kMain, kMainSections, kMainLegends},
    Page{"envelopes", 401, 374, 58, false, kEnvelopes, kEnvelopeSections, kEnvelopeLegends, "ENV / LFO"},
    Page{"mask", 400, 374, 58, false, kMask, kMaskSections, kMaskLegends, "MASK SEQ"},
    Page{"modulation", 402, 374, 58, false, kModulation, kModulationSections, kModulationLegends,
         "MODULATION"},
    Page{"series1", 414, 157, 373, false, kFilterSeries1, kNoSections, kFilterSeries1Legends},
    Page{"series2", 415, 157, 373, false, kFilterSeries2, kNoSections, kFilterSeries2Legends},
    Page{"keyboard", 408, 209, 507, false, kKeyboard, kNoSections, kNoLegends, "KEYB"},
    Page{"effects", 409, 209, 507, false, kEffects, kEffectSections, kEffectLegends, "FX"},
    Page{"arpeggio", 410, 209, 507, false, kArpeggio, kArpeggioSections, kArpeggioLegends, "ARP"},
    Page{"midi", 8000, 0, 360, true, kMidi, kNoSections, kNoLegends},
    Page{"information", 8001, 0, 100, true, kInformation, kNoSections, kNoLegends},
    Page{"help", 8009, 0, 100, true, kHelp, kNoSections, kNoLegends},
    Page{"about", 8007, 0, 100, true, kAbout, kNoSections, kNoLegends},
    Page{"new-preset", 8002, 0, 100, true, kNewPresetChoice, kNoSections, kNoLegends},
    Page{"name", 8003, 0, 300, true, kNameEntry, kNoSections, kNoLegends},
    Page{"rename", 8003, 0, 300, true, kRename, kNoSections, kNoLegends},
    Page{"confirm", 8006, 0, 100, true, kConfirm, kNoSections, kNoLegends},
    Page{"relaunch", 8019, 0, 70, true, kNoControls, kNoSections, kNoLegends},
    Page{"folder-error", 8004, 0, 70, true, kNoControls, kNoSections, kNoLegends},
    Page{"browser", 8030, 0, 80, true, kBrowser, kNoSections, kNoLegends},
};

} // namespace

// Returns a view over the static table. The view and any pointer into it stay valid for the whole
// run of the program.
std::span<const Page> pages()
{
    // The std::array converts implicitly to a span of const Page covering all 20 entries.
    return kPages;
}

// A linear search comparing the exact name text. The names in kPages are unique, so the first
// match is the only one. An empty or unknown name finds nothing.
const Page* findPage(std::string_view name)
{
    for (const Page& page : kPages)
        if (page.name == name)
            return &page;
    // Callers get null for a name not in the table and must check before using the result.
    return nullptr;
}

} // namespace velto::layout
