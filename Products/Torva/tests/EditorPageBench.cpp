// The editor-page bench's helpers for the song, scene, pad and layer pages,
// and the bench proved on itself: a page made of a skin in the built pack
// whose switch is clicked through the root, applied by the real instrument
// and shown from its echo, with the host's audio thread running too.

#include "EditorPageBench.h"

#include "KitTestSupport.h"
#include "RootPicture.h"
#include "SkinLint.h"

#include "CDragMapper.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlPanel.h"
#include "CtrlTabPanel.h"
#include "CtrlTextBox.h"
#include "EditorPads.h"
#include "EditorScenePanel.h"
#include "EditorSongPanel.h"
#include "Layer.h"
#include "MemoryManager.h"
#include "MessageType.h"
#include "Pad.h"
#include "PadInspector.h"
#include "Paths.h"
#include "Scene.h"
#include "SceneManager.h"
#include "Song.h"
#include "SongSequencer.h"
#include "SongTrack.h"
#include "ToolRunner.h"
#include "UndoAllocator.h"
#include "VObjectArray.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace TorvaTest {

namespace {

// The stored form of one object, through a real file.
std::string FormOf(VFoundation::VObject& object, const char* name)
{
    // The file name depends on the name alone, so two calls with the same name use the same
    // temporary path. Callers therefore compare the returned texts and never the files.
    auto root = KitTest::Store(object, name);
    return KitTest::XmlText(*root, TestTools::TempPath(std::string("bench-form-") + name + ".xml"));
}

// A template, so that each page keeps its own type for the caller. The checks are EXPECTs, since a
// fatal ASSERT cannot stand in a function that returns a value; a null page is returned as it is,
// and the caller has to assert on it. The null check is needed besides the comparison, because a
// missing page and a missing visible panel would compare equal.
template <class T>
T* ShownPage(EditorPageBench& bench, T* page, VCtrl::Ctrl* visible)
{
    EXPECT_NE(page, nullptr);
    EXPECT_EQ(visible, page) << "the page message shows the page";
    static_cast<void>(bench);
    return page;
}

} // namespace

EditorSongPanel* EditorPageBench::OpenSongPage()
{
    // Posting only queues the request. The page is switched when Settle runs the editor's tick, so
    // the visible page must be read after it.
    m_port->PostGlobalMessageToEditor(MessageType::e_switchToSongPanel, {});
    Settle();
    return ShownPage(*this, m_editor->GetControls().songPanel.get(), VisibleEditorPage());
}

EditorScenePanel* EditorPageBench::OpenScenesPage()
{
    m_port->PostGlobalMessageToEditor(MessageType::e_switchToScenesPanel, {});
    Settle();
    return ShownPage(*this, m_editor->GetControls().scenePanel.get(), VisibleEditorPage());
}

// Unlike the song and scenes pages this posts nothing: it settles what is pending and checks that
// the panel is already visible, its parents included. A hidden panel fails the test but is still
// returned.
EditorPads* EditorPageBench::OpenPadPage()
{
    Settle();
    EditorPads* pads = m_editor->GetControls().padsPanel.get();
    EXPECT_TRUE(pads && pads->IsVisibleWithParents()) << "the pad panel shows";
    return pads;
}

PadInspector* EditorPageBench::OpenLayerPage()
{
    Settle();
    PadInspector* inspector = m_editor->GetControls().padInspector.get();
    EXPECT_TRUE(inspector && inspector->IsVisibleWithParents()) << "the pad and layer page shows";
    return inspector;
}

VCtrl::Ctrl* EditorPageBench::VisibleEditorPage() const
{
    const VCtrl::CtrlTabPanel* tabs = m_editor->GetControls().editorTabPanel.get();
    return tabs ? tabs->GetVisiblePanel() : nullptr;
}

