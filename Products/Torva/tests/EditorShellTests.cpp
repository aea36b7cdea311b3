// The editor shell's seams on the real instrument: the root control's
// registry of learnable controls, the host's texts it reads, and the stand-in
// pages the editor makes by name.
#include <gtest/gtest.h>

#include "TorvaTestSupport.h"

#include "AllocationManager.h"
#include "Binding.h"
#include "BindingMap.h"
#include "Browser.h"
#include "BrowserController.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlPanel.h"
#include "CtrlPopupButton.h"
#include "CtrlTabPanel.h"
#include "CtrlToolTip.h"
#include "CtrlWindowSizer.h"
#include "Options.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "VRect.h"
#include "Editor.h"
#include "EditorEngineSelectors.h"
#include "EditorPads.h"
#include "EditorScenePanel.h"
#include "EditorSongPanel.h"
#include "GoldenImage.h"
#include "HeaderBar.h"
#include "OffscreenGraphicsContext.h"
#include "ILearnDelegate.h"
#include "IMemoryManagerDelegate.h"
#include "MessageType.h"
#include "SkinLint.h"
#include "LayerMixerPanel.h"
#include "MIDIMapPanel.h"
#include "OptionsPanel.h"
#include "MixerPanel.h"
#include "PadInspector.h"
#include "PadMixerPanel.h"
#include "PatternEditorBackingPanel.h"
#include "PatternPanel.h"
#include "QuellixButtonPanel.h"
#include "QuellixPanel.h"
#include "RootControl.h"
#include "RootDriver.h"
#include "SlicePanel.h"
#include "Torva.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using TorvaTest::InstrumentTest;
using VCtrl::Ctrl;
using VFoundation::VObjectRef;

// Answers a fresh binding named after the control for every question, and
// records whom it was asked for.
struct RecordingLearnDelegate : ILearnDelegate
{
    // Each question is logged before it is answered, so a test can compare the whole vector to see
    // who was asked, how often and in what order. The fresh binding replaces whatever the caller's
    // reference held.
    void GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding) override
    {
        asked.push_back(control);
        binding = Binding::NewTyped();
    }
    // Bare pointers, kept for comparing and never dereferenced here. A control asked about twice
    // appears twice.
    std::vector<Ctrl*> asked;
};

// Adds nothing to the instrument fixture. It gives this group of tests its own name, and the tests
// that need an open editor open it themselves.
class EditorShell : public InstrumentTest
{
};

TEST_F(EditorShell, TheInstrumentsLearningControllerIsItsEditorsRootAndItsRegistryAsksDelegatesOnce)
{
    Torva* torva = MakeInstrument();
    ASSERT_NE(torva, nullptr);
    Editor* editor = torva->GetEditor();
    ASSERT_NE(editor, nullptr);
    RootControl* root = editor->GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(torva->GetLearningController(), static_cast<ILearningController*>(root));

    VObjectRef<VCtrl::CtrlPanel> now = VCtrl::CtrlPanel::NewTyped(), later = VCtrl::CtrlPanel::NewTyped();
    RecordingLearnDelegate delegate;
    ILearningController* controller = torva->GetLearningController();
    // The last argument decides when the delegate is asked: with true during this call, with false
    // not yet. That is why only the first control stands in the list and has a binding just below.
    controller->AddLearnableControl(now.get(), &delegate, true);
    controller->AddLearnableControl(later.get(), &delegate, false);
    ASSERT_EQ(delegate.asked, std::vector<Ctrl*>{now.get()});
    EXPECT_NE(root->GetBindingOf(now.get()), nullptr);
    EXPECT_EQ(root->GetBindingOf(later.get()), nullptr);

    // An update only makes the captions due; the first open's update asks
    // the controls still without a binding.
    controller->UpdateCurrentBindings(true);
    EXPECT_EQ(delegate.asked, std::vector<Ctrl*>{now.get()});
    // Only the control without a binding is asked now. The first one already has its binding from
    // the immediate call, so the list grows from one entry to two and not to three.
    root->PostInitializeUpdateBindings();
    EXPECT_EQ(delegate.asked, (std::vector<Ctrl*>{now.get(), later.get()}));
    controller->RebindLearnableControl(later.get());
    EXPECT_EQ(delegate.asked.back(), later.get());
    // Added again: still one entry, its first delegate kept.
    RecordingLearnDelegate second;
    // The immediate flag is set again, yet the second delegate hears nothing, because a control
    // already in the registry is not entered anew. The count stays at two: one entry for each of
    // the two panels.
    controller->AddLearnableControl(later.get(), &second, true);
    EXPECT_EQ(root->GetLearnableCount(), 2);
    EXPECT_TRUE(second.asked.empty());

    // Removal takes out the one control it names; the other keeps its entry.
    controller->RemoveLearnableControl(now.get(), true);
    EXPECT_FALSE(root->IsLearnable(now.get()));
    EXPECT_TRUE(root->IsLearnable(later.get()));
}

// The standalone shell is known by both texts exactly; the texts arrive
// whole, however long the host made them.
TEST_F(EditorShell, TheRootKnowsTheStandaloneShellByTheHostsTwoTexts)
{
    struct Case
    {
        const char* product;
        const char* vendor;
        bool standalone;
    };
    // Two of the pointers in the table below point into this string, so it has to be declared
    // before the table and outlive it.
    const std::string longText(200, 'R');
    const Case cases[] = {
        {"Standalone", "Vendrasil", true},
        {"standalone", "Vendrasil", false},
        {"Standalone", "Other", false},
        {"VST2TestHost", "TorvaTest", false},
        {longText.c_str(), longText.c_str(), false},
    };
    Torva* torva = MakeInstrument();
    RootControl* root = torva->GetEditor()->GetRoot();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.product);
        // The host's texts are changed before the root is handed the instrument again, so each
        // round is judged by its own pair. The instrument is the same throughout; only the texts
        // differ between rounds.
        m_host.SetHostStrings(c.product, c.vendor);
        root->SetTorva(torva);
        EXPECT_EQ(root->IsInStandalone(), c.standalone);
        EXPECT_EQ(root->GetTorva(), torva);
    }
}

TEST_F(EditorShell, TheFirstOpenGivesTheRootTheInstrument)
{
    Torva* torva = MakeInstrument();
    // The host passes a window handle through the pointer argument of the open call. The address
    // of a local integer is enough here, since the test needs a non-null value and no real window.
    int window = 0;
    m_host.Dispatch(effEditOpen, 0, 0, &window);
    RootControl* root = torva->GetEditor()->GetRoot();
    // The delegate is compared as the interface type, because a class with several bases can have
    // a different address for each of them.
    EXPECT_EQ(root->GetDelegate(), static_cast<IEditorDelegate*>(torva));
    EXPECT_EQ(root->GetTorva(), torva);
    m_host.Dispatch(effEditClose);
}


