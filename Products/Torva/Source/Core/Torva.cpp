#include "Torva.h"

#include "AllocationManager.h"
#include "CStaticTimer.h"
#include "Application.h"
#include "AnalyticsHelper.h"
#include "AudioFileAllocationMessage.h"
#include "AudioOutputs.h"
#include "Clipboard.h"
#include "CombFilter.h"
#include "Convertor.h"
#include "DeallocationMessage.h"
#include "Editor.h"
#include "Engine.h"
#include "Layer.h"
#include "GlobalAux.h"
#include "LifecycleTrace.h"
#include "MasterChannel.h"
#include "MemoryManager.h"
#include "MessageType.h"
#include "Modulator.h"
#include "Options.h"
#include "Paths.h"
#include "PlaybackMessage.h"
#include "REXLoader.h"
#include "ReplaceSongMessage.h"
#include "Sampler.h"
#include "SceneUpdateMessage.h"
#include "StepRecordMessage.h"
#include "StepStorage.h"
#include "UndoAllocator.h"
#include "UndoManager.h"
#include "VException.h"
#include "VFileManager.h"
#include "VHostArchitecture.h"
#include "VLog.h"
#include "VMidiFile.h"
#include "VProcess.h"
#include "VThread.h"
#include "VoiceManager.h"

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <optional>

V_IMPLEMENT_CLASS_RECORD(Torva, SynthBase, "Torva")
V_IMPLEMENT_CLASS_NO_FACTORY(Torva)

bool Torva::ms_hasLoadedREXDLL = false;

namespace {

constexpr size_t kBufferAlignment = 32;
// One drag's worth of the modulation-row messages made with the port; the
// rest of the pool's promise is made as the editor first takes them.
constexpr int32_t kPremadeModulationMessages = 32;
constexpr int32_t kPremadeLoaderMessages = 16;
constexpr int32_t kPremadeSongReplacements = 2;

float* AllocateBuffer(int32_t samples)
{
    const size_t bytes = (sizeof(float) * static_cast<size_t>(std::max(samples, 1)) + kBufferAlignment - 1) /
                         kBufferAlignment * kBufferAlignment;
    auto* buffer = static_cast<float*>(::operator new(bytes, std::align_val_t(kBufferAlignment)));
    std::memset(buffer, 0, bytes);
    return buffer;
}

void FreeBuffer(float*& buffer)
{
    if (buffer) ::operator delete(buffer, std::align_val_t(kBufferAlignment));
    buffer = nullptr;
}

// The buses' pairs behind the host's outputs in the block's channel table:
// they move only with the buffers, so the block copies only the outputs.
void SetBusChannels(float** table, float* const* buffers, int outputs, int buses, int firstBus)
{
    for (int k = 0; k < 2 * buses; ++k) table[outputs + k] = buffers[firstBus + k];
}

} // namespace

