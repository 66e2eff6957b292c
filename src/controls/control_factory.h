// CInterfaceComposantGraphique — the control factory of one editor window: the registry that binds parameter
// indices to the update receivers of the controls, one list of skin records per control kind (filled by a
// derived skin table at the first request of the kind), the plug-in proxy every control receives, and the
// builders that make controls from records. Owns no control, proxy or frame. [control]
#pragma once

#include "controls/control_types.h"
#include "controls/update_receiver.h"
#include "platform/gui/geometry.h"

#include <cstdint>
#include <map>
#include <vector>

namespace velto
{

class CAffichageGrid;
class CAfficheTexte;
class CBoutonLineaire;
class CBoutonRotatif;
class CBoutonRotatifDouble;
class CFrame;
class CInterfaceEffetVst;
class CChoix;
class CComposant2D;
class CEditTexte;
class CElementClavierNouveau;
class CKick;
class CPopUp;
class CSwitch;
class CSwitchXPos;
class CView;
class CViewContainer;
class IControlListener;

class CInterfaceComposantGraphique
{
public:
    explicit CInterfaceComposantGraphique(CFrame* frame);
    CInterfaceComposantGraphique(const CInterfaceComposantGraphique&) = delete;
    CInterfaceComposantGraphique& operator=(const CInterfaceComposantGraphique&) = delete;

    void setInterfaceEffetVst(CInterfaceEffetVst* proxy) { proxy_ = proxy; }
    CInterfaceEffetVst* getInterfaceEffetVst() const { return proxy_; }
    CFrame* getFrame() const { return frame_; }

    /// Registers receiver under index, after the receivers already there.
    void addParameterListener(int32_t index, CReceptionMiseAJourComposant* receiver);
    /// Removes every entry of that index and receiver; the others keep their order.
    void removeParameterListener(int32_t index, CReceptionMiseAJourComposant* receiver);

    // Builders: each takes record n of its kind and returns the control it added to container (the frame
    // when container is null), registered under its tag; null, and nothing built, when the kind has no
    // record n. dx, dy: where container lies in the window.
    CBoutonRotatif* InitBoutonRotatif(int64_t x, int64_t y, int64_t tag, int64_t n, int32_t dx, int32_t dy,
                                      IControlListener* listener, CViewContainer* container);
    CBoutonRotatifDouble* InitBoutonRotatifDouble(int64_t x, int64_t y, int64_t tagB, int64_t tagA, int64_t n,
                                                  int32_t dx, int32_t dy, IControlListener* listener,
                                                  CViewContainer* container);
    CBoutonLineaire* InitBoutonLineaire(int64_t x, int64_t y, int64_t tag, int64_t n, int32_t dx, int32_t dy,
                                        IControlListener* listener, CViewContainer* container);
    CSwitch* InitSwitch(int64_t x, int64_t y, int64_t tag, int64_t n, int32_t dx, int32_t dy,
                        IControlListener* listener, CViewContainer* container);
    CSwitchXPos* InitSwitchXPos(int64_t x, int64_t y, int64_t tag, int64_t n, int32_t dx, int32_t dy,
                                IControlListener* listener, CViewContainer* container);
    CKick* InitKick(int64_t x, int64_t y, int32_t popUp, int64_t tag, int64_t n, int32_t dx, int32_t dy,
                    IControlListener* listener, CViewContainer* container);
    CPopUp* InitPopUp(int64_t x, int64_t y, int64_t index, int64_t n, CViewContainer* container);
    CElementClavierNouveau* InitClavierNouveau(int64_t x, int64_t y, int64_t tag, int64_t n,
                                               IControlListener* listener, CViewContainer* container);
    CAffichageGrid* InitAffichageGrid(int64_t x, int64_t y, int64_t tag, int64_t n,
                                      IControlListener* listener, CViewContainer* container);
    CComposant2D* InitComposant2D(int64_t x, int64_t y, int64_t tag, int64_t n, IControlListener* listener,
                                  CViewContainer* container);
    /// count entries from texts, then the menu shows the plug-in's value of tag.
    CChoix* InitChoix(int64_t x, int64_t y, int64_t tag, int64_t n, int64_t count, const char* const* texts,
                      IControlListener* listener, CViewContainer* container);
    CAfficheTexte* InitAfficheTexte(int64_t x, int64_t y, int64_t tag, int64_t n, IControlListener* listener,
                                    CViewContainer* container);
    CEditTexte* InitEditTexte(int64_t x, int64_t y, int64_t tag, int64_t n, IControlListener* listener,
                              CViewContainer* container);

