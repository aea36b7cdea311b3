// Undo and redo from the header bar on the real undo manager, with a real
// audio thread that the test lets run one block at a time: each fired step
// waits for that block's answer, so quick presses and history items wait as
// pending steps and the tick works them off one per answer. Also the enables,
// the unresponsive manager's alert from inside a timer pass, the history
// menus and the learnt MIDI bindings of the two buttons.
#include "HeaderBarFixture.h"

#include "Binding.h"
#include "CAutoTimerCallback.h"
#include "CStaticTimer.h"
#include "CtrlSlider.h"
#include "GoldenImage.h"
#include "ManualBusyClock.h"
#include "MasterChannel.h"
#include "MessageType.h"
#include "RootDriver.h"
#include "RootPicture.h"
#include "ScriptedDialogs.h"
#include "UndoManager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace MT = MessageType;
using TorvaTest::ManualBusyClock;
using VCtrl::CtrlOptionMenu;
using VCtrl::ScriptedDialogs;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VValue;

class HeaderUndo : public TorvaTest::HeaderBarFixture
{
protected:
    void SetUp() override
    {
        HeaderBarFixture::SetUp();
        StartGatedAudio();
        m_undo = m_torva->GetUndoManager();
        ASSERT_NE(m_undo, nullptr);
        m_undo->DoClear();
        m_gains.push_back(Gain());
    }
    float Gain() const { return m_torva->GetMasterChannel()->GetGain(); }
    // n drags of the master level, each one undo step, applied by the audio
    // side; m_gains holds the level before the first and after each.
    void Drags(int n)
    {
        VCtrl::CtrlSlider* gain = m_header->GetGlobalGain();
        RootDriver drive(Root());
        const auto at = [&](float fraction) {
            return VCtrl::TPoint<int>{gain->AbsRect().x + static_cast<int>(gain->Width() * fraction),
                                      RootDriver::CentreOf(*gain).y};
        };
        for (int i = 0; i < n; ++i)
        {
            // Each drag ends somewhere else than the one before.
            const float to = 0.15f + 0.07f * static_cast<float>(m_drags++ % 11);
            drive.Drag(at(to - 0.05f), at(to), 3);
            Settle();
            m_gains.push_back(Gain());
            ASSERT_NE(m_gains.back(), m_gains[m_gains.size() - 2]) << "each drag moves the level";
        }
        ASSERT_EQ(m_undo->GetNumUndoSteps(), n);
    }
    // One audio block with its answers drained on the editor side, then the
    // header's tick.
    void Pass()
    {
        Block();
        m_torva->RunEditorTick();
        m_header->ATC_Tick();
    }
    void Press(const char* name) { RootDriver(Root()).ClickOn(*Button(name)); }

    UndoManager* m_undo = nullptr;
    std::vector<float> m_gains;
    int m_drags = 0;
};

// Five quick presses: the first fires at once; the others wait, and each
// answer of the audio side lets one tick fire the next.
TEST_F(HeaderUndo, QuickPressesFireOnePerAnswerInOrder)
{
    Drags(5);
    m_header->ATC_Tick();
    ASSERT_TRUE(Button("UndoButton")->IsEnabled());
    for (int i = 0; i < 5; ++i) Press("UndoButton");
    EXPECT_EQ(m_undo->GetNumUndoSteps(), 4) << "one fired at once";
    EXPECT_EQ(m_header->GetPendingUndoCount(), 4);

    // No answer yet: ticks fire nothing.
    m_header->ATC_Tick();
    m_torva->RunEditorTick();
    m_header->ATC_Tick();
    EXPECT_EQ(m_header->GetPendingUndoCount(), 4);
    EXPECT_EQ(m_undo->GetNumUndoSteps(), 4);

    for (int k = 1; k <= 5; ++k)
    {
        SCOPED_TRACE(k);
        Pass();
        EXPECT_FLOAT_EQ(Gain(), m_gains[static_cast<size_t>(5 - k)]) << "the step the audio side answered";
        EXPECT_EQ(m_header->GetPendingUndoCount(), std::max(0, 4 - k));
        EXPECT_EQ(m_undo->GetNumUndoSteps(), std::max(0, 4 - k));
        EXPECT_EQ(m_undo->GetNumRedoSteps(), std::min(5, k + 1));
    }
    EXPECT_FALSE(Button("UndoButton")->IsEnabled());
    EXPECT_FALSE(Button("UndoHistory")->IsEnabled());
    EXPECT_TRUE(Button("RedoHistory")->IsEnabled());
}