void Torva::InitializeClass()
{
    if (!ms_hasLoadedREXDLL)
    {
        ms_hasLoadedREXDLL = true;
        // Host scanners load every plug-in: a missing library is traced, never
        // shown. The first REX load that fails tells the user.
        std::string why;
        if (!REXLoader::Load(&why))
            VFoundation::VLog::Trace("REX library not loaded (%s): %s loops cannot be read\n", why.c_str(),
                                     REXLoader::kExtensions);
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

void Torva::UninitializeClass() {}

Torva::Torva(audioMasterCallback audioMaster)
    : SynthBase(audioMaster, 0, kNumParameters, TheClass()), m_keyboardAccelerator(this),
      m_padSelectionFollowsMIDI(Options::ReadBoolean("PadSelectionFollowsMIDI", true)),
      m_engineSelectionFollowsMIDI(Options::ReadBoolean("EngineSelectionFollowsMIDI", false)),
      m_previewOutputVolume(Convertor::kConvertorGainBase),
      m_sendMIDINotes(Options::ReadBoolean("SendMIDINotes", true)),
      m_sendMIDICCs(Options::ReadBoolean("SendMIDICCs", true))
{
    LifecycleTrace::Record("+Torva");
    m_stepSequencer.SetDelegate(this);
    for (auto& word : m_hostParameterChanged) word.store(0, std::memory_order_relaxed);
    for (int i = 0; i < kNumParameters; ++i) m_hostParameterValues[i].store(0.0f, std::memory_order_relaxed);
    PerformInitialSetup();
    StartEditor();
    {
        // The editor's thread ticks from here on; the rest of the set-up
        // (and its calls to the host) is not interleaved with a tick.
        std::lock_guard<std::recursive_mutex> lock(m_editorMutex);
        LoadDefaultPresets();
        StartupAnalytics();
    }
    m_baseDispatcher = getAeffect()->dispatcher;
    getAeffect()->dispatcher = &Torva::LockedDispatcher;
    if (m_allocationManager) m_allocationManager->StartTicking();
}

intptr_t Torva::LockedDispatcher(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                 float opt)
{
    auto* torva = effect ? static_cast<Torva*>(static_cast<AudioEffectX*>(effect->object)) : nullptr;
    if (!torva) return 0;
    const AEffectDispatcherProc base = torva->m_baseDispatcher;
    // The idle call pumps the process-wide tick, whose clients take each
    // instance's editor mutex inside the pass: it holds only the pass mutex.
    if (opcode == effEditIdle)
    {
        VCtrl::CStaticTimer::PassLock pass;
        return base(effect, opcode, index, value, ptr, opt);
    }
    if (opcode == effProcessEvents || opcode == effSetBypass || opcode == effClose)
        return base(effect, opcode, index, value, ptr, opt);
    try
    {
        // The window's entries touch toolkit objects that a pass on another
        // thread may be using: the pass mutex first, then the editor mutex.
        std::optional<VCtrl::CStaticTimer::PassLock> pass;
        // (Size changes arrive as vendor-specific calls.)
        if (opcode == effEditOpen || opcode == effEditClose || opcode == effEditGetRect || opcode == effVendorSpecific)
            pass.emplace();
        std::lock_guard<std::recursive_mutex> lock(torva->m_editorMutex);
        return base(effect, opcode, index, value, ptr, opt);
    }
    catch (...)
    {
        return 0; // the lock itself failed; the base reports everything else
    }
}

Torva::~Torva()
{
    AnalyticsHelper::ShutdownAnalytics();
    VFoundation::VObject::SetForbiddenObjectCreationThreadID(nullptr);
    VFoundation::VCriticalSection::SetForbiddenObjectCreationThreadID(nullptr);
    // No load job or hub tick may run on into the editor, the managers and the port.
    if (m_allocationManager) m_allocationManager->Shutdown();
    StopEditor();
    PerformShutdown();
    LifecycleTrace::Record("-Torva");
}

void Torva::dispose()
{
    if (m_allocationManager) m_allocationManager->Shutdown();
    StopEditor();
    SynthBase::dispose();
}

// --- set-up

void Torva::PerformInitialSetup()
{
    SetModuleName("Torva2");
    Application::UpdateModulePathsInRegistry();
    m_lastProcessTime = WallClockSeconds();
    m_engineSelection.Store({0, 1});
    VFoundation::VExceptionManager::SetExceptionReportingEnabled(true);
    VFoundation::VException::SetProductName("Torva2");
    VFoundation::VLog::Trace(" Version: %s\n", GetVersionString(true, true).CString());
    SetupVSTAttributes();
    for (int i = 0; i < kNumQuellixSources; ++i)
    {
        m_modPolarity[i] = true;
        m_modGains[i] = 1.0f;
        m_modSubtractors[i] = 0.0f;
        m_modValues[i] = 0.0f;
        m_modHeldValues[i] = 0.0f;
    }
    SetupManagers();
    SetupLogging();
    SetupEngineState();
    UpdateSongInfo();
    ClearAllMeters();
    for (int i = 0; i < kNumTemporaryBuffers; ++i) m_buffers[i] = nullptr;
    for (int i = 0; i < kNumMacros; ++i)
    {
        m_macroValues[i] = 0.0f;
        char name[16];
        std::snprintf(name, sizeof name, "Macro %d", i + 1);
        m_macroNames[i] = name;
    }
    m_modValues[0] = 1.0f;
    for (int i = 1; i <= 4; ++i) m_modValues[i] = 0.0f;
    ModulationRowsWritten();
    // Process-wide: set by the first instance, so instances made on several
    // threads at once do not write it under one another's reads.
    static std::once_flag keyNaming;
    std::call_once(keyNaming, [] {
        VMusic::VMIDIConvert::SetKeyNamingMode(
            static_cast<VMusic::eMIDIKeyNamingMode>(Options::ReadInteger("MIDINumbering", 1)));
    });
    m_voiceManager->UpdateComputedMuteAndSolo(-2, -2, -2);
}

void Torva::SetupVSTAttributes()
{
    setNumInputs(kNumInputs);
    setNumOutputs(kNumOutputs);
    canProcessReplacing();
    programsAreChunks();
    setUniqueID(kUniqueID);
    isSynth();
    m_timeInfo.Initialize();
    m_midiEventStore.reset(new uint8_t[kMidiEventRecords * kMidiEventRecordSize]());
    m_midiOutputRecords.reset(new uint8_t[kMidiEventRecords * kMidiEventRecordSize]());
    m_midiOutputList.reset(new VstEventList<kMidiEventRecords>());
    auto* list = m_midiOutputList.get();
    list->numEvents = 0;
    for (int i = 0; i < kMidiEventRecords; ++i)
        list->events[i] = reinterpret_cast<VstEvent*>(m_midiOutputRecords.get() + i * kMidiEventRecordSize);
    m_midiSendQueue.reset(new uint8_t[kMidiEventRecords * kMidiEventRecordSize]());
    // Every send-queue record starts marked sent.
    for (int i = 0; i < kMidiEventRecords; ++i)
        m_midiSendQueue[i * kMidiEventRecordSize + offsetof(VstMidiEvent, reserved1)] = 'n';
    m_midiSortScratch.reset(new VstMidiEvent[kMidiEventRecords]());
    for (auto& word : m_hostParameterChanged) word.store(0, std::memory_order_relaxed);
    for (int i = 0; i < kNumParameters; ++i) m_hostParameterValues[i].store(0.0f, std::memory_order_relaxed);
}

void Torva::SetupManagers()
{
    m_messagePort = new Port();
    LifecycleTrace::Record("+MessagePort");
    m_audioFileManager = new AudioFileManager(this, this);
    m_audioFileManager->Retain();
    m_memoryManager = new MemoryManager(m_messagePort);
    LifecycleTrace::Record("+MemoryManager");
    m_voiceManager = new VoiceManager();
    m_undoManager = new UndoManager(m_messagePort, this, this);
    m_undoAllocator = new UndoAllocator(m_undoManager, this);
    m_allocationManager =
        new AllocationManager(m_messagePort, m_audioFileManager, m_memoryManager, &m_midiMap, this);
    m_clipboard = new Clipboard();
    m_bindingMap = new BindingMap(m_messagePort, kNumParameters, this, this);
    m_bindingMap->Retain();

    // Taken by loads and previews only (never the audio thread, which hands
    // them back): a few made now, the rest as they are first taken, as are
    // the song editor's replacements below.
    m_messagePort->RegisterMessageOfType(AudioFileAllocationMessage::TheClass(), 128, kPremadeLoaderMessages);
    m_memoryManager->RegisterWithPort();
    m_messagePort->RegisterMessageOfType(StepRecordMessage::TheClass(), 128);
    m_messagePort->RegisterMessageOfType(PlaybackMessage::TheClass(), 128);
    m_messagePort->RegisterMessageOfType(ReplaceSongMessage::TheClass(), 8, kPremadeSongReplacements);
    // An all-scenes undo entry holds 96 while it stays in the history: room
    // for every entry the default depth keeps, plus one being built. Only the
    // editor side and loads take them, so one entry's worth is made now and
    // the rest as the history fills.
    m_messagePort->RegisterMessageOfType(SceneUpdateMessage::TheClass(),
                                         static_cast<int>(SceneManager::kNumScenes) *
                                             (UndoManager::kDefaultMaxUndoSteps + 2),
                                         static_cast<int>(SceneManager::kNumScenes));
    // Modulation-row edits and their undo copies: taken by the editor side
    // alone (no binding's prototype is of this class), so its messages are
    // made as they are first taken. The audio thread only hands them back.
    m_messagePort->RegisterMessageOfType(VMessaging::TMessage<1, 4>::TheClass(), -1, kPremadeModulationMessages);
    // Effect-parameter edits: the editor side takes them, and the audio
    // thread only through a binding whose prototype is one. Every road that
    // brings such a binding to the audio side makes the pool whole first
    // (BindingMap::MakePoolsReadyFor, here for every post), so it too is made
    // as it is first needed.
    m_messagePort->RegisterMessageOfType(VMessaging::TMessage<4, 4>::TheClass(), -1, kPremadeModulationMessages);
    // The first sample blocks are backed on the road that can arm the
    // sampler: the audio thread records into them as soon as it is armed.
    // The audio thread's own posts only fire bindings that came by such a road.
    m_messagePort->SetSynthPostHook(
        [](void* context, Port& port, const VMessaging::Message& message) noexcept {
            BindingMap::MakePoolsReadyFor(port, message);
            MemoryManager* memory = static_cast<Torva*>(context)->m_memoryManager;
            if (memory && !memory->SampleBlocksBacked() && Sampler::CanArm(message) &&
                !port.unloggedThreads.Contains(VFoundation::VThread::GetCurrentThreadID()))
                memory->BackSampleBlocks();
        },
        this);

    VMessaging::HandlerMap& synth = m_messagePort->SynthHandlers();
    m_messagePort->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), this, synth);
    m_messagePort->RegisterHandler(VMessaging::TMessage<1, 4>::TheClass(), this, synth);
    m_messagePort->RegisterHandler(VMessaging::TMessage<4, 4>::TheClass(), this, synth);
    m_messagePort->RegisterHandler(AudioFileAllocationMessage::TheClass(), this, synth);
    m_messagePort->RegisterHandler(StepRecordMessage::TheClass(), this, synth);
    m_messagePort->RegisterHandler(ReplaceSongMessage::TheClass(), this, synth);
    m_messagePort->RegisterHandler(SceneUpdateMessage::TheClass(), this, synth);
    // The memory manager's registration above made it the DeallocationMessage
    // handler on the editor side.
    m_messagePort->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), m_allocationManager,
                                   m_messagePort->EditorHandlers());

    m_audioFileManager->SetMessagePort(m_messagePort);
    m_voiceManager->InitializeVoices();
    m_voiceManager->SetVoiceDelegate(this);
    m_voiceManager->UpdateTemporaryBuffers();
    m_sampler = new Sampler();
    m_sampler->Retain();
    m_sampler->SetTorva(this);
    m_sceneManager.SetTorva(this);
    m_songSequencer.SetTorva(this);
    SetupMetronome();
    SetupStreamSetter();
}

