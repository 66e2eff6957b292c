// CInterfaceEffetVst — the editor's proxy of the plug-in: the controls and the editor call it, and it calls
// the plug-in's interface CFonctionsVST. Almost every operation is a plain forward of the same name. It also
// carries the control factory, so that whoever holds the proxy reaches the factory. Owns neither. [control]
#pragma once

#include "controls/fonctions_vst.h"

#include <cstdint>

namespace velto
{

// Only a declaration is needed, because the proxy stores and returns a pointer to this type and
// never calls into it.
class CInterfaceComposantGraphique;

// Every public member function except ChangeNomChamp is virtual, so a subclass can replace any
// single forward. The virtual destructor lets such a subclass be deleted through this type.
class CInterfaceEffetVst
{
public:
    /// plugin must stay valid for the proxy's whole life.
    explicit CInterfaceEffetVst(CFonctionsVST* plugin) : plugin_(plugin) {}
    virtual ~CInterfaceEffetVst() = default;
    // Copying is deleted, so the proxy can only be shared by pointer or reference, as the controls
    // do with their CInterfaceEffetVst* fields.
    CInterfaceEffetVst(const CInterfaceEffetVst&) = delete;
    CInterfaceEffetVst& operator=(const CInterfaceEffetVst&) = delete;

    // Only the pointer is stored, and calling this again replaces the earlier factory.
    virtual void setInterfaceComposantGraphique(CInterfaceComposantGraphique* factory);
    virtual CInterfaceComposantGraphique* getInterfaceComposantGraphique();
    // Both setters pass index and value unchanged to the methods of the same name in the plug-in.
    virtual void setParameter(int32_t index, float value);
    virtual void setParameterAutomated(int32_t index, float value);
    virtual float getParameter(int32_t index);
    /// value := the plug-in's value of index; flag := false.
    virtual void getMultiParameter(int32_t index, float& value, bool& flag);
    virtual float getEtatLed(int32_t index);
    virtual void setEtatLed(int32_t index, float value);
    // output is passed through to the plug-in's method of the same name.
    virtual int32_t GetNbrVoiesEntreeSortie(int32_t output);
    virtual void IndiqueBoutons(int32_t buttons, int32_t index);
    virtual void SetProgramEnCours(int32_t value);
    virtual float RetourneIncrementMolette();
    virtual int32_t RetourneModeDualKnob();
    virtual int32_t RetourneIndexEnCours();
    /// A plain note (no pedal change): on for a velocity above 0, off for 0.
    virtual int32_t NoteOnOff(int32_t note, int32_t velocity, int32_t channel, int32_t spare);
    virtual void controlBeginEditVST(int32_t index);
    virtual void controlEndEditVST(int32_t index);
    virtual void callEffectIdleFunction();
    // All three text queries return the plug-in's pointer without copying it.
    virtual const char* ParamName(int32_t index, int32_t flag);
    virtual const char* ParamToValue(int32_t index);
    virtual const char* ParamToUnit(int32_t index);
    virtual void MiseAJourTableValeurDefaut(int32_t write);
    virtual void SetValeurDefaut(int32_t index, float value);
    virtual float GetValeurDefaut(int32_t index);
    virtual int32_t GetTypeComposantGraphique(int32_t index);
    virtual int32_t GetTypeRaccourcis();
    // values is a caller buffer of count floats. The setters go to the plug-in's FromGUI entries,
    // and the getter goes to GetMatriceFloat.
    virtual void SetMatriceFloat(int32_t index, float* values, int32_t count);
    virtual void GetMatriceFloat(int32_t index, float* values, int32_t count);
    virtual void SetMatriceElement(int32_t index, float value, int32_t a, int32_t b, int32_t c);
    // Each preset, bank and field call from here onward maps one to one onto a CFonctionsVST
    // method with the same name and argument list.
    virtual int RetourneUseFactory(int type, int which);
    virtual int RetourneTriCourant(int type, int level);
    virtual int RetourneGroupeCourant(int type, int level);
    virtual int RetourneUsineCourant(int type);
    virtual int RetournePresetCourant(int type);
    virtual int RetourneNombreGroupe(int type, int level, int group);
    virtual int RetourneNombreSousGroupe(int type, int level, int group);
    virtual int RetourneNombrePreset(int type, int level, int group7, int group8);
    virtual int RetourneNomPreset(int type, char* text7, char* text8, char* name, int group7, int group8,
                                  int preset);
    virtual int RetourneNomGroupe(int type, char* text7, char* text8, int group7, int group8);
    virtual const char* RetourneNomPresetListSelect(int a, int b);
    virtual int RetourneNumPresetListSelect(int a, int b);
    // The int* arguments are passed through as given, and which of them are read or written
    // depends on the plug-in.
    virtual int* getListChampEnable(int a, int b, int* c, int* d, int* e, int* f, int* g, int* h);
    virtual int EffaceChamp(int a, int b, int* c, int* d, int* e, int* f, int* g, int* h, char* text, int i);
    virtual int RenameChamp(int a, int b, int* c, int* d, int* e, int* f, int* g, int* h, char* text1,
                            char* text2, int i);
    virtual int RetourneIndexChampCourant(int a, int b, int c);
    virtual int RetourneNbrListePresetSelect(int a, int* b, int* c, int* d, int* e, int* f, int* g);
    virtual int ExportSelectedItem(int a, char* path, char* name, int b, int* c, int* d, int* e, int* f,
                                   int* g, int* h, int* i, int j);
    virtual int DuplicatePreset(int type, int number);
    virtual int PlaySample(int number);
    virtual int RetourneNbrListeChamp(int type, int field);
    virtual int RetourneNomListeChamp(int type, int field, char* text, int n);
    virtual int NouveauPreset(int type, int flag);
    virtual int EffacePreset(int type, int group7, int group8, int preset);
    virtual int EffaceBanque(int level, int group);
    virtual int ChangementUsine(int type, int which);
    virtual int ChangeAllNomGroupe(int level, char* name);
    virtual int ChangeNomPreset(int type, char* name);
    virtual int LecturePresetMaj(int type, int number);
    virtual int ChangePreset(int preset);
    virtual void ChangeGroupePreset(int group7, int group8, int preset);
    virtual int ImportBanque(char* path);
    virtual int ExportBanque(char* path, char* name);
    virtual int ExportPreset(char* path, char* name);
    virtual int InitImageDisqueRecherchePreset();
    virtual int ChangeNomBanque(int type, char* text);
    virtual int ChangeNomAuteur(int type, char* text);
    virtual int ChangeNomProjet(int type, char* text);
    virtual int ChangeNomGenre(int type, char* text);
    virtual int ChangeNomType(int type, char* text);
    virtual int ChangeNomFeeling(int type, char* text);
    // The plug-in's int answer is converted here: nonzero gives true.
    virtual bool TestParametreMidifiable(int32_t index);
    virtual int32_t GetControlMidi(int32_t index, int32_t which);
    virtual void SetControlMidi(int32_t index, int32_t controller, int32_t channel);
    virtual void ApprentissageControlMIDI(int32_t index, int32_t which);
    virtual void ArretApprentissageControlMIDI();
    virtual void setMIDI_Index(int32_t index);
    /// Always 0, whatever knob mode the editor was given.
    virtual int32_t getKnobMode();

    // Unlike every other member function here, this one is not virtual, so a derived proxy cannot
    // override it.
    int ChangeNomChamp(int a, char* b, char* c, char* d, char* e, char* f, char* g, char* h, int i, int j);

private:
    // This is set once in the constructor and never reseated. Every forward dereferences it, so it
    // must be non-null.
    CFonctionsVST* plugin_;
    // This stays nullptr until setInterfaceComposantGraphique is called.
    CInterfaceComposantGraphique* factory_ = nullptr;
};

} // namespace velto
