/*
 * Passes each call from the editor and its controls to the plug-in object in plugin_, with the
 * same arguments and result, so the controls never reach the plug-in directly. The factory pointer
 * is the only state kept here. setInterfaceComposantGraphique stores it and
 * getInterfaceComposantGraphique returns it, and neither touches the plug-in. Some forwards change
 * the name they call, for example GetEtatLed, IdleFunction, the FromGUI matrix setters and
 * TraitEvenement. A few adapt the call: getMultiParameter fixes its flag, NoteOnOff adds a pedal
 * argument, TestParametreMidifiable turns an int into a bool, and getKnobMode answers without
 * asking the plug-in.
 */
#include "controls/plugin_proxy.h"

namespace velto
{

void CInterfaceEffetVst::setInterfaceComposantGraphique(CInterfaceComposantGraphique* factory)
{
    // Any earlier factory is overwritten. Passing nullptr clears it, and the getter then returns
    // nullptr.
    factory_ = factory;
}

CInterfaceComposantGraphique* CInterfaceEffetVst::getInterfaceComposantGraphique()
{
    // This is nullptr until setInterfaceComposantGraphique has been called, because factory_
    // starts as nullptr.
    return factory_;
}

void CInterfaceEffetVst::setParameter(int32_t index, float value)
{
    // The proxy checks neither index nor value, so any range rule for parameters is applied by the
    // plug-in alone.
    plugin_->setParameter(index, value);
}

void CInterfaceEffetVst::setParameterAutomated(int32_t index, float value)
{
    plugin_->setParameterAutomated(index, value);
}

float CInterfaceEffetVst::getParameter(int32_t index)
{
    return plugin_->getParameter(index);
}

void CInterfaceEffetVst::getMultiParameter(int32_t index, float& value, bool& flag)
{
    // flag is written before the plug-in is asked and is never changed afterwards, so every caller
    // reads false. value is the same reading that getParameter returns.
    flag = false;
    value = plugin_->getParameter(index);
}

float CInterfaceEffetVst::getEtatLed(int32_t index)
{
    // This is the same query under the plug-in's capitalised name, GetEtatLed.
    return plugin_->GetEtatLed(index);
}

void CInterfaceEffetVst::setEtatLed(int32_t index, float value)
{
    plugin_->SetEtatLed(index, value);
}

int32_t CInterfaceEffetVst::GetNbrVoiesEntreeSortie(int32_t output)
{
    return plugin_->GetNbrVoiesEntreeSortie(output);
}

void CInterfaceEffetVst::IndiqueBoutons(int32_t buttons, int32_t index)
{
    plugin_->IndiqueBoutons(buttons, index);
}

void CInterfaceEffetVst::SetProgramEnCours(int32_t value)
{
    plugin_->SetProgramEnCours(value);
}

float CInterfaceEffetVst::RetourneIncrementMolette()
{
    return plugin_->RetourneIncrementMolette();
}

int32_t CInterfaceEffetVst::RetourneModeDualKnob()
{
    return plugin_->RetourneModeDualKnob();
}

int32_t CInterfaceEffetVst::RetourneIndexEnCours()
{
    return plugin_->RetourneIndexEnCours();
}

int32_t CInterfaceEffetVst::NoteOnOff(int32_t note, int32_t velocity, int32_t channel, int32_t spare)
{
    // TraitEvenement takes a fourth, pedal argument, and -1 marks the event as carrying no pedal
    // change. Example: NoteOnOff(60, 100, 0, 0) becomes TraitEvenement(60, 100, 0, -1, 0).
    constexpr int32_t kNoPedalChange = -1;
    return plugin_->TraitEvenement(note, velocity, channel, kNoPedalChange, spare);
}

void CInterfaceEffetVst::controlBeginEditVST(int32_t index)
{
    plugin_->controlBeginEditVST(index);
}

void CInterfaceEffetVst::controlEndEditVST(int32_t index)
{
    plugin_->controlEndEditVST(index);
}

void CInterfaceEffetVst::callEffectIdleFunction()
{
    // The editor's idle tick maps onto the plug-in's IdleFunction, and the proxy does nothing else
    // on each tick.
    plugin_->IdleFunction();
}

const char* CInterfaceEffetVst::ParamName(int32_t index, int32_t flag)
{
    // The pointer is returned exactly as the plug-in gave it, not copied, so how long it stays
    // valid depends on the plug-in.
    return plugin_->ParamName(index, flag);
}

const char* CInterfaceEffetVst::ParamToValue(int32_t index)
{
    // This follows the same pointer rule as ParamName: the plug-in's string is handed back
    // uncopied.
    return plugin_->ParamToValue(index);
}

const char* CInterfaceEffetVst::ParamToUnit(int32_t index)
{
    // This also returns the plug-in's pointer uncopied, as ParamName does.
    return plugin_->ParamToUnit(index);
}

void CInterfaceEffetVst::MiseAJourTableValeurDefaut(int32_t write)
{
    plugin_->MiseAJourTableValeurDefaut(write);
}

void CInterfaceEffetVst::SetValeurDefaut(int32_t index, float value)
{
    plugin_->SetValeurDefaut(index, value);
}

float CInterfaceEffetVst::GetValeurDefaut(int32_t index)
{
    return plugin_->GetValeurDefaut(index);
}

int32_t CInterfaceEffetVst::GetTypeComposantGraphique(int32_t index)
{
    return plugin_->GetTypeComposantGraphique(index);
}

int32_t CInterfaceEffetVst::GetTypeRaccourcis()
{
    return plugin_->GetTypeRaccourcis();
}

void CInterfaceEffetVst::SetMatriceFloat(int32_t index, float* values, int32_t count)
{
    // Edits from the editor go to SetMatriceFloatFromGUI. The proxy neither reads nor copies
    // values and passes count along unchanged, so the caller's buffer must hold what the plug-in
    // reads.
    plugin_->SetMatriceFloatFromGUI(index, values, count);
}

void CInterfaceEffetVst::GetMatriceFloat(int32_t index, float* values, int32_t count)
{
    // values and count pass straight through, and the caller supplies and owns the buffer.
    plugin_->GetMatriceFloat(index, values, count);
}

void CInterfaceEffetVst::SetMatriceElement(int32_t index, float value, int32_t a, int32_t b, int32_t c)
{
    // This also uses a FromGUI entry, so a single-element edit takes the same route as a
    // whole-array edit through SetMatriceFloat.
    plugin_->SetMatriceElementFromGUI(index, value, a, b, c);
}

int CInterfaceEffetVst::RetourneUseFactory(int type, int which)
{
    // From here to the end of the file, the preset, bank, field and name calls are one-line
    // forwards with identical arguments. The proxy adds no state, checks or buffer handling, so
    // text buffers and int out-pointers must meet the plug-in's own size rules.
    return plugin_->RetourneUseFactory(type, which);
}

int CInterfaceEffetVst::RetourneTriCourant(int type, int level)
{
    return plugin_->RetourneTriCourant(type, level);
}

int CInterfaceEffetVst::RetourneGroupeCourant(int type, int level)
{
    return plugin_->RetourneGroupeCourant(type, level);
}

int CInterfaceEffetVst::RetourneUsineCourant(int type)
{
    return plugin_->RetourneUsineCourant(type);
}

int CInterfaceEffetVst::RetournePresetCourant(int type)
{
    return plugin_->RetournePresetCourant(type);
}

int CInterfaceEffetVst::RetourneNombreGroupe(int type, int level, int group)
{
    return plugin_->RetourneNombreGroupe(type, level, group);
}

int CInterfaceEffetVst::RetourneNombreSousGroupe(int type, int level, int group)
{
    return plugin_->RetourneNombreSousGroupe(type, level, group);
}

int CInterfaceEffetVst::RetourneNombrePreset(int type, int level, int group7, int group8)
{
    return plugin_->RetourneNombrePreset(type, level, group7, group8);
}

int CInterfaceEffetVst::RetourneNomPreset(int type, char* text7, char* text8, char* name, int group7,
                                          int group8, int preset)
{
    // text7, text8 and name are caller buffers handed straight through, and the proxy sets no
    // length limit on them.
    return plugin_->RetourneNomPreset(type, text7, text8, name, group7, group8, preset);
}

int CInterfaceEffetVst::RetourneNomGroupe(int type, char* text7, char* text8, int group7, int group8)
{
    return plugin_->RetourneNomGroupe(type, text7, text8, group7, group8);
}

const char* CInterfaceEffetVst::RetourneNomPresetListSelect(int a, int b)
{
    return plugin_->RetourneNomPresetListSelect(a, b);
}

int CInterfaceEffetVst::RetourneNumPresetListSelect(int a, int b)
{
    return plugin_->RetourneNumPresetListSelect(a, b);
}

int* CInterfaceEffetVst::getListChampEnable(int a, int b, int* c, int* d, int* e, int* f, int* g, int* h)
{
    // The int pointer comes back as the plug-in returns it, and the proxy neither allocates nor
    // frees it.
    return plugin_->getListChampEnable(a, b, c, d, e, f, g, h);
}

int CInterfaceEffetVst::EffaceChamp(int a, int b, int* c, int* d, int* e, int* f, int* g, int* h, char* text,
                                    int i)
{
    return plugin_->EffaceChamp(a, b, c, d, e, f, g, h, text, i);
}

int CInterfaceEffetVst::RenameChamp(int a, int b, int* c, int* d, int* e, int* f, int* g, int* h, char* text1,
                                    char* text2, int i)
{
    return plugin_->RenameChamp(a, b, c, d, e, f, g, h, text1, text2, i);
}

int CInterfaceEffetVst::RetourneIndexChampCourant(int a, int b, int c)
{
    return plugin_->RetourneIndexChampCourant(a, b, c);
}

int CInterfaceEffetVst::RetourneNbrListePresetSelect(int a, int* b, int* c, int* d, int* e, int* f, int* g)
{
    return plugin_->RetourneNbrListePresetSelect(a, b, c, d, e, f, g);
}

int CInterfaceEffetVst::ExportSelectedItem(int a, char* path, char* name, int b, int* c, int* d, int* e,
                                           int* f, int* g, int* h, int* i, int j)
{
    return plugin_->ExportSelectedItem(a, path, name, b, c, d, e, f, g, h, i, j);
}

int CInterfaceEffetVst::DuplicatePreset(int type, int number)
{
    return plugin_->DuplicatePreset(type, number);
}

int CInterfaceEffetVst::PlaySample(int number)
{
    return plugin_->PlaySample(number);
}

int CInterfaceEffetVst::RetourneNbrListeChamp(int type, int field)
{
    return plugin_->RetourneNbrListeChamp(type, field);
}

int CInterfaceEffetVst::RetourneNomListeChamp(int type, int field, char* text, int n)
{
    return plugin_->RetourneNomListeChamp(type, field, text, n);
}

int CInterfaceEffetVst::NouveauPreset(int type, int flag)
{
    return plugin_->NouveauPreset(type, flag);
}

int CInterfaceEffetVst::EffacePreset(int type, int group7, int group8, int preset)
{
    return plugin_->EffacePreset(type, group7, group8, preset);
}

int CInterfaceEffetVst::EffaceBanque(int level, int group)
{
    return plugin_->EffaceBanque(level, group);
}

int CInterfaceEffetVst::ChangementUsine(int type, int which)
{
    return plugin_->ChangementUsine(type, which);
}

int CInterfaceEffetVst::ChangeAllNomGroupe(int level, char* name)
{
    return plugin_->ChangeAllNomGroupe(level, name);
}

int CInterfaceEffetVst::ChangeNomPreset(int type, char* name)
{
    return plugin_->ChangeNomPreset(type, name);
}

int CInterfaceEffetVst::LecturePresetMaj(int type, int number)
{
    return plugin_->LecturePresetMaj(type, number);
}

int CInterfaceEffetVst::ChangePreset(int preset)
{
    return plugin_->ChangePreset(preset);
}

void CInterfaceEffetVst::ChangeGroupePreset(int group7, int group8, int preset)
{
    plugin_->ChangeGroupePreset(group7, group8, preset);
}

int CInterfaceEffetVst::ImportBanque(char* path)
{
    return plugin_->ImportBanque(path);
}

int CInterfaceEffetVst::ExportBanque(char* path, char* name)
{
    return plugin_->ExportBanque(path, name);
}

int CInterfaceEffetVst::ExportPreset(char* path, char* name)
{
    return plugin_->ExportPreset(path, name);
}

int CInterfaceEffetVst::InitImageDisqueRecherchePreset()
{
    return plugin_->InitImageDisqueRecherchePreset();
}

int CInterfaceEffetVst::ChangeNomBanque(int type, char* text)
{
    return plugin_->ChangeNomBanque(type, text);
}

int CInterfaceEffetVst::ChangeNomAuteur(int type, char* text)
{
    return plugin_->ChangeNomAuteur(type, text);
}

int CInterfaceEffetVst::ChangeNomProjet(int type, char* text)
{
    return plugin_->ChangeNomProjet(type, text);
}

int CInterfaceEffetVst::ChangeNomGenre(int type, char* text)
{
    return plugin_->ChangeNomGenre(type, text);
}

int CInterfaceEffetVst::ChangeNomType(int type, char* text)
{
    return plugin_->ChangeNomType(type, text);
}

int CInterfaceEffetVst::ChangeNomFeeling(int type, char* text)
{
    return plugin_->ChangeNomFeeling(type, text);
}

bool CInterfaceEffetVst::TestParametreMidifiable(int32_t index)
{
    // Any nonzero answer from the plug-in counts as true, so only 0 gives false.
    return plugin_->TestParametreMidifiable(index) != 0;
}

int32_t CInterfaceEffetVst::GetControlMidi(int32_t index, int32_t which)
{
    return plugin_->GetControlMidi(index, which);
}

void CInterfaceEffetVst::SetControlMidi(int32_t index, int32_t controller, int32_t channel)
{
    plugin_->SetControlMidi(index, controller, channel);
}

void CInterfaceEffetVst::ApprentissageControlMIDI(int32_t index, int32_t which)
{
    plugin_->ApprentissageControlMIDI(index, which);
}

void CInterfaceEffetVst::ArretApprentissageControlMIDI()
{
    plugin_->ArretApprentissageControlMIDI();
}

void CInterfaceEffetVst::setMIDI_Index(int32_t index)
{
    plugin_->setMIDI_Index(index);
}

int32_t CInterfaceEffetVst::getKnobMode()
{
    return 0;
}

int CInterfaceEffetVst::ChangeNomChamp(int a, char* b, char* c, char* d, char* e, char* f, char* g, char* h,
                                       int i, int j)
{
    // This forwards the eight text and int arguments in the same order they arrive.
    return plugin_->ChangeNomChamp(a, b, c, d, e, f, g, h, i, j);
}

} // namespace velto
