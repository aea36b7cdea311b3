/*
 * Keeps the slice points of an audio file as a list ordered by start, derives narrower lists from
 * it (a region, the locked slices, the slices usable at a sensitivity) and moves it to and from
 * serialization nodes. The list holds references: copying an analysis makes new points, while a
 * slice returned by AddSlice, GetSlice or FindClosestSliceTo is the list's own object. The end of
 * a slice is read from its neighbour, so code that appends or moves a start has to run SortSlices
 * before that. Deletion is a flag on the point, which stays in the list.
 */
#include "SliceAnalysis.h"

#include "SerializationNode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(SlicePoint, VFoundation::VObject)
V_IMPLEMENT_CLASS(SliceAnalysis, VFoundation::VObject)

namespace {

constexpr auto kRestore = VFoundation::ISerializable::kSerializeRestore;
constexpr unsigned kSlicePointVersion = 3;

SString SliceName(unsigned k)
{
    // The prefix, ten digits at most and the terminator take 21 bytes, so no index is truncated.
    char name[32];
    std::snprintf(name, sizeof name, "SlicePoint%u", k);
    return SString(name);
}

bool Unmeasured(float value) { return std::fabs(value - SlicePoint::kNotMeasured) <= 1e-6f; }

} // namespace

// --- SlicePoint

SlicePoint::SlicePoint() : VObject(TheClass()) {}

SlicePoint::SlicePoint(const SlicePoint& other) : VObject(TheClass()) { *this = other; }

SlicePoint::~SlicePoint() = default;

// Copies the slice's own fields only; the VObject base of the target is left as it was.
SlicePoint& SlicePoint::operator=(const SlicePoint& other)
{
    m_start = other.m_start;
    m_locked = other.m_locked;
    m_deleted = other.m_deleted;
    m_pos = other.m_pos;
    m_strength = other.m_strength;
    m_dynSense = other.m_dynSense;
    m_mean = other.m_mean;
    return *this;
}

bool SlicePoint::operator<(const SlicePoint& other) const { return m_start <= other.m_start; }

// Leaves m_start alone: the detector's position goes to m_pos, so measuring a slice does not move
// it.
void SlicePoint::SetTransientInfo(const TransientDetector::TransientPoint& point) noexcept
{
    m_pos = point.position;
    m_strength = point.strength;
    m_dynSense = point.dynamicSensitivity;
    m_mean = point.mean;
}

bool SlicePoint::CanSliceBeUsedAtSensitivity(float thresholdScale, float) const noexcept
{
    if (m_locked) return true;
    // A slice without any measurement, such as one placed by AddSlice alone, has nothing to test
    // and passes at every sensitivity.
    if (Unmeasured(m_strength) && Unmeasured(m_dynSense) && Unmeasured(m_mean)) return true;
    return TransientDetector::EvaluateOnset(thresholdScale, m_dynSense, m_strength, m_mean, 1.0f, 0.0025f);
}

void SlicePoint::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    const SString start("Start"), pos("Pos"), strength("Strength"), dynSense("DynSense"), mean("Mean"),
        locked("Locked"), deleted("Deleted");
    if (VFoundation::IsStoring(mode))
    {
        node.SetVersion(kSlicePointVersion);
        node.SetAttribute(start, m_start);
        node.SetAttribute(pos, m_pos);
        node.SetAttribute(strength, m_strength);
        node.SetAttribute(dynSense, m_dynSense);
        node.SetAttribute(mean, m_mean);
        node.SetAttribute(locked, m_locked, false);
        node.SetAttribute(deleted, m_deleted, false);
        return;
    }
    // A missing number keeps the value the point already has, whereas the two flags below fall
    // back to false when absent.
    if (node.HasAttributeNamed(start)) m_start = node.GetAttribute<uint32_t>(start);
    if (node.HasAttributeNamed(pos)) m_pos = node.GetAttribute<int32_t>(pos);
    if (node.HasAttributeNamed(strength)) m_strength = node.GetAttribute<float>(strength);
    if (node.HasAttributeNamed(dynSense)) m_dynSense = node.GetAttribute<float>(dynSense);
    if (node.HasAttributeNamed(mean)) m_mean = node.GetAttribute<float>(mean);
    m_locked = node.HasAttributeNamed(locked) && node.GetAttributeAsString(locked) == "true";
    m_deleted = node.HasAttributeNamed(deleted) && node.GetAttributeAsString(deleted) == "true";
}

// --- SliceAnalysis

SliceAnalysis::SliceAnalysis() : VObject(TheClass()) {}

// Makes new points, so a later edit of either analysis does not reach the other.
SliceAnalysis::SliceAnalysis(const SliceAnalysis& other) : VObject(TheClass()) { CopyFrom(other); }

