/*
 * Maps a float position of a program's parameter area, or a parameter index of the state zone, to
 * the float that stores it. floatAt picks the header, layer, keyboard or global range from the
 * pinned layout offsets, while zoneParameter maps each zone index to its field by name. The const
 * overloads forward to the mutable ones and hand the pointer back as const.
 */
#include "params/program_record.h"

namespace velto
{

float* floatAt(ParamProgramme_2_0& program, int position) noexcept
{
    if (position == 0)
        return &program.generalOn;
    if (position >= kFirstLayerFloat && position < kFirstKeyboardFloat)
    {
        // Example: position 222 gives offset 221, so layer 1 (221 / 216), field 5 (221 % 216).
        const int offset = position - kFirstLayerFloat;
        return &program.layers[offset / kLayerFieldCount].Valeurs[offset % kLayerFieldCount];
    }
    if (position >= kFirstKeyboardFloat && position < kFirstGlobalFloat)
    {
        const int offset = position - kFirstKeyboardFloat;
        return &program.keyboard[offset / kKeyboardEntryCount].Entrees[offset % kKeyboardEntryCount];
    }
    if (position >= kFirstGlobalFloat && position < kParameterAreaFloats)
        return &program.global[position - kFirstGlobalFloat];
    // Negative positions and positions from 1956 on address nothing.
    return nullptr;
}

const float* floatAt(const ParamProgramme_2_0& program, int position) noexcept
{
    return floatAt(const_cast<ParamProgramme_2_0&>(program), position);
}

float* zoneParameter(ZoneChunk_2_0& zone, int index) noexcept
{
    // The zone's fields are not in index order (320 lies after 321), so each index is mapped by
    // field name rather than by offset.
    switch (index)
    {
    case 318:
        return &zone.selector;
    case 319:
        return &zone.sustainPedal;
    case 320:
        return &zone.choixTailleGui;
    case 321:
        return &zone.incrWheel;
    case 322:
        return &zone.layerLocked;
    case 323:
        return &zone.guiFollowPreset;
    case 324:
        return &zone.outputLevelFollowPreset;
    case 325:
        return &zone.popUpActive;
    case 326:
        return &zone.popUpSwitchActive;
    case 327:
        return &zone.nomPopUpActive;
    case 328:
        return &zone.freqAsBpm;
    case 329:
        return &zone.rafraichissementVumetre;
    case 330:
        return &zone.choixGroupe1;
    case 331:
        return &zone.choixGroupe2;
    case 332:
        return &zone.choixKnobGui;
    case 508:
        return &zone.overdrive;
    default:
        return nullptr;
    }
}

const float* zoneParameter(const ZoneChunk_2_0& zone, int index) noexcept
{
    return zoneParameter(const_cast<ZoneChunk_2_0&>(zone), index);
}

} // namespace velto
