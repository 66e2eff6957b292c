// CTablesStatiques — building, sharing and freeing the process-wide lookup tables.
#include "dsp/static_tables.h"

#include "dsp/constants.h"

#include <array>
#include <cmath>
#include <mutex>
#include <vector>

namespace velto
{
namespace
{

struct Store
{
    std::mutex lock;
    int32_t sCptInstance = 0;                   // living holders, under `lock`
    std::array<stTable, kTableCount> records{}; // indexed by GetPtrTable type
    std::array<std::vector<double>, kTableCount> arrays;
};

Store& store()
{
    static Store s;
    return s;
}

void buildSine(stTable& record, std::vector<double>& points, int32_t n)
{
    points.assign(static_cast<size_t>(n) + 1, 0.0);
    for (int32_t i = 0; i < n; ++i)
    {
        points[static_cast<size_t>(i)] =
            std::sin(static_cast<double>(i) * 2.0 * kPi / static_cast<double>(n));
    }
    points[static_cast<size_t>(n)] =
        points[0]; // guard point: interpolation past the last point needs no wrap
    record = stTable{};
    record.nbrPoints = n;
    record.indexMax = n - 1;
    record.points = points.data();
}

// f is evaluated at centre + (i - 8192) x R / 8192 for i = 0 .. 16384.
template <typename F>
void buildRange(stTable& record, std::vector<double>& points, double halfWidth, double centre, double below,
                double above, F f)
{
    points.assign(static_cast<size_t>(kRangePoints) + 1, 0.0);
    for (int32_t i = 0; i < kRangePoints; ++i)
    {
        const double offset = static_cast<double>(i - kRangeCentreIndex) * halfWidth / kRangeCentreIndex;
        points[static_cast<size_t>(i)] = f(centre + offset);
    }
    // The spare point is read with weight 0 by an interpolation exactly at the upper bound: give it the last
    // value so that read stays finite.
    points[static_cast<size_t>(kRangePoints)] = points[static_cast<size_t>(kRangePoints) - 1];
    record = stTable{};
    record.nbrPoints = kRangePoints;
    record.indexMax = kRangePoints - 1;
    record.points = points.data();
    record.borne = halfWidth;
    record.echelle = 1.0 / (2.0 * halfWidth);
    record.valeurMin = below;
    record.valeurMax = above;
    record.centre = centre;
}

double semitones(double x)
{
    return std::pow(kSemitoneBase, x);
}
double arctangent(double x)
{
    return std::atan(x);
}

void buildAll(Store& s)
{
    auto& r = s.records;
    auto& a = s.arrays;
    buildSine(r[kTableSinus], a[kTableSinus], kSinusPoints);
    buildSine(r[kTableSinusLarge], a[kTableSinusLarge], kSinusLargePoints);
    // Intended: the wide arctangent table reports ±1.0 outside its range, not ±atan(14).
    buildRange(r[kTableAtan], a[kTableAtan], 14.0, 0.0, -1.0, 1.0, arctangent);
    buildRange(r[kTableAtanFaible], a[kTableAtanFaible], 0.5, 0.2, std::atan(-0.3), std::atan(0.7),
               arctangent);
    buildRange(r[kTablePow48], a[kTablePow48], 96.0, 0.0, semitones(-96.0), semitones(96.0), semitones);
    buildRange(r[kTablePow96], a[kTablePow96], 192.0, 0.0, semitones(-192.0), semitones(192.0), semitones);
    buildRange(r[kTablePow4], a[kTablePow4], 8.0, 0.0, semitones(-8.0), semitones(8.0), semitones);
}

void freeAll(Store& s)
{
    for (int32_t t = 0; t < kTableCount; ++t)
    {
        s.arrays[static_cast<size_t>(t)] = {};
        s.records[static_cast<size_t>(t)] = stTable{};
    }
}

} // namespace

CTablesStatiques::CTablesStatiques()
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.sCptInstance < 1)
    {
        buildAll(s);
    }
    ++s.sCptInstance;
}

CTablesStatiques::~CTablesStatiques()
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    --s.sCptInstance;
    if (s.sCptInstance >= 1)
    {
        return;
    }
    s.sCptInstance = 0;
    freeAll(s);
}

const stTable* CTablesStatiques::GetPtrTable(int32_t type) const noexcept
{
    if (type < 0 || type >= kTableCount)
    {
        return nullptr;
    }
    return &store().records[static_cast<size_t>(type)];
}

int32_t CTablesStatiques::instanceCount() noexcept
{
    Store& s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.sCptInstance;
}

} // namespace velto
