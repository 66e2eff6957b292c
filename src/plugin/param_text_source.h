// ParamTextSource — what the parameter names, units and display texts read of the plug-in: stored values
// as the parameter store answers them, a few program texts and flags, the engine's modulation scale and the
// program library's current texts. The plug-in implements it; tests give a small table of their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velto
{

class ParamTextSource
{
public:
    virtual ~ParamTextSource() = default;

    /// The stored value of an index, as the parameter store reads it back (layer LayerCourant, keyboard
    /// block IndexClavier, the current program). [control]
    virtual float storedValue(int32_t index) = 0;
    /// A per-layer index read in the first layer (layer 0) of the current program. [control]
    virtual float firstLayerValue(int32_t index) = 0;
    /// The chord-sequence and voice-order texts of the current keyboard block; never null. [control]
    virtual const char* chordSequence() = 0;
    virtual const char* voicesOrder() = 0;
    /// The current program's modified word is set. [control]
    virtual bool programModified() = 0;
    /// The full-scale amount of a modulation destination menu entry. [control]
    virtual float modulationFullScale(int32_t destinationEntry) = 0;
    /// Program description line 1 to 6; never null. [control]
    virtual const char* descriptionLine(int32_t line) = 0;

    // The program library's current texts; every output buffer holds at least 64 bytes.
    virtual void libraryGroupName(char* text, int32_t level) = 0;     // group name at level 7 or 8
    virtual void libraryPresetName(char* text, std::size_t size) = 0; // current preset's name
    virtual void libraryFieldName(char* text, int32_t field) = 0;     // current preset's information field
    virtual const char* libraryCurrentText(int32_t field) = 0; // the library's current text; may be null
    virtual void libraryModificationDate(char* text) = 0;
    virtual void libraryCreationDate(char* text) = 0;
    virtual void libraryFileIdentifier(char* text) = 0;
};

} // namespace velto
