#pragma once
// The bench every editor page is proved on: the real instrument with its
// editor opened headless on the built pack (1400 x 850, the real style
// sheet), a host view that draws into an image, a tap on every message the
// audio side drains and a recorder of the notices the editor side hears.
//
// The audio side is the test thread (Block), or, once StartGatedAudio ran, a
// real audio thread that runs exactly one block per Block call, or the
// host's free-running audio thread of StartAudio. Input goes only through
// Drive() (the RootDriver); Settle() lets the audio side apply what was
// posted, runs the editor's tick (the notices reach the handlers), then the
// root's tick. The tap is kept until a test clears it.
//
//     Drive().Drag(PointOfStep(0, 3), PointOfStep(0, 9));
//     Settle();
//     EXPECT_EQ(m_recorder.Of(MessageType::e_setTrackLength).size(), 1u);
//
// The song, scene, pad and layer pages are shown as the shell shows them
// (OpenSongPage and the rest); points come from named controls (At), the
// model is compared through its stored form (PadForm and the rest), pools
// can be emptied for the failure paths (HoldPool, HoldSongTracks) and the
// root drawn against a golden picture (Snapshot).
//
//     Drive().Click(At("MuteButton"));
//     Settle();
//     EXPECT_EQ(UndoTop(), "Changed Mute on E 1 P 1");

#include <gtest/gtest.h>

#include "TorvaAudioBlockFixture.h"
#include "TorvaTestSupport.h"

#include "AllocationManager.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlOptionMenuSliderItem.h"
#include "CtrlLabel.h"
#include "Editor.h"
#include "GoldenImage.h"
#include "HeadlessHostView.h"
#include "Message.h"
#include "RootControl.h"
#include "RootDriver.h"
#include "Torva.h"
#include "UndoManager.h"
#include "VST2Interface.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

class EditorPads;
class EditorScenePanel;
class EditorSongPanel;
class PadInspector;

namespace TorvaTest {

struct PostedMessage
{
    uint32_t type;
    std::vector<int32_t> indices;
    std::vector<VFoundation::SValue> values;
};

// Every message the audio side drains, in order.
class PostedRecorder : public VMessaging::IMessageHandler
{
public:
    void HandleMessage(VMessaging::Message* message) override
    {
        if (std::find(ignored.begin(), ignored.end(), message->GetMessageType()) != ignored.end()) return;
        PostedMessage posted{message->GetMessageType(), {}, {}};
        for (unsigned i = 0; i < message->GetNumberOfMessageIndicies(); ++i)
            posted.indices.push_back(message->GetMessageIndex(i));
        for (unsigned i = 0; i < message->GetNumberOfMessageValues(); ++i)
            posted.values.push_back(message->GetMessageValue(i));
        seen.push_back(posted);
    }
    std::vector<PostedMessage> Of(uint32_t type) const
    {
        std::vector<PostedMessage> found;
        std::copy_if(seen.begin(), seen.end(), std::back_inserter(found),
                     [type](const PostedMessage& p) { return p.type == type; });
        return found;
    }
    std::vector<PostedMessage> seen;
    // Types a test leaves out of what it counts.
    std::vector<uint32_t> ignored;
};

class EditorPageBench : public InstrumentTest
{
protected:
    using Message = VMessaging::TMessage<6, 3>;
    using RootDriver = VCtrl::TestSupport::RootDriver;

    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_bundle.emplace(TestBundle::BuiltResources{});
        // Installed before the editor opens, so its root gets a view.
        m_view.emplace();
        Open();
    }
    void TearDown() override
    {
        Close();
        InstrumentTest::TearDown();
        m_view.reset();
        m_bundle.reset();
    }
    void Open()
    {
        m_torva = MakeInstrument();
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
        m_editor = m_torva->GetEditor();
        // Without a display the editor makes no view of its own: the root
        // takes one of the headless backend, as the editor would on X.
        if (RootControl* root = m_editor ? m_editor->GetRoot() : nullptr; root && !root->GetHostView())
            root->InitializeWithNSView(&m_window, VCtrl::TRect<int>(0, 0, root->Width(), root->Height()));
        Opened();
        m_host.Start(44100.0f, 512);
        m_port = m_torva->GetMessagePort();
        m_port->RegisterHandler(Message::TheClass(), &m_recorder, m_port->SynthHandlers());
        m_port->RegisterHandler(Message::TheClass(), &m_notices, m_port->EditorHandlers());
        Settle();
        // Opening is no gesture of a test's.
        m_recorder.seen.clear();
        m_notices.notices.Clear();
    }
    void Close()
    {
        ReleasePools();
        ReleaseSongTracks();
        m_drive.reset();
        StopAudio();
        StopGatedAudio();
        if (!m_torva) return;
        for (auto [map, handler] : {std::pair{&m_port->SynthHandlers(), static_cast<VMessaging::IMessageHandler*>(&m_recorder)},
                                    std::pair{&m_port->EditorHandlers(), static_cast<VMessaging::IMessageHandler*>(&m_notices)}})
            if (auto* list = map->Find(Message::TheClass())) std::erase(*list, handler);
        m_host.Dispatch(effEditClose);
        CloseInstrument();
        m_torva = nullptr;
    }
    // A new instrument on the same settings, as after a restart of the host.
    void Restart()
    {
        Close();
        Open();
    }
    // After the editor opened, before the host starts: a fixture's own look-ups.
    virtual void Opened() {}

