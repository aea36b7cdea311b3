#include "Editor.h"
#include "Layer.h"

#include "AllocationManager.h"
#include "AudioFileManager.h"
#include "CStaticTimer.h"
#include "HeaderBar.h"
#include "LifecycleTrace.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "PlatformHooks.h"
#include "RootControl.h"
#include "Torva.h"
#include "VFileManager.h"
#include "VStopWatch.h"

#include <chrono>
#include <cstdio>
#include <cstring>

V_IMPLEMENT_CLASS_RECORD(Editor, SynthEditorBase, "Editor")
V_IMPLEMENT_CLASS_NO_FACTORY(Editor)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(Editor)

namespace {

VFoundation::VObjectRef<VCtrl::CtrlRoot> MakeRoot(Torva* torva)
{
    auto* root = new RootControl(nullptr, {0, 0, Editor::kMinimumWidth, Editor::kMinimumHeight}, false);
    root->SetTorva(torva); // reads the standalone flag from the host's answers
    return VFoundation::VObjectRef<VCtrl::CtrlRoot>(root);
}

double MonotonicSeconds() noexcept
{
    return static_cast<double>(VFoundation::VStopWatch::GetSeedTime()) * 1e-9;
}

} // namespace

constexpr auto kHousekeepingPeriod = std::chrono::microseconds(1000000 / 30);

Editor::Editor(Torva* torva)
    : SynthEditorBase(torva, TheClass(), MakeRoot(torva))
    , m_torva(torva)
    , m_gate(std::make_shared<TickGate>())
    , m_scanClock(&MonotonicSeconds)
    , m_scanStarted(MonotonicSeconds())
    , m_headerBar(new HeaderBar(torva))
{
    m_gate->target = torva;
    m_gate->editor = this;
    m_gate->Start();
    m_housekeeping = std::thread([this] { HousekeepingLoop(); });
    LifecycleTrace::Record("+Editor");
}

Editor::~Editor()
{
    ShutdownEditor();
    LifecycleTrace::Record("-Editor");
}

void Editor::TickGate::Run()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (!target) return;
    ticks.fetch_add(1, std::memory_order_relaxed);
    target->RunEditorTick();
    if (!editor) return;
    editor->ATC_Tick();
    editor->ATC_Tick_After_Messages();
}

void Editor::ATC_Tick()
{
    if (!m_torva) return;
    std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
    if (AudioFileManager* files = m_audioFiles.load()) files->UnloadSingleRefSamples();
}

void Editor::ATC_Tick_After_Messages()
{
    if (!m_torva) return;
    std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
    AudioFileManager* files = m_audioFiles.load();
    if (!files || m_scanClock() - m_scanStarted <= kScanPeriodSeconds) return;
    files->ScanForFileChanges();
    files->UnloadSingleRefSamples();
    m_scanStarted = m_scanClock();
}

void Editor::SetScanClock(Clock clock)
{
    std::unique_lock<std::recursive_mutex> lock;
    if (m_torva) lock = std::unique_lock<std::recursive_mutex>(m_torva->EditorMutex());
    m_scanClock = clock ? clock : &MonotonicSeconds;
    m_scanStarted = m_scanClock();
}

void Editor::HousekeepingLoop()
{
    std::unique_lock<std::mutex> lock(m_housekeepingMutex);
    while (!m_housekeepingStop)
    {
        m_housekeepingWake.wait_for(lock, kHousekeepingPeriod);
        if (m_housekeepingStop) break;
        // The host's idle calls pump while any window of ours is open; one
        // pass serves all instances.
        lock.unlock();
        if (VFoundation::Platform::OpenEditorWindowCount() == 0) VCtrl::CStaticTimer::PumpIfDue();
        m_housekeepingRounds.fetch_add(1, std::memory_order_release);
        lock.lock();
    }
}