// Every stand-in page is made by its class name with its parent, keeps the
// delegate it is given, counts that call and draws its name.
TEST_F(EditorShell, StandInPagesAreMadeByNameAndCountTheirCalls)
{
    Torva* torva = MakeInstrument();
    // Pages register with the port and go with it: as the host's calls do,
    // the test holds the editor's lock, which the housekeeping drain takes.
    std::lock_guard<std::recursive_mutex> lock(torva->EditorMutex());
    // Pairs the registered name with the accessor of the C++ class, so the lookup by text can be
    // checked against the class it must lead to.
    struct Row
    {
        const char* name;
        VFoundation::VClass* (*theClass)();
    };
    const Row rows[] = {
        {"PatternPanel", &PatternPanel::TheClass},
        {"EditorPads", &EditorPads::TheClass},
        {"PadInspector", &PadInspector::TheClass},
        {"SlicePanel", &SlicePanel::TheClass},           {"MixerPanel", &MixerPanel::TheClass},
        {"PadMixerPanel", &PadMixerPanel::TheClass},     {"LayerMixerPanel", &LayerMixerPanel::TheClass},
        {"QuellixButtonPanel", &QuellixButtonPanel::TheClass}, {"QuellixPanel", &QuellixPanel::TheClass},
        {"Browser", &Browser::TheClass},                 {"MIDIMapPanel", &MIDIMapPanel::TheClass},
        {"PatternEditorBackingPanel", &PatternEditorBackingPanel::TheClass},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName(row.name);
        // Both roads must give the same class object, not merely an equal name. ASSERT also stops
        // the test here on a failed lookup, before the class is dereferenced below.
        ASSERT_EQ(cls, row.theClass());
        // The mixer pages share the common mixer page.
        const bool mixerPage = std::string(row.name).find("MixerPanel") != std::string::npos;
        // The search text matches three rows, MixerPanel, PadMixerPanel and LayerMixerPanel. The
        // other pages derive directly from the plain panel.
        EXPECT_STREQ(cls->Parent()->Name(), mixerPage ? "MixerPanelBase" : "CtrlPanel");
        // The count is compared with its value beforehand and not with zero, so instances that
        // already exist elsewhere do not matter.
        const int before = cls->ExistingCount();
        {
            // The reference lives in its own block. When the block ends the page must go with it,
            // which the count after the block checks; a page kept alive by some other reference
            // would leave the count one too high.
            VObjectRef<VFoundation::VObject> made = cls->NewInstance();
            ASSERT_TRUE(made);
            EXPECT_EQ(cls->ExistingCount(), before + 1);
            // A page that is not an EditorDelegateUser skips this part; for such a page only the
            // making and the counting are tested.
            if (auto* user = dynamic_cast<EditorDelegateUser*>(made.get()))
            {
                user->SetDelegate(torva);
                EXPECT_EQ(user->GetDelegate(), static_cast<IEditorDelegate*>(torva));
            }
        }
        EXPECT_EQ(cls->ExistingCount(), before);
    }
    // The scenes page and its slots are registered, but only the shell and
    // the page make them.
    for (const char* name : {"EditorScenePanel", "EditorScene"})
    {
        VFoundation::VClass* cls = VFoundation::VClass::ClassForClassName(name);
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_STREQ(cls->Parent()->Name(), "CtrlPanel");
        // The class can be looked up, but asking it for an instance gives an empty reference. Code
        // that makes pages by name must be ready for that.
        EXPECT_FALSE(cls->NewInstance()) << name;
    }

    VObjectRef<EditorSongPanel> song = EditorSongPanel::NewTyped();
    song->SetDelegate(torva);
    song->SetSongEditorDelegate(torva->GetSongEditorDelegate());
    // The tick runs with both delegates set, and the checks after it show that they are still the
    // ones given.
    song->ATC_Tick_After_Messages();
    EXPECT_EQ(song->GetDelegate(), static_cast<IEditorDelegate*>(torva));
    EXPECT_EQ(song->GetSongEditorDelegate(), static_cast<ISongEditorDelegate*>(torva->GetSongEditorDelegate()));

    VObjectRef<BrowserController> browser = BrowserController::NewTyped();
    browser->SetMessagePort(torva->GetMessagePort());
    // The first navigation gives a current path but leaves nothing to go back to. Tests further
    // down rely on this: an empty history together with a path means exactly one navigation.
    browser->NavigateToLastRegistryLocation();
    EXPECT_EQ(browser->GetMessagePort(), torva->GetMessagePort());
    EXPECT_FALSE(browser->GetCurrentPath().IsEmpty());
    EXPECT_TRUE(browser->GetBackHistory().empty());
}

TEST_F(EditorShell, TheSlicePageLeavesItsParentWhenItsSlideOutEnds)
{
    MakeInstrument();
    VObjectRef<VCtrl::CtrlPanel> main = VCtrl::CtrlPanel::NewTyped();
    VObjectRef<SlicePanel> slice = SlicePanel::NewTyped();
    // Init with a parent also places the page in that parent, as the next check shows.
    slice->Init(0, {0, 0, 820, 395}, main.get());
    ASSERT_EQ(slice->GetParent(), main.get());
    // The parent gets a size different from the page's own 820 by 395, so the rectangle checked
    // below can be traced to the parent: width 900, height 500 and a top of -500.
    main->SetRect(0, 0, 900, 500);
    slice->AnimateOutFinished();
    EXPECT_EQ(slice->GetParent(), nullptr);
    EXPECT_EQ(slice->GetRect(), VCtrl::TRect<int>(0, -500, 900, 500)) << "above where it was shown";
    slice->AnimateOutFinished(); // without a parent: nothing to leave
    EXPECT_EQ(slice->GetRect(), VCtrl::TRect<int>(0, -500, 900, 500));
}

TEST_F(EditorShell, TheTwoNameTablesAndTheShadingMode)
{
    const char* const shading[] = {"Fixed", "Adaptive", "Cyclic", "Off"};
    const char* const removal[] = {"Prompt", "AlwaysClear", "NeverClear", "ClearOnModifier"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(PatternEditorBackingPanel::ToString(i), shading[i]);
        EXPECT_STREQ(QuellixPanel::ToString(i), removal[i]);
    }
    // The nearest values on either side of the valid range 0 to 3. The answer is an empty text and
    // not null, so callers can use it without a check.
    for (int outside : {-1, 4})
    {
        EXPECT_STREQ(PatternEditorBackingPanel::ToString(outside), "");
        EXPECT_STREQ(QuellixPanel::ToString(outside), "");
    }
    // The counter belongs to the class and may already have moved, so the test compares with a
    // starting value. The ignored mode 7 still counts as a call, hence two more and not one.
    const int calls = PatternEditorBackingPanel::GetSetShadingModeCount();
    PatternEditorBackingPanel::SetShadingMode(2);
    PatternEditorBackingPanel::SetShadingMode(7); // ignored
    EXPECT_EQ(PatternEditorBackingPanel::GetShadingMode(), 2);
    EXPECT_EQ(PatternEditorBackingPanel::GetSetShadingModeCount(), calls + 2);
    // The mode is shared by the whole class and would outlast this test, so it is set back to 0 at
    // the end.
    PatternEditorBackingPanel::SetShadingMode(0);
}

} // namespace

namespace {

using TorvaTest::TestBundle;

// The instrument with the build's resource pack, its editor opened once.
class EditorFirstOpen : public InstrumentTest
{
protected:
    // The order matters: the resource pack has to be in place before the instrument is made and
    // its editor opened, since the first open builds the tree from the skin.
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_bundle.emplace(TestBundle::BuiltResources{});
        m_torva = MakeInstrument();
        m_editor = m_torva->GetEditor();
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
    }
    // The reverse of the set-up. The editor closes while the instrument still exists, the base
    // class then does its own clearing up, and the resource pack goes last so that nothing taken
    // down before it loses its resources.
    void TearDown() override
    {
        m_host.Dispatch(effEditClose);
        InstrumentTest::TearDown();
        m_bundle.reset();
    }
    // Hands a message with nothing but a type straight to the editor's handler. It does not pass
    // through the port's queue, so a test can look at the pages directly afterwards without
    // running a tick.
    void Send(uint32_t type)
    {
        auto message = VFoundation::MakeRef<VMessaging::TMessage<6, 3>>();
        message->SetMessageType(type);
        m_editor->HandleMessage(message.get());
    }
    // Optional so that its lifetime can start after the base set-up and end after the base
    // teardown, which a plain member could not do.
    std::optional<TestBundle> m_bundle;
    // This pointer and the editor's are borrowed; the fixture never deletes either of them.
    Torva* m_torva = nullptr;
    Editor* m_editor = nullptr;
    int m_window = 0;
};

// Pairs of control name and class name. The table serves two tests: one checks the skin file
// against it, the other checks the tree that was built from that skin, so a new named control
// needs one entry here.
const SkinLint::Entry kRootSkin{"Products/Torva/Resources/RootSkin.skin",
                                {{"Header", "HeaderBar"},
                                 {"MainPanel", "CtrlPanel"},
                                 {"UtilityPanel", "CtrlPanel"},
                                 {"UtilityTabPanel", "CtrlTabPanel"},
                                 {"UtilityTabButtonGroup", "CtrlButtonGroup"},
                                 {"QuellixSelectPanel", "QuellixButtonPanel"},
                                 {"PadInspector", "PadInspector"},
                                 {"EditorPanel", "CtrlPanel"},
                                 {"EditorTabPanel", "CtrlTabPanel"},
                                 {"EditorTabButtons", "CtrlButtonGroup"},
                                 {"PadsPanel", "EditorPads"}}};

