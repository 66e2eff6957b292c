// PresetBody — the preset body file: a program or a sequencer pattern written as "!key#layer#value#" lines
// and read back through the parameter key table. The plug-in's body callbacks call these with the program
// that the current library type addresses.
#pragma once

#include "params/param_context.h"
#include "params/program_record.h"

#include <cstdio>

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

    /// Reads a body into a program until the end of the file (or a read error). Only the values the
    /// file names change. [control]
    static void LectureParametreGen(FILE* file, ParamProgramme_2_0& program, const ParamContext& context);
    static void LectureParametreSequencer(FILE* file, ParamProgramme_2_0& program,
                                          const ParamContext& context);
    /// Reads and stores the values of one entry whose key has been read. [control]
    static void GestionLectureFileParametre(int version, const char* key, ParamProgramme_2_0& program,
                                            FILE* file, const ParamContext& context);

    /// A preset-writing entry of the plug-in that nothing calls; it writes nothing. [control]
    static int EcriturePreset(int, int) { return 0; }
};

} // namespace velto
