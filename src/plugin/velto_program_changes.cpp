// CVelto — program changes in audio time: a MIDI program change taken where it falls due from the program
// memory, the full reprogramming that follows every fade-out on the audio thread, and what is done around
// them off the audio thread (the library's match that may store a file, by the timer; the description lines,
// by the editor). The program memory is kept current in velto_program_memory.cpp. How the threads share
// this: doc/threads.md.
#include "plugin/velto.h"

#include "controls/parameter_indices.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>
#include <vector>

namespace velto
{
namespace
{

constexpr int32_t kBankStride = 128; // a program change's bank: MSB x 128 + LSB
constexpr float kTwoThirds = 2.0f / 3.0f;
constexpr int32_t kLayersPerStep = kLayerCount / CVelto::kReprogramSteps;
static_assert(kLayersPerStep * CVelto::kReprogramSteps == kLayerCount);

} // namespace

// ---------------------------------------------------------------------------------------------------------
// On the audio thread

bool CVelto::startProgramChange(const WaitingEvent& change) noexcept
{
    // The store is claimed when it is taken: the control threads then let this thread have it next.
    if (!storeLock_.tryClaiming())
        return false;
    // As a pick from the library: the level-7 group is the bank's LSB, the level-8 group its MSB.
    const int32_t msb = change.bank / kBankStride;
    const int32_t lsb = change.bank % kBankStride;
    const int numero = libraries_->GestionPresetProgramme.SelectionPreset(lsb, msb, change.velocity);
    BanqueMidiLSB.store(lsb, std::memory_order_relaxed);
    BanqueMidiMSB.store(msb, std::memory_order_relaxed);
    const ProgramImage* image = numero >= 0 && programMemory_ ? programMemory_->find(numero) : nullptr;
    // A preset the library does not hold changes nothing; any other is loaded, the one in use again too.
    const bool changes = image != nullptr;
    // A change under way that is not heard yet takes this one's program: the two act as one.
    const bool joins = changeUnderWay_;
    const bool pedalHeld = pedalDown_.load(std::memory_order_relaxed) && isValidKeyboardBlock(IndexClavier);
    if (changes)
    {
        // Loaded as a pick loads it, into both programs, the libraries following; what may store a file
        // waits for the timer.
        if (!libraries_->takeProgram(*image))
            libraryMatchOwed_.store(true, std::memory_order_release);
        Locators.rebuildMirrors(currentProgram(*ZoneChunk));
        // A pedal held down keeps holding the notes played after the change, in both programs as a load
        // leaves them.
        if (pedalHeld)
            for (ParamProgramme_2_0& program : ZoneChunk->programs)
                program.keyboard[IndexClavier].Entrees[kKeyboardKeybHold] = 1.0f;
        if (!joins)
        {
            NoteOnOff(-1, 0, 0, -1, 0);
            Fondu.start(FrequenceEchantillonnage.load(std::memory_order_relaxed));
            fadesSeen_ = Fondu.generation();
            joinsUntil_ = change.time + joinWindow_;
        }
        else if (Fondu.fadedOut() && Fondu.FonduTermine.load(std::memory_order_acquire) == 0)
        {
            // The reprogramming ended with the program this one replaces: it runs again. Only changes that
            // fall due within the first one's fade-out and steps join, so it ends however fast changes come.
            Fondu.FonduTermine.store(1, std::memory_order_release);
        }
        reprogramStep_ = 0; // the steps done programmed the program this one replaces
        reprogramsAtChange_ = reprogramsEnded_.load(std::memory_order_acquire);
    }
    if (changes || joins)
    {
        // What follows waits for this program; the change under way stands for this one too.
        changeUnderWay_ = true;
        changesUnderWay_ += static_cast<uint32_t>(change.changes);
    }
    else
        changesHeard_ += static_cast<uint32_t>(change.changes);
    storeLock_.unlock();
    if (changes)
        showLoadedProgram(pedalHeld);
    return true;
}

void CVelto::noteRequestedChange(int64_t now) noexcept
{
    const uint32_t fades = Fondu.generation();
    if (fades == fadesSeen_)
        return;
    fadesSeen_ = fades;
    if (!changeUnderWay_)
        joinsUntil_ = now + joinWindow_;
    changeUnderWay_ = true;
    reprogramsAtChange_ = reprogramsEnded_.load(std::memory_order_acquire);
}

void CVelto::noteProgramChangeHeard() noexcept
{
    // Heard once the fade has faded out (or a restored state cut it short) and the engine has taken the
    // program since, whoever reprogrammed it. Every fade is followed by a reprogramming, the one of the
    // start-up's load excepted, which construction has done already (it is seen there).
    if (!changeUnderWay_ || !Fondu.fadedOut() || Fondu.FonduTermine.load(std::memory_order_acquire) != 0 ||
        reprogramsEnded_.load(std::memory_order_acquire) == reprogramsAtChange_)
        return;
    changeUnderWay_ = false;
    changesHeard_ += std::exchange(changesUnderWay_, 0);
}

bool CVelto::reprogramWhenDue() noexcept
{
    // A reprogramming that a control thread ran meanwhile (the wait ended), or a new fade still fading out,
    // leaves nothing of the steps done to go on with.
    if (Fondu.FonduTermine.load(std::memory_order_acquire) <= 0 || Fondu.fadingOut())
    {
        reprogramStep_ = 0;
        return false;
    }
    // A change that joined the one under way while the store was taken comes first.
    if (joining_ || !storeLock_.tryClaiming())
        return false;
    // A fade started since the first step (a restored state cuts its own short) wrote another program.
    if (reprogramStep_ > 0 && Fondu.generation() != reprogramFade_)
        reprogramStep_ = 0;
    if (reprogramStep_ == 0)
        reprogramFade_ = Fondu.generation();
    // A restored state cuts its fade short: nothing holds the output silent, so the engine takes it whole,
    // here, and the notes after it keep their place.
    const bool whole = Fondu.FonduEnCours.load(std::memory_order_acquire) == 0;
    do
        reprogramStep(reprogramStep_);
    while (++reprogramStep_ < kReprogramSteps && whole);
    storeLock_.unlock();
    if (reprogramStep_ < kReprogramSteps)
        return false;
    reprogramStep_ = 0;
    // The editor's description of the program is composed off the audio thread.
    descriptionOwed_.store(true, std::memory_order_release);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The reprogramming, on any thread

void CVelto::ReprogrammationSynchrone()
{
    if (!ZoneChunk)
        return;
    // The store lock is held throughout, so that no other thread's store sees the temporary edit flags of
    // the layer pass; the audio thread's stores only try it and park their values meanwhile.
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
    reprogramEngine();
    describeProgram();
}

void CVelto::reprogramEngine() noexcept
{
    for (int32_t step = 0; step < kReprogramSteps; ++step)
        reprogramStep(step);
}

void CVelto::reprogramStep(int32_t step) noexcept
{
    const auto replay = [this](IndexRange range)
    {
        for (int32_t i = range.first; i <= range.last; ++i)
            changeParameter(i, getParameter(i), false);
    };
    // The locator selection is cleared first, so that replaying an inactive locator cannot switch off a
    // selected one.
    if (step == 0)
        for (int32_t i : {kSelectAllParam, kSelectAllParam + 1, kSelectAllParam + 2})
            changeParameter(i, 0.0f, false);
    ReprogrammationEnCours.store(1);
    if (step == 0)
    {
        std::fill(std::begin(EtatVoie), std::end(EtatVoie), 0);
        Locators.rebuildMirrors(currentProgram(*ZoneChunk));
        IndexClavier = 0;
        replay(kArpeggiatorKnobs);
        replay(kArpeggiatorSwitches);
        replay(kKeyboardChoices);
    }

    // Each layer is replayed with its own values into its two voices: the store writes a layer value only
    // into the layers whose edit flag is set. The flags go back as they were before the step ends, and so
    // does the layer shown, but after the last layer (which stays shown, as after a whole replay).
    const int32_t firstLayer = step * kLayersPerStep;
    const int32_t shown = LayerCourant;
    std::copy(std::begin(EditionLayer), std::end(EditionLayer), std::begin(EditionLayerSauvee));
    for (int32_t layer = firstLayer; layer < std::min(firstLayer + kLayersPerStep, kLayerCount); ++layer)
    {
        std::fill(std::begin(EditionLayer), std::end(EditionLayer), 0);
        EditionLayer[layer] = 1;
        LayerCourant = layer;
        replay(kLayerKnobs);
        replay(kLayerSwitches);
        replay(kLayerRouting);
        // Envelope 4 has no index in the ranges above: without this a program change would leave it on
        // the previous program's settings.
        replay(kEnvelope4);
    }
    std::copy(std::begin(EditionLayerSauvee), std::end(EditionLayerSauvee), std::begin(EditionLayer));
    if (step < kReprogramSteps - 1)
    {
        LayerCourant = shown;
        ReprogrammationEnCours.store(0);
        return;
    }

    replay(kGlobalKnobs);
    replay(kGlobalSwitches);
    replay(kGlobalSettings);

    // The editor's pattern menu names the pattern the program holds, as the grid shows it.
    if (presetView_)
        presetView_->MiseAjourMenuPresetSequencer(0);
    Algo.DemandeRestart();
    ReprogrammationEnCours.store(0);
    libraries_->ChargementEnCours.store(0, std::memory_order_release);
    Fondu.FonduTermine.store(0, std::memory_order_release);
    reprogramsEnded_.fetch_add(1, std::memory_order_acq_rel);

    // The mask sequencer is asked to start (start mode above 2/3) or to stop, at the host's current
    // position, quantised as this program asks even when the audio thread finds the store busy then. The
    // request's bar and fraction go before its flag.
    quantisation_.store(readLocked(kParamQuantisation), std::memory_order_relaxed);
    MesureDemande.store(MesureCourante.load(std::memory_order_relaxed), std::memory_order_relaxed);
    FractionDemande.store(static_cast<float>(FractionMesure.load(std::memory_order_relaxed)),
                          std::memory_order_relaxed);
    if (getParameter(kParamStartMode) > kTwoThirds)
    {
        DemandeStartManuel.store(1, std::memory_order_release);
        Algo.StartStop(1, 0.0);
    }
    else
    {
        DemandeStopManuel.store(1, std::memory_order_release);
        Algo.StartStop(0, 0.0);
    }
}

void CVelto::describeProgram()
{
    // Every load ends in a reprogramming (a pick, a step, a program change, A/B, a deletion, a restore,
    // start-up): the description lines (451 to 455) describe the program now played. The editor takes them at
    // its next idle.
    CreationCommentaireLigne(&currentProgram(*ZoneChunk));
    if (TableMajGUIParametre)
    {
        for (int32_t line = kDescriptionLines.first; line <= kDescriptionLines.last; ++line)
            (*TableMajGUIParametre)[static_cast<std::size_t>(line)].store(1, std::memory_order_release);
        MajGUIEnAttente.store(1, std::memory_order_release);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Off the audio thread

void CVelto::storeOwedPreset()
{
    if (!libraryMatchOwed_.exchange(false, std::memory_order_acq_rel))
        return;
    // The program or its pattern is no preset of the library: it is stored as a new one, as a pick of it
    // stores it, and both programs find it, the program in use first, as a pick loads them.
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
    const bool programA = currentSlot(*ZoneChunk) == kProgramA;
    for (const float selector : {programA ? 0.0f : 1.0f, programA ? 1.0f : 0.0f})
    {
        libraries_->SetPtrZoneChunk(selector);
        libraries_->RechercheNumeroEnCours();
        libraries_->MiseAJourIndexCourant();
    }
    libraries_->SetPtrZoneChunk(programA ? 0.0f : 1.0f);
}

void CVelto::describeOwedProgram()
{
    if (!descriptionOwed_.exchange(false, std::memory_order_acq_rel))
        return;
    const std::lock_guard<platform::ClaimableMutex> lock(storeLock_);
    describeProgram();
}

} // namespace velto
