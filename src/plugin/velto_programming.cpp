// CVelto — the engine programming of one parameter index: the dispatch over the programming groups, each of
// which reads the stored values of the current program and calls the engine's setters.
#include "plugin/velto.h"

#include "controls/parameter_indices.h"

namespace velto
{
namespace
{

// Indices that program nothing: the LFO width fields, the description and settings selectors, the manual
// start and stop requests (host-time handling serves them), options without an engine part, the editor's
// own indices and one spare layer value.
bool programsNothing(int32_t index)
{
    switch (index)
    {
    case 34:
    case 38:
    case 42:
    case 183:
    case 184:
    case 185:
    case kParamManualStart:
    case kParamManualStop:
    case 225:
    case 226:
    case 234:
    case kParamKeyboardDisplay:
    case kParamSelector:
    case kParamSustainPedal:
    case kParamWheelOption:
    case 322:
    case kParamPopUpOn:
    case kParamPopUpOver:
    case kParamPopUpName:
    case kParamGuiUpdate:
    case 499:
        return true;
    default:
        return kEditorOwnIndices.contains(index);
    }
}

} // namespace

void CVelto::ProgLibrairieParametre(int32_t index, float value, bool fromEditor)
{
    if (index < 0 || index > kLastProgrammedIndex || programsNothing(index) || !ZoneChunk)
        return;
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
    ParamProgramme_2_0& program = currentProgram(*ZoneChunk);
    // Every other index belongs to exactly one group. The groups read the stored values, which the store
    // has just written; only the tap-tempo button reads the value passed.
    if (programOscillators(index, program, fromEditor) || programFilters(index, program) ||
        programEnvelopes(index, program) || programModulation(index, program) ||
        programKeyboard(index, value, program, fromEditor))
        return;
    programEffects(index, program, fromEditor);
}

} // namespace velto
