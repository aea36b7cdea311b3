// Pattern, MIDI-file and pattern-bank loads into new patterns, and the older
// product's patterns and banks. Each body builds its patterns off the live
// model and hands every one to the audio thread once, in its e_setPattern.
#include "AllocationManager.h"

#include "AnalyticsHelper.h"
#include "ContentFileKinds.h"
#include "Engine.h"
#include "FileTypes.h"
#include "LockCarryOver.h"
#include "MessageType.h"
#include "SerializationNode.h"
#include "StepPattern.h"
#include "Torva.h"
#include "Track.h"
#include "UndoAllocator.h"
#include "VXMLFile.h"
#include "VexoFileImporter.h"

#include <algorithm>
#include <string>

using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VString;
using VFoundation::VValue;
using MT = MessageType::EMessageType;

namespace {

constexpr const char kUsageCategory[] = "data.open";
constexpr const char kPatternReadFailure[] = "File failed to load - corrupt / incorrect format?";
constexpr const char kBankReadFailure[] = "Could not read file (possibly malformed xml?)";
constexpr const char kBankChildFormat[] = "StepPattern%d";
// The older bank's progress share per slot: half while converting, half while posting.
constexpr float kVexoBankStep = 1.0f / 48.0f;

// Tracks the musician locked in the pattern being replaced travel into the
// new one with their steps; the pattern's own lock never does (a locked
// pattern is not replaced at all).
void KeepLockedTracks(const StepPattern* current, StepPattern& fresh)
{
    if (current) LockCarryOver::KeepLockedTracks(*current, fresh);
}

VObjectRef<StepPattern> EmptyPattern(Torva* torva, int engine, int slot)
{
    Engine* owner = torva ? torva->GetEngine(engine) : nullptr;
    return VFoundation::MakeRef<StepPattern>(owner, static_cast<unsigned>(std::max(slot, 0)));
}

void SubmitUsage(const char* label)
{
    AnalyticsHelper::SubmitHit(SString(kUsageCategory), SString(label), -1);
}

} // namespace

// --- starters

void AllocationManager::DoLoadPatternFileOnPath(const VString& path, int engine, int pattern)
{
    QueueContentLoad(FileTypes::kLoadPattern, &AllocationManager::PatternFileBody, path, engine, -1, pattern);
}

void AllocationManager::DoLoadPatternBankFileOnPath(const VString& path, int engine)
{
    QueueContentLoad(FileTypes::kLoadPatternBank, &AllocationManager::PatternBankBody, path, engine, -1, -1);
}

void AllocationManager::DoLoadMIDIFileOnPath(const VString& path, int engine, int pattern)
{
    QueueContentLoad(FileTypes::kLoadMIDI, &AllocationManager::MIDIFileBody, path, engine, -1, pattern);
}

void AllocationManager::DoLoadVexoPatternOnPath(const VString& path, int engine, int pattern)
{
    QueueContentLoad(FileTypes::kLoadVexoPattern, &AllocationManager::VexoPatternBody, path, engine, -1, pattern);
}

void AllocationManager::DoLoadVexoPatternBankOnPath(const VString& path, int engine)
{
    QueueContentLoad(FileTypes::kLoadVexoPatternBank, &AllocationManager::VexoPatternBankBody, path, engine, -1, -1);
}

// --- shared steps

void AllocationManager::PostSongModeOff()
{
    // The second value tells the song that it was switched off by force.
    PostToSynth(MT::e_songSetActive, {}, {VValue(SValue(false)), VValue(SValue(true))}, false);
}

void AllocationManager::HandOverPattern(VObjectRef<StepPattern>& pattern, int engine, int slot)
{
    PostToSynth(MT::e_setPattern, {engine, -1, -1, slot}, {VValue(pattern.get())}, true);
    // The message holds the only reference now.
    pattern.reset();
}