void Torva::SetupStreamSetter()
{
    const int32_t block = getBlockSize() > 0 ? getBlockSize() : 128;
    const float rate = getSampleRate() > 0.0f ? getSampleRate() : 44100.0f;
    m_songInfoSetter.SetSongInfo(&m_songInfo);
    m_songInfoSetter.Initialize(1, 1, block, 384000.0f);
    m_songInfoSetter.SetOversample(1);
    m_songInfoSetter.SetSampleRate(rate);
    m_songInfoSetter.SetBlockLengthMax(block);
    m_songInfoSetter.SetBlockLength(block);
    m_songInfoSetter.SetBpm(static_cast<float>(m_timeInfo.GetTempo()));
    m_songInfoSetter.SetTimeSig(static_cast<int>(m_timeInfo.GetNumerator()),
                                static_cast<int>(m_timeInfo.GetDenominator()));
    m_songInfoSetter.SetVoiceCount(1);
    m_songInfoSetter.SetTune(440.0f);
    m_songMetreKnown = false;
}

void Torva::SetupEngineState()
{
    m_masterChannel = VFoundation::MakeRef<MasterChannel>(&m_songInfo);
    for (int i = 0; i < kNumGlobalAux; ++i)
    {
        m_globalAux[i] = VFoundation::MakeRef<GlobalAux>(&m_songInfo);
        FreeBuffer(m_buffers[21 + 2 * i]);
        FreeBuffer(m_buffers[22 + 2 * i]);
        m_globalAux[i]->SetAuxIndex(i);
    }
    Engine::SharedSwingListing swingListing;
    for (int i = 0; i < kNumEngines; ++i)
    {
        m_engines[i] = VFoundation::MakeRef<Engine>(static_cast<unsigned>(i), this, &m_songInfo);
        ShowEngine(i);
        LifecycleTrace::Record("+Engine");
    }
    RecalculateMixerEffectiveMuteStatus();
    m_engineSelection.Store({0, 1});
}