// The fractions scale the control's size and are cut to whole pixels before its absolute offset is
// added. A control at (40, 40) of 100 x 50 gives (90, 65) at the default 0.5, 0.5. Fractions are
// not clamped, so 1.0 lands on the origin plus the full width or height.
VCtrl::TPoint<int> EditorPageBench::At(const char* name, float fx, float fy)
{
    const VCtrl::Ctrl* control = Drive().Find(name);
    if (!control)
    {
        // The failure is not fatal, so the test goes on with the point (-1, -1); later failures in
        // that test may only follow from this one.
        ADD_FAILURE() << "no control named " << name << " below the root";
        return {-1, -1};
    }
    const VCtrl::TPoint<int> origin = control->AbsoluteOffset();
    return {origin.x + static_cast<int>(fx * static_cast<float>(control->Width())),
            origin.y + static_cast<int>(fy * static_cast<float>(control->Height()))};
}

std::string EditorPageBench::UndoTop() const
{
    // With nothing to undo the reference stays empty, and the answer is an empty string instead of
    // a null dereference.
    VFoundation::VObjectRef<UndoObject> top;
    m_torva->GetUndoManager()->Peek(top);
    return top ? top->GetDescription().StdString() : std::string();
}

// Engine and pad count from 0, while the undo texts count from 1: (0, 0) is "E 1 P 1". Two missing
// pads both give an empty form and so compare equal; a test should know the form is not empty
// before it relies on equality.
std::string EditorPageBench::PadForm(int engine, int pad) const
{
    Pad* found = m_torva->GetPadPtr(engine, pad);
    return found ? FormOf(*found, "Pad") : std::string();
}

std::string EditorPageBench::LayerForm(int engine, int pad, int layer) const
{
    Layer* found = m_torva->GetLayerPtr(engine, pad, layer);
    return found ? FormOf(*found, "Layer") : std::string();
}

std::string EditorPageBench::SongTrackForm(unsigned track) const
{
    SongTrack* found = m_torva->GetSongEditorDelegate()->GetSong().GetTrack(track);
    return found ? FormOf(*found, "SongTrack") : std::string();
}

std::string EditorPageBench::SceneForm(unsigned scene) const
{
    // The index is unsigned, so this one comparison covers the whole range. It has to come before
    // GetScene, which is asked for a scene that must exist.
    if (scene >= SceneManager::kNumScenes) return {};
    // A copy: storing reads the scene through its non-const serializer.
    Scene copy(m_torva->GetSceneManager().GetScene(scene));
    return FormOf(copy, "Scene");
}

// Takes messages until the port answers null, which is the same answer a page then gets. The count
// covers this call alone, and 0 means that nothing was free, so a test asserts more than 0 to know
// that it emptied the pool itself.
size_t EditorPageBench::HoldPool(const VFoundation::VClass* cls)
{
    size_t taken = 0;
    while (VFoundation::VObjectRef<VMessaging::Message> message = m_port->GetMessage(cls))
    {
        // The reference moves into the member list and outlives the loop; the message is given
        // back through the port in ReleasePools.
        m_heldMessages.push_back(std::move(message));
        ++taken;
    }
    return taken;
}

void EditorPageBench::ReleasePools()
{
    // Close calls this on every tear-down, also when the set-up failed before a port was fetched.
    // It runs there before the instrument is closed, while the port can still take the messages
    // back.
    if (!m_port) return;
    for (VFoundation::VObjectRef<VMessaging::Message>& message : m_heldMessages) m_port->DisposeOfMessage(message);
    m_heldMessages.clear();
}

size_t EditorPageBench::HoldSongTracks()
{
    // The flag makes each later Settle call TakeSongTracks after the editor's tick. Without it the
    // first tick's top-up would leave tracks in the pool again.
    m_holdingSongTracks = true;
    const size_t before = m_heldSongTracks.size();
    TakeSongTracks();
    // Only what this call added is counted: with 4 tracks held and 6 still pooled it answers 6,
    // although 10 are held afterwards.
    return m_heldSongTracks.size() - before;
}

// Drains the pool until it answers null. HoldSongTracks calls it once and Settle repeats it while
// the hold lasts, so the list can grow with each tick.
void EditorPageBench::TakeSongTracks()
{
    MemoryManager* memory = m_torva->GetMemoryManager();
    while (VFoundation::VObjectRef<SongTrack> track = memory->PullSongTrack())
        m_heldSongTracks.push_back(VFoundation::VObjectRefCast<VFoundation::VObject>(track));
}

