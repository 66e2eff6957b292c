// CVelto: what the editor's idle pulls from the plug-in — the full refresh after an open, the redraw of
// the controls marked since the last idle with the controls that depend on them, the keyboard lights and
// the tempo grid. Runs on the editor's thread; other threads only mark the redraw table.
#include "plugin/velto.h"

#include "controls/parameter_indices.h"
#include "plugin/locators.h"

#include <mutex>

namespace velto
{
namespace
{

constexpr double kOneThird = 1.0 / 3.0;
constexpr double kTwoThirds = 2.0 / 3.0;
constexpr float kTypeOffBelow = 0.4f;
constexpr float kTypeOnAbove = 0.6f;
constexpr int32_t kEngineIdleEvery = 80; // editor idles between two engine idles
constexpr int32_t kLowestNote = 0;
constexpr int32_t kHighestNote = 127;

struct Range
{
    int32_t first, last;
};
// The full refresh's order: the keyboard first, then the voices, then the rest.
constexpr Range kRefreshOrder[] = {{72, 74},   {167, 173}, {219, 224}, {0, 71},   {110, 166},
                                   {191, 218}, {75, 109},  {174, 190}, {225, 316}};

/// Controls whose values are shown against each other: a change of any member redraws the whole group,
/// each value clipped. Unused slots are -1.
struct LinkedGroup
{
    int32_t members[3];
};
constexpr LinkedGroup kLinkedGroups[] = {
    {{2, 6, 31}},   {{3, 7, 32}}, {{kParamDelayLeftTime, kParamDelayRightTime, -1}},
    {{83, 84, -1}}, // delay feedbacks, left and right
    {{86, 87, -1}}, // delay cross feedbacks
};

/// The linked group that holds index, or nullptr.
const LinkedGroup* linkedGroupOf(int32_t index)
{
    for (const LinkedGroup& group : kLinkedGroups)
        for (int32_t member : group.members)
            if (member == index)
                return &group;
    return nullptr;
}

/// The LFO routes that show a rate read-out: the route's source menu, which picks one of the three LFOs,
/// and the read-out of that LFO's rate.
struct RateShortcut
{
    int32_t source, readOut;
};
constexpr RateShortcut kRateShortcuts[] = {
    {kParamTremoloSource, kParamTremoloRate},
    {kParamAutoWahSource, kParamAutoWahRate},
    {kParamVibratoSource, kParamVibratoRate},
};
constexpr int32_t kLfoRates[] = {kParamLfo1Rate, kParamLfo2Rate, kParamLfo3Rate};

/// The shortcut whose source or read-out is index; index must be one of them.
const RateShortcut& rateShortcutOf(int32_t index)
{
    for (const RateShortcut& shortcut : kRateShortcuts)
        if (shortcut.source == index || shortcut.readOut == index)
            return shortcut;
    return kRateShortcuts[0];
}

/// The rate parameter of the LFO that a source menu's value picks, a third of the range each.
int32_t lfoRateOf(float source)
{
    const double v = source;
    return kLfoRates[v < kOneThird ? 0 : v < kTwoThirds ? 1 : 2];
}

/// The grid's measure codes of a quarter-step choice: 1, 2, 3, 4 for the value of 227; 3, 1, 2, 4 for 230.
int32_t quarterOf(float value, const int32_t (&codes)[4])
{
    if (value < 0.25f)
        return codes[0];
    if (value < 0.5f)
        return codes[1];
    if (value < 0.75f)
        return codes[2];
    return codes[3];
}

} // namespace

int32_t CVelto::RetourneRaffraichissementVumetre()
{
    const float option = ZoneChunk ? ZoneChunk->rafraichissementVumetre : 2.0f;
    if (option == 0.0f)
        return 10;
    if (option == 1.0f)
        return 5;
    return 2;
}

void CVelto::ReprogrammationGUI()
{
    for (const Range& range : kRefreshOrder)
        for (int32_t i = range.first; i <= range.last; ++i)
            MajGUIParametre(i, getParameter(i));
    MajGUIParametre(kTagPresetName, 0.0f);
}

void CVelto::editorIdleWork()
{
    ++CompteurRafraichissement;
    ++CompteurIdleMoteur;
    if (!Editeur)
        return;

    const int32_t changed = Algo.IsGUIClavierChanged();
    DecompteClavierGUI = changed;
    if (changed != 0)
    {
        DecompteClavierGUI = changed > 1 ? changed - 1 : 0;
        float sustain = 1.0f;
        {
            const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
            if (isValidKeyboardBlock(IndexClavier))
                sustain = currentProgram(*ZoneChunk).keyboard[IndexClavier].Entrees[kKeyboardKeybHold];
        }
        for (int32_t note = kLowestNote; note <= kHighestNote; ++note)
        {
            if (Algo.IsNoteActive(note))
                Editeur->MiseAJourClavier(kTagKeyboard, note, 1);
            else if (sustain < 0.5f) // with the pedal down, released keys stay lit
                Editeur->MiseAJourClavier(kTagKeyboard, note, 0);
        }
    }

    if (RafraichissementClavier.exchange(0) != 0)
        for (int32_t note = kLowestNote; note <= kHighestNote; ++note)
            Editeur->MiseAJourClavier(kTagKeyboard, note, Algo.IsNoteActive(note) ? 1 : 0);

    if (RafraichissementControleurs.exchange(0) != 0)
    {
        Editeur->MiseAjourComposantGraphique(79, getParameter(79));
        Editeur->MiseAjourComposantGraphique(78, getParameter(78));
    }

    if (MajGUIEnAttente.load(std::memory_order_acquire) != 0 && TableMajGUIParametre)
    {
        for (int32_t i = 0; i < kGuiParameterCount; ++i)
            if ((*TableMajGUIParametre)[static_cast<std::size_t>(i)].exchange(0, std::memory_order_acq_rel) !=
                0)
                MajGUIParametre(i, getParameter(i));
        // A setParameter under way on another thread may still be marking entries.
        if (CompteurSetParameter.load(std::memory_order_acquire) == 0)
            MajGUIEnAttente.store(0, std::memory_order_release);
    }
    LissageControlMIDI_GUI();

    if (CompteurRafraichissement >= RetourneRaffraichissementVumetre())
    {
        CompteurRafraichissement = 0;
        Editeur->MiseAJourTempsGrid(Algo.GetTempsCourant(), 0.0f);
        if (ReprogrammationEnCours.load() == 0 && CompteurIdleMoteur >= kEngineIdleEvery)
        {
            CompteurIdleMoteur = 0;
            Algo.IdleFonction();
        }
    }
}

void CVelto::MajGUIParametre(int32_t index, float value)
{
    if (!Editeur || !ZoneChunk)
        return;
    VeltoEdit& editor = *Editeur;
    auto show = [&](int32_t i) { editor.MiseAjourComposantGraphique(i, getParameter(i)); };
    auto showClipped = [&](int32_t i) { editor.MiseAjourComposantGraphique(i, ClipValue(getParameter(i))); };
    // A two-state control takes the look of its value; between 0.4 and 0.6 it keeps the one it has.
    auto showStateOf = [&](int32_t i, float v)
    {
        if (v < kTypeOffBelow)
            editor.ChangementTypeComposant(i, 0);
        else if (v > kTypeOnAbove)
            editor.ChangementTypeComposant(i, 1);
    };

    // The A and B lamps light the program shown, and the copy button points away from it.
    auto showProgramLamps = [&]
    {
        const bool programB = getParameter(kParamSelector) >= 0.5f;
        editor.ChangementTypeComposant(kParamCopyProgram, programB ? 1 : 0);
        editor.MiseAjourComposantGraphique(kParamSelectA, programB ? 0.0f : 1.0f);
        editor.MiseAjourComposantGraphique(kParamSelectB, programB ? 1.0f : 0.0f);
    };

    switch (index)
    {
    case kParamLfo1Rate:
    case kParamLfo2Rate:
    case kParamLfo3Rate:
        show(index);
        for (const RateShortcut& shortcut : kRateShortcuts)
            if (lfoRateOf(getParameter(shortcut.source)) == index)
                show(shortcut.readOut);
        break;
    case kParamTremoloSource:
    case kParamAutoWahSource:
    case kParamVibratoSource:
        show(index);
        show(rateShortcutOf(index).readOut);
        break;
    case kParamTremoloRate:
    case kParamAutoWahRate:
    case kParamVibratoRate:
        show(lfoRateOf(getParameter(rateShortcutOf(index).source)));
        for (const RateShortcut& other : kRateShortcuts)
            if (other.readOut != index)
                show(other.readOut);
        break;
    case kParamStickVertical:
    case kParamStickMinus:
    case kParamStickPlus:
        editor.MiseAjourComposantGraphique(kParamStickControl, value);
        break;
    case 187:
        showStateOf(187, getParameter(187));
        editor.MiseAjourComposantGraphique(187, value);
        break;
    case 205:
        show(205);
        editor.MiseAJourFiltreSerie(value);
        break;
    case 225:
        if (!editor.IsFenetreOuverte())
        {
            editor.MiseAJourSettings(value);
            show(225);
        }
        break;
    case 226:
        if (!editor.IsFenetreOuverte())
        {
            editor.MiseAJourKeyb(value);
            editor.MiseAjourComposantGraphique(226, value);
        }
        break;
    case kParamMeasure:
    case 228:
    case 229:
    case 230:
    {
        const float snap = getParameter(229);
        showStateOf(229, snap);
        editor.MiseAJourGrid(quarterOf(getParameter(227), {1, 2, 3, 4}),
                             quarterOf(getParameter(230), {3, 1, 2, 4}), DenominateurMesure.load(),
                             snap < 0.5f ? 0 : 1);
        for (int32_t i : {227, 230, 229, 228})
            show(i);
        break;
    }
    case kParamKeyboardDisplay:
        editor.MiseAjourComposantGraphique(kTagKeyboard, 0.0f);
        break;
    case kParamSelector:
        showProgramLamps();
        break;
    case kParamGroupSort:
    case kParamBankSort:
        show(index);
        break;
    case kParamGridZoom:
    case kParamGridPosition:
    {
        const double zoom = getParameter(341);
        const float offset = getParameter(342);
        const int32_t type = zoom < kOneThird ? 0 : zoom < kTwoThirds ? 1 : 2;
        constexpr float kZooms[] = {1.0f, 4.0f, 8.0f};
        editor.ZoomGrid(kZooms[type], offset);
        editor.ChangementTypeComposant(342, type);
        break;
    }
    case kSelectAllParam:
    case 344:
    case kSelectOddParam:
        show(343);
        show(344);
        show(345);
        editor.MiseAjourComposantGraphique(kTagMaskGrid, 0.0f);
        break;
    case kParamSelectA:
    case kParamSelectB:
    {
        // Both lamps follow the program now shown, whichever of them was set: exactly one stays lit. The
        // program menus, the name and the factory look follow it too, at the next idle.
        showProgramLamps();
        {
            const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
            libraries_->MajAPartirNom();
        }
        presetView_->MiseAJourAffichePreset(1);
        break;
    }
    case kParamMidiAssign:
        SetControlMidi(IndexApprentissageMidi, static_cast<int32_t>(value), -1);
        break;
    case kParamMidiLearn:
        if (value < kTypeOffBelow)
            ArretApprentissageControlMIDI();
        else if (value > kTypeOnAbove)
            ApprentissageControlMIDI(IndexApprentissageMidi, -1);
        break;
    default:
        if (const LinkedGroup* group = linkedGroupOf(index))
        {
            for (int32_t member : group->members)
                if (member >= 0)
                    showClipped(member);
        }
        else if ((index >= kFirstLocatorParam && index <= kLastLocatorParam) ||
                 (index >= kFirstLocatorSelectParam && index <= kLastLocatorSelectParam))
            editor.MiseAjourComposantGraphique(kTagMaskGrid, 0.0f);
        else if (index < kEditorOwnIndices.first)
            show(index);
        else
            editor.MiseAjourComposantGraphique(index, value);
        break;
    }

    int32_t modified = 0;
    bool modifiedChanged = false;
    {
        const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
        ParamProgramme_2_0& program = currentProgram(*ZoneChunk);
        if (program.modified != program.modifiedShown)
        {
            program.modifiedShown = program.modified;
            modified = program.modified;
            modifiedChanged = true;
        }
    }
    if (modifiedChanged)
    {
        editor.MiseAjourComposantGraphique(kTagModifiedLamp, static_cast<float>(modified));
        editor.MiseAjourComposantGraphique(kTagPresetName, 0.0f);
    }
}

} // namespace velto
