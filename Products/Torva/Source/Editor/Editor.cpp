/*
 * Builds the editor's control tree from a skin at the first open, keeps it while the window closes
 * and reopens, and takes it apart once at shutdown. Messages from the instrument's port switch
 * pages, slide the slice page and resize the window, and the header bar gets those not handled
 * here. Periodic work runs in timer passes under the instrument's editor mutex; a thread of the
 * editor's own pumps these while no editor window is open. m_size holds window pixels until the
 * first open and unscaled root units afterwards, so code that reads it must know which applies.
 */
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
#include "AnalyticsHelper.h"
#include "AnimationCurves.h"
#include "Binding.h"
#include "Application.h"
#include "CtrlOptionMenu.h"
#include "CtrlSplitterPanel.h"
#include "CtrlToolTip.h"
#include "CtrlWindowSizer.h"
#include "QuellixBase.h"
#include "VImage.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "VRect.h"
#include "VScreen.h"
#include "AudioFileManager.h"
#include "CStaticTimer.h"
#include "FileDialog.h"
#include "HeaderBar.h"
#include "LifecycleTrace.h"
#include "MemoryManager.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Paths.h"
#include "PlatformHooks.h"
#include "RootControl.h"
#include "Startup.h"
#include "Sampler.h"
#include "Torva.h"
#include "VFileManager.h"
#include "VStopWatch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstring>
#include <strings.h>

V_IMPLEMENT_CLASS_RECORD(Editor, SynthEditorBase, "Editor")
V_IMPLEMENT_CLASS_NO_FACTORY(Editor)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(Editor)

namespace {

using VCtrl::TSize;

// Hosts whose product text holds one of these (case ignored) get no parameter
// announce at the first open and no display refresh on a name change.
const char* const kHostsWithoutParameterRefresh[] = {"Reason"};

VFoundation::VObjectRef<VCtrl::CtrlRoot> MakeRoot(Torva* torva)
{
    // The editor becomes its scaling delegate once built; the default size
    // gives panels made before the first open their room.
    auto* root = new RootControl(nullptr, {0, 0, Editor::kDefaultWidth, Editor::kDefaultHeight}, false);
    root->SetTorva(torva); // reads the standalone flag from the host's answers
    return VFoundation::VObjectRef<VCtrl::CtrlRoot>(root);
}

double MonotonicSeconds() noexcept
{
    // The stopwatch counts nanoseconds: 2,500,000,000 becomes 2.5 seconds.
    return static_cast<double>(VFoundation::VStopWatch::GetSeedTime()) * 1e-9;
}

// "w,h" and nothing else; (0, 0) otherwise.
TSize<int> ParseSize(const VFoundation::SString& text)
{
    // %n stores how many characters were read and does not count towards sscanf's result, so 2
    // means both numbers were found. "800,600" leaves end at 7, on the terminator; "800,600x"
    // leaves it on the x and is refused. Negative numbers do pass, and StartupSize clamps them.
    int width = 0, height = 0, end = 0;
    const char* c = text.CString();
    if (!c || std::sscanf(c, "%d,%d%n", &width, &height, &end) != 2 || c[end] != '\0') return {0, 0};
    return {width, height};
}

void WriteSize(const char* key, int width, int height)
{
    // Two ints of at most 11 characters each, the comma and the terminator need 24 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d", width, height);
    Options::WriteString(VFoundation::SString(key), VFoundation::SString(text));
}

TSize<int> Scaled(const TSize<int>& size, float scale)
{
    // The cast drops the fraction: 1001 at a scale of 1.25 gives 1251. Scaling down and up again
    // can therefore lose a pixel.
    return {static_cast<int>(static_cast<float>(size.width) * scale),
            static_cast<int>(static_cast<float>(size.height) * scale)};
}

int16_t ToERectField(int value)
{
    // ERect fields are 16 bits wide: 40000 becomes 32767 instead of wrapping to a negative number,
    // and a negative size becomes 0.
    return static_cast<int16_t>(std::clamp(value, 0, static_cast<int>(SHRT_MAX)));
}

template <class T>
void CollectDescendants(VCtrl::Ctrl& control, std::vector<T*>& found)
{
    // Goes depth first and also searches below a match. The control the search starts from is not
    // tested itself. The results are plain pointers, good only while the tree keeps those
    // controls.
    for (const auto& child : control.Children())
    {
        if (!child) continue;
        if (auto* match = dynamic_cast<T*>(child.get())) found.push_back(match);
        CollectDescendants(*child, found);
    }
}

template <class T>
std::vector<T*> DescendantsOf(VCtrl::Ctrl* control)
{
    std::vector<T*> found;
    if (control) CollectDescendants(*control, found);
    return found;
}

} // namespace

// Integer division gives 33333 microseconds, about 30 rounds a second.
constexpr auto kHousekeepingPeriod = std::chrono::microseconds(1000000 / 30);

Editor::Editor(Torva* torva)
    : SynthEditorBase(torva, TheClass(), MakeRoot(torva))
    , VCtrl::CAutoTimerCallback(1)
    , m_torva(torva)
    , m_scanClock(&MonotonicSeconds)
    , m_scanStarted(MonotonicSeconds())
    , m_controls(std::make_unique<Controls>())
{
    // From here the root can report scale changes to ScalingFactorChanged. The root itself was
    // made in the base class's initialiser, so GetRoot already works in this body.
    GetRoot()->SetScalingDelegate(this);
    SetKeepsControlsOnClose(true);
    // Needs the root, whose modifier keys it reads, and leaves m_size in window pixels for a
    // getRect that comes before the first open.
    ComputeStartupSize();
    SetNotifierOfCompletion(this);
    // The thread uses the housekeeping mutex, condition and stop flag at once. They have to be
    // initialised by now, and ShutdownEditor has to join the thread before they are destroyed.
    m_housekeeping = std::thread([this] { HousekeepingLoop(); });
    StartTimerCallbacks(); // last: a pass must not find the editor half built
    LifecycleTrace::Record("+Editor");
}

Editor::~Editor()
{
    // Does nothing when the owner has already shut the editor down, since ShutdownEditor runs its
    // body once.
    ShutdownEditor();
    LifecycleTrace::Record("-Editor");
}