// The first loop checks the root skin against the table above; the second checks the product skins
// in the source tree one by one. Problems are added as separate failures, so one run lists them
// together and does not stop at the first.
TEST_F(EditorFirstOpen, TheRootSkinHasEveryNamedControlWithItsClass)
{
    for (const std::string& problem : SkinLint::CheckEntry(kRootSkin, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    for (const std::string& file : SkinLint::RepositorySkinFiles(TORVA_SOURCE_ROOT))
        if (SkinLint::IsProductSkin(file))
            for (const std::string& problem : SkinLint::CheckFile(file)) ADD_FAILURE() << problem;
}

TEST_F(EditorFirstOpen, BuildsTheTreeWithThePagesInTabOrderAndEachSetUpOnce)
{
    ASSERT_TRUE(m_editor->AreControlsCreated());
    const Editor::Controls& c = m_editor->GetControls();
    RootControl* root = m_editor->GetRoot();
    for (const SkinLint::Connection& connection : kRootSkin.connections)
    {
        SCOPED_TRACE(connection.name);
        // The editor names the inspector for its page.
        const bool renamed = std::string(connection.name) == "PadInspector";
        // The inspector cannot be found under its skin name, because the editor has renamed it to
        // PAD/LAYERS, as checked further down. It is taken from the editor's own controls instead.
        Ctrl* found = renamed ? c.padInspector.get() : root->GetChildWithName(VFoundation::SString(connection.name), true);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->ClassName(), connection.className);
    }
    EXPECT_EQ(static_cast<Ctrl*>(m_editor->GetHeaderBar()), root->GetChildWithName(VFoundation::SString("Header"), true))
        << "the skin's header is the editor's";

    ASSERT_TRUE(c.editorTabPanel);
    // The position in this list is the tab index, from 0 for the pattern page to 6 for the mapping
    // page. The page messages and the tab buttons use the same numbers, so a reordering here has
    // to be made there too.
    const std::vector<std::pair<Ctrl*, std::string>> editorPages = {
        {c.patternPanel.get(), ""},           {c.scenePanel.get(), ""},         {c.songPanel.get(), ""},
        {c.layerMixerPanel.get(), "LAYER MIX"}, {c.padMixerPanel.get(), "PAD MIX"}, {c.mixerPanel.get(), "MIXER"},
        {c.mappingPanel.get(), ""}};
    // ASSERT, because the loop below indexes the children by the size of the expected list and
    // would run past the end of a shorter one.
    ASSERT_EQ(c.editorTabPanel->Children().size(), editorPages.size());
    for (size_t i = 0; i < editorPages.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.editorTabPanel->Children()[i].get(), editorPages[i].first);
        EXPECT_EQ(editorPages[i].first->GetName().StdString(), editorPages[i].second);
    }
    ASSERT_TRUE(c.utilityTabPanel);
    ASSERT_EQ(c.utilityTabPanel->Children().size(), 2u);
    EXPECT_EQ(c.utilityTabPanel->Children()[0].get(), c.browser.get());
    EXPECT_EQ(c.utilityTabPanel->Children()[1].get(), c.quellixPanel.get());
    EXPECT_EQ(c.browser->GetName().StdString(), "BROWSER");
    EXPECT_EQ(c.quellixPanel->GetName().StdString(), "QUELLIX");
    EXPECT_EQ(c.padInspector->GetName().StdString(), "PAD/LAYERS");
    EXPECT_EQ(c.slicePanel->GetParent(), nullptr) << "the slide adds it";
    EXPECT_EQ(c.slicePanel->GetRect(), VCtrl::TRect<int>(0, 0, 820, 395));

    EXPECT_NE(c.padsPanel->GetDelegate(), nullptr);
    // The exact count catches a page that was set up twice, which the delegate check above could
    // not show.
    EXPECT_EQ(c.padsPanel->GetSamplerPanel()->GetCallCount("SetEditorDelegate"), 1);
    EXPECT_EQ(c.padsPanel->GetBrowserDelegate(), c.browserController.get());
    EXPECT_EQ(c.scenePanel->GetEditorDelegate(), c.scenePanel->GetDelegate());
    // The equality above would also hold if both were null, so this line is needed to give it
    // meaning.
    EXPECT_NE(c.scenePanel->GetEditorDelegate(), nullptr);
    EXPECT_EQ(c.scenePanel->GetSceneEditorDelegate(), m_torva->GetSceneEditorDelegate());
    // The instrument is compared as the interface the page holds, so that both sides are the same
    // pointer type.
    EXPECT_EQ(c.songPanel->m_memoryManagerDelegate, static_cast<IMemoryManagerDelegate*>(m_torva));
    EXPECT_EQ(c.slicePanel->GetAllocationManager(), static_cast<IAllocationManager*>(m_torva->GetAllocationManager()));
    EXPECT_EQ(c.slicePanel->GetBrowserDelegate(), c.browserController.get());
    // Shown once: a second navigation would have put the first in the history.
    EXPECT_FALSE(c.browserController->GetCurrentPath().IsEmpty());
    EXPECT_TRUE(c.browserController->GetBackHistory().empty());
    EXPECT_EQ(c.browserController->GetMessagePort(), m_torva->GetMessagePort());
    EXPECT_EQ(c.browserController->GetAllocationManager(), static_cast<IAllocationManager*>(m_torva->GetAllocationManager()));
    // The nine tab buttons are learnable, the editor answering each, and so
    // are the header bar's fourteen controls, the scenes page's three, the
    // pad panel's six, the step editor's six, the pattern toolbar's
    // fourteen and the engine strip's four on each of eight buttons; the
    // three mixer pages add their mode buttons and their strips' controls;
    // the source row its four macro knobs, the sampler page its five; the
    // browser page its header's two lock buttons and the file-list pane's
    // twelve (the location buttons among them); the pad and layer page its
    // three scope and splits buttons, the pad tile's and each layer tile's
    // mute and solo, the layer editor's forty parameters, six settings and
    // six switches, the split panel's two.
    EXPECT_EQ(root->GetLearnableCount(), 9 + 14 + 3 + 6 + 6 + 14 + 4 * 8 + 307 + 4 + 5 + 2 + 12 + 3 + 2 + 2 * 8 +
                                             (40 + 6 + 6) + 2);
    EXPECT_TRUE(root->IsLearnable(c.editorTabButtons->GetButtons().front().get()));
}

// The baselines are taken after the first open. The pointer shows that the page was not replaced,
// and the instance counts show that no second one was made beside it; neither check would be
// enough alone.
TEST_F(EditorFirstOpen, TenReopensKeepOneOfEveryPage)
{
    const Editor::Controls& c = m_editor->GetControls();
    Ctrl* const pattern = c.patternPanel.get();
    const int patterns = PatternPanel::TheClass()->ExistingCount();
    const int slices = SlicePanel::TheClass()->ExistingCount();
    for (int cycle = 0; cycle < 10; ++cycle)
    {
        m_host.Dispatch(effEditClose);
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
    }
    EXPECT_EQ(c.patternPanel.get(), pattern);
    EXPECT_EQ(PatternPanel::TheClass()->ExistingCount(), patterns);
    EXPECT_EQ(SlicePanel::TheClass()->ExistingCount(), slices);
    EXPECT_EQ(c.padsPanel->GetSamplerPanel()->GetCallCount("SetEditorDelegate"), 1);
    // Shown once: a second navigation would have put the first in the history.
    EXPECT_FALSE(c.browserController->GetCurrentPath().IsEmpty());
    EXPECT_TRUE(c.browserController->GetBackHistory().empty());
}