// The fourth history item is four undo steps, one per answer; a redo asked
// for meanwhile waits until every pending undo ran.
TEST_F(HeaderUndo, AHistoryItemDeepInTheListUndoesThatManyThenThePendingRedoRuns)
{
    Drags(6);
    m_header->ATC_Tick();
    Button("UndoButton")->SetValue(true);
    Press("UndoHistory");
    VObjectRef<CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_FALSE(Button("UndoButton")->BoolValue());
    ASSERT_EQ(menu->Count(), 7u) << "six steps, a divider after the first";
    Choose(menu->GetItem(4)); // i = 3 below the divider
    EXPECT_EQ(m_header->GetPendingUndoCount(), 3);
    m_header->ATC_Tick(); // Redo enabled: there is one to redo now
    Press("RedoButton");
    EXPECT_EQ(m_header->GetPendingRedoCount(), 1);

    const size_t expected[] = {5, 4, 3, 2, 3};
    for (size_t k = 0; k < 5; ++k)
    {
        SCOPED_TRACE(k);
        Pass();
        EXPECT_FLOAT_EQ(Gain(), m_gains[expected[k]]);
    }
    EXPECT_EQ(m_header->GetPendingUndoCount(), 0);
    EXPECT_EQ(m_header->GetPendingRedoCount(), 0);
    EXPECT_EQ(m_undo->GetNumUndoSteps(), 3);
    EXPECT_EQ(m_undo->GetNumRedoSteps(), 3);
}

// A pending step whose stack emptied meanwhile is dropped without a step.
TEST_F(HeaderUndo, APendingStepTheManagerCanNoLongerDoIsDropped)
{
    Drags(2);
    m_header->ATC_Tick();
    for (int i = 0; i < 3; ++i) Press("UndoButton");
    ASSERT_EQ(m_header->GetPendingUndoCount(), 2) << "asked while a step was left";
    Pass();
    EXPECT_EQ(m_undo->GetNumUndoSteps(), 0);
    EXPECT_EQ(m_header->GetPendingUndoCount(), 1);
    Pass();
    EXPECT_EQ(m_header->GetPendingUndoCount(), 0);
    EXPECT_EQ(m_undo->GetNumRedoSteps(), 2) << "nothing more fired";
    EXPECT_TRUE(m_undo->IsReady());
    EXPECT_FLOAT_EQ(Gain(), m_gains[0]);
}

TEST_F(HeaderUndo, EnablesFollowTheStacksTheSlicePageAndLearnMode)
{
    struct Row
    {
        int undoSteps, redoSteps; // made by drags and undos
        bool slicing, learn;
        const char* enabled; // UndoButton, RedoButton, UndoHistory, RedoHistory
    };
    const Row rows[] = {
        {0, 0, false, false, "0000"}, {1, 0, false, false, "1010"}, {0, 1, false, false, "0101"},
        {1, 1, false, false, "1111"}, {1, 1, true, false, "0000"},  {0, 0, true, false, "0000"},
        {0, 0, false, true, "1100"},  {1, 1, false, true, "1100"},  {1, 1, true, true, "1100"},
        {0, 1, true, true, "1100"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.enabled) + (row.slicing ? " slicing" : "") + (row.learn ? " learn" : ""));
        m_undo->DoClear();
        m_gains.assign(1, Gain());
        Drags(row.undoSteps + row.redoSteps);
        for (int i = 0; i < row.redoSteps; ++i)
        {
            m_undo->DoUndo();
            Block();
            m_torva->RunEditorTick();
        }
        m_torva->SetSlicerOpen(row.slicing);
        Root().SetMIDILearnState(row.learn);
        m_header->ATC_Tick();
        std::string enabled;
        for (const char* name : {"UndoButton", "RedoButton", "UndoHistory", "RedoHistory"})
            enabled += Button(name)->IsEnabled() ? '1' : '0';
        EXPECT_EQ(enabled, row.enabled);
        // The learn notice refreshes the same way.
        Notify(MT::e_updateMIDILearnStateChanged, {VValue(row.learn)});
        std::string again;
        for (const char* name : {"UndoButton", "RedoButton", "UndoHistory", "RedoHistory"})
            again += Button(name)->IsEnabled() ? '1' : '0';
        EXPECT_EQ(again, row.enabled);

        // While slicing a request does nothing, from a button or a command.
        if (row.slicing && row.undoSteps > 0)
        {
            Notify(MT::e_updateUndo);
            EXPECT_EQ(m_undo->GetNumUndoSteps(), row.undoSteps);
            EXPECT_EQ(m_header->GetPendingUndoCount(), 0);
        }
        Root().SetMIDILearnState(false);
        m_torva->SetSlicerOpen(false);
        Settle();
    }
}

