#include "Editor.h"
#include "Browser.h"
#include "BrowserController.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlEvent.h"
#include "CtrlPanel.h"
#include "CtrlStyle.h"
#include "CtrlTabPanel.h"
#include "EditorPads.h"
#include "EditorScenePanel.h"
#include "EditorSongPanel.h"
#include "LayerMixerPanel.h"
#include "MIDIMapPanel.h"
#include "MixerPanel.h"
#include "PadInspector.h"
#include "PadMixerPanel.h"
#include "PatternPanel.h"
#include "QuellixButtonPanel.h"
#include "QuellixPanel.h"
#include "SlicePanel.h"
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
    , m_controls(std::make_unique<Controls>())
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
    RootControl* root = GetRoot();
    if (root && m_torva && !m_controlsCreated && !m_shutDown)
    {
        if (!CreateControls(*root) && !m_headerBar->GetParent())
            m_headerBar->Init(0, {0, 0, root->Width(), 40}, root); // no skin: the header alone
        m_controlsCreated = true;
    }
    if (m_registered || !m_torva) return;
    Torva::Port* port = m_torva->GetMessagePort();
    if (!port) return;
    port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), this, port->EditorHandlers());
    if (AllocationManager* allocation = m_torva->GetAllocationManager()) allocation->SetPathDelegate(m_headerBar.get());
    m_registered = true;
}

bool Editor::CreateControls(RootControl& root)
{
    using VFoundation::SString;
    Controls& c = *m_controls;
    IEditorDelegate* delegate = m_torva;
    root.RemoveAllChildren();
    root.SetDelegate(delegate);
    root.SetTorva(m_torva);
    SString skin = Paths::GetResourcePath();
    skin.AppendPathComponent(SString("RootSkin.skin"));
    // The skin's one top panel holds the window's layout.
    auto content = VCtrl::CtrlPanel::NewTyped();
    if (!content->InitializeSkinFromXMLDefinitionFileNamed(skin, false, false, false, false)) return false;
    content->Init(0, content->GetRect(), &root);
    content->SetBoundsResizeMode(3);

    if (VFoundation::VObjectRef<HeaderBar> header; root.Connect(header, SString("Header"), 0, nullptr) && header)
    {
        m_headerBar = header;
        m_headerBar->SetDelegate(delegate);
    }
    c.browserController = BrowserController::NewTyped();
    c.browserController->SetDelegate(delegate);
    c.browserController->SetAudioFileManager(m_audioFiles.load());
    c.browserController->SetMessagePort(m_torva->GetMessagePort());
    c.browserController->SetAllocationManager(m_torva->GetAllocationManager());
    c.browser = Browser::NewTyped();
    c.browser->SetController(c.browserController.get());
    c.browser->SetDelegate(delegate);
    c.browser->SetName(SString("BROWSER"));
    c.browser->SetDisplayName(SString("BROWSER"));
    c.browser->SetBoundsResizeMode(3);

    root.Connect(c.utilityPanel, SString("UtilityPanel"), 0, nullptr);
    root.Connect(c.utilityTabPanel, SString("UtilityTabPanel"), 0, nullptr);
    root.Connect(c.utilityTabButtons, SString("UtilityTabButtonGroup"),
                 [this](const VCtrl::CtrlEvent&) {
                     if (m_controls->utilityTabButtons) ShowUtilityPage(m_controls->utilityTabButtons->IntValue());
                 },
                 0);
    if (VFoundation::VObjectRef<QuellixButtonPanel> select; root.Connect(select, SString("QuellixSelectPanel"), 0, nullptr))
        select->SetDelegate(delegate);
    c.quellixPanel = QuellixPanel::NewTyped();
    c.quellixPanel->SetName(SString("QUELLIX"));
    c.quellixPanel->SetDelegate(delegate);
    if (c.utilityTabPanel)
    {
        const VCtrl::TRect<int> page(0, 0, c.utilityTabPanel->Width(), c.utilityTabPanel->Height());
        for (VCtrl::Ctrl* panel : {static_cast<VCtrl::Ctrl*>(c.browser.get()), static_cast<VCtrl::Ctrl*>(c.quellixPanel.get())})
        {
            panel->SetRect(page);
            c.utilityTabPanel->AddPanel(panel);
        }
    }
    if (c.utilityTabButtons)
    {
        c.utilityTabButtons->UpdateChildRects();
        c.utilityTabButtons->SetButtonStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("TabButtonStyle")));
    }

    c.mixerPanel = MixerPanel::NewTyped();
    c.padMixerPanel = PadMixerPanel::NewTyped();
    c.layerMixerPanel = LayerMixerPanel::NewTyped();
    const std::pair<VCtrl::CtrlPanel*, const char*> mixers[] = {
        {c.mixerPanel.get(), "MIXER"}, {c.padMixerPanel.get(), "PAD MIX"}, {c.layerMixerPanel.get(), "LAYER MIX"}};
    for (const auto& [panel, name] : mixers)
    {
        panel->SetBoundsResizeMode(3);
        panel->SetName(SString(name));
        dynamic_cast<EditorDelegateUser*>(panel)->SetDelegate(delegate);
    }
    if (root.Connect(c.padInspector, SString("PadInspector"), 0, nullptr))
    {
        c.padInspector->SetName(SString("PAD/LAYERS"));
        c.padInspector->SetDelegate(delegate);
        root.AddKeyEventControl(c.padInspector.get());
    }
    root.Connect(c.editorPanel, SString("EditorPanel"), 0, nullptr);
    root.Connect(c.editorTabPanel, SString("EditorTabPanel"), 0, nullptr);
    root.Connect(c.editorTabButtons, SString("EditorTabButtons"),
                 [this](const VCtrl::CtrlEvent&) {
                     if (m_controls->editorTabButtons) ShowEditorPage(m_controls->editorTabButtons->IntValue());
                 },
                 0);
    if (root.Connect(c.padsPanel, SString("PadsPanel"), 0, nullptr))
    {
        c.padsPanel->SetDelegate(delegate);
        c.padsPanel->SetBrowserDelegate(c.browserController.get());
        c.padsPanel->SetWaveDisplay(c.padInspector ? c.padInspector->GetLayerWaveDisplay() : nullptr);
    }
    c.patternPanel = PatternPanel::NewTyped();
    c.patternPanel->SetDelegate(delegate);
    c.scenePanel = EditorScenePanel::NewTyped();
    c.scenePanel->SetDelegate(delegate);
    c.scenePanel->SetEditorDelegate(delegate);
    c.scenePanel->SetSceneEditorDelegate(m_torva->GetSceneEditorDelegate());
    c.songPanel = EditorSongPanel::NewTyped();
    c.songPanel->SetDelegate(delegate);
    c.songPanel->SetSongEditorDelegate(m_torva->GetSongEditorDelegate());
    c.songPanel->m_memoryManagerDelegate = m_torva;
    c.mappingPanel = MIDIMapPanel::NewTyped();
    c.mappingPanel->SetDelegate(delegate);
    if (c.editorTabPanel)
    {
        const VCtrl::TRect<int> page(0, 0, c.editorTabPanel->Width(), c.editorTabPanel->Height());
        for (VCtrl::Ctrl* panel : EditorPages())
        {
            panel->SetRect(page);
            c.editorTabPanel->AddPanel(panel);
        }
    }
    root.Connect(c.mainPanel, SString("MainPanel"), 0, nullptr);
    c.slicePanel = SlicePanel::NewTyped();
    c.slicePanel->SetDelegate(delegate);
    c.slicePanel->SetBrowserDelegate(c.browserController.get());
    c.slicePanel->SetAllocationManager(m_torva->GetAllocationManager());
    c.slicePanel->SetRect({0, 0, 820, 395});
    c.browserController->NavigateToLastRegistryLocation();
    if (ILearningController* learning = m_torva->GetLearningController())
        for (VCtrl::CtrlButtonGroup* group : {c.utilityTabButtons.get(), c.editorTabButtons.get()})
            if (group)
                for (const auto& button : group->GetButtons()) learning->AddLearnableControl(button.get(), this, false);
    return true;
}