TEST_F(EditorFirstOpen, PageMessagesShowTheirPagesAndMoveTheTabButtons)
{
    const Editor::Controls& c = m_editor->GetControls();
    struct Row
    {
        uint32_t type;
        Ctrl* page;
        int index;
    };
    // No two neighbouring rows name the same page, so from the second row on an ignored message
    // leaves the wrong page showing and fails its row. The pattern page stands last because the
    // final check of the test expects it to be still visible.
    const Row rows[] = {
        {MessageType::e_switchToMappingPanel, c.mappingPanel.get(), 6},
        {MessageType::e_switchToSongPanel, c.songPanel.get(), 2},
        {MessageType::e_switchToLayerMixerPanel, c.layerMixerPanel.get(), 3},
        {MessageType::e_switchToPadMixerPanel, c.padMixerPanel.get(), 4},
        {MessageType::e_switchToMixerPanel, c.mixerPanel.get(), 5},
        {MessageType::e_switchToScenesPanel, c.scenePanel.get(), 1},
        {MessageType::e_switchToPatternPanel, c.patternPanel.get(), 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.index);
        Send(row.type);
        EXPECT_EQ(c.editorTabPanel->GetVisiblePanel(), row.page);
        EXPECT_EQ(c.editorTabButtons->IntValue(), row.index);
    }
    // Both directions are tried, first to page 1 and then back to page 0, so the outcome cannot
    // come from the page that happened to be showing.
    Send(MessageType::e_switchToQuellixPanel);
    EXPECT_EQ(c.utilityTabPanel->GetVisiblePanel(), c.quellixPanel.get());
    EXPECT_EQ(c.utilityTabButtons->IntValue(), 1);
    Send(MessageType::e_switchToBrowserPanel);
    EXPECT_EQ(c.utilityTabPanel->GetVisiblePanel(), c.browser.get());
    EXPECT_EQ(c.utilityTabButtons->IntValue(), 0);
    // These three are not the editor's.
    for (uint32_t ignored :
         {MessageType::e_switchToMixPanel, MessageType::e_switchToSendsPanel, MessageType::e_switchToEffectPanel})
        Send(ignored);
    EXPECT_EQ(c.editorTabPanel->GetVisiblePanel(), c.patternPanel.get());
}

} // namespace

namespace {

using TorvaTest::TestBundle;
using VCtrl::TSize;
using VFoundation::SString;

TEST(EditorStartupSize, StoredSizeResolutionScreenAndTheBounds)
{
    // One row holds the two stored texts, the present screen and the modifier flag, followed by
    // the size that must result.
    struct Case
    {
        const char* stored;
        const char* resolution;
        TSize<int> screen;
        bool ignoreStored;
        TSize<int> expected;
    };
    // A screen of 0 by 0 stands for no display.
    const TSize<int> none(0, 0), hd(1920, 1080);
    // Clamping to a screen leaves 100 pixels free each way: 1920 by 1080 gives 1820 by 980. It
    // applies when the stored resolution differs from the present screen. A stored size with a
    // zero or unreadable part counts as no size and gives 1400 by 850. The bounds 1150 by 650 and
    // 8192 hold for each dimension alone, so 400,70000 becomes 1150 by 8192.
    const Case cases[] = {
        {"0,0", "0,0", hd, false, {1400, 850}},
        {"3000,2000", "2560,1440", hd, false, {1820, 980}}, // a new screen: kept inside it
        {"3000,2000", "0,0", hd, false, {1820, 980}},
        {"3000,2000", "1920,1080", hd, false, {3000, 2000}}, // the same screen as before
        {"1300,800", "2560,1440", hd, false, {1300, 800}},
        {"3000,2000", "1920,1080", hd, true, {1400, 850}}, // Shift and Option held
        {"3000,2000", "0,0", none, false, {3000, 2000}}, // no display: no clamp
        {"0,900", "0,0", none, false, {1400, 850}},
        {"wide", "0,0", none, false, {1400, 850}}, // does not parse: none
        {"1300,800,1", "0,0", none, false, {1400, 850}},
        {"100000,-3", "0,0", none, false, {8192, 650}}, // bounded into [minimum, 8192]
        {"400,70000", "1920,1080", hd, false, {1150, 8192}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.stored) + " at " + c.resolution);
        // Everything the result depends on is passed in, so this test needs no instrument, no open
        // window and no written options.
        const TSize<int> size = Editor::StartupSize(SString(c.stored), SString(c.resolution), c.screen, c.ignoreStored);
        EXPECT_EQ(size.width, c.expected.width);
        EXPECT_EQ(size.height, c.expected.height);
    }
}

// Both modifier bits together, 1 | 4 = 5. It is a plain function because its address is installed
// as the modifier hook.
int ShiftAndOption()
{
    return 0x1 | 0x4;
}

class EditorWindowSize : public InstrumentTest
{
protected:
    // The hook is static and would reach later tests. Clearing it here, and not at the end of the
    // test that sets it, also covers a test that stops early.
    void TearDown() override
    {
        VCtrl::CtrlRoot::SetKeyModifierHook(nullptr);
        InstrumentTest::TearDown();
    }
    // Asks for the window size as a host would, in window pixels. The instrument writes the
    // address of a rectangle into the pointer, and nothing is freed here. With left and top at 0,
    // right and bottom are the width and the height.
    TSize<int> Rect()
    {
        ERect* rect = nullptr;
        m_host.Dispatch(effEditGetRect, 0, 0, &rect);
        EXPECT_NE(rect, nullptr);
        // EXPECT records the failure but does not leave the function, and ASSERT cannot be used in
        // a function that returns a value, so the null case needs its own return.
        if (!rect) return {};
        EXPECT_EQ(rect->left, 0);
        EXPECT_EQ(rect->top, 0);
        return {rect->right, rect->bottom};
    }
    void Open() { m_host.Dispatch(effEditOpen, 0, 0, &m_window); }
    void Close() { m_host.Dispatch(effEditClose); }
    // The host's sizeWindow requests, oldest first.
    std::vector<TSize<int>> SizeRequests() const
    {
        // In this host call the width travels in the index argument and the height in the value
        // argument. The list goes back to the last time the calls were cleared.
        std::vector<TSize<int>> sizes;
        for (int i = 0; i < m_host.CallCount(); ++i)
            if (m_host.CallAt(i).opcode == audioMasterSizeWindow)
                sizes.emplace_back(m_host.CallAt(i).index, static_cast<int>(m_host.CallAt(i).value));
        return sizes;
    }
    int m_window = 0;
};

// The store holds window pixels and the root counts in its own units: at 150 percent 1800 by 1050
// becomes 1200 by 700. The options have to be written before the instrument is made.
TEST_F(EditorWindowSize, StartsAtTheStoredSizeKeepsItUnscaledAndAnswersTheScaledRect)
{
    Options::WriteString(SString("LastEditorSize"), SString("1800,1050"));
    Options::WriteInteger(SString("LastEditorScaleFactor"), 150);
    Torva* torva = MakeInstrument();
    Editor* editor = torva->GetEditor();
    EXPECT_EQ(Rect(), TSize<int>(1800, 1050)) << "before the first open: window pixels as stored";
    Open();
    RootControl* root = editor->GetRoot();
    EXPECT_FLOAT_EQ(root->GetScalingFactor(), 1.5f);
    EXPECT_EQ(root->GetSize(), TSize<int>(1200, 700));
    EXPECT_EQ(editor->GetSize(), TSize<int>(1200, 700));
    EXPECT_EQ(Rect(), TSize<int>(1800, 1050)) << "the first window is the stored one";
    EXPECT_EQ(Options::ReadString(SString("LastEditorResolution"), SString("none")).StdString(), "none")
        << "no display, no screen";
    // Closing and opening again must not divide by the scale a second time, so the root stays at
    // 1200 by 700.
    Close();
    Open();
    EXPECT_EQ(root->GetSize(), TSize<int>(1200, 700));
    // The scaled limits: 1150 by 650 and 1400 by 850, each multiplied by 1.5.
    EXPECT_EQ(editor->GetMinimumWindowSize(), TSize<int>(1725, 975));
    EXPECT_EQ(editor->GetDefaultWindowSize(), TSize<int>(2100, 1275));
    ASSERT_NE(root->GetWindowSizer(), nullptr);
    EXPECT_EQ(root->GetWindowSizer()->GetMinDimension(), TSize<int>(1150, 650)) << "in the root's own units";
    EXPECT_EQ(editor->GetToolTip()->GetShowDelay(), Editor::kEditorToolTipDelay);
    Close();
}

