// Engines, kits, pads, patterns, pattern banks and bindings as files of
// their own.
#include "Torva.h"

#include "AnalyticsHelper.h"
#include "AudioOutputObject.h"
#include "Defines.h"
#include "Engine.h"
#include "MessageType.h"
#include "Pad.h"
#include "SerializationNode.h"
#include "StepPattern.h"
#include "VPath.h"
#include "VString.h"
#include "VXMLFile.h"

#include <cstdio>

using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {

// Builds a numbered node name such as Pad7 from "Pad%d" and 7. snprintf cuts off at 32 bytes;
// "StepPattern%d" needs at most 23 with the longest int and the terminator, so the names used here
// fit.
SString Indexed(const char* format, int i)
{
    char name[32];
    std::snprintf(name, sizeof name, format, i);
    return SString(name);
}

void Report(const char* item) { AnalyticsHelper::SubmitHit(SString("Save"), SString(item), 1); }

} // namespace

// --- saving

bool Torva::SerializeCurrentEngine(const SString& path)
{
    // m_serializeDataState is one object shared by the saves and loads here, so the lock is held
    // until the tree is written. Without it a second job could call Initialize halfway through
    // this one.
    std::lock_guard<std::recursive_mutex> lock(m_serializeMutex);
    Engine* engine = GetEngine(GetCurrentEngineIndex());
    if (!engine) return false;
    SerializationNode root(SString("root"), SString(""), 1);
    // Set up before the tree is built. The second argument is true for saving and false for
    // loading, which is why SerializeBindingMap passes !load.
    m_serializeDataState.Initialize(path, true, false);
    root.AddChildNode(SString("Engine"), engine);
    // Recorded before the write, so the hit counts the attempt and not the outcome of SaveTree.
    Report("Engine");
    AnalyticsHelper::LogEngineInfo(engine);
    return SaveTree(root, path);
}

// Writes the current engine's pads as children of one root. A missing pad is skipped but the
// numbering is not closed up, so the number in a name is still the pad's slot: without pad 1 the
// file holds Pad0, Pad2 and so on. SerializeKitFileToEngine looks the pads up by these same names.
bool Torva::SerializeCurrentKit(const SString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_serializeMutex);
    Engine* engine = GetEngine(GetCurrentEngineIndex());
    if (!engine) return false;
    SerializationNode root(SString("root"), SString(""), 1);
    m_serializeDataState.Initialize(path, true, false);
    for (unsigned i = 0; i < Engine::kNumberOfPads; ++i)
        if (Pad* pad = engine->GetPadPtr(i)) root.AddChildNode(Indexed("Pad%d", static_cast<int>(i)), pad);
    Report("Kit");
    AnalyticsHelper::LogKitInfo(engine);
    return SaveTree(root, path);
}

bool Torva::SerializeCurrentPad(const SString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_serializeMutex);
    Engine* engine = GetEngine(GetCurrentEngineIndex());
    // With no engine the index becomes -1, which fails the range test below. That one test
    // therefore covers both the missing engine and an index outside the pads, and engine is not
    // dereferenced in either case.
    const int current = engine ? engine->GetEngineState().GetCurrentPad() : -1;
    Pad* pad = current >= 0 && current < static_cast<int>(Engine::kNumberOfPads) ? engine->GetPadPtr(current) : nullptr;
    if (!pad) return false;
    SerializationNode root(SString("root"), SString(""), 1);
    m_serializeDataState.Initialize(path, true, false);
    root.AddChildNode(SString("Pad"), pad);
    Report("Pad");
    AnalyticsHelper::LogPadInfo(pad);
    return SaveTree(root, path);
}

// Works like the kit save, with patterns as the children: an empty slot is left out and the others
// keep their own index in the name.
bool Torva::SerializeCurrentPatternBank(const SString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_serializeMutex);
    Engine* engine = GetEngine(GetCurrentEngineIndex());
    if (!engine) return false;
    SerializationNode root(SString("root"), SString(""), 1);
    m_serializeDataState.Initialize(path, true, false);
    for (unsigned i = 0; i < Engine::kNumberOfPatterns; ++i)
        if (StepPattern* pattern = engine->GetPatternPtr(i))
            root.AddChildNode(Indexed("StepPattern%d", static_cast<int>(i)), pattern);
    Report("PatternBank");
    AnalyticsHelper::LogPatternBankInfo(engine);
    return SaveTree(root, path);
}

