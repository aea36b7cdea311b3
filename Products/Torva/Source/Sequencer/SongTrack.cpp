/*
 * Keeps the parts of one song track in a vector and edits them in place. A new part trims, splits
 * or blanks the pattern parts it overlaps; blanked ones get kNoPattern, are sorted to the back and
 * cut off there. Changes to the list also settle m_ordered, which tells whether the parts stand in
 * time order without overlap and so whether a query may use a binary search. The edits stay within
 * kReservedParts, the room reserved up front, so the vector need not grow. Saving numbers the
 * parts by position, and loading reads them back by number, drops unplayable ones and sorts the
 * rest.
 */
#include "SongTrack.h"

#include "Engine.h"
#include "SerializationNode.h"
#include "StepPattern.h"
#include "VLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS(SongTrack, VFoundation::VObject)

SongTrack::SongTrack(VFoundation::VClass* cls) : VObject(cls ? cls : TheClass()) { m_parts.reserve(kReservedParts); }

SongTrack::~SongTrack() = default;

void SongTrack::Clear() noexcept
{
    m_parts.clear();
    // Room once made stays: clear never gives it back.
    m_ordered = true;
}

// Recomputes m_ordered in one pass that ends at the first failure. Parts at 0 to 4 and 4 to 8
// pass, since touching is allowed; 0 to 4 and 3 to 8 do not. Any change to starts, lengths,
// patterns or order must end here, or the binary search could give a wrong answer.
void SongTrack::NoteChange() noexcept
{
    m_ordered = true;
    for (size_t i = 0; i < m_parts.size() && m_ordered; ++i)
    {
        const SongPart& part = m_parts[i];
        m_ordered = part.GetPattern() != SongPart::kNoPattern && part.GetLength() > 0.0 &&
                    std::isfinite(part.GetStartTime()) && std::isfinite(part.GetLength()) &&
                    (i + 1 == m_parts.size() || part.GetEndTime() <= m_parts[i + 1].GetStartTime());
    }
}

namespace {

// Null for silence and for kNoPattern as well, since neither is below kNumberOfPatterns.
const StepPattern* PatternOf(const Engine& engine, uint32_t pattern) noexcept
{
    return pattern < SongPart::kNumberOfPatterns ? engine.GetPatternPtr(pattern) : nullptr;
}

} // namespace

// Cuts the overlapped parts first and appends the new one last, so it is never compared with
// itself. An engine is needed because the phase of a cut piece depends on the pattern's length.
bool SongTrack::AddPart(const SongPart& part, const Engine* engine, bool sortAfter) noexcept
{
    // Two free places are asked for: one for the right-hand piece of a split and one for the new
    // part.
    if (!engine || m_parts.size() > kReservedParts - 2) return false;
    const double s = part.GetStartTime();
    const double e = part.GetEndTime();
    bool removed = false;
    bool noRoom = false;
    // Pieces appended by a split are visited too.
    for (size_t i = 0; i < m_parts.size(); ++i)
    {
        SongPart& p = m_parts[i];
        const double ps = p.GetStartTime();
        const double pe = p.GetEndTime();
        // A part starting exactly at e gets past this test, but unless its length is zero none of
        // the cases below matches it, so it stays whole.
        if (e < ps || pe <= s) continue;
        const StepPattern* pattern = PatternOf(*engine, p.GetPattern());
        if (!pattern) continue;
        // The length as played: a pattern of 4 quarter notes at a multiplier of 2 lasts 2.
        const double length = pattern->GetPatternLengthInQN() / engine->GetTempoMultiplierFloat();
        if (ps < s && pe > e)
        {
            // A split that had no room would lose its right-hand piece: the
            // part stays whole and the new one is refused below.
            if (m_parts.size() >= kReservedParts)
            {
                noRoom = true;
                continue;
            }
            // Copied before p is shortened, so it still has the old phase. Splitting 0 to 8 with
            // phase 0 by a part at 2 to 5 leaves 0 to 2 and 5 to 8, and the right piece's phase
            // comes from 0 + 5 - 0 = 5, passed through PhaseMod.
            SongPart right(p);
            p.SetEndTime(s);
            right.SetStartTime(e);
            right.SetEndTime(pe);
            right.SetPhase(SongPart::PhaseMod(right.GetPhase() + e - ps, length));
            m_parts.push_back(right);
        }
        else if (ps >= s && pe <= e)
        {
            // Only marked here: erasing would shift the parts the loop has yet to visit.
            p.SetPattern(SongPart::kNoPattern);
            removed = true;
        }
        else if (ps < s && pe > s)
        {
            p.SetEndTime(s);
        }
        else if (ps < e && pe > e)
        {
            // The front is cut off, and the end and phase use pe and ps read before the start
            // moved. A part at 2 to 8 with phase 1, cut by one at 0 to 4, becomes 4 to 8 with its
            // phase taken from 1 + 4 - 2 = 3.
            p.SetStartTime(e);
            p.SetEndTime(pe);
            p.SetPhase(SongPart::PhaseMod(p.GetPhase() + e - ps, length));
        }
    }
    if (noRoom || m_parts.size() > kReservedParts - 1)
    {
        // The loop may have changed parts by now, so m_ordered is settled before refusing.
        NoteChange();
        return false;
    }
    m_parts.push_back(part);
    // Removing blanked parts sorts the list anyway, so sortAfter matters only when nothing was
    // removed.
    if (removed)
        DeleteInvalidParts();
    else if (sortAfter)
        SortParts();
    else
        NoteChange();
    return true;
}

