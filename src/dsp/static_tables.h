// CTablesStatiques — the process-wide lookup tables (sine, arctangent and semitone-power) handed to modules
// as stTable records. The engine holds one CTablesStatiques and passes tables 0, 1, 4 and 3 to its voices:
// the oscillators and LFOs read the sine table, the voice filters the arctangent table (saturation) and the
// ±192-semitone power table (exponential cutoff).
//
// The tables are built by the first living holder and freed with the last. Threads: holders may be
// constructed and destroyed from any thread — a process-wide mutex serialises building, counting and freeing
// (the instance counter lives under it). Records and points are only read between those events, from any
// thread, while the reader's own holder keeps them alive. [any]
#pragma once

#include <cstdint>

namespace velto
{

/// One shared table; the record never owns its points.
struct stTable
{
    int32_t nbrPoints = 0; // points of the domain (8192 or 65536 for a sine table, 16385 for a range)
    int32_t indexMax = 0;  // nbrPoints - 1
    const double* points = nullptr; // the table's own array
    double borne = 0.0;             // half-width R of the input range (0 for a sine table)
    double echelle = 0.0;           // 1 / (2R) (0 for a sine table)
    double valeurMin = 0.0;         // value reported below the range
    double valeurMax = 0.0;         // value reported above the range
    double centre = 0.0;            // input at the middle point (0.2 for the narrow arctangent table)
};

// GetPtrTable indices.
inline constexpr int32_t kTableSinus = 0;      // 8192-point sine, one guard point
inline constexpr int32_t kTableAtan = 1;       // atan over -14 .. 14, ends -1 / +1
inline constexpr int32_t kTableAtanFaible = 2; // atan over -0.3 .. 0.7
inline constexpr int32_t kTablePow48 = 3;      // b^x over ±96 semitones
inline constexpr int32_t kTablePow96 = 4;      // b^x over ±192 semitones
inline constexpr int32_t kTablePow4 = 5;       // b^x over ±8 semitones
inline constexpr int32_t kTableSinusLarge = 6; // 65536-point sine, one guard point
inline constexpr int32_t kTableCount = 7;

// Geometry of the tables.
inline constexpr int32_t kSinusPoints = 8192;
inline constexpr int32_t kSinusLargePoints = 65536;
inline constexpr int32_t kRangePoints = 16385;
inline constexpr int32_t kRangeCentreIndex = 8192;

class CTablesStatiques
{
public:
    CTablesStatiques();  // [any] builds the tables when no holder lives, then counts this one
    ~CTablesStatiques(); // [any] counts this one off and frees the tables with the last holder
    CTablesStatiques(const CTablesStatiques&) = delete;
    CTablesStatiques& operator=(const CTablesStatiques&) = delete;

    /// The record of table `type` (0 .. 6), valid while a holder lives; null for any other index. [any]
    const stTable* GetPtrTable(int32_t type) const noexcept;

    /// Number of living holders (the class's instance counter). [any]
    static int32_t instanceCount() noexcept;
};

} // namespace velto