    // One audio block: on the gated thread when it runs, else here.
    void Block()
    {
        if (!m_audio.joinable())
        {
            m_host.ProcessReplacing(512);
            return;
        }
        m_go.release();
        m_done.acquire();
    }
    // The audio side applies what was posted (with StartAudio running: the
    // host's thread has handled it), the editor's tick hands the notices to
    // the handlers, then the root ticks when a driver lives.
    void Settle()
    {
        if (IsAudioRunning())
            WaitForAudioSide();
        else
            Block();
        m_torva->RunEditorTick();
        if (m_drive) m_drive->Tick();
        // The tick topped the pool up again.
        if (m_holdingSongTracks) TakeSongTracks();
    }
    // Until the loading jobs ended and their results reached the model.
    void SettleLoads()
    {
        AllocationManager& hub = *m_torva->GetAllocationManager();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;)
        {
            hub.ATC_Tick();
            Settle();
            VFoundation::VJobServer* server = hub.GetJobServer();
            if (!server || server->CountJobs() == 0 || std::chrono::steady_clock::now() > until) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        for (int i = 0; i < 4; ++i)
        {
            hub.ATC_Tick();
            Settle();
        }
    }
    // The host's free-running audio thread (InstrumentTest's), known to
    // Settle, which then waits for it instead of running a block.
    void StartAudio()
    {
        InstrumentTest::StartAudio();
        m_hostAudio = true;
    }
    void StopAudio()
    {
        InstrumentTest::StopAudio();
        m_hostAudio = false;
    }
    bool IsAudioRunning() const { return m_hostAudio; }
    // Until the host's audio thread handled every message posted so far.
    void WaitForAudioSide()
    {
        const uint64_t posted = m_port->SynthMessagesPosted();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!m_port->HasSynthSideHandled(posted) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(m_port->HasSynthSideHandled(posted)) << "the audio thread handled what was posted";
    }
    void StartGatedAudio()
    {
        if (m_audio.joinable()) return;
        m_stop = false;
        m_audio = std::thread([this] {
            for (;;)
            {
                m_go.acquire();
                if (m_stop.load()) return;
                if (m_beforeBlock) m_beforeBlock(m_host);
                m_host.ProcessReplacing(512);
                m_done.release();
            }
        });
    }
    // Runs on the audio thread before each gated block (events for it).
    void SetBeforeBlock(std::function<void(VST2TestHost&)> before) { m_beforeBlock = std::move(before); }
    void StopGatedAudio()
    {
        if (!m_audio.joinable()) return;
        m_stop = true;
        m_go.release();
        m_audio.join();
    }

    RootControl& Root() const { return *static_cast<RootControl*>(m_editor->GetRoot()); }
    // The one driver of the root; its clock runs every stopwatch while it lives.
    RootDriver& Drive()
    {
        if (!m_drive) m_drive = std::make_unique<RootDriver>(Root());
        return *m_drive;
    }
    VCtrl::TestSupport::HeadlessHostView& View() { return *m_view; }
    // The rectangles the root sent its host view since the last take, back
    // in root coordinates (the root sends them on its tick).
    std::vector<VCtrl::TRect<int>> TakeRootRects()
    {
        std::vector<VCtrl::TRect<int>> rects;
        for (const VCtrl::GraphicsRect& host : m_view->TakeRects())
            rects.push_back(VCtrl::TestSupport::HeadlessHostView::RootRectForHostRect(host, Root().GetScalingFactor(),
                                                                                      Root().GetSize()));
        return rects;
    }