void Torva::SetupMetronome()
{
    m_metronome.SetVoiceManager(m_voiceManager, this);
    std::string base = Paths::GetMetronomesPath().CString();
    if (!base.empty() && base.back() != '/') base += '/';
    std::string folder = base + Options::ReadString("MetronomeSound", "Default").CString();
    if (!VFoundation::VFileManager::DirectoryExistsAtPath(folder))
    {
        VFoundation::VLog::Trace("Error, no metronome available on user path %s\n", folder.c_str());
        folder = base + "Default";
        if (!VFoundation::VFileManager::DirectoryExistsAtPath(folder))
        {
            VFoundation::VLog::Trace("Error, no metronome available on path %s\n", folder.c_str());
            return;
        }
    }
    if (folder.back() != '/') folder += '/';
    VFoundation::VObjectRef<AudioFile> bar = m_audioFileManager->LoadSample(folder + "Bar.wav", false, false);
    VFoundation::VObjectRef<AudioFile> beat = m_audioFileManager->LoadSample(folder + "Beat.wav", false, false);
    m_voiceManager->SetMetronomeSamples(std::move(bar), std::move(beat));
}

void Torva::InitializeTemporaryBuffers()
{
    DeleteScratchBuffers();
    const int32_t n = 2 * std::max(getBlockSize(), 0);
    m_bufferLength = n;
    m_buffersZeroFrames = 0;
    m_masterWorkZeroFrames = 0;
    for (int i = 0; i < kNumBuffers; ++i)
    {
        FreeBuffer(m_buffers[i]);
        m_buffers[i] = AllocateBuffer(n);
    }
    SetBusChannels(m_channelTable, m_buffers, kNumOutputs, kNumGlobalAux, kNumTemporaryBuffers);
    if (m_voiceManager) m_voiceManager->UpdateTemporaryBuffers();
}

