// The whole state of an instance as one tree: preset files, the default
// preset and the host chunk, which holds the bytes a preset file would.
#include "Torva.h"
#include "RelaxedCell.h"
#include "VoiceManager.h"

#include "AllocationManager.h"
#include "AnalyticsHelper.h"
#include "AudioOutputs.h"
#include "CombLines.h"
#include "Defines.h"
#include "EditNotice.h"
#include "Engine.h"
#include "GlobalAux.h"
#include "MasterChannel.h"
#include "MemoryManager.h"
#include "MessageType.h"
#include "Modulator.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "Sampler.h"
#include "SerializationNode.h"
#include "StepPattern.h"
#include "VFileManager.h"
#include "VLog.h"
#include "VPath.h"
#include "VXMLFile.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cmath>
#include <climits>
#include <cstdio>
#include <string>
#include <thread>

using VFoundation::ESerializationMode;
using VFoundation::ISerializable;
using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {

constexpr char kRestoreOutputs[] = "RestoreOutputs";

// What the replaced state and the parse freed goes back to the system: left
// with the allocator, those pages stay the process's for good. Only once the
// audio side is given back: the walk takes a while in a large host.
void GiveBackFreedMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// The reader's caps for the whole state, for its saves and loads alike. Each
// step of each track of each pattern of each engine the model can hold is an
// element; tracks, patterns, pads, layers and the rest are far fewer, within
// the margin. A VST 2 chunk's size is 32 bits: no larger state reaches a host,
// which is what holds the bytes. The model's very largest state (every step
// graph of every step set) would take some 29 GB; what does not fit is never
// handed over empty (getChunk).
constexpr uint64_t kStateSteps = uint64_t{Torva::kNumEngines} * Engine::kNumberOfPatterns * StepPattern::kMaxTracks *
                                 StepPattern::kMaxNumberOfSteps;
constexpr uint64_t kStateElements = kStateSteps + (uint64_t{1} << 20);
constexpr uint64_t kStateBytes = INT32_MAX;

struct WholeStateCaps : VFoundation::VXMLFile::ScopedCaps
{
    WholeStateCaps() : ScopedCaps(kStateBytes, kStateElements) {}
};
constexpr char kChunkFileName[] = "LastHostChunk";

SString Indexed(const char* format, int i)
{
    char name[32];
    std::snprintf(name, sizeof name, format, i);
    return SString(name);
}

SString DefaultMacroName(int i) { return Indexed("Macro %d", i + 1); }

SString PolarityName(int source)
{
    return SString(std::string("Polar_") + Defines::ToString(static_cast<Defines::QuellixSources>(source)));
}

// The buses store their mixing part and chain until their own form lands.
template <class Bus>
void SerializeBus(SerializationNode& node, const char* className, const SString& name, Bus& bus,
                  ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        SerializationNode* child = node.AddChildNode(SString(className), name);
        bus.Serialize(*child, mode);
        return;
    }
    // The bus's own form: mix, output, chain, and the aux switch and name or
    // the master's pitch.
    if (SerializationNode* child = node.GetChildWithClassAndInstanceName(SString(className), name))
        bus.Serialize(*child, mode);
}

// The nominal path of the chunk: sample paths of a chunk are absolute, but
// the record keeps a path as for a file.
SString ChunkPath()
{
    SString path = Paths::GetTempPath();
    path.AppendPathComponent(kChunkFileName);
    path.AppendPathExtension(Defines::kFileExtensionPreset);
    return path;
}

} // namespace

// --- the settings record

void Torva::SerializeDataState::Initialize(const SString& newPath, bool isSaving, bool chunk)
{
    isChunk = chunk;
    path = newPath;
    fileName = VFoundation::VPath::GetLastPathComponent(newPath);
    samplesFolder = newPath;
    if (!samplesFolder.IsEmpty())
    {
        VFoundation::VPath::DeletePathExtension(samplesFolder);
        VFoundation::VPath::AppendPathExtension(samplesFolder, Defines::kFileExtensionSamplesFolder);
    }
    if (isSaving)
    {
        restoreOutputs = true;
        saveSamples = Options::ReadBoolean(SString(OptionKeys::kOptionKeySaveSamplesWithChunks), false) && !chunk;
        relativePaths = Options::ReadBoolean(SString(OptionKeys::kOptionKeyAudioDeveloperMode), false) &&
                        Options::ReadBoolean(SString(OptionKeys::kOptionKeySaveRelativePathWithChunks), false) &&
                        !chunk;
        if (relativePaths)
        {
            absolutePaths = false;
            saveSamples = false;
        }
        else
        {
            absolutePaths = !saveSamples;
        }
        return;
    }
    restoreOutputs = Options::ReadBoolean(SString(OptionKeys::kOptionKeyAllocatorRestoreOutputsOnLoad), true) || chunk;
    saveSamples = true;
    relativePaths = false;
}