SliceAnalysis::SliceAnalysis(const SliceAnalysis& source, const AudioFileMarkers& region, int length)
    : VObject(TheClass())
{
    CopyFrom(source);
    uint32_t start = region.GetStartSample();
    uint32_t end = region.GetEndSample();
    // An empty region stands for the whole file, from 0 to length, with a negative length taken as
    // 0.
    if (region.GetSampleLength() == 0)
    {
        start = 0;
        end = static_cast<uint32_t>(std::max(length, 0));
    }
    const auto startsAt = [this](uint32_t position) {
        return std::any_of(m_slices.begin(), m_slices.end(),
                           [position](const SliceRef& s) { return s->m_start == position; });
    };
    // The region's edges become slices unless one starts there already. Slices at 100, 500 and 900
    // with a region of 200 to 600 end up as 200, 500 and 600: the range is inclusive, so the
    // removal keeps both edges, and the one sort at the end puts the appended ones in place.
    if (!startsAt(start)) AddSlice(static_cast<int>(start), false, false);
    if (!startsAt(end)) AddSlice(static_cast<int>(end), false, false);
    RemoveSlicesOutsideRange(start, end);
    SortSlices();
}

SliceAnalysis::~SliceAnalysis() = default;

void SliceAnalysis::CopyFrom(const SliceAnalysis& source)
{
    // Without this check the clear below would empty the source as well.
    if (&source == this) return;
    m_slices.clear();
    m_slices.reserve(source.m_slices.size());
    for (const SliceRef& slice : source.m_slices) m_slices.push_back(VFoundation::MakeRef<SlicePoint>(*slice));
    m_zeroCrossings = source.m_zeroCrossings;
    m_metaData.CopyFrom(source.m_metaData);
}

SliceAnalysis::SliceRef SliceAnalysis::AddSlice(int position, bool locked, bool sort)
{
    SliceRef slice = VFoundation::MakeRef<SlicePoint>();
    slice->m_start = static_cast<uint32_t>(position);
    slice->m_locked = locked;
    m_slices.push_back(slice);
    if (sort) SortSlices();
    return slice;
}

void SliceAnalysis::SortSlices()
{
    // Starts compare as unsigned, so a slice added at -10 sorts last. Slices with equal starts
    // keep their order.
    std::stable_sort(m_slices.begin(), m_slices.end(),
                     [](const SliceRef& a, const SliceRef& b) { return a->m_start < b->m_start; });
}

// Both limits count: a slice exactly at end is included. The list need not be sorted.
int SliceAnalysis::GetNumberOfAllocatableSlices(uint32_t start, uint32_t end) const noexcept
{
    int count = 0;
    for (const SliceRef& s : m_slices) count += !s->m_deleted && s->m_start >= start && s->m_start <= end ? 1 : 0;
    return count;
}

SliceAnalysis::SliceRef SliceAnalysis::GetSlice(unsigned index) const
{
    return index < m_slices.size() ? m_slices[index] : SliceRef();
}

void SliceAnalysis::RemoveSlices()
{
    std::erase_if(m_slices, [](const SliceRef& s) { return !s->m_locked; });
    SortSlices();
}

// Later slices move down by one, so indices held by a caller shift; an index past the end is
// ignored.
void SliceAnalysis::RemoveSlice(unsigned index)
{
    if (index < m_slices.size()) m_slices.erase(m_slices.begin() + index);
}

void SliceAnalysis::RemoveSlicesOutsideRange(uint32_t start, uint32_t end)
{
    std::erase_if(m_slices, [start, end](const SliceRef& s) { return s->m_start < start || s->m_start > end; });
}

void SliceAnalysis::InvertLockForSliceAt(unsigned index)
{
    if (index < m_slices.size()) m_slices[index]->m_locked = !m_slices[index]->m_locked;
}

void SliceAnalysis::LockAllSlices()
{
    for (const SliceRef& s : m_slices) s->m_locked = true;
}

void SliceAnalysis::UnlockAllSlices()
{
    for (const SliceRef& s : m_slices) s->m_locked = false;
}

// Appends copies without sorting or checking for equal starts. The source has to be another
// analysis, since the loop would otherwise grow the list it walks.
void SliceAnalysis::CopyLockedSlicesFrom(const SliceAnalysis& source, bool withZeroCrossings, bool withMetaData)
{
    for (const SliceRef& s : source.m_slices)
        if (s->m_locked) m_slices.push_back(VFoundation::MakeRef<SlicePoint>(*s));
    if (withZeroCrossings) m_zeroCrossings = source.m_zeroCrossings;
    if (withMetaData) m_metaData.CopyFrom(source.m_metaData);
}

void SliceAnalysis::GetUserSliceAnalysisForSensitivity(float sensitivity, SliceAnalysis& output) const
{
    // The output has to be another analysis, as it is emptied before this list is read. Its zero
    // crossings and metadata stay untouched.
    output.m_slices.clear();
    // Maps sensitivity 0 to a threshold scale of 29.5 and 1 to 0.5; 0.5 gives about 10.4.
    const float scale = (1.0f - std::pow(sensitivity, 0.6f)) * 29.0f + 0.5f;
    for (const SliceRef& s : m_slices)
        if (s->CanSliceBeUsedAtSensitivity(scale, sensitivity)) output.m_slices.push_back(VFoundation::MakeRef<SlicePoint>(*s));
    output.SortSlices();
}

