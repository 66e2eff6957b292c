// PresetRequests — the plug-in's answers to the editor's preset requests: each goes to the program library
// (type 1) or the sequencer-pattern library (type 24), and the actions tell the editor what to redraw.
// A request with any other type reaches no library: values answer 0, texts stay unwritten, actions do
// nothing. The editor's bridge forwards its preset operations here; PresetView stands for the editor.
#pragma once

#include "params/program_record.h"
#include "platform/system/claimable_mutex.h"
#include "presets/preset_libraries.h"
#include "presets/preset_manager.h"

#include <mutex>

namespace velto
{

/// What the preset requests ask the editor to redraw. [control]
class PresetView
{
public:
    virtual ~PresetView() = default;
    /// The program preset display (menus, names); a nonzero argument only marks it for the next idle.
    virtual void MiseAJourAffichePreset(int differe) = 0;
    /// The same for the sequencer patterns.
    virtual void MiseAJourAffichePresetSequencer(int differe) = 0;
    /// Marks (nonzero) or rebuilds (0) the editor's pattern menu.
    virtual void MiseAjourMenuPresetSequencer(int differe) = 0;
    /// Rebuilds the preset table of a library type while it is shown.
    virtual void MiseAjourTableViewPreset(int type) = 0;
};

/// Every request runs under the plug-in's control lock. [control]
class PresetRequests
{
public:
    static constexpr float kPitchPreset = 261.62f; // pitch recorded in new presets (middle C, Hz)

    /// store guards the state zone (see the plug-in's header); every request holds it while it runs.
    PresetRequests(PresetLibraries& libraries, ZoneChunk_2_0& zone, platform::ClaimableMutex& store,
                   PresetView* view = nullptr);
    void setView(PresetView* view) { view_ = view; }

    // Values and texts; no redraw.
    int RetourneUseFactory(int type, int option);
    int RetourneTriCourant(int type, int niveau);
    int RetourneGroupeCourant(int type, int niveau);
    int RetourneUsineCourant(int type);
    int RetournePresetCourant(int type);
    int RetourneNombreGroupe(int type, int niveau, int groupe);
    int RetourneNombreSousGroupe(int type, int niveau, int groupe);
    int RetourneNombrePreset(int type, int niveau, int sousGroupe, int groupe);
    /// Three 64-byte texts.
    int RetourneNomPreset(int type, char* texteSousGroupe, char* texteGroupe, char* nom, int sousGroupe,
                          int groupe, int preset);
    /// Two 64-byte texts.
    int RetourneNomGroupe(int type, char* texteSousGroupe, char* texteGroupe, int sousGroupe, int groupe);
    int RetourneNbrListeChamp(int type, int champ);
    int RetourneNomListeChamp(int type, int champ, char* texte, int index);
    /// Position of texte in a field list, -1 when absent; 0 for another type.
    int RetourneIndexListeChamp(int type, int champ, const char* texte);
    /// Element index of a field list becomes the library's current text; 0, or 1 for another type.
    int setListeChamp(int type, int champ, int index);

    // Actions.
    int ChangementUsine(int type, int option);
    /// Saves the program in use as a new preset of the library.
    int NouveauPreset(int type, int numero);
    int EffacePreset(int type, int sousGroupe, int groupe, int preset);
    int EffaceBanque(int niveau, int index);               // programs only
    int ChangeAllNomGroupe(int niveau, const char* texte); // programs only
    int ChangeNomPreset(int type, const char* texte);
    int ChangeNomBanque(int type, const char* texte);
    int ChangeNomAuteur(int type, const char* texte);
    int ChangeNomProjet(int type, const char* texte);
    int ChangeNomGenre(int type, const char* texte);
    int ChangeNomType(int type, const char* texte);
    int ChangeNomFeeling(int type, const char* texte);
    /// Loads a program preset of the current group into programs A and B.
    int ChangePreset(int preset);
    int InitImageDisqueRecherchePreset();
    /// Loads a pattern of group 0 into the program in use; an index beyond the sub-group does nothing.
    int ChangeGroupePresetSequencer(int sousGroupe, int inutilise, int preset);
    int ImportBanque(const char* chemin);
    int ImportSequencer(const char* chemin);
    int ExportBanque(const char* chemin, const char* nom);
    int ExportSequencer(const char* chemin, const char* nom);
    int ExportPreset(const char* chemin, const char* nom);
    /// The factory folder.
    const char* GetPtInstall() const { return libraries_.RepertoireFactory.c_str(); }

    // Intended: the editor's browser requests answer 0 and do nothing in this instrument; the library's
    // operations of the same names are reached only from within it.
    const char* RetourneNomPresetListSelect(int, int) { return nullptr; }
    int RetourneNumPresetListSelect(int, int) { return 0; }
    int* getListChampEnable(int, int, int*, int*, int*, int*, int*, int*) { return nullptr; }
    int EffaceChamp(int, int, int*, int*, int*, int*, int*, int*, char*, int) { return 0; }
    int ChangeNomChamp(int, char*, char*, char*, char*, char*, char*, char*, int, int) { return 0; }
    int RenameChamp(int, int, int*, int*, int*, int*, int*, int*, char*, char*, int) { return 0; }
    int RetourneIndexChampCourant(int, int, int) { return 0; }
    int RetourneNbrListePresetSelect(int, int*, int*, int*, int*, int*, int*) { return 0; }
    int ExportSelectedItem(int, char*, char*, int, int*, int*, int*, int*, int*, int*, int*, int)
    {
        return 0;
    }
    int DuplicatePreset(int, int) { return 0; }
    int PlaySample(int) { return 0; }
    int LecturePresetMaj(int, int) { return 0; }

private:
    CGestionPreset* libraryOf(int type);
    void redraw(int type);
    /// After a deletion: the program in use becomes the preset the library selected, as a pick loads it.
    void loadSelectedProgram();
    int changeText(int type, const char* texte, void (CGestionPreset::*operation)(const char*));

    PresetLibraries& libraries_;
    ZoneChunk_2_0& zone_;
    platform::ClaimableMutex& store_;
    PresetView* view_;
};

} // namespace velto