// --- files and the chunk

bool Torva::SaveTree(SerializationNode& root, const SString& path)
{
    root.RemoveDefaultAttributes(true);
    return VFoundation::VXMLFile::Save(path, root);
}

bool Torva::Serialize(const SString& path, bool restore, bool isChunk)
{
    const WholeStateCaps caps;
    // A restore holds the editor mutex first, as every host call does.
    std::unique_lock<std::recursive_mutex> editor(m_editorMutex, std::defer_lock);
    if (restore) editor.lock();
    std::lock_guard<std::recursive_mutex> lock(m_serializeMutex);
    SerializationNode root(SString("root"), SString(""), 1);
    m_serializeDataState.Initialize(path, !restore, isChunk);
    if (!restore)
    {
        SerializeToData(root);
        return SaveTree(root, path);
    }
    const bool clearBindingsLock = isChunk || path == Paths::GetDefaultPresetPath();
    if (!VFoundation::VXMLFile::Load(path, root)) return false;
    return RestoreWholeState(root, isChunk, clearBindingsLock);
}

bool Torva::SerializeCurrentState(const SString& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_serializeMutex);
    AnalyticsHelper::LogPresetInfo(*this);
    const bool saved = Serialize(path, false, false);
    if (saved) AnalyticsHelper::SubmitHit(SString("Save"), SString("Preset"), 1);
    return saved;
}

bool Torva::IsRestorableWholeState(const SerializationNode& node)
{
    // A tree holding none of a state's parts (an empty one, a kit or an
    // engine file) would reset everything: it is no state.
    bool holdsState = false;
    for (const char* part : {"FileManager", "MasterChannel", "Bindings", "Scenes", "Song", "TimeInfo", "Sampler",
                             "Metronome"})
        holdsState = holdsState || node.GetChildWithInstanceName(SString(part));
    for (int i = 0; i < kNumEngines && !holdsState; ++i)
        holdsState = node.GetChildWithClassAndInstanceName(SString("Engine"), Indexed("Engine%d", i)) != nullptr;
    for (int i = 0; i < kNumModulators && !holdsState; ++i)
        holdsState = node.GetChildWithInstanceName(Indexed("Modulator%d", i)) != nullptr;
    for (int i = 0; i < kNumGlobalAux && !holdsState; ++i)
        holdsState = node.GetChildWithInstanceName(Indexed("GlobalAux%d", i)) != nullptr;
    if (!holdsState) return false;
    if (node.GetVersion() > 2999) return true;
    const SString& text = node.GetAttributeAsString(SString("StateVersion"));
    const float version = text.IsEmpty() ? 2.1f : SerializationNode::ReadFloat(text);
    return version >= 2.0f;
}

bool Torva::RestoreWholeState(SerializationNode& root, bool isChunk, bool clearBindingsLock)
{
    // Refused before anything changes, the modified flag included.
    if (!IsRestorableWholeState(root))
    {
        VFoundation::VLog::Trace("Torva::Serialize, a state older than 2.0 is not restored\n");
        return false;
    }
    // The editor's tick reads the engines and buses being replaced (callers
    // take this mutex before the settings record's).
    std::lock_guard<std::recursive_mutex> editor(m_editorMutex);
    const VFoundation::VValue none;
    SendMessageToSynth(MessageType::e_panic, -1, -1, -1, -1, -1, -1, none, none, none);
    ProcessMessages();

    // Set after loading, so that a file cannot carry its own.
    root.SetAttribute(SString(kRestoreOutputs), m_serializeDataState.restoreOutputs || isChunk ? "true" : "false");
    const bool wasLocked = m_bindingMap && m_bindingMap->IsLocked();
    if (clearBindingsLock && m_bindingMap) m_bindingMap->SetLocked(false);
    SerializeFromData(root);
    if (m_bindingMap) m_bindingMap->SetLocked(wasLocked);
    return true;
}

