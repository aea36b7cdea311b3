#pragma once
// Modulatable parameter rows: 29 floats per parameter, column 0 the base value
// 0 .. 1, columns 1 .. 28 the depth -1 .. 1 of one modulation source. Stored as
// attributes named after the parameter (column 0) and after the parameter,
// "_" and the source's name, each with its default. Engines, pads and aux
// sends share this form.

#include "Defines.h"
#include "SString.h"

#include <atomic>
#include <cstdint>

namespace VFoundation {
class SerializationNode;
}

namespace ParameterRows {

inline constexpr int kColumns = Defines::kNumberOfQuellixSources;

// names[0] = parameter, names[c] = parameter + "_" + source c.
void BuildNames(const char* parameter, VFoundation::SString* names);
void Store(VFoundation::SerializationNode& node, const VFoundation::SString* names, const float* row,
           const float* defaults);
// A missing or damaged attribute gives its default as it is; a stored value
// is limited to its column's range.
void Restore(const VFoundation::SerializationNode& node, const VFoundation::SString* names, float* row,
             const float* defaults);

// Limits a cell to at most 1 and at least 0 (base) or -1 (depth). Any thread.
float LimitCell(float value, int column) noexcept;
// Bit i (1 .. 28) set when |row[i]| >= 1e-6. Any thread.
uint32_t ModulationBitField(const float* row) noexcept;
// A number no earlier call gave (until 2^32 calls). Layers, pads and engines
// take their edit generations from it, so no two of them, nor one before and
// after an edit, ever show the same generation. Any thread.
uint32_t NextEditGeneration() noexcept;
// The number the latest NextEditGeneration gave: while it stays, no owner's
// generation moved anywhere, so a reader may key an answer drawn from many
// owners on it alone. Any thread, the audio thread too; a reader that sees
// a new number sees the writes before it.
uint32_t LatestEditGeneration() noexcept;

} // namespace ParameterRows

namespace ParameterRows {

// What a value stepper shows of a parameter.
struct Range
{
    float minimum;
    float maximum;
    float step;
};

// An aligned row of 29 floats for the vector routines, held in its owner:
// it never moves while the owner lives, and a snapshot of a layer takes one
// allocation for its 42 rows, not 42 of four times their size.
class alignas(32) AlignedRow
{
public:
    AlignedRow() = default;
    ~AlignedRow() = default;
    AlignedRow(const AlignedRow&) = delete;
    AlignedRow& operator=(const AlignedRow&) = delete;
    float* Data() noexcept { return m_cells; }
    const float* Data() const noexcept { return m_cells; }
    float& operator[](int column) noexcept { return m_cells[column]; }
    const float& operator[](int column) const noexcept { return m_cells[column]; }
    // Cell by cell through atomic views; both keep the depth flags. Any thread.
    void CopyFrom(const AlignedRow& other) noexcept;
    void SwapWith(AlignedRow& other) noexcept;

    // Whether any depth cell is other than 0 (exactly), as of the last
    // DepthsChanged: a writer of cells through [] or Data() calls it after an
    // edit, so the audio thread never scans the row. Any thread.
    bool HasDepth() const noexcept { return m_hasDepth.load(std::memory_order_relaxed); }
    void DepthsChanged() noexcept;
    // The row summed with precomputed factors (factors[0] is 1), limited to
    // 0 .. 1: without a depth the limited base, which the sum gives exactly
    // then. Audio thread.
    float Sum(const float* factors) const noexcept;

private:
    float m_cells[kColumns]{};
    std::atomic<bool> m_hasDepth{false};
};
static_assert(sizeof(AlignedRow) == 128, "a row is four vectors of eight floats");

} // namespace ParameterRows