void Editor::ATC_Tick()
{
    // Tested before the lock, so a pass that comes after shutdown has begun does not wait for the
    // editor mutex.
    if (!m_torva || m_shutDown.load(std::memory_order_acquire)) return;
    // The mutex is recursive because ATC_Tick_After_Messages, called at the end of this pass,
    // takes it again.
    std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
    m_ticks.fetch_add(1, std::memory_order_relaxed);
    // Loaded once, so the clean-up before the messages and the message processing after it agree
    // on whether there is a memory manager.
    MemoryManager* memory = m_memory.load();
    if (memory)
    {
        Note("CleanMemory");
        memory->CleanMemory();
    }
    if (AudioFileManager* files = m_audioFiles.load())
    {
        Note("UnloadSingleRefSamples");
        files->UnloadSingleRefSamples();
    }
    if (memory)
    {
        Note("ProcessEditorMessages");
        m_torva->ProcessEditorSide();
    }
    // The panels tick after the messages were processed, so they see the state these left behind.
    ATC_Tick_After_Messages();
}

void Editor::ATC_Tick_After_Messages()
{
    if (!m_torva) return;
    std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
    // Before the first open, or without a skin, these panels are null and the pass goes on with
    // the memory and file work.
    const Controls& c = *m_controls;
    if (c.padsPanel || c.songPanel || c.slicePanel) Note("PanelTicks");
    if (c.padsPanel) c.padsPanel->ATC_Tick_After_Messages();
    if (c.songPanel) c.songPanel->ATC_Tick_After_Messages();
    if (c.slicePanel) c.slicePanel->ATC_Tick();
    if (MemoryManager* memory = m_memory.load())
    {
        Note("DoPoolAllocation");
        const Sampler* sampler = m_torva->GetSampler();
        // The flag is true while there is a sampler in any state but idle.
        memory->DoPoolAllocation(sampler && sampler->GetState() != Sampler::kIdle);
        Note("ReleaseDisposedMessages");
        // Comes after the panels' ticks and the pool allocation, and like them runs under the
        // editor mutex taken above.
        m_torva->RunEditorAfterMessages();
    }
    AudioFileManager* files = m_audioFiles.load();
    if (!files) return;
    // The scan has three states: waiting for the period to pass, open with a question, and ended
    // without an answer. ScanEnded handles the answered case, this block the unanswered one.
    if (m_scanInProgress)
    {
        // The stopwatch stands still while a question is open.
        if (files->IsScanOpen()) return;
        // Its question went with the window, unanswered: the period starts again.
        m_scanInProgress = false;
        m_scanStarted = m_scanClock();
    }
    // The comparison is strict, so a scan starts at the first pass after the period has been
    // exceeded, not at the exact moment.
    if (m_scanClock() - m_scanStarted <= kScanPeriodSeconds) return;
    // Inside a host the questions show in the editor's window, on the thread
    // that drives it: none while the window is closed (nobody could answer)
    // nor from a housekeeping pass that overlaps an open.
    RootControl* root = GetRoot();
    // Returning here leaves m_scanStarted as it was. The scan stays due and starts at the first
    // pass that meets the conditions, for example soon after the window opens again.
    if (!VCtrl::FileDialog::OwnsProcess() &&
        (!IsWindowOpen() || !root || std::this_thread::get_id() != m_windowThread.load()))
        return;
    Note("ScanForFileChanges");
    // Set before the call: should the callback run within it, setting the flag afterwards would
    // overwrite the false that ScanEnded wrote.
    m_scanInProgress = true;
    files->ScanForFileChanges(root, [this] { ScanEnded(); });
}

void Editor::ScanEnded()
{
    if (!m_torva) return;
    std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
    // Samples are released before the period restarts, so the time this takes does not count
    // towards the next scan.
    if (AudioFileManager* files = m_audioFiles.load()) files->UnloadSingleRefSamples();
    m_scanStarted = m_scanClock();
    m_scanInProgress = false;
}

void Editor::ATC_Complete()
{
    // The same guards as in ATC_Tick: no meters are cleared once shutdown has begun.
    if (!m_torva || m_shutDown.load(std::memory_order_acquire)) return;
    std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
    Note("ClearAllMeters");
    m_torva->ClearAllMeters();
}

void Editor::SetStepObserver(std::function<void(const char*)> observer)
{
    // Declared empty and filled only when there is an instrument, so the lock, where there is one,
    // lasts to the end of the function. A pass holding the mutex therefore never sees the observer
    // change under it.
    std::unique_lock<std::recursive_mutex> lock;
    if (m_torva) lock = std::unique_lock<std::recursive_mutex>(m_torva->EditorMutex());
    m_stepObserver = std::move(observer);
}

void Editor::SetScanClock(Clock clock)
{
    std::unique_lock<std::recursive_mutex> lock;
    if (m_torva) lock = std::unique_lock<std::recursive_mutex>(m_torva->EditorMutex());
    // A null clock brings back the default. The start time is read again from the new clock,
    // because two clocks may count from different origins and their difference would mean nothing.
    m_scanClock = clock ? clock : &MonotonicSeconds;
    m_scanStarted = m_scanClock();
}

void Editor::HousekeepingLoop()
{
    std::unique_lock<std::mutex> lock(m_housekeepingMutex);
    while (!m_housekeepingStop)
    {
        // wait_for gives up the mutex while it sleeps, which lets ShutdownEditor set the stop
        // flag. A wake without cause just brings the round forward.
        m_housekeepingWake.wait_for(lock, kHousekeepingPeriod);
        if (m_housekeepingStop) break;
        // The host's idle calls pump while any window of ours is open; one
        // pass serves all instances.
        lock.unlock();
        // Runs without the housekeeping mutex: a pass takes editor mutexes and may last, and
        // ShutdownEditor must be able to set the stop flag meanwhile.
        if (VFoundation::Platform::OpenEditorWindowCount() == 0) VCtrl::CStaticTimer::PumpIfDue();
        // Counts rounds, not passes: it also goes up when an open window kept this thread from
        // pumping.
        m_housekeepingRounds.fetch_add(1, std::memory_order_release);
        lock.lock();
    }
}

