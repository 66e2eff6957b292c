// SkinTable — the product's skin settings and records: the three picture-number mappings (control pictures
// by skin, knob strips by knob set, backgrounds by skin), the keyboard's scaling, and the records of every
// control kind the editor builds, appended to a kind's list in record order with their pictures taken from a
// bitmap source under mapped numbers. The window's skin table hands each of its kinds' lists to it. [control]
#pragma once

#include "controls/control_types.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace velto
{

class SkinTable
{
public:
    /// Answers the bitmap of a mapped picture number, told how many sub-images it stacks; may answer null
    /// or an empty bitmap for a picture that is missing, and the record then has sizes of 0.
    using BitmapSource = std::function<CBitmap*(int32_t id, int32_t subImages)>;

    explicit SkinTable(BitmapSource source);

    /// Stores the settings; lists built before keep the pictures they were built with.
    void setTypeGUI(int32_t fullFlag, int32_t knobChoice, int32_t backgroundChoice, double scaleFactor);

    /// id + 10000 below 8000 with the alternate control set (skins 1 and 2); otherwise id.
    int32_t gestionFullReduced(int32_t id) const;
    /// id + 10000 below 8000 with the alternate knob set; otherwise id.
    int32_t gestionKnobReduced(int32_t id) const;
    /// Below 8000: id + 20000 with background choice 2, id + 10000 with 1; otherwise id.
    int32_t gestionFondReduced(int32_t id) const;
    /// 0.6 + a x 6/7 truncated toward zero: the keyboard's dimensions at the size of its pictures.
    static int32_t TraiteFactor(int32_t a);

    int32_t fullFlag() const { return fullFlag_; }
    int32_t knobChoice() const { return knobChoice_; }
    int32_t backgroundChoice() const { return backgroundChoice_; }
    double scaleFactor() const { return scaleFactor_; }

    // Each appends every record of its kind, in record order.
    void appendRecords(std::vector<CTypeBoutonRotatif>& list) const;
    void appendRecords(std::vector<CTypeBoutonRotatifDouble>& list) const;
    void appendRecords(std::vector<CTypeBoutonLineaire>& list) const;
    void appendRecords(std::vector<CTypePopUp>& list) const;
    void appendRecords(std::vector<CTypeSwitch>& list) const;
    void appendRecords(std::vector<CTypeSwitchXPos>& list) const;
    void appendRecords(std::vector<CTypeKick>& list) const;
    void appendRecords(std::vector<CTypeChoix>& list) const;
    void appendRecords(std::vector<CTypeAfficheTexte>& list) const;
    void appendRecords(std::vector<CTypeClavierNouveau>& list) const;
    void appendRecords(std::vector<CTypeComposant2D>& list) const;
    void appendRecords(std::vector<CTypeAffichageGrid>& list) const;
    void appendRecords(std::vector<CTypeLed>& list) const;
    void appendRecords(std::vector<CTypeAffichageCourbe>& list) const;

private:
    /// The bitmap of a control picture (skin mapping) or of a knob picture (knob-set mapping); null for none.
    CBitmap* controlBitmap(int32_t id, int32_t subImages = 1) const;
    CBitmap* knobBitmap(int32_t id) const;

    BitmapSource source_;
    int32_t fullFlag_ = 0;
    int32_t knobChoice_ = 0;
    int32_t backgroundChoice_ = 0;
    double scaleFactor_ = 1.0; // stored only: pictures are always requested at scale 1
};

} // namespace velto
