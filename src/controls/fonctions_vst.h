// CFonctionsVST and CVeltoFonctions — the plug-in's interface for its editor and the graphic controls: every
// value, default, display text, mouse report and preset request they make reaches the plug-in through it.
// The plug-in object implements it; the controls and the editor hold only a pointer to it. Header only, so
// that the plug-in and the control library both include it without depending on each other.
// Every operation runs on the editor's thread (the host's user-interface thread). [control]
#pragma once

#include <cstdint>

namespace velto
{

class CFonctionsVST
{
public:
    virtual ~CFonctionsVST() = default;

    /// The unit, name and display text of a parameter, in a plug-in buffer that the next text query
    /// overwrites.
    virtual const char* ParamToUnit(int32_t index) = 0;
    virtual const char* ParamName(int32_t index, int32_t flag) = 0;
    virtual const char* ParamToValue(int32_t index) = 0;
    /// The shortcut scheme of the default-value gestures.
    virtual int32_t GetTypeRaccourcis() = 0;
    virtual float GetValeurDefaut(int32_t index) = 0;
    /// Stores a user default and writes the user default-program file.
    virtual void SetValeurDefaut(int32_t index, float value) = 0;
    virtual float RetourneIncrementMolette() = 0;
    /// The kit's button bits of a press or move over the control of index; 0 at a release.
    virtual void IndiqueBoutons(int32_t buttons, int32_t index) = 0;
    virtual float getParameter(int32_t index) = 0;
    virtual void setParameter(int32_t index, float value) = 0;
    virtual void setParameterAutomated(int32_t index, float value) = 0;
    virtual void controlBeginEditVST(int32_t index) = 0;
    virtual void controlEndEditVST(int32_t index) = 0;
    virtual void SetProgramEnCours(int32_t value) = 0;
    virtual int32_t RetourneModeDualKnob() = 0;
    virtual int32_t RetourneIndexEnCours() = 0;
    virtual float GetEtatLed(int32_t index) = 0;
    virtual void SetEtatLed(int32_t index, float value) = 0;
    virtual int32_t GetNbrVoiesEntreeSortie(int32_t output) = 0;
    virtual int32_t TraitEvenement(int32_t note, int32_t velocity, int32_t channel, int32_t pedal,
                                   int32_t spare) = 0;
    virtual void MiseAJourTableValeurDefaut(int32_t write) = 0;
    virtual int32_t GetTypeComposantGraphique(int32_t index) = 0;
    virtual void SetMatriceFloatFromGUI(int32_t index, float* values, int32_t count) = 0;
    virtual void GetMatriceFloat(int32_t index, float* values, int32_t count) = 0;
    virtual void SetMatriceElementFromGUI(int32_t index, float value, int32_t a, int32_t b, int32_t c) = 0;
    virtual void IdleFunction() = 0;

    // Preset requests: the first argument named type is the library (1 programs, 24 sequencer patterns).
    virtual int RetourneUseFactory(int type, int which) = 0;
    virtual int ChangementUsine(int type, int which) = 0;
    virtual int RetourneTriCourant(int type, int level) = 0;
    virtual int RetourneGroupeCourant(int type, int level) = 0;
    virtual int RetourneUsineCourant(int type) = 0;
    virtual int RetournePresetCourant(int type) = 0;
    virtual int RetourneNombreGroupe(int type, int level, int group) = 0;
    virtual int RetourneNombreSousGroupe(int type, int level, int group) = 0;
    virtual int RetourneNombrePreset(int type, int level, int group7, int group8) = 0;
    virtual int RetourneNomPreset(int type, char* text7, char* text8, char* name, int group7, int group8,
                                  int preset) = 0;
    virtual int RetourneNomGroupe(int type, char* text7, char* text8, int group7, int group8) = 0;
    virtual const char* RetourneNomPresetListSelect(int a, int b) = 0;
    virtual int RetourneNumPresetListSelect(int a, int b) = 0;
    virtual int* getListChampEnable(int a, int b, int* c, int* d, int* e, int* f, int* g, int* h) = 0;
    virtual int EffaceChamp(int a, int b, int* c, int* d, int* e, int* f, int* g, int* h, char* text,
                            int i) = 0;
    virtual int ChangeNomChamp(int a, char* b, char* c, char* d, char* e, char* f, char* g, char* h, int i,
                               int j) = 0;
    virtual int RenameChamp(int a, int b, int* c, int* d, int* e, int* f, int* g, int* h, char* text1,
                            char* text2, int i) = 0;
    virtual int RetourneIndexChampCourant(int a, int b, int c) = 0;
    virtual int RetourneNbrListePresetSelect(int a, int* b, int* c, int* d, int* e, int* f, int* g) = 0;
    virtual int ExportSelectedItem(int a, char* path, char* name, int b, int* c, int* d, int* e, int* f,
                                   int* g, int* h, int* i, int j) = 0;
    virtual int DuplicatePreset(int type, int number) = 0;
    virtual int PlaySample(int number) = 0;
    virtual int RetourneNbrListeChamp(int type, int field) = 0;
    virtual int RetourneNomListeChamp(int type, int field, char* text, int n) = 0;
    virtual int NouveauPreset(int type, int flag) = 0;
    virtual int EffacePreset(int type, int group7, int group8, int preset) = 0;
    virtual int EffaceBanque(int level, int group) = 0;
    virtual int ChangeAllNomGroupe(int level, char* name) = 0;
    virtual int ChangeNomPreset(int type, char* name) = 0;
    virtual int LecturePresetMaj(int type, int number) = 0;
    virtual int ChangePreset(int preset) = 0;
    virtual void ChangeGroupePreset(int32_t group7, int32_t group8, int32_t preset) = 0;
    virtual int ImportBanque(char* path) = 0;
    virtual int ExportBanque(char* path, char* name) = 0;
    virtual int ExportPreset(char* path, char* name) = 0;
    virtual int InitImageDisqueRecherchePreset() = 0;
    virtual int ChangeNomBanque(int type, char* text) = 0;
    virtual int ChangeNomAuteur(int type, char* text) = 0;
    virtual int ChangeNomProjet(int type, char* text) = 0;
    virtual int ChangeNomGenre(int type, char* text) = 0;
    virtual int ChangeNomType(int type, char* text) = 0;
    virtual int ChangeNomFeeling(int type, char* text) = 0;

    // MIDI learning: never offered by this instrument.
    virtual int32_t TestParametreMidifiable(int32_t index) = 0;
    virtual int32_t GetControlMidi(int32_t index, int32_t which) = 0;
    virtual void SetControlMidi(int32_t index, int32_t controller, int32_t channel) = 0;
    virtual void ApprentissageControlMIDI(int32_t index, int32_t which) = 0;
    virtual void setMIDI_Index(int32_t index) = 0;
    virtual void ArretApprentissageControlMIDI() = 0;
};

/// The product's extension that the editor's bridge forwards to.
class CVeltoFonctions : public CFonctionsVST
{
public:
    virtual int32_t EcritureOptions() = 0;
    virtual int32_t LectureOptions() = 0;
    virtual void setParameterAutomatedTexte(int32_t index, char* text) = 0;
    virtual int32_t LectureFichierDefaut() = 0;
    virtual void EcritureFichierDefaut() = 0;
    virtual int ChangeGroupePresetSequencer(int group, int spare, int pattern) = 0;
    virtual int ExportSequencer(char* path, char* name) = 0;
    virtual int ImportSequencer(char* path) = 0;
    virtual int32_t RetournememoInterdite() = 0;
    /// The factory folder found at start-up.
    virtual const char* GetPtInstall() = 0;
};

} // namespace velto