void AllocationManager::FinishPatternFileLoad(LoadingData& d, std::atomic<float>& p, VObjectRef<StepPattern>& fresh,
                                              const char* usageLabel)
{
    AddProgress(p, 0.1f);
    PostSongModeOff();
    AddProgress(p, 0.1f);
    // The snapshot holds the slot as it is before the swap.
    if (UndoAllocator* undo = m_torva ? m_torva->GetUndoAllocator() : nullptr)
        undo->CreatePatternUndo(SString("Loaded pattern"), d.engineIndex, d.patternIndex);
    HandOverPattern(fresh, d.engineIndex, d.patternIndex);
    p = 1.0f;
    SubmitUsage(usageLabel);
}

// --- native files

bool AllocationManager::PatternFileBody(LoadingData& d, std::atomic<float>& p, std::atomic<bool>& a)
{
    const StepPattern* current = m_torva ? m_torva->GetPattern(d.engineIndex, d.patternIndex) : nullptr;
    if (current && current->IsObjectLocked()) return true;
    VObjectRef<StepPattern> fresh = EmptyPattern(m_torva, d.engineIndex, d.patternIndex);
    if (a) return true;
    d.simulatedProgress = true;
    const bool read = fresh->LoadFromFile(d.path);
    d.simulatedProgress = false;
    if (!read)
    {
        d.errorText = SString(kPatternReadFailure);
        return false;
    }
    ProgressFromRecord(d, p);
    KeepLockedTracks(current, *fresh);
    if (a) return true;
    FinishPatternFileLoad(d, p, fresh, "pattern");
    return true;
}

bool AllocationManager::MIDIFileBody(LoadingData& d, std::atomic<float>& p, std::atomic<bool>& a)
{
    const StepPattern* current = m_torva ? m_torva->GetPattern(d.engineIndex, d.patternIndex) : nullptr;
    if (current && current->IsObjectLocked()) return true;
    VObjectRef<StepPattern> fresh = EmptyPattern(m_torva, d.engineIndex, d.patternIndex);
    if (a) return true;
    d.simulatedProgress = true;
    const bool read = StepPattern::LoadFromMIDIFile(VString(d.path), fresh, d.errorText, m_midiMap,
                                                    m_torva ? m_torva->GetBindingMap() : nullptr);
    d.simulatedProgress = false;
    if (!read) return false;
    // The reader's "No errors" would read as a failure's reason should the load be stopped now.
    d.errorText = SString();
    ProgressFromRecord(d, p);
    if (a) return true;
    KeepLockedTracks(current, *fresh);
    AddProgress(p, 0.1f);
    PostSongModeOff();
    if (UndoAllocator* undo = m_torva ? m_torva->GetUndoAllocator() : nullptr)
        undo->CreatePatternUndo(SString("Loaded MIDI file"), d.engineIndex, d.patternIndex);
    AddProgress(p, 0.1f);
    HandOverPattern(fresh, d.engineIndex, d.patternIndex);
    p = 1.0f;
    SubmitUsage("pattern-from-midi");
    return true;
}