void EditorPageBench::ReleaseSongTracks()
{
    // Released here on the test thread, the editor's; the next tick refills.
    m_heldSongTracks.clear();
    // If the flag stayed set, the next Settle would take the refilled tracks straight away.
    // Calling this without a hold changes nothing, which Close relies on.
    m_holdingSongTracks = false;
}

namespace {

// The paths come first and the texts after them, because the mapper is told only how many strings
// are files. Two paths and one text make three strings, passed on with the counts 3 and 2.
VFoundation::VObjectArrayTmpl<VFoundation::VString> DragStrings(const std::vector<std::string>& paths,
                                                                const std::vector<std::string>& texts)
{
    VFoundation::VObjectArrayTmpl<VFoundation::VString> strings;
    // The list holds pointers to the two vectors, so neither is copied to walk them in order.
    for (const std::vector<std::string>* list : {&paths, &texts})
        for (const std::string& text : *list) strings.AddObjectTyped(VFoundation::MakeRef<VFoundation::VString>(text.c_str()));
    return strings;
}

} // namespace

void EditorPageBench::DragFilesOver(const VCtrl::TPoint<int>& at, const std::vector<std::string>& paths,
                                    const std::vector<std::string>& texts)
{
    VCtrl::CDragMapper& mapper = Root().GetDragMapper();
    const VFoundation::VObjectArrayTmpl<VFoundation::VString> strings = DragStrings(paths, texts);
    // First the count of all strings, then the count of those that are files. With no paths the
    // second is 0 and every string is a text.
    mapper.OnDragEnter(at, strings, static_cast<int>(strings.Count()), static_cast<int>(paths.size()));
    // The move repeats the entry point because it is the call that carries the held modifiers;
    // entering takes none.
    mapper.OnDragMove(at, Drive().Held());
}

bool EditorPageBench::DropFiles(const VCtrl::TPoint<int>& at, const std::vector<std::string>& paths,
                                const std::vector<std::string>& texts)
{
    DragFilesOver(at, paths, texts);
    // The X layer's order: the drop, then the drag's end.
    const bool dropped = Root().GetDragMapper().OnDrop(at, Drive().Held());
    // The exit follows whether or not the drop was taken, so the next drag starts afresh. The
    // drop's answer was stored before it.
    Root().GetDragMapper().OnDragExit(at);
    return dropped;
}

void EditorPageBench::DragFilesAway(const VCtrl::TPoint<int>& at)
{
    Root().GetDragMapper().OnDragExit(at);
}

::testing::AssertionResult EditorPageBench::Snapshot(const std::string& name, const std::string& folder)
{
    // The picture has the root's own size, so a golden file belongs to the editor size the bench
    // opened with.
    const VFoundation::VObjectRef<VCtrl::VImage> picture = DrawRoot(Root(), Root().Width(), Root().Height());
    if (!picture) return ::testing::AssertionFailure() << "the root could not be drawn";
    return VCtrl::TestSupport::MatchesGolden(*picture, std::string(TORVA_GOLDEN_DIR) + "/" + folder, name);
}

// --- the bench on itself -------------------------------------------------------