// At a larger scale the grip weighs the root's own size against the minimum
// in the same units, so it shrinks the window down to the minimum of the
// scale in force, also after a scale change while the window is open.
TEST_F(EditorWindowSize, AtALargerScaleTheGripShrinksTheWindowToTheScaledMinimum)
{
    Options::WriteString(SString("LastEditorSize"), SString("1800,1050"));
    Torva* torva = MakeInstrument();
    Open();
    RootControl* root = torva->GetEditor()->GetRoot();
    // The preferences' road: the scale grows with the window open.
    root->SetScalingFactor(1.5f);
    // Changing the scale alone is not enough for this set-up. The window is also asked to grow to
    // 1800 by 1050, so that the root has the 1200 by 700 from which the drag is measured.
    torva->sizeWindow(1800, 1050);
    ASSERT_EQ(root->GetSize(), TSize<int>(1200, 700));
    VCtrl::CtrlWindowSizer* sizer = root->GetWindowSizer();
    ASSERT_NE(sizer, nullptr);
    m_host.ClearCalls();
    // The sizer follows the position set here and not the point in the event, which stays at {5,
    // 5} through the whole drag.
    const auto pointerAt = [](int x, int y) {
        const VCtrl::TPoint<int> pointer(x, y);
        VCtrl::VMouse::SetTestPosition(&pointer);
    };
    pointerAt(1000, 600);
    sizer->OnMouseLButtonDown({5, 5}, 0);
    // The pointer moves by -20 and -10, so the root becomes 1180 by 690 and the request is 1770 by
    // 1035.
    pointerAt(980, 590);
    sizer->OnMouseMove({5, 5}, 0);
    // Measured from the start of the drag this is -100 and -15. The width would be 1100, below
    // 1150, so it stays at 1180, while the height becomes 685, which times 1.5 is 1027 after the
    // fraction is dropped.
    pointerAt(900, 585);
    sizer->OnMouseMove({5, 5}, 0);
    sizer->OnMouseLButtonUp({5, 5}, 0);
    // Ends the test position, which is static and would otherwise stay in force.
    VCtrl::VMouse::SetTestPosition(nullptr);
    // 20 and 10 root pixels in, in window pixels at 1.5; then the width is
    // held above its minimum while the height still follows.
    EXPECT_EQ(SizeRequests(), (std::vector<TSize<int>>{{1770, 1035}, {1770, 1027}}));
    EXPECT_EQ(root->GetSize(), TSize<int>(1180, 685));
    // A request below the minimum, as a host's own grip may send it.
    auto wanted = VFoundation::MakeRef<VCtrl::VSize>(TSize<int>(1200, 700));
    // The event carries a size in window pixels. 1200 by 700 is below 1725 by 975 both ways, so
    // the minimum is requested and the root ends at 1150 by 650.
    sizer->NotifyListeners(VCtrl::CtrlEvent::eValueChanged, VFoundation::SValue(wanted.get()), 0);
    EXPECT_EQ(SizeRequests().back(), TSize<int>(1725, 975));
    EXPECT_EQ(root->GetSize(), TSize<int>(1150, 650));
    Close();
}

// A size stored before the scale grew is smaller than the minimum at the new
// scale: the window opens at that minimum, so the layout has its room.
TEST_F(EditorWindowSize, AStoredSizeBelowTheScaledMinimumOpensAtTheMinimum)
{
    // At 150 percent this is 1000 by 600 in root units, below the minimum both ways. The raised
    // size is already answered before the first open, so the host makes its window large enough
    // from the start.
    Options::WriteString(SString("LastEditorSize"), SString("1500,900"));
    Options::WriteInteger(SString("LastEditorScaleFactor"), 150);
    Torva* torva = MakeInstrument();
    EXPECT_EQ(Rect(), TSize<int>(1725, 975));
    Open();
    EXPECT_EQ(torva->GetEditor()->GetRoot()->GetSize(), TSize<int>(1150, 650));
    EXPECT_EQ(Rect(), TSize<int>(1725, 975));
    Close();
}

TEST_F(EditorWindowSize, ShiftAndOptionAtCreationIgnoreTheStoredSize)
{
    Options::WriteString(SString("LastEditorSize"), SString("1300,800"));
    Options::WriteInteger(SString("LastEditorScaleFactor"), 100);
    // The hook must be installed before the instrument is made, as the size is chosen then. The
    // stored 1300 by 800 would be a valid size, so the default of 1400 by 850 shows that it was
    // passed over.
    VCtrl::CtrlRoot::SetKeyModifierHook(&ShiftAndOption);
    MakeInstrument();
    EXPECT_EQ(Rect(), TSize<int>(1400, 850));
}

TEST_F(EditorWindowSize, RootChangesAreStoredAndTheSizerAsksAtLeastTheMinimum)
{
    for (int percent : {100, 150})
    {
        SCOPED_TRACE(percent);
        Options::WriteInteger(SString("LastEditorScaleFactor"), percent);
        Torva* torva = MakeInstrument();
        Open();
        RootControl* root = torva->GetEditor()->GetRoot();
        const float scale = static_cast<float>(percent) / 100.0f;
        // 1150 by 650 at 100 percent, 1725 by 975 at 150 percent.
        const TSize<int> minimum(static_cast<int>(1150 * scale), static_cast<int>(650 * scale));
        VCtrl::CtrlWindowSizer* sizer = root->GetWindowSizer();
        ASSERT_NE(sizer, nullptr);
        // Drops the calls made by the opening, so the list checked below starts with the drag.
        m_host.ClearCalls();
        const auto drag = [&](int width, int height) {
            auto wanted = VFoundation::MakeRef<VCtrl::VSize>(TSize<int>(width, height));
            sizer->NotifyListeners(VCtrl::CtrlEvent::eValueChanged, VFoundation::SValue(wanted.get()), 0);
        };
        // Pressing the button starts the live resize and releasing it ends it; the requests in
        // between are sent while it is in force.
        sizer->NotifyListeners(VCtrl::CtrlEvent::eMouseLButtonDown, {0, 0}, 0);
        EXPECT_TRUE(root->IsLiveResizing());
        // Width and height are limited separately. At 100 percent the three drags ask for 1150 by
        // 650, then 1450 by 650, then 1450 by 750: first both are raised, then the height alone,
        // then neither.
        drag(1000, 600);
        drag(minimum.width + 300, 600);
        drag(minimum.width + 300, minimum.height + 100);
        sizer->NotifyListeners(VCtrl::CtrlEvent::eMouseLButtonUp, {0, 0}, 0);
        EXPECT_FALSE(root->IsLiveResizing());
        EXPECT_EQ(SizeRequests(), (std::vector<TSize<int>>{minimum,
                                                            {minimum.width + 300, minimum.height},
                                                            {minimum.width + 300, minimum.height + 100}}));
        // The instrument gave the root the last size: stored in window pixels.
        char stored[32];
        std::snprintf(stored, sizeof stored, "%d,%d", minimum.width + 300, minimum.height + 100);
        EXPECT_EQ(Options::ReadString(SString("LastEditorSize"), SString()).StdString(), stored);
        EXPECT_EQ(Rect(), TSize<int>(minimum.width + 300, minimum.height + 100));
        Close();
        // The scale option is read for a new instrument, so this one has to be closed before the
        // next percentage is written.
        CloseInstrument();
    }
}

} // namespace