    // Filled by a skin table: each appends the records of its kind in record-number order.
    virtual void CreationTypeBoutonLineaire() {}
    virtual void CreationTypeBoutonText() {}
    virtual void CreationTypeBoutonRotatif() {}
    virtual void CreationTypeBoutonRotatifDouble() {}
    virtual void CreationTypeSwitch() {}
    virtual void CreationTypeSwitchXPos() {}
    virtual void CreationTypeLed() {}
    virtual void CreationTypeKick() {}
    virtual void CreationTypeComposant2D() {}
    virtual void CreationTypeAffichageCourbe() {}
    virtual void CreationTypeAffichageNivComp() {}
    virtual void CreationTypeAffichageGrid() {}
    virtual void CreationTypeAffichageStepSeq() {}
    virtual void CreationTypeChoix() {}
    virtual void CreationTypeAfficheTexte() {}
    virtual void CreationTypePopUp() {}
    virtual void CreationTypeAnimation() {}
    virtual void CreationTypeClavierNouveau() {}
    virtual void CreationTypeClavier() {}
    virtual void CreationTypeMatriceSwitch() {}
    virtual void CreationTypeMatriceSwitchNouvelle() {}
    virtual void CreationTypeVuMetre() {}
    virtual void CreationTypeVuMetreMulti() {}
    virtual void CreationTypeVuMetreAiguille() {}
    virtual void CreationTypeDisplay() {}

    virtual ~CInterfaceComposantGraphique() = default;

    /// The first non-null GetItemName of the receivers under index.
    virtual const char* getCurrentItem(int32_t index);
    virtual void MiseAjourComposantGraphique(int32_t index, float value);
    virtual void ChangementTypeComposantGraphique(int32_t index, long type);
    virtual void AddRemoveComposant(int32_t index, int32_t present);
    virtual void MiseAJourClavier(int32_t index, int32_t note, int32_t state);
    virtual void MiseAJourLimiteClavier(int32_t index, int32_t lowNote, int32_t highNote);
    virtual void MiseAJourMenuSousMenu(int32_t index, float entry, float subEntry);
    virtual void MiseAJourMenuSousMenu2(int32_t index, float entry, float subEntry, float subSubEntry);
    /// The index selects the receivers and is not passed on.
    virtual void MiseAJourEnableMenu(int32_t index, float entry, int32_t enable);
    /// The tag of the control under the window point: the first answer in ascending index order.
    virtual int32_t GetIndexVST(int32_t x, int32_t y);
    /// The tag of view when it is one of the marked controls, takes the mouse and has a listener; else -1.
    virtual int32_t GetViewIndexVST(CView* view, int32_t x, int32_t y);
    /// The receivers' getCentreTaille in order (the last answer remains); untouched outputs with none.
    virtual void GetViewPositionActive(int32_t index, int32_t x, int32_t y, int32_t* centreX,
                                       int32_t* centreY, int32_t* halfWidth, int32_t* halfHeight);
    virtual void SetMouseComposantGraphique(int32_t index, int32_t active);