void Editor::ShutdownEditor()
{
    // The exchange lets one caller through, even when two arrive together. It also turns away
    // ticks, and makes open skip everything but the base class's part, before anything is taken
    // apart.
    if (m_shutDown.exchange(true, std::memory_order_acq_rel)) return;
    ATC_Pause();
    LifecycleTrace::Record("Editor::ShutdownEditor");
    {
        // Setting the flag under the mutex keeps the notification from falling between the loop's
        // test and its wait, which would cost a whole period before the thread ends.
        std::lock_guard<std::mutex> lock(m_housekeepingMutex);
        m_housekeepingStop = true;
    }
    m_housekeepingWake.notify_all();
    // Joined before the pass lock is taken below: the thread may be inside a pass of its own, and
    // waiting for it with that lock held could block both.
    if (m_housekeeping.joinable()) m_housekeeping.join();
    StopTimerCallbacks(); // waits for a running pass
    // Another instance's housekeeping thread may pump a pass that ticks our
    // controls (a scroll bar's fade walks up to the root): no pass runs while
    // the tree comes apart. Nothing here holds an editor mutex, so the order
    // (the pass mutex first) stands.
    const VCtrl::CStaticTimer::PassLock pass;
    // close() takes the pass lock again on this thread, so the lock has to allow nesting.
    close();
    // Their pages hold the root as a plain pointer.
    if (m_headerBar) m_headerBar->ReleaseDeveloperWindows();
    // The learn registry keeps the pad and layer page as the plain delegate
    // of its controls, and the page outlives the tree: its controls leave the
    // registry and the port while both are still there.
    if (m_controls->padInspector) m_controls->padInspector->Detach();
    // Follows the two releases above, because those pages and the inspector still reach into the
    // tree while they let go.
    if (RootControl* root = GetRoot()) root->RemoveAllChildren();
    if (m_torva && m_registered)
    {
        // The path delegate is cleared only while it is still this editor's bar, so one that
        // somebody else has set since stays in place.
        if (AllocationManager* allocation = m_torva->GetAllocationManager();
            allocation && allocation->GetPathDelegate() == m_headerBar.get())
            allocation->SetPathDelegate(nullptr);
        // Undoes the registration in BuildControls. The message class has to be the same in both
        // places, or the port would keep a pointer to a destroyed editor.
        if (Torva::Port* port = m_torva->GetMessagePort())
            if (auto* list = port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()))
                std::erase(*list, static_cast<VMessaging::IMessageHandler*>(this));
        m_registered = false;
    }
    // The root leaves the port with the editor: someone holding it longer
    // must not reach a port the instrument frees.
    if (RootControl* root = GetRoot()) root->DetachFromInstrument();
    // Cleared last, after the timers have stopped and the tree is gone. Code that still asks for
    // them finds null and skips its work.
    m_memory = nullptr;
    m_audioFiles = nullptr;
}

// Has two independent halves, each done once: making the controls, and registering with the port.
// A call that finds no port leaves m_registered false, so a later call can still do the second
// half.
void Editor::BuildControls()
{
    RootControl* root = GetRoot();
    if (root && m_torva && !m_controlsCreated && !m_shutDown)
    {
        const bool skinned = CreateControls(*root);
        // The root skin's bar, else one of the editor's own: made only now,
        // since nothing reaches a bar before the first open.
        if (!m_headerBar) m_headerBar = VFoundation::VObjectRef<HeaderBar>(new HeaderBar(m_torva));
        // A bar that CreateControls connected already has its parent in the skin. One made here
        // gets the root's full width and a height of 40.
        if (!skinned && !m_headerBar->GetParent())
            m_headerBar->Init(0, {0, 0, root->Width(), 40}, root); // no skin: the header alone
        // Set even when no skin was found. open and getRect read this flag as "the first open has
        // happened", which also settles the unit of m_size.
        m_controlsCreated = true;
    }
    if (m_registered || !m_torva) return;
    Torva::Port* port = m_torva->GetMessagePort();
    if (!port) return;
    port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), this, port->EditorHandlers());
    // Comes after the controls are made, so m_headerBar is already the bar that is shown.
    if (AllocationManager* allocation = m_torva->GetAllocationManager()) allocation->SetPathDelegate(m_headerBar.get());
    m_registered = true;
}

// Returns false when the skin can't be read, and the panel references then stay null. The rest of
// the class tests them before use for this reason. On success the panels have been made, connected
// and given their delegates.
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

    // The skin's own bar replaces m_headerBar, and BuildControls then makes no other.
    if (VFoundation::VObjectRef<HeaderBar> header; root.Connect(header, SString("Header"), 0, nullptr) && header)
    {
        m_headerBar = header;
        m_headerBar->SetDelegate(delegate);
    }
    c.browserController = BrowserController::NewTyped();
    // The controller gets its file manager, port and allocation manager before the browser is
    // built on it.
    c.browserController->SetDelegate(delegate);
    c.browserController->SetAudioFileManager(m_audioFiles.load());
    c.browserController->SetMessagePort(m_torva->GetMessagePort());
    c.browserController->SetAllocationManager(m_torva->GetAllocationManager());
    c.browser = VFoundation::MakeRef<Browser>(c.browserController.get());
    c.browser->SetDelegate(delegate);
    c.browser->SetName(SString("BROWSER"));
    c.browser->SetDisplayName(SString("BROWSER"));
    c.browser->SetBoundsResizeMode(3);

    root.Connect(c.utilityPanel, SString("UtilityPanel"), 0, nullptr);
    root.Connect(c.utilityTabPanel, SString("UtilityTabPanel"), 0, nullptr);
    // The listener looks the button group up again when it runs instead of holding a reference to
    // it, so the group does not keep itself alive through its own listener.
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
        // The order is a contract: the button group's value is used directly as a panel index.
        // Browser is 0 and quellix is 1 here, in SwitchUtilityPage and in GetBindingForControl's
        // table.
        for (VCtrl::Ctrl* panel : {static_cast<VCtrl::Ctrl*>(c.browser.get()), static_cast<VCtrl::Ctrl*>(c.quellixPanel.get())})
        {
            panel->SetRect(page);
            panel->SetBoundsResizeMode(3); // a page fills its tab panel at every window size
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
        // A CtrlPanel pointer has no SetDelegate for this, hence the cast across to the other
        // base. Each panel in the table has to derive from EditorDelegateUser, since the result is
        // used directly.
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
    // Comes after the pad inspector is connected and the browser controller made, because the pads
    // panel is handed the wave display of the one and the whole of the other.
    if (root.Connect(c.padsPanel, SString("PadsPanel"), 0, nullptr))
    {
        c.padsPanel->SetDelegate(delegate);
        c.padsPanel->SetBrowserDelegate(c.browserController.get());
        c.padsPanel->SetWaveDisplay(c.padInspector ? c.padInspector->GetLayerWaveDisplay() : nullptr);
    }
    c.patternPanel = PatternPanel::NewTyped();
    c.patternPanel->SetDelegate(delegate);
    c.scenePanel = VFoundation::MakeRef<EditorScenePanel>();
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
        // Added in the order of EditorPages, which makes a page's index in the tab panel equal to
        // the value of its button.
        for (VCtrl::Ctrl* panel : EditorPages())
        {
            panel->SetRect(page);
            panel->SetBoundsResizeMode(3);
            c.editorTabPanel->AddPanel(panel);
        }
    }
    if (root.Connect(c.mainPanel, SString("MainPanel"), 0, nullptr))
    {
        // The listener reports later changes; the direct call after it lays the column out for the
        // size the panel has now.
        c.mainPanel->SetListener(VCtrl::CtrlEvent::eRectChanged, [this](const VCtrl::CtrlEvent&) { LayOutUtilityColumn(); });
        LayOutUtilityColumn();
    }
    // Made without a parent and not added to any tab panel. SlideSlicePageIn puts it into the main
    // panel, and having a parent is what counts as being shown.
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