bool SongTrack::DeletePartStartingAtTime(double t) noexcept
{
    // The comparison below is exact, so the time is rounded first; a part is found only if its
    // start holds that same rounded value.
    const double start = SongPart::QuantizeTimeRound(t);
    size_t count = 0;
    for (SongPart& part : m_parts)
        if (part.GetStartTime() == start)
        {
            part.SetPattern(SongPart::kNoPattern);
            ++count;
        }
    if (count == 0) return true;
    // Relies on PartSort placing kNoPattern parts last, so that cutting count parts off the end
    // removes blanked ones only.
    SortParts();
    m_parts.resize(m_parts.size() - count);
    NoteChange();
    return true;
}

void SongTrack::DeleteInvalidParts() noexcept
{
    SortParts();
    while (!m_parts.empty() && m_parts.back().GetPattern() == SongPart::kNoPattern) m_parts.pop_back();
    NoteChange();
}

void SongTrack::DeleteEmptyParts() noexcept
{
    for (SongPart& part : m_parts)
        if (part.GetPattern() == SongPart::kEmptyPattern) part.SetPattern(SongPart::kNoPattern);
    DeleteInvalidParts();
}

// Moves parts about in the vector, so a part pointer from an earlier query may point at a
// different part afterwards.
void SongTrack::SortParts() noexcept
{
    // In place: no buffer, so the audio thread may sort.
    std::sort(m_parts.begin(), m_parts.end(), SongPart::PartSort);
    NoteChange();
}

// The end is exclusive: with parts at 0 to 4 and 4 to 8, time 4 finds the second.
const SongPart* SongTrack::GetPartContainingTime(double t) const noexcept
{
    for (const SongPart& part : m_parts)
        if (part.GetStartTime() <= t && t < part.GetEndTime()) return &part;
    return nullptr;
}

// Scans all parts, so order does not matter. A part starting at 0 does not count, and a track with
// only that part gives null.
const SongPart* SongTrack::GetLastPart() const noexcept
{
    const SongPart* last = nullptr;
    for (const SongPart& part : m_parts)
        if (part.GetStartTime() > 0.0 && (!last || part.GetStartTime() > last->GetStartTime())) last = &part;
    return last;
}

// Measures an end by its last tick, so where two parts meet the start of the second wins. With 0
// to 4 and 4 to 8, time 4 gives the second part, isEnd false and edgeTime 4. On a tie the edge met
// first stays.
void SongTrack::GetPartStartOrEndClosestToTime(double t, const SongPart*& found, bool& isEnd, double& edgeTime,
                                               bool& inside) const noexcept
{
    found = nullptr;
    isEnd = false;
    edgeTime = SongPart::kMaxPositiveTime;
    inside = false;
    double best = 999999.0;
    for (const SongPart& part : m_parts)
    {
        const double start = part.GetStartTime();
        if (std::fabs(start - t) < best)
        {
            best = std::fabs(start - t);
            found = &part;
            edgeTime = start;
            isEnd = false;
            inside = start <= t;
        }
        const double end = part.GetEndTime();
        const double lastTick = end - SongPart::kInvPPQN;
        if (std::fabs(lastTick - t) < best)
        {
            best = std::fabs(lastTick - t);
            found = &part;
            edgeTime = end;
            isEnd = true;
            inside = lastTick >= t;
        }
    }
}

// Sorts first, so the first match is the earliest; that is why it is not const. A start at a
// counts, one at b does not.
const SongPart* SongTrack::GetEarliestPartStartingInRangeExclusive(double a, double b) noexcept
{
    SortParts();
    for (const SongPart& part : m_parts)
        if (a <= part.GetStartTime() && part.GetStartTime() < b) return &part;
    return nullptr;
}

