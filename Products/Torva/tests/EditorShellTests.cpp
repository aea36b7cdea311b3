// The editor shell's seams on the real instrument: the root control's
// registry of learnable controls, the host's texts it reads, and the stand-in
// pages the editor makes by name.
#include <gtest/gtest.h>

#include "TorvaTestSupport.h"

#include "Binding.h"
#include "Browser.h"
#include "BrowserController.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlPanel.h"
#include "CtrlTabPanel.h"
#include "Editor.h"
#include "EditorEngineSelectors.h"
#include "EditorPads.h"
#include "EditorScenePanel.h"
#include "EditorSongPanel.h"
#include "HeaderBar.h"
#include "ILearnDelegate.h"
#include "IMemoryManagerDelegate.h"
#include "MessageType.h"
#include "SkinLint.h"
#include "LayerMixerPanel.h"
#include "MIDIMapPanel.h"
#include "MixerPanel.h"
#include "PadInspector.h"
#include "PadMixerPanel.h"
#include "PatternEditorBackingPanel.h"
#include "PatternPanel.h"
#include "QuellixButtonPanel.h"
#include "QuellixPanel.h"
#include "RootControl.h"
#include "SlicePanel.h"
#include "Torva.h"

#include <optional>
#include <string>
#include <vector>

namespace {

using TorvaTest::InstrumentTest;
using VCtrl::Ctrl;
using VFoundation::VObjectRef;

// Answers a fresh binding named after the control for every question, and
// records whom it was asked for.
struct RecordingLearnDelegate : ILearnDelegate
{
    void GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding) override
    {
        asked.push_back(control);
        binding = Binding::NewTyped();
    }
    std::vector<Ctrl*> asked;
};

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
    controller->AddLearnableControl(now.get(), &delegate, true);
    controller->AddLearnableControl(later.get(), &delegate, false);
    ASSERT_EQ(delegate.asked, std::vector<Ctrl*>{now.get()});
    EXPECT_NE(root->GetBindingOf(now.get()), nullptr);
    EXPECT_EQ(root->GetBindingOf(later.get()), nullptr);

    // An update only makes the captions due; the first open's update asks
    // the controls still without a binding.
    controller->UpdateCurrentBindings(true);
    EXPECT_EQ(delegate.asked, std::vector<Ctrl*>{now.get()});
    root->PostInitializeUpdateBindings();
    EXPECT_EQ(delegate.asked, (std::vector<Ctrl*>{now.get(), later.get()}));
    controller->RebindLearnableControl(later.get());
    EXPECT_EQ(delegate.asked.back(), later.get());
    // Added again: still one entry, its first delegate kept.
    RecordingLearnDelegate second;
    controller->AddLearnableControl(later.get(), &second, true);
    EXPECT_EQ(root->GetLearnableCount(), 2);
    EXPECT_TRUE(second.asked.empty());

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
        m_host.SetHostStrings(c.product, c.vendor);
        root->SetTorva(torva);
        EXPECT_EQ(root->IsInStandalone(), c.standalone);
        EXPECT_EQ(root->GetTorva(), torva);
    }
}

TEST_F(EditorShell, TheFirstOpenGivesTheRootTheInstrument)
{
    Torva* torva = MakeInstrument();
    int window = 0;
    m_host.Dispatch(effEditOpen, 0, 0, &window);
    RootControl* root = torva->GetEditor()->GetRoot();
    EXPECT_EQ(root->GetDelegate(), static_cast<IEditorDelegate*>(torva));
    EXPECT_EQ(root->GetTorva(), torva);
    m_host.Dispatch(effEditClose);
}


// Every stand-in page is made by its class name with its parent, keeps the
// delegate it is given, counts that call and draws its name.
TEST_F(EditorShell, StandInPagesAreMadeByNameAndCountTheirCalls)
{
    Torva* torva = MakeInstrument();
    struct Row
    {
        const char* name;
        VFoundation::VClass* (*theClass)();
    };
    const Row rows[] = {
        {"PatternPanel", &PatternPanel::TheClass},       {"EditorScenePanel", &EditorScenePanel::TheClass},
        {"EditorSongPanel", &EditorSongPanel::TheClass}, {"EditorPads", &EditorPads::TheClass},
        {"PadInspector", &PadInspector::TheClass},       {"EditorEngineSelectors", &EditorEngineSelectors::TheClass},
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
        ASSERT_EQ(cls, row.theClass());
        EXPECT_STREQ(cls->Parent()->Name(), "CtrlPanel");
        const int before = cls->ExistingCount();
        {
            VObjectRef<VFoundation::VObject> made = cls->NewInstance();
            ASSERT_TRUE(made);
            EXPECT_EQ(cls->ExistingCount(), before + 1);
            if (auto* user = dynamic_cast<EditorDelegateUser*>(made.get()))
            {
                user->SetDelegate(torva);
                EXPECT_EQ(user->GetDelegate(), static_cast<IEditorDelegate*>(torva));
            }
        }
        EXPECT_EQ(cls->ExistingCount(), before);
    }

    VObjectRef<EditorSongPanel> song = EditorSongPanel::NewTyped();
    song->SetDelegate(torva);
    song->SetSongEditorDelegate(torva->GetSongEditorDelegate());
    song->ATC_Tick_After_Messages();
    song->ATC_Tick_After_Messages();
    EXPECT_EQ(song->GetCallCount("SetDelegate"), 1);
    EXPECT_EQ(song->GetCallCount("SetSongEditorDelegate"), 1);
    EXPECT_EQ(song->GetCallCount("ATC_Tick_After_Messages"), 2);
    EXPECT_EQ(song->GetCallCount("PostMessagingInitialized"), 0);
    EXPECT_EQ(song->GetSongEditorDelegate(), torva->GetSongEditorDelegate());

    VObjectRef<BrowserController> browser = BrowserController::NewTyped();
    browser->SetMessagePort(torva->GetMessagePort());
    browser->NavigateToLastRegistryLocation();
    EXPECT_EQ(browser->GetCallCount("SetMessagePort"), 1);
    EXPECT_EQ(browser->GetCallCount("NavigateToLastRegistryLocation"), 1);
}