// A dialog backend whose alert runs timer passes while it is up, as the
// drawn dialog's modal loop does, and notes what they did.
class PumpingDialogs : public ScriptedDialogs
{
public:
    std::function<void()> whileShowing;
    void ShowAlert(const char* title, const char* text, const std::vector<SString>& buttons) override
    {
        if (whileShowing) whileShowing();
        ScriptedDialogs::ShowAlert(title, text, buttons);
    }
};

class TickCounter : public VCtrl::CAutoTimerCallback
{
public:
    TickCounter() { StartTimerCallbacks(); }
    ~TickCounter() override { StopTimerCallbacks(); }
    void ATC_Tick() override { ++ticks; }
    int ticks = 0;
};

// The manager waits past its limit: every pending step goes and the alert
// shows once, from inside the timer pass, whose nested passes keep other
// clients ticking but never enter the header's tick again.
TEST_F(HeaderUndo, AnUnresponsiveManagerCancelsThePendingStepsAndAlertsOnce)
{
    double elapsed = 0.0;
    m_undo->SetBusyClock(std::make_unique<ManualBusyClock>(elapsed));
    Drags(3);
    PumpingDialogs dialogs;
    TickCounter other;
    int nestedOtherTicks = -1;
    std::string undoEnabledInside;
    dialogs.whileShowing = [&] {
        // Were the header's tick to run now, it would switch Undo off.
        m_torva->SetSlicerOpen(true);
        const int before = other.ticks;
        for (int i = 0; i < 3; ++i) VCtrl::CStaticTimer::Get()->ProcessCallbackList();
        nestedOtherTicks = other.ticks - before;
        undoEnabledInside = Button("UndoButton")->IsEnabled() ? "enabled" : "disabled";
        m_torva->SetSlicerOpen(false);
    };

    m_header->ATC_Tick();
    for (int i = 0; i < 3; ++i) Press("UndoButton");
    ASSERT_EQ(m_header->GetPendingUndoCount(), 2);
    elapsed = 14.0;
    VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    EXPECT_TRUE(dialogs.Calls(ScriptedDialogs::Kind::Alert).empty()) << "not yet past the limit";
    EXPECT_EQ(m_header->GetPendingUndoCount(), 2);

    elapsed = 15.5;
    VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    std::vector<ScriptedDialogs::Call> alerts = dialogs.Calls(ScriptedDialogs::Kind::Alert);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "ALERT!");
    EXPECT_EQ(alerts[0].text, "Undo manager is unresponsive.  Please save your work in a new file and restart.");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(nestedOtherTicks, 3) << "the modal loop kept the timer running";
    EXPECT_EQ(undoEnabledInside, "enabled") << "the header's tick did not run inside its alert";
    EXPECT_EQ(m_header->GetPendingUndoCount(), 0);
    EXPECT_EQ(m_header->GetPendingRedoCount(), 0);

    for (int i = 0; i < 3; ++i) m_header->ATC_Tick();
    EXPECT_EQ(dialogs.Calls(ScriptedDialogs::Kind::Alert).size(), 1u) << "no repeat without new requests";
    Press("UndoButton");
    m_header->ATC_Tick();
    EXPECT_EQ(dialogs.Calls(ScriptedDialogs::Kind::Alert).size(), 2u) << "a new request, still unresponsive";

    // The answer comes after all: the manager works again.
    Pass();
    EXPECT_TRUE(m_undo->IsReady());
    EXPECT_FLOAT_EQ(Gain(), m_gains[2]);
    Press("UndoButton");
    Pass();
    EXPECT_FLOAT_EQ(Gain(), m_gains[1]);
}

