// Engine, kit and pad loads into copies the audio thread swaps in, and the
// older product's kits. The bodies read the live model and write only the
// new object, which leaves the job once, in its message.
#include "AllocationManager.h"

#include "AnalyticsHelper.h"
#include "ContentFileKinds.h"
#include "AudioFileManager.h"
#include "CombLines.h"
#include "Engine.h"
#include "FileTypes.h"
#include "Layer.h"
#include "LockCarryOver.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "StepPattern.h"
#include "Torva.h"
#include "Track.h"
#include "UndoAllocator.h"
#include "VexoFileImporter.h"
#include "VoiceManager.h"

#include <string>

using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VString;
using MT = MessageType::EMessageType;

namespace {

// Fractions of the whole bar. Three of these steps put an engine load at 0.075 before its file is
// read, four put a pad load at 0.1; the older kits take four of the larger ones and stand at 0.4.
constexpr float kStep = 0.025f;
constexpr float kVexoStep = 0.1f;
constexpr const char kSerializeError[] = "Failed to serialize (couldnt open the file?)";
constexpr const char kNoSourceEngineError[] = "Source engine not accessible";

// Null when the walk has no abort checks inside.
using AbortFlag = const std::atomic<bool>*;

// A null flag reads as not raised, so a walk given nullptr runs to its end and its result needs no
// check.
bool Raised(AbortFlag abort) { return abort && abort->load(); }

// The routing stays the musician's: the engine's, each layer's where both
// pads have it, then the pad's. False when an abort stopped the walk.
bool CarryOutputs(const Engine& from, Engine& to, AbortFlag abort)
{
    to.SetOutputLocation(from.GetOutputLocation());
    for (unsigned p = 0; p < Engine::kNumberOfPads; ++p)
    {
        const Pad* oldPad = from.GetPadPtr(p);
        Pad* newPad = to.GetPadPtr(p);
        // Only pads present in both engines are walked. This makes the call depend on its moment:
        // layers a file creates later have to be covered by another call.
        if (!oldPad || !newPad) continue;
        for (unsigned l = 0; l < Pad::kNumberOfLayers; ++l)
        {
            const Layer* oldLayer = oldPad->GetLayerPtr(l);
            Layer* newLayer = newPad->GetLayerPtr(l);
            if (oldLayer && newLayer) newLayer->SetOutputLocation(oldLayer->GetOutputLocation());
            // An abort leaves the target with part of the routing. That does no harm as long as
            // the caller drops the new engine on false instead of posting it.
            if (Raised(abort)) return false;
        }
        newPad->SetOutputLocation(oldPad->GetOutputLocation());
    }
    return true;
}

// The same carry-over for a single pad. It takes no abort flag, as the pad load that uses it has
// no abort checks.
void CarryPadOutputs(const Pad& from, Pad& to)
{
    to.SetOutputLocation(from.GetOutputLocation());
    for (unsigned l = 0; l < Pad::kNumberOfLayers; ++l)
        if (const Layer* oldLayer = from.GetLayerPtr(l))
            if (Layer* newLayer = to.GetLayerPtr(l)) newLayer->SetOutputLocation(oldLayer->GetOutputLocation());
}

// Locked pads come back whole; locked layers of any pad come back alone.
bool CarryPadLocks(const Engine& from, Engine& to, AbortFlag abort)
{
    // Has to run after the file is read: before that, the file's contents would replace the locked
    // pads and layers just brought back.
    for (unsigned p = 0; p < Engine::kNumberOfPads; ++p)
    {
        const Pad* oldPad = from.GetPadPtr(p);
        Pad* newPad = to.GetPadPtr(p);
        if (!oldPad || !newPad) continue;
        LockCarryOver::KeepIfLocked(oldPad, newPad);
        for (unsigned l = 0; l < Pad::kNumberOfLayers; ++l)
        {
            LockCarryOver::KeepIfLocked(oldPad->GetLayerPtr(l), newPad->GetLayerPtr(l));
            if (Raised(abort)) return false;
        }
    }
    // Looks once more, for an abort raised after the last check inside the loops or when no pad
    // pair was there to walk.
    return !Raised(abort);
}

// The same for patterns and their tracks.
bool CarryPatternLocks(const Engine& from, Engine& to, AbortFlag abort)
{
    for (unsigned i = 0; i < Engine::kNumberOfPatterns; ++i)
    {
        const StepPattern* oldPattern = from.GetPatternPtr(i);
        StepPattern* newPattern = to.GetPatternPtr(i);
        if (!oldPattern || !newPattern) continue;
        LockCarryOver::KeepIfLocked(oldPattern, newPattern);
        // The flag goes down into the track walk, so false here means an abort and not a missing
        // track.
        if (!LockCarryOver::KeepLockedTracks(*oldPattern, *newPattern, abort)) return false;
    }
    return !Raised(abort);
}

} // namespace

