// CStereo — image sources and sound paths: mirrors of each source across the walls up to the second order,
// their visibility from each microphone, the delay and gain of every path, and the delay compensation.
#include "effects/stereo_field.h"
#include "dsp/constants.h"

#include <algorithm>
#include <cmath>

namespace velto
{
namespace
{
// Path lengths are scaled by kReferenceSpeed / speedCurrent_ in CalculDelai, so a faster speed of
// sound shortens every delay and raises every gain as if the room had shrunk.
constexpr float kReferenceSpeed = 330.0f;      // m/s
// Milliseconds per scaled metre. For example, 3.3 m at 330 m/s gives 3.3 × 3.030303 = 10 ms.
constexpr float kMsPerScaledMetre = 3.030303f; // 1000 / 330
constexpr float kMicroCeiling = 0.99f;         // the microphones never reach unity response
constexpr float kSlopeEpsilon = 1e-6f;
// compensateDelays starts its search for the shortest audible path here. If no room source has an
// audible path, minimumDelay_ stays at 200 ms and the normalising gain stays at 1.
constexpr float kNoPathDelay = 200.0f; // ms: the compensation's starting point
constexpr float kAttenuationMax = 6.0f;
// GetMicroSourceAttenuation recomputes at most once per this many calls; the calls in between
// return the cached value.
constexpr int32_t kAttenuationPeriod = 10; // queries between two recomputations
// Order k holds up to wallCount^k images, one child per parent and wall, so these sizes cover wall
// sets of up to six walls.
constexpr int32_t kImageTableSizes[CStereo::kMaxOrder + 1] = {6, 36, 216};

} // namespace

// Rebuilds both microphones' path lists for one source from its current position, aim and the
// selected wall set. This also points walls_ at that set's walls.
void CStereo::CalculPointsImage(int32_t source) noexcept
{
    const WallSet& set = wallSets_[idx(currentWallSet_)];
    for (int32_t m = 0; m < 2; ++m)
    {
        pathCounts_[idx(m)][idx(source)] =
            CalculPoints(sourceCurrent_[idx(source)], microCurrent_[idx(m)], microAngleCurrent_[idx(m)],
                         set.count, reflectionOrder_, paths_[idx(m)][idx(source)].data(), set.walls.data());
    }
}

// Every candidate image gets an entry, including invalid or hidden ones with gain 0. Each entry's
// number therefore depends only on the image's parent and wall: with 4 walls and order 2 the list
// always holds 1 + 4 + 16 = 21 entries.
int32_t CStereo::CalculPoints(const Coord& source, const Coord& micro, float microAngle, int32_t wallCount,
                              int32_t order, Reflexion* list, const Mur* walls) noexcept
{
    order = std::clamp(order, 0, kMaxOrder);
    wallCount = std::clamp(wallCount, 0, WallSet::kMaxWalls);
    for (int32_t k = 0; k <= order; ++k)
    {
        // Each order's table must hold all of its images before anything is written into it.
        if (images_[idx(k)].size() < static_cast<std::size_t>(kImageTableSizes[k]))
        {
            return 0; // tables missing (Init failed or never ran): no path, the source stays silent
        }
    }
    // wallAt and VerificationObstruction read walls_ and wallCount_, so they test against the list
    // passed in here rather than the selected set.
    walls_ = walls;
    wallCount_ = wallCount;

    PointImage& origin = images_[0][0];
    origin = PointImage{};
    origin.position = source;
    origin.valid = 1;
    Reflexion direct;
    CalculDelai(origin, direct, micro, microAngle);
    origin.visible = VerificationVisibilite(origin, micro, 0);
    // Entry 0 is always the direct path. When an obstruction hides the source, its delay is still
    // filled in but its gain is 0.
    list[0] = {direct.delay, 0, origin.visible != 0 ? direct.gain : 0.0f, -1};
    int32_t count = 1;

    // Invalid parents are counted too, so child n of order k sits at p × wallCount + w.
    int32_t parents = 1;
    for (int32_t k = 1; k <= order; ++k)
    {
        int32_t n = 0;
        for (int32_t p = 0; p < parents; ++p)
        {
            for (int32_t w = 0; w < wallCount; ++w)
            {
                // Read through the table each time: a sibling's visibility test may have invalidated the
                // parent.
                const PointImage& parent = images_[idx(k - 1)][idx(p)];
                PointImage child;
                child.index = n;
                child.wall = w;
                child.parentIndex = parent.index;
                child.parentWall = parent.wall;
                Reflexion entry{0.0f, k, 0.0f, w};
                // For an image that already has a wall, mirroring across that same wall would give
                // back its parent's position, so that combination is skipped. Children of invalid
                // parents keep their slots but carry no gain.
                if (parent.valid == 0 || w == parent.wall)
                {
                    child.valid = 0;
                }
                else if (CalculImage(parent, child, w) == 0)
                {
                    child.valid = 0;
                    child.visible = 0;
                }
                else
                {
                    child.valid = 1;
                    child.visible = VerificationVisibilite(child, micro, k);
                    if (child.visible != 0)
                    {
                        Reflexion path;
                        CalculDelai(child, path, micro, microAngle);
                        entry.delay = path.delay;
                        entry.gain = path.gain;
                    }
                }
                // Stored, valid or not, because the next order reads its parents from this table
                // by index.
                images_[idx(k)][idx(n)] = child;
                list[count] = entry;
                ++n;
                ++count;
            }
        }
        parents = n;
    }
    return count;
}

const Mur& CStereo::wallAt(int32_t wall) const noexcept
{
    const Mur* walls = walls_ != nullptr ? walls_ : wallSets_[idx(currentWallSet_)].walls.data();
    return walls[idx(wall)];
}

// Mirrors a point across one wall after checking its side. Lines are a·x + b·y + c = 0, with b = 1
// unless the line is vertical.
int32_t CStereo::CalculImage(const PointImage& parent, PointImage& child, int32_t wall) const noexcept
{
    const Mur& m = wallAt(wall);
    const float x = parent.position.x;
    const float y = parent.position.y;
    const Droite& l = m.line;
    bool accepted = false;
    // For a sloped or horizontal wall, the wall's height at the point's x is y = −a·x − c. The
    // reflecting flag and the sign of a select which side passes.
    if (l.b != 0.0f)
    {
        const float yw = -l.a * x - l.c;
        if (l.a >= 0.0f)
        {
            accepted = m.reflecting == 0 ? y <= yw : y >= yw;
        }
        else
        {
            accepted = m.reflecting == 0 ? y >= yw : y <= yw;
        }
    }
    else
    {
        accepted = m.reflecting == 0 ? x <= m.first.x : x >= m.first.x;
    }
    if (!accepted)
    {
        child.valid = 0;
        return 0;
    }
    // A horizontal wall mirrors y about first.y; a vertical wall mirrors x about first.x.
    if (l.b != 0.0f && l.a == 0.0f)
    {
        child.position.x = x;
        child.position.y = 2.0f * m.first.y - y;
    }
    else if (l.b == 0.0f)
    {
        child.position.x = 2.0f * m.first.x - x;
        child.position.y = y;
    }
    else
    {
        // In polar form around the wall's crossing x0 on the x axis, the point lies at angle π −
        // phi and signed radius r. When x is within kSlopeEpsilon of x0, phi is π/2 and r is y.
        const float x0 = m.xIntercept;
        float phi = kHalfPiF;
        float r = y;
        if (std::fabs(x - x0) >= kSlopeEpsilon)
        {
            phi = std::atan(y / (x0 - x));
            r = (x0 - x) / std::cos(phi);
        }
        // Mirroring across a line at m.angle through x0 turns the angle π − phi into 2·angle − π +
        // phi, computed in double.
        const double psi = 2.0 * static_cast<double>(m.angle) + static_cast<double>(phi) - kPi;
        child.position.x =
            static_cast<float>(static_cast<double>(x0) + static_cast<double>(r) * std::cos(psi));
        child.position.y = static_cast<float>(static_cast<double>(r) * std::sin(psi));
    }
    return 1;
}

// A path is visible when each of its legs, from the microphone back through each wall to the
// source, passes its tests.
int32_t CStereo::VerificationVisibilite(PointImage& image, const Coord& target, int32_t order) noexcept
{
    Droite line;
    Coord crossing;
    // An image without a wall is the source itself; its leg runs straight to the target.
    if (image.wall < 0)
    {
        CalculDroite(line, target, image.position);
        crossing = image.position;
    }
    else if (VerificationValidite(image, target, crossing, line, image.wall) == 0)
    {
        image.valid = 0;
        return 0;
    }
    // Other walls can block a leg only in a room not marked convex, so convex rooms skip this
    // search. The reflecting wall itself is excluded.
    if (wallSets_[idx(currentWallSet_)].convex == 0 &&
        VerificationObstruction(line, crossing, target, image.wall) == 0)
    {
        return 0;
    }
    if (order < 1 || image.parentIndex < 0)
    {
        return 1;
    }
    // Intended: the parent is tested toward this path's crossing point and loses its valid flag when that
    // fails, which also drops its remaining children.
    PointImage& parent = images_[idx(order - 1)][idx(image.parentIndex)];
    return VerificationVisibilite(parent, crossing, order - 1);
}

// The leg from target to image must cross the wall's line strictly inside the wall and strictly
// between the two points. Parallel lines give 0, and a crossing exactly at a wall end is rejected.
int32_t CStereo::VerificationValidite(const PointImage& image, const Coord& target, Coord& crossing,
                                      Droite& line, int32_t wall) const noexcept
{
    const Mur& m = wallAt(wall);
    CalculDroite(line, target, image.position);
    if (IntersectionDeuxDroites(line, crossing, m.line) == 0)
    {
        return 0;
    }
    return (PointElementSegment(crossing, m.first, m.second) != 0 &&
            PointElementSegment(crossing, image.position, target) != 0)
               ? 1
               : 0;
}

int32_t CStereo::VerificationObstruction(const Droite& line, const Coord& from, const Coord& to,
                                         int32_t skipWall) const noexcept
{
    // While a list is being built, the count comes from the walls passed to CalculPoints;
    // otherwise from the selected set.
    const int32_t count = walls_ != nullptr ? wallCount_ : wallSets_[idx(currentWallSet_)].count;
    for (int32_t w = 0; w < count; ++w)
    {
        if (w == skipWall)
        {
            continue;
        }
        const Mur& m = wallAt(w);
        Coord hit;
        if (IntersectionDeuxDroites(line, hit, m.line) != 0 &&
            PointElementSegment(hit, m.first, m.second) != 0 && PointElementSegment(hit, from, to) != 0)
        {
            return 0;
        }
    }
    return 1;
}

// For two sloped lines, −a1·x − c1 = −a2·x − c2 gives x = (c1 − c2)/(a2 − a1). Equal slopes, or
// two vertical lines, return 0 with out untouched.
int32_t CStereo::IntersectionDeuxDroites(const Droite& first, Coord& out, const Droite& second) noexcept
{
    const float a1 = first.a;
    const float c1 = first.c;
    const float a2 = second.a;
    const float c2 = second.c;
    if (first.b != 0.0f && second.b != 0.0f)
    {
        if (a2 - a1 == 0.0f)
        {
            return 0;
        }
        out.x = (c1 - c2) / (a2 - a1);
        out.y = -c1 - a1 * out.x;
        return 1;
    }
    // A vertical line from CalculDroite is {1, 0, −x}, so −c/a is its x.
    if (first.b != 0.0f)
    {
        out.x = -c2 / a2;
        out.y = -c1 - a1 * out.x;
        return 1;
    }
    if (second.b != 0.0f)
    {
        out.x = -c1 / a1;
        out.y = -c2 - a2 * out.x;
        return 1;
    }
    return 0;
}

// Callers pass points already on the segment's line, so comparing one coordinate is enough.
// Endpoints are excluded: (4, 0) is not within (0, 0)–(4, 0).
int32_t CStereo::PointElementSegment(const Coord& point, const Coord& end1, const Coord& end2) noexcept
{
    if (end1.x != end2.x)
    {
        return point.x > std::min(end1.x, end2.x) && point.x < std::max(end1.x, end2.x) ? 1 : 0;
    }
    return point.y > std::min(end1.y, end2.y) && point.y < std::max(end1.y, end2.y) ? 1 : 0;
}

void CStereo::CalculDroite(Droite& out, const Coord& p1, const Coord& p2) noexcept
{
    if (p1.x != p2.x)
    {
        // k is the negated slope, so the line is y = −k·x − c and passes through p1.
        const float k = (p2.y - p1.y) / (p1.x - p2.x);
        out = {k, 1.0f, -k * p1.x - p1.y};
    }
    else
    {
        out = {1.0f, 0.0f, -p1.x};
    }
}

// Gets the path's direction theta, folded into 0 .. π, and rho, its angle off the microphone's
// aim. Gain is min(cos(rho/2), 0.99) / d, where d is the speed-scaled distance.
void CStereo::CalculDelai(const PointImage& image, Reflexion& out, const Coord& micro,
                          float microAngle) const noexcept
{
    const float px = image.position.x;
    const float py = image.position.y;
    const float mx = micro.x;
    const float my = micro.y;
    float theta = kHalfPiF;
    float distance = 0.0f;
    if (mx == px)
    {
        distance = std::fabs(py - my);
    }
    else
    {
        theta = std::atan((my - py) / (mx - px));
        distance = std::fabs((px - mx) / std::cos(theta));
        if (theta < 0.0f)
        {
            theta += kPiF;
        }
        else if (theta == 0.0f && px < mx)
        {
            theta = kPiF;
        }
    }
    float rho = theta - microAngle;
    // Points below the microphone reuse the fold. For example, with the aim at π/2 and a source
    // straight below, rho becomes π and the gain is 0.
    if (py < my) // behind the microphone's line
    {
        rho = rho > 0.0f ? kPiF - rho : rho + kPiF;
    }
    const float d = distance * kReferenceSpeed / speedCurrent_;
    // A source exactly on the microphone would divide by zero, so it gets unity gain and no delay.
    if (d == 0.0f)
    {
        out.gain = 1.0f;
    }
    else
    {
        // Square root of a cardioid, capped below unity.
        const float q = std::min(static_cast<float>(std::cos(static_cast<double>(rho) / 2.0)), kMicroCeiling);
        out.gain = inverseSquare_ != 0 ? q / (d * d) : q / d;
    }
    // Worked case: a microphone at (0, 0) aimed at π/2 and a source at (0, 3.3) at 330 m/s. Then
    // rho = 0, the gain is 0.99/3.3 = 0.3 (0.0909 with inverse square), and the delay is 10 ms.
    out.delay = d * kMsPerScaledMetre;
}

void CStereo::compensateDelays() noexcept
{
    if (compensation_ == 0)
    {
        minimumDelay_ = fixedCompensation_;
        normalisingGain_ = 1.0f;
        return;
    }
    std::array<float, 2> bestDelay{kNoPathDelay, kNoPathDelay};
    std::array<float, 2> bestGain{1.0f, 1.0f};
    for (int32_t s = 0; s < kSources; ++s)
    {
        if (!inRoom(s))
        {
            continue;
        }
        for (int32_t m = 0; m < 2; ++m)
        {
            const PathList& list = paths_[idx(m)][idx(s)];
            for (int32_t j = 0; j < pathCounts_[idx(m)][idx(s)]; ++j)
            {
                if (list[idx(j)].gain > 0.0f)
                {
                    if (list[idx(j)].delay < bestDelay[idx(m)])
                    {
                        bestDelay[idx(m)] = list[idx(j)].delay;
                        bestGain[idx(m)] = list[idx(j)].gain;
                    }
                    // Only the first audible entry of each list counts. That is the direct path
                    // when it is heard, otherwise the first audible reflection in list order.
                    break;
                }
            }
        }
    }
    // The nearer microphone sets both values. A nearest path of 10 ms at gain 0.3 gives a
    // normalising gain of 3.33.
    const std::size_t pick = bestDelay[0] <= bestDelay[1] ? 0 : 1;
    minimumDelay_ = bestDelay[pick];
    normalisingGain_ = 1.0f / bestGain[pick];
    // Without normalisation, or when the nearest path is shorter than the fixed compensation, the
    // level stays at unity.
    if (normalise_ == 0 || minimumDelay_ < fixedCompensation_)
    {
        normalisingGain_ = 1.0f;
    }
}

float CStereo::GetMicroSourceAttenuation(int32_t source) noexcept
{
    // The counter starts at 10, so the first call can recompute at once. The cache is one value
    // shared by all sources, so between recomputations any source gets the last result.
    if (++attenuationCounter_ < kAttenuationPeriod)
    {
        return attenuationCache_;
    }
    attenuationCounter_ = 0;
    // The counter restarts even when no change is marked, so the next check comes 10 calls later.
    if (attenuationMark_ == 0)
    {
        return attenuationCache_;
    }
    attenuationMark_ = 0;
    float largest = 0.0f;
    if (activation_[idx(source)] != 0)
    {
        for (int32_t m = 0; m < 2; ++m)
        {
            for (int32_t j = 0; j < pathCounts_[idx(m)][idx(source)]; ++j)
            {
                largest = std::max(largest, paths_[idx(m)][idx(source)][idx(j)].gain);
            }
        }
    }
    // An inactive source, or one with no audible path, gets an attenuation of 1.
    if (largest == 0.0f)
    {
        largest = 1.0f;
    }
    // 1 + ln(1/largest): a largest gain of 0.3 gives 2.20, capped at 6. Gains above 1 give less
    // than 1.
    attenuationCache_ = std::min(1.0f + std::log(1.0f / largest), kAttenuationMax);
    return attenuationCache_;
}

} // namespace velto