namespace {

// Counts the editor-side notices by type.
struct NoticeRecorder : VMessaging::IMessageHandler
{
    // The map creates a missing entry as zero, so the first notice of a type counts as one, and a
    // test may read a type that never came and get 0.
    void HandleMessage(VMessaging::Message* message) override { ++counts[message->GetMessageType()]; }
    std::map<uint32_t, int> counts;
};

// Unlike the fixture above, the set-up makes no instrument. A test calls Make with the host's
// product name first and opens the editor itself, so it can prepare options and recorders before
// the open.
class EditorOpening : public InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_bundle.emplace(TestBundle::BuiltResources{});
    }
    // The port holds a pointer to the recorder, which is a member of this fixture, so it is taken
    // off the list while the instrument still exists. The base teardown and the resource pack
    // follow in that order.
    void TearDown() override
    {
        Forget();
        InstrumentTest::TearDown();
        m_bundle.reset();
    }
    // The handler lists change under the editor mutex: a housekeeping pass
    // drains them meanwhile.
    void Make(const char* product)
    {
        // The product name has to be set before the instrument is made, because its behaviour
        // towards the host depends on it.
        m_host.SetHostStrings(product, "TorvaTest");
        m_torva = MakeInstrument();
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        Torva::Port* port = m_torva->GetMessagePort();
        // Registered before the first open, so the notices posted by that open are counted too.
        port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &m_recorder, port->EditorHandlers());
    }
    // May be called more than once: without an instrument it returns, and if the recorder is no
    // longer in the list the erase changes nothing. It needs the port, so it has to run before the
    // instrument is closed.
    void Forget()
    {
        if (!m_torva) return;
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        if (auto* list = m_torva->GetMessagePort()->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()))
            std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&m_recorder));
    }
    // Counts since the host's calls were last cleared; a test that wants the calls of one step
    // clears them first.
    int Calls(int32_t opcode) const
    {
        int n = 0;
        for (int i = 0; i < m_host.CallCount(); ++i) n += m_host.CallAt(i).opcode == opcode;
        return n;
    }
    void Send(uint32_t type)
    {
        auto message = VFoundation::MakeRef<VMessaging::TMessage<6, 3>>();
        message->SetMessageType(type);
        m_torva->GetEditor()->HandleMessage(message.get());
    }
    std::optional<TestBundle> m_bundle;
    // Null until Make has run. A test that closes the instrument itself must set it back to null,
    // or the teardown would use a pointer to a closed instrument.
    Torva* m_torva = nullptr;
    NoticeRecorder m_recorder;
    int m_window = 0;
};

// The first open announces every host parameter inside its edit brackets and
// posts the start-up notices; ten reopens do neither again and keep one tree.
TEST_F(EditorOpening, TheFirstOpenAnnouncesAndPostsOnceOverTenReopens)
{
    struct Case
    {
        const char* product;
        int announced;
    };
    // The last two rows expect no announcement. They differ in letter case and in the text around
    // the name, so the host has to be recognised by a part of its product text whatever the case.
    for (const Case& c : {Case{"VST2TestHost", 128}, Case{"REASON", 0}, Case{"my reason 12", 0}})
    {
        SCOPED_TRACE(c.product);
        Make(c.product);
        m_host.ClearCalls();
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
        RootControl* root = m_torva->GetEditor()->GetRoot();
        const size_t children = root->Children().size();
        // The notices are posted and not delivered at once; this tick brings them to the recorder.
        m_torva->RunEditorTick();
        // The preset notice refreshes the three once more.
        const std::map<uint32_t, int> expected = {{MessageType::e_updateAll, 2},
                                                  {MessageType::e_updateBindingChanged, 2},
                                                  {MessageType::e_updateParameterNameChanged, 2},
                                                  {MessageType::e_updatePresetLoaded, 1}};
        for (const auto& [type, count] : expected) EXPECT_EQ(m_recorder.counts[type], count) << type;
        // The host's calls are not cleared between the cycles, so the totals below cover the first
        // open and ten more. A single repeated announcement would raise 128 to 256.
        for (int cycle = 0; cycle < 10; ++cycle)
        {
            m_host.Dispatch(effEditClose);
            m_host.Dispatch(effEditOpen, 0, 0, &m_window);
        }
        // Delivers anything the reopens may have posted, without which a repeated notice could
        // stay unseen in the queue.
        m_torva->RunEditorTick();
        // One begin, one value and one end for each of the 128 parameters, so the three counts
        // have to agree.
        EXPECT_EQ(Calls(audioMasterBeginEdit), c.announced);
        EXPECT_EQ(Calls(audioMasterAutomate), c.announced);
        EXPECT_EQ(Calls(audioMasterEndEdit), c.announced);
        for (const auto& [type, count] : expected) EXPECT_EQ(m_recorder.counts[type], count) << type;
        EXPECT_EQ(root->Children().size(), children) << "the tree is kept, not rebuilt";
        EXPECT_NE(m_torva->GetEditor()->GetHeaderBar(), nullptr);
        const Editor::Controls& controls = m_torva->GetEditor()->GetControls();
        EXPECT_EQ(controls.padsPanel->GetSamplerPanel()->GetCallCount("PostMessagingInitialized"), 1);

        // A name change refreshes the host's display, but not for the quirk host.
        m_host.ClearCalls();
        Send(MessageType::e_updateParameterNameChanged);
        EXPECT_EQ(Calls(audioMasterUpdateDisplay), c.announced ? 1 : 0);
        m_host.Dispatch(effEditClose);
        // The recorder leaves the port first, while the port still exists. Then the counts are
        // emptied for the next host and the pointer is cleared so that the teardown skips an
        // instrument already closed.
        Forget();
        m_recorder.counts.clear();
        CloseInstrument();
        m_torva = nullptr;
    }
}

// The announce tells the host each parameter's current value: a bound
// parameter the host left at 0.7 announces 0.7, its neighbours their own.
TEST_F(EditorOpening, TheFirstOpenAnnouncesEachParametersCurrentValue)
{
    Make("VST2TestHost");
    VFoundation::VObjectRef<Binding> gain = Binding::NewTyped();
    gain->SetPath("Master");
    gain->SetName("Gain");
    auto prototype = VMessaging::TMessage<6, 3>::NewTyped();
    prototype->SetMessageType(MessageType::e_setMasterChannelGain);
    gain->SetMessagePrototype(VFoundation::VObjectRefCast<VMessaging::Message>(prototype));
    // Parameter 3 now stands for the master gain message, while its neighbours have no binding
    // from this test. The test can thus compare a bound parameter with unbound ones.
    m_torva->GetBindingMap()->AddHostBinding(3, gain);
    AEffect* effect = m_host.Effect();
    // The values are set through the effect's own entry point, as a host does it, and before the
    // calls are cleared, so what is recorded afterwards comes from the open.
    effect->setParameter(effect, 3, 0.7f);
    effect->setParameter(effect, 9, 0.25f);
    m_host.ClearCalls();
    m_host.Dispatch(effEditOpen, 0, 0, &m_window);
    std::map<int, float> announced;
    // The index carries the parameter number and the float argument its value. A map keeps one
    // entry for each number, so a size of 128 means that none was left out.
    for (int i = 0; i < m_host.CallCount(); ++i)
        if (m_host.CallAt(i).opcode == audioMasterAutomate) announced[m_host.CallAt(i).index] = m_host.CallAt(i).opt;
    ASSERT_EQ(announced.size(), 128u);
    EXPECT_FLOAT_EQ(announced[3], 0.7f) << "the bound parameter";
    EXPECT_FLOAT_EQ(announced[9], 0.25f);
    EXPECT_FLOAT_EQ(announced[4], 0.0f);
    // The announced values must also agree with what the host would read back, for the parameters
    // named above and for the rest.
    for (const auto& [index, value] : announced) EXPECT_FLOAT_EQ(value, m_torva->getParameter(index)) << index;
    m_host.Dispatch(effEditClose);
    Forget();
    CloseInstrument();
    m_torva = nullptr;
}

