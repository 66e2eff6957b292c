// CStereo — the room geometry: sources, microphones, wall sets, the per-block position smoothing and the
// pending room changes applied behind a fade of the reverberant part.
#include "effects/stereo_field.h"
#include "dsp/constants.h"

#include <algorithm>
#include <cmath>

namespace velto
{
namespace
{
constexpr float kRoomSpan = 14.0f; // a 0..1 setting spans -7 .. +7 m
constexpr float kRoomHalf = 7.0f;
constexpr float kMicroClearance = 0.5f;   // sources keep this far from a microphone on both axes
// SetRoom raises any speed target below this to it, which also keeps the divisions by the speed in
// PositionToMetre away from zero and negative values.
constexpr float kSpeedMin = 155.0f;       // m/s
// PositionToMetre multiplies by 330 over the target speed, so at 165 m/s a value of 1 reads as 2,
// and at 330 m/s values pass unchanged.
constexpr float kReferenceSpeed = 330.0f; // m/s: distances are scaled by this over the speed of sound
constexpr float kLandThreshold = 0.001f;  // a difference below this lands at once
// glideAxes tests this range on both axes of the pair at once, so a large move on either axis
// makes both axes use the coarse coefficient.
constexpr float kFineRange = 3.0f;        // moves within this glide with the 1 ms coefficient
// CalculPosition snaps the speed to its target once the gap is at or below this.
constexpr float kSpeedLand = 3.0f;        // m/s
constexpr float kLevelThreshold = 0.001f;
constexpr float kWallMargin = 0.1f; // Verification's distance to a wall's line
// TraitementGlueModif ends the fade-out when the gain drops under kGlueSilent, setting it to 0,
// and ends the fade-in when it rises over kGlueFull, setting it to 1.
constexpr float kGlueSilent = 0.001f;
constexpr float kGlueFull = 0.99f;
// The studio size glide in TraitementGlueModif stops and snaps once it is within this of its
// target.
constexpr float kSizeLand = 0.01f;
constexpr int32_t kSplineReach = 4; // samples a spline read takes around its position, and one more

// Linear map with no clamp, for example 0.25 gives 14 × 0.25 − 7 = −3.5 m; callers clamp the
// result afterwards.
float toMetres(float p) noexcept
{
    return kRoomSpan * p - kRoomHalf;
}

// Clamps each axis on its own, so a point outside the room moves to the edge along x and y
// separately, not along its radius.
void clampToRoom(Coord& c) noexcept
{
    c.x = std::clamp(c.x, -kRoomHalf, kRoomHalf);
    c.y = std::clamp(c.y, -kRoomHalf, kRoomHalf);
}

// Resets the whole slot before filling it, so a reused slot keeps no line, intercept or angle from
// an earlier wall. It leaves set.count alone, and each caller sets the count afterwards.
void setWall(WallSet& set, int32_t i, float x1, float y1, float x2, float y2, int32_t side) noexcept
{
    Mur& w = set.walls[static_cast<std::size_t>(i)];
    w = Mur{};
    w.first.x = x1;
    w.first.y = y1;
    w.second.x = x2;
    w.second.y = y2;
    w.reflecting = side;
    CStereo::CalculCoeffMurs(w);
}

/// One step of the position rule: a difference below the landing threshold on either axis lands both axes;
/// otherwise moves within the fine range glide with `fine`, larger ones with `coarse`.
void glideAxes(float& a, float& b, float targetA, float targetB, float fine, float coarse) noexcept
{
    // Each step closes the fraction k of the remaining gap, so a point nears its target
    // geometrically and snaps once either gap falls under the landing threshold.
    const float da = targetA - a;
    const float db = targetB - b;
    // Intended: landing is decided per axis pair, so a move along one axis only lands in one block.
    if (std::fabs(da) < kLandThreshold || std::fabs(db) < kLandThreshold)
    {
        a = targetA;
        b = targetB;
        return;
    }
    // Example: gaps of 2 and 0.5 both lie within 3, so the fine coefficient is used; a gap of 4 on
    // one axis sends both axes to the coarse one.
    const float k = (std::fabs(da) <= kFineRange && std::fabs(db) <= kFineRange) ? fine : coarse;
    a += k * da;
    b += k * db;
}

} // namespace

void CStereo::CalculCoeffMurs(Mur& wall) noexcept
{
    const float x1 = wall.first.x;
    const float y1 = wall.first.y;
    const float x2 = wall.second.x;
    const float y2 = wall.second.y;
    // Horizontal is tested first, so a wall whose two ends coincide takes this branch and becomes
    // the line y = y1.
    if (y1 == y2)
    {
        wall.xIntercept = 0.0f;
        wall.line = {0.0f, 1.0f, -y1};
        wall.angle = 0.0f;
    }
    else if (x1 != x2)
    {
        // g is minus the slope, giving g·x + y + c = 0. Example: (0, 1) to (2, 2) gives g = −0.5
        // and c = −1, so the line is y = 0.5x + 1, the angle is atan(0.5) and the intercept is 1 /
        // −0.5 = −2.
        const float g = (y1 - y2) / (x2 - x1);
        wall.line = {g, 1.0f, -g * x1 - y1};
        wall.angle = std::atan(-g);
        wall.xIntercept = -wall.line.c / g;
    }
    else
    {
        // A vertical wall is stored as x − x1 = 0, and its intercept is simply x1.
        wall.xIntercept = x1;
        wall.line = {1.0f, 0.0f, -x1};
        wall.angle = kHalfPiF;
    }
}

// Rebuilds wall sets 0 to 4 from studioSize_, with each wall pushed outward by 10·s metres.
// Example: s = 0.5 gives ten = 5, so set 1's single wall runs at y = 12.5 from x = −20 to x = 20.
void CStereo::CalculStudio() noexcept
{
    const float s = studioSize_;
    const float ten = 10.0f * s;
    // Set 0 has no walls, so only direct paths are computed.
    wallSets_[0].count = 0;
    wallSets_[0].convex = 1;

    WallSet& one = wallSets_[1];
    setWall(one, 0, -20.0f, 7.5f + ten, 20.0f, 7.5f + ten, 0);
    one.count = 1;
    one.convex = 1;

    // Intended: not symmetric; the right wall ends at (18 + 11 s, +7), the left one at (-18 - 10 s, -7).
    WallSet& two = wallSets_[2];
    setWall(two, 0, -18.0f - ten, -7.0f, 0.0f, 10.0f + ten, 1);
    setWall(two, 1, 0.0f, 10.0f + ten, 18.0f + 11.0f * s, 7.0f, 0);
    two.count = 2;
    two.convex = 1;

    // Sets 3 and 4 get the same three walls. Set 4 then gains a back wall at y = −10 and a count
    // of 4, while set 3 stays at 3.
    for (int32_t type = 3; type <= 4; ++type)
    {
        WallSet& set = wallSets_[static_cast<std::size_t>(type)];
        setWall(set, 0, -20.0f - ten, -10.0f, -7.0f - ten, 10.0f + ten, 1);
        setWall(set, 1, -7.0f - ten, 10.0f + ten, 7.0f + ten, 10.0f + ten, 0);
        setWall(set, 2, 7.0f + ten, 10.0f + ten, 20.0f + ten, -10.0f, 0);
        set.count = 3;
        set.convex = 1;
    }
    // Intended: the back wall reflects on its outer side only, so sources inside get no reflection from it.
    setWall(wallSets_[4], 3, -20.0f - ten, -10.0f, 20.0f + ten, -10.0f, 0);
    wallSets_[4].count = 4;
}

// These sets take no size input, so the size changes that CalculStudio follows never move them.
void CStereo::buildFixedWallSets() noexcept
{
    WallSet& five = wallSets_[5];
    setWall(five, 0, -3.0f, 3.0f, 3.0f, 3.0f, 0);
    setWall(five, 1, 3.0f, 3.0f, 3.0f, -1.0f, 0);
    five.count = 2;
    five.convex = 1;

    WallSet& six = wallSets_[6];
    setWall(six, 0, -3.0f, 3.0f, 3.0f, 3.0f, 0);
    setWall(six, 1, 3.0f, 3.0f, 2.0f, -3.0f, 0);
    setWall(six, 2, -3.0f, 3.0f, -2.0f, -3.0f, 1);
    six.count = 3;
    six.convex = 1;

    // A thin partition reflecting on both faces (the same segment twice); it can hide paths.
    WallSet& seven = wallSets_[7];
    setWall(seven, 0, -3.0f, 3.0f, 3.0f, 3.0f, 0);
    setWall(seven, 1, 3.0f, 3.0f, 3.0f, -1.0f, 0);
    setWall(seven, 2, -3.0f, 1.0f, 0.0f, 1.0f, 1);
    setWall(seven, 3, -3.0f, 1.0f, 0.0f, 1.0f, 0);
    seven.count = 4;
    seven.convex = 0;
}

// For each microphone whose ±0.5 m square contains the target, moves the target to that square's
// corner on the side where the source now is, with ties going to the minus side. Example: a
// microphone at (0, 0), current (1, −2) and target (0.2, 0.1) gives the target (0.5, −0.5).
void CStereo::pushClearOfMicros(Coord& target, const Coord& current) const noexcept
{
    for (const Coord& m : microTarget_)
    {
        if (std::fabs(target.x - m.x) < kMicroClearance && std::fabs(target.y - m.y) < kMicroClearance)
        {
            target.x = current.x <= m.x ? m.x - kMicroClearance : m.x + kMicroClearance;
            target.y = current.y <= m.y ? m.y - kMicroClearance : m.y + kMicroClearance;
        }
    }
}

// Stores only the target and raises the flags; LissagePosition and CalculPosition glide the
// current position toward it block by block. The polar fields are cleared.
void CStereo::SetPositionSource(float x, float y, int32_t source) noexcept
{
    recompute_ = 1;
    changed_[idx(source)] = 1;
    Coord& t = sourceTarget_[idx(source)];
    t.x = toMetres(x);
    t.y = toMetres(y);
    t.distance = 0.0f;
    t.angle = 0.0f;
    clampToRoom(t);
    pushClearOfMicros(t, sourceCurrent_[idx(source)]);
}

// The distance setting is scaled by 7 m. Example: distance 1 and angle π/2 give (0, 7).
void CStereo::SetPositionSourcePolaire(float distance, float angle, int32_t source) noexcept
{
    recompute_ = 1;
    changed_[idx(source)] = 1;
    Coord& t = sourceTarget_[idx(source)];
    t.distance = kRoomHalf * distance;
    t.angle = angle;
    t.x = t.distance * std::cos(angle);
    t.y = t.distance * std::sin(angle);
    // Intended: distance and angle keep the requested values after the clamp and the push.
    clampToRoom(t);
    pushClearOfMicros(t, sourceCurrent_[idx(source)]);
}

// Stores the pan and marks the source changed, but raises no recompute flag.
void CStereo::SetPanPot(int32_t plainPan, float pan, int32_t source) noexcept
{
    panTarget_[idx(source)] = pan;
    plainPan_[idx(source)] = plainPan;
    changed_[idx(source)] = 1;
}

// Jumps the current position to the target with no glide. In polar mode x and y are rebuilt from
// the target's distance and angle.
void CStereo::snapPosition(int32_t source) noexcept
{
    Coord& c = sourceCurrent_[idx(source)];
    const Coord& t = sourceTarget_[idx(source)];
    if (polar_ != 0)
    {
        c.distance = t.distance;
        c.angle = t.angle;
        c.x = c.distance * std::cos(c.angle);
        c.y = c.distance * std::sin(c.angle);
    }
    else
    {
        c.x = t.x;
        c.y = t.y;
    }
}

// Setting the state the source already has returns at once. Switching off only stores the flag.
// Switching on takes the emptiness test before activation_ changes, then snaps pan and position.
// If the room was empty, the listening values land first, so the image points and the delay
// compensation use settled microphones, speed and wall set. The silencing runs last, so it covers
// the paths just computed.
void CStereo::ActivationSource(int32_t source, int32_t on) noexcept
{
    if (on == activation_[idx(source)])
    {
        return;
    }
    const bool roomWasEmpty = !anyInRoom();
    activation_[idx(source)] = on;
    if (on != 0)
    {
        changed_[idx(source)] = 0;
        panCurrent_[idx(source)] = panTarget_[idx(source)];
        snapPosition(source);
        if (roomWasEmpty)
        {
            landListening();
        }
        CalculPointsImage(source);
        if (roomWasEmpty)
        {
            compensateDelays();
        }
        silenceBehind(source);
    }
}

// The farthest reach, in ms, is the largest glided delay and path delay minus minimumDelay_ across
// both microphones. This is converted to samples and padded by kSplineReach, then capped at the
// line's capacity. Example: 20 ms at 48 samples per ms gives 964 zeros, so reads start from
// silence.
void CStereo::silenceBehind(int32_t source) noexcept
{
    // How far back the paths read, at most, as they stand and as they go.
    float reachMs = 0.0f;
    for (int32_t m = 0; m < 2; ++m)
    {
        const PathList& list = paths_[idx(m)][idx(source)];
        const PathValues& delays = glidedDelay_[idx(m)][idx(source)];
        for (int32_t j = 0; j < pathCounts_[idx(m)][idx(source)]; ++j)
        {
            reachMs = std::max({reachMs, delays[idx(j)], list[idx(j)].delay - minimumDelay_});
        }
    }
    CGestionFifo& line = lines_[idx(source)];
    const int32_t samples =
        std::min(static_cast<int32_t>(std::ceil(reachMs * samplesPerMs_)) + kSplineReach, line.capacity());
    for (int32_t k = 0; k < samples; ++k)
    {
        line.EntreeFifo(0.0);
    }
}

bool CStereo::anyInRoom() const noexcept
{
    for (int32_t s = 0; s < kSources; ++s)
    {
        if (inRoom(s))
        {
            return true;
        }
    }
    return false;
}

// Snaps every listening value to its target. A roomType_ outside 0..kWallSets−1 leaves the current
// wall set as it was.
void CStereo::landListening() noexcept
{
    microCurrent_ = microTarget_;
    microAngleCurrent_ = microAngleTarget_;
    speedCurrent_ = speedTarget_;
    levelCurrent_ = levelTarget_;
    if (roomType_ >= 0 && roomType_ < kWallSets)
    {
        currentWallSet_ = roomType_;
    }
}

// Codes from 5 and from 25 switch sources on and off by offset, for example code 7 switches source
// 2 on, and other codes are ignored. Unlike ActivationSource, this only stores the flag, with no
// snap, image points or silencing.
void CStereo::ActivationSourcePr(int32_t code) noexcept
{
    constexpr int32_t kOnFirst = 5;
    constexpr int32_t kOffFirst = 25;
    if (code >= kOnFirst && code < kOnFirst + kSources)
    {
        activation_[idx(code - kOnFirst)] = 1;
    }
    else if (code >= kOffFirst && code < kOffFirst + kSources)
    {
        activation_[idx(code - kOffFirst)] = 0;
    }
}

int32_t CStereo::GetValideSource(int32_t source) const noexcept
{
    return activation_[idx(source)];
}

// The spread is split around straight ahead (π/2): spread π/2 puts the left microphone at 3π/4 and
// the right at π/4. Clearing microChanged_ lets the next CalculPosition raise attenuationMark_
// once the speed has landed. Every source target is pushed clear of the new microphone positions.
void CStereo::SetPositionMicro(float x1, float y1, float x2, float y2, float spread) noexcept
{
    attenuationMark_ = 1;
    recompute_ = 1;
    microChanged_ = 0;
    microTarget_[0].x = toMetres(x1);
    microTarget_[0].y = toMetres(y1);
    microAngleTarget_[0] = spread / 2.0f + kHalfPiF;
    clampToRoom(microTarget_[0]);
    microTarget_[1].x = toMetres(x2);
    microTarget_[1].y = toMetres(y2);
    microAngleTarget_[1] = kHalfPiF - spread / 2.0f;
    clampToRoom(microTarget_[1]);
    for (int32_t s = 0; s < kSources; ++s)
    {
        pushClearOfMicros(sourceTarget_[idx(s)], sourceCurrent_[idx(s)]);
    }
}

// Compensation, polar mode and the speed target are always taken, and the speed then glides. Only
// a new type snaps the speed, the x and y of every source and microphone, and the microphone
// angles, then recomputes the positions at once.
void CStereo::SetRoom(int32_t type, float speed, int32_t compensation, float fixedCompensationMs,
                      int32_t polar) noexcept
{
    compensation_ = compensation;
    fixedCompensation_ = fixedCompensationMs;
    polar_ = polar;
    speedTarget_ = std::max(speed, kSpeedMin);
    recompute_ = 1;
    if (type == roomType_)
    {
        return;
    }
    roomType_ = type;
    speedCurrent_ = speedTarget_;
    for (int32_t s = 0; s < kSources; ++s)
    {
        sourceCurrent_[idx(s)].x = sourceTarget_[idx(s)].x;
        sourceCurrent_[idx(s)].y = sourceTarget_[idx(s)].y;
    }
    for (int32_t m = 0; m < 2; ++m)
    {
        microCurrent_[idx(m)].x = microTarget_[idx(m)].x;
        microCurrent_[idx(m)].y = microTarget_[idx(m)].y;
        microAngleCurrent_[idx(m)] = microAngleTarget_[idx(m)];
    }
    CalculPosition();
}

// An unchanged size returns at once. Otherwise wall sets 0 to 4 are rebuilt and the positions
// recomputed.
void CStereo::SetStudioSize(float size) noexcept
{
    if (size == studioSize_)
    {
        return;
    }
    studioSize_ = size;
    CalculStudio();
    CalculPosition();
}

// Per-block driver. moving_ carries over from the last block, so a glide keeps running without new
// setter calls. The levels step toward their targets with the kBlock10 coefficient even when
// nothing moves, and they snap only in a block where no position, angle, speed or level still
// differs.
void CStereo::LissagePosition() noexcept
{
    if (recompute_ == 0 && moving_ == 0)
    {
        return;
    }
    recompute_ = 0;
    moving_ = 0;
    for (int32_t s = 0; s < kSources; ++s)
    {
        if (inRoom(s) && (sourceCurrent_[idx(s)].x != sourceTarget_[idx(s)].x ||
                          sourceCurrent_[idx(s)].y != sourceTarget_[idx(s)].y))
        {
            moving_ = 1;
        }
    }
    for (int32_t m = 0; m < 2; ++m)
    {
        if (microCurrent_[idx(m)].x != microTarget_[idx(m)].x ||
            microCurrent_[idx(m)].y != microTarget_[idx(m)].y)
        {
            moving_ = 1;
        }
    }
    // Intended: the right microphone's angle is not part of this test; it follows the left one's glide.
    if (microAngleCurrent_[0] != microAngleTarget_[0] || speedCurrent_ != speedTarget_)
    {
        moving_ = 1;
    }
    // Intended: a raised recompute flag alone re-examines the positions but recomputes nothing; new room or
    // compensation settings reach the paths with the next movement.
    if (moving_ != 0)
    {
        CalculPosition();
    }
    for (std::size_t i = 0; i < levelCurrent_.size(); ++i)
    {
        if (std::fabs(levelCurrent_[i] - levelTarget_[i]) > kLevelThreshold)
        {
            moving_ = 1;
        }
    }
    for (std::size_t i = 0; i < levelCurrent_.size(); ++i)
    {
        levelCurrent_[i] -= blockCoeff_[kBlock10] * (levelCurrent_[i] - levelTarget_[i]);
    }
    if (moving_ == 0)
    {
        levelCurrent_ = levelTarget_;
    }
}

// In polar mode the glide runs on distance and angle, so the source follows an arc, and x and y
// are rebuilt afterwards.
void CStereo::moveSource(int32_t s) noexcept
{
    Coord& c = sourceCurrent_[idx(s)];
    const Coord& t = sourceTarget_[idx(s)];
    const float fine = blockCoeff_[kBlock1];
    const float coarse = blockCoeff_[kBlock10];
    if (polar_ == 0)
    {
        glideAxes(c.x, c.y, t.x, t.y, fine, coarse);
    }
    else
    {
        glideAxes(c.distance, c.angle, t.distance, t.angle, fine, coarse);
        c.x = c.distance * std::cos(c.angle);
        c.y = c.distance * std::sin(c.angle);
    }
}

// With no source in the room it returns before moving the microphones or the speed, so those hold
// until a source enters and landListening snaps them. The wall set is chosen before the image
// points, and the delay compensation runs after every source.
void CStereo::CalculPosition() noexcept
{
    bool any = false;
    for (int32_t s = 0; s < kSources; ++s)
    {
        if (inRoom(s))
        {
            moveSource(s);
            any = true;
        }
    }
    if (!any)
    {
        return;
    }
    for (int32_t m = 0; m < 2; ++m)
    {
        glideAxes(microCurrent_[idx(m)].x, microCurrent_[idx(m)].y, microTarget_[idx(m)].x,
                  microTarget_[idx(m)].y, blockCoeff_[kBlock1], blockCoeff_[kBlock10]);
        float& angle = microAngleCurrent_[idx(m)];
        const float delta = microAngleTarget_[idx(m)] - angle;
        if (std::fabs(delta) <= kLandThreshold)
        {
            angle = microAngleTarget_[idx(m)];
        }
        else
        {
            // The angles glide with the kBlock80 coefficient and snap once within 0.001.
            angle += blockCoeff_[kBlock80] * delta;
        }
    }
    const float speedDelta = speedTarget_ - speedCurrent_;
    const bool speedLanded = std::fabs(speedDelta) <= kSpeedLand;
    if (speedLanded)
    {
        speedCurrent_ = speedTarget_;
    }
    else
    {
        speedCurrent_ += blockCoeff_[kBlock80] * speedDelta;
    }
    if (microChanged_ == 0)
    {
        microChanged_ = 1;
        // After a microphone change, the attenuation is marked only if the speed landed in this
        // same block.
        if (speedLanded)
        {
            attenuationMark_ = 1;
        }
    }
    if (roomType_ >= 0 && roomType_ < kWallSets)
    {
        currentWallSet_ = roomType_;
    }
    for (int32_t s = 0; s < kSources; ++s)
    {
        if (inRoom(s))
        {
            CalculPointsImage(s);
        }
    }
    compensateDelays();
}

// Stores the whole change and starts the fade-out; TraitementGlueModif applies it in Applying. A
// second call before then overwrites the first.
void CStereo::SetRoomPending(int32_t type, float speed, int32_t compensation, float fixedCompensationMs,
                             int32_t polar) noexcept
{
    pendingRoom_ = {type, speed, compensation, fixedCompensationMs, polar};
    glue_ = Glue::FadingOut;
    roomPending_ = 1;
}

// The size glides per block in TraitementGlueModif, outside the fade, and each step calls
// SetStudioSize.
void CStereo::SetStudioSizePending(float size) noexcept
{
    sizeTarget_ = size;
    sizeGlide_ = 1;
}

// The type is compared with the applied type, not with one still pending.
void CStereo::SetTypeDiffusionPending(int32_t type) noexcept
{
    if (type == diffusionType_)
    {
        return;
    }
    pendingDiffusionType_ = type;
    glue_ = Glue::FadingOut;
    diffusionPending_ = 1;
}

void CStereo::applyRoom(const PendingRoom& room) noexcept
{
    SetRoom(room.type, room.speed, room.compensation, room.fixedCompensation, room.polar);
}

// glueOutput_ takes the gain before this block's step. The fade-out multiplies the gain by (1 −
// glueCoeff_), for example 1, 0.9, 0.81 at 0.1. Applying changes room and diffusion at gain 0 and
// picks the fade-in coefficient, with diffusion's kBlock60 winning over room's kBlock30 when both
// are pending. It then falls through so the fade-in starts in the same block.
void CStereo::TraitementGlueModif() noexcept
{
    if (sizeGlide_ != 0)
    {
        sizeCurrent_ -= blockCoeff_[kBlock60] * (sizeCurrent_ - sizeTarget_);
        if (std::fabs(sizeCurrent_ - sizeTarget_) < kSizeLand)
        {
            sizeGlide_ = 0;
            sizeCurrent_ = sizeTarget_;
            attenuationMark_ = 1;
        }
        SetStudioSize(sizeCurrent_);
    }
    switch (glue_)
    {
    case Glue::Idle:
        glueOutput_ = 1.0f;
        return;
    case Glue::FadingOut:
        glueOutput_ = glueGain_;
        glueGain_ -= glueCoeff_ * glueGain_;
        if (glueGain_ < kGlueSilent)
        {
            glueGain_ = 0.0f;
            glue_ = Glue::Applying;
        }
        return;
    case Glue::Applying:
        glueOutput_ = glueGain_;
        if (roomPending_ != 0)
        {
            roomPending_ = 0;
            applyRoom(pendingRoom_);
            glueCoeff_ = blockCoeff_[kBlock30];
            attenuationMark_ = 1;
        }
        if (diffusionPending_ != 0)
        {
            diffusionPending_ = 0;
            SetTypeDiffusion(pendingDiffusionType_);
            diffusion_.ReStart();
            glueCoeff_ = blockCoeff_[kBlock60];
        }
        glue_ = Glue::FadingIn;
        [[fallthrough]];
    case Glue::FadingIn:
        glueOutput_ = glueGain_;
        glueGain_ -= glueCoeff_ * (glueGain_ - 1.0f);
        if (glueGain_ > kGlueFull)
        {
            glueGain_ = 1.0f;
            glue_ = Glue::Idle;
        }
        return;
    }
}

int32_t CStereo::RetourneNbrMurs() const noexcept
{
    return wallSets_[idx(currentWallSet_)].count;
}

// Returns true, with the outputs left untouched, for a wall index outside the current set;
// otherwise it converts the ends through PositionToMetre and returns false.
bool CStereo::RetournePointsMur(int32_t wall, Coord& first, Coord& second) const noexcept
{
    const WallSet& set = wallSets_[idx(currentWallSet_)];
    if (wall < 0 || wall >= set.count)
    {
        return true;
    }
    const Mur& w = set.walls[idx(wall)];
    first.x = PositionToMetre(w.first.x);
    first.y = PositionToMetre(w.first.y);
    second.x = PositionToMetre(w.second.x);
    second.y = PositionToMetre(w.second.y);
    return false;
}

// Uses the target speed, not the gliding one: at 660 m/s values are halved.
float CStereo::PositionToMetre(float v) const noexcept
{
    return v * kReferenceSpeed / speedTarget_;
}

float CStereo::MetreToPosition(float v) const noexcept
{
    return v * speedTarget_ / kReferenceSpeed;
}

// Returns 1 when the point lies within 0.1 of any current wall's infinite line. The gap is
// measured vertically for lines with b = 1 and horizontally for vertical ones, and the segment
// ends are not checked. Example: wall y = 3 and point (10, 3.05) give 1.
int32_t CStereo::Verification(float x, float y) const noexcept
{
    const WallSet& set = wallSets_[idx(currentWallSet_)];
    for (int32_t i = 0; i < set.count; ++i)
    {
        const Droite& l = set.walls[idx(i)].line;
        const float gap = l.b != 0.0f ? y - (-l.a * x - l.c) : x + l.c;
        if (std::fabs(gap) < kWallMargin)
        {
            return 1;
        }
    }
    return 0;
}

float CStereo::RetourneEcartMinimum() const noexcept
{
    return kWallMargin;
}

} // namespace velto
