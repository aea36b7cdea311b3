// The root control on the real instrument: its registry of learnable
// controls, learn mode (learning by click, the learn menu, the captions and
// the overlay), the host edit gesture and the key routing.
#include <gtest/gtest.h>

#include "TorvaTestSupport.h"

#include "Binding.h"
#include "BindingMap.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlPanel.h"
#include "CtrlStyle.h"
#include "CtrlToolTip.h"
#include "GoldenImage.h"
#include "OffscreenGraphicsContext.h"
#include "VImage.h"
#include "Editor.h"
#include "ILearnDelegate.h"
#include "MessageType.h"
#include "RecordingGraphicsContext.h"
#include "InWindowDialogs.h"
#include "RootControl.h"
#include "RootPicture.h"
#include "RootDriver.h"
#include "Styles.h"
#include "Torva.h"
#include "VST2Interface.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using TorvaTest::InstrumentTest;
using TorvaTest::TestBundle;
using VCtrl::Ctrl;
using VCtrl::CtrlPanel;
using VCtrl::TestSupport::RecordedCall;
using VCtrl::TestSupport::RecordingGraphicsContext;
using VCtrl::TestSupport::RootDriver;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

constexpr int kEscape = 27;
constexpr int kReturn = 13;
constexpr int kDown = 40;

// Answers, for every control, a metronome-level binding named after the
// control's tag; a control tagged "same" answers the name of the first.
struct NamedLearnDelegate : ILearnDelegate
{
    void GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding) override
    {
        ++asks;
        if (silent) return;
        const std::string name = names.count(control) ? names[control] : "unnamed";
        binding = VObjectRef<Binding>(new Binding(Binding::Text("Root"), Binding::Text(name.c_str()),
                                                  Binding::kContinuous, MessageType::e_setMetronomeLevel, false,
                                                  &Binding::StuffToValue0, &Binding::GetValueFromValue0, 0.0f, 1.0f,
                                                  false));
    }
    std::map<Ctrl*, std::string> names;
    int asks = 0;
    bool silent = false;
};

// A control that is not learnable and counts the presses that reach it.
struct PressCounter : CtrlPanel
{
    bool OnMouseLButtonDown(const TPoint<int>&, int) override
    {
        ++presses;
        return true;
    }
    int presses = 0;
};