// The order defines the page numbers 0 to 6 used by the tab buttons, the switch messages in
// HandleMessage and the binding table. Moving an entry means changing all of them. Entries are
// null until CreateControls has run.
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
    // The index has to lie in 0 to 6, as nothing checks it here; HandleMessage passes constants.
    // The page is remembered so that closing the slice page can bring it back.
    m_rememberedEditorPage = EditorPages()[static_cast<size_t>(index)];
    c.editorTabPanel->MakePanelVisible(m_rememberedEditorPage);
    FollowVisibleEditorPage();
}

void Editor::FollowVisibleEditorPage()
{
    Controls& c = *m_controls;
    if (!c.editorTabPanel || !c.editorTabButtons) return;
    const auto pages = EditorPages();
    // Asks the tab panel which page is visible instead of trusting the request, so the buttons
    // still match if the switch did not take place. Null pages are skipped, or they would equal a
    // null visible panel.
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i] && pages[i] == c.editorTabPanel->GetVisiblePanel()) c.editorTabButtons->SetValue(static_cast<int>(i));
}

void Editor::SwitchUtilityPage(int index)
{
    Controls& c = *m_controls;
    if (!c.utilityTabPanel) return;
    VCtrl::Ctrl* const pages[] = {c.browser.get(), c.quellixPanel.get()};
    // The index must be 0 or 1. As with the editor pages, the buttons are then set from the page
    // that is really visible.
    c.utilityTabPanel->MakePanelVisible(pages[index]);
    if (!c.utilityTabButtons) return;
    for (int i = 0; i < 2; ++i)
        if (pages[i] && pages[i] == c.utilityTabPanel->GetVisiblePanel()) c.utilityTabButtons->SetValue(i);
}

void Editor::ShowEditorPage(int index)
{
    // The way in from the tab buttons, whose state is already right, so they are not set again. A
    // negative value is dropped before the cast, which would make it a huge index.
    if (m_controls->editorTabPanel && index >= 0) m_controls->editorTabPanel->MakePanelAtIndexVisible(static_cast<unsigned>(index));
}

void Editor::ShowUtilityPage(int index)
{
    if (m_controls->utilityTabPanel && index >= 0) m_controls->utilityTabPanel->MakePanelAtIndexVisible(static_cast<unsigned>(index));
}

// The pages the slice page covers once it is in.
std::array<VCtrl::Ctrl*, 6> Editor::CoveredPages() const
{
    // Six of the seven editor pages: the mapping page is not in the list, so the slide in and out
    // leaves its enabled state alone.
    const Controls& c = *m_controls;
    return {c.patternPanel.get(), c.scenePanel.get(),    c.songPanel.get(),
            c.mixerPanel.get(),   c.padMixerPanel.get(), c.layerMixerPanel.get()};
}

void Editor::SlideSlicePageIn()
{
    Controls& c = *m_controls;
    if (m_torva) m_torva->SetSlicerOpen(true);
    // Noted before the early return below, so the page to go back to is known even when there is
    // no slice page to show.
    if (c.editorTabPanel) m_rememberedEditorPage = c.editorTabPanel->GetVisiblePanel();
    SlicePanel* slice = c.slicePanel.get();
    // A page with a parent is already in, so a repeated message does not start a second slide.
    if (!slice || slice->GetParent() || !c.mainPanel) return;
    slice->SetUserEnableState(true);
    slice->SetBoundsResizeMode(3);
    const int width = c.mainPanel->Width(), height = c.mainPanel->Height();
    // Starts exactly one panel height above the main panel, out of view: with a height of 600 it
    // slides from y = -600 to 0.
    slice->Init(0, {0, -height, width, height}, c.mainPanel.get());
    // The pages go only once the slice page covers them.
    const auto covered = [this](VCtrl::Animation const*) {
        const Controls& controls = *m_controls;
        if (controls.padInspector) controls.padInspector->SetUserEnableState(false);
        for (VCtrl::Ctrl* page : CoveredPages())
            if (page) page->SetUserEnableState(false);
    };
    slice->SetRectAnimated({0, 0, width, height}, kSlideMilliseconds, &VCtrl::AnimationCurves::Exponential, covered);
    // Without a root no animation ends and the callback would not come, so the pages are disabled
    // right away.
    if (!slice->GetRoot()) covered(nullptr); // nothing animates outside a window's tree
}

