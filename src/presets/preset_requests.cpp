/*
 * Routes the editor's preset requests to the program or sequencer CGestionPreset that libraryOf
 * picks, holding the store_ lock for each request that touches the libraries. Queries return the
 * library's value or 0, and write no text when the type is unknown. Actions also record the type
 * in TypeGestionCourant, then ask the optional view_ to redraw. Program deletions reload the
 * preset the library selects through loadSelectedProgram, so the program in use follows it. The
 * import and export requests at the end touch no file.
 */
#include "presets/preset_requests.h"

namespace velto
{
namespace
{
using Guard = std::lock_guard<platform::ClaimableMutex>;

/// The fields a new preset records about its sound: stereo, no sample data, the reference pitch.
void markNewPreset(InfoPreset& info)
{
    info.Stereo = 1;
    info.FreqEch = -1;
    info.NbrSampleTotal = -1;
    info.Pitch = PresetRequests::kPitchPreset;
}
} // namespace

// Only references are kept, so the libraries, zone and mutex must outlive this object. view may be
// null and can be set later with setView.
PresetRequests::PresetRequests(PresetLibraries& libraries, ZoneChunk_2_0& zone,
                               platform::ClaimableMutex& store, PresetView* view)
    : libraries_(libraries), zone_(zone), store_(store), view_(view)
{
}

CGestionPreset* PresetRequests::libraryOf(int type)
{
    // Any type other than these two constants yields null, which every caller checks before use.
    if (type == kTypeProgramme)
        return &libraries_.GestionPresetProgramme;
    if (type == kTypeSequencer)
        return &libraries_.GestionPresetSequencer;
    return nullptr;
}

void PresetRequests::redraw(int type)
{
    if (view_ == nullptr)
        return;
    // Passing 1 only marks the display for the next idle, per PresetView, instead of rebuilding it
    // while the lock is held. A null view skips the redraw.
    if (type == kTypeProgramme)
        view_->MiseAJourAffichePreset(1);
    else if (type == kTypeSequencer)
        view_->MiseAJourAffichePresetSequencer(1);
}

// ---------------------------------------------------------------------------------------------------------
// Values and texts

int PresetRequests::RetourneUseFactory(int type, int option)
{
    // Each query holds the lock for its whole run, so it reads the library while no other locked
    // request changes it.
    const Guard lock(store_);
    const CGestionPreset* library = libraryOf(type);
    return library != nullptr ? library->RetourneUseFactory(option) : 0;
}

int PresetRequests::RetourneTriCourant(int type, int niveau)
{
    const Guard lock(store_);
    const CGestionPreset* library = libraryOf(type);
    return library != nullptr ? library->RetourneTriCourant(niveau) : 0;
}

int PresetRequests::RetourneGroupeCourant(int type, int niveau)
{
    const Guard lock(store_);
    const CGestionPreset* library = libraryOf(type);
    return library != nullptr ? library->RetourneGroupeCourant(niveau) : 0;
}

int PresetRequests::RetourneUsineCourant(int type)
{
    const Guard lock(store_);
    const CGestionPreset* library = libraryOf(type);
    return library != nullptr ? library->RetourneUsineCourant() : 0;
}

int PresetRequests::RetournePresetCourant(int type)
{
    const Guard lock(store_);
    const CGestionPreset* library = libraryOf(type);
    return library != nullptr ? library->RetournePresetCourant() : 0;
}

int PresetRequests::RetourneNombreGroupe(int type, int niveau, int groupe)
{
    const Guard lock(store_);
    CGestionPreset* library = libraryOf(type);
    return library != nullptr ? library->RetourneNombreGroupe(niveau, groupe) : 0;
}

int PresetRequests::RetourneNombreSousGroupe(int type, int niveau, int groupe)
{
    const Guard lock(store_);
    CGestionPreset* library = libraryOf(type);
    return library != nullptr ? library->RetourneNombreSousGroupe(niveau, groupe) : 0;
}

int PresetRequests::RetourneNombrePreset(int type, int niveau, int sousGroupe, int groupe)
{
    const Guard lock(store_);
    CGestionPreset* library = libraryOf(type);
    return library != nullptr ? library->RetourneNombrePreset(niveau, sousGroupe, groupe) : 0;
}

int PresetRequests::RetourneNomPreset(int type, char* texteSousGroupe, char* texteGroupe, char* nom,
                                      int sousGroupe, int groupe, int preset)
{
    const Guard lock(store_);
    // For an unknown type the caller's buffers are left untouched, and 0 is returned either way.
    if (CGestionPreset* library = libraryOf(type))
        library->RetourneNomPreset(texteSousGroupe, texteGroupe, nom, sousGroupe, groupe, preset);
    return 0;
}

int PresetRequests::RetourneNomGroupe(int type, char* texteSousGroupe, char* texteGroupe, int sousGroupe,
                                      int groupe)
{
    const Guard lock(store_);
    if (CGestionPreset* library = libraryOf(type))
        library->RetourneNomGroupe(texteSousGroupe, texteGroupe, sousGroupe, groupe);
    return 0;
}

int PresetRequests::RetourneNbrListeChamp(int type, int champ)
{
    const Guard lock(store_);
    CGestionPreset* library = libraryOf(type);
    return library != nullptr ? library->RetourneNbrListeChamp(champ) : 0;
}

int PresetRequests::RetourneNomListeChamp(int type, int champ, char* texte, int index)
{
    const Guard lock(store_);
    if (CGestionPreset* library = libraryOf(type))
        library->RetourneNomListeChamp(champ, texte, index);
    return 0;
}

int PresetRequests::RetourneIndexListeChamp(int type, int champ, const char* texte)
{
    const Guard lock(store_);
    CGestionPreset* library = libraryOf(type);
    return library != nullptr ? library->RetourneIndexListeChamp(champ, texte, -1) : 0;
}

int PresetRequests::setListeChamp(int type, int champ, int index)
{
    const Guard lock(store_);
    CGestionPreset* library = libraryOf(type);
    // The one query that reports an unknown type, with 1; a known type gives 0.
    if (library == nullptr)
        return 1;
    library->setListeChamp(champ, index);
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Actions

int PresetRequests::ChangementUsine(int type, int option)
{
    const Guard lock(store_);
    CGestionPreset* library = libraryOf(type);
    if (library == nullptr)
        return 0;
    // Records which library the action went to before the library acts.
    libraries_.TypeGestionCourant = type;
    library->ChangementUsine(option);
    // The table is rebuilt at once, and redraw then marks the preset display for the next idle.
    if (view_ != nullptr)
        view_->MiseAjourTableViewPreset(type);
    redraw(type);
    return 0;
}

int PresetRequests::NouveauPreset(int type, int numero)
{
    const Guard lock(store_);
    CGestionPreset* library = libraryOf(type);
    if (library == nullptr)
        return 0;
    libraries_.TypeGestionCourant = type;
    ParamProgramme_2_0& program = currentProgram(zone_);
    // The new-preset fields go into the matching type's information block of the program in use
    // before the library saves it.
    markNewPreset(type == kTypeProgramme ? program.programInfo : program.sequencerInfo);
    library->NouveauPreset(numero);
    redraw(type);
    return 0;
}

int PresetRequests::EffacePreset(int type, int sousGroupe, int groupe, int preset)
{
    const Guard lock(store_);
    CGestionPreset* library = libraryOf(type);
    if (library == nullptr)
        return 0;
    libraries_.TypeGestionCourant = type;
    // Only a program deletion that the library reports as true reloads; sequencer deletions just
    // redraw.
    if (library->EffacePreset(sousGroupe, groupe, preset) && type == kTypeProgramme)
        loadSelectedProgram();
    redraw(type);
    return 0;
}

int PresetRequests::EffaceBanque(int niveau, int index)
{
    const Guard lock(store_);
    // Always uses the program library, and the reload after it runs whatever EffaceBanque did.
    libraries_.TypeGestionCourant = kTypeProgramme;
    libraries_.GestionPresetProgramme.EffaceBanque(niveau, index);
    loadSelectedProgram();
    redraw(kTypeProgramme);
    return 0;
}

void PresetRequests::loadSelectedProgram()
{
    // The library has read the selected preset's body over the deleted sound. It is loaded again as a pick
    // loads it, over the init program, so that the program is the preset's file; the load also has the
    // engine and the editor take it.
    const int numero = currentProgram(zone_).programInfo.NumeroPreset;
    // A negative number means no preset is selected, so the program stays as the library left it.
    if (numero >= 0)
        libraries_.LecturePresetAB(numero);
    libraries_.TypeGestionCourant = kTypeProgramme; // the request's type, which the load's matching moved
}

int PresetRequests::ChangeAllNomGroupe(int niveau, const char* texte)
{
    const Guard lock(store_);
    // Renames through the program library only, and leaves TypeGestionCourant unchanged.
    libraries_.GestionPresetProgramme.ChangeAllNomGroupe(niveau, texte);
    redraw(kTypeProgramme);
    return 0;
}

// Shared by the seven ChangeNom setters, with the member pointer picking the library operation.
// None of them records the type or redraws, and all return 0.
int PresetRequests::changeText(int type, const char* texte, void (CGestionPreset::*operation)(const char*))
{
    const Guard lock(store_);
    if (CGestionPreset* library = libraryOf(type))
        (library->*operation)(texte);
    return 0;
}

int PresetRequests::ChangeNomPreset(int type, const char* texte)
{
    return changeText(type, texte, &CGestionPreset::ChangeNomPreset);
}

int PresetRequests::ChangeNomBanque(int type, const char* texte)
{
    return changeText(type, texte, &CGestionPreset::ChangeNomBanque);
}

int PresetRequests::ChangeNomAuteur(int type, const char* texte)
{
    return changeText(type, texte, &CGestionPreset::ChangeNomAuteur);
}

int PresetRequests::ChangeNomProjet(int type, const char* texte)
{
    return changeText(type, texte, &CGestionPreset::ChangeNomProjet);
}

int PresetRequests::ChangeNomGenre(int type, const char* texte)
{
    return changeText(type, texte, &CGestionPreset::ChangeNomGenre);
}

int PresetRequests::ChangeNomType(int type, const char* texte)
{
    return changeText(type, texte, &CGestionPreset::ChangeNomType);
}

int PresetRequests::ChangeNomFeeling(int type, const char* texte)
{
    return changeText(type, texte, &CGestionPreset::ChangeNomFeeling);
}

int PresetRequests::ChangePreset(int preset)
{
    const Guard lock(store_);
    CGestionPreset& library = libraries_.GestionPresetProgramme;
    // The position is resolved within the library's current sub-group and group, and the resulting
    // number is loaded only when it is not negative.
    const int numero = library.SelectionPreset(library.RetourneGroupeCourant(kLevelSubGroup),
                                               library.RetourneGroupeCourant(kLevelGroup), preset);
    // A position that names no preset keeps both programs as they are.
    if (numero >= 0)
        libraries_.LecturePreset(numero);
    redraw(kTypeProgramme);
    return 0;
}

int PresetRequests::InitImageDisqueRecherchePreset()
{
    const Guard lock(store_);
    libraries_.InitImageDisqueRecherchePreset();
    redraw(kTypeProgramme);
    return 0;
}

int PresetRequests::ChangeGroupePresetSequencer(int sousGroupe, int, int preset)
{
    const Guard lock(store_);
    CGestionPreset& library = libraries_.GestionPresetSequencer;
    // The group argument is ignored and group 0 is used. With five patterns in the sub-group,
    // preset 5 returns before anything changes.
    if (preset >= library.RetourneNombrePreset(kLevelSubGroup, sousGroupe, 0))
        return 0;
    libraries_.TypeGestionCourant = kTypeSequencer;
    library.ChangeGroupePreset(sousGroupe, 0, preset);
    // 0 asks for the pattern display to be updated now, not marked for the next idle.
    if (view_ != nullptr)
        view_->MiseAJourAffichePresetSequencer(0);
    return 0;
}

// Intended: the editor's bank import and export requests write and read no file in this instrument (the
// library's bank files are reached from elsewhere); they only redraw or record the library type.
int PresetRequests::ImportBanque(const char*)
{
    // Takes no lock, since only redraw runs and it reads view_ alone.
    redraw(kTypeProgramme);
    return 0;
}

int PresetRequests::ImportSequencer(const char*)
{
    // Marks the pattern menu for the next idle and answers -1, the only request that does.
    if (view_ != nullptr)
        view_->MiseAjourMenuPresetSequencer(1);
    return -1;
}

int PresetRequests::ExportBanque(const char*, const char*)
{
    // The lock is held only to record the library type.
    const Guard lock(store_);
    libraries_.TypeGestionCourant = kTypeProgramme;
    return 0;
}

int PresetRequests::ExportSequencer(const char*, const char*)
{
    const Guard lock(store_);
    libraries_.TypeGestionCourant = kTypeSequencer;
    return 0;
}

int PresetRequests::ExportPreset(const char*, const char*)
{
    // Does nothing and takes no lock.
    return 0;
}

} // namespace velto