    // --- undo, through the real manager
    int UndoCount() const { return m_torva->GetUndoManager()->GetNumUndoSteps(); }
    // The newest first.
    std::vector<std::string> UndoDescriptions() const
    {
        std::vector<std::string> out;
        UndoManager* undo = m_torva->GetUndoManager();
        for (int i = 0; i < undo->GetNumUndoSteps(); ++i)
            out.push_back(undo->GetUndoDescription(static_cast<unsigned>(i)).StdString());
        return out;
    }
    void Undo()
    {
        m_torva->GetUndoManager()->DoUndo();
        Settle();
    }
    void Redo()
    {
        m_torva->GetUndoManager()->DoRedo();
        Settle();
    }

    // --- the root's shared menu
    VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> OpenMenu() const
    {
        // Peeked, not fetched: fetching drops the listeners its opener set.
        const VFoundation::VObjectRef<VCtrl::CtrlOptionMenu>& menu = Root().PeekOptionMenu();
        return menu && menu->IsOpen() ? menu : VFoundation::VObjectRef<VCtrl::CtrlOptionMenu>();
    }
    static std::vector<std::string> Titles(const VCtrl::CtrlOptionMenu& menu)
    {
        std::vector<std::string> titles;
        for (size_t i = 0; i < menu.Count(); ++i) titles.push_back(Title(*menu.GetItem(i)));
        return titles;
    }
    static std::string Title(const VCtrl::CtrlOptionMenuItem& item)
    {
        // A slider row's caption is a label of its own.
        auto* slider = dynamic_cast<const VCtrl::CtrlOptionMenuSliderItem*>(&item);
        return slider && slider->GetLabel() ? slider->GetLabel()->StringValue().StdString()
                                            : item.StringValue().StdString();
    }
    // What a row of a menu shows.
    struct MenuRow
    {
        std::string title;
        bool enabled = false;
        bool checked = false;
        bool image = false;
        bool submenu = false;
        bool operator==(const MenuRow&) const = default;
    };
    static std::vector<MenuRow> Rows(const VCtrl::CtrlOptionMenu& menu)
    {
        std::vector<MenuRow> rows;
        for (size_t i = 0; i < menu.Count(); ++i)
        {
            const VCtrl::CtrlOptionMenuItem& item = *menu.GetItem(i);
            const auto* check = dynamic_cast<const VCtrl::CtrlOptionMenuCheckItem*>(&item);
            rows.push_back({Title(item), item.IsEnabled(), check && check->IsChecked(), item.GetIcon() != nullptr,
                            item.GetSubMenu() != nullptr});
        }
        return rows;
    }
    // The first row of that title, or null.
    static VCtrl::CtrlOptionMenuItem* ItemNamed(const VCtrl::CtrlOptionMenu& menu, const std::string& title)
    {
        for (size_t i = 0; i < menu.Count(); ++i)
            if (Title(*menu.GetItem(i)) == title) return menu.GetItem(i);
        return nullptr;
    }
    static VCtrl::CtrlOptionMenu* SubmenuNamed(const VCtrl::CtrlOptionMenu& menu, const std::string& title)
    {
        VCtrl::CtrlOptionMenuItem* item = ItemNamed(menu, title);
        return item ? item->GetSubMenu() : nullptr;
    }
    // A row chosen as a click would: it fires and the menu closes.
    void Choose(VCtrl::CtrlOptionMenuItem* item)
    {
        ASSERT_NE(item, nullptr);
        item->FireEvent();
        if (auto menu = Root().GetOptionMenu(false, false, false, nullptr)) menu->Disappear();
    }
    // The row of that title in the open menu, clicked where it is drawn.
    void ChooseByText(const std::string& title)
    {
        const VFoundation::VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
        ASSERT_TRUE(menu) << "no menu is open";
        VCtrl::CtrlOptionMenuItem* item = ItemNamed(*menu, title);
        ASSERT_NE(item, nullptr) << title;
        Drive().Click(RootDriver::CentreOf(*item));
    }

