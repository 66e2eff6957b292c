// PresetLibraries — the plug-in's side of its two preset libraries (programs and sequencer patterns): the
// folders, the grouping and scans, loading a program preset into programs A and B on top of the init
// program, the body callbacks by library type, and the change file shared by running instances.
// The plug-in object owns one, forwards its library callbacks to it, and does the editor and engine work
// around it (display refresh, all notes off and the program-change fade through onProgramLoaded).
#pragma once

#include "params/default_programs.h"
#include "params/param_context.h"
#include "params/program_record.h"
#include "platform/system/folders.h"
#include "presets/preset_manager.h"
#include "presets/preset_callback.h"
#include "presets/program_memory.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace velto
{

/// Every operation runs under the plug-in's control lock. [control] unless tagged otherwise.
class PresetLibraries
{
public:
    using TickSource = std::function<uint32_t()>;
    using RandomSource = std::function<int()>;

    PresetLibraries(CClassePresetCallback* callback, ZoneChunk_2_0& zone, DefaultPrograms& defaults,
                    const ParamContext& context);

    CGestionPreset GestionPresetProgramme;
    CGestionPreset GestionPresetSequencer;
    /// Library type (1 or 24) whose callbacks are running.
    int TypeGestionCourant = kTypeProgramme;
    /// 1 from the start of a load until the plug-in has reprogrammed the engine. [any]
    std::atomic<int> ChargementEnCours{0};
    /// The plug-in's part after a successful load: all notes off, host program -1, setProgram(0).
    std::function<void()> onProgramLoaded;

    std::string RepertoireUser;             // ends with "/"; empty when there is no user folder
    std::string RepertoireFactory;          // ends with "/"; empty when there is no factory folder
    std::string RepertoireUserSequencer;    // RepertoireUser + "Sequencer/"
    std::string RepertoireFactorySequencer; // RepertoireFactory + "Sequencer/"

    /// Finds or makes the user folders under the configuration folder and takes the factory folder of
    /// the bundle; hands both pairs to the libraries.
    void LectureRepertoireInstall();
    /// The same with the folders found by the caller. Without a configuration folder the state zone is
    /// reset and no library gets a folder; a user folder that could not be made is left out (the
    /// libraries then hold factory presets only).
    void LectureRepertoireInstall(const platform::UserFolders& user, const std::string& factoryFolder);

    /// Stores the A/B selector and points the libraries at that program's information records.
    void SetPtrZoneChunk(float selector);
    /// Sets both grouping levels of both libraries from the menu choices (parameters 330, 331 for
    /// programs, 333, 334 for patterns) and scans them.
    void InitImageDisquePresets(int choice330, int choice331, int choice333, int choice334);
    /// Sets a grouping level of library type 1 or 24; other types change nothing.
    void ChangementTriGroupe(int type, int niveau, int choix);

    /// Loads program preset numero into both programs; the selector ends at exactly 0.0 or 1.0.
    /// Returns the result of the second load: 0 loaded, 1 failed.
    int LecturePreset(int numero);
    /// Loads program preset numero into the program in use, over its init program; 0 or 1.
    int LecturePresetAB(int numero);
    void MajNomChunk();
    /// Takes a preset's image into both programs, as LecturePreset loads the preset (each program named from
    /// the instance's number, as a load names it), and the libraries follow the program in use (the names
    /// loaded, the numbers and the current entries), without reading or writing a file. Whether both
    /// libraries found the program's preset and pattern: where one did not, the match that may store the
    /// program or its pattern as a new preset (RechercheNumeroEnCours) is still owed.
    /// [audio] under the store
    bool takeProgram(const ProgramImage& image) noexcept;
    /// Both libraries match the program in use; returns 1 when the pattern library matched.
    int RechercheNumeroEnCours();
    void MiseAJourIndexCourant();
    void MajAPartirNom();
    void InitImageDisqueRecherchePreset();
    /// Takes what reading copies of both libraries read (CGestionPreset::takeRescan), each library with its
    /// type's callbacks, as InitImageDisqueRecherchePreset rescans them; whether either library changed since
    /// its copy was made, so that its files must be read again. [control] under the store
    bool takeRescan(CGestionPreset& programs, CGestionPreset& patterns);

    /// Body callbacks: the program or pattern body of the program in use, by TypeGestionCourant.
    int EcritureParametres(FILE* file);
    int LectureParametre(FILE* file);

    /// Removes a change file left by an earlier run and draws this instance's number (0 to 262143),
    /// which both libraries then write into the change file.
    int GetNumInstance(const TickSource& ticks, const RandomSource& random);
    int GetNumInstance();
    /// Reads the change file of the program library; 1 when another instance changed the library and
    /// this one has not rescanned for it yet.
    int GetFichierModif();
    /// Whether marks of either library wait in their files for the folder's lock
    /// (CGestionPreset::EcriturePresetFavori).
    bool marksWaiting() const
    {
        return GestionPresetProgramme.marksWaiting() || GestionPresetSequencer.marksWaiting();
    }
    /// Whether the last read of either library's favourites file was incomplete: a rescan
    /// (InitImageDisqueRecherchePreset) reads it again (CGestionPreset::InitFavoriPreset).
    bool marksUnread() const
    {
        return GestionPresetProgramme.marksUnread() || GestionPresetSequencer.marksUnread();
    }
    /// Merges the libraries' own waiting marks when the lock is free.
    void WriteWaitingMarks();
    /// Merges whatever marks wait in either library's folder, any instance's, when the lock is free.
    void MergeWaitingMarks();
    /// Marks wait in either library's folder (CGestionPreset::marksInFolder). [control]
    bool marksInFolders() const
    {
        return GestionPresetProgramme.marksInFolder() || GestionPresetSequencer.marksInFolder();
    }
    int NumInstance = 0;

private:
    void handFolders();
    std::string changeFilePath() const;

    ZoneChunk_2_0& zone_;
    DefaultPrograms& defaults_;
    const ParamContext& context_;
};

} // namespace velto