// The instrument with its first open done, the root emptied and holding
// three learnable panels: 40 x 20, 41 x 21 and a third one.
class RootLearn : public InstrumentTest
{
protected:
    void SetUp() override
    {
        InstrumentTest::SetUp();
        m_bundle.emplace(TestBundle::BuiltResources{});
        m_torva = MakeInstrument();
        m_host.Dispatch(effEditOpen, 0, 0, &m_window);
        m_root = m_torva->GetEditor()->GetRoot();
        m_root->RemoveAllChildren();
        const TRect<int> rects[] = {{100, 100, 40, 20}, {200, 100, 41, 21}, {300, 100, 60, 30}};
        for (const TRect<int>& r : rects)
        {
            auto panel = CtrlPanel::NewTyped();
            panel->Init(0, r, m_root);
            m_delegate.names[panel.get()] = "knob" + std::to_string(m_controls.size());
            m_controls.push_back(panel);
        }
    }
    void TearDown() override
    {
        m_host.Dispatch(effEditClose);
        m_controls.clear();
        InstrumentTest::TearDown();
        m_bundle.reset();
    }
    void RegisterAll()
    {
        for (const auto& control : m_controls) m_root->AddLearnableControl(control.get(), &m_delegate, false);
        m_root->PostInitializeUpdateBindings();
    }
    void Send(uint32_t type, bool value)
    {
        auto message = VFoundation::MakeRef<VMessaging::TMessage<6, 3>>();
        message->SetMessageType(type);
        message->GetMessageValue(0) = VFoundation::VValue(value);
        m_root->HandleMessage(message.get());
    }
    // The audio side's pass (no audio thread), the editor's messages, then
    // the root's tick.
    void Pass()
    {
        m_torva->ProcessMessages();
        m_torva->RunEditorTick();
        m_root->ATC_Tick();
    }
    std::string CaptionOf(int i) const
    {
        const RootControl::LearnGroup* group = m_root->FindGroup(m_controls[static_cast<size_t>(i)].get());
        return group ? group->caption.StdString() : "<none>";
    }
    RootControl::BindingRef Bindings(int& midi, int& host) const
    {
        std::vector<RootControl::BindingRef> all;
        m_torva->GetBindingMap()->CopyBindings(all);
        midi = host = 0;
        for (const auto& b : all) (b->IsMIDI() ? midi : host) += 1;
        return all.empty() ? RootControl::BindingRef() : all.front();
    }
    VObjectRef<VCtrl::CtrlOptionMenu> Menu() const { return m_root->GetOptionMenu(false, false, false, {}); }
    // The menu's row with that title.
    static VCtrl::CtrlOptionMenuItem* Row(VCtrl::CtrlOptionMenu* menu, const char* title)
    {
        for (size_t i = 0; menu && i < menu->Count(); ++i)
            if (menu->GetItem(i)->StringValue().StdString() == title) return menu->GetItem(i);
        return nullptr;
    }
    VObjectRef<VCtrl::VImage> DrawRoot(int width, int height) { return TorvaTest::DrawRoot(*m_root, width, height); }
    // A row chosen as a click would: it fires and the menu closes.
    void Choose(VCtrl::CtrlOptionMenuItem* item)
    {
        ASSERT_NE(item, nullptr);
        item->FireEvent();
        Menu()->Disappear();
    }
    std::vector<int32_t> HostOpcodes(std::vector<int32_t>* indices = nullptr) const
    {
        std::vector<int32_t> out;
        for (int i = 0; i < m_host.CallCount(); ++i)
        {
            const int32_t op = m_host.CallAt(i).opcode;
            if (op != audioMasterBeginEdit && op != audioMasterEndEdit && op != audioMasterAutomate) continue;
            out.push_back(op);
            if (indices) indices->push_back(m_host.CallAt(i).index);
        }
        return out;
    }

    std::optional<TestBundle> m_bundle;
    Torva* m_torva = nullptr;
    RootControl* m_root = nullptr;
    int m_window = 0;
    NamedLearnDelegate m_delegate;
    std::vector<VObjectRef<CtrlPanel>> m_controls;
};

TEST_F(RootLearn, RegistryKeepsOneGroupPerControlAndMergesEqualImmediateBindings)
{
    Ctrl* a = m_controls[0].get();
    Ctrl* b = m_controls[1].get();
    Ctrl* c = m_controls[2].get();
    const int before = m_root->GetLearnableCount(); // the editor's tab buttons stay registered
    struct Case
    {
        const char* what;
        Ctrl* control;
        ILearnDelegate* delegate;
        bool immediate;
        int added;
    };
    NamedLearnDelegate other;
    const Case cases[] = {
        {"null control", nullptr, &m_delegate, false, 0},
        {"null delegate", a, nullptr, false, 0},
        {"first registration", a, &m_delegate, false, 1},
        {"same control again", a, &other, true, 0},
        {"immediate", b, &m_delegate, true, 1},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.what);
        const int count = m_root->GetLearnableCount();
        m_root->AddLearnableControl(row.control, row.delegate, row.immediate);
        EXPECT_EQ(m_root->GetLearnableCount(), count + row.added);
    }
    EXPECT_EQ(other.asks, 0) << "a second registration is ignored, its delegate never asked";
    EXPECT_EQ(m_root->GetBindingOf(a), nullptr) << "not immediate: no binding yet";
    ASSERT_NE(m_root->GetBindingOf(b), nullptr);

    // c answers a binding equal to b's (same prototype, path and name) but
    // another range: b's group takes it, c is not added.
    m_delegate.names[c] = m_delegate.names[b];
    m_delegate.names.erase(c);
    NamedLearnDelegate twin;
    twin.names[c] = "knob1";
    m_root->AddLearnableControl(c, &twin, true);
    EXPECT_FALSE(m_root->IsLearnable(c));
    EXPECT_EQ(m_root->GetLearnableCount(), before + 2);
    // A delegate that answers nothing adds nothing.
    NamedLearnDelegate silent;
    silent.silent = true;
    m_root->AddLearnableControl(c, &silent, true);
    EXPECT_FALSE(m_root->IsLearnable(c));

    // The first open's update fills only what is missing.
    const int asks = m_delegate.asks;
    m_root->PostInitializeUpdateBindings();
    EXPECT_EQ(m_delegate.asks, asks + 1) << "only a asks";
    EXPECT_NE(m_root->GetBindingOf(a), nullptr);

    m_root->RemoveLearnableControl(a, false);
    EXPECT_FALSE(m_root->IsLearnable(a));
    EXPECT_TRUE(m_root->IsLearnable(b));
    m_root->RemoveLearnableControl(c, true); // not registered: nothing
    EXPECT_EQ(m_root->GetLearnableCount(), before + 1);
}