namespace {

namespace MT = MessageType;
using VFoundation::SString;
using VFoundation::VObjectRef;

// A page made as the real ones are: its skin loaded from the bundle's
// resource folder, its switch connected by name, an undo entry recorded
// before the one post of a gesture, and the switch showing only what the
// instrument's echo says. Here: the mute switch of pad 1 of engine 1, from
// the pad tile's skin.
class DemoPage : public VMessaging::IMessageHandler
{
public:
    // Order matters here: the skin is loaded first, since the panel's size and the two named
    // controls come from it. The handler is registered once the controls are connected, so an echo
    // finds them ready.
    DemoPage(Torva& torva, VCtrl::Ctrl& parent) : m_torva(torva)
    {
        m_panel = VCtrl::CtrlPanel::NewTyped();
        const SString skin =
            Paths::GetResourcePath().CopyWithPathComponentAppended(SString("Pad Editor")).CopyWithPathComponentAppended(
                SString("PadSelectionButton.skin"));
        // A failed load is only remembered, as a constructor cannot report a test failure; the
        // fixture asserts on Loaded() right after making the page.
        m_loaded = m_panel->InitializeSkinFromXMLDefinitionFileNamed(skin, false, false, false, false);
        m_panel->SetName(SString("DemoPage"));
        // Only the position is chosen here; width and height are those the panel has after its
        // skin was loaded.
        m_panel->SetRect(VCtrl::TRect<int>(40, 40, m_panel->Width(), m_panel->Height()));
        parent.AddChild(m_panel.get());
        // The callback captures this page, so the panel must not deliver clicks after the page is
        // gone; the destructor takes the panel out of its parent.
        m_panel->Connect(&m_mute, SString("Mute"), [this](const VCtrl::CtrlEvent&) { Toggle(); }, -1);
        m_panel->Connect(&m_name, SString("PadName"), 0, nullptr);
        Torva::Port* port = m_torva.GetMessagePort();
        port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), this, port->EditorHandlers());
        // The first look at the model, so the switch and the name are right before any echo
        // arrives.
        Show();
    }
    // The port keeps a plain pointer to this handler, and the editor's tick would call it after
    // the page's death if it were not erased. Port and parent are both used here, so the page has
    // to go before the editor and the instrument close.
    ~DemoPage() override
    {
        Torva::Port* port = m_torva.GetMessagePort();
        if (auto* list = port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()))
            std::erase(*list, static_cast<VMessaging::IMessageHandler*>(this));
        if (m_panel->GetParent()) m_panel->GetParent()->RemoveChild(m_panel.get());
    }
    void HandleMessage(VMessaging::Message* message) override
    {
        // Indices 0 and 1 are engine and pad. Updates for other pads are passed over, so the echo
        // count stands for this pad alone.
        if (message->GetMessageType() == MT::e_updatePadSetting && message->GetMessageIndex(0) == 0 &&
            message->GetMessageIndex(1) == 0)
        {
            ++echoes;
            // The message only says that something changed; the values shown are read from the
            // model.
            Show();
        }
    }
    bool Loaded() const { return m_loaded; }
    VCtrl::CtrlButton* Mute() const { return m_mute; }

    int echoes = 0;

private:
    void Toggle()
    {
        // Read from the model and not from the switch, whose own value the click may already have
        // moved.
        const bool wanted = !m_torva.GetPadPtr(0, 0)->IsMuted();
        // Until the echo the switch shows the model.
        Show();
        Torva::Port* port = m_torva.GetMessagePort();
        VObjectRef<VMessaging::Message> message = port->GetMessage(VMessaging::TMessage<6, 3>::TheClass());
        if (!message) return; // no message, no edit: nothing to undo either
        // Recorded before the post, because a running audio thread could apply the message at once
        // and the entry would then find the new value. It comes after the pool check, so that a
        // click without a message leaves no entry behind.
        m_torva.GetUndoAllocator()->CreatePadSettingUndo(0, 0, MT::e_mutePad);
        message->SetMessageType(MT::e_mutePad);
        message->SetMessageIndicies({0, 0});
        message->SetMessageValues({wanted});
        port->PostMessageToSynth(message);
    }
    // The pointers are tested because the constructor calls this even when the skin failed to load
    // and nothing was connected.
    void Show()
    {
        const Pad& pad = *m_torva.GetPadPtr(0, 0);
        if (m_mute) m_mute->SetValue(pad.IsMuted());
        if (m_name) m_name->SetText(SString(pad.GetName().CString()));
    }

    Torva& m_torva;
    VObjectRef<VCtrl::CtrlPanel> m_panel;
    VCtrl::CtrlButton* m_mute = nullptr;
    VCtrl::CtrlTextBox* m_name = nullptr;
    bool m_loaded = false;
};

class DemoPageBench : public EditorPageBench
{
protected:
    void SetUp() override
    {
        EditorPageBench::SetUp();
        // A fatal failure inside the base set-up returns only from that function, so it has to be
        // asked for here before the editor is used.
        if (HasFatalFailure()) return;
        EditorSongPanel* song = OpenSongPage();
        ASSERT_NE(song, nullptr);
        m_page = std::make_unique<DemoPage>(*m_torva, *song);
        ASSERT_TRUE(m_page->Loaded());
        ASSERT_NE(m_page->Mute(), nullptr);
        Settle();
        // Showing the song page and adding the demo page may have posted messages; each test then
        // counts only its own.
        m_recorder.seen.clear();
    }
    void TearDown() override
    {
        // The page's destructor needs the port and the parent panel, which the base tear-down
        // closes.
        m_page.reset();
        EditorPageBench::TearDown();
    }
    bool Muted() const { return m_torva->GetPadPtr(0, 0)->IsMuted(); }