void Torva::DeleteScratchBuffers()
{
    for (float*& buffer : m_buffers) FreeBuffer(buffer);
    SetBusChannels(m_channelTable, m_buffers, kNumOutputs, kNumGlobalAux, kNumTemporaryBuffers);
    m_bufferLength = 0;
    m_buffersZeroFrames = 0;
    m_masterWorkZeroFrames = 0;
    if (m_voiceManager) m_voiceManager->UpdateTemporaryBuffers();
}

float* Torva::GetBuffer(int index) const
{
    return index >= 0 && index < kNumBuffers ? m_buffers[index] : nullptr;
}

void Torva::LoadDefaultPresets()
{
    const VFoundation::SString path = Paths::GetDefaultPresetPath();
    if (!VFoundation::VFileManager::FileExistsAtPath(path)) return;
    Serialize(path, true, true);
    if (m_modified)
    {
        m_modified = false;
        m_saveNoticePending = true;
    }
}

void Torva::StartEditor()
{
    m_keyboardAccelerator.SetSaveMenusEnableState(true);
    // The editor side exists from now on (its tick runs with no window), so
    // notices and hand-backs may travel to it. Before any audio thread runs.
    if (m_messagePort) m_messagePort->editorMessagingEnabled = true;
    auto* editor = new Editor(this); // attaches itself
    editor->Retain();
    editor->SetMemoryManager(m_memoryManager);
    editor->SetAudioFileManager(m_audioFileManager);
}