std::array<VCtrl::Ctrl*, 7> Editor::EditorPages() const
{
    const Controls& c = *m_controls;
    return {c.patternPanel.get(), c.scenePanel.get(),    c.songPanel.get(),   c.layerMixerPanel.get(),
            c.padMixerPanel.get(), c.mixerPanel.get(), c.mappingPanel.get()};
}

void Editor::SwitchEditorPage(int index)
{
    Controls& c = *m_controls;
    if (!c.editorTabPanel) return;
    m_rememberedEditorPage = EditorPages()[static_cast<size_t>(index)];
    c.editorTabPanel->MakePanelVisible(m_rememberedEditorPage);
    if (!c.editorTabButtons) return;
    const auto pages = EditorPages();
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i] && pages[i] == c.editorTabPanel->GetVisiblePanel()) c.editorTabButtons->SetValue(static_cast<int>(i));
}

void Editor::SwitchUtilityPage(int index)
{
    Controls& c = *m_controls;
    if (!c.utilityTabPanel) return;
    VCtrl::Ctrl* const pages[] = {c.browser.get(), c.quellixPanel.get()};
    c.utilityTabPanel->MakePanelVisible(pages[index]);
    if (!c.utilityTabButtons) return;
    for (int i = 0; i < 2; ++i)
        if (pages[i] && pages[i] == c.utilityTabPanel->GetVisiblePanel()) c.utilityTabButtons->SetValue(i);
}

void Editor::ShowEditorPage(int index)
{
    if (m_controls->editorTabPanel && index >= 0) m_controls->editorTabPanel->MakePanelAtIndexVisible(static_cast<unsigned>(index));
}

void Editor::ShowUtilityPage(int index)
{
    if (m_controls->utilityTabPanel && index >= 0) m_controls->utilityTabPanel->MakePanelAtIndexVisible(static_cast<unsigned>(index));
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
    case MessageType::e_switchToPatternPanel: SwitchEditorPage(0); break;
    case MessageType::e_switchToScenesPanel: SwitchEditorPage(1); break;
    case MessageType::e_switchToSongPanel: SwitchEditorPage(2); break;
    case MessageType::e_switchToLayerMixerPanel: SwitchEditorPage(3); break;
    case MessageType::e_switchToPadMixerPanel: SwitchEditorPage(4); break;
    case MessageType::e_switchToMixerPanel: SwitchEditorPage(5); break;
    case MessageType::e_switchToMappingPanel: SwitchEditorPage(6); break;
    case MessageType::e_switchToBrowserPanel: SwitchUtilityPage(0); break;
    case MessageType::e_switchToQuellixPanel: SwitchUtilityPage(1); break;
    case MessageType::e_switchToMixPanel:
    case MessageType::e_switchToSendsPanel:
    case MessageType::e_switchToEffectPanel: break;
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
