// NullPlugin — a stand-in of the plug-in's interface that answers 0 (or the empty text) to everything;
// tests derive from it and record what they look at.
#pragma once

#include "controls/fonctions_vst.h"

namespace velto::test
{

// Each member overrides the interface with a body that ignores its arguments: getters answer 0,
// the empty string or a null pointer, and setters and notifications do nothing, so a derived class
// overrides only the calls it records or must answer.
class NullPlugin : public CVeltoFonctions
{
public:
    // The text answers return string literals, which have static storage, so a caller may keep the
    // pointer after the call returns.
    const char* ParamToUnit(int32_t) override { return ""; }
    const char* ParamName(int32_t, int32_t) override { return ""; }
    const char* ParamToValue(int32_t) override { return ""; }
    int32_t GetTypeRaccourcis() override { return 0; }
    // GetValeurDefaut and SetValeurDefaut share no state here: a default that is set still reads
    // back as 0 unless a derived class overrides both.
    float GetValeurDefaut(int32_t) override { return 0; }
    void SetValeurDefaut(int32_t, float) override {}
    float RetourneIncrementMolette() override { return 0; }
    void IndiqueBoutons(int32_t, int32_t) override {}
    // A value passed to setParameter or setParameterAutomated is not remembered, and getParameter
    // answers 0 for every index; to read back what was sent, a derived class overrides these
    // together.
    float getParameter(int32_t) override { return 0; }
    void setParameter(int32_t, float) override {}
    void setParameterAutomated(int32_t, float) override {}
    // The begin and end of an edit are dropped, so nothing here checks that they pair up; counting
    // them is left to a derived class.
    void controlBeginEditVST(int32_t) override {}
    void controlEndEditVST(int32_t) override {}
    void SetProgramEnCours(int32_t) override {}
    int32_t RetourneModeDualKnob() override { return 0; }
    int32_t RetourneIndexEnCours() override { return 0; }
    // LED state works like parameter values: SetEtatLed keeps nothing and GetEtatLed answers 0 for
    // any index.
    float GetEtatLed(int32_t) override { return 0; }
    void SetEtatLed(int32_t, float) override {}
    int32_t GetNbrVoiesEntreeSortie(int32_t) override { return 0; }
    // TraitEvenement answers 0 for any event, whatever its five arguments.
    int32_t TraitEvenement(int32_t, int32_t, int32_t, int32_t, int32_t) override { return 0; }
    void MiseAJourTableValeurDefaut(int32_t) override {}
    int32_t GetTypeComposantGraphique(int32_t) override { return 0; }
    // The matrix calls neither read nor write the float buffer, so after GetMatriceFloat the
    // caller's array still holds what it held before.
    void SetMatriceFloatFromGUI(int32_t, float*, int32_t) override {}
    void GetMatriceFloat(int32_t, float*, int32_t) override {}
    void SetMatriceElementFromGUI(int32_t, float, int32_t, int32_t, int32_t) override {}
    void IdleFunction() override {}
    // The preset-store queries from here on all answer 0, counts included, so a caller that
    // iterates groups, sub-groups or presets up to these counts finds none; char* buffers passed
    // in are left unwritten.
    int RetourneUseFactory(int, int) override { return 0; }
    int ChangementUsine(int, int) override { return 0; }
    int RetourneTriCourant(int, int) override { return 0; }
    int RetourneGroupeCourant(int, int) override { return 0; }
    int RetourneUsineCourant(int) override { return 0; }
    int RetournePresetCourant(int) override { return 0; }
    int RetourneNombreGroupe(int, int, int) override { return 0; }
    int RetourneNombreSousGroupe(int, int, int) override { return 0; }
    int RetourneNombrePreset(int, int, int, int) override { return 0; }
    int RetourneNomPreset(int, char*, char*, char*, int, int, int) override { return 0; }
    int RetourneNomGroupe(int, char*, char*, int, int) override { return 0; }
    // This returns a null pointer, not the empty string that ParamToUnit and the other text
    // answers give, so a caller that reads the name gets null here.
    const char* RetourneNomPresetListSelect(int, int) override { return nullptr; }
    int RetourneNumPresetListSelect(int, int) override { return 0; }
    // The result is a null pointer, and none of the six int* out-arguments is written.
    int* getListChampEnable(int, int, int*, int*, int*, int*, int*, int*) override { return nullptr; }
    int EffaceChamp(int, int, int*, int*, int*, int*, int*, int*, char*, int) override { return 0; }
    int ChangeNomChamp(int, char*, char*, char*, char*, char*, char*, char*, int, int) override { return 0; }
    int RenameChamp(int, int, int*, int*, int*, int*, int*, int*, char*, char*, int) override { return 0; }
    int RetourneIndexChampCourant(int, int, int) override { return 0; }
    int RetourneNbrListePresetSelect(int, int*, int*, int*, int*, int*, int*) override { return 0; }
    int ExportSelectedItem(int, char*, char*, int, int*, int*, int*, int*, int*, int*, int*, int) override
    {
        return 0;
    }
    int DuplicatePreset(int, int) override { return 0; }
    int PlaySample(int) override { return 0; }
    int RetourneNbrListeChamp(int, int) override { return 0; }
    int RetourneNomListeChamp(int, int, char*, int) override { return 0; }
    int NouveauPreset(int, int) override { return 0; }
    int EffacePreset(int, int, int, int) override { return 0; }
    int EffaceBanque(int, int) override { return 0; }
    int ChangeAllNomGroupe(int, char*) override { return 0; }
    int ChangeNomPreset(int, char*) override { return 0; }
    int LecturePresetMaj(int, int) override { return 0; }
    int ChangePreset(int) override { return 0; }
    void ChangeGroupePreset(int32_t, int32_t, int32_t) override {}
    int ImportBanque(char*) override { return 0; }
    int ExportBanque(char*, char*) override { return 0; }
    int ExportPreset(char*, char*) override { return 0; }
    int InitImageDisqueRecherchePreset() override { return 0; }
    int ChangeNomBanque(int, char*) override { return 0; }
    int ChangeNomAuteur(int, char*) override { return 0; }
    int ChangeNomProjet(int, char*) override { return 0; }
    int ChangeNomGenre(int, char*) override { return 0; }
    int ChangeNomType(int, char*) override { return 0; }
    int ChangeNomFeeling(int, char*) override { return 0; }
    // No parameter is reported as MIDI-assignable, GetControlMidi answers 0 for any pair, and the
    // learn calls change nothing.
    int32_t TestParametreMidifiable(int32_t) override { return 0; }
    int32_t GetControlMidi(int32_t, int32_t) override { return 0; }
    void SetControlMidi(int32_t, int32_t, int32_t) override {}
    void ApprentissageControlMIDI(int32_t, int32_t) override {}
    void setMIDI_Index(int32_t) override {}
    void ArretApprentissageControlMIDI() override {}
    // The options and default-file calls touch no file and report 0.
    int32_t EcritureOptions() override { return 0; }
    int32_t LectureOptions() override { return 0; }
    void setParameterAutomatedTexte(int32_t, char*) override {}
    int32_t LectureFichierDefaut() override { return 0; }
    void EcritureFichierDefaut() override {}
    int ChangeGroupePresetSequencer(int, int, int) override { return 0; }
    int ExportSequencer(char*, char*) override { return 0; }
    int ImportSequencer(char*) override { return 0; }
    int32_t RetournememoInterdite() override { return 0; }
    // The install path is the empty string, never a null pointer.
    const char* GetPtInstall() override { return ""; }
};

} // namespace velto::test
