// TestInstrument — a test-only instrument on our effect base: it records every operation the base routes to
// it, plays a sine for the last held MIDI note (events applied on their frame), and answers names and
// properties longer than the host's limits, so that the tests can see the base bound them.
#include "platform/vst2/test_instrument_record.h"
#include "dsp/constants.h"

#include "platform/system/number_text.h"
#include "platform/system/timer.h"
#include "platform/vst2/audio_effect_x.h"
#include "platform/vst2/entry.h"
#include "platform/vst2/text_copy.h"

#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace velto::test
{

namespace
{

using namespace velto::vst2;
using platform::formatC;

// Records each call its effect base routes to it in a TestInstrumentRecord, which tests fetch
// through a vendor request, and renders a sine for the last held MIDI note. processEvents queues
// MIDI events, and processReplacing applies each one on the frame its deltaFrames names. After the
// block it applies any events left over and empties the queue. A periodic timer, started in the
// constructor with the control lock, counts ticks; the destructor stops it before sending the host
// a destruction notice. Vendor requests can make the dispatcher inert, throw, or call back into
// the host.
constexpr int32_t kPrograms = 2;
constexpr int32_t kParams = 2;
constexpr float kAmplitude = 0.25f;
// Caps the events queued between two process calls. processEvents stops taking events once the
// queue is full, and later events in that list are dropped unrecorded. Only processReplacing
// resets the count, so several event lists before one block share this room.
constexpr std::size_t kMaxPendingEvents = 256;
// Each program name buffer holds 64 chars; setProgramName writes at most kMaxProgramNameChars + 1
// bytes into it through copyText.
constexpr std::size_t kLongNameRoom = 64;

const char* const kEffectName = "Velto Test Instrument With A Long Name"; // beyond 31 characters
const char* const kVendor =
    "Velto test vendor whose name runs well past the sixty-three characters a host reads";
const char* const kProduct = "Velto Test";
const char* const kParamNames[kParams] = {"Frequency Offset", "Gain"};
const char* const kParamLabels[kParams] = {"semitones", "dB"};

// Probes from a fresh thread so that a lock the calling thread owns reads as held. It returns true
// when the probe could not take the lock, which also happens if any other thread holds it at that
// moment.
bool lockIsHeld(platform::ControlLock& lock)
{
    bool taken = false;
    std::thread probe(
        [&]
        {
            taken = lock.try_lock();
            if (taken)
                lock.unlock();
        });
    probe.join();
    return !taken;
}

class TestInstrument;

// Records each editor call in the instrument's record and returns fixed, distinct answers so tests
// can check that the base passes them through. mouse answers 7, and onKeyDown answers true only
// for kKeyUp.
class TestEditor : public AEffEditor
{
public:
    TestEditor(AudioEffect* effect, TestInstrumentRecord& record) : AEffEditor(effect), record_(record) {}

    bool getRect(ERect** rect) override
    {
        record_.calls.push_back("editor getRect");
        *rect = &rect_;
        return true;
    }
    bool open(void* parent) override
    {
        // The parent pointer is recorded as a decimal number, and editorParent also keeps it
        // atomically for tests reading from another thread.
        record_.calls.push_back(
            formatC("editor open %lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent))));
        record_.editorParent.store(reinterpret_cast<uintptr_t>(parent));
        return AEffEditor::open(parent);
    }
    void close() override
    {
        record_.calls.push_back("editor close");
        AEffEditor::close();
    }
    void idle() override { record_.calls.push_back("editor idle"); }
    void draw(ERect* rect) override { record_.calls.push_back(rect ? "editor draw rect" : "editor draw"); }
    int32_t mouse(int32_t x, int32_t y) override
    {
        record_.calls.push_back(formatC("editor mouse %d %d", x, y));
        return 7;
    }
    bool onKeyDown(VstKeyCode& key) override
    {
        record_.calls.push_back(formatC("editor keyDown %d %d %d", key.character, key.virt, key.modifier));
        return key.virt == kKeyUp;
    }
    bool onKeyUp(VstKeyCode& key) override
    {
        record_.calls.push_back(formatC("editor keyUp %d %d %d", key.character, key.virt, key.modifier));
        return false;
    }
    bool setKnobMode(int32_t mode) override
    {
        record_.calls.push_back(formatC("editor knobMode %d", mode));
        return true;
    }

private:
    TestInstrumentRecord& record_;
    ERect rect_{0, 0, 200, 300};
};

class TestInstrument : public AudioEffectX
{
public:
    explicit TestInstrument(HostCallback host) : AudioEffectX(host, kPrograms, kParams)
    {
        setNumInputs(0);
        setNumOutputs(2);
        canProcessReplacing();
        programsAreChunks();
        isSynth();
        setUniqueID(fourCC("VtTs"));
        // The editor gets a reference to record_, which is fully built by the time the constructor
        // body runs.
        setEditor(std::make_unique<TestEditor>(this, record_));
        attachTimer(&timer_);
        // Starts with no delay and fires every 0.2 s with this instance as user data; onTimer only
        // bumps timerTicks.
        timer_.start(0.0, 0.2, &TestInstrument::onTimer, this, &controlLock());
    }
    ~TestInstrument() override
    {
        // The timer is stopped first so that no tick reaches record_ while the instance is torn
        // down.
        timer_.stop();
        callHost(audioMasterVendorSpecific, kDestroyedNotice);
    }

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override
    {
        // Once a kInertRequest has set inert_, every opcode answers 0 here without reaching the
        // base, including the base's own handling.
        if (inert_)
            return 0;
        return AudioEffectX::dispatcher(opcode, index, value, ptr, opt);
    }

    void open() override { record_.calls.push_back("open"); }
    void close() override { record_.calls.push_back("close"); }
    void suspend() override { record_.calls.push_back("suspend"); }
    void resume() override { record_.calls.push_back("resume"); }
    void setSampleRate(float rate) override
    {
        // The base runs first so that sampleRate, which the sine's phase step divides by, is
        // already updated when recording.
        AudioEffectX::setSampleRate(rate);
        record_.calls.push_back(formatC("setSampleRate %.1f", static_cast<double>(rate)));
    }
    void setBlockSize(int32_t size) override
    {
        AudioEffectX::setBlockSize(size);
        record_.calls.push_back(formatC("setBlockSize %d", size));
    }
    void setProgram(int32_t program) override
    {
        AudioEffectX::setProgram(program);
        // Records whether the control lock is held while this request runs; lockIsHeld reports the
        // lock as held for any owner.
        record_.lockHeldInRequest = lockIsHeld(controlLock());
        record_.calls.push_back(formatC("setProgram %d", program));
    }
    void setProgramName(char* name) override
    {
        // Writes into the current program's slot, bounded by copyText to the host's program-name
        // size plus terminator.
        copyText(programNames_[static_cast<std::size_t>(curProgram)].data(), name, kMaxProgramNameChars + 1);
        record_.calls.push_back(std::string("setProgramName ") + name);
    }
    void getProgramName(char* name) override
    {
        std::strcpy(name, programNames_[static_cast<std::size_t>(curProgram)].data());
    }
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override
    {
        record_.calls.push_back(formatC("getProgramNameIndexed %d %d", category, index));
        if (index < 0 || index >= kPrograms)
            return false;
        std::strcpy(text, programNames_[static_cast<std::size_t>(index)].data());
        return true;
    }
    void setParameter(int32_t index, float value) override
    {
        // An out-of-range index is still recorded, but nothing is stored.
        if (index >= 0 && index < kParams)
            params_[static_cast<std::size_t>(index)] = value;
        record_.calls.push_back(formatC("setParameter %d %.3f", index, static_cast<double>(value)));
    }
    float getParameter(int32_t index) override
    {
        return index >= 0 && index < kParams ? params_[static_cast<std::size_t>(index)] : 0.0f;
    }
    void getParameterName(int32_t index, char* text) override
    {
        std::strcpy(text, index >= 0 && index < kParams ? kParamNames[index] : "none");
    }
    void getParameterLabel(int32_t index, char* text) override
    {
        std::strcpy(text, index >= 0 && index < kParams ? kParamLabels[index] : "");
    }
    void getParameterDisplay(int32_t index, char* text) override
    {
        // Scales the value so that the text runs long: 0.5 gives "50000.00". Only
        // kTextScratchLength bounds the write.
        formatC(text, kTextScratchLength, "%.2f", static_cast<double>(getParameter(index)) * 100000.0);
    }
    bool getParameterProperties(int32_t index, ParameterProperties* p) override
    {
        // Only parameter 0 has properties: an unterminated label and an integer range of -24 to
        // 24.
        if (index != 0)
            return false;
        std::memset(p->label, 'P', sizeof p->label); // fills the field without a terminator
        p->flags = kParamUsesIntegerMinMax;
        p->minInteger = -24;
        p->maxInteger = 24;
        return true;
    }
    bool getOutputProperties(int32_t index, PinProperties* p) override
    {
        if (index < 0 || index >= 2)
            return false;
        if (index == 0)
            std::strcpy(p->label, "Test Out 1");
        else
            std::memset(p->label, 'L', sizeof p->label);
        p->flags = kPinIsActive | kPinIsStereo;
        p->arrangementType = kSpeakerStereo;
        return true;
    }
    int32_t getChunk(void** data, bool isPreset) override
    {
        record_.calls.push_back(formatC("getChunk %d", isPreset ? 1 : 0));
        // Five bytes, "TEST" plus the current program's digit: program 1 gives T E S T 1. The
        // member keeps them alive after return because the host reads through the pointer.
        chunk_ = {'T', 'E', 'S', 'T', static_cast<uint8_t>('0' + curProgram)};
        *data = chunk_.data();
        return static_cast<int32_t>(chunk_.size());
    }
    int32_t setChunk(void* data, int32_t size, bool isPreset) override
    {
        record_.calls.push_back(formatC("setChunk %d %d", size, isPreset ? 1 : 0));
        const auto* bytes = static_cast<const uint8_t*>(data);
        // Copies exactly size bytes from the host's buffer, then answers 0.
        record_.chunkReceived.assign(bytes, bytes + size);
        return 0;
    }
    bool setBypass(bool on) override
    {
        record_.calls.push_back(formatC("setBypass %d", on ? 1 : 0));
        return true;
    }
    bool getEffectName(char* name) override { return std::strcpy(name, kEffectName), true; }
    bool getVendorString(char* text) override { return std::strcpy(text, kVendor), true; }
    bool getProductString(char* text) override { return std::strcpy(text, kProduct), true; }
    int32_t getVendorVersion() override { return 0x010203; }
    int32_t canDo(char* text) override
    {
        for (const char* yes : {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo"})
            if (std::strcmp(text, yes) == 0)
                return 1;
        // Any string other than the three named ones answers -1.
        return -1;
    }
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override
    {
        // Writes the record's address into the pointer that ptr points to. A null ptr falls
        // through and is recorded like any unknown request.
        if (index == kRecordRequest && ptr)
        {
            *static_cast<TestInstrumentRecord**>(ptr) = &record_;
            return 1;
        }
        if (index == kInertRequest)
        {
            inert_ = true;
            return 1;
        }
        if (index == kThrowRequest)
            throw std::runtime_error("thrown on request");
        if (index == kCallHostRequest)
        {
            // Calls into the host in a fixed order, then records the host's vendor and product
            // strings as one call.
            setParameterAutomated(1, 0.75f);
            updateDisplay();
            sizeWindow(320, 240);
            char vendor[kMaxVendorStringLength];
            char product[kMaxVendorStringLength];
            getHostVendorString(vendor);
            getHostProductString(product);
            record_.calls.push_back(std::string("host ") + vendor + " " + product);
            return 1;
        }
        record_.calls.push_back(
            formatC("vendorSpecific %d %ld %.1f", index, static_cast<long>(value), static_cast<double>(opt)));
        return 0;
    }
    int32_t startProcess() override
    {
        record_.calls.push_back("startProcess");
        return 1;
    }
    int32_t stopProcess() override
    {
        record_.calls.push_back("stopProcess");
        return 1;
    }

    int32_t processEvents(EventList* list) override
    {
        record_.lockHeldInProcessEvents = lockIsHeld(controlLock());
        // Skips null and non-MIDI entries. Each MIDI event is stamped with the current
        // processCalls count, so the first block's events carry 0.
        for (int32_t i = 0; i < list->numEvents && pendingCount_ < kMaxPendingEvents; ++i)
        {
            const Event* event = list->events[i];
            if (!event || event->type != kMidiEventType)
                continue;
            const auto* midi = reinterpret_cast<const MidiEvent*>(event);
            pending_[pendingCount_++] = *midi;
            record_.events.push_back({record_.processCalls,
                                      midi->deltaFrames,
                                      {midi->midiData[0], midi->midiData[1], midi->midiData[2]}});
        }
        return 1;
    }

    void processReplacing(float** inputs, float** outputs, int32_t frames) override
    {
        (void)inputs;
        // A null answer is recorded as a zeroed TimeInfo, so timeInfos keeps one entry per block.
        const TimeInfo* info = getTimeInfo(kPpqPosValid | kTempoValid | kBarsValid | kTimeSigValid);
        record_.timeInfos.push_back(info ? *info : TimeInfo{});
        std::size_t next = 0;
        for (int32_t i = 0; i < frames; ++i)
        {
            // Applies queued events in arrival order once their frame is reached. An event with a
            // smaller deltaFrames queued behind a larger one waits until the larger one's frame.
            for (; next < pendingCount_ && pending_[next].deltaFrames <= i; ++next)
                apply(pending_[next]);
            float sample = 0.0f;
            if (note_ >= 0)
            {
                sample = kAmplitude * static_cast<float>(std::sin(phase_));
                // At 44100 Hz and key 69 (440 Hz), the step is 2π·440/44100, about 0.0627 rad per
                // frame. The wrap below keeps the phase under 2π.
                phase_ += kTwoPi * frequency_ / static_cast<double>(sampleRate);
                if (phase_ >= kTwoPi)
                    phase_ -= kTwoPi;
            }
            outputs[0][i] = sample;
            outputs[1][i] = sample;
        }
        // Events whose deltaFrames is at or past the block's length take effect after the block,
        // so they shape the next block from its first frame.
        for (; next < pendingCount_; ++next)
            apply(pending_[next]);
        pendingCount_ = 0;
        // Counted after the block, so events recorded by the next processEvents carry this new
        // index.
        ++record_.processCalls;
    }

private:
    static void onTimer(void* user) { ++static_cast<TestInstrument*>(user)->record_.timerTicks; }

    void apply(const MidiEvent& event)
    {
        // Masks off the channel, so notes on any channel drive the one voice.
        const int status = event.midiData[0] & 0xf0;
        const int key = event.midiData[1] & 0x7f;
        if (status == 0x90 && event.midiData[2] > 0)
        {
            note_ = key;
            // A note-on with nonzero velocity takes over the voice, with an equal-tempered
            // frequency from A4 = 440 Hz: key 60 gives 440·2^(-9/12), about 261.63 Hz.
            frequency_ = 440.0 * std::pow(2.0, (key - 69) / 12.0);
        }
        else if ((status == 0x80 || status == 0x90) && key == note_)
        {
            // A note-off, or a note-on with velocity 0, silences only the held key and resets the
            // phase. Releases of earlier keys are ignored.
            note_ = -1;
            phase_ = 0.0;
        }
    }

    TestInstrumentRecord record_;
    bool inert_ = false;
    platform::PeriodicTimer timer_;
    // Room for names longer than a host reads, so that the base has something to cut.
    std::array<std::array<char, kLongNameRoom>, kPrograms> programNames_{
        {{"A program name longer than twenty-four"}, {"Second"}}};
    std::array<float, kParams> params_{0.5f, 0.25f};
    std::vector<uint8_t> chunk_;
    std::array<MidiEvent, kMaxPendingEvents> pending_{};
    std::size_t pendingCount_ = 0;
    int note_ = -1;
    double frequency_ = 0.0;
    double phase_ = 0.0;
};

std::unique_ptr<AudioEffect> createTestInstrument(HostCallback host)
{
    // Builds a fresh instrument for each host callback; the caller owns it through the returned
    // pointer.
    return std::make_unique<TestInstrument>(host);
}

} // namespace

} // namespace velto::test

VELTO_VST2_ENTRY_POINTS(velto::test::createTestInstrument)
