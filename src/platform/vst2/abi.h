// VST 2.4 binary interface — our own declarations of the records, function types, opcodes and flags that
// a Linux x86-64 host and an instrument exchange. Layouts are LP64 with natural alignment; every size and
// offset that a host relies on is pinned by a static_assert below.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velto::vst2
{

/// Four-character code as the interface uses it: the first character in the most significant byte.
constexpr int32_t fourCC(const char (&code)[5]) noexcept
{
    // Each character passes through unsigned char first, so one above 0x7F cannot sign-extend into
    // the higher bytes. For example "ABCD" gives 0x41424344, and a code whose first character is
    // above 0x7F comes out negative as an int32_t.
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

// Written into Descriptor::magic by AudioEffect's constructor and zeroed by its destructor;
// fromDescriptor refuses any descriptor that does not carry it.
inline constexpr int32_t kDescriptorMagic = fourCC("VstP");
inline constexpr int32_t kVstVersion = 2400; // answered to effGetVstVersion and audioMasterVersion
// Returned by AudioEffect::dispatcher for effIdentify, whatever the other arguments are.
inline constexpr int32_t kIdentifyAnswer = fourCC("NvEf");

// Declared ahead so that the function types below can take a Descriptor pointer before the record
// itself is defined.
struct Descriptor;

// Every entry uses the platform's C calling convention; value and the answer are pointer-sized.
using HostCallback = intptr_t (*)(Descriptor* effect, int32_t opcode, int32_t index, intptr_t value,
                                  void* ptr, float opt);
using DispatcherProc = intptr_t (*)(Descriptor* effect, int32_t opcode, int32_t index, intptr_t value,
                                    void* ptr, float opt);
using ProcessProc = void (*)(Descriptor* effect, float** inputs, float** outputs, int32_t frames);
using ProcessDoubleProc = void (*)(Descriptor* effect, double** inputs, double** outputs, int32_t frames);
using SetParameterProc = void (*)(Descriptor* effect, int32_t index, float value);
using GetParameterProc = float (*)(Descriptor* effect, int32_t index);
using EntryProc = Descriptor* (*)(HostCallback host);

/// The plug-in descriptor the entry function returns (192 bytes).
struct Descriptor
{
    // Sits at offset 0, and 4 bytes of padding follow so the first function pointer lands on its
    // natural 8-byte boundary at offset 8.
    int32_t magic;
    // AudioEffect points this at dispatchEntry, which finds the instance again through magic and
    // object.
    DispatcherProc dispatcher;
    ProcessProc process; // legacy accumulating process
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    // Programs and parameters the host may address; AudioEffect::dispatcher ignores effSetProgram
    // for a value outside 0 to numPrograms - 1.
    int32_t numPrograms;
    int32_t numParams;
    // AudioEffect writes numOutputs channel pointers when it fills silence or sizes its accumulate
    // buffers, so the count must not exceed what the host hands in.
    int32_t numInputs;
    int32_t numOutputs;
    // Holds DescriptorFlags bits, changed by AudioEffect::setFlag; 4 bytes of padding follow it.
    int32_t flags;
    // Starts at 64, after the padding behind flags.
    intptr_t reserved1;
    intptr_t reserved2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    // Ends at exactly 96, so object follows with no padding.
    float ioRatio;
    // fromDescriptor casts this back to AudioEffect, and the destructor sets it to null.
    void* object; // the plug-in's own instance
    void* user;   // the host's own pointer
    // uniqueID and version share the 8 bytes from 112, which keeps processReplacing on its natural
    // boundary at 120.
    int32_t uniqueID;
    int32_t version;
    // AudioEffect's entry here overwrites the outputs, while its entry in process above adds into
    // them.
    ProcessProc processReplacing;
    ProcessDoubleProc processDoubleReplacing;
    // 56 unused bytes that bring the record from 136 to its pinned 192.
    char future[56];
};

/// Descriptor flags.
enum DescriptorFlags : int32_t
{
    // Set and cleared by AudioEffect::setEditor, according to whether an editor is attached.
    effFlagsHasEditor = 1 << 0,
    effFlagsCanReplacing = 1 << 4,
    effFlagsProgramChunks = 1 << 5,
    effFlagsIsSynth = 1 << 8,
    effFlagsNoSoundInStop = 1 << 9,
    effFlagsCanDoubleReplacing = 1 << 12,
};

/// Requests from the host to the plug-in (the dispatcher's opcode).
enum PluginOpcode : int32_t
{
    // The values are the numbers on the wire and run without a gap from 0 to 79, so no member's
    // value may change.
    effOpen = 0,
    effClose = 1,
    effSetProgram = 2,
    effGetProgram = 3,
    effSetProgramName = 4,
    effGetProgramName = 5,
    effGetParamLabel = 6,
    effGetParamDisplay = 7,
    effGetParamName = 8,
    effGetVu = 9,
    effSetSampleRate = 10,
    effSetBlockSize = 11,
    effMainsChanged = 12,
    effEditGetRect = 13,
    effEditOpen = 14,
    effEditClose = 15,
    effEditDraw = 16,
    effEditMouse = 17,
    effEditKey = 18,
    effEditIdle = 19,
    effEditTop = 20,
    effEditSleep = 21,
    effIdentify = 22,
    effGetChunk = 23,
    effSetChunk = 24,
    // dispatchEntry hands this, like effStartProcess and effStopProcess, to the dispatcher without
    // taking the control lock.
    effProcessEvents = 25,
    effCanBeAutomated = 26,
    effString2Parameter = 27,
    effGetNumProgramCategories = 28,
    effGetProgramNameIndexed = 29,
    effCopyProgram = 30,
    effConnectInput = 31,
    effConnectOutput = 32,
    effGetInputProperties = 33,
    effGetOutputProperties = 34,
    effGetPlugCategory = 35,
    effGetCurrentPosition = 36,
    effGetDestinationBuffer = 37,
    effOfflineNotify = 38,
    effOfflinePrepare = 39,
    effOfflineRun = 40,
    effProcessVarIo = 41,
    effSetSpeakerArrangement = 42,
    effSetBlockSizeAndSampleRate = 43,
    effSetBypass = 44,
    effGetEffectName = 45,
    effGetErrorText = 46,
    effGetVendorString = 47,
    effGetProductString = 48,
    effGetVendorVersion = 49,
    // With index kTimerRequestVendor, dispatchEntry answers this itself and never passes it to the
    // plug-in's dispatcher.
    effVendorSpecific = 50,
    effCanDo = 51,
    effGetTailSize = 52,
    effIdle = 53,
    effGetIcon = 54,
    effSetViewPosition = 55,
    effGetParameterProperties = 56,
    effKeysRequired = 57,
    effGetVstVersion = 58,
    effEditKeyDown = 59,
    effEditKeyUp = 60,
    effSetEditKnobMode = 61,
    effGetMidiProgramName = 62,
    effGetCurrentMidiProgram = 63,
    effGetMidiProgramCategory = 64,
    effHasMidiProgramsChanged = 65,
    effGetMidiKeyName = 66,
    effBeginSetProgram = 67,
    effEndSetProgram = 68,
    effGetSpeakerArrangement = 69,
    effShellGetNextPlugin = 70,
    effStartProcess = 71,
    effStopProcess = 72,
    effSetTotalSampleToProcess = 73,
    effSetPanLaw = 74,
    effBeginLoadBank = 75,
    effBeginLoadProgram = 76,
    effSetProcessPrecision = 77,
    effGetNumMidiInputChannels = 78,
    effGetNumMidiOutputChannels = 79,
};

/// Requests from the plug-in to the host (the host callback's opcode).
enum HostOpcode : int32_t
{
    // Sent by setParameterAutomated with the parameter's index, and with its value in opt. The
    // numbering below skips 5, so every member carries an explicit value.
    audioMasterAutomate = 0,
    audioMasterVersion = 1,
    audioMasterCurrentId = 2,
    audioMasterIdle = 3,
    audioMasterPinConnected = 4,
    audioMasterWantMidi = 6,
    audioMasterGetTime = 7,
    audioMasterProcessEvents = 8,
    audioMasterSetTime = 9,
    audioMasterTempoAt = 10,
    audioMasterGetNumAutomatableParameters = 11,
    audioMasterGetParameterQuantization = 12,
    audioMasterIOChanged = 13,
    audioMasterNeedIdle = 14,
    audioMasterSizeWindow = 15,
    audioMasterGetSampleRate = 16,
    audioMasterGetBlockSize = 17,
    audioMasterGetInputLatency = 18,
    audioMasterGetOutputLatency = 19,
    audioMasterGetPreviousPlug = 20,
    audioMasterGetNextPlug = 21,
    audioMasterWillReplaceOrAccumulate = 22,
    audioMasterGetCurrentProcessLevel = 23,
    audioMasterGetAutomationState = 24,
    audioMasterOfflineStart = 25,
    audioMasterOfflineRead = 26,
    audioMasterOfflineWrite = 27,
    audioMasterOfflineGetCurrentPass = 28,
    audioMasterOfflineGetCurrentMetaPass = 29,
    audioMasterSetOutputSampleRate = 30,
    audioMasterGetOutputSpeakerArrangement = 31,
    audioMasterGetVendorString = 32,
    audioMasterGetProductString = 33,
    audioMasterGetVendorVersion = 34,
    // Used by attachTimer with a null descriptor and kTimerRequestVendor as the index, to ask
    // whether the timer should be driven; only an answer of 1 counts as yes.
    audioMasterVendorSpecific = 35,
    audioMasterSetIcon = 36,
    audioMasterCanDo = 37,
    audioMasterGetLanguage = 38,
    audioMasterOpenWindow = 39,
    audioMasterCloseWindow = 40,
    audioMasterGetDirectory = 41,
    audioMasterUpdateDisplay = 42,
    audioMasterBeginEdit = 43,
    audioMasterEndEdit = 44,
    audioMasterOpenFileSelector = 45,
    audioMasterCloseFileSelector = 46,
    audioMasterEditFile = 47,
    audioMasterGetChunkFile = 48,
    audioMasterGetInputSpeakerArrangement = 49,
};

/// Process levels answered to audioMasterGetCurrentProcessLevel.
enum ProcessLevel : int32_t
{
    kProcessLevelUnknown = 0,
    kProcessLevelUser = 1,
    kProcessLevelRealtime = 2,
    kProcessLevelPrefetch = 3,
    kProcessLevelOffline = 4,
};

/// Plug-in categories answered to effGetPlugCategory.
enum PlugCategory : int32_t
{
    kCategoryUnknown = 0,
    kCategoryEffect = 1,
    kCategorySynth = 2,
    kCategoryAnalysis = 3,
    kCategoryMastering = 4,
    kCategorySpatialiser = 5,
    kCategoryRoomEffect = 6,
    kCategorySurroundEffect = 7,
    kCategoryRestoration = 8,
    kCategoryOfflineProcess = 9,
    kCategoryShell = 10,
    kCategoryGenerator = 11,
};

/// Texts that hosts size their buffers for as the classic copy writes them: at most this many characters,
/// then the terminator (one byte more).
inline constexpr std::size_t kMaxParamTextChars = 8; // parameter name, label and display text
// 24 characters, so AudioEffect::dispatcher holds a program name in a 25-byte buffer, both when it
// reads one from the host and when it answers one.
inline constexpr std::size_t kMaxProgramNameChars = 24;
/// Buffer sizes, terminator included.
inline constexpr std::size_t kMaxEffectNameLength = 32;
// A full buffer size, unlike the two character counts above: a 64-byte vendor string holds at most
// 63 characters and its terminator.
inline constexpr std::size_t kMaxVendorStringLength = 64; // vendor and product strings
// The size of the label array in both PinProperties and ParameterProperties, 64 bytes each.
inline constexpr std::size_t kMaxLabelLength = 64;        // full label of pin and parameter properties
// The size of both shortLabel arrays, so a short label holds at most 7 characters and its
// terminator.
inline constexpr std::size_t kMaxShortLabelLength = 8;
// The size of ParameterProperties::categoryLabel.
inline constexpr std::size_t kMaxCategoryLabelLength = 24;

// ---------------------------------------------------------------------------------------------------------
// Events

enum EventType : int32_t
{
    // Only these two event kinds are declared; the type field tells which record lies behind an
    // Event pointer.
    kMidiEventType = 1,
    kSysExEventType = 6,
};

/// The common head of every event (32 bytes).
struct Event
{
    // kMidiEventType or kSysExEventType, naming the full record that this head starts.
    int32_t type;
    int32_t byteSize;
    int32_t deltaFrames; // offset inside the next process block, 0 <= d < frames
    int32_t flags;
    // 16 bytes that make the head 32 bytes long, the size of a MidiEvent, whose first four fields
    // sit at the same offsets.
    char data[16];
};

enum MidiEventFlags : int32_t
{
    // A bit in the event's flags field.
    kMidiEventIsRealtime = 1 << 0,
};

struct MidiEvent
{
    int32_t type; // kMidiEventType
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    // noteLength and noteOffset are int32_t fields at 16 and 20, so midiData starts at 24.
    int32_t noteLength;
    int32_t noteOffset;
    unsigned char midiData[4]; // 1 to 3 bytes, the fourth is 0
    // detune sits at 28 and noteOffVelocity at 29, and the two reserved bytes close the record at
    // 32.
    int8_t detune;
    uint8_t noteOffVelocity;
    uint8_t reserved1;
    uint8_t reserved2;
};

struct SysExEvent
{
    int32_t type; // kSysExEventType
    int32_t byteSize;
    int32_t deltaFrames;
    int32_t flags;
    // The length of dump in bytes; 4 bytes of padding follow, so reserved1 sits at 24.
    int32_t dumpBytes;
    intptr_t reserved1;
    char* dump; // owned by the sender
    // Brings the record to 48 bytes.
    intptr_t reserved2;
};

/// The list handed to effProcessEvents: numEvents pointers follow; the sender allocates to fit.
struct EventList
{
    // How many of the pointers that follow are valid.
    int32_t numEvents;
    // Sits at 8, after 4 bytes of padding behind numEvents.
    intptr_t reserved;
    // The 2 is only nominal: the array starts at 16 and a reader walks numEvents pointers, however
    // many there are, so the sender's allocation must reach that far.
    Event* events[2];
};

/// An event list with room for a fixed number of events, for senders.
template <std::size_t N> struct EventListStorage
{
    // These three members mirror EventList's numEvents, reserved and events, so the pointer array
    // also starts at 16, as the layout check on EventListStorage<4> pins.
    int32_t numEvents = 0;
    intptr_t reserved = 0;
    // Room for N pointers, all null at first; numEvents tells the receiver how many to read and
    // must not exceed N.
    Event* events[N] = {};

    // Hands out this same object as an EventList, relying on the shared layout rather than
    // copying, so the list lives only as long as this storage.
    EventList* list() noexcept { return reinterpret_cast<EventList*>(this); }
};

// ---------------------------------------------------------------------------------------------------------
// Time information (answered by the host to audioMasterGetTime)

enum TimeInfoFlags : int32_t
{
    // Bits of TimeInfo::flags; bits 4 and 5 are not declared here.
    kTransportChanged = 1 << 0,
    kTransportPlaying = 1 << 1,
    kTransportCycleActive = 1 << 2,
    kTransportRecording = 1 << 3,
    kAutomationWriting = 1 << 6,
    kAutomationReading = 1 << 7,
    kNanosValid = 1 << 8,
    kPpqPosValid = 1 << 9,
    kTempoValid = 1 << 10,
    kBarsValid = 1 << 11,
    kCyclePosValid = 1 << 12,
    kTimeSigValid = 1 << 13,
    kSmpteValid = 1 << 14,
    kClockValid = 1 << 15,
};

struct TimeInfo
{
    double samplePos; // position of the block's first sample
    double sampleRate;
    // Eight doubles fill bytes 0 to 64, so the int32_t fields start at 64 with no padding.
    double nanoSeconds;
    double ppqPos;      // quarter notes
    double tempo;       // BPM
    double barStartPos; // ppq of the last bar start
    double cycleStartPos;
    double cycleEndPos;
    // Six int32_t fields run from 64 to 88 and end the record without tail padding.
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    // Holds TimeInfoFlags bits.
    int32_t flags;
};

// ---------------------------------------------------------------------------------------------------------
// Editor and property records

/// The editor's window rectangle, in 16-bit pixels.
struct ERect
{
    // The fields run top, left, bottom, right at 0, 2, 4 and 6, and width is right minus left. Top
    // 0, left 0, bottom 300 and right 400 describe a 400 by 300 area; int16_t caps each edge at
    // 32767.
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

/// A key handed to the editor: printable keys in character, other keys as a virtual code.
struct VstKeyCode
{
    // The printable character, used when virt is 0.
    int32_t character;
    unsigned char virt;     // virtual key code, 0 for printable keys
    unsigned char modifier; // modifier bits
};

enum VirtualKey : unsigned char
{
    // The numbering has gaps, so every member carries its explicit value.
    kKeyBackspace = 1,
    kKeyTab = 2,
    kKeyReturn = 4,
    kKeyEscape = 6,
    kKeySpace = 7,
    kKeyEnd = 9,
    kKeyHome = 10,
    kKeyLeft = 11,
    kKeyUp = 12,
    kKeyRight = 13,
    kKeyDown = 14,
    kKeyPageUp = 15,
    kKeyPageDown = 16,
    kKeyDelete = 22,
};

enum KeyModifier : unsigned char
{
    // Bits that combine by OR in VstKeyCode::modifier; shift with control is 9.
    kModifierShift = 1,
    kModifierAlternate = 2,
    kModifierCommand = 4,
    kModifierControl = 8,
};

enum PinPropertiesFlags : int32_t
{
    // Bits of PinProperties::flags.
    kPinIsActive = 1 << 0,
    kPinIsStereo = 1 << 1,
    kPinUsesSpeaker = 1 << 2,
};

/// Speaker arrangement types (pin properties and speaker requests).
enum SpeakerArrangementType : int32_t
{
    // The two special arrangements are negative, while mono and stereo start at 0.
    kSpeakerUserDefined = -2,
    kSpeakerEmpty = -1,
    kSpeakerMono = 0,
    kSpeakerStereo = 1,
};

struct PinProperties
{
    // 64 bytes from offset 0, so flags sits at 64.
    char label[kMaxLabelLength];
    int32_t flags;
    int32_t arrangementType;
    // 8 bytes at 72.
    char shortLabel[kMaxShortLabelLength];
    // 48 bytes from 80 make up the pinned 128.
    char future[48];
};

enum ParameterFlags : int32_t
{
    // Bits of ParameterProperties::flags.
    kParamIsSwitch = 1 << 0,
    kParamUsesIntegerMinMax = 1 << 1,
    kParamUsesFloatStep = 1 << 2,
    kParamUsesIntStep = 1 << 3,
    kParamSupportsDisplayIndex = 1 << 4,
    kParamSupportsCategory = 1 << 5,
    kParamCanRamp = 1 << 6,
};

struct ParameterProperties
{
    // Three floats at 0, 4 and 8, so label starts at 12.
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[kMaxLabelLength];
    // flags and the four integer fields fill bytes 76 to 96.
    int32_t flags;
    int32_t minInteger;
    int32_t maxInteger;
    int32_t stepInteger;
    int32_t largeStepInteger;
    char shortLabel[kMaxShortLabelLength];
    // Four int16_t fields at 104, 106, 108 and 110; reserved keeps categoryLabel at 112.
    int16_t displayIndex;
    int16_t category;
    int16_t numParametersInCategory;
    int16_t reserved;
    // 24 bytes, from 112 to 136.
    char categoryLabel[kMaxCategoryLabelLength];
    // 16 bytes that close the record at 152.
    char future[16];
};

// ---------------------------------------------------------------------------------------------------------
// Layout checks (Linux x86-64, LP64)

static_assert(sizeof(void*) == 8 && sizeof(intptr_t) == 8 && sizeof(int32_t) == 4, "LP64 only");

// A field that is added, removed, reordered or resized stops the build here instead of shifting
// what the host reads.
static_assert(sizeof(Descriptor) == 192);
static_assert(offsetof(Descriptor, magic) == 0);
static_assert(offsetof(Descriptor, dispatcher) == 8);
static_assert(offsetof(Descriptor, process) == 16);
static_assert(offsetof(Descriptor, setParameter) == 24);
static_assert(offsetof(Descriptor, getParameter) == 32);
static_assert(offsetof(Descriptor, numPrograms) == 40);
static_assert(offsetof(Descriptor, numParams) == 44);
static_assert(offsetof(Descriptor, numInputs) == 48);
static_assert(offsetof(Descriptor, numOutputs) == 52);
static_assert(offsetof(Descriptor, flags) == 56);
static_assert(offsetof(Descriptor, reserved1) == 64);
static_assert(offsetof(Descriptor, reserved2) == 72);
static_assert(offsetof(Descriptor, initialDelay) == 80);
static_assert(offsetof(Descriptor, realQualities) == 84);
static_assert(offsetof(Descriptor, offQualities) == 88);
static_assert(offsetof(Descriptor, ioRatio) == 92);
static_assert(offsetof(Descriptor, object) == 96);
static_assert(offsetof(Descriptor, user) == 104);
static_assert(offsetof(Descriptor, uniqueID) == 112);
static_assert(offsetof(Descriptor, version) == 116);
static_assert(offsetof(Descriptor, processReplacing) == 120);
static_assert(offsetof(Descriptor, processDoubleReplacing) == 128);
// The last field ends exactly at the record's size: 136 plus 56 is 192.
static_assert(offsetof(Descriptor, future) == 136);

// Event and MidiEvent must keep the same 32-byte size, since the pointers in an event list are
// read as Event first.
static_assert(sizeof(Event) == 32);
static_assert(offsetof(Event, deltaFrames) == 8);
static_assert(sizeof(MidiEvent) == 32);
static_assert(offsetof(MidiEvent, type) == 0);
static_assert(offsetof(MidiEvent, byteSize) == 4);
static_assert(offsetof(MidiEvent, deltaFrames) == 8);
static_assert(offsetof(MidiEvent, flags) == 12);
static_assert(offsetof(MidiEvent, noteLength) == 16);
static_assert(offsetof(MidiEvent, noteOffset) == 20);
static_assert(offsetof(MidiEvent, midiData) == 24);
static_assert(offsetof(MidiEvent, detune) == 28);
static_assert(offsetof(MidiEvent, noteOffVelocity) == 29);
// 48 bytes, counting the 4 bytes of padding between dumpBytes and reserved1.
static_assert(sizeof(SysExEvent) == 48);
static_assert(offsetof(SysExEvent, dumpBytes) == 16);
static_assert(offsetof(SysExEvent, reserved1) == 24);
static_assert(offsetof(SysExEvent, dump) == 32);
static_assert(offsetof(SysExEvent, reserved2) == 40);
static_assert(offsetof(EventList, numEvents) == 0);
static_assert(offsetof(EventList, reserved) == 8);
static_assert(offsetof(EventList, events) == 16);
// Ties EventListStorage to EventList's layout for one N; list() relies on these same offsets.
static_assert(offsetof(EventListStorage<4>, events) == 16);

// Eight doubles and six int32_t fields: 64 plus 24 is 88.
static_assert(sizeof(TimeInfo) == 88);
static_assert(offsetof(TimeInfo, samplePos) == 0);
static_assert(offsetof(TimeInfo, sampleRate) == 8);
static_assert(offsetof(TimeInfo, nanoSeconds) == 16);
static_assert(offsetof(TimeInfo, ppqPos) == 24);
static_assert(offsetof(TimeInfo, tempo) == 32);
static_assert(offsetof(TimeInfo, barStartPos) == 40);
static_assert(offsetof(TimeInfo, cycleStartPos) == 48);
static_assert(offsetof(TimeInfo, cycleEndPos) == 56);
static_assert(offsetof(TimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(TimeInfo, timeSigDenominator) == 68);
static_assert(offsetof(TimeInfo, smpteOffset) == 72);
static_assert(offsetof(TimeInfo, smpteFrameRate) == 76);
static_assert(offsetof(TimeInfo, samplesToNextClock) == 80);
static_assert(offsetof(TimeInfo, flags) == 84);

static_assert(sizeof(ERect) == 8);
static_assert(offsetof(ERect, top) == 0 && offsetof(ERect, left) == 2);
static_assert(offsetof(ERect, bottom) == 4 && offsetof(ERect, right) == 6);

// label 64, flags 4, arrangementType 4, shortLabel 8 and future 48 add up to 128.
static_assert(sizeof(PinProperties) == 128);
static_assert(offsetof(PinProperties, flags) == 64);
static_assert(offsetof(PinProperties, arrangementType) == 68);
static_assert(offsetof(PinProperties, shortLabel) == 72);
static_assert(offsetof(PinProperties, future) == 80);

// 12 + 64 + 20 + 8 + 8 + 24 + 16 is 152, with no padding anywhere.
static_assert(sizeof(ParameterProperties) == 152);
static_assert(offsetof(ParameterProperties, label) == 12);
static_assert(offsetof(ParameterProperties, flags) == 76);
static_assert(offsetof(ParameterProperties, minInteger) == 80);
static_assert(offsetof(ParameterProperties, maxInteger) == 84);
static_assert(offsetof(ParameterProperties, stepInteger) == 88);
static_assert(offsetof(ParameterProperties, largeStepInteger) == 92);
static_assert(offsetof(ParameterProperties, shortLabel) == 96);
static_assert(offsetof(ParameterProperties, displayIndex) == 104);
static_assert(offsetof(ParameterProperties, category) == 106);
static_assert(offsetof(ParameterProperties, numParametersInCategory) == 108);
static_assert(offsetof(ParameterProperties, categoryLabel) == 112);
// future is the last field and ends at 152.
static_assert(offsetof(ParameterProperties, future) == 136);

} // namespace velto::vst2
