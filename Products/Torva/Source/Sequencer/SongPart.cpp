/*
 * Keeps a part's times on the 1/960 grid by passing them through the rounding functions at the end
 * of the file, so that times on the same tick compare equal. Serialize is the exception: it takes
 * loaded numbers unrounded, a NaN included, and leaves their checking to the track. Copying and
 * moving differ in the label alone.
 */
#include "SongPart.h"

#include "NodeValues.h"
#include "SerializationNode.h"

#include <cmath>
#include <utility>

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS(SongPart, VFoundation::VObject)

SongPart::SongPart() : VObject(TheClass()) {}

SongPart::SongPart(const SongPart& other)
    : VObject(other), m_mute(other.m_mute), m_startTime(other.m_startTime), m_length(other.m_length),
      m_pattern(other.m_pattern), m_phase(other.m_phase), m_selectedInEditor(other.m_selectedInEditor)
{
}

SongPart::SongPart(SongPart&& other) noexcept
    : VObject(other), m_mute(other.m_mute), m_startTime(other.m_startTime), m_length(other.m_length),
      m_pattern(other.m_pattern), m_phase(other.m_phase), m_selectedInEditor(other.m_selectedInEditor),
      m_label(std::move(other.m_label))
{
}

SongPart& SongPart::operator=(const SongPart& other) noexcept
{
    if (this == &other) return *this;
    m_mute = other.m_mute;
    m_startTime = other.m_startTime;
    m_length = other.m_length;
    m_pattern = other.m_pattern;
    m_phase = other.m_phase;
    m_selectedInEditor = other.m_selectedInEditor;
    m_label.reset();
    return *this;
}

SongPart& SongPart::operator=(SongPart&& other) noexcept
{
    if (this == &other) return *this;
    m_mute = other.m_mute;
    m_startTime = other.m_startTime;
    m_length = other.m_length;
    m_pattern = other.m_pattern;
    m_phase = other.m_phase;
    m_selectedInEditor = other.m_selectedInEditor;
    m_label = std::move(other.m_label);
    return *this;
}

SongPart::~SongPart() = default;


void SongPart::Init(uint32_t pattern, double start, double length, double phase) noexcept
{
    m_pattern = pattern < kNumberOfPatterns || pattern == kEmptyPattern ? pattern : kNoPattern;
    m_mute = false;
    m_startTime = QuantizeTimeRound(start);
    m_length = length > 0.0 ? QuantizeTimeRound(length) : 1.0;
    // The shift that rounding gave the start is added to the phase before that is rounded too.
    // Start 1.0004 rounds to 1.0; with a phase of 0.0004 the sum is 0.0008, or 0.768 ticks, which
    // becomes one tick. A negative sum becomes 0.
    const double moved = phase + start - m_startTime;
    m_phase = QuantizeTimeRound(moved > 0.0 ? moved : 0.0);
}

void SongPart::Clear() noexcept
{
    m_mute = false;
    m_startTime = 0.0;
    m_length = 0.0;
    m_pattern = kNoPattern;
    m_phase = 0.0;
    m_selectedInEditor = false;
    m_label.reset();
}

void SongPart::SetLabel(const SString& text)
{
    if (!m_label)
        m_label = VFoundation::MakeRef<VFoundation::VString>(text);
    else
        *m_label = text;
}

void SongPart::ForceRecalcLabel()
{
    // Overwrites the text in place and keeps the string object, so the next SetLabel need not make
    // one; a part without a label stays without.
    if (m_label) *m_label = SString("");
}

bool SongPart::AreParamsIdenticalTo(const SongPart& other) const noexcept
{
    // Exact comparison works because equal ticks give equal doubles. Selection and label do not
    // count, and a part holding a NaN differs even from itself.
    return m_mute == other.m_mute && m_startTime == other.m_startTime && m_length == other.m_length &&
           m_pattern == other.m_pattern && m_phase == other.m_phase;
}

namespace {

// A number as stored; text that is present but no finite number reads as a
// NaN, so the track's load can drop the part instead of moving it to 0.
bool ReadStoredDouble(const SerializationNode& node, const char* name, double& value)
{
    SString text;
    // A missing attribute leaves value untouched, so the 0 set by Clear stands.
    if (!node.GetAttributeAsStringIfExists(SString(name), text)) return false;
    if (!NodeValues::ReadDouble(node, SString(name), value)) value = std::nan("");
    return true;
}

} // namespace