    // Clicks go to the demo page's own switch by pointer: the pad and layer
    // page's tiles hold switches of the same name.
    std::unique_ptr<DemoPage> m_page;
};

TEST_F(DemoPageBench, AClickIsPostedAppliedByTheInstrumentAndShownFromItsEcho)
{
    const std::string before = PadForm(0, 0);
    Drive().ClickOn(*m_page->Mute());
    EXPECT_FALSE(m_page->Mute()->BoolValue()) << "nothing shows before the echo";
    // No block has run since the click, so the message is still waiting and the model is
    // untouched.
    EXPECT_FALSE(Muted());
    Settle();
    const std::vector<PostedMessage> posted = m_recorder.Of(MT::e_mutePad);
    ASSERT_EQ(posted.size(), 1u) << "one post for the gesture";
    EXPECT_EQ(posted[0].indices[0], 0);
    EXPECT_EQ(posted[0].indices[1], 0);
    EXPECT_TRUE(posted[0].values[0].ValueAsBool());
    EXPECT_TRUE(Muted());
    EXPECT_EQ(m_page->echoes, 1);
    EXPECT_TRUE(m_page->Mute()->BoolValue()) << "the echo reached the page";
    EXPECT_EQ(UndoTop(), "Changed Mute on E 1 P 1");
    // Shows that the stored form notices a mute at all; without this the equality after the undo
    // would prove nothing.
    EXPECT_NE(PadForm(0, 0), before);

    Undo();
    EXPECT_FALSE(Muted());
    EXPECT_FALSE(m_page->Mute()->BoolValue()) << "the undo's echo too";
    EXPECT_EQ(PadForm(0, 0), before);
    Redo();
    EXPECT_TRUE(Muted());
    EXPECT_TRUE(m_page->Mute()->BoolValue());
}

TEST_F(DemoPageBench, WithItsPoolHeldTheClickPostsNothingAndRecordsNothing)
{
    const int undos = UndoCount();
    // If the pool had been empty from the start, the test would pass without having held anything.
    ASSERT_GT(HoldPool(VMessaging::TMessage<6, 3>::TheClass()), 0u);
    EXPECT_FALSE(m_port->GetMessage(VMessaging::TMessage<6, 3>::TheClass())) << "an empty pool answers nothing";
    EXPECT_FALSE(m_port->PostMessageToSynth(MT::e_mutePad, {0, 0}, {true})) << "and the posting form sends nothing";
    Drive().ClickOn(*m_page->Mute());
    Settle();
    EXPECT_TRUE(m_recorder.Of(MT::e_mutePad).empty());
    EXPECT_FALSE(Muted());
    EXPECT_FALSE(m_page->Mute()->BoolValue());
    // Toggle gave up at the missing message, before the undo entry was made.
    EXPECT_EQ(UndoCount(), undos);

    ReleasePools();
    Drive().ClickOn(*m_page->Mute());
    Settle();
    EXPECT_EQ(m_recorder.Of(MT::e_mutePad).size(), 1u) << "the pool is back";
    EXPECT_TRUE(Muted());
}

TEST_F(DemoPageBench, DemoPageGolden)
{
    Drive().ClickOn(*m_page->Mute());
    Settle();
    // Fatal, so that a page in the wrong state is never compared with the picture of the muted
    // one.
    ASSERT_TRUE(m_page->Mute()->BoolValue());
    EXPECT_TRUE(Snapshot("demo-page.png", "pad-editor"));
}

