/*
 * Joins the program library and the sequencer-pattern library into one set of operations over a
 * zone that holds programs A and B. The zone's selector decides which program is current, and
 * SetPtrZoneChunk points both libraries at that program's information records. Each paired
 * operation sets TypeGestionCourant before it calls a library, so the body callbacks
 * EcritureParametres and LectureParametre write or read a program body or a pattern body to match.
 * Folders are built once from the user and factory locations and handed to both libraries. An
 * instance number and a shared change file let instances notice each other's changes.
 */
#include "presets/preset_libraries.h"

#include "platform/system/number_text.h"
#include "presets/body_tokenizer.h"
#include "presets/ident_generator.h"
#include "presets/preset_body.h"
#include "presets/preset_file.h"

#include <cstdlib>
#include <cstring>

namespace velto
{
namespace
{
// Name of the change file inside the program library's user folder; changeFilePath gives an empty
// path when that folder is unknown.
constexpr const char* kChangeFile = "Modif";
constexpr const char* kSequencerFolder = "Sequencer/";
// Written over a change file before it is deleted; GetFichierModif reads it back as the first
// token "removed" and deletes the file.
constexpr const char* kRemovedMark = "!removed#";
// Keeps the low 18 bits of the instance number.
constexpr uint32_t kInstanceBits = 0x3FFFFu; // instance numbers 0 to 262143
// Upper bound on tick reads while waiting for the counter to pass its first reading.
constexpr int kTickPolls = 100000;
constexpr std::size_t kTokenSize = 100;

// Adds a slash unless the path is empty or already ends with one: "/a/b" becomes "/a/b/", so
// folder plus file name forms a path.
std::string withSeparator(const std::string& folder)
{
    if (folder.empty() || folder.back() == '/')
        return folder;
    return folder + "/";
}

// The mark is written before the delete, so if the delete fails a later reader still finds the
// mark and removes the file itself.
void removeMarked(const std::string& path)
{
    replaceFileWith(path, kRemovedMark);
    std::remove(path.c_str());
}
} // namespace

// Both libraries get the same callback and are told apart only by their type constant.
PresetLibraries::PresetLibraries(CClassePresetCallback* callback, ZoneChunk_2_0& zone,
                                 DefaultPrograms& defaults, const ParamContext& context)
    : GestionPresetProgramme(callback, kTypeProgramme), GestionPresetSequencer(callback, kTypeSequencer),
      zone_(zone), defaults_(defaults), context_(context)
{
}

void PresetLibraries::LectureRepertoireInstall()
{
    const std::optional<platform::BundleFolder> bundle = platform::bundleFolder();
    LectureRepertoireInstall(platform::prepareUserFolders(), bundle ? bundle->factory : std::string());
}

void PresetLibraries::LectureRepertoireInstall(const platform::UserFolders& user,
                                               const std::string& factoryFolder)
{
    // Every folder is cleared first, so a user folder that is not ready stays empty instead of
    // keeping an earlier path.
    RepertoireUser.clear();
    RepertoireFactory.clear();
    RepertoireUserSequencer.clear();
    RepertoireFactorySequencer.clear();
    // Without a home there is no user folder; the factory library lives in the bundle, not under
    // the home, so it stays available and the instrument can still start from it.
    if (user.status == platform::FolderStatus::NoHome)
        defaults_.InitTotalePresetDefault(zone_, 1, context_);
    // Only a ready user folder is used; any other status leaves both user paths empty.
    if (user.status == platform::FolderStatus::Ready)
    {
        RepertoireUser = withSeparator(user.user);
        RepertoireUserSequencer = RepertoireUser + kSequencerFolder;
        // A process killed between a temporary file and its rename leaves the temporary behind.
        platform::removeStaleTemporaries(RepertoireUser);
        platform::removeStaleTemporaries(RepertoireUserSequencer);
    }
    // The factory sequencer folder is set only when a factory folder exists, so an empty factory
    // path never becomes "Sequencer/" alone.
    RepertoireFactory = withSeparator(factoryFolder);
    if (!RepertoireFactory.empty())
        RepertoireFactorySequencer = RepertoireFactory + kSequencerFolder;
    handFolders();
}

void PresetLibraries::handFolders()
{
    GestionPresetProgramme.SetPtInstall(RepertoireFactory.c_str(), RepertoireUser.c_str());
    GestionPresetSequencer.SetPtInstall(RepertoireFactorySequencer.c_str(), RepertoireUserSequencer.c_str());
}

void PresetLibraries::SetPtrZoneChunk(float selector)
{
    // 0 selects program A and 1 selects program B, as takeProgram passes them; both libraries are
    // then pointed at the selected program's information records.
    zone_.selector = selector;
    ParamProgramme_2_0& program = currentProgram(zone_);
    GestionPresetProgramme.SetPtrZoneChunk(&program.programInfo);
    GestionPresetSequencer.SetPtrZoneChunk(&program.sequencerInfo);
}

void PresetLibraries::ChangementTriGroupe(int type, int niveau, int choix)
{
    // Any other type is ignored.
    if (type == kTypeProgramme)
        GestionPresetProgramme.ChangementTriGroupe(niveau, choix);
    else if (type == kTypeSequencer)
        GestionPresetSequencer.ChangementTriGroupe(niveau, choix);
}

void PresetLibraries::InitImageDisquePresets(int choice330, int choice331, int choice333, int choice334)
{
    // Each library gets its group and sub-group sort choices before its disk image is built, and
    // TypeGestionCourant is set first so the body callbacks know which library is reading.
    ChangementTriGroupe(kTypeProgramme, kLevelGroup, choice331);
    ChangementTriGroupe(kTypeProgramme, kLevelSubGroup, choice330);
    TypeGestionCourant = kTypeProgramme;
    GestionPresetProgramme.InitImageDisquePresets();
    ChangementTriGroupe(kTypeSequencer, kLevelGroup, choice334);
    ChangementTriGroupe(kTypeSequencer, kLevelSubGroup, choice333);
    TypeGestionCourant = kTypeSequencer;
    GestionPresetSequencer.InitImageDisquePresets();
}

// The slot's information and program are reset to defaults first, so any value the file does not
// name keeps its default. ChargementEnCours is raised before the reset; this method clears it only
// when the read fails, and then returns 1.
int PresetLibraries::LecturePresetAB(int numero)
{
    const int slot = currentSlot(zone_);
    ChargementEnCours.store(1, std::memory_order_release);
    DefaultPrograms::InitDefautInfo(zone_, slot, context_);
    defaults_.PresetDefault(zone_, context_);
    TypeGestionCourant = kTypeProgramme;
    if (GestionPresetProgramme.LecturePreset(numero, 0) != 0)
    {
        ChargementEnCours.store(0, std::memory_order_release);
        return 1;
    }
    // The modified flags are cleared only after the names, numbers, indices and the loaded
    // callback have run.
    MajNomChunk();
    RechercheNumeroEnCours();
    MiseAJourIndexCourant();
    if (onProgramLoaded)
        onProgramLoaded();
    ParamProgramme_2_0& program = zone_.programs[slot];
    program.modified = 0;
    program.modifiedShown = 0;
    return 0;
}

// Loads the same preset into the current program, then into the other one after switching the
// selector, and switches back. Only the second load's result is returned.
int PresetLibraries::LecturePreset(int numero)
{
    const bool programA = currentSlot(zone_) == kProgramA;
    LecturePresetAB(numero);
    SetPtrZoneChunk(programA ? 1.0f : 0.0f);
    const int result = LecturePresetAB(numero);
    SetPtrZoneChunk(programA ? 0.0f : 1.0f);
    return result;
}

// Stores the image into both slots, the current one first, names each as a new program and
// searches both libraries for a matching preset. Each search is called before the && so it still
// runs after an earlier miss; the result is true only when all four searches return non-zero.
bool PresetLibraries::takeProgram(const ProgramImage& image) noexcept
{
    const bool programA = currentSlot(zone_) == kProgramA;
    ChargementEnCours.store(1, std::memory_order_release);
    bool matched = true;
    // The program in use first, then the other, as LecturePreset loads them.
    for (const int slot : {programA ? kProgramA : kProgramB, programA ? kProgramB : kProgramA})
    {
        SetPtrZoneChunk(slot == kProgramA ? 0.0f : 1.0f);
        image.applyTo(zone_, slot);
        DefaultPrograms::nameNewProgram(zone_.programs[slot], slot, context_.NumInstance);
        MajNomChunk();
        TypeGestionCourant = kTypeProgramme;
        matched = GestionPresetProgramme.RechercheNumeroEnCours(0) != 0 && matched;
        TypeGestionCourant = kTypeSequencer;
        matched = GestionPresetSequencer.RechercheNumeroEnCours(0) != 0 && matched;
        MiseAJourIndexCourant();
    }
    // Puts the selector back on the slot that was current.
    SetPtrZoneChunk(programA ? 0.0f : 1.0f);
    return matched;
}

void PresetLibraries::MajNomChunk()
{
    GestionPresetProgramme.MajNomChunk();
    GestionPresetSequencer.MajNomChunk();
}

// Searches both libraries with argument 1; only the sequencer library's result is returned.
int PresetLibraries::RechercheNumeroEnCours()
{
    TypeGestionCourant = kTypeProgramme;
    GestionPresetProgramme.RechercheNumeroEnCours(1);
    TypeGestionCourant = kTypeSequencer;
    return GestionPresetSequencer.RechercheNumeroEnCours(1);
}

// Both libraries take their current index from the current program's preset numbers.
void PresetLibraries::MiseAJourIndexCourant()
{
    const ParamProgramme_2_0& program = currentProgram(zone_);
    GestionPresetProgramme.MiseAJourIndexCourant(program.programInfo.NumeroPreset);
    GestionPresetSequencer.MiseAJourIndexCourant(program.sequencerInfo.NumeroPreset);
}

void PresetLibraries::MajAPartirNom()
{
    TypeGestionCourant = kTypeProgramme;
    GestionPresetProgramme.MajAPartirNom(1);
    TypeGestionCourant = kTypeSequencer;
    GestionPresetSequencer.MajAPartirNom(1);
}

void PresetLibraries::InitImageDisqueRecherchePreset()
{
    TypeGestionCourant = kTypeProgramme;
    GestionPresetProgramme.InitImageDisqueRecherchePreset();
    TypeGestionCourant = kTypeSequencer;
    GestionPresetSequencer.InitImageDisqueRecherchePreset();
}

// True when either library asks to be read again.
bool PresetLibraries::takeRescan(CGestionPreset& programs, CGestionPreset& patterns)
{
    TypeGestionCourant = kTypeProgramme;
    const CGestionPreset::RescanTaken first = GestionPresetProgramme.takeRescan(programs);
    TypeGestionCourant = kTypeSequencer;
    const CGestionPreset::RescanTaken second = GestionPresetSequencer.takeRescan(patterns);
    return first == CGestionPreset::RescanTaken::ReadAgain ||
           second == CGestionPreset::RescanTaken::ReadAgain;
}

// TypeGestionCourant, set before each library call, chooses a program body or a pattern body of
// the current program; any other type writes nothing. Returns 0 in every case.
int PresetLibraries::EcritureParametres(FILE* file)
{
    if (TypeGestionCourant == kTypeProgramme)
        PresetBody::EcritureParametresGen(file, currentProgram(zone_));
    else if (TypeGestionCourant == kTypeSequencer)
        PresetBody::EcritureParametresSequencer(file, currentProgram(zone_));
    return 0;
}

// Reads in the same way; only the values the file names change.
int PresetLibraries::LectureParametre(FILE* file)
{
    if (TypeGestionCourant == kTypeProgramme)
        PresetBody::LectureParametreGen(file, currentProgram(zone_), context_);
    else if (TypeGestionCourant == kTypeSequencer)
        PresetBody::LectureParametreSequencer(file, currentProgram(zone_), context_);
    return 0;
}

// Empty when the program library has no user folder; isRegularFile then returns false for it.
std::string PresetLibraries::changeFilePath() const
{
    const std::string& folder = GestionPresetProgramme.userFolder();
    return folder.empty() ? std::string() : folder + kChangeFile;
}

// A leftover change file is removed first. The low 16 bits of a tick reading taken after the
// counter moves (or after 100000 polls) are added to a random number and masked to 18 bits.
int PresetLibraries::GetNumInstance(const TickSource& ticks, const RandomSource& random)
{
    const std::string path = changeFilePath();
    if (isRegularFile(path))
        removeMarked(path);
    const uint32_t t0 = ticks();
    uint32_t t = t0;
    // Stops at the first reading past t0, so the low bits come from a fresh tick.
    for (int poll = 0; poll < kTickPolls && t <= t0; ++poll)
        t = ticks();
    // Summed with 32-bit wrap-around; a negative sum gives instance 0.
    const auto sum = static_cast<int32_t>((t & 0xFFFFu) + static_cast<uint32_t>(random()));
    // For t = 0x12345 and a random 1000: 0x2345 + 1000 = 10029, below 2^18, so the instance is
    // 10029; a sum of 0x40005 masks to 5.
    NumInstance = sum < 0 ? 0 : static_cast<int>(static_cast<uint32_t>(sum) & kInstanceBits);
    // Both libraries are given the same number.
    GestionPresetProgramme.SetNumInstance(NumInstance);
    GestionPresetSequencer.SetNumInstance(NumInstance);
    return NumInstance;
}

int PresetLibraries::GetNumInstance()
{
    return GetNumInstance(IdentGenerator::monotonicTicks, IdentGenerator::processRandom);
}

void PresetLibraries::WriteWaitingMarks()
{
    GestionPresetProgramme.WriteWaitingMarks();
    GestionPresetSequencer.WriteWaitingMarks();
}

void PresetLibraries::MergeWaitingMarks()
{
    GestionPresetProgramme.MergeWaitingMarks();
    GestionPresetSequencer.MergeWaitingMarks();
}

// The file is shared by every instance. It returns 1 only when this instance appends its
// acknowledgement line and finds no modification line of its own in the file.
int PresetLibraries::GetFichierModif()
{
    const std::string path = changeFilePath();
    // The file is shared with every instance and lies in a folder the user may fill: it is taken only as a
    // regular file of the size a notice reaches, and never through a link to a file elsewhere.
    FilePtr file = platform::openRegularFile(path, kChangeFileLimit, platform::FinalLink::Refuse);
    if (!file)
        return 0;
    char token[kTokenSize];
    BodyTokenizer::LectureChaine(file.get(), token, sizeof token);
    // A file marked removed is deleted by whichever instance reads it first, and reports nothing.
    if (std::strcmp(token, "removed") == 0)
    {
        file.reset();
        std::remove(path.c_str());
        return 0;
    }
    // Rewinds because the check above used up the first token, which the scan must also see.
    std::rewind(file.get());
    bool seen = false;
    bool own = false;
    // readEnded stops the loop at the end of the file and also after a read error.
    while (!readEnded(file.get()))
    {
        BodyTokenizer::LectureChaine(file.get(), token, sizeof token);
        const bool acknowledgement = std::strcmp(token, "NUM_INSTANCE") == 0;
        const bool modification = std::strcmp(token, "NUM_INSTANCE_MOD") == 0;
        // Other tokens are skipped one at a time, so values and unknown keys do not stop the scan.
        if (!acknowledgement && !modification)
            continue;
        char number[kTokenSize];
        BodyTokenizer::LectureChaine(file.get(), number, sizeof number);
        // Lines naming other instances are ignored; for this instance, NUM_INSTANCE sets seen and
        // NUM_INSTANCE_MOD sets own.
        if (platform::parseIntC(number) == NumInstance)
            (acknowledgement ? seen : own) = true;
    }
    // The reading handle is closed before the file is removed or reopened for appending.
    file.reset();
    // Once this instance has acknowledged, its next check marks the whole file removed and deletes
    // it.
    if (seen)
    {
        removeMarked(path);
        return 0;
    }
    // Appends a six-digit zero-padded line, such as !NUM_INSTANCE#004213# for instance 4213; if
    // the open or the write fails, it returns 0.
    FilePtr append = platform::openRegularFileForAppending(path, kChangeFileLimit);
    if (!append)
        return 0;
    std::fputs(platform::formatC("!NUM_INSTANCE#%.6d#\n", NumInstance).c_str(), append.get());
    const bool written = std::fflush(append.get()) == 0 && std::ferror(append.get()) == 0;
    return written && !own ? 1 : 0;
}

} // namespace velto
