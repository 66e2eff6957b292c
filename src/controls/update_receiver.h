// CReceptionMiseAJourComposant — the second base of every control of the library: the plug-in's updates of
// a parameter reach the controls registered under its index through these operations. The control factory
// knows a control only by this part. [control]
#pragma once

#include <cstdint>

namespace velto
{

class CBitmap;

class CReceptionMiseAJourComposant
{
public:
    CReceptionMiseAJourComposant() = default;
    CReceptionMiseAJourComposant(const CReceptionMiseAJourComposant&) {}
    CReceptionMiseAJourComposant& operator=(const CReceptionMiseAJourComposant&) { return *this; }
    virtual ~CReceptionMiseAJourComposant() = default;

    /// Shows the plug-in's value of index and redraws; an update is not an edit (no listener call).
    virtual void MiseAJourComposant(int32_t index, float value) = 0;
    virtual void MiseAJourMenuSousMenu(int32_t index, float entry, float subEntry);
    virtual void MiseAJourMenuSousMenu2(int32_t index, float entry, float subEntry, float subSubEntry);
    virtual void MiseAJourEnableMenu(float entry, int32_t enable);
    /// Switches to background picture type (0 the normal one) and redraws.
    virtual void ChangementTypeComposant(int32_t index, long type);
    /// 1 puts the control back into its container, 0 takes it out.
    virtual void AddRemoveComposant(int32_t index, int32_t present);
    virtual void MiseAJourClavier(int32_t index, int32_t note, int32_t state);
    virtual void MiseAJourLimiteClavier(int32_t index, int32_t lowNote, int32_t highNote);
    /// The tag of the control (or of its part) under the window point, else -1.
    virtual int32_t GetIndexVST(int32_t x, int32_t y);
    virtual CBitmap* GetBackground();
    virtual int32_t GetTagVST();
    virtual const char* GetItemName(int32_t n);
    virtual void setMouseActive(int32_t index, int32_t active);
    /// The centre (container coordinates) and half sizes of the active zone when the window point lies on
    /// the control; -1 in all four otherwise.
    virtual void getCentreTaille(int32_t index, int32_t x, int32_t y, int32_t* centreX, int32_t* centreY,
                                 int32_t* halfWidth, int32_t* halfHeight);
};

} // namespace velto