int32_t Torva::getChunk(void** data, bool)
{
    if (!data) return 0;
    const WholeStateCaps caps;
    std::lock_guard<std::recursive_mutex> lock(m_serializeMutex);
    SerializationNode root(SString("root"), SString(""), 1);
    m_serializeDataState.Initialize(ChunkPath(), true, true);
    SerializeToData(root);
    root.RemoveDefaultAttributes(true);
    std::string text;
    const auto fits = [](const std::string& made) { return made.size() <= static_cast<size_t>(INT32_MAX); };
    if (VFoundation::VXMLFile::SaveToText(root, text) && fits(text))
    {
        m_chunk = std::move(text);
        m_chunkHoldsState = true;
        *data = m_chunk.data();
        return static_cast<int32_t>(m_chunk.size());
    }
    // Too large for the reader to take back. The host must not store an
    // empty instrument: it keeps the last whole chunk, or the state without
    // its step patterns, and the musician is told.
    VFoundation::VLog::Trace("Torva::getChunk, the state is larger than a load would read\n");
    if (m_messagePort) m_messagePort->PostGlobalMessageToEditor(MessageType::e_displayErrorMessage, {kStateTooLargeError});
    if (!m_chunkHoldsState)
    {
        for (size_t i = 0; i < root.GetChildCount(); ++i)
        {
            SerializationNode* engine = root.GetChildAtIndex(i);
            if (!engine || engine->GetClassName() != SString("Engine")) continue;
            for (size_t j = engine->GetChildCount(); j-- > 0;)
                if (const SerializationNode* child = engine->GetChildAtIndex(j);
                    child && child->GetClassName() == SString("StepPattern"))
                    engine->children.erase(engine->children.begin() + static_cast<std::ptrdiff_t>(j));
        }
        text.clear();
        if (!VFoundation::VXMLFile::SaveToText(root, text) || !fits(text)) return 0;
        m_chunk = std::move(text);
        m_chunkHoldsState = true;
    }
    *data = m_chunk.data();
    return static_cast<int32_t>(m_chunk.size());
}

int32_t Torva::setChunk(void* data, int32_t byteSize, bool)
{
    if (!data || byteSize <= 0) return 0;
    const WholeStateCaps caps;
    // A content load that reads the engines this replaces stops, and the
    // model lock below waits until its body is gone.
    if (m_allocationManager) m_allocationManager->StopRunningContentLoad();
    std::lock_guard<std::recursive_mutex> editor(m_editorMutex);
    std::lock_guard<std::recursive_mutex> lock(m_serializeMutex);
    // A copy first: the host may hand back the buffer of our last getChunk.
    std::string bytes(static_cast<const char*>(data), static_cast<size_t>(byteSize));
    m_chunk = std::move(bytes);
    m_chunkHoldsState = false;
    // Parsed before the audio is held, so a damaged chunk costs no silence.
    SerializationNode root(SString("root"), SString(""), 1);
    if (!VFoundation::VXMLFile::LoadFromText(m_chunk.data(), m_chunk.size(), root)) return 0;
    m_serializeDataState.Initialize(ChunkPath(), false, true);
    if (!IsRestorableWholeState(root)) return 0;

    // The restore holds the audio side like any other holder.
    while (!TryTakeHoldToken()) std::this_thread::yield();
    while (!TryLockSynth()) std::this_thread::yield();
    SetSynthThreadLocked(true);
    const bool restored = RestoreWholeState(root, true, true);
    SetSynthThreadLocked(false);
    UnlockSynth();
    GiveBackHoldToken();
    m_chunkHoldsState = restored;
    if (restored) GiveBackFreedMemory();
    return restored ? byteSize : 0;
}

// --- the tree

