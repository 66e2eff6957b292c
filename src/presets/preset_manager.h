// CGestionPreset — the preset library of one type (1 programs, 24 sequencer patterns): the numbered files of
// a factory and a user folder, their information records, the sorted and grouped list, and the field lists.
#pragma once

#include "params/info_preset.h"
#include "presets/preset_callback.h"
#include "presets/preset_file.h"
#include "presets/preset_groups.h"
#include "platform/system/file_access.h"
#include "platform/system/shared_file.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velto
{

inline constexpr int kTypeProgramme = 1;  // library of programs
inline constexpr int kTypeSequencer = 24; // library of sequencer patterns
inline constexpr int kFirstUserNumber = 1000;
inline constexpr int kSortNone = 3;      // sort key that leaves a level out
inline constexpr int kLevelGroup = 8;    // level 1 of the tree
inline constexpr int kLevelSubGroup = 7; // level 2 of the tree

/// Not thread-safe: the plug-in calls one library from one thread at a time. [control] A rescan may read the
/// files on another thread into a reading copy (readingCopy, readRescan), which shares nothing with the
/// library but its callback, and the library takes what it read (takeRescan).
class CGestionPreset
{
public:
    CGestionPreset(CClassePresetCallback* callback, int type);
    ~CGestionPreset();
    CGestionPreset(const CGestionPreset&) = delete;
    CGestionPreset& operator=(const CGestionPreset&) = delete;

    // Set-up and store.
    /// Stores copies of the two folder paths; a null or empty path leaves that folder absent, and every
    /// file operation on it fails.
    void SetPtInstall(const char* factoryFolder, const char* userFolder);
    void SetNumInstance(int number) { NumInstance = number; }
    /// The information record of the plug-in's current program slot (not owned; may be null).
    void SetPtrZoneChunk(InfoPreset* record) { InfoZone = record; }
    /// Rebuilds the store from the numbered files of both folders, repairing what it can: a reading copy
    /// reads them, and the library takes what it read.
    void InitImageDisquePresets();
    /// Rebuilds the filtered, sorted and grouped list from the store.
    void InitVecteurPresetTries();
    int RetourneNombrePresetTotal() const { return NbrPresetTotal; }
    /// Counts the changes of the store, of its list and of the files of its presets: what was read of the
    /// library (the plug-in's program memory) is read again once it moves. [any]
    uint32_t revision() const { return revision_.load(std::memory_order_acquire); }

    // A rescan read on another thread: the copy is made under the store, read with no lock held (the
    // reading thread calls the callback's information and identifier operations), and taken under the store.
    /// A library of its own that reads this one's folders again as this one would: its folders, callback,
    /// type, instance number, grouping, identifier check, marks not stored yet and the factory filter of the
    /// current program, and nothing else.
    std::unique_ptr<CGestionPreset> readingCopy() const;
    /// On a reading copy: reads the store and builds the lists, as InitImageDisquePresets reads them, with
    /// its repairs (files written); false when stopAsked said yes before the end (what was read is then no
    /// use). Touches nothing of the library it was copied from. [any]
    bool readRescan(const std::function<bool()>& stopAsked);
    /// What became of a read.
    enum class RescanTaken
    {
        Taken,     // the library holds what was read, and has matched its current program again
        Newer,     // the library was scanned since the copy: it holds a newer view, and the read goes
        ReadAgain, // the library changed since the copy (a file, a mark, the lists, the grouping or the
                   // factory filter): what was read would put an older view over it, so the read goes
    };
    /// Takes what read, a reading copy of this library, read: the store, the lists, the groups, the field
    /// lists and the marks, then matches the current program and finds its position, as
    /// InitImageDisqueRecherchePreset does, unless the library changed since the copy. read keeps what the
    /// library held, to be freed after the store is let go.
    RescanTaken takeRescan(CGestionPreset& read);
    /// First user number from 1001 up whose information entry is missing or removed.
    int RechercheNumeroLibre();
    /// First factory number from 0 up whose information entry is missing or removed.
    int RechercheNumeroFactoryLibre();
    void ChangeNumFichierPreset(int oldNumber, int newNumber, const std::string& oldFolder,
                                const std::string& newFolder);
    void MajNomPreset(int oldNumber, int newNumber, const std::string& folder);
    /// Moves user presets numbered below 1000 to number + 1000 (never over an existing preset).
    void MiseAJourDisquePresets();
    /// Stores the current slot's program as a new user preset and rescans; 0 when stored, 1 otherwise
    /// (nothing is stored when one of the slot's seven texts could not be stored in a preset file).
    int EcriturePreset(int keepIdentifier, int unused1, int unused2);

    // Information files.
    int EcritureInformationPreset(InfoPreset* record, int number, int noDate);
    int LectureInformationPreset(int number, InfoPreset* record, const std::string& folder);
    int ExisteInformationPreset(int kind, int number, const std::string& folder);
    void RenameInformationPreset(int number, const std::string& folder);
    int EcritureInformationPresetDummy(InfoPreset* record);
    int CreateIdent();

    // The library's own tokenizers and name checks.
    static int LectureChaine(FILE* file, char* text, int size);
    static int LectureEntier(FILE* file, int* value);
    static int LectureFloat(FILE* file, float* value);
    /// Comment text of up to 750 characters (capacity bytes with the terminator at most).
    static int LectureChaineCommentaires(FILE* file, char* text, int capacity);
    static bool checkName(const char* text, int size);
    static bool VerifChainePreset(char* text, unsigned size);

    // Sorting and grouping.
    void TriListePresets();
    int MiseAJourListeGroupe();
    std::map<int, Groupe1> MiseAJourListeSousGroupe(int startIndex, int first, int end);
    std::map<int, Preset> MiseAJourListeSousGroupePreset(int startIndex, int first, int end);
    int ChangementTriGroupe(int level, int choice);
    int RetourneNombreGroupe(int level, int group);
    int RetourneNombreSousGroupe(int level, int group);
    /// Both outputs take at least 64 bytes.
    void RetourneNomGroupe(char* subGroupText, char* groupText, int subGroup, int group);

    // Selection and loading. Positions are (sub-group, group, preset); a position outside the current
    // counts selects nothing.
    /// The preset number at a position; -1 for a position that does not exist.
    int SelectionPreset(int sousGroupe, int groupe, int preset);
    /// Reads the information of numero into the zone record, then its body through the callback;
    /// 0 when loaded, 1 otherwise.
    int LecturePreset(int numero, int garderTextes);
    int ChangePreset(int preset);
    int ChangeGroupePreset(int sousGroupe, int groupe, int preset);
    int LoadGroupePreset(int sousGroupe, int groupe, int preset);
    int LecturePresetMaj(int numero);
    /// Makes the position of that number current; 0 when found, 1 otherwise.
    int MiseAJourIndexCourant(int numero);
    void InitImageDisqueRecherchePreset();
    /// Matches the program of the slot to a library entry (by identifier, else by name); 1 when matched.
    int RechercheNumeroEnCours(int creer);
    int MajAPartirNom(int creer);
    void MajNomChunk();

    // The current position and its counts.
    int RetourneGroupeCourant(int level) const
    {
        return level == kLevelGroup ? GroupeCourant : SousGroupeCourant;
    }
    int RetournePresetCourant() const { return PresetCourant; }
    int RetourneNumeroPresetCourant() const { return PresetCourant; }
    int RetourneNombrePreset(int niveau, int sousGroupe, int groupe);
    int RetourneNombrePresetCourant();
    int RetourneTriCourant(int level) const { return level == kLevelGroup ? TriGroupe : TriSousGroupe; }
    int RetourneUsineCourant() const { return InfoZone != nullptr ? InfoZone->Usine : 0; }
    int RetourneUseFactory(int option) const;
    void ChangementUsine(int option);

    // Texts of a position; every output takes at least 64 bytes and receives "-" for no entry.
    void RetourneNomBanque(char* dst, int sousGroupe, int groupe, int preset);
    void RetourneNomAuteur(char* dst, int sousGroupe, int groupe, int preset);
    void RetourneNomProjet(char* dst, int sousGroupe, int groupe, int preset);
    void RetourneNomGenre(char* dst, int sousGroupe, int groupe, int preset);
    void RetourneNomType(char* dst, int sousGroupe, int groupe, int preset);
    void RetourneNomFeeling(char* dst, int sousGroupe, int groupe, int preset);
    void RetourneDateCreation(char* dst, int sousGroupe, int groupe, int preset);
    void RetourneDateModification(char* dst, int sousGroupe, int groupe, int preset);
    void RetourneNomFichier(char* dst, int sousGroupe, int groupe, int preset);
    int RetourneIdentificateur(int sousGroupe, int groupe, int preset);
    void RetourneNomPreset(char* texteSousGroupe, char* texteGroupe, char* nom, int sousGroupe, int groupe,
                           int preset);
    void RetourneDateCreationCourant(char* dst);
    void RetourneDateModificationCourant(char* dst);
    void RetourneNomFichierCourant(char* dst);
    int RetourneIdentificateurCourant();
    /// The current preset's name, cut to size bytes with the terminator (the host's program-name
    /// buffer holds 24).
    void RetourneNomPresetCourant(char* nom, std::size_t size = kInfoNameSize);
    void RetourneNomCourant(char* dst, int champ);
    void RetourneNomGroupeCourant(char* dst, int niveau);

    // Identifier lookups, conversion to factory presets, random picks.
    int ExistePresetIdentificateur(int ident, int copier);
    int RechercheNumeroFichierWithIdentificateur(int ident) { return ExistePresetIdentificateur(ident, 0); }
    int ExistePresetIdentificateurIfNotUsine(int ident);
    void PresetCurrentToFactory(int rescanner, int numero);
    void PresetCurrentToFactory();
    void AllPresetToFactory();
    int LoadPatchRandom();
    int LoadPatchSmart();

    // Current texts and field lists. Field codes: 0 bank, 1 author, 2 project, 4 feeling, 5 genre, 6 type,
    // 9 preset name, 10 favourite mark. Selection arrays come as bank, author, type, genre, feeling,
    // project; each has one entry more than its field list: entry 0 stands for every value, entry i + 1
    // for element i. A null array lets every value through.
    void ChangeNomPreset(const char* texte) { setCurrentText(9, texte); }
    void ChangeNomBanque(const char* texte) { setCurrentText(0, texte); }
    void ChangeNomAuteur(const char* texte) { setCurrentText(1, texte); }
    void ChangeNomGenre(const char* texte) { setCurrentText(5, texte); }
    void ChangeNomType(const char* texte) { setCurrentText(6, texte); }
    void ChangeNomFeeling(const char* texte) { setCurrentText(4, texte); }
    void ChangeNomProjet(const char* texte) { setCurrentText(2, texte); }
    /// The current text of codes 0, 1, 2, 4, 5, 6 and 9; null for any other code.
    char* RetourneNomChampCourant(int champ);
    /// Element index of the field's list becomes its current text; other codes or positions do nothing.
    void setListeChamp(int champ, int index);
    /// Copies element index of the field's list (64 bytes); "" for other codes or positions.
    void RetourneNomListeChamp(int champ, char* texte, int index);
    int RetourneNbrListeChamp(int champ);
    /// Position of texte in the field's list (-1 when absent); code 9 searches the selection list by
    /// identifier (when 0 or more) or by name; 0 for any other code.
    int RetourneIndexListeChamp(int champ, const char* texte, int identificateur);
    /// That preset's text of a field; "" for a number that names no preset; null for other codes.
    const char* RetourneNomChampPreset(int champ, int numero);
    int RetourneIdentificateurParNum(int numero);
    int RetourneIndexChampCourant(int champ, int numero);
    /// The Enable flags of a field list: which elements presets reach through the five other filters.
    int32_t* getListChampEnable(int champ, const int* banque, const int* auteur, const int* type,
                                const int* genre, const int* feeling, const int* projet);
    /// Edits one user preset's texts (empty texts stay); with a null bank only its favourite mark changes.
    void ChangeNomChamp(const char* banque, const char* auteur, const char* type, const char* genre,
                        const char* feeling, const char* projet, const char* nom, int favori, int numero);
    /// Gives a field value a new text in the user presets that carry it and pass the selection; code 9
    /// renames one preset by number.
    void RenameChamp(int champ, const int* banque, const int* auteur, const int* type, const int* genre,
                     const int* feeling, const int* projet, const char* ancien, const char* nouveau,
                     int numero);
    /// Replaces the current group's text of one level (8 groups, other sub-groups) in every user preset.
    void ChangeAllNomGroupe(int niveau, const char* texte);
    /// Deletes the user presets that carry a field value and pass the selection; code 9 one by number.
    void EffaceChamp(int champ, const int* banque, const int* auteur, const int* type, const int* genre,
                     const int* feeling, const int* projet, const char* texte, int numero);

    // New, deleted and duplicated presets and banks.
    /// Stores the current program as a new user preset under the current texts and makes it current.
    /// Creates nothing when one of those texts could not be stored in a preset file.
    void NouveauPreset(int garderIdentificateur);
    /// Deletes the user preset at a position and loads the preset then selected into the program in use;
    /// false when nothing was deleted (no such position, a factory preset, a file that could not be marked).
    bool EffacePreset(int sousGroupe, int groupe, int preset);
    /// Deletes the user presets of a group (level 8) or of a sub-group of the current group.
    void EffaceBanque(int niveau, int index);
    int BanqueExiste(const char* nom);
    /// Copies a preset into the user folder; the copy's number, or -1 when nothing could be copied.
    int DuplicatePreset(int numero);
    /// True for a text that a preset file can carry: 1 to 63 characters of letters, digits and
    /// _()[]+-,'. /&.
    static bool isStorableText(const char* text);

    // Bank files and the selection list.
    void ExportContenuPreset(int numero, FILE* sortie, const char* nomBanque);
    /// Imports a bank file: 0 imported, 1 other type word, 2 other export kind, 3 no bank header.
    int ReadImportFile(const char* typePreset, int inutilise, const char* typeExport, const char* autre1,
                       const char* autre2, const char* autre3, FILE* entree);
    /// Bank files of the current preset, of every user preset, of a group (as EffaceBanque chooses it)
    /// and of selection-list entries. Each writes path whole or not at all; the bank name goes into
    /// every block and the export kind into the header (the entry's own kind when null).
    int ExportPreset(const char* chemin, const char* nomBanque, const char* typeExport);
    int ExportUser(const char* chemin, const char* nomBanque, const char* typeExport);
    int ExportBanque(const char* chemin, const char* nomBanque, const char* typeExport, int niveau,
                     int index);
    /// Rebuilds the selection list from the six arrays, then exports all of it (tous nonzero) or the
    /// nombre positions given.
    int ExportSelectedItem(const char* chemin, const char* nomBanque, const char* typeExport, int nombre,
                           const int* banque, const int* auteur, const int* type, const int* genre,
                           const int* feeling, const int* projet, const int* positions, int tous);
    /// Opens a bank file and imports it; the code of ReadImportFile, 3 when it cannot be opened.
    int ImportBanque(const char* chemin, const char* typePreset, int inutilise, const char* typeExport,
                     const char* autre1, const char* autre2, const char* autre3);
    int RetourneNbrListePresetSelect(const int* banque, const int* auteur, const int* type, const int* genre,
                                     const int* feeling, const int* projet);
    /// -1 and "" for a position outside the selection list.
    int RetourneNumPresetListSelect(int position);
    const char* RetourneNomPresetListSelect(int position);
    const std::vector<InfoPreset>& selectionList() const { return VecteurSelection; }
    /// The header word of this library's type in favourites and bank files.
    const char* typeWord() const;

    // Favourites and the change file.
    /// Stores the marks this library changed since its last store into the favourites file, through
    /// platform::SharedFile: a waiting file keeps them while another process holds the folder's lock, and
    /// the file takes them over the marks that other instances wrote (for every other preset the mark that
    /// the file holds now, or the one in memory when there is no file). With no mark changed it rewrites
    /// the file when the lock is free. The library then holds the marks the file holds. Never waits for
    /// another process: the editor's requests call it under the plug-in's store lock.
    void EcriturePresetFavori();
    /// Merges this library's marks that wait in their files, when the lock is free; nothing otherwise.
    void WriteWaitingMarks();
    /// Merges whatever marks wait in the folder, any instance's, when the lock is free.
    void MergeWaitingMarks();
    /// Marks wait in the folder, any instance's: MergeWaitingMarks has work. Reads no mark of the library,
    /// only the folder. [control]
    bool marksInFolder() const { return !PathUser.empty() && favouritesFile().waiting(); }
    bool marksWaiting() const { return marksWaiting_; }
    /// Reads the favourites file and the marks that wait beside it into the marks of the presets. A read
    /// that merges of other instances kept overtaking while another holder had the folder's lock may lack
    /// some of the latest marks: marksUnread() tells, until a later scan reads them whole.
    void InitFavoriPreset();
    bool marksUnread() const { return marksUnread_; }
    void IndiqueModificationDisque();
    /// The texts of the preset last loaded: 0 name, 1 bank, 2 author, 3 project, 4 genre, 5 type, 6 feeling.
    const char* loadedText(int which) const;

    // Read access for the plug-in and tests.
    const std::map<int, InfoPreset>& presets() const { return MapPresets; }
    const std::vector<InfoPreset>& sortedPresets() const { return VecteurPresets; }
    const std::map<int, Groupe2>& groups() const { return MapGroupes; }
    /// Field lists in the order author, bank, project, genre, type, feeling.
    const ListeChampPreset& fieldList(int which) const
    {
        return ListeChamp.at(static_cast<std::size_t>(which));
    }
    /// Position of text in field list which (-1 when absent): a search of the sorted list, so that its cost
    /// hardly grows with the library. [any] under the store
    int fieldPosition(int which, const char* text) const noexcept;
    const std::string& factoryFolder() const { return PathFactory; }
    const std::string& userFolder() const { return PathUser; }
    int instanceNumber() const { return NumInstance; }
    int type() const { return TypePreset; }

    /// File name of a number: "preset" + "%.4d" + extension; empty when the folder is absent.
    static std::string presetPath(const std::string& folder, int number, const char* extension);
    /// The folder of a number: factory below 1000, user from 1000 up.
    const std::string& folderOf(int number) const
    {
        return number < kFirstUserNumber ? PathFactory : PathUser;
    }

private:
    /// Takes the store, the lists and the marks that a reading copy read, as InitImageDisquePresets leaves
    /// them.
    void takeStore(CGestionPreset& read);
    /// The library's view changes: its store, its lists or the files of its presets.
    void noteChange()
    {
        revision_.fetch_add(1, std::memory_order_acq_rel);
        ++changes_;
    }
    /// The factory filter of the current program: 1 when the lists show factory presets.
    int factoryShown() const { return (InfoZone != nullptr && InfoZone->FiltreUsine != 0) ? 0 : 1; }
    /// Today's local date as the information files give their dates (" dd/mm/yyyy").
    static std::string todayStamp();
    int checkInformationFile(const std::string& path, FilePtr* keepOpen);
    int readInformationFile(FILE* file, int number, InfoPreset* record);
    void writeInformationLines(FILE* file, InfoPreset* record, bool dummy, int noDate);
    void sortRange(std::vector<InfoPreset>::iterator first, std::vector<InfoPreset>::iterator last, int key);
    void rebuildFieldLists();
    /// Remakes the look-ups by identifier, name and number from the store and the group tree.
    void indexPresets();
    /// The highest number of the store whose preset has that name; -1 for none.
    int highestNumberNamed(const char* name) const noexcept;
    void clearDisplayState();
    const InfoPreset* entryAt(int sousGroupe, int groupe, int preset) const;
    const InfoPreset* currentEntry() const
    {
        return entryAt(SousGroupeCourant, GroupeCourant, PresetCourant);
    }
    template <typename Field>
    void copyEntryText(char* dst, int sousGroupe, int groupe, int preset, Field field);
    int loadAt(int sousGroupe, int groupe, int preset);
    void setCurrentText(int champ, const char* texte);
    ListeChampPreset* fieldListOf(int champ);
    bool passesSelection(const InfoPreset& preset, const int* const arrays[6], int skipped);
    bool readUserRecord(int numero, InfoPreset* record);
    bool markRemoved(int numero);
    /// First index and length of a group's run in the sorted list (0, 0 for no such group).
    std::pair<int, int> groupRun(int niveau, int index) const;
    void resetAndLoadFirst();
    int writeBank(const char* chemin, const char* nomBanque, const char* typeExport,
                  const std::vector<int>& numeros);
    using Change = std::function<bool(FILE*)>;
    platform::SharedFile favouritesFile() const;
    /// Stores change (when given) or merges, then takes the marks the file holds.
    platform::SharedResult mergeMarks(const Change& change, platform::SharedFile::Rewrite rewrite);
    /// Remembers that this library changed the mark of a preset, so that the next write keeps it.
    void noteMarkChange(const InfoPreset& preset)
    {
        changedMarks_[preset.NumeroPreset] = ChangedMark{preset.Identificateur, preset.Favori};
        ++changes_;
    }
    struct ChangedMark
    {
        int identifier;
        int mark;
    };

    std::atomic<uint32_t> revision_{0};
    // Changes of the library's view (noteChange, marks changed or taken from the file) and scans taken: a
    // reading copy remembers both, so that what it read never goes over a newer view.
    uint32_t changes_ = 0;
    uint32_t scans_ = 0;
    uint32_t copiedAtChange_ = 0; // a reading copy: the counts of its library when it was made
    uint32_t copiedAtScan_ = 0;
    bool readingCopy_ = false;              // stores nothing when it goes
    std::unique_ptr<InfoPreset> ownRecord_; // a reading copy's copy of its library's current record
    bool scanned_ = false;                  // the store has been read from disk at least once
    bool marksUnread_ = false;              // the last read of the favourites file was incomplete
    // Presets whose mark this library changed and has not stored yet, by number.
    std::map<int, ChangedMark> changedMarks_;
    bool marksWaiting_ = false; // marks of this library wait in their files for the folder's lock

    CClassePresetCallback* Callback = nullptr;
    int TypePreset = 0;
    int NumInstance = 0;
    InfoPreset* InfoZone = nullptr;
    int NbrPresetTotal = 0;
    int TriSousGroupe = kSortNone;
    int TriGroupe = kSortNone;
    int UseFactory = 1;
    int NbrSousGroupeRecherche = 0;
    int NbrGroupe = -1;
    int SousGroupeCourant = -1;
    int GroupeCourant = -1;
    int PresetCourant = -1;
    std::map<int, InfoPreset> MapPresets;
    std::vector<InfoPreset> VecteurPresets;
    std::vector<InfoPreset> VecteurSelection;
    std::map<int, Groupe2> MapGroupes;
    // The look-ups that a program change on the audio thread makes, so that they cost no walk of the library:
    // the store's numbers by identifier and by name (a number before a higher one of the same identifier or
    // name; the names are the store's own), and the first place in the group tree of each number of the
    // sorted list, by number. Remade with the tree (indexPresets).
    struct Place
    {
        int numero;
        int groupe;
        int sousGroupe;
        int preset;
        int index;     // in the sorted list
        int subGroups; // of its group
    };
    std::vector<std::pair<int, int>> identifiers_;
    std::vector<std::pair<const char*, int>> names_;
    std::vector<Place> places_;
    std::array<ListeChampPreset, 6> ListeChamp;
    int IdentVerifie = 0;
    std::string PathUser;
    std::string PathFactory;
    char NomPresetCharge[kInfoNameSize]{};
    char NomAuteurCharge[kInfoNameSize]{};
    char NomBanqueCharge[kInfoNameSize]{};
    char NomTypeCharge[kInfoNameSize]{};
    char NomProjetCharge[kInfoNameSize]{};
    char NomGenreCharge[kInfoNameSize]{};
    char NomFeelingCharge[kInfoNameSize]{};
};

} // namespace velto