bool SongTrack::GetPartsOverlappingTimeRangeExclusive(std::vector<const SongPart*>& out, double a, double b,
                                                      bool fixedRoom) const noexcept
{
    out.clear();
    for (const SongPart& part : m_parts)
    {
        const double start = part.GetStartTime();
        const double end = part.GetEndTime();
        const bool overlaps = (a <= start && start < b) || (a < end && end <= b) || (start < a && end > b);
        if (!overlaps) continue;
        // With fixedRoom the vector never grows: once full, its last place is overwritten. With
        // room for two and three overlapping parts, the first and third come back. The caller must
        // reserve the room.
        if (fixedRoom && out.size() == out.capacity())
        {
            if (!out.empty()) out.back() = &part;
        }
        else
        {
            out.push_back(&part);
        }
    }
    return true;
}

const SongPart* SongTrack::GetLastPartOverlappingTimeRangeExclusive(double a, double b) const noexcept
{
    if (!m_ordered)
    {
        const SongPart* last = nullptr;
        for (const SongPart& part : m_parts)
        {
            const double start = part.GetStartTime();
            const double end = part.GetEndTime();
            if ((a <= start && start < b) || (a < end && end <= b) || (start < a && end > b)) last = &part;
        }
        return last;
    }
    // The last part starting before b; it overlaps when it ends after a, and
    // when it does not, no earlier one does.
    const auto after = std::lower_bound(m_parts.begin(), m_parts.end(), b,
                                        [](const SongPart& part, double t) { return part.GetStartTime() < t; });
    if (after == m_parts.begin()) return nullptr;
    // For parts at 0 to 4, 4 to 8 and 10 to 12 and the range 8 to 10, the candidate is 4 to 8. It
    // ends at 8, which is not after 8, so the result is null.
    const SongPart& candidate = *(after - 1);
    return candidate.GetStartTime() >= a || candidate.GetEndTime() > a ? &candidate : nullptr;
}

double SongTrack::GetLength() const noexcept
{
    double length = 0.0;
    for (const SongPart& part : m_parts) length = std::max(length, part.GetEndTime());
    return length;
}

void SongTrack::CopyFrom(const SongTrack& track, size_t limit) noexcept
{
    // Assigning a vector from its own elements is not allowed, so copying a track onto itself does
    // nothing.
    if (&track != this) CopyPartsFrom(track.m_parts, limit);
}

// Keeps the source order and does not sort; the message handlers call SortParts afterwards.
void SongTrack::CopyPartsFrom(const std::vector<SongPart>& parts, size_t limit) noexcept
{
    const size_t n = std::min(parts.size(), limit);
    m_parts.assign(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(n));
    NoteChange();
}

// --- saved form

namespace {

SString PartName(size_t i)
{
    char name[32];
    std::snprintf(name, sizeof name, "Part%zu", i);
    return SString(name);
}

// Times that are not finite are refused because NaN would break the ordering std::sort depends on.
bool IsPlayable(const SongPart& part) noexcept
{
    const uint32_t pattern = part.GetPattern();
    return (pattern < SongPart::kNumberOfPatterns || pattern == SongPart::kEmptyPattern) &&
           std::isfinite(part.GetStartTime()) && std::isfinite(part.GetLength()) && std::isfinite(part.GetPhase());
}

} // namespace

void SongTrack::SerializeToData(SerializationNode& node)
{
    node.SetVersion(1);
    for (size_t i = 0; i < m_parts.size(); ++i) node.AddChildNode(PartName(i), &m_parts[i]);
}

void SongTrack::SerializeFromData(SerializationNode& node)
{
    m_parts.clear();
    m_parts.reserve(kReservedParts);
    const SString partClass(SongPart::TheClass()->Name());
    size_t dropped = 0;
    size_t i = 0;
    for (;; ++i)
    {
        SerializationNode* child = node.GetChildWithInstanceName(PartName(i));
        // Reading ends at the first missing number: with Part0, Part1 and Part3 only two are
        // loaded.
        if (!child || child->GetClassName() != partClass) break;
        if (m_parts.size() == kReservedParts)
        {
            VFoundation::VLog::Trace("Error: song track holds more than %zu parts, the rest are not loaded\n",
                                     kReservedParts);
            break;
        }
        SongPart part;
        part.Serialize(*child, VFoundation::ISerializable::kSerializeRestore);
        if (!IsPlayable(part))
        {
            ++dropped;
            continue;
        }
        // Passes the restored values through the setters, so whatever rules those apply hold for
        // loaded parts too.
        part.SetStartTime(part.GetStartTime());
        part.SetLengthNoCheck(part.GetLength());
        part.SetPhase(part.GetPhase());
        m_parts.push_back(part);
    }
    if (dropped > 0)
        VFoundation::VLog::Trace("Error: %zu song parts without a pattern or with a bad time were not loaded\n",
                                 dropped);
    // Also settles m_ordered for the new list, even when nothing was loaded.
    SortParts();
}