    // --- the song, scene, pad and layer pages, as the shell made them
    // Shown through the page's message (the shell's own road), then one
    // Settle; null when the shell has no such page.
    EditorSongPanel* OpenSongPage();
    EditorScenePanel* OpenScenesPage();
    // The pad panel and the pad and layer page share the main panel; they
    // show while the slicer is closed.
    EditorPads* OpenPadPage();
    PadInspector* OpenLayerPage();
    // The page the editor's tab panel shows now.
    VCtrl::Ctrl* VisibleEditorPage() const;

    // A point inside the named descendant of the root (depth first), at the
    // fractions of its width and height, in root coordinates; a missing
    // control fails the test and answers (-1, -1).
    VCtrl::TPoint<int> At(const char* name, float fx = 0.5f, float fy = 0.5f);
    // Modifier bits (CtrlEvent::kShift, kControl, kOption, kCommand) sent with
    // the following events and told to the root.
    RootDriver& Hold(int modifiers) { return Drive().Hold(modifiers); }
    // The driver's clock: Tick passes whole periods of the root's tick,
    // AdvanceClock moves the clock on without ticking.
    void Tick(int passes = 1) { Drive().Tick(passes); }
    void AdvanceClock(double ms)
    {
        Drive();
        RootDriver::AdvanceClock(ms);
    }

    // The newest undo entry's description; empty when there is none.
    std::string UndoTop() const;

    // The stored form of a part of the model, to compare before and after
    // an edit and its undo. Empty when the object does not exist.
    std::string PadForm(int engine, int pad) const;
    std::string LayerForm(int engine, int pad, int layer) const;
    std::string SongTrackForm(unsigned track) const;
    std::string SceneForm(unsigned scene) const;

    // Every free message of the class is taken and kept until ReleasePools
    // (or the end of the test), so a page finds its pool empty.
    size_t HoldPool(const VFoundation::VClass* cls);
    void ReleasePools();
    // Every pooled song track is taken, and taken again after each Settle
    // (the tick tops the pool up), until ReleaseSongTracks.
    size_t HoldSongTracks();
    void ReleaseSongTracks();

    // Files dragged in from the desktop, as the X layer hands them to the
    // root's drag mapper with the held modifiers: the first `paths.size()`
    // strings name files, any `texts` follow. DragFilesOver enters and
    // moves; DropFiles also drops (answering the mapper's own answer: true
    // while something was dragged) and ends the drag; DragFilesAway leaves.
    void DragFilesOver(const VCtrl::TPoint<int>& at, const std::vector<std::string>& paths,
                       const std::vector<std::string>& texts = {});
    bool DropFiles(const VCtrl::TPoint<int>& at, const std::vector<std::string>& paths,
                   const std::vector<std::string>& texts = {});
    void DragFilesAway(const VCtrl::TPoint<int>& at);

    // The whole root drawn as the host view draws it, against
    // goldens/<folder>/<name> (in tests named "...Golden..." so that
    // scripts/update-goldens remakes them).
    ::testing::AssertionResult Snapshot(const std::string& name, const std::string& folder = "song-editor");

    std::optional<TestBundle> m_bundle;
    Torva* m_torva = nullptr;
    Editor* m_editor = nullptr;
    IEditorDelegate::Port* m_port = nullptr;
    PostedRecorder m_recorder;
    NoticeRecorder m_notices;
    int m_window = 0;

private:
    void TakeSongTracks();

    std::vector<VFoundation::VObjectRef<VMessaging::Message>> m_heldMessages;
    std::vector<VFoundation::VObjectRef<VFoundation::VObject>> m_heldSongTracks;
    bool m_holdingSongTracks = false;
    std::optional<VCtrl::TestSupport::HeadlessHostView> m_view;
    std::unique_ptr<RootDriver> m_drive;
    bool m_hostAudio = false;
    std::thread m_audio;
    std::atomic<bool> m_stop{false};
    std::binary_semaphore m_go{0};
    std::binary_semaphore m_done{0};
    std::function<void(VST2TestHost&)> m_beforeBlock;
};

} // namespace TorvaTest