void Editor::ShutdownEditor()
{
    if (m_shutDown) return;
    m_shutDown = true;
    LifecycleTrace::Record("Editor::ShutdownEditor");
    {
        std::lock_guard<std::mutex> lock(m_housekeepingMutex);
        m_housekeepingStop = true;
    }
    m_housekeepingWake.notify_all();
    if (m_housekeeping.joinable()) m_housekeeping.join();
    m_gate->Stop(); // waits for a running pass
    {
        std::lock_guard<std::mutex> lock(m_gate->mutex); // waits for a running tick
        m_gate->target = nullptr;
        m_gate->editor = nullptr;
    }
    close();
    if (m_torva && m_registered)
    {
        if (AllocationManager* allocation = m_torva->GetAllocationManager();
            allocation && allocation->GetPathDelegate() == m_headerBar.get())
            allocation->SetPathDelegate(nullptr);
        if (Torva::Port* port = m_torva->GetMessagePort())
            if (auto* list = port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()))
                std::erase(*list, static_cast<VMessaging::IMessageHandler*>(this));
        m_registered = false;
    }
    m_memory = nullptr;
    m_audioFiles = nullptr;
}

void Editor::BuildControls()
{
    if (RootControl* root = GetRoot(); root && m_torva && root->GetDelegate() != m_torva)
    {
        root->SetDelegate(m_torva);
        root->SetTorva(m_torva);
    }
    if (VCtrl::CtrlRoot* root = GetRootControl(); root && m_headerBar && !m_headerBar->GetParent())
        m_headerBar->Init(0, {0, 0, root->Width(), 40}, root);
    if (m_registered || !m_torva) return;
    Torva::Port* port = m_torva->GetMessagePort();
    if (!port) return;
    port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), this, port->EditorHandlers());
    if (AllocationManager* allocation = m_torva->GetAllocationManager()) allocation->SetPathDelegate(m_headerBar.get());
    m_registered = true;
}

void Editor::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    switch (message->GetMessageType())
    {
    case MessageType::e_removeDialog: RemoveDialogControl(); break;
    case MessageType::e_switchToSlicerPanel:
        m_slicerPanelShown = true;
        if (m_torva) m_torva->SetSlicerOpen(true);
        break;
    case MessageType::e_closeSlicingPanel:
        m_slicerPanelShown = false;
        if (m_torva) m_torva->SetSlicerOpen(false);
        break;
    default:
        if (m_headerBar) m_headerBar->HandleMessage(message);
        break;
    }
}

bool Editor::open(void* systemWindow)
{
    const bool opened = SynthEditorBase::open(systemWindow);
    if (!m_shutDown) BuildControls();
    return opened;
}

void Editor::GetMinimumWindowSize(int32_t& width, int32_t& height) const
{
    width = kMinimumWidth;
    height = kMinimumHeight;
}

void Editor::HostWindowWasResized(int32_t width, int32_t height)
{
    if (VCtrl::CtrlRoot* root = GetRootControl()) root->SetRectAndResizeParent(root->X(), root->Y(), width, height);
}

RootControl* Editor::GetRoot() const
{
    return static_cast<RootControl*>(GetRootControl());
}

ILearningController* Editor::GetLearningController() const
{
    return GetRoot();
}

void Editor::GetBindingForControl(VCtrl::Ctrl* /*control*/, VFoundation::VObjectRef<Binding>& binding)
{
    binding = {};
}

VFoundation::SString Editor::GetLastSaveLocation(bool folderOnly)
{
    using VFoundation::SString;
    if (m_lastSaveLocation.IsEmpty())
    {
        m_lastSaveLocation = Options::ReadString(SString(OptionKeys::kOptionKeyLastSavePath), SString());
        if (m_lastSaveLocation.IsEmpty() || !VFoundation::VFileManager::ExistsAtPath(m_lastSaveLocation))
        {
            m_lastSaveLocation = Paths::GetDefaultUserDocumentsFolder();
            if (!Paths::ConstructFolderAsRequired(m_lastSaveLocation))
                std::fprintf(stderr, "%s, Failed to construct user save folder!\n", "ConstructDefaultSaveLocation");
        }
    }
    SString location = m_lastSaveLocation;
    if (folderOnly && location.HasPathExtension()) location.DeleteLastPathComponent();
    return location;
}

void Editor::UpdateLastSaveLocation(const VFoundation::SString& path)
{
    m_lastSaveLocation = path;
    Options::WriteString(VFoundation::SString(OptionKeys::kOptionKeyLastSavePath), path);
}
