// CGestionPreset: the scan of both folders. A reading copy of the library reads the files and builds the
// lists, touching nothing of the library, so that a rescan can read on another thread with no lock held; the
// library then takes what the copy read, which swaps the store and the lists in. InitImageDisquePresets does
// both at once.
#include "presets/preset_manager.h"
#include "presets/preset_folder_listing.h"

#include <vector>

namespace velto
{
namespace
{
// The scan walks numbers upward and stops after this many missing numbers in a row. It must bridge an
// empty factory range (0 to 1000) to reach the first user number 1001.
constexpr int kScanMaxGap = 1100;
} // namespace

void CGestionPreset::InitImageDisquePresets()
{
    const std::unique_ptr<CGestionPreset> read = readingCopy();
    read->readRescan({});
    takeStore(*read);
}

std::unique_ptr<CGestionPreset> CGestionPreset::readingCopy() const
{
    auto copy = std::make_unique<CGestionPreset>(Callback, TypePreset);
    copy->readingCopy_ = true;
    copy->PathFactory = PathFactory;
    copy->PathUser = PathUser;
    copy->NumInstance = NumInstance;
    copy->TriGroupe = TriGroupe;
    copy->TriSousGroupe = TriSousGroupe;
    copy->IdentVerifie = IdentVerifie;
    copy->changedMarks_ = changedMarks_;
    copy->copiedAtChange_ = changes_;
    copy->copiedAtScan_ = scans_;
    if (InfoZone != nullptr)
    {
        // The lists follow the current program's factory filter; what else the copy writes into its record
        // (an empty list resets it) stays with the copy.
        copy->ownRecord_ = std::make_unique<InfoPreset>(*InfoZone);
        copy->InfoZone = copy->ownRecord_.get();
    }
    return copy;
}

bool CGestionPreset::readRescan(const std::function<bool()>& stopAsked)
{
    noteChange();
    MapPresets.clear();
    scanned_ = true;
    marksUnread_ = false; // a library without presets has no marks to read
    // The folders are listed once: a number with no name in its folder is missing without a try.
    const PresetFolderListing factoryNames(PathFactory);
    const PresetFolderListing userNames(PathUser);
    int gap = 0;
    for (int n = 0; gap <= kScanMaxGap; ++n)
    {
        if (!(n < kFirstUserNumber ? factoryNames : userNames).mayHold(n))
        {
            ++gap;
            continue;
        }
        if (stopAsked && stopAsked())
            return false;
        const std::string& folder = folderOf(n);
        int state = ExisteInformationPreset(1, n, folder);
        if (state == 1)
        {
            state = ExisteInformationPreset(0, n, folder);
            if (state == 0)
                RenameInformationPreset(n, folder);
        }
        if (state == 0)
        {
            InfoPreset record{};
            const int read = LectureInformationPreset(n, &record, folder);
            if (read == 1 && !isRegularFile(presetPath(folder, n, ".inf")))
            {
                ++gap; // gone between the check and the read (another instance deleted it)
                continue;
            }
            gap = 0;
            if (read == 2)
                continue;
            record.NumeroPreset = n;
            if (record.Identificateur < 1)
            {
                record.Identificateur = CreateIdent();
                EcritureInformationPreset(&record, -1, 0);
            }
            MapPresets[n] = record;
        }
        else if (state == 2)
        {
            gap = 0;
        }
        else
        {
            ++gap;
        }
    }
    NbrPresetTotal = static_cast<int>(MapPresets.size());
    if (NbrPresetTotal == 0)
    {
        SousGroupeCourant = GroupeCourant = PresetCourant = -1;
        VecteurPresets.clear();
        VecteurSelection.clear();
        // The group tree must not outlive the list it indexes.
        MapGroupes.clear();
        NbrGroupe = -1;
        return true;
    }
    if (IdentVerifie == 0)
    {
        IdentVerifie = 1;
        std::vector<int> earlier;
        earlier.reserve(MapPresets.size());
        for (auto& [number, record] : MapPresets)
        {
            bool duplicate = false;
            for (int identifier : earlier)
                duplicate = duplicate || identifier == record.Identificateur;
            // Intended: preset 0 keeps its identifier even when another preset shares it.
            if (duplicate && number != 0)
            {
                record.Identificateur = CreateIdent();
                EcritureInformationPreset(&record, -1, 0);
            }
            earlier.push_back(record.Identificateur);
        }
    }
    InitVecteurPresetTries();
    return true;
}

void CGestionPreset::takeStore(CGestionPreset& read)
{
    noteChange();
    ++scans_;
    scanned_ = true;
    // Swapped, so that the copy takes what the library held and frees it later.
    MapPresets.swap(read.MapPresets);
    NbrPresetTotal = read.NbrPresetTotal;
    IdentVerifie = read.IdentVerifie;
    marksUnread_ = read.marksUnread_;
    VecteurPresets.swap(read.VecteurPresets);
    VecteurSelection.swap(read.VecteurSelection);
    MapGroupes.swap(read.MapGroupes);
    NbrGroupe = read.NbrGroupe;
    identifiers_.swap(read.identifiers_);
    names_.swap(read.names_);
    places_.swap(read.places_);
    if (NbrPresetTotal == 0)
    {
        // The field lists stay as they were, as the scan of an empty library leaves them.
        SousGroupeCourant = GroupeCourant = PresetCourant = -1;
        return;
    }
    UseFactory = read.UseFactory;
    if (VecteurPresets.empty())
    {
        // Every preset filtered out: the current record and the field lists are reset as the sort resets
        // them.
        clearDisplayState();
        return;
    }
    ListeChamp.swap(read.ListeChamp);
}

CGestionPreset::RescanTaken CGestionPreset::takeRescan(CGestionPreset& read)
{
    if (read.copiedAtScan_ != scans_)
        return RescanTaken::Newer;
    if (read.copiedAtChange_ != changes_ || read.TriGroupe != TriGroupe ||
        read.TriSousGroupe != TriSousGroupe || read.factoryShown() != factoryShown())
        return RescanTaken::ReadAgain;
    takeStore(read);
    RechercheNumeroEnCours(1);
    MiseAJourIndexCourant(InfoZone != nullptr ? InfoZone->NumeroPreset : -1);
    return RescanTaken::Taken;
}

} // namespace velto
