#pragma once
// The slice points of one audio file with its zero crossings and loop facts.
// A file holds two: the master (every transient found, with its
// measurements) and the user's (what passes the chosen sensitivity, or an
// equal division, plus the slices locked or placed by hand). One thread at a
// time: the editor, or the job that loads or slices the file.

#include "AudioFileMarkers.h"
#include "AudioFileMetaData.h"
#include "TransientDetector.h"
#include "VObject.h"
#include "VString.h"

#include <cstdint>
#include <vector>

class SlicePoint : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(SlicePoint)

    // Strength, DynSense and Mean of a slice nobody measured.
    static constexpr float kNotMeasured = -50.0f;

    SlicePoint();
    SlicePoint(const SlicePoint& other);
    ~SlicePoint() override;
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    virtual SlicePoint& operator=(const SlicePoint& other);
    // Start at or before the other's.
    virtual bool operator<(const SlicePoint& other) const;

    void SetSlicePoint(uint32_t start) noexcept { m_start = start; }
    uint32_t GetSlicePoint() const noexcept { return m_start; }
    void SetTransientInfo(const TransientDetector::TransientPoint& point) noexcept;
    // Locked and unmeasured slices always pass; others by the detector's rule.
    bool CanSliceBeUsedAtSensitivity(float thresholdScale, float sensitivity) const noexcept;

    uint32_t m_start = 0;
    bool m_locked = false;
    bool m_deleted = false;
    int32_t m_pos = 0;
    float m_strength = kNotMeasured;
    float m_dynSense = kNotMeasured;
    float m_mean = kNotMeasured;
};

class SliceAnalysis : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(SliceAnalysis)
    using SliceRef = VFoundation::VObjectRef<SlicePoint>;

    static constexpr unsigned kStoredVersion = 3000;

    SliceAnalysis();
    SliceAnalysis(const SliceAnalysis& other);
    // A copy limited to the region, with slices at both its ends; a region
    // of no length is 0 .. length.
    SliceAnalysis(const SliceAnalysis& source, const AudioFileMarkers& region, int length);
    ~SliceAnalysis() override;
    SliceAnalysis& operator=(const SliceAnalysis&) = delete;

    // New slice objects: two analyses never share one.
    void CopyFrom(const SliceAnalysis& source);
    SliceRef AddSlice(int position, bool locked, bool sort);
    void SortSlices();
    unsigned GetNumberOfSlices() const noexcept { return static_cast<unsigned>(m_slices.size()); }
    // Not deleted, with start <= Start <= end.
    int GetNumberOfAllocatableSlices(uint32_t start, uint32_t end) const noexcept;
    // The analysis' own object (edited in place), or empty past the end.
    SliceRef GetSlice(unsigned index) const;
    void RemoveSlices();
    void RemoveAllSlicesIncludingLockedOnes() { m_slices.clear(); }
    // The index must be below the count.
    void RemoveSlice(unsigned index);
    void RemoveSlicesOutsideRange(uint32_t start, uint32_t end);
    void InvertLockForSliceAt(unsigned index);
    void LockAllSlices();
    void UnlockAllSlices();
    void CopyLockedSlicesFrom(const SliceAnalysis& source, bool withZeroCrossings, bool withMetaData);
    // sensitivity 0 .. 1: 1 keeps the most slices, 0 only the strongest.
    void GetUserSliceAnalysisForSensitivity(float sensitivity, SliceAnalysis& output) const;
    // Nearest Start; the earlier slice on a tie; empty without slices.
    SliceRef FindClosestSliceTo(uint32_t position) const;
    // From the slice to the next one (or the region's end for the last).
    AudioFileMarkers GetMarkersRepresentingPoint(const SliceRef& slice, const AudioFileMarkers& region) const;
    // "Beat 01.wav" -> "Beat 01.tsa": only the last extension goes.
    static VFoundation::VString ConvertAudioFileNameToTSAFileName(const VFoundation::VString& path);

    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    std::vector<uint32_t>& GetZeroCrossings() noexcept { return m_zeroCrossings; }
    const std::vector<uint32_t>& GetZeroCrossings() const noexcept { return m_zeroCrossings; }
    AudioFileMetaData& GetMetaData() noexcept { return m_metaData; }
    const AudioFileMetaData& GetMetaData() const noexcept { return m_metaData; }

private:
    void Store(VFoundation::SerializationNode& node);
    void Restore(VFoundation::SerializationNode& node);

    std::vector<SliceRef> m_slices;
    std::vector<uint32_t> m_zeroCrossings;
    AudioFileMetaData m_metaData;
};