bool Torva::SerializeCurrentPattern(const SString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_serializeMutex);
    const int engine = GetCurrentEngineIndex();
    const int current = GetCurrentPatternOfCurrentEngineIndex();
    // Exactly "mid": any other spelling is the XML pattern file.
    if (VFoundation::VPath::GetPathExtension(path).StdString() == Defines::kFileExtensionMIDI)
        return SerializePatternAsMIDI(path, engine, current);
    // Reached for the XML form. A missing pattern returns before the shared state is touched or a
    // hit is reported.
    StepPattern* pattern = GetPattern(engine, current);
    if (!pattern) return false;
    SerializationNode root(SString("root"), SString(""), 1);
    m_serializeDataState.Initialize(path, true, false);
    root.AddChildNode(SString("StepPattern"), pattern);
    Report("Pattern");
    AnalyticsHelper::LogPatternInfo(pattern);
    return SaveTree(root, path);
}

bool Torva::SerializePatternAsMIDI(const SString& path, int engineIndex, int patternIndex)
{
    // SerializeCurrentPattern already holds this mutex when it calls here, so the mutex has to be
    // recursive; a plain one would deadlock.
    std::lock_guard<std::recursive_mutex> lock(m_serializeMutex);
    Engine* engine = GetEngine(engineIndex);
    StepPattern* pattern = GetPattern(engineIndex, patternIndex);
    if (!engine || !pattern) return false;
    m_serializeDataState.Initialize(path, true, false);
    if (!StepPattern::SaveToMIDIFile(VFoundation::VString(path), *pattern, engine, m_timeInfo.GetTempo(),
                                     static_cast<int>(m_timeInfo.GetNumerator()),
                                     static_cast<int>(m_timeInfo.GetDenominator()), engine->GetTempoMultiplierFloat(),
                                     &engine->GetSwingTemplate(), engine->GetSwingTemplateDepth(), &m_midiMap,
                                     m_bindingMap))
        return false;
    // Sent only after a successful save. The MIDI writer is handed the binding map as well as the
    // pattern, and this notice tells the editor that bindings changed.
    PostNoticeToEditor(MessageType::e_updateBindingChanged, {}, {});
    return true;
}

// One method for both directions: load restores the file into the existing map, otherwise the map
// is written out. Without a binding map it returns false either way.
bool Torva::SerializeBindingMap(const SString& path, bool load)
{
    std::lock_guard<std::recursive_mutex> lock(m_serializeMutex);
    if (!m_bindingMap) return false;
    SerializationNode root(SString("root"), SString(""), 1);
    m_serializeDataState.Initialize(path, !load, false);
    if (load)
    {
        // A file that can't be read returns here, before the binding map is touched.
        if (!VFoundation::VXMLFile::Load(path, root)) return false;
        // The result is kept and not returned at once, because the sample blocks must be backed
        // after the restore whether or not it reported success.
        const bool restored = root.RestoreChildNode(SString("BindingMap"), *m_bindingMap);
        BackSampleBlocksForRestoredBindings();
        return restored;
    }
    root.AddChildNode(SString("BindingMap"), *m_bindingMap);
    Report("Bindings");
    AnalyticsHelper::LogMappingsInfo(*m_bindingMap);
    // Saved as built: its defaults stay in the file.
    return VFoundation::VXMLFile::Save(path, root);
}

// --- loading, into copies the loading job owns

namespace {

// Loads the file and marks its root with whether stored outputs apply.
bool LoadContentFile(const SString& path, SerializationNode& root, bool restoreOutputs)
{
    if (!VFoundation::VXMLFile::Load(path, root)) return false;
    // Marked after the file is read and before the caller restores a child, so the flag is already
    // on the root when the objects are restored from it.
    root.SetAttribute(SString(AudioOutputObject::kRestoreOutputsAttributeName), restoreOutputs ? "true" : "false");
    return true;
}

} // namespace