bool AllocationManager::PatternBankBody(LoadingData& d, std::atomic<float>& p, std::atomic<bool>& a)
{
    VFoundation::SerializationNode root(SString("root"), SString(""), 1);
    if (!VFoundation::VXMLFile::Load(d.path, root))
    {
        d.errorText = SString(kBankReadFailure);
        return false;
    }
    if (a) return true;
    Engine* engine = m_torva ? m_torva->GetEngine(d.engineIndex) : nullptr;
    const auto locked = [engine](unsigned slot) {
        const StepPattern* pattern = engine ? engine->GetPatternPtr(slot) : nullptr;
        return pattern && pattern->IsObjectLocked();
    };

    // The whole plan stands before anything is read, so the progress step is known.
    struct Entry
    {
        SString name;
        bool load = false;
    };
    Entry plan[Engine::kNumberOfPatterns];
    int count = 0;
    bool holdsPatterns = false;
    for (unsigned i = 0; i < Engine::kNumberOfPatterns; ++i)
    {
        plan[i].name = SString::WithFormat<32>(kBankChildFormat, static_cast<int>(i));
        const bool inFile = root.HasChildWithInstanceName(plan[i].name);
        holdsPatterns = holdsPatterns || inFile;
        plan[i].load = !locked(i) && inFile;
        count += plan[i].load ? 1 : 0;
    }
    // Another kind of file changes nothing, and says what it is.
    if (!holdsPatterns)
    {
        d.errorText = ContentFileKinds::WrongKind(root, "a pattern bank");
        return false;
    }
    if (count == 0)
    {
        p = 1.0f;
        return true;
    }

    if (UndoAllocator* undo = m_torva ? m_torva->GetUndoAllocator() : nullptr)
        undo->CreateEngineUndo(SString("Loaded pattern bank"), d.engineIndex);
    const float step = 1.0f / static_cast<float>(count);
    for (unsigned i = 0; i < Engine::kNumberOfPatterns; ++i)
    {
        if (a) return true;
        const int slot = static_cast<int>(i);
        const StepPattern* current = m_torva->GetPattern(d.engineIndex, slot);
        // The lock may have come on since the plan was made.
        if (!plan[i].load || (current && current->IsObjectLocked())) continue;
        VObjectRef<StepPattern> fresh = EmptyPattern(m_torva, d.engineIndex, slot);
        // A child of another class reads nothing: the slot keeps its pattern
        // rather than become an empty one.
        if (!root.SerializeChild(plan[i].name, *fresh, VFoundation::ISerializable::kSerializeRestore)) continue;
        KeepLockedTracks(current, *fresh);
        HandOverPattern(fresh, d.engineIndex, slot);
        AddProgress(p, step);
    }
    SubmitUsage("pattern-bank");
    return true;
}

// --- the older product's files: the slots are replaced whatever their locks

bool AllocationManager::VexoPatternBody(LoadingData& d, std::atomic<float>& p, std::atomic<bool>& a)
{
    if (!GetMessagePort()) return false;
    VObjectRef<StepPattern> fresh = EmptyPattern(m_torva, d.engineIndex, d.patternIndex);
    if (a) return true;
    d.simulatedProgress = true;
    std::string error;
    const bool converted = VexoFileImporter::ConvertVexoPattern(d.path, fresh, error);
    d.simulatedProgress = false;
    if (!converted || !fresh)
    {
        d.errorText = SString(error.c_str());
        return false;
    }
    ProgressFromRecord(d, p);
    if (a) return true;
    FinishPatternFileLoad(d, p, fresh, "vexo.pattern");
    return true;
}

bool AllocationManager::VexoPatternBankBody(LoadingData& d, std::atomic<float>& p, std::atomic<bool>& a)
{
    if (!GetMessagePort()) return false;
    if (a) return true;
    VObjectRef<StepPattern> bank[VexoFileImporter::kNumberOfBankPatterns];
    std::string error;
    // The importer grows a plain float; the tick reads the job's own once it is back.
    float converting = p.load();
    const bool converted =
        VexoFileImporter::ConvertVexoPatternBank(d.path, bank, error, converting, kVexoBankStep);
    p = std::min(converting, 1.0f);
    if (!converted)
    {
        d.errorText = SString(error.c_str());
        return false;
    }
    if (UndoAllocator* undo = m_torva ? m_torva->GetUndoAllocator() : nullptr)
        undo->CreatePatternBankUndo(SString("Loaded pattern bank"), d.engineIndex);
    for (int i = 0; i < VexoFileImporter::kNumberOfBankPatterns; ++i)
    {
        if (a) return true;
        if (bank[i]) HandOverPattern(bank[i], d.engineIndex, i);
        AddProgress(p, kVexoBankStep);
    }
    SubmitUsage("vexo.pattern-bank");
    return true;
}