void Editor::SlideSlicePageOut()
{
    Controls& c = *m_controls;
    if (m_torva) m_torva->SetSlicerOpen(false);
    // The pages come back before the slide starts, since the leaving slice page uncovers them from
    // its first step. Disabling them on the way in waits for the end of the slide for the same
    // reason.
    if (c.padInspector) c.padInspector->SetUserEnableState(true);
    for (VCtrl::Ctrl* page : CoveredPages())
        if (page) page->SetEnabled(true);
    if (m_rememberedEditorPage && c.editorTabPanel)
    {
        c.editorTabPanel->MakePanelVisible(m_rememberedEditorPage);
        FollowVisibleEditorPage();
    }
    SlicePanel* slice = c.slicePanel.get();
    if (!slice || !slice->GetParent()) return;
    // The callback holds a reference, so the panel lives until AnimateOutFinished has run, even if
    // the editor lets go of it during the slide.
    VFoundation::VObjectRef<SlicePanel> held(slice);
    const auto out = [held](VCtrl::Animation const*) { held->AnimateOutFinished(); };
    slice->SetRectAnimated({0, -slice->Height(), slice->Width(), slice->Height()}, kSlideMilliseconds,
                           &VCtrl::AnimationCurves::Logarithmic, out);
    if (!slice->GetRoot()) out(nullptr);
}

void Editor::RefreshAfterReset()
{
    if (!m_torva) return;
    // Posts the same three messages as the first open, so the controls read everything again; the
    // host's display follows.
    if (Torva::Port* port = m_torva->GetMessagePort())
        for (uint32_t type : {MessageType::e_updateAll, MessageType::e_updateBindingChanged,
                              MessageType::e_updateParameterNameChanged})
            port->PostGlobalMessageToEditor(type, {});
    m_torva->updateDisplay();
}

void Editor::ResetScaleToDefault()
{
    RootControl* root = GetRoot();
    // A scale within 0.000001 of 1 counts as default already: no resize, no write and no hit is
    // sent.
    if (!root || std::fabs(root->GetScalingFactor() - 1.0f) <= 0.000001f) return;
    root->SetScalingFactor(1.0f);
    // At scale 1 root units and window pixels are the same, so the root's size can go to the host
    // and into the options without conversion.
    if (m_torva) m_torva->sizeWindow(root->Width(), root->Height());
    Options::WriteInteger(VFoundation::SString(OptionKeys::kOptionKeyEditorScaling), 100);
    WriteSize(OptionKeys::kOptionKeyLastEditorSize, root->Width(), root->Height());
    AnalyticsHelper::SubmitHit("ui.reset-ui-scale-to-default", "-", -1);
}

void Editor::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    // Some messages are handled here alone, some here and then by the header bar, and the unknown
    // ones by the bar alone. A new case must call the bar itself if the bar needs the message too.
    switch (message->GetMessageType())
    {
    case MessageType::e_resetTorva:
    case MessageType::e_updatePresetLoaded:
        RefreshAfterReset();
        if (m_headerBar) m_headerBar->HandleMessage(message);
        break;
    case MessageType::e_updateParameterNameChanged:
        if (m_torva && !IsQuirkHost()) m_torva->updateDisplay();
        if (m_headerBar) m_headerBar->HandleMessage(message);
        break;
    case MessageType::e_resetUISizeToDefault:
        if (m_torva)
        {
            // The default size at the scale in force, so resetting the size leaves the scale as it
            // is.
            const TSize<int> size = GetDefaultWindowSize();
            m_torva->sizeWindow(size.width, size.height);
        }
        AnalyticsHelper::SubmitHit("ui.reset-ui-size-to-default", "-", -1);
        break;
    case MessageType::e_resetUIScaleToDefault: ResetScaleToDefault(); break;
    case MessageType::e_removeDialog: RemoveDialogControl(); break;
    case MessageType::e_switchToSlicerPanel:
        SlideSlicePageIn();
        if (m_headerBar) m_headerBar->HandleMessage(message);
        break;
    case MessageType::e_closeSlicingPanel:
        SlideSlicePageOut();
        if (m_headerBar) m_headerBar->HandleMessage(message);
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
    // Listed so that they do not fall into the default branch: neither the editor nor the header
    // bar acts on them here.
    case MessageType::e_switchToMixPanel:
    case MessageType::e_switchToSendsPanel:
    case MessageType::e_switchToEffectPanel: break;
    default:
        if (m_headerBar) m_headerBar->HandleMessage(message);
        break;
    }
}

int Editor::UtilityColumnWidth(int windowWidth)
{
    // The column grows in proportion to the window. At the default width the share is exactly
    // kUtilityColumnWidth, at twice that width it is double, and the clamp sets the limits.
    // Multiplying in 64 bits keeps a large width from overflowing.
    const int share = static_cast<int>(static_cast<int64_t>(windowWidth) * kUtilityColumnWidth / kDefaultWidth);
    return std::clamp(share, kUtilityColumnWidth, kUtilityColumnMaximumWidth);
}

void Editor::LayOutUtilityColumn()
{
    const Controls& c = *m_controls;
    if (!c.mainPanel || !c.utilityPanel) return;
    const int width = UtilityColumnWidth(c.mainPanel->Width());
    const auto column = static_cast<float>(width);
    // Both the stored resize mode and the real width have to match before the work is skipped.
    // Comparing floats exactly is fine here, as the value was set from the same whole number.
    if (c.utilityPanel->GetAxisResizeMode(VCtrl::Ctrl::Right).value == column && c.utilityPanel->Width() == width) return;
    c.utilityPanel->SetAxisResizeMode(VCtrl::Ctrl::Right, VCtrl::Ctrl::FixedFar, column);
    // The pads row and the editor panel begin where the column ends, so their left edge takes the
    // same value. Otherwise they would overlap the column or leave a gap.
    for (VCtrl::Ctrl* beside : {c.mainPanel->GetChildWithName(VFoundation::SString("PadsRow"), false),
                                static_cast<VCtrl::Ctrl*>(c.editorPanel.get())})
        if (beside) beside->SetAxisResizeMode(VCtrl::Ctrl::Left, VCtrl::Ctrl::FixedNear, column);
    c.mainPanel->LayoutChildrenUsingAutoSizing();
}

