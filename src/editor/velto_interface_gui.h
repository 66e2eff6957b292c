// CVeltoInterfaceGUI — the product's skin table: the control factory of one editor window, filled with the
// records of every control kind the editor builds, for the skin and knob set that the editor gives it when
// its window opens. Each kind's list is built at the first request for that kind, with its pictures from the
// bitmap cache, and never changes afterwards. Lives from the window's open to its close. [control]
#pragma once

#include "controls/control_factory.h"
#include "editor/skin_table.h"

#include <cstdint>

namespace velto
{

class CFrame;

class CVeltoInterfaceGUI : public CInterfaceComposantGraphique
{
public:
    /// Full flag 0, knob and background choices 0, scale 1.0 until setTypeGUI.
    explicit CVeltoInterfaceGUI(CFrame* frame);
    ~CVeltoInterfaceGUI() override = default;

    /// Stores the skin settings; lists that already exist keep the pictures they were built with.
    void setTypeGUI(int32_t fullFlag, int32_t knobChoice, int32_t backgroundChoice, double scaleFactor)
    {
        skins_.setTypeGUI(fullFlag, knobChoice, backgroundChoice, scaleFactor);
    }
    int32_t gestionFullReduced(int32_t id) const { return skins_.gestionFullReduced(id); }
    int32_t gestionKnobReduced(int32_t id) const { return skins_.gestionKnobReduced(id); }
    int32_t gestionFondReduced(int32_t id) const { return skins_.gestionFondReduced(id); }
    static int32_t TraiteFactor(int32_t a) { return SkinTable::TraiteFactor(a); }

    void CreationTypeBoutonLineaire() override { skins_.appendRecords(ListeTypeBoutonLineaire); }
    void CreationTypeBoutonRotatif() override { skins_.appendRecords(ListeTypeBoutonRotatif); }
    void CreationTypeBoutonRotatifDouble() override { skins_.appendRecords(ListeTypeBoutonRotatifDouble); }
    void CreationTypeSwitch() override { skins_.appendRecords(ListeTypeSwitch); }
    void CreationTypeSwitchXPos() override { skins_.appendRecords(ListeTypeSwitchXPos); }
    void CreationTypeLed() override { skins_.appendRecords(ListeTypeLed); }
    void CreationTypeKick() override { skins_.appendRecords(ListeTypeKick); }
    void CreationTypeComposant2D() override { skins_.appendRecords(ListeTypeComposant2D); }
    void CreationTypeAffichageCourbe() override { skins_.appendRecords(ListeTypeAffichageCourbe); }
    void CreationTypeAffichageGrid() override { skins_.appendRecords(ListeTypeAffichageGrid); }
    void CreationTypeChoix() override { skins_.appendRecords(ListeTypeChoix); }
    void CreationTypeAfficheTexte() override { skins_.appendRecords(ListeTypeAfficheTexte); }
    void CreationTypePopUp() override { skins_.appendRecords(ListeTypePopUp); }
    void CreationTypeClavierNouveau() override { skins_.appendRecords(ListeTypeClavierNouveau); }
    /// The older keyboard has no record.
    void CreationTypeClavier() override {}

private:
    SkinTable skins_;
};

} // namespace velto
