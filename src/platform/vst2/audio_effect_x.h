// AudioEffectX — the effect base with the version-2 operations: events, names and properties for the host,
// capabilities, processing start and stop, editor keys, and the requests a plug-in makes of its host
// (time information, display refresh, window size, host names). What a control thread tells the host goes
// once it holds no control lock (tellHost); the host's names are asked once, at creation.
#pragma once

#include "platform/vst2/audio_effect.h"

#include <cstdint>

namespace velto::vst2
{

class AudioEffectX : public AudioEffect
{
public:
    AudioEffectX(HostCallback audioMaster, int32_t numPrograms, int32_t numParams);

    intptr_t dispatcher(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) override;
    /// Tells the host that the plug-in takes MIDI events (wantEvents). [control]
    void resume() override { wantEvents(); }

    /// The list and its events are valid only during the call: copy what is needed. Answer 1. [audio]
    virtual int32_t processEvents(EventList* events);

    /// Text buffers hold kTextScratchLength bytes; the host sees at most its own limit of them. [control]
    virtual bool getProgramNameIndexed(int32_t category, int32_t index, char* text);
    virtual bool getInputProperties(int32_t index, PinProperties* properties);           // [control]
    virtual bool getOutputProperties(int32_t index, PinProperties* properties);          // [control]
    virtual bool getParameterProperties(int32_t index, ParameterProperties* properties); // [control]
    virtual bool setBypass(bool onOff);                                                  // [control]
    virtual bool getEffectName(char* name);                                              // [control]
    virtual bool getVendorString(char* text);                                            // [control]
    virtual bool getProductString(char* text);                                           // [control]
    virtual int32_t getVendorVersion() { return 0; }                                     // [control]
    /// 1 yes, -1 no, 0 don't know. [control]
    virtual int32_t canDo(char* text);
    virtual int32_t getPlugCategory();                                                    // [control]
    virtual intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt); // [control]
    virtual int32_t startProcess() { return 0; }                                          // [audio]
    virtual int32_t stopProcess() { return 0; }                                           // [audio]
    virtual int32_t getVstVersion() { return kVstVersion; }                               // [control]

    /// Asks the host to resize the editor window. Holding no control lock, it asks at once and answers
    /// whether the host agreed. Under the control lock the host hears it only once the lock is let go
    /// (tellHost), so the answer is false: the host has not agreed yet. [control]
    virtual bool sizeWindow(int32_t width, int32_t height);
    /// Tells the host that names, programs or displays changed (tellHost). [control]
    void updateDisplay();

    /// Declares the plug-in an instrument. [control]
    void isSynth(bool state = true) { setFlag(effFlagsIsSynth, state); }

    /// Tells the host that the plug-in wants MIDI events (filter 1: all of them; tellHost). [control]
    void wantEvents(int32_t filter = 1);
    /// The host's transport for the current block, or null; filter is the mask of fields wanted. [audio]
    TimeInfo* getTimeInfo(int32_t filter);
    /// What the host says of the calling thread (ProcessLevel); 0 when it does not say. [any]
    int32_t getCurrentProcessLevel();
    /// Fill text (at least 64 bytes) with the host's names as it gave them at creation; false when it gave
    /// none. [control]
    bool getHostVendorString(char* text);
    bool getHostProductString(char* text);

private:
    /// The host's answer to a name request, terminated; empty when it gave none.
    struct HostText
    {
        bool given = false;
        char text[kMaxVendorStringLength] = {};
    };

    HostText askHostText(int32_t opcode);
    static bool copyHostText(const HostText& name, char* text);

    HostText hostVendor_;
    HostText hostProduct_;
};

} // namespace velto::vst2