TSize<int> Editor::StartupSize(const VFoundation::SString& stored, const VFoundation::SString& resolution,
                               const TSize<int>& screen, bool ignoreStored)
{
    // Ignoring the stored size is the same as having none: (0, 0) leads to the default below. One
    // zero side is enough for that, while negative sides go on to the clamp.
    TSize<int> size = ignoreStored ? TSize<int>(0, 0) : ParseSize(stored);
    if (size.width == 0 || size.height == 0) return {kDefaultWidth, kDefaultHeight};
    // A corrupt size would mean a huge back buffer and overflow the host's
    // 16-bit rectangle.
    size.width = std::clamp(size.width, kMinimumWidth, kMaximumStoredSide);
    size.height = std::clamp(size.height, kMinimumHeight, kMaximumStoredSide);
    const TSize<int> before = ParseSize(resolution);
    const bool screenKnown = screen.width > 0 && screen.height > 0;
    // A resolution never stored reads as (0, 0) and counts as changed, so the first start is
    // limited to the screen as well.
    const bool unchanged = before.width != 0 && before.height != 0 && before.width == screen.width &&
                           before.height == screen.height;
    if (screenKnown && !unchanged)
    {
        // The stored size is kept while the screen is the same as last time. On a different one it
        // has to leave 100 pixels free: 1800 x 1000 on a 1440 x 900 screen becomes 1340 x 800. The
        // result may fall below the minimum; ComputeStartupSize raises it again.
        size.width = std::min(size.width, screen.width - 100);
        size.height = std::min(size.height, screen.height - 100);
    }
    return size;
}

void Editor::ComputeStartupSize()
{
    using VFoundation::SString;
    const SString stored = Options::ReadString(SString(OptionKeys::kOptionKeyLastEditorSize), SString("0,0"));
    // Shift and Option held while the instance is made: the stored size is ignored.
    const RootControl* root = GetRoot();
    // Both bits have to be set: a modifier value of 0x4 alone gives 0x4 and keeps the stored size.
    const bool ignoreStored = root && (root->GetModifiers() & 0x5) == 0x5;
    // Read before the current resolution is written under the same key. The other way round the
    // screen would look unchanged each time and the limit in StartupSize would not apply.
    const SString resolution =
        Options::ReadString(SString(OptionKeys::kOptionKeyLastEditorResolution), SString("0,0"));
    const TSize<int> screen = VCtrl::VScreen::GetScreenSize(-1);
    if (screen.width > 0 && screen.height > 0)
        WriteSize(OptionKeys::kOptionKeyLastEditorResolution, screen.width, screen.height);
    // In window pixels, as ConnectSizing's listener stores them; open turns the value into root
    // units.
    m_size = StartupSize(stored, resolution, screen, ignoreStored);
    // A size stored at a smaller scale would leave the layout less room than
    // its minimum: the window opens at least as large as the grip allows.
    const TSize<int> minimum = Scaled({kMinimumWidth, kMinimumHeight}, ReadScalingFactor());
    m_size.width = std::max(m_size.width, minimum.width);
    m_size.height = std::max(m_size.height, minimum.height);
}

float Editor::ReadScalingFactor()
{
    int percent = Options::ReadInteger(VFoundation::SString(OptionKeys::kOptionKeyEditorScaling), 100);
    // An out-of-range percentage falls back to 100 instead of the nearest limit. A valid 150 gives
    // 1.5.
    if (percent < kMinimumScalePercent || percent > kMaximumScalePercent) percent = 100;
    return static_cast<float>(percent) * 0.01f;
}

TSize<int> Editor::GetMinimumWindowSize() const
{
    // In window pixels, while the constants are in root units: the unit the host's sizeWindow
    // calls use.
    return Scaled({kMinimumWidth, kMinimumHeight}, GetScalingFactor());
}

TSize<int> Editor::GetDefaultWindowSize() const
{
    return Scaled({kDefaultWidth, kDefaultHeight}, GetScalingFactor());
}

bool Editor::getRect(ERect** rect)
{
    // Static because the host gets a pointer into it. All instances share it and each call
    // overwrites it, so the values have to be read before the next call.
    static ERect s_rect{0, 0, static_cast<int16_t>(kDefaultHeight), static_cast<int16_t>(kDefaultWidth)};
    if (!rect) return false;
    // Before the first open m_size is already in pixels. Afterwards it is unscaled: 1000 x 600 at
    // a scale of 1.5 is reported as 1500 x 900.
    const TSize<int> size = m_controlsCreated ? Scaled(m_size, ReadScalingFactor()) : m_size;
    s_rect.top = 0;
    s_rect.left = 0;
    s_rect.bottom = ToERectField(size.height);
    s_rect.right = ToERectField(size.width);
    *rect = &s_rect;
    return true;
}

bool Editor::open(void* systemWindow)
{
    if (m_shutDown) return SynthEditorBase::open(systemWindow);
    // Taken before BuildControls sets the flag; the size conversion and the announcements below
    // still need to know that this is the first open.
    const bool first = !m_controlsCreated;
    if (first)
    {
        Torva2Startup::StartEditor();
        VCtrl::VImage::SetCacheEnabled(true);
        BuildControls();
        // Both calls are made for their side effect: they fill the cached locations, and the
        // returned paths are dropped.
        GetLastSaveLocation(false);
        GetLastLoadLocation();
    }
    ::Application::SetAppWindow(systemWindow);
    // ATC_Tick_After_Messages compares this with its own thread before it starts a file scan
    // inside a host.
    m_windowThread.store(std::this_thread::get_id());
    RootControl* root = GetRoot();
    if (root)
    {
        const float scale = ReadScalingFactor();
        // The scale goes in before the rectangle, which is given in window pixels, so that the
        // root's size read back below is the unscaled one for this scale.
        root->SetScalingFactor(scale);
        // The same rule as in getRect: pixels at the first open, root units to be scaled at later
        // ones.
        const TSize<int> window = first ? m_size : Scaled(m_size, scale);
        root->SetRectAndResizeParent(0, 0, window.width, window.height);
        // Kept unscaled from here on, as the rectangle's handler keeps it.
        m_size = root->GetSize();
    }
    SynthEditorBase::open(systemWindow);
    if (root)
    {
        root->SetOffset({0, GetOffsetY()});
        if (VCtrl::CtrlToolTip* tooltip = GetToolTip())
        {
            tooltip->Initialise(root);
            tooltip->SetShowDelay(kEditorToolTipDelay);
            if (auto style = VCtrl::CtrlStyle::FindStyleWithName(VFoundation::SString("TooltipStyle"))) tooltip->SetStyle(style);
        }
        root->GetOptionMenu(true, true, true, VCtrl::CtrlStyle::FindStyleWithName(VFoundation::SString("MenuStyle")));
        ConnectSizing(*root);
        // The splitters take their stored positions first, so the layout that follows already uses
        // them.
        for (VCtrl::CtrlSplitterPanel* splitter : DescendantsOf<VCtrl::CtrlSplitterPanel>(root)) splitter->ReadStateFromRegistry();
        root->LayoutChildrenUsingAutoSizing();
        root->Invalidate();
    }
    LoadCursors();
    // A reopened window finds its tree and bindings as they were, so it just resumes the ticks.
    // Announcing the parameters and refreshing the display belong to the first open.
    if (!first)
    {
        ATC_Resume();
        return true;
    }
    if (m_torva)
    {
        Torva::Port* port = m_torva->GetMessagePort();
        const Controls& c = *m_controls;
        // The panels learn that messaging is ready before the bindings are updated and the update
        // messages are posted.
        if (c.padsPanel) c.padsPanel->PostMessagingInitialized();
        if (c.scenePanel) c.scenePanel->PostMessagingInitialized();
        if (c.songPanel) c.songPanel->PostMessagingInitialized();
        if (root) root->PostInitializeUpdateBindings();
        if (!IsQuirkHost()) AnnounceParameters();
        if (port)
        {
            port->PostGlobalMessageToSynth(MessageType::e_updateEffectiveMuteAndSolo, {});
            for (uint32_t type : {MessageType::e_updateAll, MessageType::e_updateBindingChanged,
                                  MessageType::e_updateParameterNameChanged})
                port->PostGlobalMessageToEditor(type, {});
        }
        m_torva->updateDisplay();
        // Posted after the general updates. HandleMessage answers it with RefreshAfterReset and
        // passes it on to the header bar.
        if (port) port->PostGlobalMessageToEditor(MessageType::e_updatePresetLoaded, {});
    }
    ATC_Resume();
    if (AudioFileManager* files = m_audioFiles.load()) files->StartFileRequestRoutine();
    return true;
}

