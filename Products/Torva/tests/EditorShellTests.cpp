// The editor shell's seams on the real instrument: the root control's
// registry of learnable controls, the host's texts it reads, and the stand-in
// pages the editor makes by name.
#include <gtest/gtest.h>

#include "TorvaTestSupport.h"

#include "Binding.h"
#include "Browser.h"
#include "BrowserController.h"
#include "CtrlPanel.h"
#include "Editor.h"
#include "EditorEngineSelectors.h"
#include "EditorPads.h"
#include "EditorScenePanel.h"
#include "EditorSongPanel.h"
#include "ILearnDelegate.h"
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

    // Without force only the control without a binding asks; with force all.
    controller->UpdateCurrentBindings(false);
    EXPECT_EQ(delegate.asked, (std::vector<Ctrl*>{now.get(), later.get()}));
    root->PostInitializeUpdateBindings();
    EXPECT_EQ(delegate.asked.size(), 4u);
    controller->RebindLearnableControl(later.get());
    EXPECT_EQ(delegate.asked.back(), later.get());
    // Added again: one entry, the new delegate answers.
    RecordingLearnDelegate second;
    controller->AddLearnableControl(later.get(), &second, true);
    EXPECT_EQ(root->GetLearnableCount(), 2);
    EXPECT_EQ(second.asked.size(), 1u);

    controller->RemoveLearnableControl(now.get(), true);
    EXPECT_FALSE(root->IsLearnable(now.get()));
    EXPECT_TRUE(root->IsLearnable(later.get()));
    root->RemoveAllChildren(); // the registered controls go with the children
    EXPECT_EQ(root->GetLearnableCount(), 0);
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