// The host's audio thread runs blocks the whole time; the bench's own state
// stays on the test thread, which clicks, settles and reads.
TEST_F(DemoPageBench, GesturesWhileTheHostsAudioThreadRunsBlocks)
{
    // From here on Settle waits until the audio thread has handled what was posted, and runs no
    // block of its own.
    StartAudio();
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE(i);
        Drive().ClickOn(*m_page->Mute());
        Settle();
        // Each click flips the mute, starting from unmuted: click 0 mutes, click 1 unmutes, and
        // click 11, the last, leaves it unmuted.
        EXPECT_EQ(Muted(), i % 2 == 0);
        EXPECT_EQ(m_page->Mute()->BoolValue(), i % 2 == 0);
    }
    // Checked before the undo, whose echo would count too.
    EXPECT_EQ(m_page->echoes, 12);
    Undo();
    EXPECT_TRUE(Muted()) << "the twelfth click undone";
    StopAudio();
}

// --- the pages as the shell makes them ----------------------------------------------

TEST_F(EditorPageBench, EachPageIsShownAsTheShellMadeIt)
{
    EditorSongPanel* song = OpenSongPage();
    ASSERT_NE(song, nullptr);
    // The cast brings both sides to the interface's type, so the same object is compared through
    // the same kind of pointer.
    EXPECT_EQ(song->GetSongEditorDelegate(), static_cast<ISongEditorDelegate*>(m_torva->GetSongEditorDelegate()));
    EditorScenePanel* scenes = OpenScenesPage();
    ASSERT_NE(scenes, nullptr);
    EXPECT_EQ(scenes->GetSceneEditorDelegate(), m_torva->GetSceneEditorDelegate());
    EXPECT_NE(VisibleEditorPage(), static_cast<VCtrl::Ctrl*>(song));
    EditorPads* pads = OpenPadPage();
    ASSERT_NE(pads, nullptr);
    // Exactly once: a missing call and a repeated one both fail.
    EXPECT_EQ(pads->GetSamplerPanel()->GetCallCount("PostMessagingInitialized"), 1);
    EXPECT_EQ(pads->GetSamplerPanel()->GetCallCount("SetEditorDelegate"), 1);
    ASSERT_NE(OpenLayerPage(), nullptr);
    EXPECT_EQ(OpenLayerPage()->GetName().StdString(), "PAD/LAYERS");
    // Named points land inside their control.
    VCtrl::Ctrl* under = Drive().Under(At("PadsPanel", 0.1f, 0.9f));
    while (under && under != pads) under = under->GetParent();
    // The control found may be a child of the pad panel, so its parents are climbed until the
    // panel is met. A point elsewhere ends at null and fails here.
    EXPECT_EQ(under, static_cast<VCtrl::Ctrl*>(pads));
}

// The bench's stored forms follow the model, and the held song tracks stay
// taken across ticks until released.
TEST_F(EditorPageBench, FormsFollowTheModelAndHeldSongTracksStayTaken)
{
    const std::string pad = PadForm(0, 3);
    const std::string track = SongTrackForm(2);
    const std::string scene = SceneForm(5);
    EXPECT_FALSE(pad.empty());
    EXPECT_FALSE(track.empty());
    EXPECT_FALSE(scene.empty());
    EXPECT_TRUE(LayerForm(0, 3, 0).empty()) << "no layer yet";
    // Scene indices start at 0 and 96 lies beyond the last, so the bounds check answers with an
    // empty form.
    EXPECT_TRUE(SceneForm(96).empty());
    m_torva->GetPadPtr(0, 3)->SetLockState(true);
    EXPECT_NE(PadForm(0, 3), pad);
    // Locking a pad changes that pad's form and leaves the song track's alone.
    EXPECT_EQ(SongTrackForm(2), track);

    MemoryManager& memory = *m_torva->GetMemoryManager();
    ASSERT_GT(HoldSongTracks(), 0u);
    EXPECT_EQ(memory.GetAvailableSongTracks(), 0);
    Settle();
    EXPECT_EQ(memory.GetAvailableSongTracks(), 0) << "taken again after the tick's top-up";
    ReleaseSongTracks();
    Settle();
    // The bench gave its tracks up, but the pool is filled by the editor's tick, hence the Settle
    // before this check.
    EXPECT_GE(memory.GetAvailableSongTracks(), MemoryManager::kSongTrackRefillBelow);
}