void Editor::ConnectSizing(RootControl& root)
{
    using VCtrl::CtrlEvent;
    // Runs at each open on a tree that is kept, so the listeners of the previous open go first.
    root.RemoveListener(CtrlEvent::eRectChanged);
    if (VCtrl::CtrlWindowSizer* sizer = root.GetWindowSizer()) sizer->RemoveAllListeners();
    // A host that resizes the window itself has no sizer in it.
    if (!m_resizableWindow) root.SetHasWindowSizer(true);
    if (VCtrl::CtrlWindowSizer* sizer = root.GetWindowSizer())
    {
        // The grip weighs the root's own size against its minimum, so the
        // minimum goes in the root's units; the request below is in window
        // pixels and meets the scaled one.
        sizer->SetMinDimension({kMinimumWidth, kMinimumHeight});
        sizer->SetListener(CtrlEvent::eMouseLButtonDown, [&root](const CtrlEvent&) { root.SetIsLiveResizing(true); });
        sizer->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent& event) {
            // The wanted size travels as an object in the event. An event holding something else
            // gives null and is ignored.
            const auto* wanted = dynamic_cast<const VCtrl::VSize*>(event.GetUserValue().ValueAsObject());
            if (!wanted || !m_torva) return;
            // At the scale in force now: the preferences may have changed it since the open.
            const TSize<int> minimum = GetMinimumWindowSize();
            // Each side is raised to its minimum separately, and the host is asked to resize; the
            // root is not touched here.
            m_torva->sizeWindow(std::max(wanted->width, minimum.width), std::max(wanted->height, minimum.height));
        });
        sizer->SetListener(CtrlEvent::eMouseLButtonUp, [&root](const CtrlEvent&) {
            root.SetIsLiveResizing(false);
            // The root reports unscaled units but its rectangle is set in window pixels, so the
            // size is scaled before it is given back.
            const TSize<int> window = Scaled(root.GetSize(), root.GetScalingFactor());
            root.SetRect(root.X(), root.Y(), window.width, window.height);
            root.Invalidate();
        });
    }
    root.SetListener(CtrlEvent::eRectChanged, [this, &root](const CtrlEvent&) {
        const TSize<int> window = Scaled(root.GetSize(), root.GetScalingFactor());
        // The options get window pixels while m_size stays in root units. StartupSize and open
        // rely on exactly this split.
        WriteSize(OptionKeys::kOptionKeyLastEditorSize, window.width, window.height);
        m_size = root.GetSize();
    });
}

void Editor::LoadCursors()
{
    using VFoundation::SString;
    SString folder = Paths::GetResourcePath();
    folder.AppendPathComponent(SString("Cursors"));
    VCtrl::VMouseCursor::LoadCursors(folder, SString("Cursors.hotspots"));
    VCtrl::VMouse::SetCursor(VCtrl::VMouseCursor::SystemCursor(static_cast<VCtrl::VMouseCursor::eCursorType>(0)));
    const std::pair<const char*, VCtrl::QuellixBase::ModCursor> cursors[] = {
        {"QuellixBoth", VCtrl::QuellixBase::eCursorBoth},
        {"QuellixPrimary", VCtrl::QuellixBase::eCursorPrimary},
        {"QuellixSecondary", VCtrl::QuellixBase::eCursorSecondary}};
    for (const auto& [name, kind] : cursors)
        if (VCtrl::VMouseCursor* cursor = VCtrl::VMouseCursor::GetMouseCursor(SString(name)))
            VCtrl::QuellixBase::SetClassCursor(VFoundation::VObjectRef<VCtrl::VMouseCursor>(cursor), kind);
}

bool Editor::IsQuirkHost()
{
    if (!m_torva) return false;
    // Zeroed in case the host writes nothing, and closed at the last byte in case it fills the
    // buffer. An empty name matches nothing.
    char product[256] = {};
    m_torva->getHostProductString(product);
    product[sizeof product - 1] = '\0';
    for (const char* text : kHostsWithoutParameterRefresh)
        for (const char* at = product; *at; ++at)
            if (strncasecmp(at, text, std::strlen(text)) == 0) return true;
    return false;
}

void Editor::AnnounceParameters()
{
    // Covers indices 0 to 127. m_torva is used without a test; open calls this inside its own
    // check.
    for (int index = 0; index < 128; ++index)
        m_torva->SendAutomationToHost(index, m_torva->getParameter(index), true);
}