// --- starters (editor thread)

void AllocationManager::DoLoadEngineOnPath(const VString& path, int engine)
{
    // The two -1 stand for pad and layer: an engine load has neither as its target.
    QueueContentLoad(FileTypes::kLoadEngine, &AllocationManager::EngineLoadBody, path, engine, -1, -1);
}

void AllocationManager::DoLoadKitOnPath(const VString& path, int engine)
{
    QueueContentLoad(FileTypes::kLoadKit, &AllocationManager::KitLoadBody, path, engine, -1, -1);
}

void AllocationManager::DoLoadPadOnPath(const VString& path, int engine, int pad)
{
    QueueContentLoad(FileTypes::kLoadPad, &AllocationManager::PadLoadBody, path, engine, pad, -1);
}

void AllocationManager::DoLoadVexoKitOnPath(const VString& path, int engine)
{
    QueueContentLoad(FileTypes::kLoadVexoKit, &AllocationManager::VexoKitLoadBody, path, engine, -1, -1);
}

// --- bodies (worker thread). A raised abort returns true at once: the job
// ends as aborted, silently, and the new object goes with the body.

bool AllocationManager::EngineLoadBody(LoadingData& d, std::atomic<float>& p, std::atomic<bool>& a)
{
    if (!GetMessagePort() || !m_torva) return false;
    // Built empty and not copied from the current engine: the file supplies the contents, and only
    // the routing and the locked parts are taken over from the current one.
    auto fresh = VFoundation::MakeRef<Engine>(static_cast<unsigned>(d.engineIndex), m_torva, m_torva->GetSongInfo());
    AddProgress(p, kStep);
    if (a) return true;
    const Engine* current = m_torva->GetEngine(d.engineIndex);
    if (!current) return false;
    if (a) return true;
    AddProgress(p, kStep);
    // The flag is read again after a completed walk, because an abort may have come after the last
    // check inside it.
    if (!CarryOutputs(*current, *fresh, &a) || a) return true;
    AddProgress(p, kStep);
    // The engine reader takes neither a progress nor an abort argument. The bar is therefore
    // simulated through the record while it runs, and an abort is noticed only once it returns.
    d.simulatedProgress = true;
    if (!m_torva->SerializeEngineFiletoEngine(d.path, *fresh))
    {
        d.errorText = ContentFileKinds::WrongKind(d.path, "an engine", kSerializeError);
        return false;
    }
    if (a) return true;
    // The fresh engine had no layers before the read, so their routing can
    // only be carried over the layers the file made. Stored routing, when
    // the setting lets it apply, stays the file's.
    if (!Options::ReadBoolean(SString(OptionKeys::kOptionKeyAllocatorRestoreOutputsOnLoad), true) &&
        !CarryOutputs(*current, *fresh, &a))
        return true;
    // Locks are applied after the file and after both routing passes, so what the musician locked
    // has the last word.
    if (!CarryPadLocks(*current, *fresh, &a)) return true;
    if (!CarryPatternLocks(*current, *fresh, &a)) return true;
    d.simulatedProgress = false;
    // Brings the simulated progress back into the job's own counter, so the steps below continue
    // from where the bar stood.
    ProgressFromRecord(d, p);
    if (a) return true;
    // Taken after the read, so a file that fails adds no undo step, and before the post, while the
    // model still holds the engine to return to.
    if (UndoAllocator* undo = m_torva->GetUndoAllocator())
        undo->CreateEngineUndo(SString("Loaded Engine (") + FileStem(d.path) + SString(")"), d.engineIndex);
    AddProgress(p, 0.1f);
    if (a) return true;
    // Time stretch and comb lines are prepared for the whole new engine before it is posted, while
    // this job alone holds it.
    PrepareTimeStretch(VoiceManager::TimeStretchOptionsOf(*fresh));
    CombLines::PrepareFor(*fresh);
    PostToSynth(MT::e_loadEngine, {d.engineIndex}, {VFoundation::VValue(fresh.get())}, true);
    // The job lets go of the engine right after posting. From here on it belongs to the synth
    // side, and a later line that used fresh would dereference null.
    fresh.reset();
    PostToEditor(MT::e_removeDialog);
    AddProgress(p, 0.1f);
    if (a) return true;
    if (m_audioFiles) m_audioFiles->StartFileRequestRoutine();
    p = 1.0f;
    AnalyticsHelper::SubmitHit(SString("data.open"), SString("engine"), -1);
    return true;
}

