// CVelto — its interface for the editor and the graphic controls: defaults by index and the user
// default-program file, mouse and modifier reports, the wheel step, channel counts, the graphic-type query,
// the options file and the preset requests, which go to the preset libraries.
#include "plugin/velto.h"

#include "params/options_file.h"
#include "controls/parameter_indices.h"
#include "presets/user_default_file.h"

#include <cmath>
#include <mutex>
#include <utility>

namespace velto
{

namespace
{

// A button mask whose bits each stand for one mouse button or modifier key, as reported to
// IndiqueBoutons.
constexpr int32_t kLeftButton = 0x02;
constexpr int32_t kRightButton = 0x08;
constexpr int32_t kShiftKey = 0x10;
constexpr int32_t kControlKey = 0x20;
// Two bits, so the alt-or-command state latches whichever of the two is held.
constexpr int32_t kAltKeys = 0xc0; // alt and command
constexpr int32_t kCommandKey = 0x80;
// Shift counts as a right click: the right-click state is set by either bit.
constexpr int32_t kRightOrShift = kRightButton | kShiftKey;

// The stick's rest value, in the middle of the 0 to 1 parameter range.
constexpr float kStickCentre = 0.5f;
constexpr float kStickSnap = 0.0001f;

} // namespace

float CVelto::GetValeurDefaut(int32_t index)
{
    // The same index yields different defaults depending on the layer and keyboard block selected
    // when the call is made.
    return ValeursDefaut.GetValeurDefaut(index, LayerCourant, IndexClavier);
}

void CVelto::SetValeurDefaut(int32_t index, float value)
{
    // NaN and infinities are dropped before anything is recorded, so neither the table nor the
    // file ever holds one.
    if (!std::isfinite(value))
        return;
    // Change records just this entry; Flush then writes the defaults file in the user directory
    // straight away.
    defaultsWriter_.Change(ValeursDefaut, index, value, LayerCourant, IndexClavier);
    defaultsWriter_.Flush(RepertoireUtilisateur, ValeursDefaut);
    // Raised only after the write, so the flag never announces defaults that are not yet on disk.
    loadInputsChanged_.store(true, std::memory_order_release);
}

void CVelto::MiseAJourTableValeurDefaut(int32_t write)
{
    // Rebuilds the whole defaults table from the current program data, done through withPedalUp.
    withPedalUp([this] { ValeursDefaut.MiseAJourTableValeurDefaut(*ZoneChunk); });
    loadInputsChanged_.store(true, std::memory_order_release);
    // Any nonzero write also saves the full file; zero only updates the table in memory.
    if (write != 0)
        EcritureFichierDefaut();
}

void CVelto::EcritureFichierDefaut()
{
    // Written to a temporary file and renamed over the old one: a crash never loses the user's defaults.
    defaultsWriter_.ChangeAll();
    defaultsWriter_.Flush(RepertoireUtilisateur, ValeursDefaut);
}

int32_t CVelto::LectureFichierDefaut()
{
    bool complete = true;
    const int32_t read =
        UserDefaultFile::LectureFichierDefaut(RepertoireUtilisateur, ValeursDefaut, Contexte, &complete);
    // An incomplete read leaves defaultsReadAgain_ set; a complete one clears it.
    defaultsReadAgain_.store(!complete);
    loadInputsChanged_.store(true, std::memory_order_release);
    // The count comes from the file reader unchanged; a short read still returns what was read.
    return read;
}

int32_t CVelto::EcritureOptions()
{
    {
        // The options are copied from the chunk under the lock, and the lock is released before
        // Flush so file writing never holds storeLock_.
        const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
        optionsWriter_.ChangeAll(*ZoneChunk);
    }
    return optionsWriter_.Flush(RepertoireUtilisateur);
}

int32_t CVelto::LectureOptions()
{
    // Unlike EcritureOptions, the lock is held for the whole read, because it writes straight into
    // the chunk.
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
    // With no user directory this returns 0 and leaves both flags as they were.
    if (RepertoireUtilisateur.empty())
        return 0;
    const bool complete = velto::LectureOptions(*ZoneChunk, Contexte, RepertoireUtilisateur);
    optionsReadAgain_.store(!complete);
    loadInputsChanged_.store(true, std::memory_order_release);
    // 1 only when every option was read; a partial read returns 0 even though some options were
    // applied.
    return complete ? 1 : 0;
}

void CVelto::setParameterAutomatedTexte(int32_t, char*)
{
    // Intended: a number typed for a parameter is applied nowhere; the editor never sends one.
    ProgramEnCours.store(1, std::memory_order_release);
}

float CVelto::RetourneIncrementMolette()
{
    const float option = getParameter(kParamWheelOption);
    // Exact comparisons: 0 gives 0.01, 1 gives 0.05, and any other value, 0.5 included, gives 0.1.
    if (option == 0.0f)
        return 0.01f;
    if (option == 1.0f)
        return 0.05f;
    return 0.1f;
}

void CVelto::IndiqueBoutons(int32_t buttons, int32_t index)
{
    // Each modifier latches the first nonzero mask seen while a button is held and keeps it until
    // release, even if the key is let go earlier. Example: buttons 0x12 (left plus shift) set
    // EtatShift and EtatClicDroit to 0x10; a later 0x02 keeps both.
    if (EtatAltCommande == 0)
        EtatAltCommande = buttons & kAltKeys;
    if (EtatShift == 0)
        EtatShift = buttons & kShiftKey;
    if (EtatControle == 0)
        EtatControle = buttons & kControlKey;
    if (EtatClicDroit == 0)
        EtatClicDroit = buttons & kRightOrShift;
    BoutonSourisEnfonce = (buttons & (kRightButton | kLeftButton)) != 0 ? 1 : 0;
    // No mouse button down clears all four latches, so the next press starts fresh.
    if (BoutonSourisEnfonce == 0)
        EtatAltCommande = EtatShift = EtatControle = EtatClicDroit = 0;

    // Both bits are needed; command alone or control alone falls through to the normal click
    // handling.
    if ((buttons & kCommandKey) && (buttons & kControlKey))
    {
        // The MIDI-learn chord: recorded, though learning has no effect in this instrument.
        EtatAltCommande = 0;
        EtatClicDroit = 0;
        BoutonSourisEnfonce = 0;
        // Indices past kLastMidiLearnable store -1, and then no learning is started.
        IndexApprentissageMidi = index <= kLastMidiLearnable ? index : -1;
        // Learning starts only while the assign parameter is negative, i.e. nothing is assigned
        // yet.
        if (IndexApprentissageMidi >= 0 && getParameter(kParamMidiAssign) < 0.0f)
            setParameter(kParamMidiLearn, 1.0f);
        // Returns before IndexEnCours and StickTenu are touched, so the chord never selects a
        // control or grabs the stick.
        return;
    }
    if (EtatAltCommande != 0)
        ClicAltCommande = 1;
    // Indices from kFirstUnshownParam upward give -1, except the LFO rate read-outs, which are
    // kept by the next check.
    IndexEnCours = index < kFirstUnshownParam ? index : -1;
    if (kLfoRateShortcuts.contains(index))
        IndexEnCours = index;
    if (index == kParamStickControl)
        StickTenu = 1;
}

void CVelto::controlBeginEditVST(int32_t)
{
    // Begin and end calls must pair; the counter goes up and down by one and is never clamped.
    ++EditionsEnCours;
}

void CVelto::controlEndEditVST(int32_t)
{
    --EditionsEnCours;
}

int32_t CVelto::GetNbrVoiesEntreeSortie(int32_t output)
{
    // std::as_const makes the call pick the const overload, so this one does not call itself.
    return std::as_const(*this).GetNbrVoiesEntreeSortie(output);
}

int32_t CVelto::GetTypeComposantGraphique(int32_t index)
{
    // Every other index reports type 0.
    if (index != kParamFactoryLook)
        return 0;
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
    return currentProgram(*ZoneChunk).programInfo.Usine == 1 ? 1 : 0;
}

void CVelto::IdleFunction()
{
    // Before the plug-in is ready, nothing runs, not even the editor's own idle work.
    if (!isReady())
        return;
    // The description of a program the audio thread took is shown at the editor's next idle.
    describeOwedProgram();
    if (Editeur && Editeur->MustUpdateComposants())
        ReprogrammationGUI();
    // The flag is consumed even with no editor open, so a request made while the editor is closed
    // is dropped.
    if (DemandeEditeurSale.exchange(0) != 0 && Editeur)
    {
        Editeur->setDurty();
        Editeur->MiseAJourInfoPresets(); // the current preset or its information changed
    }
    if (Editeur)
        deliverPresetReports();
    if (BoutonSourisEnfonce == 0 && StickTenu != 0)
    {
        // The stick's deflection d (-1 to 1) halves on every idle and snaps to 0 once the half is below
        // kStickSnap; the next idle, which finds it centred, lets the stick go.
        const float d = 2.0f * getParameter(kParamStickVertical) - 1.0f;
        if (d == 0.0f)
            StickTenu = 0;
        else
        {
            float half = 0.5f * d;
            // Once |half| is below kStickSnap, i.e. d is under 0.0002, the value is set to exactly
            // 0.5, so the next idle finds d == 0.
            if (std::fabs(half) < kStickSnap)
                half = 0.0f;
            changeParameter(kParamStickVertical, kStickCentre * (1.0f + half), false);
        }
    }
    // Runs last, so the redraws marked above by the preset reports and the stick are drawn in this
    // same idle.
    editorIdleWork();
}

void CVelto::centreStickLeftByTheEditor()
{
    // Does nothing unless the stick is held; when it is, the stick is centred at once, without the
    // gradual return.
    if (StickTenu == 0)
        return;
    changeParameter(kParamStickVertical, kStickCentre, false);
    StickTenu = 0;
}

void CVelto::deliverPresetReports()
{
    // Each report is read with exchange(0), so it is delivered once; the caller must make sure
    // Editeur is set.
    constexpr int32_t kRebuild = 2;
    constexpr int32_t kPresetDisplayControls[] = {336, 337, 338, 366, 367, 402};
    // A library's factory switch rebuilds the browser's table before its menus follow.
    const int32_t tables = tableReports_.exchange(0);
    // Bit 1 and bit 2 are tested separately, so both tables can be rebuilt in one call.
    if ((tables & 1) != 0)
        Editeur->MiseAjourTableViewPreset(1);
    if ((tables & 2) != 0)
        Editeur->MiseAjourTableViewPreset(24);
    if (const int32_t program = presetReports_[0].exchange(0); program != 0)
    {
        // A program report of 2 rebuilds the menu; any other nonzero value only refreshes it.
        Editeur->MiseAjourMenuPreset(program == kRebuild ? 1 : 0);
        Editeur->MiseAJourInfoPresets();
        // With no redraw table, the six preset controls are not marked and keep their old look
        // until a full refresh.
        if (TableMajGUIParametre)
        {
            for (int32_t index : kPresetDisplayControls)
                (*TableMajGUIParametre)[static_cast<std::size_t>(index)].store(1, std::memory_order_release);
            // Stored after the marks, so editorIdleWork, which checks this flag first, finds the
            // marks already set.
            MajGUIEnAttente.store(1, std::memory_order_release);
        }
        Editeur->ChangementTypeComposant(kParamFactoryLook, GetTypeComposantGraphique(kParamFactoryLook));
    }
    if (const int32_t patterns = presetReports_[1].exchange(0); patterns != 0)
        Editeur->MiseAjourMenuPresetSequencer(patterns == kRebuild ? 1 : 0);
}

// Preset requests: the preset library answers for its type.

int CVelto::RetourneUseFactory(int type, int which)
{
    // Each request below dereferences presetRequests_ without a check and returns the library's
    // answer unchanged.
    return presetRequests_->RetourneUseFactory(type, which);
}

int CVelto::ChangementUsine(int type, int which)
{
    return presetRequests_->ChangementUsine(type, which);
}

int CVelto::RetourneTriCourant(int type, int level)
{
    return presetRequests_->RetourneTriCourant(type, level);
}

int CVelto::RetourneGroupeCourant(int type, int level)
{
    return presetRequests_->RetourneGroupeCourant(type, level);
}

int CVelto::RetourneUsineCourant(int type)
{
    return presetRequests_->RetourneUsineCourant(type);
}

int CVelto::RetournePresetCourant(int type)
{
    return presetRequests_->RetournePresetCourant(type);
}

int CVelto::RetourneNombreGroupe(int type, int level, int group)
{
    return presetRequests_->RetourneNombreGroupe(type, level, group);
}

int CVelto::RetourneNombreSousGroupe(int type, int level, int group)
{
    return presetRequests_->RetourneNombreSousGroupe(type, level, group);
}

int CVelto::RetourneNombrePreset(int type, int level, int group7, int group8)
{
    return presetRequests_->RetourneNombrePreset(type, level, group7, group8);
}

int CVelto::RetourneNomPreset(int type, char* text7, char* text8, char* name, int group7, int group8,
                              int preset)
{
    // The text buffers pass straight through; this forwarder neither checks nor sizes them.
    return presetRequests_->RetourneNomPreset(type, text7, text8, name, group7, group8, preset);
}

int CVelto::RetourneNomGroupe(int type, char* text7, char* text8, int group7, int group8)
{
    return presetRequests_->RetourneNomGroupe(type, text7, text8, group7, group8);
}

const char* CVelto::RetourneNomPresetListSelect(int a, int b)
{
    return presetRequests_->RetourneNomPresetListSelect(a, b);
}

int CVelto::RetourneNumPresetListSelect(int a, int b)
{
    return presetRequests_->RetourneNumPresetListSelect(a, b);
}

int* CVelto::getListChampEnable(int a, int b, int* c, int* d, int* e, int* f, int* g, int* h)
{
    // The pointer is the library's own return value.
    return presetRequests_->getListChampEnable(a, b, c, d, e, f, g, h);
}

int CVelto::EffaceChamp(int a, int b, int* c, int* d, int* e, int* f, int* g, int* h, char* text, int i)
{
    return presetRequests_->EffaceChamp(a, b, c, d, e, f, g, h, text, i);
}

int CVelto::ChangeNomChamp(int a, char* b, char* c, char* d, char* e, char* f, char* g, char* h, int i, int j)
{
    return presetRequests_->ChangeNomChamp(a, b, c, d, e, f, g, h, i, j);
}

int CVelto::RenameChamp(int a, int b, int* c, int* d, int* e, int* f, int* g, int* h, char* text1,
                        char* text2, int i)
{
    return presetRequests_->RenameChamp(a, b, c, d, e, f, g, h, text1, text2, i);
}

int CVelto::RetourneIndexChampCourant(int a, int b, int c)
{
    return presetRequests_->RetourneIndexChampCourant(a, b, c);
}

int CVelto::RetourneNbrListePresetSelect(int a, int* b, int* c, int* d, int* e, int* f, int* g)
{
    return presetRequests_->RetourneNbrListePresetSelect(a, b, c, d, e, f, g);
}

int CVelto::ExportSelectedItem(int a, char* path, char* name, int b, int* c, int* d, int* e, int* f, int* g,
                               int* h, int* i, int j)
{
    return presetRequests_->ExportSelectedItem(a, path, name, b, c, d, e, f, g, h, i, j);
}

int CVelto::DuplicatePreset(int type, int number)
{
    return presetRequests_->DuplicatePreset(type, number);
}

int CVelto::PlaySample(int number)
{
    return presetRequests_->PlaySample(number);
}

int CVelto::RetourneNbrListeChamp(int type, int field)
{
    return presetRequests_->RetourneNbrListeChamp(type, field);
}

int CVelto::RetourneNomListeChamp(int type, int field, char* text, int n)
{
    return presetRequests_->RetourneNomListeChamp(type, field, text, n);
}

int CVelto::NouveauPreset(int type, int flag)
{
    return presetRequests_->NouveauPreset(type, flag);
}

int CVelto::EffacePreset(int type, int group7, int group8, int preset)
{
    return presetRequests_->EffacePreset(type, group7, group8, preset);
}

int CVelto::EffaceBanque(int level, int group)
{
    return presetRequests_->EffaceBanque(level, group);
}

int CVelto::ChangeAllNomGroupe(int level, char* name)
{
    return presetRequests_->ChangeAllNomGroupe(level, name);
}

int CVelto::ChangeNomPreset(int type, char* name)
{
    return presetRequests_->ChangeNomPreset(type, name);
}

int CVelto::LecturePresetMaj(int type, int number)
{
    return presetRequests_->LecturePresetMaj(type, number);
}

int CVelto::ChangePreset(int preset)
{
    return presetRequests_->ChangePreset(preset);
}

int CVelto::ImportBanque(char* path)
{
    // Paths and names reach the library as given, with no check here.
    return presetRequests_->ImportBanque(path);
}

int CVelto::ExportBanque(char* path, char* name)
{
    return presetRequests_->ExportBanque(path, name);
}

int CVelto::ExportPreset(char* path, char* name)
{
    return presetRequests_->ExportPreset(path, name);
}

int CVelto::InitImageDisqueRecherchePreset()
{
    return presetRequests_->InitImageDisqueRecherchePreset();
}

int CVelto::ChangeNomBanque(int type, char* text)
{
    return presetRequests_->ChangeNomBanque(type, text);
}

int CVelto::ChangeNomAuteur(int type, char* text)
{
    return presetRequests_->ChangeNomAuteur(type, text);
}

int CVelto::ChangeNomProjet(int type, char* text)
{
    return presetRequests_->ChangeNomProjet(type, text);
}

int CVelto::ChangeNomGenre(int type, char* text)
{
    return presetRequests_->ChangeNomGenre(type, text);
}

int CVelto::ChangeNomType(int type, char* text)
{
    return presetRequests_->ChangeNomType(type, text);
}

int CVelto::ChangeNomFeeling(int type, char* text)
{
    return presetRequests_->ChangeNomFeeling(type, text);
}

int CVelto::ChangeGroupePresetSequencer(int group, int spare, int pattern)
{
    // spare is passed on like the other arguments; this layer gives no meaning to any of them.
    return presetRequests_->ChangeGroupePresetSequencer(group, spare, pattern);
}

int CVelto::ExportSequencer(char* path, char* name)
{
    return presetRequests_->ExportSequencer(path, name);
}

int CVelto::ImportSequencer(char* path)
{
    return presetRequests_->ImportSequencer(path);
}

} // namespace velto
