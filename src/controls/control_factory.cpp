/*
 * Routes plug-in parameter updates to the control receivers registered for them, and serves skin
 * records on demand. A multimap from parameter index to raw receiver pointer holds the
 * registrations. Each update method uses broadcast to find the range for its index and call the
 * matching receiver method on each entry, in registration order. Hit testing walks the whole
 * registry. Record getters fill a kind's list through its virtual creator on first need, then
 * index it with a bounds check. The registry calls through its stored pointers, so a receiver must
 * be removed before it is destroyed.
 */
#include "controls/control_factory.h"

#include "controls/dual_knob.h"
#include "platform/gui/frame.h"

namespace velto
{

// proxy_ stays null until setInterfaceEffetVst is called. frame_ is only stored: it is not owned
// and not checked for null here.
CInterfaceComposantGraphique::CInterfaceComposantGraphique(CFrame* frame) : frame_(frame) {}

void CInterfaceComposantGraphique::addParameterListener(int32_t index, CReceptionMiseAJourComposant* receiver)
{
    // Multimap emplace places the new entry after existing entries with the same key, which gives
    // broadcast its registration order. Duplicates are allowed: registering the same receiver
    // twice under one index makes it receive every update twice.
    registry_.emplace(index, receiver);
}

void CInterfaceComposantGraphique::removeParameterListener(int32_t index,
                                                           CReceptionMiseAJourComposant* receiver)
{
    // Only this index's entries are scanned. erase returns the following iterator and leaves last
    // valid, so one pass removes every matching pair. Removing a pair that was never added does
    // nothing.
    auto [first, last] = registry_.equal_range(index);
    while (first != last)
    {
        if (first->second == receiver)
            first = registry_.erase(first);
        else
            ++first;
    }
}

// An index with no receivers is an empty range, so the operation is never called and the update is
// dropped.
template <typename Operation> void CInterfaceComposantGraphique::broadcast(int32_t index, Operation operation)
{
    auto [first, last] = registry_.equal_range(index);
    for (; first != last; ++first)
        operation(first->second);
}

const char* CInterfaceComposantGraphique::getCurrentItem(int32_t index)
{
    auto [first, last] = registry_.equal_range(index);
    for (; first != last; ++first)
        if (const char* item = first->second->GetItemName(index))
            return item;
    // nullptr comes back both when the index has no receivers and when each of them answers null;
    // callers cannot tell these cases apart.
    return nullptr;
}

void CInterfaceComposantGraphique::MiseAjourComposantGraphique(int32_t index, float value)
{
    // The lambdas capture the arguments by reference. This works only because broadcast runs them
    // before this method returns.
    broadcast(index, [&](CReceptionMiseAJourComposant* r) { r->MiseAJourComposant(index, value); });
}

void CInterfaceComposantGraphique::ChangementTypeComposantGraphique(int32_t index, long type)
{
    broadcast(index, [&](CReceptionMiseAJourComposant* r) { r->ChangementTypeComposant(index, type); });
}

void CInterfaceComposantGraphique::AddRemoveComposant(int32_t index, int32_t present)
{
    broadcast(index, [&](CReceptionMiseAJourComposant* r) { r->AddRemoveComposant(index, present); });
}

void CInterfaceComposantGraphique::MiseAJourClavier(int32_t index, int32_t note, int32_t state)
{
    broadcast(index, [&](CReceptionMiseAJourComposant* r) { r->MiseAJourClavier(index, note, state); });
}

void CInterfaceComposantGraphique::MiseAJourLimiteClavier(int32_t index, int32_t lowNote, int32_t highNote)
{
    broadcast(index,
              [&](CReceptionMiseAJourComposant* r) { r->MiseAJourLimiteClavier(index, lowNote, highNote); });
}

void CInterfaceComposantGraphique::MiseAJourMenuSousMenu(int32_t index, float entry, float subEntry)
{
    broadcast(index,
              [&](CReceptionMiseAJourComposant* r) { r->MiseAJourMenuSousMenu(index, entry, subEntry); });
}

void CInterfaceComposantGraphique::MiseAJourMenuSousMenu2(int32_t index, float entry, float subEntry,
                                                          float subSubEntry)
{
    broadcast(index, [&](CReceptionMiseAJourComposant* r)
              { r->MiseAJourMenuSousMenu2(index, entry, subEntry, subSubEntry); });
}

void CInterfaceComposantGraphique::MiseAJourEnableMenu(int32_t index, float entry, int32_t enable)
{
    broadcast(index, [&](CReceptionMiseAJourComposant* r) { r->MiseAJourEnableMenu(entry, enable); });
}

int32_t CInterfaceComposantGraphique::GetIndexVST(int32_t x, int32_t y)
{
    // Walks the whole registry rather than one index: ascending by index, then registration order
    // within an index. A receiver registered under two indices is asked twice. Example: if
    // receivers under 3 and 7 both cover the point, the tag from the one under 3 is returned.
    for (const auto& [index, receiver] : registry_)
    {
        const int32_t tag = receiver->GetIndexVST(x, y);
        if (tag != -1)
            return tag;
    }
    return -1;
}

// The point arguments are unused; the answer depends only on the view.
int32_t CInterfaceComposantGraphique::GetViewIndexVST(CView* view, int32_t, int32_t)
{
    if (!view->getMouseEnabled() || !view->getControl())
        return -1;
    // Only the factory's builders set the control mark, and only on controls.
    auto* control = static_cast<CControl*>(view);
    // A control without a listener reports -1 even when it takes the mouse, so it stays out of hit
    // testing.
    if (!control->getListener())
        return -1;
    // The dual knob answers the part under the pointer.
    if (auto* dual = dynamic_cast<CBoutonRotatifDouble*>(control))
        return dual->getTag();
    return control->getTag();
}

void CInterfaceComposantGraphique::GetViewPositionActive(int32_t index, int32_t x, int32_t y,
                                                         int32_t* centreX, int32_t* centreY,
                                                         int32_t* halfWidth, int32_t* halfHeight)
{
    // The same four output pointers go to every receiver in turn, so each receiver overwrites what
    // the previous one wrote.
    broadcast(index, [&](CReceptionMiseAJourComposant* r)
              { r->getCentreTaille(index, x, y, centreX, centreY, halfWidth, halfHeight); });
}

void CInterfaceComposantGraphique::SetMouseComposantGraphique(int32_t index, int32_t active)
{
    // active is forwarded as is, with no range check.
    broadcast(index, [&](CReceptionMiseAJourComposant* r) { r->setMouseActive(index, active); });
}

template <typename Record>
Record* CInterfaceComposantGraphique::record(std::vector<Record>& list,
                                             void (CInterfaceComposantGraphique::*create)(), int32_t n)
{
    // create points to a virtual member, so the call reaches the skin table's override. A creator
    // that appends nothing leaves the list empty, and every later request calls it again.
    if (list.empty())
        (this->*create)();
    // Example: with 4 records, n = 3 gives &list[3], while n = 4 or n = -1 gives nullptr.
    if (n < 0 || static_cast<std::size_t>(n) >= list.size())
        return nullptr;
    // The pointer stays valid only while the list is not resized, because a vector reallocation
    // moves its records.
    return &list[static_cast<std::size_t>(n)];
}

CTypeBoutonLineaire* CInterfaceComposantGraphique::GetTypeBoutonLineaire(int32_t n)
{
    // Each getter pairs a list with the creator of the same kind. A mismatched pair would fill one
    // list and read another, so keep the pairs aligned when adding a kind.
    return record(ListeTypeBoutonLineaire, &CInterfaceComposantGraphique::CreationTypeBoutonLineaire, n);
}

CTypeBoutonRotatif* CInterfaceComposantGraphique::GetTypeBoutonRotatif(int32_t n)
{
    return record(ListeTypeBoutonRotatif, &CInterfaceComposantGraphique::CreationTypeBoutonRotatif, n);
}

CTypeBoutonRotatifDouble* CInterfaceComposantGraphique::GetTypeBoutonRotatifDouble(int32_t n)
{
    return record(ListeTypeBoutonRotatifDouble,
                  &CInterfaceComposantGraphique::CreationTypeBoutonRotatifDouble, n);
}

CTypeBoutonText* CInterfaceComposantGraphique::GetTypeBoutonText(int32_t n)
{
    return record(ListeTypeBoutonText, &CInterfaceComposantGraphique::CreationTypeBoutonText, n);
}

CTypeSwitch* CInterfaceComposantGraphique::GetTypeSwitch(int32_t n)
{
    return record(ListeTypeSwitch, &CInterfaceComposantGraphique::CreationTypeSwitch, n);
}

CTypeSwitchXPos* CInterfaceComposantGraphique::GetTypeSwitchXPos(int32_t n)
{
    return record(ListeTypeSwitchXPos, &CInterfaceComposantGraphique::CreationTypeSwitchXPos, n);
}

CTypeLed* CInterfaceComposantGraphique::GetTypeLed(int32_t n)
{
    return record(ListeTypeLed, &CInterfaceComposantGraphique::CreationTypeLed, n);
}

CTypeKick* CInterfaceComposantGraphique::GetTypeKick(int32_t n)
{
    return record(ListeTypeKick, &CInterfaceComposantGraphique::CreationTypeKick, n);
}

CTypeComposant2D* CInterfaceComposantGraphique::GetTypeComposant2D(int32_t n)
{
    return record(ListeTypeComposant2D, &CInterfaceComposantGraphique::CreationTypeComposant2D, n);
}

CTypeAffichageCourbe* CInterfaceComposantGraphique::GetTypeAffichageCourbe(int32_t n)
{
    return record(ListeTypeAffichageCourbe, &CInterfaceComposantGraphique::CreationTypeAffichageCourbe, n);
}

CTypeAffichageNivComp* CInterfaceComposantGraphique::GetTypeAffichageNivComp(int32_t n)
{
    return record(ListeTypeAffichageNivComp, &CInterfaceComposantGraphique::CreationTypeAffichageNivComp, n);
}

CTypeAffichageGrid* CInterfaceComposantGraphique::GetTypeAffichageGrid(int32_t n)
{
    return record(ListeTypeAffichageGrid, &CInterfaceComposantGraphique::CreationTypeAffichageGrid, n);
}

CTypeAffichageStepSeq* CInterfaceComposantGraphique::GetTypeAffichageStepSeq(int32_t n)
{
    return record(ListeTypeAffichageStepSeq, &CInterfaceComposantGraphique::CreationTypeAffichageStepSeq, n);
}

CTypeChoix* CInterfaceComposantGraphique::GetTypeChoix(int32_t n)
{
    return record(ListeTypeChoix, &CInterfaceComposantGraphique::CreationTypeChoix, n);
}

CTypeAfficheTexte* CInterfaceComposantGraphique::GetTypeAfficheTexte(int32_t n)
{
    return record(ListeTypeAfficheTexte, &CInterfaceComposantGraphique::CreationTypeAfficheTexte, n);
}

CTypePopUp* CInterfaceComposantGraphique::GetTypePopUp(int32_t n)
{
    return record(ListeTypePopUp, &CInterfaceComposantGraphique::CreationTypePopUp, n);
}

CTypeAnimation* CInterfaceComposantGraphique::GetTypeAnimation(int32_t n)
{
    return record(ListeTypeAnimation, &CInterfaceComposantGraphique::CreationTypeAnimation, n);
}

CTypeClavier* CInterfaceComposantGraphique::GetTypeClavier(int32_t n)
{
    // GetTypeClavier and GetTypeClavierNouveau use separate lists and creators, so filling one
    // never fills the other.
    return record(ListeTypeClavier, &CInterfaceComposantGraphique::CreationTypeClavier, n);
}

CTypeClavierNouveau* CInterfaceComposantGraphique::GetTypeClavierNouveau(int32_t n)
{
    return record(ListeTypeClavierNouveau, &CInterfaceComposantGraphique::CreationTypeClavierNouveau, n);
}

CTypeMatriceSwitch* CInterfaceComposantGraphique::GetTypeMatriceSwitch(int32_t n)
{
    return record(ListeTypeMatriceSwitch, &CInterfaceComposantGraphique::CreationTypeMatriceSwitch, n);
}

CTypeMatriceSwitchNouvelle* CInterfaceComposantGraphique::GetTypeMatriceSwitchNouvelle(int32_t n)
{
    return record(ListeTypeMatriceSwitchNouvelle,
                  &CInterfaceComposantGraphique::CreationTypeMatriceSwitchNouvelle, n);
}

CTypeVuMetre* CInterfaceComposantGraphique::GetTypeVuMetre(int32_t n)
{
    return record(ListeTypeVuMetre, &CInterfaceComposantGraphique::CreationTypeVuMetre, n);
}

CTypeVuMetreMulti* CInterfaceComposantGraphique::GetTypeVuMetreMulti(int32_t n)
{
    return record(ListeTypeVuMetreMulti, &CInterfaceComposantGraphique::CreationTypeVuMetreMulti, n);
}

CTypeVuMetreAiguille* CInterfaceComposantGraphique::GetTypeVuMetreAiguille(int32_t n)
{
    return record(ListeTypeVuMetreAiguille, &CInterfaceComposantGraphique::CreationTypeVuMetreAiguille, n);
}

CTypeAffichageDisplay* CInterfaceComposantGraphique::GetTypeDisplay(int32_t n)
{
    // The record type, list and creator carry different names here (CTypeAffichageDisplay,
    // ListeTypeDisplay, CreationTypeDisplay) but belong to the same kind.
    return record(ListeTypeDisplay, &CInterfaceComposantGraphique::CreationTypeDisplay, n);
}

} // namespace velto