TEST_F(EditorOpening, TabButtonsBindToTheirPagesTheCursorsLoadAndOnlyOneHeaderBarAnswers)
{
    Make("VST2TestHost");
    m_host.Dispatch(effEditOpen, 0, 0, &m_window);
    Editor* editor = m_torva->GetEditor();
    const Editor::Controls& c = editor->GetControls();
    struct Row
    {
        VCtrl::CtrlButtonGroup* group;
        int id;
        const char* name;
        uint32_t type;
    };
    // A control that is no tab button. It still gets a binding, but one with an empty name and
    // message type 0, as the last row expects.
    VObjectRef<VCtrl::CtrlPanel> stranger = VCtrl::CtrlPanel::NewTyped();
    const Row rows[] = {
        {c.editorTabButtons.get(), 0, "Pattern", MessageType::e_switchToPatternPanel},
        {c.editorTabButtons.get(), 3, "Layer Mixer", MessageType::e_switchToLayerMixerPanel},
        {c.editorTabButtons.get(), 5, "Global Mixer", MessageType::e_switchToMixerPanel},
        {c.editorTabButtons.get(), 6, "Mapping", MessageType::e_switchToMappingPanel},
        {c.utilityTabButtons.get(), 0, "Browser", MessageType::e_switchToBrowserPanel},
        {c.utilityTabButtons.get(), 1, "Quellix", MessageType::e_switchToQuellixPanel},
        {nullptr, 0, "", 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The stranger stays in place when no button has the wanted number. A missing button
        // therefore shows up as an empty binding name in the check below and not as a null
        // pointer.
        Ctrl* control = stranger.get();
        if (row.group)
            for (const auto& button : row.group->GetButtons())
                if (button->ID() == row.id) control = button.get();
        VObjectRef<Binding> binding;
        editor->GetBindingForControl(control, binding);
        ASSERT_TRUE(binding);
        EXPECT_STREQ(binding->GetName().CString(), row.name);
        EXPECT_STREQ(binding->GetPath().CString(), "Panels");
        EXPECT_EQ(binding->GetBindingType(), Binding::kTrigger);
        EXPECT_TRUE(binding->IsEditorOnly());
        EXPECT_FALSE(binding->IsEnterTargetMode());
        EXPECT_EQ(binding->GetMax(), 1.0f);
        ASSERT_NE(binding->GetMessagePrototype(), nullptr);
        EXPECT_EQ(binding->GetMessagePrototype()->GetMessageType(), row.type);
        // The six index slots of the message stay at -1, so the binding names a page and no pad,
        // layer or other position.
        for (unsigned long i = 0; i < 6; ++i) EXPECT_EQ(binding->GetMessagePrototype()->GetMessageIndex(i), -1);
    }

    // The pack's cursors are pooled by name.
    for (const char* name : {"QuellixBoth", "QuellixPrimary", "QuellixSecondary"})
        EXPECT_NE(VCtrl::VMouseCursor::GetMouseCursor(SString(name)), nullptr) << name;

    HeaderBar* header = editor->GetHeaderBar();
    ASSERT_NE(header, nullptr);
    VObjectRef<HeaderBar> second(new HeaderBar(m_torva));
    // Init places the second header bar in the tree below the main panel. The editor answers with
    // a header bar when there is a single one, so adding this one makes the answer null and
    // removing it brings the first one back.
    second->Init(0, {0, 0, 10, 10}, c.mainPanel.get());
    EXPECT_EQ(editor->GetHeaderBar(), nullptr) << "two header bars: none answers";
    c.mainPanel->RemoveChild(second.get());
    EXPECT_EQ(editor->GetHeaderBar(), header);
    m_host.Dispatch(effEditClose);
}

TEST_F(EditorOpening, TheTwoWindowResetsAskTheHostAndTheScaleResetAtOneDoesNothing)
{
    Options::WriteInteger(SString("LastEditorScaleFactor"), 150);
    Make("VST2TestHost");
    m_host.Dispatch(effEditOpen, 0, 0, &m_window);
    RootControl* root = m_torva->GetEditor()->GetRoot();
    // Searches from the newest call backwards. The pair -1, -1 means that no size was requested
    // since the calls were last cleared.
    const auto lastSize = [&]() -> std::pair<int, int> {
        for (int i = m_host.CallCount() - 1; i >= 0; --i)
            if (m_host.CallAt(i).opcode == audioMasterSizeWindow)
                return {m_host.CallAt(i).index, static_cast<int>(m_host.CallAt(i).value)};
        return {-1, -1};
    };
    // The preferences dialog, open at 150 %, hears of the reset below.
    Send(MessageType::e_updateOpenPrefs);
    OptionsPanel* prefs = m_torva->GetEditor()->GetHeaderBar()->GetOptionsPanel();
    ASSERT_NE(prefs, nullptr);
    auto* scaleItems = dynamic_cast<VCtrl::CtrlPopupButton*>(prefs->GetChildWithName(SString("UIScaling"), true));
    ASSERT_NE(scaleItems, nullptr);
    EXPECT_EQ(scaleItems->GetTitleOfSelectedItem().StdString(), "150 %");
    m_host.ClearCalls();
    Send(MessageType::e_resetUISizeToDefault);
    // The default of 1400 by 850 at the scale in force, 1.5, gives 2100 by 1275 window pixels.
    // Resetting the size leaves the scale alone.
    EXPECT_EQ(lastSize(), (std::pair<int, int>{2100, 1275}));
    EXPECT_EQ(root->GetSize(), TSize<int>(1400, 850));

    Send(MessageType::e_resetUIScaleToDefault);
    // The root keeps its 1400 by 850 units while the scale falls to 1, so the window shrinks to
    // 1400 by 850 pixels. Both the scale and the size are stored, and the open dialog shows the
    // new value.
    EXPECT_FLOAT_EQ(root->GetScalingFactor(), 1.0f);
    EXPECT_EQ(lastSize(), (std::pair<int, int>{1400, 850}));
    EXPECT_EQ(Options::ReadInteger(SString("LastEditorScaleFactor"), 0), 100);
    EXPECT_EQ(Options::ReadString(SString("LastEditorSize"), SString()).StdString(), "1400,850");
    EXPECT_EQ(scaleItems->GetTitleOfSelectedItem().StdString(), "100 %");
    // Closes the preferences dialog. The two pointers into it are not used after this line.
    m_torva->GetSynthEditorBase()->RemoveDialogControl();

    m_host.ClearCalls();
    // A marker that could not come from a real window. If the reset at 100 percent stored a size
    // after all, this text would be overwritten.
    Options::WriteString(SString("LastEditorSize"), SString("1,1"));
    Send(MessageType::e_resetUIScaleToDefault); // already at 100 %
    EXPECT_EQ(Calls(audioMasterSizeWindow), 0);
    EXPECT_EQ(Options::ReadString(SString("LastEditorSize"), SString()).StdString(), "1,1");
    m_host.Dispatch(effEditClose);
}

} // namespace

namespace {

class EditorTickSteps : public EditorOpening
{
protected:
    // The observer captures this fixture and adds to the shared list, which another thread may
    // reach as well, hence the lock. It has to be taken off, or the editor shut down, before the
    // fixture goes.
    void Observe()
    {
        m_torva->GetEditor()->SetStepObserver([this](const char* step) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_steps.emplace_back(step);
        });
    }
    // Returns a copy made under the lock, so the caller can compare it while the list may still
    // change.
    std::vector<std::string> Steps()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_steps;
    }
    // Host idle calls until the root's animations end; false after 100.
    bool IdleUntilStill()
    {
        // The count is tested before each idle call, so a root that is already still returns true
        // without one. The limit turns an animation that never ends into a failed check and not an
        // endless loop.
        for (int i = 0; i < 100; ++i)
        {
            if (m_torva->GetEditor()->GetRoot()->AnimationCount() == 0) return true;
            m_host.Dispatch(effEditIdle);
        }
        return false;
    }
    // Guards the list of steps below.
    std::mutex m_mutex;
    std::vector<std::string> m_steps;
};

