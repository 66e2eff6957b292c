// PresetBody — the preset body file: a program or a sequencer pattern written as "!key#layer#value#" lines
// and read back through the parameter key table. The plug-in's body callbacks call these with the program
// that the current library type addresses.
#pragma once

#include "params/param_context.h"
#include "params/param_keys.h"
#include "params/program_record.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace velto
{

class PresetBody
{
public:
    static constexpr float kVersion = 2.0f;
    static constexpr int kSequencerBlockIndex = 435; // entry that writes the sequencer information block

    /// Writes a program body: version line, per-layer lines, keyboard-block lines, global lines and the
    /// sequencer information block. [control]
    static void EcritureParametresGen(FILE* file, const ParamProgramme_2_0& program);
    /// Writes a pattern body: version line and five lines for each of the 16 steps. [control]
    static void EcritureParametresSequencer(FILE* file, const ParamProgramme_2_0& program);
    /// Writes one entry: kind 1 a number line, kind 2 a text line (text), kind 3 with index 435 the
    /// sequencer information block of the program; nothing otherwise. [control]
    static void GestionFileParametre(const ParamProgramme_2_0& program, int kind, int index, const char* key,
                                     float value, int layerField, const char* text, FILE* file);

    /// What a body stores, read from its file once: the entries that a read takes, in the file's order.
    /// Stored into a program they write the same bytes whatever the program held, so one read serves
    /// any number of programs (the program memory's capture stores one read into several). [control]
    class Entries
    {
    public:
        /// Reads a body until the end of the file (or a read error).
        static Entries read(FILE* file);
        /// Stores the entries into program: only the values the file names change.
        void applyTo(ParamProgramme_2_0& program, const ParamContext& context) const;

    private:
        friend class PresetBody;
        enum class Kind : uint8_t
        {
            Value,           // a number under a key of the table, into layer or block `place`
            ChordText,       // the chord text of keyboard block `place`
            PatternNumber,   // NUM_PRESET_SEQUENCER = place
            PatternText,     // text `field` of the sequencer information block (names, then dates)
            PatternIdentity, // the sequencer information block's identifier = place
        };
        struct Entry
        {
            Kind kind;
            uint8_t field;
            int32_t place;
            float value;
            const ParamKey* key;
            uint32_t text; // where the text starts in texts_
        };
        void addText(Kind kind, int32_t place, uint8_t field, const char* text);
        /// Reads the layer and the number of an entry under key (null: a key the table does not know).
        void readValue(const ParamKey* key, FILE* file);

        std::vector<Entry> entries_;
        std::string texts_;                 // every text, each with its terminator
        const ParamKey* lastKey_ = nullptr; // while reading: the key of the last entry read as a value
    };

    /// Reads a body into a program until the end of the file (or a read error). Only the values the
    /// file names change. [control]
    static void LectureParametreGen(FILE* file, ParamProgramme_2_0& program, const ParamContext& context);
    static void LectureParametreSequencer(FILE* file, ParamProgramme_2_0& program,
                                          const ParamContext& context);
    /// Reads one entry whose key has been read, and keeps what it stores in entries. [control]
    static void GestionLectureFileParametre(int version, const char* key, Entries& entries, FILE* file);

    /// A preset-writing entry of the plug-in that nothing calls; it writes nothing. [control]
    static int EcriturePreset(int, int) { return 0; }
};

} // namespace velto