bool AllocationManager::KitLoadBody(LoadingData& d, std::atomic<float>& p, std::atomic<bool>& a)
{
    // The kit reader reports into p itself, so the bar starts from zero and isn't simulated as in
    // the other loads here.
    p = 0.0f;
    if (!GetMessagePort() || !m_torva) return false;
    auto fresh = VFoundation::MakeRef<Engine>(static_cast<unsigned>(d.engineIndex), m_torva, m_torva->GetSongInfo());
    const Engine* current = m_torva->GetEngine(d.engineIndex);
    if (!current)
    {
        d.errorText = SString(kNoSourceEngineError);
        return false;
    }
    if (a) return true;
    // A kit file holds pads only: patterns and settings come from the copy.
    fresh->CopyFrom(*current, true);
    if (a) return true;
    CarryOutputs(*current, *fresh, nullptr);
    if (a) return true;
    // Given both p and a, the reader can report real progress and see an abort while it works.
    if (!m_torva->SerializeKitFileToEngine(d.path, *fresh, p, a))
    {
        d.errorText = ContentFileKinds::WrongKind(d.path, "a kit", kSerializeError);
        return false;
    }
    // Pattern locks need no walk of their own here: the patterns came with the copy of the current
    // engine, and a kit file brings none.
    if (!CarryPadLocks(*current, *fresh, &a)) return true;
    p = 1.0f;
    if (a) return true;
    if (UndoAllocator* undo = m_torva->GetUndoAllocator())
        undo->CreateEngineUndo(SString("Loaded Kit (") + FileStem(d.path) + SString(")"), d.engineIndex);
    if (a) return true;
    PrepareTimeStretch(VoiceManager::TimeStretchOptionsOf(*fresh));
    CombLines::PrepareFor(*fresh);
    PostToSynth(MT::e_loadKit, {d.engineIndex}, {VFoundation::VValue(fresh.get())}, true);
    fresh.reset();
    PostToEditor(MT::e_removeDialog);
    // The kit has been posted by now and an abort can't call it back; it only skips the file
    // requests and the analytics hit.
    if (!a)
    {
        if (m_audioFiles) m_audioFiles->StartFileRequestRoutine();
        AnalyticsHelper::SubmitHit(SString("data.open"), SString("kit"), -1);
    }
    return true;
}

// No abort checks and no locks: a pad load always replaces the pad.
bool AllocationManager::PadLoadBody(LoadingData& d, std::atomic<float>& p, std::atomic<bool>&)
{
    if (!GetMessagePort() || !m_torva) return false;
    // Held by reference for the length of the load, as the copy, the routing and the file read are
    // spread over several steps.
    const VObjectRef<Pad> current = m_torva->GetPad(d.engineIndex, d.padIndex);
    if (!current) return false;
    AddProgress(p, kStep);
    auto fresh = VFoundation::MakeRef<Pad>(static_cast<unsigned>(d.engineIndex), static_cast<unsigned>(d.padIndex),
                                           m_torva, m_torva->GetSongInfo());
    AddProgress(p, kStep);
    // The file is read over a copy of the current pad, not into an empty one, so whatever the file
    // doesn't set keeps its present value.
    fresh->CopyFrom(*current, true);
    AddProgress(p, kStep);
    CarryPadOutputs(*current, *fresh);
    AddProgress(p, kStep);
    d.simulatedProgress = true;
    if (!m_torva->SerializePadFileToPad(d.path, *fresh))
    {
        d.errorText = ContentFileKinds::WrongKind(d.path, "a pad", kSerializeError);
        return false;
    }
    d.simulatedProgress = false;
    ProgressFromRecord(d, p);
    // As in the other loads, the snapshot comes after the last step that can fail and before the
    // message that replaces the pad.
    if (UndoAllocator* undo = m_torva->GetUndoAllocator())
        undo->CreatePadUndo(SString("Loaded Pad (") + FileStem(d.path) + SString(")"), d.engineIndex, d.padIndex);
    ProgressFromRecord(d, p);
    PrepareTimeStretch(VoiceManager::TimeStretchOptionsOf(*fresh));
    CombLines::PrepareFor(*fresh);
    // Only engine and pad are addressed: the message carries the complete pad with its layers.
    PostToSynth(MT::e_setPad, {d.engineIndex, d.padIndex}, {VFoundation::VValue(fresh.get())}, true);
    fresh.reset();
    AddProgress(p, kStep);
    PostToEditor(MT::e_removeDialog);
    AddProgress(p, kStep);
    if (m_audioFiles) m_audioFiles->StartFileRequestRoutine();
    p = 1.0f;
    AnalyticsHelper::SubmitHit(SString("data.open"), SString("pad"), -1);
    return true;
}