void SongPart::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(SString("mute"), m_mute);
        node.SetAttribute(SString("starttime"), m_startTime);
        node.SetAttribute(SString("length"), m_length);
        node.SetAttribute(SString("patt"), m_pattern);
        node.SetAttribute(SString("phase"), m_phase);
        return;
    }
    // Needed first, since missing attributes write nothing below and a reused part would keep its
    // old times.
    Clear();
    m_mute = NodeValues::BoolOr(node, SString("mute"), false);
    ReadStoredDouble(node, "starttime", m_startTime);
    ReadStoredDouble(node, "length", m_length);
    ReadStoredDouble(node, "phase", m_phase);
    SString text;
    if (node.GetAttributeAsStringIfExists(SString("patt"), text))
    {
        uint64_t pattern = 0;
        // Without the range test 4294967296 would be cast to pattern 0. A number that fits, such
        // as 24, is kept as read.
        m_pattern = NodeValues::ReadUnsigned(node, SString("patt"), pattern) && pattern <= UINT32_MAX
                        ? static_cast<uint32_t>(pattern)
                        : kNoPattern;
    }
}

// --- the grid

namespace {

// The truncating 32-bit conversion, held to its range so that no time is
// undefined behaviour (a NaN counts as 0).
int32_t Ticks(double x) noexcept
{
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(x);
}

} // namespace

double SongPart::QuantizeTimeRound(double t) noexcept
{
    // The cast in Ticks cuts towards zero, so the half is added away from zero: 1.6 ticks become
    // 2.1 and then 2, and -0.96 becomes -1.46 and then -1.
    const double ticks = t * 960.0;
    return static_cast<double>(Ticks(ticks >= 0.0 ? ticks + 0.5 : ticks - 0.5)) * kInvPPQN;
}

double SongPart::QuantizeTimeFloor(double t) noexcept
{
    return static_cast<double>(Ticks(std::floor(t * 960.0))) * kInvPPQN;
}

double SongPart::QuantizeTimeCeil(double t) noexcept
{
    return static_cast<double>(Ticks(std::ceil(t * 960.0))) * kInvPPQN;
}

double SongPart::QuantizeTimeToStepRound(double t, double step) noexcept
{
    // Rounded again after the step, because a multiple of the step need not be a whole number of
    // ticks.
    return QuantizeTimeRound(step * std::round(t / step));
}

double SongPart::QuantizeTimeToStepFloor(double t, double step) noexcept
{
    return QuantizeTimeRound(step * std::floor(t / step));
}

double SongPart::QuantizeDeltaToStepRound(double start, double delta, double step) noexcept
{
    const double wanted = start + delta;
    const double onGrid = QuantizeTimeToStepRound(wanted, step);
    const double byDelta = QuantizeTimeRound(start + step * std::round(delta / step));
    // The nearer of a grid line and a whole number of steps from the start wins, a tie going to
    // the latter. Start 0.1, delta 0.3, step 0.25: wanted is 0.4, the candidates are 0.5 and 0.35,
    // so the result is 0.25.
    const double target = std::fabs(onGrid - wanted) < std::fabs(byDelta - wanted) ? onGrid : byDelta;
    return QuantizeTimeRound(target - start);
}

double SongPart::PhaseMod(double x, double m) noexcept
{
    // The order matters: -4 with m 4 becomes 4 here, and the next line turns that into 0.
    if (x < 0.0) x = std::fmod(x, m) + m;
    if (x >= m) x = std::fmod(x, m);
    return x;
}

bool SongPart::PartSort(const SongPart& a, const SongPart& b) noexcept
{
    const bool aHas = a.m_pattern != kNoPattern;
    const bool bHas = b.m_pattern != kNoPattern;
    // Parts marked for deletion gather in one run at the back. Starts must be numbers, as a NaN
    // would break the ordering a sort relies on.
    if (aHas != bHas) return aHas;
    return a.m_startTime < b.m_startTime;
}