TEST_F(EditorTickSteps, EachPassRunsTheStepsInOrderClearsTheMetersOnceAndNothingRunsAfterShutdown)
{
    Make("VST2TestHost");
    m_host.Dispatch(effEditOpen, 0, 0, &m_window); // the housekeeping thread rests
    Editor* editor = m_torva->GetEditor();
    // Until the open the housekeeping thread ticks the editor at 30 Hz, and a
    // round that read no window before it may still pump once: the count
    // starts two rounds later, however long the making and the open took.
    const uint64_t rounds = editor->GetHousekeepingRounds();
    // Two rounds at 30 Hz take about 67 milliseconds. The limit of 10000 waits of at least one
    // millisecond keeps a stopped thread from hanging the test, and the check after the loop
    // reports it.
    for (int wait = 0; wait < 10000 && editor->GetHousekeepingRounds() < rounds + 2; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(editor->GetHousekeepingRounds(), rounds + 2) << "the housekeeping thread stopped";
    // The starting values are read after the wait, so a late round of the housekeeping thread is
    // not counted among the three passes.
    const uint64_t ticks = editor->GetTickCount();
    const Editor::Controls& c = editor->GetControls();
    const int samplerTicks = c.padsPanel->GetSamplerPanel()->GetCallCount("ATC_Tick_After_Messages");
    Observe();
    for (int pass = 0; pass < 3; ++pass) m_host.Dispatch(effEditIdle);
    // The observer is removed before the list is read, so the comparison covers exactly the three
    // idle calls.
    editor->SetStepObserver({});
    const std::vector<std::string> one = {"CleanMemory",      "UnloadSingleRefSamples",  "ProcessEditorMessages",
                                          "PanelTicks",       "DoPoolAllocation",        "ReleaseDisposedMessages",
                                          "ClearAllMeters"};
    std::vector<std::string> three;
    for (int pass = 0; pass < 3; ++pass) three.insert(three.end(), one.begin(), one.end());
    // Seven steps three times, 21 entries. Comparing the full sequence shows the order as well as
    // the meters being cleared once in each pass and after everything else.
    EXPECT_EQ(Steps(), three);
    EXPECT_EQ(c.padsPanel->GetSamplerPanel()->GetCallCount("ATC_Tick_After_Messages"), samplerTicks + 3);
    EXPECT_EQ(editor->GetTickCount(), ticks + 3);

    m_host.Dispatch(effEditClose);
    editor->ShutdownEditor();
    {
        // The 21 entries of the first part are dropped, so an empty list below means that no step
        // ran after the shutdown.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_steps.clear();
    }
    Observe();
    // Runs the timer callbacks by hand. After the shutdown none of them may lead back to an editor
    // tick, so neither the steps nor the tick count move.
    for (int pass = 0; pass < 3; ++pass) VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    EXPECT_TRUE(Steps().empty());
    EXPECT_EQ(editor->GetTickCount(), ticks + 3);
}

TEST_F(EditorTickSteps, TheSlicePageSlidesOverThePagesAndOutToTheRememberedPage)
{
    Make("VST2TestHost");
    m_host.Dispatch(effEditOpen, 0, 0, &m_window);
    Editor* editor = m_torva->GetEditor();
    const Editor::Controls& c = editor->GetControls();
    const int width = c.mainPanel->Width(), height = c.mainPanel->Height();
    // A page other than the first is chosen, so that the slide has something to remember which is
    // not simply the default.
    Send(MessageType::e_switchToSongPanel);

    // The page is placed in the main panel at once with its top at minus the height, and the
    // following idle calls move it down to 0. The pages below stay usable during that time.
    Send(MessageType::e_switchToSlicerPanel);
    EXPECT_TRUE(m_torva->IsSlicerOpen());
    ASSERT_EQ(c.slicePanel->GetParent(), c.mainPanel.get());
    EXPECT_EQ(c.slicePanel->GetRect(), VCtrl::TRect<int>(0, -height, width, height)) << "starts above the view";
    EXPECT_TRUE(c.songPanel->IsUserEnabled()) << "the pages stay until the slide ends";
    // A second request while it is in only remembers the page.
    Send(MessageType::e_switchToMixerPanel);
    Send(MessageType::e_switchToSlicerPanel);
    // The second request must not add the page to the main panel again, so it may appear there
    // once.
    EXPECT_EQ(std::count_if(c.mainPanel->Children().begin(), c.mainPanel->Children().end(),
                            [&](const auto& child) { return child.get() == c.slicePanel.get(); }),
              1);
    ASSERT_TRUE(IdleUntilStill());
    EXPECT_EQ(c.slicePanel->GetRect(), VCtrl::TRect<int>(0, 0, width, height));
    // These five are hidden and disabled once the slide has ended, not when it starts. The mapping
    // page is left out of the list on purpose, as the check after the loop shows.
    for (Ctrl* page : {static_cast<Ctrl*>(c.padInspector.get()), static_cast<Ctrl*>(c.patternPanel.get()),
                       static_cast<Ctrl*>(c.songPanel.get()), static_cast<Ctrl*>(c.mixerPanel.get()),
                       static_cast<Ctrl*>(c.layerMixerPanel.get())})
    {
        EXPECT_FALSE(page->IsVisible());
        EXPECT_FALSE(page->IsUserEnabled());
    }
    EXPECT_TRUE(c.mappingPanel->IsUserEnabled()) << "the mapping page is not covered";

    // Closing works the other way round: the pages come back at once and the slice page leaves its
    // parent only when the slide out has ended. The mixer page is shown because it was requested
    // while the slice page was in.
    Send(MessageType::e_closeSlicingPanel);
    EXPECT_FALSE(m_torva->IsSlicerOpen());
    EXPECT_TRUE(c.padInspector->IsVisible());
    EXPECT_TRUE(c.songPanel->IsUserEnabled());
    EXPECT_EQ(c.editorTabPanel->GetVisiblePanel(), c.mixerPanel.get()) << "the page remembered last";
    EXPECT_EQ(c.editorTabButtons->IntValue(), 5);
    EXPECT_EQ(c.slicePanel->GetParent(), c.mainPanel.get()) << "until the slide out ends";
    ASSERT_TRUE(IdleUntilStill());
    EXPECT_EQ(c.slicePanel->GetParent(), nullptr);
    EXPECT_EQ(c.slicePanel->GetRect(), VCtrl::TRect<int>(0, -height, width, height)) << "left above the view";
    EXPECT_FALSE(editor->IsSlicerPanelShown());
    m_host.Dispatch(effEditClose);
}

} // namespace

namespace {

// The whole first window: header, tabs, the stand-in pages' names, the sizer.
TEST_F(EditorOpening, FirstOpenWindowGolden)
{
    Make("VST2TestHost");
    m_host.Dispatch(effEditOpen, 0, 0, &m_window);
    RootControl* root = m_torva->GetEditor()->GetRoot();
    // The picture is drawn at this size, so a different root size stops the test here with a clear
    // reason and not with a differing image.
    ASSERT_EQ(root->GetSize(), TSize<int>(1400, 850));
    VCtrl::OffscreenGraphicsContext offscreen;
    ASSERT_TRUE(offscreen.StartDrawing(1400, 850, 1.0f, 0, 0));
    // The qualified call runs the draw method of the base class and passes over any override in
    // the root, drawing straight into the offscreen context.
    root->Ctrl::Draw(*offscreen.GetGraphicsContext());
    // Drawing has to end before the image is taken for the comparison.
    ASSERT_TRUE(offscreen.StopDrawing());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*offscreen.GetImage(), TORVA_GOLDEN_DIR, "editor-first-open.png"));
    m_host.Dispatch(effEditClose);
}

} // namespace

namespace {

TEST_F(EditorOpening, ClickingATabButtonShowsItsPage)
{
    Make("VST2TestHost");
    m_host.Dispatch(effEditOpen, 0, 0, &m_window);
    const Editor::Controls& c = m_torva->GetEditor()->GetControls();
    // The clicks enter at the root, so this test covers the road from the mouse to the page, where
    // the message test above starts at the editor's handler.
    VCtrl::TestSupport::RootDriver driver(*m_torva->GetEditor()->GetRoot());
    // Finds a button by its number and not by its place in the group; null when the group has none
    // with that number.
    const auto button = [](VCtrl::CtrlButtonGroup* group, int id) -> Ctrl* {
        for (const auto& b : group->GetButtons())
            if (b->ID() == id) return b.get();
        return nullptr;
    };
    struct Row
    {
        int id;
        Ctrl* page;
    };
    // The pattern page comes last, after two others, so that its click has to change the page to
    // pass.
    for (const Row& row : {Row{2, c.songPanel.get()}, Row{6, c.mappingPanel.get()}, Row{0, c.patternPanel.get()}})
    {
        SCOPED_TRACE(row.id);
        Ctrl* tab = button(c.editorTabButtons.get(), row.id);
        ASSERT_NE(tab, nullptr);
        driver.ClickOn(*tab);
        EXPECT_EQ(c.editorTabPanel->GetVisiblePanel(), row.page);
        EXPECT_EQ(c.editorTabButtons->IntValue(), row.id);
    }
    driver.ClickOn(*button(c.utilityTabButtons.get(), 1));
    EXPECT_EQ(c.utilityTabPanel->GetVisiblePanel(), c.quellixPanel.get());
    m_host.Dispatch(effEditClose);
}

} // namespace