// Follows the kit load, with a converter in place of the reader. The converted kit is laid over a
// copy of the current engine, so it too is posted as a whole engine.
bool AllocationManager::VexoKitLoadBody(LoadingData& d, std::atomic<float>& p, std::atomic<bool>& a)
{
    if (!GetMessagePort() || !m_torva) return false;
    auto fresh = VFoundation::MakeRef<Engine>(static_cast<unsigned>(d.engineIndex), m_torva, m_torva->GetSongInfo());
    AddProgress(p, kVexoStep);
    const Engine* current = m_torva->GetEngine(d.engineIndex);
    if (!current)
    {
        d.errorText = SString(kNoSourceEngineError);
        return false;
    }
    AddProgress(p, kVexoStep);
    if (a) return true;
    fresh->CopyFrom(*current, true);
    AddProgress(p, kVexoStep);
    if (a) return true;
    // No flag is passed, so the routing is complete when the walk returns; the abort is looked at
    // again only after the conversion.
    CarryOutputs(*current, *fresh, nullptr);
    AddProgress(p, kVexoStep);
    d.simulatedProgress = true;
    std::string error;
    // The converter gets the reference itself, hence the second test: fresh must still hold an
    // engine before it is dereferenced below. Failures come back as text in error, which becomes
    // the job's errorText.
    if (!VexoFileImporter::ConvertVexoKit(d.path, fresh, m_audioFiles, m_torva->GetSongInfo(), error, m_torva) ||
        !fresh)
    {
        d.errorText = SString(error.c_str());
        return false;
    }
    // The importer puts new layers where the file has samples, and the older
    // files know no routing: the carry-over runs again over what it made.
    CarryOutputs(*current, *fresh, nullptr);
    d.simulatedProgress = false;
    ProgressFromRecord(d, p);
    // Comes after the second routing pass, so a locked pad or layer isn't rerouted once it has
    // been brought back. Without a flag the walk can't stop halfway; the abort is checked on the
    // next line.
    CarryPadLocks(*current, *fresh, nullptr);
    if (a) return true;
    if (UndoAllocator* undo = m_torva->GetUndoAllocator())
        undo->CreateEngineUndo(SString("Loaded Vexo Kit (") + FileStem(d.path) + SString(")"), d.engineIndex);
    AddProgress(p, kVexoStep);
    if (a) return true;
    PrepareTimeStretch(VoiceManager::TimeStretchOptionsOf(*fresh));
    CombLines::PrepareFor(*fresh);
    // Uses the same message as a kit load, since both hand over a complete engine.
    PostToSynth(MT::e_loadKit, {d.engineIndex}, {VFoundation::VValue(fresh.get())}, true);
    fresh.reset();
    PostToEditor(MT::e_removeDialog);
    AddProgress(p, kVexoStep);
    if (!a)
    {
        if (m_audioFiles) m_audioFiles->StartFileRequestRoutine();
        // The bar is filled only when no abort came in; an aborted job keeps the progress it had
        // reached.
        p = 1.0f;
        AnalyticsHelper::SubmitHit(SString("data.open"), SString("vexo.kit"), -1);
    }
    return true;
}