TEST_F(RootLearn, LearnByClickThenAControllerGivesTheMIDICaption)
{
    RegisterAll();
    const VObjectRef<PressCounter> plain(new PressCounter);
    plain->Init(0, {500, 100, 40, 40}, m_root);

    auto* tooltip = m_root->GetToolTip();
    Send(MessageType::e_updateMIDILearnStateChanged, true);
    ASSERT_TRUE(m_root->GetMIDILearnState());
    EXPECT_EQ(m_root->GetToolTip(), nullptr) << "no tooltips in learn mode";

    RootDriver drive(*m_root);
    drive.ClickOn(*m_controls[1]);
    EXPECT_EQ(m_root->GetLearnTarget(), m_controls[1].get());
    m_torva->ProcessMessages();
    ASSERT_TRUE(m_torva->HasPendingLearnBinding());

    // The controller arrives in the audio thread: channel 3, controller 21.
    m_host.Start(44100.0f, 512);
    std::atomic<bool> sent{false};
    StartAudio(512, std::chrono::milliseconds(2), [&sent](TorvaTest::VST2TestHost& host) {
        host.ClearEvents();
        if (!sent.exchange(true)) host.AddMidiEvent(0, 0xB2, 21, 64);
        host.SendEvents();
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (CaptionOf(1).empty() && std::chrono::steady_clock::now() < deadline)
    {
        m_torva->RunEditorTick();
        m_root->ATC_Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    StopAudio();
    int midiCount = 0, hostCount = 0;
    Bindings(midiCount, hostCount);
    EXPECT_EQ(midiCount, 1) << "the audio side completed the learn";
    EXPECT_EQ(CaptionOf(1), "M 3.21");
    EXPECT_EQ(CaptionOf(0), "") << "unbound: marks only";

    // A click on a control that is not learnable forgets the target and
    // reaches the control.
    drive.ClickOn(*plain);
    EXPECT_EQ(m_root->GetLearnTarget(), nullptr);
    EXPECT_EQ(plain->presses, 1);

    Send(MessageType::e_updateMIDILearnStateChanged, false);
    EXPECT_EQ(m_root->GetToolTip(), tooltip) << "the tooltip comes back";
}

TEST_F(RootLearn, TheLearnMenuListsChannelsControllersAndParametersAndBinds)
{
    RegisterAll();
    Send(MessageType::e_updateMIDILearnStateChanged, true);
    RootDriver drive(*m_root);
    drive.RightPress(RootDriver::CentreOf(*m_controls[0]));
    EXPECT_TRUE(drive.RightRelease(RootDriver::CentreOf(*m_controls[0]))) << "consumed in learn mode";
    EXPECT_EQ(m_root->GetLearnTarget(), m_controls[0].get());

    VObjectRef<VCtrl::CtrlOptionMenu> menu = Menu();
    ASSERT_TRUE(menu && menu->IsOpen());
    ASSERT_EQ(menu->Count(), 4u);
    VCtrl::CtrlOptionMenu* midi = Row(menu.get(), "Bind to MIDI") ? Row(menu.get(), "Bind to MIDI")->GetSubMenu() : nullptr;
    VCtrl::CtrlOptionMenu* host = Row(menu.get(), "Bind to Host") ? Row(menu.get(), "Bind to Host")->GetSubMenu() : nullptr;
    ASSERT_NE(midi, nullptr);
    ASSERT_NE(host, nullptr);
    EXPECT_NE(Row(menu.get(), "Clear current mapping"), nullptr);
    EXPECT_EQ(menu->GetItem(0)->StringValue().StdString(), "Bind to MIDI");
    EXPECT_EQ(menu->GetItem(1)->StringValue().StdString(), "Bind to Host");
    EXPECT_EQ(menu->GetItem(3)->StringValue().StdString(), "Clear current mapping");
    ASSERT_EQ(midi->Count(), 16u);
    EXPECT_EQ(midi->GetItem(0)->StringValue().StdString(), "Channel 1");
    EXPECT_EQ(midi->GetItem(15)->StringValue().StdString(), "Channel 16");
    VCtrl::CtrlOptionMenu* channel2 = midi->GetItem(1)->GetSubMenu();
    ASSERT_NE(channel2, nullptr);
    ASSERT_EQ(channel2->Count(), 128u);
    EXPECT_EQ(channel2->GetItem(0)->StringValue().StdString(), "CC 0");
    EXPECT_EQ(channel2->GetItem(127)->StringValue().StdString(), "CC 127");
    // Every level reads as the shipped menu style has it (text at 4.5:1).
    const auto shipped = VCtrl::CtrlStyle::FindStyleWithName(VFoundation::SString("MenuStyle"));
    ASSERT_TRUE(shipped);
    EXPECT_EQ(menu->GetEffectiveStyle().get(), shipped.get());
    for (VCtrl::CtrlOptionMenu* level : {midi, host, channel2})
    {
        EXPECT_EQ(level->GetTextColour(false, true), menu->GetTextColour(false, true));
        EXPECT_EQ(level->GetTextColour(true, true), menu->GetTextColour(true, true));
        EXPECT_EQ(VCtrl::CtrlStyle::GetColour(level, VCtrl::CtrlStyle::colFill, {}),
                  VCtrl::CtrlStyle::GetColour(menu.get(), VCtrl::CtrlStyle::colFill, {}));
    }
    ASSERT_EQ(host->Count(), 128u);
    EXPECT_EQ(host->GetItem(0)->StringValue().StdString(), "Param 1");
    EXPECT_EQ(host->GetItem(127)->StringValue().StdString(), "Param 128");

    // "CC 7" of "Channel 2" binds on the audio side.
    Choose(channel2->GetItem(7));
    EXPECT_EQ(m_root->GetLearnTarget(), nullptr);
    Pass();
    int midiCount = 0, hostCount = 0;
    RootControl::BindingRef bound = Bindings(midiCount, hostCount);
    ASSERT_EQ(midiCount, 1);
    EXPECT_EQ(bound->GetMajorIndex(), 1);
    EXPECT_EQ(bound->GetMinorIndex(), 7);
    EXPECT_EQ(bound->GetName().CString(), std::string("knob0"));
    Pass();
    EXPECT_EQ(CaptionOf(0), "M 2.7");

    // "Param 5" on the second control.
    drive.RightClick(RootDriver::CentreOf(*m_controls[1]));
    menu = Menu();
    Choose(Row(menu.get(), "Bind to Host")->GetSubMenu()->GetItem(4));
    Pass();
    Pass();
    Bindings(midiCount, hostCount);
    EXPECT_EQ(hostCount, 1);
    EXPECT_EQ(CaptionOf(1), "H 5");

    // "Clear current mapping" removes the binding and empties the caption.
    drive.RightClick(RootDriver::CentreOf(*m_controls[0]));
    Choose(Row(Menu().get(), "Clear current mapping"));
    EXPECT_EQ(CaptionOf(0), "");
    Pass();
    Bindings(midiCount, hostCount);
    EXPECT_EQ(midiCount, 0);
    EXPECT_EQ(hostCount, 1);

    // A right click on nothing learnable is consumed and opens no menu.
    Menu()->Disappear();
    EXPECT_TRUE(drive.RightPress({5, 600}));
    EXPECT_FALSE(Menu()->IsOpen());
}

TEST_F(RootLearn, LeavingLearnModeClearsTheAudioSidesTargetEvenWithoutOne)
{
    RegisterAll();
    Send(MessageType::e_updateMIDILearnStateChanged, true);
    RootDriver(*m_root).ClickOn(*m_controls[2]);
    Pass();
    ASSERT_TRUE(m_torva->HasPendingLearnBinding());
    Send(MessageType::e_updateMIDILearnStateChanged, false);
    Pass();
    EXPECT_FALSE(m_torva->HasPendingLearnBinding());

    // Again with no target at all: the request still goes (the audio side
    // may hold a target the editor never showed).
    Send(MessageType::e_updateMIDILearnStateChanged, true);
    Send(MessageType::e_updateMIDILearnStateChanged, false);
    const uint64_t posted = m_torva->GetMessagePort()->SynthMessagesPosted();
    Send(MessageType::e_updateMIDILearnStateChanged, true);
    Send(MessageType::e_updateMIDILearnStateChanged, true); // no change: nothing
    Send(MessageType::e_updateMIDILearnStateChanged, false);
    EXPECT_EQ(m_torva->GetMessagePort()->SynthMessagesPosted(), posted + 1);
}

TEST_F(RootLearn, HostGestureBeginsAutomatesAndEndsOnlyForAHostBoundControl)
{
    RegisterAll();
    // Bind the first control to host parameter 9 through the menu.
    Send(MessageType::e_updateMIDILearnStateChanged, true);
    RootDriver drive(*m_root);
    drive.RightClick(RootDriver::CentreOf(*m_controls[0]));
    Choose(Row(Menu().get(), "Bind to Host")->GetSubMenu()->GetItem(9));
    Send(MessageType::e_updateMIDILearnStateChanged, false);
    Pass();

    m_controls[0]->SetValue(0.25f);
    m_host.ClearCalls();
    const TPoint<int> at = RootDriver::CentreOf(*m_controls[0]);
    drive.Press(at);
    EXPECT_EQ(m_root->GetDraggedHostParameter(), 9);
    for (int i = 1; i <= 3; ++i) drive.Move({at.x + i, at.y});
    drive.Release(at);
    EXPECT_EQ(m_root->GetDraggedHostParameter(), -1);
    std::vector<int32_t> indices;
    EXPECT_EQ(HostOpcodes(&indices), (std::vector<int32_t>{audioMasterBeginEdit, audioMasterAutomate, audioMasterAutomate,
                                                           audioMasterAutomate, audioMasterEndEdit}));
    EXPECT_EQ(indices, std::vector<int32_t>(5, 9));
    EXPECT_FLOAT_EQ(m_torva->getParameter(9), 0.25f);
    EXPECT_EQ(m_root->GetLastEditParameter(), 9);

    // The second control is bound to no host parameter: no gesture.
    m_host.ClearCalls();
    const TPoint<int> other = RootDriver::CentreOf(*m_controls[1]);
    drive.Press(other);
    for (int i = 1; i <= 3; ++i) drive.Move({other.x + i, other.y});
    drive.Release(other);
    EXPECT_TRUE(HostOpcodes().empty());
}

TEST_F(RootLearn, KeysGoToAnOpenMenuFirstThenTheAcceleratorAndUnknownKeysGoBack)
{
    RegisterAll();
    RootDriver drive(*m_root);
    EXPECT_FALSE(drive.KeyDown('q' + 1000)) << "nobody takes it: the host gets it";
    EXPECT_FALSE(drive.KeyUp('q' + 1000));

    // An accelerator key runs its command.
    EXPECT_TRUE(drive.KeyDown(kDown)) << "Down is one of the instrument's key commands";

    // An open menu takes Escape first: it closes, the accelerator never hears it.
    Send(MessageType::e_updateMIDILearnStateChanged, true);
    drive.RightClick(RootDriver::CentreOf(*m_controls[0]));
    ASSERT_TRUE(Menu()->IsOpen());
    EXPECT_TRUE(m_root->OnKeyDown(kEscape, 0));
    EXPECT_FALSE(Menu()->IsOpen());
}

// A control whose right press opens the root's menu and answers the press
// (as a row of the browser's file list does): the press hands the focus to
// the control after the menu took it, and Escape must still reach the menu.
struct MenuOnRightPress : CtrlPanel
{
    bool OnMouseRButtonDown(const TPoint<int>& point, int) override
    {
        const VObjectRef<VCtrl::CtrlOptionMenu> menu = GetRoot()->GetOptionMenu(true, true, true, {});
        menu->AddItem(SString("One"), [](const VCtrl::CtrlEvent&) {}, true, nullptr);
        menu->Appear(point, this, 0);
        return true;
    }
};

TEST_F(RootLearn, AMenuOpenedByAnAnsweredRightPressTakesEscape)
{
    auto control = VFoundation::MakeRef<MenuOnRightPress>();
    control->Init(0, {400, 200, 80, 20}, m_root);
    RootDriver drive(*m_root);
    drive.RightClick(RootDriver::CentreOf(*control));
    const VObjectRef<VCtrl::CtrlOptionMenu>& menu = m_root->PeekOptionMenu();
    ASSERT_TRUE(menu && menu->IsOpen());
    ASSERT_EQ(m_root->GetFocusCtrl(), control.get()) << "the answered press took the focus";
    EXPECT_TRUE(drive.KeyDown(kEscape));
    EXPECT_FALSE(menu->IsOpen());
}

// A question in the window is modal for the keys: Return gives its default
// button, Escape its cancelling one, and no command runs behind it.
TEST_F(RootLearn, AQuestionInTheWindowTakesReturnAndEscapeAndHoldsBackTheAccelerator)
{
    RootDriver drive(*m_root);
    std::vector<int> answers;
    const auto ask = [&] {
        VCtrl::InWindowDialogs::ShowBox(m_controls[0].get(), "Sample changed", "Reload the file?",
                                       {SString("Yes"), SString("No")}, [&](int button) { answers.push_back(button); });
        return VCtrl::InWindowDialogs::OpenCount(m_root) == 1;
    };
    ASSERT_TRUE(ask());
    EXPECT_FALSE(drive.KeyDown(kDown)) << "no key command runs behind the question";
    EXPECT_FALSE(drive.KeyUp(kDown));
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(drive.KeyDown(kReturn));
    EXPECT_EQ(answers, std::vector<int>{0});
    EXPECT_EQ(VCtrl::InWindowDialogs::OpenCount(m_root), 0u);

    ASSERT_TRUE(ask());
    EXPECT_TRUE(drive.KeyDown(kEscape));
    EXPECT_EQ(answers, (std::vector<int>{0, 1}));
    EXPECT_TRUE(drive.KeyDown(kDown)) << "with the question gone the key commands run again";
}

// --- the overlay

TEST_F(RootLearn, TheOverlayMarksCornersCaptionsAndTheTarget)
{
    RegisterAll();
    Send(MessageType::e_updateMIDILearnStateChanged, true);
    RootDriver drive(*m_root);
    drive.RightClick(RootDriver::CentreOf(*m_controls[1]));
    Choose(Row(Menu().get(), "Bind to MIDI")->GetSubMenu()->GetItem(0)->GetSubMenu()->GetItem(7));
    Pass();
    Pass();
    ASSERT_EQ(CaptionOf(1), "M 1.7");
    Menu()->Disappear();
    drive.ClickOn(*m_controls[0]); // the target
    m_controls[2]->SetVisible(false);

    RecordingGraphicsContext context;
    m_root->Draw(context);
    const VCtrl::SColour target = Styles::GetNamedColour(SString("LearnTargetColour"));
    const VCtrl::SColour text = Styles::GetNamedColour(SString("LearnTextColour"));
    const std::vector<RecordedCall> lines = VCtrl::TestSupport::CallsNamed(context, "DrawLine");
    // Two visible controls of eight lines; the hidden third and the tab
    // buttons outside the tree draw none.
    ASSERT_EQ(lines.size(), 16u);
    for (const RecordedCall& line : lines)
    {
        EXPECT_FLOAT_EQ(line.lineWidth, 1.0f);
        EXPECT_EQ(line.lineStyle, 0);
        ASSERT_EQ(line.colours.size(), 1u);
        EXPECT_EQ(line.colours[0], target);
    }
    // 40 x 20 at (100, 100): q = 10, 5. 41 x 21 at (200, 100): q = 10, 5.
    // Integer lines lie on pixel centres: each end point half a pixel on.
    const float even[8][4] = {{100, 100, 110, 100}, {100, 100, 100, 105}, {129, 100, 140, 100}, {139, 100, 139, 105},
                              {100, 119, 110, 119}, {100, 119, 100, 115}, {129, 119, 139, 119}, {139, 119, 139, 114}};
    const float odd[8][4] = {{200, 100, 210, 100}, {200, 100, 200, 105}, {230, 100, 241, 100}, {240, 100, 240, 105},
                             {200, 120, 210, 120}, {200, 120, 200, 116}, {230, 120, 240, 120}, {240, 120, 240, 115}};
    for (int i = 0; i < 8; ++i)
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(lines[static_cast<size_t>(i)].args[static_cast<size_t>(k)], even[i][k] + 0.5f) << i << "," << k;
            EXPECT_FLOAT_EQ(lines[static_cast<size_t>(8 + i)].args[static_cast<size_t>(k)], odd[i][k] + 0.5f) << i << "," << k;
        }
    const std::vector<RecordedCall> texts = VCtrl::TestSupport::CallsNamed(context, "DrawText");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "M 1.7");
    EXPECT_EQ(texts[0].colours[0], text);
    EXPECT_EQ(texts[0].args[4], 1.0f) << "centred";
    EXPECT_EQ(texts[0].args[5], 1.0f);
    const std::vector<RecordedCall> rects = VCtrl::TestSupport::CallsNamed(context, "DrawRect");
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects.back().colours[0], target);
    EXPECT_FLOAT_EQ(rects.back().lineWidth, 2.0f);

    // A partial update that meets only the second control draws only its marks.
    RecordingGraphicsContext partial;
    partial.SetAbsoluteUpdateRect({195, 95, 20, 20});
    partial.SetLocalUpdateRect({195, 95, 20, 20});
    m_root->Draw(partial);
    const std::vector<RecordedCall> some = VCtrl::TestSupport::CallsNamed(partial, "DrawLine");
    ASSERT_EQ(some.size(), 8u);
    EXPECT_FLOAT_EQ(some[0].args[0], 200.5f);
}

