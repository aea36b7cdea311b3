/*
 * Moves parameter rows between memory, stored attributes and the audio sum. BuildNames makes the
 * names that Store and Restore share, so a row is found again only under the names it was stored
 * with. Cells are accessed one at a time with relaxed atomics, so a reader can meet old and new
 * cells in one row. Restore writes cells but not the depth flag: an AlignedRow's owner calls
 * DepthsChanged after it, and until then Sum goes by the old flag.
 */
#include "ParameterRows.h"

#include "NodeValues.h"
#include "RelaxedCell.h"
#include "SerializationNode.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

using VFoundation::SerializationNode;
using VFoundation::SString;

namespace ParameterRows {

void BuildNames(const char* parameter, SString* names)
{
    names[0] = SString(parameter);
    for (int c = 1; c < kColumns; ++c)
    {
        names[c] = SString(parameter);
        names[c].Append("_");
        names[c].Append(Defines::ToString(static_cast<Defines::QuellixSources>(c)));
    }
}

void Store(SerializationNode& node, const SString* names, const float* row, const float* defaults)
{
    // Rows repeat few defaults: their texts are formatted once and shared, and
    // a cell at its default reuses the text.
    thread_local float lastDefault = std::numeric_limits<float>::quiet_NaN();
    thread_local SerializationNode::DefaultValue defaultText;
    for (int c = 0; c < kColumns; ++c)
    {
        // The NaN the cache starts with equals nothing, so a thread's first cell formats its text.
        // Defaults of 0.5, 0, 0 and so on then format twice, at columns 0 and 1.
        if (!(defaults[c] == lastDefault) || !defaultText)
        {
            lastDefault = defaults[c];
            defaultText = std::make_shared<const SString>(SerializationNode::FloatText(defaults[c], 16));
        }
        const float value = LoadRelaxed(row[c]);
        node.SetStringAttribute(names[c], value == defaults[c] ? *defaultText : SerializationNode::FloatText(value, 16),
                                defaultText);
    }
}

void Restore(const SerializationNode& node, const SString* names, float* row, const float* defaults)
{
    // Only a stored value is limited: a default may lie outside the range on
    // purpose (a layer's holds are -1 until derived from the audio).
    for (int c = 0; c < kColumns; ++c)
    {
        float value = defaults[c];
        StoreRelaxed(row[c], NodeValues::ReadFloat(node, names[c], value) ? LimitCell(value, c) : defaults[c]);
    }
}

float LimitCell(float value, int column) noexcept
{
    // std::clamp would hand a NaN back, since its comparisons with it are false. Otherwise 1.5
    // becomes 1 in any column, while -0.5 becomes 0 in column 0 and stays -0.5 in column 3.
    if (std::isnan(value)) return 0.0f;
    return std::clamp(value, column == 0 ? 0.0f : -1.0f, 1.0f);
}

uint32_t ModulationBitField(const float* row) noexcept
{
    uint32_t bits = 0;
    // Column 0 has no bit. A depth of 0.25 in column 3 alone gives 1u << 3, that is 8. A depth of
    // 1e-7 gives no bit, though DepthsChanged, which tests for exactly 0, still counts it.
    for (int c = 1; c < kColumns; ++c)
        if (std::fabs(LoadRelaxed(row[c])) >= 1e-6f) bits |= 1u << c;
    return bits;
}

namespace {

std::atomic<uint32_t> s_nextEditGeneration{1};

} // namespace

uint32_t NextEditGeneration() noexcept
{
    return s_nextEditGeneration.fetch_add(1, std::memory_order_acq_rel);
}

uint32_t LatestEditGeneration() noexcept
{
    // The counter holds the next number, hence the minus 1: after a first call that gave 1 it
    // stands at 2 and this gives 1; before any call it gives 0.
    return s_nextEditGeneration.load(std::memory_order_acquire) - 1;
}

} // namespace ParameterRows

#include "VAccelerate.h"
#include "VectorOp.h"

#include <new>

namespace ParameterRows {

void AlignedRow::CopyFrom(const AlignedRow& other) noexcept
{
    if (&other == this) return;
    for (int c = 0; c < kColumns; ++c) StoreRelaxed(m_cells[c], LoadRelaxed(other.m_cells[c]));
    // The flag is taken over, not recomputed, so it is as current as the source's own.
    m_hasDepth.store(other.HasDepth(), std::memory_order_relaxed);
}

void AlignedRow::SwapWith(AlignedRow& other) noexcept
{
    if (&other == this) return;
    for (int c = 0; c < kColumns; ++c)
    {
        const float mine = LoadRelaxed(m_cells[c]);
        StoreRelaxed(m_cells[c], LoadRelaxed(other.m_cells[c]));
        StoreRelaxed(other.m_cells[c], mine);
    }
    const bool mine = HasDepth();
    m_hasDepth.store(other.HasDepth(), std::memory_order_relaxed);
    other.m_hasDepth.store(mine, std::memory_order_relaxed);
}

void AlignedRow::DepthsChanged() noexcept
{
    bool any = false;
    for (int c = 1; c < kColumns; ++c) any = any || LoadRelaxed(m_cells[c]) != 0.0f;
    m_hasDepth.store(any, std::memory_order_relaxed);
}

float AlignedRow::Sum(const float* factors) const noexcept
{
    if (HasDepth()) return VDSP::VectorOp::VectorParameterSum(m_cells, factors, kColumns);
    // The sum's own limit: NaN gives 0 as there.
    float base = LoadRelaxed(m_cells[0]);
    base = base > 0.0f ? base : 0.0f;
    return base < 1.0f ? base : 1.0f;
}

} // namespace ParameterRows