void Editor::close()
{
    // The menus go while the root is still initialised and has its graphics context.
    RemovePopupMenus();
    if (RootControl* root = GetRoot())
    {
        // Keeps timer passes, which other threads may run, away from the controls while they lose
        // their context. The lock ends with this block, before the base class closes.
        VCtrl::CStaticTimer::PassLock passLock;
        root->Uninitialize();
        root->ReleaseGraphicsContext();
    }
    ::Application::SetAppWindow(nullptr);
    SynthEditorBase::close(); // forgets the parent window; the tree is kept
}

void Editor::RemovePopupMenus()
{
    // The menus are collected first, so no list of children is being walked while a menu
    // disappears and perhaps leaves it.
    for (VCtrl::CtrlOptionMenu* menu : DescendantsOf<VCtrl::CtrlOptionMenu>(GetRoot())) menu->Disappear();
}

void Editor::ScalingFactorChanged()
{
    if (m_torva)
    {
        // The minimum in pixels grows with the scale, so the host has to be told whenever the
        // scale changes.
        const TSize<int> minimum = GetMinimumWindowSize();
        m_torva->SendMinWindowSizeChangedNotification(minimum.width, minimum.height);
    }
    if (HeaderBar* header = GetHeaderBar()) header->UIScaleChanged();
}

HeaderBar* Editor::GetHeaderBar() const
{
    // Searches the tree instead of using m_headerBar: a bar that is not in the tree does not
    // count, and with none or several the answer is null.
    const std::vector<HeaderBar*> found = DescendantsOf<HeaderBar>(GetRoot());
    return found.size() == 1 ? found.front() : nullptr;
}

void Editor::SetHasResizableWindow(bool resizable)
{
    // Works one way: once the host resizes the window, a later false changes nothing.
    // ConnectSizing reads the flag at each open and then leaves the grip out.
    if (!resizable) return;
    m_resizableWindow = true;
    if (RootControl* root = GetRoot()) root->SetHasWindowSizer(false);
}

void Editor::HostWindowWasResized(int32_t width, int32_t height)
{
    if (VCtrl::CtrlRoot* root = GetRootControl())
    {
        // The host's numbers are window pixels, as in open; the root keeps its position.
        root->SetRectAndResizeParent(root->X(), root->Y(), width, height);
        root->Invalidate();
    }
}

RootControl* Editor::GetRoot() const
{
    // The cast needs no test because MakeRoot, used by the constructor, builds a RootControl.
    return static_cast<RootControl*>(GetRootControl());
}

ILearningController* Editor::GetLearningController() const
{
    return GetRoot();
}

void Editor::GetBindingForControl(VCtrl::Ctrl* control, VFoundation::VObjectRef<Binding>& binding)
{
    struct Row
    {
        const char* name;
        uint32_t type;
    };
    // Indexed by the button's ID, in the order of EditorPages. A row in the wrong place would make
    // a learned button open another page.
    static const Row kEditorRows[] = {
        {"Pattern", MessageType::e_switchToPatternPanel},         {"Scenes", MessageType::e_switchToScenesPanel},
        {"Song", MessageType::e_switchToSongPanel},               {"Layer Mixer", MessageType::e_switchToLayerMixerPanel},
        {"Pad Mixer", MessageType::e_switchToPadMixerPanel},      {"Global Mixer", MessageType::e_switchToMixerPanel},
        {"Mapping", MessageType::e_switchToMappingPanel}};
    static const Row kUtilityRows[] = {{"Browser", MessageType::e_switchToBrowserPanel},
                                       {"Quellix", MessageType::e_switchToQuellixPanel}};
    Row row{"", 0};
    if (control)
    {
        const VCtrl::Ctrl* parent = control->GetParent();
        const int id = control->ID();
        // The parent tells the two button groups apart, as their IDs overlap at 0 and 1. Any other
        // control, or null, keeps the empty name and type 0 but still gets a binding.
        if (parent && parent == m_controls->editorTabButtons.get() && id >= 0 && id < 7)
            row = kEditorRows[id];
        else if (parent && parent == m_controls->utilityTabButtons.get() && id >= 0 && id < 2)
            row = kUtilityRows[id];
    }
    binding = Binding::NewTyped();
    binding->SetPath("Panels");
    binding->SetName(row.name);
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    binding->SetBindingType(Binding::kTrigger);
    binding->SetEnterTargetMode(false);
    binding->SetEditorOnly(true);
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    // The same message class that BuildControls registers this editor for, so a message made from
    // the prototype is of the kind HandleMessage receives.
    auto prototype = VFoundation::MakeRef<VMessaging::TMessage<6, 3>>();
    prototype->SetMessageType(row.type);
    binding->SetMessagePrototype(VFoundation::VObjectRefCast<VMessaging::Message>(prototype));
}

VFoundation::SString Editor::GetLastSaveLocation(bool folderOnly)
{
    using VFoundation::SString;
    // Empty means not looked up yet. A stored path that no longer exists is replaced by the user's
    // documents folder, which is created if needed; if that fails, the path is still used and the
    // failure is printed.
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
    // Works on the copy, so the remembered path keeps its file name: "a/b/song.ext" is returned as
    // "a/b". A path without an extension is taken for a folder and returned whole.
    if (folderOnly && location.HasPathExtension()) location.DeleteLastPathComponent();
    return location;
}

VFoundation::SString Editor::GetLastLoadLocation()
{
    using VFoundation::SString;
    if (m_lastLoadLocation.IsEmpty())
    {
        m_lastLoadLocation = Options::ReadString(SString(OptionKeys::kOptionKeyLastLoadPath), SString());
        // The same fallback as for saving, except that the folder is not created here.
        if (m_lastLoadLocation.IsEmpty() || !VFoundation::VFileManager::ExistsAtPath(m_lastLoadLocation))
            m_lastLoadLocation = Paths::GetDefaultUserDocumentsFolder();
    }
    return m_lastLoadLocation;
}

void Editor::UpdateLastSaveLocation(const VFoundation::SString& path)
{
    // The cache and the option change together, so the next GetLastSaveLocation returns this path
    // without reading the options. The path is not checked here.
    m_lastSaveLocation = path;
    Options::WriteString(VFoundation::SString(OptionKeys::kOptionKeyLastSavePath), path);
}

bool Editor::IsSlicerPanelShown() const
{
    // True from the start of the slide in, since SlideSlicePageIn gives the page its parent before
    // the animation begins.
    return m_controls->slicePanel && m_controls->slicePanel->GetParent() != nullptr;
}
