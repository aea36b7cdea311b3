/*
 * Stands in for the allocation manager behind its interface, so a test can check what was
 * requested without any audio being loaded. Each preview, load or allocate override that records
 * turns its request into one plain value and appends it to a public list in arrival order. The
 * test builds the values it expects with the same static builders the overrides use, then compares
 * the two. The switches are public fields that the interface's getters and setters share with the
 * test, while the slicing settings discard what they are given.
 */
#pragma once
// An allocation manager that loads nothing: it records every preview and
// load it is asked for, with all its arguments, and answers the three
// switches the browser reads as the test sets them.

#include "IAllocationManager.h"
#include "RecentItemList.h"

#include <ostream>
#include <string>
#include <vector>

namespace TorvaTest {

class RecordingAllocationManager : public IAllocationManager
{
public:
    // Equality covers every field, so an expected value must match in the defaults too. An index
    // of -1 means the request carried none, which keeps it distinct from engine, pad or layer 0.
    struct Call
    {
        // The overrides also write "previewAudio", "allocate" and "allocateLoop".
        std::string what; // "preview", "load" or "loadAudio"
        std::string path;
        int engine = -1, pad = -1, layer = -1, pattern = -1;
        bool preview = false, kill = false, asOneSample = false, slice = false;
        bool loop = false;
        uint32_t markerStart = 0, markerEnd = 0;
        std::vector<FileTarget> files;
        bool operator==(const Call&) const = default;
    };

    // Four ints in a row, then up to four bools: swapped arguments still compile, so keep the
    // order engine, pad, layer, pattern. Loop and markers stay at their defaults, as DoLoadFile
    // receives neither.
    static Call Load(const std::string& path, int engine, int pad, int layer, int pattern, bool preview, bool kill,
                     bool asOneSample = false, bool slice = false)
    {
        Call call;
        call.what = "load";
        call.path = path;
        call.engine = engine, call.pad = pad, call.layer = layer, call.pattern = pattern;
        call.preview = preview, call.kill = kill, call.asOneSample = asOneSample, call.slice = slice;
        return call;
    }
    // Keeps the kind alone: two such calls compare equal whatever file or region they were made
    // with.
    static Call Named(const char* what)
    {
        Call call;
        call.what = what;
        return call;
    }
    // Leaves loop false and both markers 0. A test expecting a looped preview of samples 100 to
    // 200 sets loop, markerStart and markerEnd on the result before comparing.
    static Call Preview(const std::string& path)
    {
        Call call;
        call.what = "preview";
        call.path = path;
        return call;
    }

    // Grows until the test clears it; nothing here empties it between steps.
    std::vector<Call> calls;
    bool autoAllocate = false, autoSlice = false, previewPlayback = false;

    void SetPreviewPlaybackState(bool play) override { previewPlayback = play; }
    bool GetPreviewPlaybackState() const override { return previewPlayback; }
    void SetAutoAllocateState(bool inPlace) override { autoAllocate = inPlace; }
    bool GetAutoAllocateState() const override { return autoAllocate; }
    void SetAutoSliceMode(bool on) override { autoSlice = on; }
    bool GetAutoSliceMode() const override { return autoSlice; }
    // The value is dropped: after setting 0.7 the getter still returns 0.
    void SetSliceSensitivity(float) override {}
    float GetSliceSensitivity() const override { return 0.0f; }
    void SetChopCount(float) override {}
    float GetChopCount() const override { return 0.0f; }
    void SetSliceMode(ISliceAnalyzerController::ESliceMode) override {}
    ISliceAnalyzerController::ESliceMode GetSliceMode() const override { return {}; }
    void SetExtractionMode(ISliceAnalyzerController::EExtractionMode) override {}
    ISliceAnalyzerController::EExtractionMode GetExtractionMode() const override { return {}; }
    void SetUseMultipleLayers(bool) override {}
    bool GetUseMultipleLayers() const override { return false; }
    void DoForceUndo() override {}

    void DoPreviewFile(const VFoundation::VString& path, bool loop, const AudioFileMarkers& region) override
    {
        Call call = Preview(path.StdString());
        call.loop = loop;
        call.markerStart = region.GetStartSample();
        call.markerEnd = region.GetEndSample();
        calls.push_back(call);
    }
    void DoPreviewAudioFile(VFoundation::VObjectRef<AudioFile>, bool, const AudioFileMarkers&) override
    {
        calls.push_back(Named("previewAudio"));
    }
    void DoPreviewAudioFile(VFoundation::VObjectRef<AudioFile>, const AudioFileMarkers&, bool,
                            const AudioFileMarkers&, bool) override
    {
        calls.push_back(Named("previewAudio"));
    }
    void DoLoadFile(const VFoundation::VString& path, int engine, int pad, int layer, int pattern, bool preview,
                    bool kill, bool asOneSample, bool slice) override
    {
        calls.push_back(Load(path.StdString(), engine, pad, layer, pattern, preview, kill, asOneSample, slice));
    }
    // The targets are copied in the order given, and the order counts in a comparison. Path stays
    // empty and the indices stay -1.
    void DoLoadAudioFiles(const std::vector<FileTarget>& files, bool kill) override
    {
        Call call;
        call.what = "loadAudio";
        call.files = files;
        call.kill = kill;
        calls.push_back(call);
    }
    void DoAllocateAudioFile(VFoundation::VObjectRef<AudioFile>, const AudioFileMarkers&, int, int, int, bool, bool,
                             bool, bool) override
    {
        calls.push_back(Named("allocate"));
    }
    // The pattern reference is an in-out argument, left here as the caller passed it.
    void DoAllocateLoop(VFoundation::VObjectRef<AudioFile>, VFoundation::VObjectRef<StepPattern>&,
                        const SPadLayout&, VFoundation::VObjectRef<SliceAnalysis>, int, int) override
    {
        calls.push_back(Named("allocateLoop"));
    }
    // Leaves no entry in the list and hands back a default-constructed reference, so a caller gets
    // no new pattern to work on.
    VFoundation::VObjectRef<StepPattern> DoAllocatePattern(unsigned, unsigned, unsigned) override { return {}; }
    const VCtrl::RecentItemList<VFoundation::SString, 5>& GetRecentPresetList() const override { return m_recent; }
    VCtrl::RecentItemList<VFoundation::SString, 5>& GetRecentPresetList() override { return m_recent; }

private:
    // Both getters return this one list, so an entry added through the mutable one shows in the
    // const one.
    VCtrl::RecentItemList<VFoundation::SString, 5> m_recent;
};

// Read in a failed comparison.
inline void PrintTo(const RecordingAllocationManager::Call& call, std::ostream* out)
{
    *out << call.what << "(" << call.path << ", e" << call.engine << " p" << call.pad << " l" << call.layer << " pat"
         << call.pattern << (call.preview ? " preview" : "") << (call.kill ? " kill" : "")
         << (call.asOneSample ? " one" : "") << (call.slice ? " slice" : "") << (call.loop ? " loop" : "") << " m"
         << call.markerStart << "-" << call.markerEnd << " files" << call.files.size() << ")";
}

} // namespace TorvaTest