// The overlay as a musician sees it: the marks of three controls, the MIDI
// caption of the middle one and the outline of the target on the first.
TEST_F(RootLearn, LearnOverlayGolden)
{
    RegisterAll();
    Send(MessageType::e_updateMIDILearnStateChanged, true);
    RootDriver drive(*m_root);
    drive.RightClick(RootDriver::CentreOf(*m_controls[1]));
    Choose(Row(Menu().get(), "Bind to MIDI")->GetSubMenu()->GetItem(0)->GetSubMenu()->GetItem(7));
    Pass();
    Pass();
    drive.ClickOn(*m_controls[0]);

    const VObjectRef<VCtrl::VImage> image = DrawRoot(400, 160);
    ASSERT_TRUE(image);
    // The third control's top-left mark, away from the target's outline.
    const VCtrl::SColour target = Styles::GetNamedColour(SString("LearnTargetColour"));
    const uint32_t pixel = image->GetPixel(302, 100);
    EXPECT_EQ(static_cast<int>((pixel >> 16) & 0xFF), target.iRed());
    EXPECT_EQ(static_cast<int>((pixel >> 8) & 0xFF), target.iGreen());
    EXPECT_EQ(static_cast<int>(pixel & 0xFF), target.iBlue());
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, "learn-overlay.png"));
}