void Torva::StopEditor()
{
    Editor* editor = GetEditor();
    if (!editor) return;
    VFoundation::VObjectRef<Editor> held(editor);
    editor->ShutdownEditor();
    editor->Release();
    // A pass on another instance's housekeeping thread may still be ticking
    // our controls (a scroll bar's fade walks up to the root): the editor and
    // its tree go only under the pass mutex, once that pass is over.
    VCtrl::CStaticTimer::PassLock pass;
    setEditor(nullptr);
    held.reset();
}

Editor* Torva::GetEditor() const
{
    return dynamic_cast<Editor*>(getEditor());
}

ILearningController* Torva::GetLearningController() noexcept
{
    Editor* editor = GetEditor();
    return editor ? editor->GetLearningController() : nullptr;
}

void Torva::StartupAnalytics()
{
    const VFoundation::SString version = GetVersionString(true, true);
    AnalyticsHelper::StartupAnalytics(version);
    AnalyticsHelper::SubmitHit("instance.create.appversion", version, -1);
    char text[256] = {};
    getHostProductString(text);
    AnalyticsHelper::SubmitHit("instance.create.host.name", text, -1);
    std::snprintf(text, sizeof text, "%d", getHostVendorVersion());
    AnalyticsHelper::SubmitHit("instance.create.host.version", text, -1);
    std::memset(text, 0, sizeof text);
    getHostVendorString(text);
    AnalyticsHelper::SubmitHit("instance.create.host.vendor", text, -1);
    AnalyticsHelper::SubmitHit("instance.create.new.os",
                               VFoundation::VHostArchitecture::OperatingSystemName(false).CString(), -1);
    AnalyticsHelper::SubmitHit("instance.create.new.lang", VFoundation::VHostArchitecture::GetSystemLanguage(), -1);
}

void Torva::StartupJobServerIfNeeded(VFoundation::VObjectRef<VFoundation::VJobServer>& server, const char* name,
                                     unsigned queueSize, int32_t priority)
{
    if (server) return;
    char fullName[256];
    std::snprintf(fullName, sizeof fullName, "%s.%d", name, VFoundation::VProcess::GetProcessID());
    server = VFoundation::MakeRef<VFoundation::VJobServer>(fullName, queueSize, 1u);
    server->SetPriority(static_cast<VFoundation::VThread::ePriority>(priority));
    server->StartServer();
}

// --- shut-down

void Torva::PerformShutdown()
{
    m_voiceManager->KillAllVoices();
    DeleteScratchBuffers();
    m_midiOutputList.reset();
    m_midiOutputRecords.reset();
    m_midiEventStore.reset();
    m_midiSendQueue.reset();
    ForceClearAllSamples();
    m_metronome.SetVoiceManager(nullptr, nullptr);

    delete m_clipboard;
    m_clipboard = nullptr;
    m_bindingMap->Release();
    m_bindingMap = nullptr;
    delete m_voiceManager;
    m_voiceManager = nullptr;
    delete m_undoAllocator;
    m_undoAllocator = nullptr;
    delete m_undoManager;
    m_undoManager = nullptr;
    m_sampler->Release();
    m_sampler = nullptr;

    m_messagePort->FlushEditorMessagesToSpecificHandler(m_memoryManager);
    ShutdownLogging();
    delete m_messagePort;
    m_messagePort = nullptr;
    LifecycleTrace::Record("-MessagePort");

    m_audioFileManager->SetMessagePort(nullptr);
    m_allocationManager->SetMessagePort(nullptr);
    delete m_allocationManager;
    m_allocationManager = nullptr;
    m_audioFileManager->Release();
    m_audioFileManager = nullptr;

    m_memoryManager->CleanMemory();
    LifecycleTrace::Record("MemoryManager::CleanMemory");
    delete m_memoryManager;
    m_memoryManager = nullptr;
    LifecycleTrace::Record("-MemoryManager");
}

