/*
 * Default bodies for the optional update operations, so a control overrides only the ones it
 * answers. The notices do nothing, and the queries report no tag (-1) and no bitmap or name
 * (null).
 */
#include "controls/update_receiver.h"

namespace velto
{

void CReceptionMiseAJourComposant::MiseAJourMenuSousMenu(int32_t, float, float) {}

void CReceptionMiseAJourComposant::MiseAJourMenuSousMenu2(int32_t, float, float, float) {}

void CReceptionMiseAJourComposant::MiseAJourEnableMenu(float, int32_t) {}

void CReceptionMiseAJourComposant::ChangementTypeComposant(int32_t, long) {}

void CReceptionMiseAJourComposant::AddRemoveComposant(int32_t, int32_t) {}

void CReceptionMiseAJourComposant::MiseAJourClavier(int32_t, int32_t, int32_t) {}

void CReceptionMiseAJourComposant::MiseAJourLimiteClavier(int32_t, int32_t, int32_t) {}

int32_t CReceptionMiseAJourComposant::GetIndexVST(int32_t, int32_t)
{
    return -1;
}

CBitmap* CReceptionMiseAJourComposant::GetBackground()
{
    return nullptr;
}

int32_t CReceptionMiseAJourComposant::GetTagVST()
{
    return -1;
}

const char* CReceptionMiseAJourComposant::GetItemName(int32_t)
{
    return nullptr;
}

void CReceptionMiseAJourComposant::setMouseActive(int32_t, int32_t) {}

// All four outputs are written unconditionally, so callers must pass valid pointers. -1 in every
// output means the point is not on the control.
void CReceptionMiseAJourComposant::getCentreTaille(int32_t, int32_t, int32_t, int32_t* centreX,
                                                   int32_t* centreY, int32_t* halfWidth, int32_t* halfHeight)
{
    *centreX = -1;
    *centreY = -1;
    *halfWidth = -1;
    *halfHeight = -1;
}

} // namespace velto
