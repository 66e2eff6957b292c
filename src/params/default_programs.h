// DefaultPrograms — the default-value table (a whole program record) from which the init program is
// made, with the init program itself, the default information blocks, the whole-state reset and the
// defaults by parameter index. The plug-in object owns one and hands it the state zone it works on;
// writing the user default-program file after SetValeurDefaut and MiseAJourTableValeurDefaut is the
// caller's part.
#pragma once

#include "params/param_context.h"
#include "params/program_record.h"

namespace velto
{

class DefaultPrograms
{
public:
    DefaultPrograms() = default;

    ParamProgramme_2_0 ProgrammeDefaut{}; // the table; the user default-program file reads into it
    float ChoixGroupeDefaut1 = 0.0f;      // grouping of the first program preset menu (parameter 330)
    float ChoixGroupeDefaut2 = 0.0f;      // grouping of the second program preset menu (parameter 331)

    /// Fills the table with the built-in defaults (keyboard block 0, layers 0 to 7, header, globals,
    /// step arrays). [control]
    void InitValeurDefaut() noexcept;
    /// Built-in defaults of one keyboard block; a block outside the record changes nothing. [control]
    void InitValeurDefautKeyboard(int block) noexcept;
    /// Built-in defaults of one layer of the table; a layer outside 0 to 7 changes nothing. [control]
    void InitValeurDefautLayer(int layer) noexcept;

    /// Makes the current program of the zone (A or B by the selector) the init program and names it
    /// "Velto" + six-digit instance number + "A" or "B". [control]
    void PresetDefault(ZoneChunk_2_0& zone, const ParamContext& context) const noexcept;
    /// Names a program as the init program of slot (kProgramA or kProgramB) is named: "Velto", the instance
    /// number in six digits at least, "A" or "B", and the terminator; the rest of the field keeps its bytes.
    /// Written by hand, without the C-locale formatting: the audio thread names the programs that it
    /// takes from the program memory. [any]
    static void nameNewProgram(ParamProgramme_2_0& program, int slot, int instance) noexcept;
    /// Copies the table into program, then the step arrays into the zone's current program. [control]
    void PresetDefaultZone(ZoneChunk_2_0& zone, ParamProgramme_2_0* program,
                           const ParamContext& context) const noexcept;
    /// Copies the first 184 values of layer n of the table into layer. [control]
    void PresetDefaultLayer(Layer_1_0* layer, int n) const noexcept;
    /// Copies the step arrays of the table into the zone's current program. [control]
    void DefaultSequencer(ZoneChunk_2_0& zone) const noexcept;
    /// Default information blocks of program A (slot 0) or B (slot 1). [control]
    static void InitDefautInfo(ZoneChunk_2_0& zone, int slot, const ParamContext& context) noexcept;
    /// Resets programs A and B of the zone to the init program; a non-zero tuneFlag also sets both
    /// GLOBAL_TUNE values to 0.5. Leaves program A selected. [control]
    void InitTotalePresetDefault(ZoneChunk_2_0& zone, int tuneFlag, const ParamContext& context) noexcept;

    /// The table's default of a parameter index; 0 for an index with no field. Per-layer values come
    /// from layer numLayerCourant (the performance group from layer numClavierCourant), keyboard values
    /// from block numClavierCourant; a layer or block outside the record gives 0. [control]
    float GetValeurDefaut(int index, int numLayerCourant, int numClavierCourant) const noexcept;
    /// Stores a default by parameter index, unchanged; nothing for an index with no field. [control]
    void SetValeurDefaut(int index, float value, int numLayerCourant, int numClavierCourant) noexcept;
    /// Copies the zone's current program (and the grouping options 330 and 331) into the table. [control]
    void MiseAJourTableValeurDefaut(const ZoneChunk_2_0& zone) noexcept;
};

} // namespace velto