// A control that takes audio files dragged in from the desktop, as a pad
// tile does: its import mapper makes the path's string.
class FileDropTarget : public VCtrl::Ctrl, public VCtrl::IFileImportMapper
{
public:
    V_DECLARE_CLASS(FileDropTarget)
    explicit FileDropTarget(VFoundation::VClass* cls = nullptr) : Ctrl(cls ? cls : TheClass()) {}

    // Stands in for loading audio: the object made for a file is just its path as a string, which
    // the drop then records.
    VObjectRef<VFoundation::VObject> CreateObjectFromFile(VCtrl::Ctrl*, VFoundation::VString const& path) override
    {
        return VFoundation::VObjectRefCast<VFoundation::VObject>(VFoundation::MakeRef<VFoundation::VString>(path));
    }
    bool CanAcceptDraggedObject(VCtrl::ICtrlDragSource*, VFoundation::VObject* object) override
    {
        return dynamic_cast<VFoundation::VString*>(object) != nullptr;
    }
    bool OnDroppedObject(const VCtrl::TPoint<int>&, int modifiers, VFoundation::VObject* object,
                         VCtrl::ICtrlDragSource*) override
    {
        // The unchecked cast relies on CanAcceptDraggedObject having let only strings through.
        dropped.push_back(static_cast<VFoundation::VString*>(object)->StdString());
        droppedWith = modifiers;
        return true;
    }

    std::vector<std::string> dropped;
    // Starts at -1, because 0 is a real answer: a drop with no modifier held.
    int droppedWith = -1;
};
V_IMPLEMENT_CLASS(FileDropTarget, VCtrl::Ctrl)

TEST_F(EditorPageBench, DesktopDropsReachTheControlUnderThePointThroughTheDragMapper)
{
    EditorSongPanel* song = OpenSongPage();
    ASSERT_NE(song, nullptr);
    const VObjectRef<FileDropTarget> target = FileDropTarget::NewTyped();
    target->SetName(SString("DropTarget"));
    // The rectangle is 80 x 40 at (10, 10) in the song page, so the default point of At falls 50
    // right and 30 down from the page's corner.
    target->Init(0, VCtrl::TRect<int>(10, 10, 80, 40), song);
    Root().GetDragMapper().RegisterFileImportMapper(target.get(), VFoundation::VString("wav"), nullptr, target.get());
    const std::string path = TestTools::TempPath("Drum Loops/Kick 01.wav");

    Hold(VCtrl::CtrlEvent::kOption);
    EXPECT_TRUE(DropFiles(At("DropTarget"), {path}));
    EXPECT_EQ(target->dropped, std::vector<std::string>{path}) << "the path whole, its spaces too";
    EXPECT_EQ(target->droppedWith, VCtrl::CtrlEvent::kOption);
    // Held modifiers stay with the driver until changed, so they are dropped before the next
    // drags.
    Hold(0);
    DropFiles(At("DropTarget"), {}, {"some text"});
    EXPECT_EQ(target->dropped.size(), 1u) << "a text is no file";
    DropFiles(At("PadsPanel"), {path});
    EXPECT_EQ(target->dropped.size(), 1u) << "elsewhere it is not offered";
    DragFilesOver(At("DropTarget"), {path});
    DragFilesAway(At("DropTarget"));
    EXPECT_EQ(target->dropped.size(), 1u) << "dragged away, nothing dropped";

    // The mapper belongs to the root, which outlives this test's reference to the target. The
    // registration is undone with the same four arguments before the control leaves its parent.
    Root().GetDragMapper().UnregisterFileImportMapper(target.get(), VFoundation::VString("wav"), nullptr, target.get());
    song->RemoveChild(target.get());
}

// --- the pages' skins ------------------------------------------------------------