void Torva::SerializeToData(SerializationNode& node)
{
    const ESerializationMode store = ISerializable::kSerializeStore;
    node.SetVersion(kWholeStateVersion);
    if (m_audioFileManager) node.AddChildNode(SString("FileManager"), m_audioFileManager);
    if (m_masterChannel) SerializeBus(node, "MasterChannel", SString("MasterChannel"), *m_masterChannel, store);
    if (m_bindingMap) node.AddChildNode(SString("Bindings"), *m_bindingMap);
    node.SerializeChild(SString("Scenes"), m_sceneManager, store);
    node.SerializeChild(SString("Song"), m_songSequencer, store);
    node.SerializeChild(SString("TimeInfo"), m_timeInfo, store);
    if (m_sampler) node.SerializeChild(SString("Sampler"), *m_sampler, store);
    node.SerializeChild(SString("Metronome"), m_metronome, store);

    node.SetAttribute(SString("SendMIDINotes"), m_sendMIDINotes.load());
    node.SetAttribute(SString("SendMIDICCs"), m_sendMIDICCs.load());
    node.SetAttribute(SString("CurrentEngine"), static_cast<int32_t>(GetCurrentEngineIndex()));
    node.SetAttribute(SString("PreviewVolume"), m_previewOutputVolume);
    node.SetAttribute(SString("PreviewOutput"),
                      AudioOutputs::GetNameOfOutputLocation(
                          static_cast<AudioOutputs::EAudioOutputs>(m_previewOutputLocation), false));
    for (int i = 0; i < kNumEngines; ++i)
        if (m_engines[i]) node.AddChildNode(Indexed("Engine%d", i), m_engines[i].get());
    SerializeQuellixHost(node, store);
    for (int i = 0; i < kNumMacros; ++i)
    {
        node.SetAttribute(Indexed("Macro%d", i), m_macroValues[i], 0.0f);
        node.SetAttribute(Indexed("Macro%dName", i), m_macroNames[i], DefaultMacroName(i).CString());
    }
    for (int i = 0; i < kNumGlobalAux; ++i)
        if (m_globalAux[i]) SerializeBus(node, "GlobalAux", Indexed("GlobalAux%d", i), *m_globalAux[i], store);
}

// A restored binding that arms the sampler may fire on the next block: the
// first sample blocks are backed here, off the audio thread, as every other
// road that brings one does (the port's post hook).
void Torva::BackSampleBlocksForRestoredBindings()
{
    if (!m_bindingMap || !m_memoryManager || m_memoryManager->SampleBlocksBacked()) return;
    const auto arms = [](const BindingMap::BindingVector& bindings) {
        for (const BindingMap::BindingRef& binding : bindings)
            if (binding && Sampler::CanArm(*binding)) return true;
        return false;
    };
    bool found = false;
    for (unsigned c = 0; c < BindingMap::kNumChannels && !found; ++c)
        for (unsigned k = 0; k < BindingMap::kNumControllers && !found; ++k)
            found = arms(m_bindingMap->GetMIDICCBindings(c, k));
    for (unsigned i = 0; i < BindingMap::kNumHostParameters && !found; ++i)
        found = arms(m_bindingMap->GetHostBindings(i));
    if (found) m_memoryManager->BackSampleBlocks();
}