TEST_F(EditorShell, TheSlicePageLeavesItsParentWhenItsSlideOutEnds)
{
    MakeInstrument();
    VObjectRef<VCtrl::CtrlPanel> main = VCtrl::CtrlPanel::NewTyped();
    VObjectRef<SlicePanel> slice = SlicePanel::NewTyped();
    slice->Init(0, {0, 0, 820, 395}, main.get());
    ASSERT_EQ(slice->GetParent(), main.get());
    slice->AnimateOutFinished();
    EXPECT_EQ(slice->GetParent(), nullptr);
    slice->AnimateOutFinished(); // without a parent: nothing to leave
    EXPECT_EQ(slice->GetCallCount("AnimateOutFinished"), 2);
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
    for (int outside : {-1, 4})
    {
        EXPECT_STREQ(PatternEditorBackingPanel::ToString(outside), "");
        EXPECT_STREQ(QuellixPanel::ToString(outside), "");
    }
    const int calls = PatternEditorBackingPanel::GetSetShadingModeCount();
    PatternEditorBackingPanel::SetShadingMode(2);
    PatternEditorBackingPanel::SetShadingMode(7); // ignored
    EXPECT_EQ(PatternEditorBackingPanel::GetShadingMode(), 2);
    EXPECT_EQ(PatternEditorBackingPanel::GetSetShadingModeCount(), calls + 2);
    PatternEditorBackingPanel::SetShadingMode(0);
}

} // namespace

namespace {

using TorvaTest::TestBundle;

// The instrument with the build's resource pack, its editor opened once.
class EditorFirstOpen : public InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_bundle.emplace(TestBundle::BuiltResources{});
        m_torva = MakeInstrument();
        m_editor = m_torva->GetEditor();
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
    }
    void TearDown() override
    {
        m_host.Dispatch(effEditClose);
        InstrumentTest::TearDown();
        m_bundle.reset();
    }
    void Send(uint32_t type)
    {
        auto message = VFoundation::MakeRef<VMessaging::TMessage<6, 3>>();
        message->SetMessageType(type);
        m_editor->HandleMessage(message.get());
    }
    std::optional<TestBundle> m_bundle;
    Torva* m_torva = nullptr;
    Editor* m_editor = nullptr;
    int m_window = 0;
};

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
        Ctrl* found = renamed ? c.padInspector.get() : root->GetChildWithName(VFoundation::SString(connection.name), true);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->ClassName(), connection.className);
    }
    EXPECT_EQ(static_cast<Ctrl*>(m_editor->GetHeaderBar()), root->GetChildWithName(VFoundation::SString("Header"), true))
        << "the skin's header is the editor's";

    ASSERT_TRUE(c.editorTabPanel);
    const std::vector<std::pair<Ctrl*, std::string>> editorPages = {
        {c.patternPanel.get(), ""},           {c.scenePanel.get(), ""},         {c.songPanel.get(), ""},
        {c.layerMixerPanel.get(), "LAYER MIX"}, {c.padMixerPanel.get(), "PAD MIX"}, {c.mixerPanel.get(), "MIXER"},
        {c.mappingPanel.get(), ""}};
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

    EXPECT_EQ(c.padsPanel->GetCallCount("SetDelegate"), 1);
    EXPECT_EQ(c.padsPanel->GetCallCount("SetBrowserDelegate"), 1);
    EXPECT_EQ(c.padsPanel->GetBrowserDelegate(), c.browserController.get());
    EXPECT_EQ(c.scenePanel->GetCallCount("SetEditorDelegate"), 1);
    EXPECT_EQ(c.scenePanel->GetSceneEditorDelegate(), m_torva->GetSceneEditorDelegate());
    EXPECT_EQ(c.songPanel->m_memoryManagerDelegate, static_cast<IMemoryManagerDelegate*>(m_torva));
    EXPECT_EQ(c.slicePanel->GetCallCount("SetAllocationManager"), 1);
    EXPECT_EQ(c.browserController->GetCallCount("NavigateToLastRegistryLocation"), 1);
    EXPECT_EQ(c.browserController->GetCallCount("SetMessagePort"), 1);
    // The nine tab buttons are learnable, the editor answering each.
    EXPECT_EQ(root->GetLearnableCount(), 9);
    EXPECT_TRUE(root->IsLearnable(c.editorTabButtons->GetButtons().front().get()));
}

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
    EXPECT_EQ(c.padsPanel->GetCallCount("SetDelegate"), 1);
    EXPECT_EQ(c.browserController->GetCallCount("NavigateToLastRegistryLocation"), 1);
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