// --- the editor side

void Torva::RunWatchdogTimer()
{
    const int count = m_watchdogTickCount.fetch_add(1, std::memory_order_relaxed);
    if (count < kWatchdogTicks) return;
    m_watchdogTickCount.store(0, std::memory_order_relaxed);
    RunFallbackDrain();
}

void Torva::RunFallbackDrain() noexcept
{
    // The synth lock keeps this drain off a block that starts meanwhile (that
    // block then goes silent); a block running now drains the queue itself.
    if (!TryLockSynth()) return;
    ProcessMessages(); // nothing while a holder plays the audio side
    // No block clears the engines' peaks while none runs.
    if (m_engineLevelsClearRequested.load(std::memory_order_relaxed) && !IsAudioSideHeld()) ClearEngineLevels();
    UnlockSynth();
}

void Torva::RunEditorTick()
{
    std::lock_guard<std::recursive_mutex> lock(m_editorMutex);
    if (!m_memoryManager || !m_messagePort) return;
    m_memoryManager->CleanMemory();
    ProcessEditorSide();
    m_memoryManager->DoPoolAllocation(m_sampler && m_sampler->GetState() != Sampler::kIdle);
    RunEditorAfterMessages();
    ClearAllMeters();
}

void Torva::ProcessEditorSide()
{
    std::lock_guard<std::recursive_mutex> lock(m_editorMutex);
    if (!m_messagePort) return;
    // The exchange library's notices arrive on foreign threads as flags;
    // what the sampler posts for them goes out in this same tick.
    if (m_sampler) m_sampler->TakePendingCallbacks();
    m_messagePort->ProcessEditorMessages();
    SendSaveNotification();
}

void Torva::RunEditorAfterMessages()
{
    std::lock_guard<std::recursive_mutex> lock(m_editorMutex);
    if (!m_messagePort) return;
    // Engines for a layer the audio side switched to stretching.
    if (m_voiceManager) m_voiceManager->PrepareRequestedTimeStretch();
    // Comb lines for a layer the audio side switched to the comb.
    CombFilter::BackRequestedLines();
    m_messagePort->ReleaseDisposedMessages();
    RunWatchdogTimer();
    ReportDroppedMIDIOut();
    REXLoader::ShowPendingAlert();
}

void Torva::ProcessMessages() noexcept
{
    if (!m_messagePort) return;
    // While a holder has the audio side only its own thread drains, and a
    // drain that just handed it over stops there. The holder's drain stops
    // right after its unlock, before the audio thread runs again.
    const auto mayDrain = [this]() noexcept {
        return !IsAudioSideHeld() ||
               (m_holderThread.load(std::memory_order_acquire) == VFoundation::VThread::GetCurrentThreadID() &&
                IsSynthThreadLocked());
    };
    if (!mayDrain()) return;
    // A step write the pool could not hold (here or in the last block) is
    // told to the musician once.
    const auto reportRefusals = [this]() noexcept {
        if (StepStorage::TakeUnreportedRefusals())
            m_messagePort->PostGlobalMessageToEditor(MessageType::e_displayErrorMessage, {StepStorage::kRefusedEditError});
    };
    // Most drains find nothing; the handled count still moves as a drain's.
    if (m_messagePort->MarkSynthHandledIfEmpty())
    {
        reportRefusals();
        return;
    }
    // Out of line, so the drains that find nothing save no registers for it.
    [this, &mayDrain]() __attribute__((noinline)) {
        // Whichever thread drains, the handlers' step writes draw on the pool only.
        const StepStorage::AudioThreadScope audioThread;
        m_messagePort->SetSynthSideProcessing(true);
        m_messagePort->ProcessSynthMessagesWhile(mayDrain);
        m_messagePort->SetSynthSideProcessing(false);
    }();
    reportRefusals();
}