    // Record n of a kind, its list filled first when empty; null when the list has no record n.
    virtual CTypeBoutonLineaire* GetTypeBoutonLineaire(int32_t n);
    virtual CTypeBoutonRotatif* GetTypeBoutonRotatif(int32_t n);
    virtual CTypeBoutonRotatifDouble* GetTypeBoutonRotatifDouble(int32_t n);
    virtual CTypeBoutonText* GetTypeBoutonText(int32_t n);
    virtual CTypeSwitch* GetTypeSwitch(int32_t n);
    virtual CTypeSwitchXPos* GetTypeSwitchXPos(int32_t n);
    virtual CTypeLed* GetTypeLed(int32_t n);
    virtual CTypeKick* GetTypeKick(int32_t n);
    virtual CTypeComposant2D* GetTypeComposant2D(int32_t n);
    virtual CTypeAffichageCourbe* GetTypeAffichageCourbe(int32_t n);
    virtual CTypeAffichageNivComp* GetTypeAffichageNivComp(int32_t n);
    virtual CTypeAffichageGrid* GetTypeAffichageGrid(int32_t n);
    virtual CTypeAffichageStepSeq* GetTypeAffichageStepSeq(int32_t n);
    virtual CTypeChoix* GetTypeChoix(int32_t n);
    virtual CTypeAfficheTexte* GetTypeAfficheTexte(int32_t n);
    virtual CTypePopUp* GetTypePopUp(int32_t n);
    virtual CTypeAnimation* GetTypeAnimation(int32_t n);
    virtual CTypeClavier* GetTypeClavier(int32_t n);
    virtual CTypeClavierNouveau* GetTypeClavierNouveau(int32_t n);
    virtual CTypeMatriceSwitch* GetTypeMatriceSwitch(int32_t n);
    virtual CTypeMatriceSwitchNouvelle* GetTypeMatriceSwitchNouvelle(int32_t n);
    virtual CTypeVuMetre* GetTypeVuMetre(int32_t n);
    virtual CTypeVuMetreMulti* GetTypeVuMetreMulti(int32_t n);
    virtual CTypeVuMetreAiguille* GetTypeVuMetreAiguille(int32_t n);
    virtual CTypeAffichageDisplay* GetTypeDisplay(int32_t n);

protected:
    // The skin lists, filled by the CreationType operations; never changed once filled, so that controls
    // may keep pointers into them.
    std::vector<CTypeBoutonLineaire> ListeTypeBoutonLineaire;
    std::vector<CTypeBoutonText> ListeTypeBoutonText;
    std::vector<CTypeBoutonRotatif> ListeTypeBoutonRotatif;
    std::vector<CTypeBoutonRotatifDouble> ListeTypeBoutonRotatifDouble;
    std::vector<CTypeSwitch> ListeTypeSwitch;
    std::vector<CTypeSwitchXPos> ListeTypeSwitchXPos;
    std::vector<CTypeLed> ListeTypeLed;
    std::vector<CTypeKick> ListeTypeKick;
    std::vector<CTypeComposant2D> ListeTypeComposant2D;
    std::vector<CTypeAffichageCourbe> ListeTypeAffichageCourbe;
    std::vector<CTypeAffichageNivComp> ListeTypeAffichageNivComp;
    std::vector<CTypeAffichageGrid> ListeTypeAffichageGrid;
    std::vector<CTypeAffichageStepSeq> ListeTypeAffichageStepSeq;
    std::vector<CTypeChoix> ListeTypeChoix;
    std::vector<CTypeAfficheTexte> ListeTypeAfficheTexte;
    std::vector<CTypePopUp> ListeTypePopUp;
    std::vector<CTypeAnimation> ListeTypeAnimation;
    std::vector<CTypeClavierNouveau> ListeTypeClavierNouveau;
    std::vector<CTypeClavier> ListeTypeClavier;
    std::vector<CTypeMatriceSwitch> ListeTypeMatriceSwitch;
    std::vector<CTypeMatriceSwitchNouvelle> ListeTypeMatriceSwitchNouvelle;
    std::vector<CTypeVuMetre> ListeTypeVuMetre;
    std::vector<CTypeVuMetreMulti> ListeTypeVuMetreMulti;
    std::vector<CTypeVuMetreAiguille> ListeTypeVuMetreAiguille;
    std::vector<CTypeAffichageDisplay> ListeTypeDisplay;

private:
    template <typename Record>
    Record* record(std::vector<Record>& list, void (CInterfaceComposantGraphique::*create)(), int32_t n);
    /// Calls operation on every receiver under index, in registration order.
    template <typename Operation> void broadcast(int32_t index, Operation operation);

    std::multimap<int32_t, CReceptionMiseAJourComposant*> registry_; // equal keys keep their insertion order
    CInterfaceEffetVst* proxy_ = nullptr;
    CFrame* frame_;
};

} // namespace velto
