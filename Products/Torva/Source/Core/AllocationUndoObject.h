#pragma once
// An undo entry that holds a private copy of one model object (an engine, a
// pad, a layer, an effect chain, an effect, a pattern, a modulator) and, when
// fired, hands it to the audio side in the message that installs that kind,
// so the copy replaces the live object. A slice-analysis copy goes back at
// once on the editor side instead.

#include "AudioFileMarkers.h"
#include "UndoObject.h"

class SliceAnalysis;

// The identity of the audio file, its user slice analysis and its region.
struct SliceAnalysisSnapshot
{
    VFoundation::SString identity;
    VFoundation::VObjectRef<SliceAnalysis> analysis;
    AudioFileMarkers markers;
};

class AllocationUndoObject : public UndoObject
{
public:
    V_DECLARE_CLASS(AllocationUndoObject)

    // The engine index that marks a slice-analysis snapshot.
    static constexpr int32_t kSliceAnalysisIndex = -50;

    explicit AllocationUndoObject(VFoundation::VClass* cls = nullptr);
    ~AllocationUndoObject() override;

    // Editor side; the entry holds no object afterwards (a slice analysis
    // keeps its wrapper).
    void Process() override;

    // Retains the new snapshot and releases the one held before.
    void SetObject(const VFoundation::VObjectRef<VFoundation::VObject>& object);
    const VFoundation::VObjectRef<VFoundation::VObject>& GetObject() const { return m_object; }
    // i0 the engine (or -50, or the modulation slot), i1 the pad, i2 the
    // layer, i3 the effect slot or the pattern.
    void SetIndicies(int32_t i0, int32_t i1, int32_t i2, int32_t i3);
    int32_t GetIndex(int position) const { return m_indices[position]; }

private:
    void RestoreSliceAnalysis();

    VFoundation::VObjectRef<VFoundation::VObject> m_object;
    int32_t m_indices[4] = {-1, -1, -1, -1};
};