void Torva::PostMessageToSynthImmediate(uint32_t type, int32_t index0, int32_t index1, int32_t index2,
                                        int32_t index3, int32_t index4, int32_t index5,
                                        const VFoundation::SValue& value0, const VFoundation::SValue& value1,
                                        const VFoundation::SValue& value2) noexcept
{
    // A handler may post again: each nesting level has its own message, made
    // once, so the audio thread builds no counted objects here; deeper levels
    // build theirs on the stack.
    const int depth = m_immediateDepth++;
    std::optional<VMessaging::TMessage<6, 3>> deeper;
    if (depth >= kImmediateLevels) deeper.emplace();
    VMessaging::TMessage<6, 3>& message = deeper ? *deeper : m_immediateMessages[depth];
    message.SetMessageType(type);
    const int32_t indices[] = {index0, index1, index2, index3, index4, index5};
    for (unsigned long i = 0; i < 6; ++i) message.SetMessageIndex(i, indices[i]);
    // Assigned in place: no value object is made on the way.
    message.GetMessageValue(0) = value0;
    message.GetMessageValue(1) = value1;
    message.GetMessageValue(2) = value2;
    HandleMessage(&message);
    --m_immediateDepth;
}

bool Torva::ReturnVObjectToPool(VFoundation::VObjectRef<VFoundation::VObject>& object) noexcept
{
    if (m_memoryManager) return m_memoryManager->ReturnVObjectToPool(object);
    object.reset();
    return false;
}

void Torva::DeleteLayer(VFoundation::VObjectRef<Layer>& layer) noexcept
{
    IMemoryManagerDelegate::DeleteLayer(layer);
}

void Torva::VoiceDidStart(TorvaVoice* voice) noexcept
{
    if (m_voiceManager) m_voiceManager->VoiceDidStart(voice);
}

double Torva::GetCurrentEngineAndPadVoicePlaybackPosition(int pad, int layer, void*& buffer) const noexcept
{
    return m_voiceManager ? m_voiceManager->GetCurrentEngineAndPadVoicePlaybackPosition(pad, layer, buffer) : 0.0;
}

double Torva::GetPreviewVoicePlaybackPosition(void*& buffer) const noexcept
{
    return m_voiceManager ? m_voiceManager->GetPreviewVoicePlaybackPosition(buffer) : 0.0;
}

int Torva::GetNumberOfVoicesPlayingLayer(int engine, int pad, int layer) const noexcept
{
    return m_voiceManager ? m_voiceManager->GetNumberOfVoicesPlayingLayer(engine, pad, layer) : 0;
}

VFoundation::VObjectRef<AudioFile> Torva::GetPreviewAudioFile() const noexcept
{
    return m_voiceManager ? m_voiceManager->GetPreviewAudioFile() : VFoundation::VObjectRef<AudioFile>();
}

// --- accessors

Engine* Torva::GetEngine(int index) const noexcept
{
    return index >= 0 && index < kNumEngines ? m_shownEngines[index].load(std::memory_order_acquire) : nullptr;
}

void Torva::ShowEngine(int index) noexcept
{
    m_shownEngines[index].store(m_engines[index].get(), std::memory_order_release);
}

GlobalAux* Torva::GetGlobalAux(int index) const noexcept
{
    return index >= 0 && index < kNumGlobalAux ? m_globalAux[index].get() : nullptr;
}

MasterChannel* Torva::GetMasterChannel() const noexcept
{
    return m_masterChannel.get();
}

const VFoundation::SString& Torva::GetMacroName(int index) const
{
    static const VFoundation::SString empty;
    return index >= 0 && index < kNumMacros ? m_macroNames[index] : empty;
}

bool Torva::IsHostParameterChanged(int index) const noexcept
{
    return index >= 0 && index < kNumParameters &&
           (m_hostParameterChanged[index / 64].load(std::memory_order_acquire) >> (index % 64) & 1u) != 0;
}

float Torva::GetHostParameterValue(int index) const noexcept
{
    return index >= 0 && index < kNumParameters ? m_hostParameterValues[index].load(std::memory_order_relaxed)
                                                : 0.0f;
}