// On a cairo target the marks are kept as pictures: a new caption shows at
// the next draw, the rest of the overlay stays as it was, and the old
// caption comes back exactly.
TEST_F(RootLearn, TheKeptMarksFollowTheirCaption)
{
    RegisterAll();
    Send(MessageType::e_updateMIDILearnStateChanged, true);
    RootDriver drive(*m_root);
    const auto bindTo = [&](int controller) {
        drive.RightClick(RootDriver::CentreOf(*m_controls[1]));
        Choose(Row(Menu().get(), "Bind to MIDI")->GetSubMenu()->GetItem(0)->GetSubMenu()->GetItem(controller));
        Pass();
        Pass();
        Menu()->Disappear();
    };
    bindTo(7);
    ASSERT_EQ(CaptionOf(1), "M 1.7");
    const VObjectRef<VCtrl::VImage> first = DrawRoot(400, 160);
    bindTo(9);
    ASSERT_EQ(CaptionOf(1), "M 1.9");
    const VObjectRef<VCtrl::VImage> second = DrawRoot(400, 160);
    bindTo(7);
    const VObjectRef<VCtrl::VImage> third = DrawRoot(400, 160);
    ASSERT_TRUE(first && second && third);
    const VCtrl::TRect<int> caption = m_controls[1]->AbsRect();
    int inside = 0, outside = 0, back = 0;
    for (unsigned y = 0; y < 160; ++y)
        for (unsigned x = 0; x < 400; ++x)
        {
            const bool changed = first->GetPixel(x, y) != second->GetPixel(x, y);
            const bool in = int(x) >= caption.x && int(x) < caption.Right() && int(y) >= caption.y && int(y) < caption.Bottom();
            (in ? inside : outside) += changed;
            back += first->GetPixel(x, y) != third->GetPixel(x, y);
        }
    EXPECT_GT(inside, 0) << "the new caption is drawn";
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(back, 0);
}