void Torva::SerializeFromData(SerializationNode& node)
{
    const ESerializationMode restore = ISerializable::kSerializeRestore;
    SetNeedsSave(true);
    m_timeInfo.Reset();
    if (m_audioFileManager) m_audioFileManager->ClearAudioFileRequests();
    ForceClearAllSamples();

    if (m_audioFileManager) node.RestoreChildNode(SString("FileManager"), m_audioFileManager);
    if (m_masterChannel) SerializeBus(node, "MasterChannel", SString("MasterChannel"), *m_masterChannel, restore);
    // Locked bindings outlive a preset load; a missing child leaves them too.
    if (m_bindingMap && !m_bindingMap->IsLocked()) node.RestoreChildNode(SString("Bindings"), *m_bindingMap);
    BackSampleBlocksForRestoredBindings();
    ProcessTransportStopped();
    node.RestoreChildNode(SString("TimeInfo"), m_timeInfo);
    node.RestoreChildNode(SString("Song"), m_songSequencer);
    node.RestoreChildNode(SString("Metronome"), m_metronome);
    // A state without scenes must not keep the previous kit's.
    if (!node.RestoreChildNode(SString("Scenes"), m_sceneManager)) m_sceneManager.Reset();
    if (m_sampler) node.RestoreChildNode(SString("Sampler"), *m_sampler);

    int32_t current = 0;
    if (node.HasAttributeNamed(SString("CurrentEngine")))
    {
        current = node.GetAttribute<int32_t>(SString("CurrentEngine"));
        if (current < 0 || current >= kNumEngines) current = 0;
    }
    m_engineSelection.Store(SelectionPair{current, uint64_t{1} << current});

    if (node.HasAttributeNamed(SString("PreviewVolume")))
    {
        const float volume = node.GetAttribute<float>(SString("PreviewVolume"));
        if (std::isfinite(volume) && volume >= 0.0f) m_previewOutputVolume = volume;
    }
    SString output;
    if (node.GetAttributeAsStringIfExists(SString("PreviewOutput"), output))
        m_previewOutputLocation = AudioOutputs::GetOutputLocationForName(output, false);
    bool flag = true;
    m_sendMIDINotes = !node.GetAttributeIfExists(SString("SendMIDINotes"), flag) || flag;
    flag = true;
    m_sendMIDICCs = !node.GetAttributeIfExists(SString("SendMIDICCs"), flag) || flag;

    for (int i = 0; i < kNumEngines; ++i)
    {
        auto engine = VFoundation::MakeRef<Engine>(static_cast<unsigned>(i), this, &m_songInfo);
        node.RestoreChildNode(Indexed("Engine%d", i), engine.get());
        VFoundation::VObjectRef<Engine> old = std::move(m_engines[i]);
        m_engines[i] = std::move(engine);
        ShowEngine(i);
        // Released here, before the next one is built, so that a restore
        // never holds two sets of engines: every caller holds the audio side
        // (or none runs yet) and the editor mutex, so no block and no tick
        // reads the old one.
        old.reset();
    }
    // The audio side is held: the stretching layers' engines are made before
    // their first note.
    if (m_voiceManager)
    {
        unsigned stretch = 0;
        for (const auto& engine : m_engines)
            if (engine) stretch |= VoiceManager::TimeStretchOptionsOf(*engine);
        m_voiceManager->PrepareTimeStretch(stretch);
    }
    for (const auto& engine : m_engines)
        if (engine) CombLines::PrepareFor(*engine);
    for (int i = 0; i < kNumGlobalAux; ++i)
        if (m_globalAux[i]) SerializeBus(node, "GlobalAux", Indexed("GlobalAux%d", i), *m_globalAux[i], restore);
    for (int i = 0; i < kNumMacros; ++i)
    {
        const SString& text = node.GetAttributeAsString(Indexed("Macro%d", i));
        const float value = text.IsEmpty() ? 0.0f : SerializationNode::ReadFloat(text);
        m_macroValues[i] = std::isfinite(value) ? std::fmin(std::fmax(value, 0.0f), 1.0f) : 0.0f;
        SString name;
        m_macroNames[i] =
            node.GetAttributeAsStringIfExists(Indexed("Macro%dName", i), name) ? name : DefaultMacroName(i);
    }
    SerializeQuellixHost(node, restore);
    for (auto& modulator : m_modulators)
    {
        if (!modulator) continue;
        modulator->TransportStarted(m_timeInfo.GetSongPosition(), static_cast<float>(m_timeInfo.GetTempo()), *this);
        if (!m_timeInfo.IsPlaying()) modulator->TransportStopped();
    }
    if (m_audioFileManager)
    {
        m_audioFileManager->UnloadUnusedFiles();
        m_audioFileManager->StartFileRequestRoutine();
    }
    RecalculateMixerEffectiveMuteStatus();
    PostNoticeToEditor(MessageType::e_updatePresetLoaded, {}, {});
}

void Torva::SerializeQuellixHost(SerializationNode& node, ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        for (int i = 0; i < kNumModulators; ++i)
            if (m_modulators[i] && m_modulators[i]->GetModulationType() != Modulator::kTypeNone)
                node.AddChildNode(Indexed("Modulator%d", i), m_modulators[i].get());
        for (int i = 0; i < kNumQuellixSources; ++i)
        {
            node.SetAttribute(PolarityName(i), m_modPolarity[i].load(std::memory_order_relaxed), true);
        }
        return;
    }
    for (int i = 0; i < kNumModulators; ++i)
    {
        VFoundation::VObjectRef<Modulator> fresh;
        if (node.GetChildWithClassAndInstanceName(SString("Modulator"), Indexed("Modulator%d", i)))
        {
            fresh = VFoundation::MakeRef<Modulator>();
            node.RestoreChildNode(Indexed("Modulator%d", i), fresh.get());
            if (m_songInfo.sampleRate > 0.0f) fresh->SetSampleRate(m_songInfo.sampleRate, m_songInfo.sampleRate, 1);
            // A stored type that names no type is an empty slot.
            if (fresh->GetModulationType() == Modulator::kTypeNone) fresh.reset();
        }
        VFoundation::VObjectRef<Modulator> old = ExchangeShared(m_modulators[i], std::move(fresh));
        if (old) ReturnObjectToPool(old);
    }
    EditNotice::Raise();
    for (int i = 0; i < kNumQuellixSources; ++i)
    {
        bool polarity = true;
        node.GetAttributeIfExists(PolarityName(i), polarity);
        m_modPolarity[i].store(polarity, std::memory_order_relaxed);
        m_modGains[i] = polarity ? 1.0f : 2.0f;
        m_modSubtractors[i] = polarity ? 0.0f : 1.0f;
    }
    ModulationRowsWritten();
}
