// CGuitare: the bound voices — binding by channel or to signals, their inputs, and the per-frame glide and
// outputs they write in the keyboard manager.
#include "engine/keyboard_manager.h"
#include "engine/note_controller.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velto
{

namespace
{
constexpr float kSemitonesPerUnit = 12.0f;
constexpr float kMaxVelocity = 127.0f;
constexpr int32_t kMaxNote = 127;
constexpr float kGateOn = 0.5f;           // a signal-driven gate is on above this, off below it
constexpr float kSignalVelocity = 128.0f; // velocity = 128 x the velocity input
constexpr float kSignalPitchBase = 60.5f; // note = 60.5 + 48 x the pitch input, truncated
constexpr float kSignalPitchSpan = 48.0f;
constexpr float kGlideGateLevel = 0.1f;   // the glide input switches every voice above this
constexpr float kGlideAmountSpan = 32.0f; // an attack starts this many semitones x amount away
constexpr float kMaxPitch = 128.0f;
constexpr double kModulatedGlide = 12.7; // as the keyboard: semitones per frame x time
constexpr double kGlideModLow = -0.9;
constexpr double kGlideModHigh = 1.0;
constexpr double kGlideShapeStep = 0.1; // share of the remaining distance per frame, times the glide rate
constexpr float kSnapDistance = 0.01f;  // a glide this close to its note ends on it

bool validVoice(int32_t voice) noexcept
{
    return voice >= 0 && voice < kVoiceCount;
}

/// Sample i of a record, or its one value per frame.
float sampleOf(const stEchangeAudio* record, int32_t i) noexcept
{
    return record->cadence == kCadenceTrame ? record->signal[0] : record->signal[i];
}
} // namespace

bool CGuitare::VoiceList::contains(int32_t voice) const noexcept
{
    // A linear search over the first count entries only. Entries past count are stale and are
    // ignored.
    return std::find(voices.begin(), voices.begin() + count, voice) != voices.begin() + count;
}

// Keeps the list ascending and ignores duplicates. The count check also guarantees room for the
// shift. Example: {2,5,9} plus 7 puts upper_bound at 9, shifts it right, and gives {2,5,7,9}.
void CGuitare::VoiceList::insert(int32_t voice) noexcept
{
    if (contains(voice) || count >= kVoiceCount)
        return;
    auto end = voices.begin() + count;
    auto at = std::upper_bound(voices.begin(), end, voice);
    std::move_backward(at, end, end + 1);
    *at = voice;
    ++count;
}

// A voice that is not in the list is ignored. The tail moves down one place, leaving a stale last
// slot past count.
void CGuitare::VoiceList::remove(int32_t voice) noexcept
{
    auto end = voices.begin() + count;
    auto at = std::find(voices.begin(), end, voice);
    if (at == end)
        return;
    std::move(at + 1, end, at);
    --count;
}

// ---- Binding ---------------------------------------------------------------------------------------------

void CGuitare::AffectationSEM(int32_t voice, int32_t channel) noexcept
{
    if (!validVoice(voice) || buffers_.empty())
        return;
    const auto v = static_cast<size_t>(voice);
    // Rebinding to another channel ends a sounding note and returns the pitch to rest, so the new
    // string's first note does not glide from the old one.
    if (noteVoix[v] > 0)
    {
        // A voice that moves to another string stops its note first.
        gateOff(voice);
        hauteurCourante[v] = static_cast<float>(kNoteRepos);
    }
    canalVoix[v] = channel;
    voixCanal_.insert(voice);
}

void CGuitare::LiberationSEM(int32_t voice) noexcept
{
    if (!validVoice(voice) || !voixCanal_.contains(voice))
        return;
    const auto v = static_cast<size_t>(voice);
    voixCanal_.remove(voice);
    canalVoix[v] = -1;
    // A voice let go while sounding would otherwise hold its gate for ever.
    if (noteVoix[v] > 0)
        gateOff(voice);
    // An unbound voice is no longer glided each frame, so its follow outputs are set to rest here.
    // Without this they would keep their last value.
    hauteurCourante[v] = static_cast<float>(kNoteRepos);
    writeFollow(voice, hauteurCourante[v], hauteurCourante[v]);
}

int32_t CGuitare::IsAlreadyAffected(int32_t voice) const noexcept
{
    return validVoice(voice) && voixCanal_.contains(voice) ? 1 : 0;
}

void CGuitare::AffectationSeqSEM(int32_t voice, int32_t) noexcept
{
    if (!validVoice(voice) || buffers_.empty())
        return;
    voixSeq_.insert(voice);
}

void CGuitare::LiberationSeqSEM(int32_t voice) noexcept
{
    if (!validVoice(voice) || !voixSeq_.contains(voice))
        return;
    const auto v = static_cast<size_t>(voice);
    voixSeq_.remove(voice);
    if (noteVoix[v] > 0)
        gateOff(voice);
    // Clearing the gate memory means the next rising gate after rebinding counts as an edge.
    gateSeq[v] = 0;
    hauteurCourante[v] = static_cast<float>(kNoteRepos);
    writeFollow(voice, hauteurCourante[v], hauteurCourante[v]);
}

int32_t CGuitare::IsAlreadySeqAffected(int32_t voice) const noexcept
{
    return validVoice(voice) && voixSeq_.contains(voice) ? 1 : 0;
}

// ---- Gate ------------------------------------------------------------------------------------------------

void CGuitare::gateOn(int32_t voice, int32_t note, int32_t velocity, bool retrigger) noexcept
{
    const auto v = static_cast<size_t>(voice);
    // Note and velocity are always stored. Without a retrigger there is no glide start, trigger or
    // gate change.
    noteVoix[v] = note;
    velociteVoix[v] = velocity;
    if (!retrigger)
        return;
    if (amountGlideActif[v])
    {
        // Example: amount 0.25 gives an offset of 8. With portamento off and note 60, the glide
        // starts at 68. With portamento on, it starts 8 above the current pitch. Either way the
        // start is clamped to 0..128.
        const float offset = kGlideAmountSpan * amountGlide[v];
        const float start =
            portamentoVoix[v] ? hauteurCourante[v] + offset : static_cast<float>(note) + offset;
        hauteurCourante[v] = std::clamp(start, 0.0f, kMaxPitch);
    }
    CGestionClaviers& g = *gestion_;
    g.buffer(CGestionClaviers::kSortieTrigg, voice)[0] = 1.0f;
    g.nouvelleNote[v] = note;
    g.fill(CGestionClaviers::kSortieGate, voice, 1.0f);
}

void CGuitare::gateOff(int32_t voice) noexcept
{
    const auto v = static_cast<size_t>(voice);
    // Negating keeps the note number, so the glide goes on toward it. Taking abs first keeps a
    // repeated release negative.
    noteVoix[v] = -std::abs(noteVoix[v]);
    velociteVoix[v] = -1;
    CGestionClaviers& g = *gestion_;
    g.fill(CGestionClaviers::kSortieGate, voice, 0.0f);
    g.fill(CGestionClaviers::kSortieTrigg, voice, 0.0f);
    // Zeroing both the target and the smoothed value means the next note's aftertouch rises from
    // 0.
    g.afterTouchCible[v] = 0.0f;
    g.afterTouchLisse[v] = 0.0f;
}

// ---- Per frame -------------------------------------------------------------------------------------------

void CGuitare::LissageControles() noexcept
{
    if (buffers_.empty() || (voixCanal_.count == 0 && voixSeq_.count == 0))
        return;
    // Signal-driven voices are read first, so notes they start this frame are glided in the same
    // frame.
    for (int32_t i = 0; i < voixSeq_.count; ++i)
        readSignalVoice(voixSeq_.voices[static_cast<size_t>(i)]);
    // Only the first sample counts. It is read from one source shared by every voice, and silence_
    // reads 0, which means no glide.
    const bool glideGate = entreeGlide_->signal && entreeGlide_->signal[0] > kGlideGateLevel;
    for (int32_t voice = 0; voice < kVoiceCount; ++voice)
        if (voixCanal_.contains(voice) || voixSeq_.contains(voice))
            glideVoice(voice, glideGate);
}

void CGuitare::readSignalVoice(int32_t voice) noexcept
{
    const auto v = static_cast<size_t>(voice);
    const stEchangeAudio* gate = entreeGate_[v];
    const stEchangeAudio* velocity = entreeVelocite_[v];
    const stEchangeAudio* pitch = entreeHauteurSeq_[v];
    auto noteAt = [&](int32_t i)
    {
        const float x = kSignalPitchBase + kSignalPitchSpan * sampleOf(pitch, i);
        // A pitch that is no number keeps the note the voice has.
        if (std::isnan(x))
            return std::max(1, std::abs(noteVoix[v]));
        // The value is clamped before the cast, so the cast cannot overflow. Example: input 0.25
        // gives 60.5 + 12 = 72.5, which is truncated to 72.
        return std::clamp(static_cast<int32_t>(std::clamp(x, 1.0f, static_cast<float>(kMaxNote))), 1,
                          kMaxNote);
    };
    // A gate sent once per frame is checked once. A per-sample gate is scanned sample by sample.
    // Example: 0, 0.8, 0.8, 0.2 turns on at sample 1, using that sample's velocity and pitch, and
    // off at sample 3. A value of exactly 0.5 changes nothing.
    const int32_t n = gate->cadence == kCadenceTrame ? 1 : nbrEchTraitement;
    for (int32_t i = 0; i < n; ++i)
    {
        const float g = sampleOf(gate, i);
        if (gateSeq[v] == 0 && g > kGateOn)
        {
            gateSeq[v] = 1;
            const float x = kSignalVelocity * sampleOf(velocity, i);
            const int32_t vel =
                std::isnan(x) ? 0 : static_cast<int32_t>(std::clamp(x, 0.0f, kSignalVelocity));
            gateOn(voice, noteAt(i), vel, true);
        }
        else if (gateSeq[v] == 1 && g < kGateOn)
        {
            gateSeq[v] = 0;
            gateOff(voice);
        }
    }
    // While the gate is up the voice follows its pitch input.
    if (gateSeq[v] == 1)
        noteVoix[v] = noteAt(pitch->cadence == kCadenceTrame ? 0 : nbrEchTraitement - 1);
}

void CGuitare::glideVoice(int32_t voice, bool glideGate) noexcept
{
    const auto v = static_cast<size_t>(voice);
    // abs keeps a released voice gliding toward its last note.
    const float target = static_cast<float>(std::abs(noteVoix[v]));
    float& pitch = hauteurCourante[v];
    const bool glides = glideGate || portamentoVoix[v] == 1 || amountGlideActif[v] != 0;
    if (!glides || std::fabs(pitch - target) <= kSnapDistance)
        pitch = target;
    else
    {
        double rate = static_cast<double>(vitesseGlide[v]);
        const auto& mod = entreeTempsGlide_[v];
        if (mod.count > 0)
        {
            double m = 0.0;
            for (int32_t i = 0; i < mod.count; ++i)
            {
                const stEntree& e = mod.entries[static_cast<size_t>(i)];
                m += static_cast<double>(e.source->signal[0]) * static_cast<double>(e.amount);
            }
            // The clamp keeps the modulated time between 0.1 and 2 times tempsGlide, so modulation
            // alone never makes it 0 or negative. A tempsGlide of 0 gives an infinite rate, and
            // the pitch lands at once.
            m = std::clamp(m, kGlideModLow, kGlideModHigh);
            const double span = static_cast<double>(tempsGlide[v]) * (1.0 + m);
            rate = span != 0.0 ? kModulatedGlide / span : std::numeric_limits<double>::infinity();
        }
        // A step proportional to the distance left; a rate of 1 or more (no glide time) lands at once.
        const double share = rate >= 1.0 ? 1.0 : std::min(1.0, rate * kGlideShapeStep);
        pitch = static_cast<float>(static_cast<double>(pitch) +
                                   share * (static_cast<double>(target) - static_cast<double>(pitch)));
    }
    // Glissando floors only the pitch that is shown. The target, a whole note, is unchanged.
    const float shown = glissandoVoix[v] == 1 ? std::floor(pitch) : pitch;
    writeFollow(voice, shown, target);
    // Written only while the note is on, so after release the velocity output holds its last
    // value.
    if (velociteVoix[v] > 0)
        gestion_->buffer(CGestionClaviers::kSortieVelocite, voice)[0] =
            plageVelocite * static_cast<float>(velociteVoix[v]) / kMaxVelocity;
    if (noteVoix[v] > 0)
        smoothAftertouch(voice);
}

void CGuitare::writeFollow(int32_t voice, float pitch, float target) noexcept
{
    const auto v = static_cast<size_t>(voice);
    const float bend = gestion_->keyboard().bendOffset();
    // The glided value adds the bend and each pitch-modulation source's first sample times its
    // amount. The plain value below takes only the target and the bend.
    float glided = pitch + bend;
    const auto& port = entreeHauteur_[v];
    for (int32_t i = 0; i < port.count; ++i)
    {
        const stEntree& e = port.entries[static_cast<size_t>(i)];
        glided += e.source->signal[0] * e.amount;
    }
    const float plain = target + bend;
    for (int32_t k = 0; k < 4; ++k)
    {
        const auto ki = static_cast<size_t>(k);
        // Each of the four follow outputs takes the glided pitch only if its selection is 1 and
        // glide-follow is enabled. Example: range 0.25, reference 60, q 72 gives 0.25.
        const float q = selectionSuivi[v][ki] == 1 && suiviGlide == 1 ? glided : plain;
        gestion_->buffer(CGestionClaviers::kSortieSuivi1 + k, voice)[0] =
            plageSuivi[ki] * (q - static_cast<float>(referenceSuivi[ki])) / kSemitonesPerUnit;
    }
}

void CGuitare::smoothAftertouch(int32_t voice) noexcept
{
    CGestionClaviers& g = *gestion_;
    const auto v = static_cast<size_t>(voice);
    // With no aftertouch users, the output is not written and the smoothed state does not move.
    if (g.nbrUtilisateursAfterTouch[v] <= 0)
        return;
    float* o = g.buffer(CGestionClaviers::kSortieAfterTouch, voice);
    float s = g.afterTouchLisse[v];
    const float target = g.afterTouchCible[v] * plageAftertouch;
    for (int32_t i = 0; i < nbrEchTraitement; ++i)
    {
        // A one-pole step each sample toward target x range. The state carries across frames
        // through afterTouchLisse.
        s -= coefAftertouch * (s - target);
        o[i] = s;
    }
    g.afterTouchLisse[v] = s;
    g.afterTouchEcrit[v] = 1;
}

// ---- Inputs ----------------------------------------------------------------------------------------------

stEchangeAudio** CGuitare::singleInput(int32_t type, int32_t voice) noexcept
{
    // The glide input is returned for any voice index. Types 16 and 18 fall to default and are
    // handled as lists.
    if (type == kEntreeGlide)
        return &entreeGlide_;
    if (!validVoice(voice))
        return nullptr;
    const auto v = static_cast<size_t>(voice);
    switch (type)
    {
    case kEntreeGate:
        return &entreeGate_[v];
    case kEntreeVelocite:
        return &entreeVelocite_[v];
    case kEntreeHauteur:
        return &entreeHauteurSeq_[v];
    default:
        return nullptr;
    }
}

int32_t CGuitare::ConnectionEntree(int32_t type, stEchangeAudio* source, int32_t sourceId, int32_t voice,
                                   int32_t bipolaire, int32_t additif) noexcept
{
    // A source without a signal buffer is refused. A single input is simply replaced and returns
    // 0; for a list, the result is the port's own.
    if (!source || !source->signal || buffers_.empty())
        return 0;
    if (stEchangeAudio** single = singleInput(type, voice))
    {
        *single = source;
        return 0;
    }
    if (!validVoice(voice))
        return 0;
    if (type == kEntreeModulationHauteur)
        return entreeHauteur_[static_cast<size_t>(voice)].connect(source, sourceId, bipolaire, additif);
    if (type == kEntreeTempsGlide)
        return entreeTempsGlide_[static_cast<size_t>(voice)].connect(source, sourceId, bipolaire, additif);
    return 0;
}

void CGuitare::DeconnectionEntree(int32_t type, int32_t sourceId, int32_t voice) noexcept
{
    // A single input returns to silence_ whatever sourceId is given.
    if (stEchangeAudio** single = singleInput(type, voice))
    {
        *single = &silence_;
        return;
    }
    if (!validVoice(voice))
        return;
    if (type == kEntreeModulationHauteur)
        entreeHauteur_[static_cast<size_t>(voice)].disconnect(sourceId);
    else if (type == kEntreeTempsGlide)
        entreeTempsGlide_[static_cast<size_t>(voice)].disconnect(sourceId);
}

void CGuitare::AmountConnectionEntree(int32_t sourceId, int32_t type, int32_t, float amount,
                                      int32_t voice) noexcept
{
    // Only list inputs carry amounts. Single inputs and the glide gate are not affected.
    if (!validVoice(voice))
        return;
    if (type == kEntreeModulationHauteur)
        entreeHauteur_[static_cast<size_t>(voice)].setAmount(sourceId, amount);
    else if (type == kEntreeTempsGlide)
        entreeTempsGlide_[static_cast<size_t>(voice)].setAmount(sourceId, amount);
}

} // namespace velto
