// Parameter indices, editor tags and private request numbers of the plug-in: the index groups that the
// store, the replays and the editor walk, the single indices that the plug-in and the editor set or read,
// the tags of the editor's own controls, and the negative dispatcher requests that a host or wrapper
// knowing them may send. Header only, so that the plug-in and the editor share one set of numbers.
#pragma once

#include <cstdint>

namespace velto
{

/// Private requests from a host or wrapper that knows them (negative dispatcher opcodes).
enum PrivateRequest : int32_t
{
    kRequestEditorDraw = -1,
    kRequestEditorMouse = -2,
    kRequestEditorWheel = -3,
    kRequestRestart = -4,
    kRequestDelay = -10,
    kRequestDisplayText = -11,
    kRequestUnit = -12,
    kRequestControlIndex = -13,
    kRequestIdentifier = -14,
    kRequestIndexOfKey = -15,
    kRequestCocoaMode = -16,
    kRequestReprogram = -17,
};

/// A run of parameter indices, both ends included.
struct IndexRange
{
    int32_t first;
    int32_t last;
    constexpr bool contains(int32_t index) const noexcept { return index >= first && index <= last; }
};

// Index groups, named after the parameters they hold.
inline constexpr IndexRange kLayerKnobs{0, 71};             // Vco1 coarse tune to Pwm2 amount
inline constexpr IndexRange kArpeggiatorKnobs{72, 74};      // arpeggiator rate, swing, gate time
inline constexpr IndexRange kGlobalKnobs{75, 109};          // output level to the mask sequencer's rate
inline constexpr IndexRange kLayerSwitches{110, 166};       // Vco1 range to LFO3 mono
inline constexpr IndexRange kArpeggiatorSwitches{167, 173}; // arpeggiator on/off to keyboard hold
inline constexpr IndexRange kGlobalSwitches{174, 190};      // delay tempo sync to manual stop
inline constexpr IndexRange kLayerRouting{191, 218};        // bend destinations to modulation destination 6
inline constexpr IndexRange kKeyboardChoices{219, 224};     // play mode to the chord sequence
inline constexpr IndexRange kGlobalSettings{225, 316};      // settings choice to locator 16's level
inline constexpr IndexRange kEnvelope4{492, 497};           // envelope 4: MIDI sync, delay to release

// Smaller groups inside those.
inline constexpr IndexRange kEnvelope1{16, 20}; // delay to release; the MIDI syncs stand apart
inline constexpr IndexRange kEnvelope2{21, 25};
inline constexpr IndexRange kEnvelope3{26, 30};
inline constexpr IndexRange kModulationLevels{45, 50};   // matrix slots 1 to 6
inline constexpr IndexRange kPerformanceAmounts{59, 66}; // bend +, bend -, velocity, expression, wheel (1, 2)
inline constexpr IndexRange kLfoRouteAmounts{67, 71};    // tremolo, auto-wah, vibrato, Pwm1, Pwm2
inline constexpr IndexRange kVco1Waveforms{111, 114};    // saw, square, pulse, triangle
inline constexpr IndexRange kLfo1Switches{140, 148};     // sine to mono
inline constexpr IndexRange kLfo2Switches{149, 157};
inline constexpr IndexRange kLfo3Switches{158, 166};
inline constexpr IndexRange kLfoRouteSources{199, 203};   // the LFO of each LFO route, same order
inline constexpr IndexRange kModulationRouting{207, 218}; // source, destination of matrix slots 1 to 6
inline constexpr IndexRange kEditorOwnIndices{335, 491};  // the editor's own, which program nothing

/// The indices whose edit follows the shown layer's edit flag.
// Intended: each range starts one past its layer group, so Vco1 coarse tune (0), Vco1 range (110) and the
// bend-down destination (191) always count as edited.
inline constexpr IndexRange kVoiceEditRanges[] = {{1, 71}, {111, 166}, {192, 218}};

/// setChunk re-applies these global values (the keyboard display to the last option).
inline constexpr IndexRange kReappliedGlobals{317, 334};
/// The options that the options file holds (330 and 331 are not in it).
inline constexpr IndexRange kFileOptions{319, 329};
/// The tremolo, auto-wah and vibrato LFO rate shortcuts.
inline constexpr IndexRange kLfoRateShortcuts{460, 462};
inline constexpr int32_t kParamTremoloRate = kLfoRateShortcuts.first;
inline constexpr int32_t kParamAutoWahRate = kLfoRateShortcuts.first + 1;
inline constexpr int32_t kParamVibratoRate = kLfoRateShortcuts.last;
/// The program list's choices: bank, author, genre, type, feeling, project.
inline constexpr IndexRange kProgramListChoices{383, 388};
/// The sequencer list's choices, in the same order.
inline constexpr IndexRange kSequencerListChoices{396, 401};

/// The mask sequencer's 16 locators: start of locator 0, then its end, active switch and two levels; the
/// next locator follows.
inline constexpr int32_t kFirstLocatorParam = 237;
inline constexpr int32_t kLastLocatorParam = 316;
inline constexpr int32_t kLocatorParamStride = 5;
inline constexpr int32_t kSelectAllParam = 343; // toggles: all, even ranks, odd ranks
inline constexpr int32_t kSelectOddParam = 345;
inline constexpr int32_t kFirstLocatorSelectParam = 346; // 346 + k adds locator k to the selection
inline constexpr int32_t kLastLocatorSelectParam = 361;

/// The last index of the plug-in's index space, and the last that programs the engine (509 to 520 are
/// stored but program nothing).
inline constexpr int32_t kLastParameterIndex = 520;
inline constexpr int32_t kLastProgrammedIndex = 508;

/// Parameters 0 to 490 have editor controls; editor tags from 491 on name menu entries, not parameters.
inline constexpr int32_t kGuiParameterCount = 491;

/// Indices from here on are never the editor's parameter in edit.
inline constexpr int32_t kFirstUnshownParam = kLayerSwitches.first;
/// The last index that MIDI learn may take.
inline constexpr int32_t kLastMidiLearnable = 190;

// Single indices, named after their parameters.
inline constexpr int32_t kParamVco1CoarseTune = 0;
inline constexpr int32_t kParamVco2CoarseTune = 4;
inline constexpr int32_t kParamFilterFreq = 8;
inline constexpr int32_t kParamEnvelope1Attack = 17;
inline constexpr int32_t kParamLfo1Rate = 33;
inline constexpr int32_t kParamLfo1Delay = 35;
inline constexpr int32_t kParamLfo1FadeIn = 36;
inline constexpr int32_t kParamLfo2Rate = 37;
inline constexpr int32_t kParamLfo2Delay = 39;
inline constexpr int32_t kParamLfo2FadeIn = 40;
inline constexpr int32_t kParamLfo3Rate = 41;
inline constexpr int32_t kParamLfo3Delay = 43;
inline constexpr int32_t kParamLfo3FadeIn = 44;
inline constexpr int32_t kParamModulation1Level = 45;
inline constexpr int32_t kParamBalance = 51;
inline constexpr int32_t kParamStereoSpread = 53;
inline constexpr int32_t kParamModulationSpread = 54;
inline constexpr int32_t kParamTuneSpread = 55;
inline constexpr int32_t kParamWheelAmount1 = 65;
inline constexpr int32_t kParamTremoloAmount = 67;
inline constexpr int32_t kParamArpeggiatorRate = 72;
inline constexpr int32_t kParamStickVertical = 78;
inline constexpr int32_t kParamStickMinus = 79; // stored as 1 - value
inline constexpr int32_t kParamStickPlus = 80;
inline constexpr IndexRange kStickParameters{kParamStickVertical, kParamStickPlus};
inline constexpr int32_t kParamDelayLeftTime = 81;
inline constexpr int32_t kParamDelayRightTime = 82;
inline constexpr int32_t kParamChorusSpeed = 89;
inline constexpr int32_t kParamMaskRate = 109;
inline constexpr int32_t kParamVco1Range = 110;
inline constexpr int32_t kParamVco1Saw = 111;
inline constexpr int32_t kParamVco2Range = 117;
inline constexpr int32_t kParamFilterType = 125;
inline constexpr int32_t kParamEnvelope1Sync = 127;
inline constexpr int32_t kParamEnvelope2Sync = 128;
inline constexpr int32_t kParamEnvelope3Sync = 129;
inline constexpr int32_t kParamPinkNoiseToEq = 134;
inline constexpr int32_t kParamLfo1Sine = 140;
inline constexpr int32_t kParamLfo1Sync = 146;
inline constexpr int32_t kParamLfo1Mono = 148;
inline constexpr int32_t kParamLfo2Sync = 155;
inline constexpr int32_t kParamLfo3Sync = 164;
inline constexpr int32_t kParamArpeggiatorOn = 167;
inline constexpr int32_t kParamArpeggiatorUp = 168;
inline constexpr int32_t kParamArpeggiatorDown = 169;
inline constexpr int32_t kParamArpeggiatorOctave = 170;
inline constexpr int32_t kParamArpeggiatorSync = 172;
inline constexpr int32_t kParamDelaySync = 174;
inline constexpr int32_t kParamGeneralOn = 186;
inline constexpr int32_t kParamManualStart = 188;
inline constexpr int32_t kParamManualStop = 189;
inline constexpr int32_t kParamWheel1Destination = 197;
inline constexpr int32_t kParamTremoloSource = 199; // which LFO drives the tremolo
inline constexpr int32_t kParamAutoWahSource = 200;
inline constexpr int32_t kParamVibratoSource = 201;
inline constexpr int32_t kParamMixerDestination = 204;
inline constexpr int32_t kParamModulation1Source = 207;
inline constexpr int32_t kParamModulation1Destination = 208;
inline constexpr int32_t kParamPlayMode = 219;
inline constexpr int32_t kParamVoicesPerNote = 220;
inline constexpr int32_t kParamVoiceCount = 221;
inline constexpr int32_t kParamArpeggiatorOctaves = 222;
inline constexpr int32_t kParamChordSequence = 224;
inline constexpr int32_t kParamMeasure = 227;
inline constexpr int32_t kParamQuantisation = 231;
inline constexpr int32_t kParamMaskSync = 232;
inline constexpr int32_t kParamStartMode = 233; // the mask sequencer's start mode
inline constexpr int32_t kParamKeyboardDisplay = 317;
inline constexpr int32_t kParamSelector = 318; // the program shown: A below 0.5, B from 0.5

// The options, each also a float of the zone.
inline constexpr int32_t kParamSustainPedal = 319;
inline constexpr int32_t kParamSkin = 320;
inline constexpr int32_t kParamWheelOption = 321;
inline constexpr int32_t kParamGuiFollowsPreset = 323;
inline constexpr int32_t kParamLevelFollowsPreset = 324;
inline constexpr int32_t kParamPopUpOn = 325;
inline constexpr int32_t kParamPopUpOver = 326;
inline constexpr int32_t kParamPopUpName = 327;
inline constexpr int32_t kParamFrequencyAsBpm = 328;
inline constexpr int32_t kParamGuiUpdate = 329;
inline constexpr int32_t kParamGroupSort = 330; // grouping of the first program preset menu
inline constexpr int32_t kParamBankSort = 331;  // grouping of the second program preset menu
inline constexpr int32_t kParamKnobOption = 332;
inline constexpr int32_t kParamSequencerSort = 333;

// The editor's own indices: its buttons, menus, fields and lamps, which program nothing.
inline constexpr int32_t kTagBankMenu = 336;
inline constexpr int32_t kTagGroupMenu = 337;
inline constexpr int32_t kTagPresetMenu = 338;
inline constexpr int32_t kParamGridZoom = 341;
inline constexpr int32_t kParamGridPosition = 342; // the mask grid's scroll fader
inline constexpr int32_t kParamCopyProgram = 362;
inline constexpr int32_t kParamFactoryLook = 363;
inline constexpr int32_t kParamSaveAsNew = 365;
inline constexpr int32_t kParamBrowserSave = 368;
inline constexpr int32_t kParamBrowserView = 369;
inline constexpr int32_t kParamPatternSave = 370;
inline constexpr int32_t kTagPresetName = 375;
inline constexpr int32_t kTagModifiedLamp = 402;
inline constexpr int32_t kTagOptions = 413;
inline constexpr int32_t kTagOptionsMisc = 414;
inline constexpr int32_t kTagOptionsDisplay = 415;
inline constexpr int32_t kParamSelectA = 428; // the A and B program lamps
inline constexpr int32_t kParamSelectB = 429;
inline constexpr int32_t kTagHelp = 430;
inline constexpr int32_t kTagKeyboard = 431;
inline constexpr int32_t kTagPopUp = 432;
inline constexpr int32_t kParamPreviousPreset = 433;
inline constexpr int32_t kParamNextPreset = 434;
inline constexpr int32_t kParamStickControl = 442; // the modulation pad
inline constexpr int32_t kTagMaskGrid = 444;
inline constexpr int32_t kParamMidiAssign = 445; // the MIDI number field
inline constexpr int32_t kParamMidiLearn = 446;
inline constexpr int32_t kTagMidiStatus = 447;
inline constexpr int32_t kTagMidiParameterMenu = 448;
inline constexpr int32_t kTagSequencerMenu = 450;
inline constexpr IndexRange kDescriptionLines{451, 455}; // the texts of the program's description
inline constexpr int32_t kTagBrowser = 463;
inline constexpr int32_t kParamEnvelope4Sustain = 496;
inline constexpr int32_t kParamVco2ToVco1Pwm = 506;

} // namespace velto