// Bindings learnt for Undo and Redo are editor-only: a controller through
// the audio thread reaches the header as e_updateUndo and e_updateRedo,
// which act as the buttons do.
TEST_F(HeaderUndo, LearntControllersUndoAndRedoAsTheButtons)
{
    Drags(2);
    m_header->ATC_Tick();
    // The values in one block, a frame apart.
    const auto controller = [this](int number, std::vector<int> values) {
        SetBeforeBlock([number, values](TorvaTest::VST2TestHost& host) {
            host.ClearEvents();
            for (size_t i = 0; i < values.size(); ++i)
                host.AddMidiEvent(static_cast<int32_t>(i), 0xB0, static_cast<unsigned char>(number),
                                  static_cast<unsigned char>(values[i]));
            host.SendEvents();
        });
        Block();
        SetBeforeBlock(nullptr);
        m_torva->RunEditorTick();
    };
    Press("LearnButton");
    m_torva->RunEditorTick();
    ASSERT_TRUE(Root().GetMIDILearnState());
    m_header->ATC_Tick();
    for (const auto& [name, number] : {std::pair{"UndoButton", 20}, std::pair{"RedoButton", 21}})
    {
        Press(name);
        ASSERT_EQ(Root().GetLearnTarget(), Button(name)) << "a learn target, not a step";
        Block();
        controller(number, {127});
        controller(number, {0});
    }
    Press("LearnButton");
    m_torva->RunEditorTick();
    ASSERT_FALSE(Root().GetMIDILearnState());
    ASSERT_EQ(m_undo->GetNumUndoSteps(), 2) << "learning fired nothing";
    std::vector<VObjectRef<Binding>> bindings;
    m_torva->GetBindingMap()->CopyBindings(bindings);
    ASSERT_EQ(bindings.size(), 2u);
    for (const VObjectRef<Binding>& binding : bindings) EXPECT_TRUE(binding->IsEditorOnly());

    // Two presses in one block: the first fires, the second waits.
    controller(20, {127, 0, 127, 0});
    EXPECT_EQ(m_undo->GetNumUndoSteps(), 1);
    EXPECT_EQ(m_header->GetPendingUndoCount(), 1);
    Pass();
    EXPECT_FLOAT_EQ(Gain(), m_gains[1]);
    EXPECT_EQ(m_header->GetPendingUndoCount(), 0);
    Pass();
    EXPECT_FLOAT_EQ(Gain(), m_gains[0]);
    EXPECT_EQ(m_undo->GetNumRedoSteps(), 2);

    controller(21, {127, 0});
    Pass();
    EXPECT_FLOAT_EQ(Gain(), m_gains[1]) << "redone";
}

TEST_F(HeaderUndo, HistoryMenusForOneStepManyStepsAndNone)
{
    const auto show = [this](const char* button) {
        m_header->ATC_Tick();
        Button(button)->SetEnabled(true);
        Press(button);
        return OpenMenu();
    };
    // None: one disabled row whose choice does nothing.
    VObjectRef<CtrlOptionMenu> menu = show("UndoHistory");
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), std::vector<std::string>{"No undo actions available"});
    EXPECT_FALSE(menu->GetItem(0)->IsEnabled());
    Choose(menu->GetItem(0));
    menu = show("RedoHistory");
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), std::vector<std::string>{"No redo actions available"});
    menu->Disappear();

    // One: the step, no divider, below the pressed button.
    Drags(1);
    menu = show("UndoHistory");
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), std::vector<std::string>{"Master channel gain"});
    const VCtrl::TRect<int> button = Button("UndoHistory")->AbsRect();
    EXPECT_EQ(menu->AbsRect().x, button.x);
    EXPECT_EQ(menu->AbsRect().y, button.y + button.height);
    menu->Disappear();

    // Twenty recorded (the stack keeps 19): the 16 most recent, newest first.
    for (int i = 0; i < 20; ++i)
        m_undo->AddUndoObject(m_header, SString(("Step " + std::to_string(i + 1)).c_str()),
                              MT::e_setMasterChannelGain, -1, -1, -1, VFoundation::SValue(0.5f),
                              VFoundation::SValue(0), VFoundation::SValue(0));
    menu = show("UndoHistory");
    ASSERT_TRUE(menu);
    std::vector<std::string> expected{"Step 20", ""};
    for (int i = 19; i >= 5; --i) expected.push_back("Step " + std::to_string(i));
    EXPECT_EQ(Titles(*menu), expected);
    EXPECT_NE(dynamic_cast<VCtrl::CtrlOptionMenuDivider*>(menu->GetItem(1)), nullptr);
    menu->Disappear();

    // The redo menu below its own button.
    Press("UndoButton");
    Pass();
    menu = show("RedoHistory");
    ASSERT_TRUE(menu);
    // The header's inverse of a level step is named as the level's.
    EXPECT_EQ(Titles(*menu), std::vector<std::string>{"Master channel gain"});
    EXPECT_EQ(menu->AbsRect().x, Button("RedoHistory")->AbsRect().x);
    menu->Disappear();
}

TEST_F(HeaderUndo, UndoHistoryMenuGolden)
{
    for (const char* step : {"Master channel gain", "Pad gain E 1 P 3 L 1", "Pattern steps E 1 P 1"})
        m_undo->AddUndoObject(m_header, SString(step), MT::e_setMasterChannelGain, -1, -1, -1,
                              VFoundation::SValue(0.5f), VFoundation::SValue(0), VFoundation::SValue(0));
    m_header->ATC_Tick();
    Press("UndoHistory");
    ASSERT_TRUE(OpenMenu());
    VObjectRef<VCtrl::VImage> picture = TorvaTest::DrawRoot(Root(), 1000, 160);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR, "undo-history-menu.png"));
}

} // namespace
