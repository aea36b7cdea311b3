/*
 * Declares the loading hub as a purely abstract interface, so that callers depend on neither its
 * implementation nor its data types. One group of operations holds settings as setter and getter
 * pairs, another previews or loads files by path, and a third places audio, loops and patterns
 * that already exist in memory. Engine, pad, layer and pattern slot are passed with each call that
 * needs them, so no target has to be selected beforehand.
 */
#pragma once
// What the editor panels and the browser may ask of the loading hub. Editor
// thread unless an operation says otherwise.

#include "AudioFileMarkers.h"
#include "ISliceAnalyzerController.h"
#include "SString.h"
#include "VObject.h"
#include "VString.h"

#include <cstdint>
#include <tuple>
#include <vector>

// Declarations are enough here, as the signatures use these types only through references and
// VObjectRef; callers that work with the objects include the full headers.
class AudioFile;
class SliceAnalysis;
class StepPattern;
struct SPadLayout;

namespace VCtrl {
template <class T, int N>
class RecentItemList;
}

// Every operation except the destructor is pure virtual, so an implementation has to supply them
// all before it can be created.
class IAllocationManager
{
public:
    // One file of a multiple-file load: path, engine, pad, layer.
    using FileTarget = std::tuple<VFoundation::SString, uint32_t, uint32_t, uint32_t>;

    virtual ~IAllocationManager() = default;

    virtual void SetPreviewPlaybackState(bool play) = 0;
    virtual bool GetPreviewPlaybackState() const = 0;
    // The parameter name inPlace carries the meaning of this setting, which the method name alone
    // does not show.
    virtual void SetAutoAllocateState(bool inPlace) = 0;
    virtual bool GetAutoAllocateState() const = 0;
    virtual void SetAutoSliceMode(bool autoSlice) = 0;
    virtual bool GetAutoSliceMode() const = 0;
    virtual void SetSliceSensitivity(float sensitivity) = 0;
    virtual float GetSliceSensitivity() const = 0;
    virtual void SetChopCount(float chops) = 0;
    virtual float GetChopCount() const = 0;
    // Chooses between slicing at transients and slicing into chops, the two values of ESliceMode.
    virtual void SetSliceMode(ISliceAnalyzerController::ESliceMode mode) = 0;
    virtual ISliceAnalyzerController::ESliceMode GetSliceMode() const = 0;
    // Decides what a committed slicing run places: slices with a pattern, slices only, or the
    // pattern only.
    virtual void SetExtractionMode(ISliceAnalyzerController::EExtractionMode mode) = 0;
    virtual ISliceAnalyzerController::EExtractionMode GetExtractionMode() const = 0;
    virtual void SetUseMultipleLayers(bool multiple) = 0;
    virtual bool GetUseMultipleLayers() const = 0;
    virtual void DoForceUndo() = 0;

    virtual void DoPreviewFile(const VFoundation::VString& path, bool loop, const AudioFileMarkers& loopRegion) = 0;
    // Any thread: they only take a message and post it.
    virtual void DoPreviewAudioFile(VFoundation::VObjectRef<AudioFile> file, bool loop,
                                    const AudioFileMarkers& loopRegion) = 0;
    // Two marker pairs are passed: region for the part of the file and loopRegion for the loop.
    // They share a type, so swapped arguments still compile.
    virtual void DoPreviewAudioFile(VFoundation::VObjectRef<AudioFile> file, const AudioFileMarkers& region, bool loop,
                                    const AudioFileMarkers& loopRegion, bool flag) = 0;
    // Four bools close the list and none has a default. The compiler cannot notice two of them
    // exchanged, so check the order at each call.
    virtual void DoLoadFile(const VFoundation::VString& path, int engine, int pad, int layer, int pattern, bool preview,
                            bool killRunningJobs, bool asOneSample, bool slice) = 0;
    // Each entry brings its own engine, pad and layer, so one call can spread files over several
    // targets.
    virtual void DoLoadAudioFiles(const std::vector<FileTarget>& files, bool killRunningJobs) = 0;
    // Editor thread or a load job's worker.
    virtual void DoAllocateAudioFile(VFoundation::VObjectRef<AudioFile> file, const AudioFileMarkers& region,
                                     int engine, int pad, int layer, bool makeUndo, bool forcePadName,
                                     bool keepOldLayerSettings, bool namePad) = 0;
    // The caller's thread (the slicer's allocation job); pattern is emptied
    // once the message holds it.
    virtual void DoAllocateLoop(VFoundation::VObjectRef<AudioFile> file, VFoundation::VObjectRef<StepPattern>& pattern,
                                const SPadLayout& layout, VFoundation::VObjectRef<SliceAnalysis> analysis, int engine,
                                int patternSlot) = 0;
    virtual VFoundation::VObjectRef<StepPattern> DoAllocatePattern(unsigned steps, unsigned engine,
                                                                   unsigned patternSlot) = 0;
    // The const overload is for reading the list; the other returns a mutable reference, through
    // which a caller changes the hub's list directly.
    virtual const VCtrl::RecentItemList<VFoundation::SString, 5>& GetRecentPresetList() const = 0;
    virtual VCtrl::RecentItemList<VFoundation::SString, 5>& GetRecentPresetList() = 0;
};