bool Torva::SerializeEngineFiletoEngine(const SString& path, Engine& engine)
{
    std::lock_guard<std::recursive_mutex> lock(m_serializeMutex);
    SerializationNode root(SString("root"), SString(""), 1);
    // Must come before LoadContentFile, which is passed the restoreOutputs value that this call
    // leaves in the shared state.
    m_serializeDataState.Initialize(path, false, false);
    if (!LoadContentFile(path, root, m_serializeDataState.restoreOutputs)) return false;
    // A file without an engine (a pattern, a kit, an empty tree) is refused.
    return root.RestoreChildNode(SString("Engine"), engine);
}

bool Torva::SerializePadFileToPad(const SString& path, Pad& pad)
{
    std::lock_guard<std::recursive_mutex> lock(m_serializeMutex);
    SerializationNode root(SString("root"), SString(""), 1);
    m_serializeDataState.Initialize(path, false, false);
    if (!LoadContentFile(path, root, m_serializeDataState.restoreOutputs)) return false;
    // Looks for the child name that SerializeCurrentPad writes. Without such a child the pad can't
    // be restored and the caller gets false.
    return root.RestoreChildNode(SString("Pad"), pad);
}

// Restores a kit in two passes: the first picks the pads to replace, the second restores them and
// moves progress. It returns false when the file can't be read or holds no pads; an abort counts
// as true, so the caller has to look at its own flag to tell an abort from a finished load.
bool Torva::SerializeKitFileToEngine(const SString& path, Engine& engine, std::atomic<float>& progress,
                                     const std::atomic<bool>& abort)
{
    std::lock_guard<std::recursive_mutex> lock(m_serializeMutex);
    SerializationNode root(SString("root"), SString(""), 1);
    m_serializeDataState.Initialize(path, false, false);
    if (!LoadContentFile(path, root, m_serializeDataState.restoreOutputs)) return false;

    bool chosen[Engine::kNumberOfPads] = {};
    int count = 0;
    bool holdsPads = false;
    for (unsigned i = 0; i < Engine::kNumberOfPads; ++i)
    {
        const Pad* pad = engine.GetPadPtr(i);
        const bool inFile =
            root.GetChildWithClassAndInstanceName(SString("Pad"), Indexed("Pad%d", static_cast<int>(i))) != nullptr;
        // Tracks the file alone, apart from the locks. A kit whose pads all meet locked slots is
        // still a kit: nothing is restored, but the load succeeds and the name is set.
        holdsPads = holdsPads || inFile;
        // A pad is replaced only if the engine has it, it is not locked and the file holds one for
        // the same slot.
        chosen[i] = pad && !pad->IsObjectLocked() && inFile;
        count += chosen[i] ? 1 : 0;
        if (abort) return true;
    }
    // A file without pads is no kit: nothing changes, the kit's name neither.
    if (!holdsPads) return false;
    // With nothing to restore progress goes straight to the end, which also keeps the division
    // below away from zero.
    if (count == 0)
    {
        progress = 1.0f;
    }
    else
    {
        progress = 0.0f;
        // Each restored pad adds an equal share: with 4 chosen pads progress runs 0.25, 0.5, 0.75,
        // 1.0.
        const float step = 1.0f / static_cast<float>(count);
        for (unsigned i = 0; i < Engine::kNumberOfPads; ++i)
        {
            if (chosen[i])
            {
                root.RestoreChildNode(Indexed("Pad%d", static_cast<int>(i)), engine.GetPadPtr(i));
                progress += step;
            }
            // What was restored stays; the kit keeps its name.
            if (abort) return true;
        }
    }
    // The kit is named after its file: a path ending in Dusty.xml gives Dusty. DeletePathExtension
    // edits the string in place. An aborted load does not get this far.
    SString name = VFoundation::VPath::GetLastPathComponent(path);
    VFoundation::VPath::DeletePathExtension(name);
    engine.SetKitName(VFoundation::VFixedString<64>(name.CString()));
    return true;
}