// The learn menu open over the overlay: its focus panel is drawn after the
// marks, so the menu hides them where it lies.
TEST_F(RootLearn, LearnMenuGolden)
{
    RegisterAll();
    Send(MessageType::e_updateMIDILearnStateChanged, true);
    RootDriver drive(*m_root);
    drive.RightPress(RootDriver::CentreOf(*m_controls[0]));
    ASSERT_TRUE(Menu()->IsOpen());

    const VObjectRef<VCtrl::VImage> image = DrawRoot(400, 200);
    ASSERT_TRUE(image);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*image, TORVA_GOLDEN_DIR, "learn-menu.png"));
}

} // namespace

// A root that outlives its instrument: once its delegate is taken away it
// has left the port, and its destructor reaches nothing of the instrument
// (run under ASan to see the freed port).
TEST_F(RootLearn, ARootLeavesThePortWithItsDelegateAndOutlivesTheInstrument)
{
    Torva::Port* port = m_torva->GetMessagePort();
    const auto registrations = [port](RootControl* root) {
        const auto* list = port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass());
        return list ? std::count(list->begin(), list->end(), static_cast<VMessaging::IMessageHandler*>(root)) : 0;
    };
    EXPECT_EQ(registrations(m_root), 1);
    m_root->SetDelegate(m_torva);
    EXPECT_EQ(registrations(m_root), 1) << "a second SetDelegate registers once";

    VObjectRef<RootControl> spare(new RootControl(nullptr, {0, 0, 100, 100}, false));
    spare->SetDelegate(m_torva);
    EXPECT_EQ(registrations(spare.get()), 1);
    spare->SetDelegate(nullptr);
    EXPECT_EQ(registrations(spare.get()), 0);
    spare->SetDelegate(m_torva);
    spare->DetachFromInstrument();
    EXPECT_EQ(registrations(spare.get()), 0);
    EXPECT_EQ(registrations(m_root), 1) << "the editor's root keeps its notices";

    m_host.Dispatch(effEditClose);
    CloseInstrument();
    spare.reset();
}