const SkinLint::Entry kPageSkins[] = {
    {"Products/Torva/Resources/Song/SongTrackHeaderPanel.skin", {{"TrackNumberLabel", "CtrlLabel"}}},
    {"Products/Torva/Resources/Song/SongPatternPopupPanel.skin",
     {{"Key0", "PatternSelector"}, {"Key1", "PatternSelector"}, {"Key2", "PatternSelector"},
      {"Key3", "PatternSelector"}, {"Key4", "PatternSelector"}, {"Key5", "PatternSelector"},
      {"Key6", "PatternSelector"}, {"Key7", "PatternSelector"}, {"Key8", "PatternSelector"},
      {"Key9", "PatternSelector"}, {"Key10", "PatternSelector"}, {"Key11", "PatternSelector"},
      {"Key12", "PatternSelector"}, {"Key13", "PatternSelector"}, {"Key14", "PatternSelector"},
      {"Key15", "PatternSelector"}, {"Key16", "PatternSelector"}, {"Key17", "PatternSelector"},
      {"Key18", "PatternSelector"}, {"Key19", "PatternSelector"}, {"Key20", "PatternSelector"},
      {"Key21", "PatternSelector"}, {"Key22", "PatternSelector"}, {"Key23", "PatternSelector"}}},
    {"Products/Torva/Resources/Scene/Scene.skin",
     {{"SnapshotButton", "CtrlButton"},
      {"ClearButton", "CtrlButton"},
      {"SelectButton", "CtrlButton"},
      {"NameLabel", "CtrlLabel"},
      {"ActivityLabel", "CtrlLabel"}}},
    {"Products/Torva/Resources/Pad Editor/PadSelectionButton.skin",
     {{"PadName", "CtrlTextBox"},
      {"VUMeter", "CtrlMultiChannelDBMeter"},
      {"Mute", "CtrlButton"},
      {"Solo", "CtrlButton"}}},
    {"Products/Torva/Resources/Pad Editor/LayerSelectionButton.skin",
     {{"SampleName", "CtrlTextBox"},
      {"VUMeter", "CtrlMultiChannelDBMeter"},
      {"Mute", "CtrlButton"},
      {"Solo", "CtrlButton"}}},
    {"Products/Torva/Resources/Pad Editor/VelocitySplitPanel.skin",
     {{"Insert", "CtrlButton"},
      {"SelModeCombo", "CtrlPopupButton"},
      {"v2a", "CtrlKnob"},
      {"LayoutBox", "CtrlLayoutBox"},
      {"LinkMatrix", "CtrlMatrix"},
      {"LinkButton1", "CtrlButton"},
      {"LinkButton64", "CtrlButton"}}},
    {"Products/Torva/Resources/Engines/EngineSelector.skin",
     {{"EngineSelectionButton", "CtrlButton"},
      {"MuteButton", "CtrlButton"},
      {"SoloButton", "CtrlButton"},
      {"PatternPower", "CtrlButton"},
      {"EngineMutedIcon", "CtrlButton"},
      {"EngineSoloedIcon", "CtrlButton"},
      {"NameLabel", "CtrlLabel"},
      {"EngineVolIndic", "CtrlButton"},
      {"StateIndicator", "CtrlButton"}}},
};

TEST_F(InstrumentTest, ThePagesSkinsHoldTheControlsTheirPagesConnect)
{
    // Problems are added as non-fatal failures, so one run lists those of every skin.
    for (const SkinLint::Entry& entry : kPageSkins)
        for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
}

// The pack is copied file by file; a folder name with a space must come
// through whole, byte for byte.
TEST(PageSkinPack, HoldsEveryPageSkinUnderItsFolderNameWithASpace)
{
    for (const SkinLint::Entry& entry : kPageSkins)
    {
        // Cuts the common source prefix to get the path inside the pack:
        // "Products/Torva/Resources/Scene/Scene.skin" becomes "Scene/Scene.skin". Each entry in
        // the table has to start with that prefix, since only its length is used.
        const std::string relative = std::string(entry.skinFile).substr(std::string("Products/Torva/Resources/").size());
        SCOPED_TRACE(relative);
        const std::filesystem::path packed = std::filesystem::path(TORVA_PACK_FOLDER) / relative;
        ASSERT_TRUE(std::filesystem::exists(packed));
        // Both files are opened in binary mode, so no line-ending translation can hide a
        // difference.
        std::ifstream source(std::filesystem::path(TORVA_SOURCE_ROOT) / entry.skinFile, std::ios::binary);
        std::ifstream copy(packed, std::ios::binary);
        std::stringstream a, b;
        a << source.rdbuf();
        b << copy.rdbuf();
        EXPECT_EQ(b.str(), a.str());
    }
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(TORVA_PACK_FOLDER) / "Pad Editor"));
}

} // namespace

} // namespace TorvaTest