SliceAnalysis::SliceRef SliceAnalysis::FindClosestSliceTo(uint32_t position) const
{
    SliceRef best;
    int64_t distance = 0;
    for (const SliceRef& s : m_slices)
    {
        // Both positions are read back as signed, so a slice added at -10 is 15 away from position
        // 5 and not billions. Widening to 64 bits keeps the difference from overflowing.
        const int64_t d = std::llabs(static_cast<int64_t>(static_cast<int32_t>(s->m_start)) -
                                     static_cast<int64_t>(static_cast<int32_t>(position)));
        // The strict comparison lets the earlier slice in the list win a tie.
        if (!best || d < distance)
        {
            best = s;
            distance = d;
        }
    }
    return best;
}

// Finds the slice by identity, so a copy with the same start does not match. It runs to the next
// entry, deleted or not, and the last one to the region's end; a slice starting past that end gets
// an empty range.
AudioFileMarkers SliceAnalysis::GetMarkersRepresentingPoint(const SliceRef& slice, const AudioFileMarkers& region) const
{
    AudioFileMarkers markers;
    if (!slice || m_slices.empty()) return markers;
    size_t i = 0;
    while (i < m_slices.size() && m_slices[i].get() != slice.get()) ++i;
    if (i == m_slices.size()) i = 0;
    const uint32_t end = i + 1 == m_slices.size() ? region.GetEndSample() : m_slices[i + 1]->m_start;
    markers.Initialize(slice->m_start, std::max(end, slice->m_start));
    return markers;
}

VFoundation::VString SliceAnalysis::ConvertAudioFileNameToTSAFileName(const VFoundation::VString& path)
{
    std::string text = path.CString();
    const size_t slash = text.find_last_of('/');
    const size_t dot = text.find_last_of('.');
    // Only a dot after the last slash begins an extension: "/a.b/loop" becomes "/a.b/loop.tsa",
    // and "/a/loop.wav" becomes "/a/loop.tsa".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) text.erase(dot);
    text += ".tsa";
    return VFoundation::VString(text.c_str());
}

// --- file form

void SliceAnalysis::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
        Store(node);
    else
        Restore(node);
}

void SliceAnalysis::Store(SerializationNode& node)
{
    node.SetVersion(kStoredVersion);
    SerializationNode* slices = node.AddChildNode(SString("Slices"), SString("Slices"), 1);
    unsigned k = 0;
    // Names count up from 0 without gaps because Restore stops at the first missing one.
    for (const SliceRef& s : m_slices) slices->AddChildNode(SliceName(k++), *s);
    // Runs before the Meta child is added, so the metadata is not part of this pass.
    node.RemoveDefaultAttributes(true);
    node.AddChildNode(SString("Meta"), m_metaData);
}

void SliceAnalysis::Restore(SerializationNode& node)
{
    const SString ver("Ver");
    // A file marked older than 2.1 is refused before anything is changed; one without the mark is
    // read.
    if (node.HasAttributeNamed(ver) && node.GetAttribute<float>(ver) < 2.1f) return;
    if (node.GetVersion() >= kStoredVersion)
    {
        m_slices.clear();
        if (SerializationNode* slices = node.GetChildWithClassAndInstanceName(SString("Slices"), SString("Slices")))
        {
            slices->BuildNameNodeMap();
            for (unsigned k = 0;; ++k)
            {
                SerializationNode* child = slices->GetChildWithInstanceName(SliceName(k));
                // The first missing name ends the list, so k equals the list's size at each insert
                // and the slice is appended.
                if (!child) break;
                SliceRef slice = VFoundation::MakeRef<SlicePoint>();
                slice->Serialize(*child, kRestore);
                m_slices.insert(m_slices.begin() + std::min<size_t>(k, m_slices.size()), slice);
            }
        }
    }
    else if (SerializationNode* array =
                 node.GetChildWithClassAndInstanceName(SString("VObjectArray"), SString("Slices")))
    {
        // The older form is read by child order instead of by name, skipping children of other
        // classes. If the array is absent, the present slices stay, while the newer form clears
        // them regardless.
        m_slices.clear();
        for (size_t i = 0; i < array->GetChildCount(); ++i)
        {
            SerializationNode* child = array->GetChildAtIndex(i);
            if (!child || child->GetClassName() != "SlicePoint") continue;
            SliceRef slice = VFoundation::MakeRef<SlicePoint>();
            slice->Serialize(*child, kRestore);
            m_slices.push_back(slice);
        }
    }
    // Stored order is not relied on in either form.
    SortSlices();
    if (SerializationNode* meta = node.GetChildWithClassAndInstanceName(SString("AudioFileMetaData"), SString("Meta")))
        m_metaData.Serialize(*meta, kRestore);
}
