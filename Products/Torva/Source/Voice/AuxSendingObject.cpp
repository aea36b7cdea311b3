/*
 * Holds the send rows, keeps summary bits about them and mixes a signal into a bus through a
 * smoothing gain per send. Writers store the cells first, then refresh the bits through
 * UpdateSendFlags or clear them directly, and call MixingPartEdited last. ProcessAuxSend does not
 * read the rows: its level comes from the caller. Cells and bits are separate relaxed atomics, so
 * another thread may see a new cell before its bit.
 */
#include "AuxSendingObject.h"

#include "ParameterRows.h"
#include "RelaxedCell.h"
#include "SerializationNode.h"
#include "VAccelerate.h"

#include <array>
#include <cstdio>

using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {

constexpr int kColumns = ParameterRows::kColumns;

// The attribute names of all sends and columns, built once so that saving and restoring need not
// format them again.
struct SendNames
{
    SendNames()
    {
        for (int send = 0; send < AuxSendingObject::kNumberOfAuxSends; ++send)
        {
            char parameter[16];
            std::snprintf(parameter, sizeof parameter, "AuxSend%d", send);
            ParameterRows::BuildNames(parameter, names[send].data());
        }
    }
    std::array<std::array<SString, kColumns>, AuxSendingObject::kNumberOfAuxSends> names;
};

const SendNames& Names()
{
    // Built on the first call; the language makes other threads wait until that is done.
    static const SendNames names;
    return names;
}

constexpr std::array<float, kColumns> kZeroRow{};

} // namespace

// Zeroed cells match the zero that both kinds of summary bits start with.
AuxSendingObject::AuxSendingObject() noexcept : m_sends{} {}

AuxSendingObject::~AuxSendingObject() = default;

void AuxSendingObject::SetAuxSend(unsigned send, float value, Defines::QuellixSources column) noexcept
{
    if (send >= kNumberOfAuxSends || column < 0 || column >= kColumns) return;
    StoreRelaxed(m_sends[send][column], ParameterRows::LimitCell(value, column));
    UpdateSendFlags(static_cast<int>(send));
    MixingPartEdited();
}

// Must run after the cells of the row are written, as it derives both summaries by reading them
// back.
void AuxSendingObject::UpdateSendFlags(int send) noexcept
{
    m_modulationBits[send].store(ParameterRows::ModulationBitField(m_sends[send]), std::memory_order_relaxed);
    bool any = false;
    for (const float& cell : m_sends[send]) any = any || LoadRelaxed(cell) != 0.0f;
    // The mask has one bit per send, and the atomic or/and changes this send's alone. For send 2
    // the bit is 4: a mask of 3 becomes 7 when a cell is set, and 7 returns to 3 when all are 0.
    const uint32_t bit = 1u << send;
    if (any)
        m_setSends.fetch_or(bit, std::memory_order_relaxed);
    else
        m_setSends.fetch_and(~bit, std::memory_order_relaxed);
}

float AuxSendingObject::GetAuxSend(unsigned send, Defines::QuellixSources column) const noexcept
{
    if (send >= kNumberOfAuxSends || column < 0 || column >= kColumns) return 0.0f;
    return LoadRelaxed(m_sends[send][column]);
}

uint32_t AuxSendingObject::GetAuxSendModulationBitField(unsigned send) const noexcept
{
    return send < kNumberOfAuxSends ? m_modulationBits[send].load(std::memory_order_relaxed) : 0;
}

void AuxSendingObject::SerializeAuxSends(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    for (int send = 0; send < kNumberOfAuxSends; ++send)
    {
        if (VFoundation::IsStoring(mode))
            ParameterRows::Store(node, Names().names[send].data(), m_sends[send], kZeroRow.data());
        else
            ParameterRows::Restore(node, Names().names[send].data(), m_sends[send], kZeroRow.data());
        // Needed after a restore, which replaces the row's cells. When storing it merely
        // recomputes the same bits.
        UpdateSendFlags(send);
    }
    // One call after all the sends, so the hook finds the complete set restored.
    if (!VFoundation::IsStoring(mode)) MixingPartEdited();
}

void AuxSendingObject::ProcessAuxSend(unsigned send, const float* inLeft, const float* inRight, float* busLeft,
                                      float* busRight, float* scratchLeft, float* scratchRight, float level, int n,
                                      float stepFactor) noexcept
{
    // The negated comparison also turns away a NaN level, which would otherwise reach the
    // smoothing gain and the bus.
    if (send >= kNumberOfAuxSends || !(level > 0.0f) || n <= 0) return;
    VDSP::Gain& gain = m_sendGains[send];
    // The send level is a linear amplitude: no cubic law here.
    gain.InitializeNormalized(level);
    // The scaled signal goes to the scratch pair first, because the bus already carries other
    // signals and must be added to, not overwritten. Both scratch buffers need room for n samples
    // and lose their contents.
    gain.Process(inLeft, inRight, scratchLeft, scratchRight, n, stepFactor);
    const auto count = static_cast<uint64_t>(n);
    VFoundation::VAccelerate::Add(busLeft, scratchLeft, count);
    VFoundation::VAccelerate::Add(busRight, scratchRight, count);
}

float AuxSendingObject::GetAuxSendSmoothedGain(unsigned send) const noexcept
{
    return send < kNumberOfAuxSends ? m_sendGains[send].GetCurrent() : 0.0f;
}

void AuxSendingObject::CopyAuxSendsFrom(const AuxSendingObject& other) noexcept
{
    if (&other == this) return;
    for (int send = 0; send < kNumberOfAuxSends; ++send)
    {
        for (int c = 0; c < kColumns; ++c) StoreRelaxed(m_sends[send][c], LoadRelaxed(other.m_sends[send][c]));
        // The bits are derived again from this object's own cells instead of being copied, so they
        // match what was stored here.
        UpdateSendFlags(send);
    }
    MixingPartEdited();
}

void AuxSendingObject::SwapAuxSendsWith(AuxSendingObject& other) noexcept
{
    // Swapping with itself would change nothing, so it returns without calling the hook.
    if (&other == this) return;
    for (int send = 0; send < kNumberOfAuxSends; ++send)
        for (int c = 0; c < kColumns; ++c)
        {
            const float mine = LoadRelaxed(m_sends[send][c]);
            StoreRelaxed(m_sends[send][c], LoadRelaxed(other.m_sends[send][c]));
            StoreRelaxed(other.m_sends[send][c], mine);
        }
    // Flags wait until all cells have changed places; both objects need them, as both had their
    // rows replaced.
    for (int send = 0; send < kNumberOfAuxSends; ++send)
    {
        UpdateSendFlags(send);
        other.UpdateSendFlags(send);
    }
    MixingPartEdited();
    other.MixingPartEdited();
}

void AuxSendingObject::ResetAuxSends() noexcept
{
    for (auto& row : m_sends)
        for (float& cell : row) StoreRelaxed(cell, 0.0f);
    // Every cell is now 0, so the bits can be cleared without scanning the rows.
    for (std::atomic<uint32_t>& bits : m_modulationBits) bits.store(0, std::memory_order_relaxed);
    m_setSends.store(0, std::memory_order_relaxed);
    for (VDSP::Gain& gain : m_sendGains) gain.ResetGain(0.0f);
    MixingPartEdited();
}

bool AuxSendingObject::AreAuxSendsDefault() const noexcept
{
    // Scans the cells themselves, so the answer does not depend on the summary bits being up to
    // date. Negative zero counts as 0.
    for (const auto& row : m_sends)
        for (const float& cell : row)
            if (LoadRelaxed(cell) != 0.0f) return false;
    return true;
}
