// The header bar on the real instrument with its editor open headless: each
// button's click as the message the audio side receives and the audio side's
// echo shown without a post back, the master level's undo, reset and entry
// box, the notices with the modal guard, the indicators on the tick, learn
// mode, the learnable controls and their bindings, and the retro grab.
#include <gtest/gtest.h>

#include "HeaderBarFixture.h"

#include "Binding.h"
#include "ConversionFunctions.h"
#include "CtrlPopupEditBox.h"
#include "FieldDriver.h"
#include "Torva2_EditBox.h"
#include "CtrlButton.h"
#include "CtrlLabel.h"
#include "CtrlOptionMenu.h"
#include "CtrlOptionMenuItem.h"
#include "CtrlOptionMenuSliderItem.h"
#include "CtrlSlider.h"
#include "CtrlStyle.h"
#include "CtrlTempoBox.h"
#include "Editor.h"
#include "HeaderBar.h"
#include "MasterChannel.h"
#include "Metronome.h"
#include "VDiskInfo.h"
#include "MessageType.h"
#include "OptionKeys.h"
#include "Options.h"
#include "RootControl.h"
#include "RootDriver.h"
#include "SkinLint.h"
#include "SongSequencer.h"
#include "Step.h"
#include "StepPattern.h"
#include "Track.h"
#include "TimeInfo.h"
#include "Torva.h"
#include "UndoManager.h"
#include "ScopedRealtimeCheck.h"
#include "ScriptedDialogs.h"
#include "StepStorage.h"
#include "SynthBase.h"
#include "ToolRunner.h"
#include "VMidiFile.h"
#include "VST2Interface.h"

#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using TorvaTest::InstrumentTest;
using TorvaTest::TestBundle;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VValue;
using Message = VMessaging::TMessage<6, 3>;

using Posted = TorvaTest::PostedMessage;
using Recorder = TorvaTest::PostedRecorder;
// The real instrument with its editor open; the test thread is the audio side.
using HeaderBarTest = TorvaTest::HeaderBarFixture;

// Checks the skin's text, not the loaded bar: each pair is a control's name and the class it must
// have there. Later tests cast by these classes without a run-time check, CtrlLabel for
// MemoryUsageBox for instance, so a class changed in the skin should show up here first.
TEST_F(HeaderBarTest, SkinHasEveryControlTheBarLooksUp)
{
    const SkinLint::Entry entry{"Products/Torva/Resources/HeaderBar.skin",
                                {{"GlobalGain", "CtrlSlider"},
                                 {"BPMTextBox", "CtrlTempoBox"},
                                 {"EngineSelectors", "EditorEngineSelectors"},
                                 {"PresetLabel", "CtrlLabel"},
                                 {"KitLabel", "CtrlLabel"},
                                 {"MasterVU", "TorvaLogo"},
                                 {"MemoryUsageBox", "CtrlLabel"},
                                 {"MIDIIndi", "CtrlButton"},
                                 {"VoiceIndi", "CtrlButton"},
                                 {"MetroVolLearnButton", "CtrlButton"},
                                 {"OptionsButton", "CtrlButton"},
                                 {"PanicButton", "CtrlButton"},
                                 {"QuantizeButton", "CtrlButton"},
                                 {"PlayButton", "CtrlButton"},
                                 {"RecButton", "CtrlButton"},
                                 {"RetroButton", "CtrlButton"},
                                 {"LearnButton", "CtrlButton"},
                                 {"UndoButton", "CtrlButton"},
                                 {"RedoButton", "CtrlButton"},
                                 {"UndoHistory", "CtrlButton"},
                                 {"RedoHistory", "CtrlButton"},
                                 {"MetroButton", "CtrlButton"},
                                 {"SongButton", "CtrlButton"},
                                 {"LoopButton", "CtrlButton"},
                                 {"RestartButton", "CtrlButton"},
                                 {"LoadButton", "CtrlButton"},
                                 {"ToolButton", "CtrlButton"},
                                 {"HelpButton", "CtrlButton"}}};
    // The count is pinned apart from the list, so a row dropped or added by accident fails even
    // when the remaining rows match the skin.
    EXPECT_EQ(entry.connections.size(), 28u);
    // ADD_FAILURE does not end the test, so one run lists every mismatch found in the skin.
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
}

// The state of a freshly opened bar, before any click. Values are compared with the instrument's
// own getters where there is one, so a changed default level or tempo needs no edit here.
TEST_F(HeaderBarTest, LoadsConnectedWithTheDefaultsAndTheInstrumentsState)
{
    // Fatal checks, because the lines below call through both pointers.
    ASSERT_NE(m_header->GetGlobalGain(), nullptr);
    ASSERT_NE(m_header->GetTempoBox(), nullptr);
    for (const char* name : {"PlayButton", "RecButton", "LearnButton", "MIDIIndi", "HelpButton"})
        EXPECT_NE(Button(name), nullptr) << name;
    EXPECT_FALSE(Button("MetroVolLearnButton")->IsUserEnabled()) << "usable only in learn mode";
    EXPECT_FALSE(Button("MIDIIndi")->IsEnabled());
    EXPECT_FALSE(Button("VoiceIndi")->IsEnabled());
    // The instrument keeps its tempo as a double and the box shows a float, hence the cast before
    // comparing.
    EXPECT_FLOAT_EQ(m_header->GetTempoBox()->GetTempo(), static_cast<float>(m_torva->GetTimeInfo()->GetTempo()));
    EXPECT_FALSE(m_header->GetTempoBox()->IsEnabled()) << "inside a host the host sets the tempo";
    EXPECT_FLOAT_EQ(m_header->GetGlobalGain()->FloatValue(), m_torva->GetMasterChannel()->GetGain());
    EXPECT_EQ(static_cast<VCtrl::CtrlLabel*>(m_header->GetControl("MemoryUsageBox"))->StringValue().StdString(),
              "0B");
}

// Each click as the audio side receives it, then the audio side's answer
// sets the button and nothing is posted back. The transport switches show
// the old state until that answer comes.
TEST_F(HeaderBarTest, ButtonsPostTheirMessageAndTheEchoSetsThemSilently)
{
    // One button's round trip. hasState says that value 0 of the message carries the wanted state
    // and that audioState can be asked for the result; in the rows where it is false, audioState
    // is null and must not be called. waitsForEcho marks the buttons that must still read their
    // old value right after the click.
    struct Case
    {
        const char* button;
        uint32_t type;
        bool hasState;
        bool waitsForEcho;
        bool (*audioState)(Torva&);
    };
    // The rows run on one instrument and leave their switches as they set them, so a row starts
    // from what the earlier ones did: LoopButton is clicked after SongButton has toggled the song.
    // The lambdas capture nothing, which is what lets them convert to plain function pointers.
    const Case cases[] = {
        {"MetroButton", MessageType::e_toggleMetronome, true, true,
         [](Torva& t) { return t.GetTimeInfo()->IsMetronomeOn(); }},
        {"QuantizeButton", MessageType::e_toggleQuantize, true, true,
         [](Torva& t) { return t.GetTimeInfo()->IsQuantizeOn(); }},
        {"RecButton", MessageType::e_toggleRecord, true, true,
         [](Torva& t) { return t.GetTimeInfo()->IsRecording(); }},
        {"PlayButton", MessageType::e_setPlaybackState, true, true, [](Torva& t) { return t.IsTransportRunning(); }},
        {"SongButton", MessageType::e_songSetActive, true, false,
         [](Torva& t) { return t.GetSongEditorDelegate()->IsActive(); }},
        {"LoopButton", MessageType::e_songSetInternalLoopActive, true, false,
         [](Torva& t) { return t.GetSongEditorDelegate()->IsInternalLoopEnabled(); }},
        {"PanicButton", MessageType::e_panic, false, false, nullptr},
        {"RestartButton", MessageType::e_returnToZero, false, false, nullptr},
    };
    RootDriver drive(Root());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.button);
        VCtrl::CtrlButton* button = Button(c.button);
        ASSERT_NE(button, nullptr);
        // Some of these buttons are disabled in the default state, RestartButton for one while the
        // song is not active, and a click must reach them all the same.
        button->SetEnabled(true);
        // The wanted state is worked out from the button, not fixed at true, so a row holds
        // whichever way the switch stands: before false gives wanted true, and the reverse.
        const bool before = button->BoolValue();
        drive.ClickOn(*button);
        const bool wanted = !before;
        if (c.waitsForEcho) { EXPECT_EQ(button->BoolValue(), before) << "unlit until the audio side answers"; }
        // The test thread is the audio side, so nothing can have answered before this call. The
        // block takes the click's message, where the recorder sees it, applies it and queues the
        // notice for the editor.
        m_host.ProcessReplacing(512);
        const std::vector<Posted> posted = m_recorder.Of(c.type);
        ASSERT_EQ(posted.size(), 1u);
        // The index slots stay at -1, as these messages address no engine or pattern. The
        // e_setPattern of the retro grab is the contrast: it fills slots 0 and 3.
        for (int32_t index : posted[0].indices) EXPECT_EQ(index, -1);
        if (c.type == MessageType::e_songSetActive) { EXPECT_FALSE(posted[0].values[1].ValueAsBool()); }
        // Must come before audioState is used, which is null for PanicButton and RestartButton.
        if (!c.hasState) continue;
        EXPECT_EQ(posted[0].values[0].ValueAsBool(), wanted);
        EXPECT_EQ(c.audioState(*m_torva), wanted) << "the audio side applied it";

        // The echo: the button shows what the audio side says, and the
        // notice posts nothing back.
        button->SetValue(before);
        // The button was just put back to its old state, so only the coming notice can bring it to
        // the wanted one. Clearing the recorder drops the click's own message, so anything of this
        // type seen later would be a post caused by the echo.
        m_recorder.seen.clear();
        m_torva->RunEditorTick();
        if (c.type != MessageType::e_songSetInternalLoopActive) { EXPECT_EQ(button->BoolValue(), wanted); }
        // A message posted back by the tick would sit in the queue unseen until the audio side
        // runs, so a second block is needed before the recorder can prove there was none.
        m_host.ProcessReplacing(512);
        EXPECT_TRUE(m_recorder.Of(c.type).empty());
        // Leaves the button agreeing with the audio side before the next row, whatever the echo
        // did to it.
        button->SetValue(wanted);
        Settle();
    }
}

// Feeds the notices in directly, without a click before them. Both directions are sent, since a
// notice of false to an unlit button alone would prove nothing.
TEST_F(HeaderBarTest, ButtonStateNoticesSetTheButtonWithoutRunningItsAction)
{
    const std::pair<uint32_t, const char*> notices[] = {
        {MessageType::e_updatePlayButtonState, "PlayButton"},
        {MessageType::e_updateRecordButtonState, "RecButton"},
        {MessageType::e_updateMetronomeButtonState, "MetroButton"},
        {MessageType::e_updateQuantizeButtonState, "QuantizeButton"}};
    for (const auto& [type, name] : notices)
    {
        SCOPED_TRACE(name);
        Notify(type, {VValue(true)});
        EXPECT_TRUE(Button(name)->BoolValue());
        Notify(type, {VValue(false)});
        EXPECT_FALSE(Button(name)->BoolValue());
    }
    // One block after all eight notices is enough: a message posted by any of them would still be
    // queued and would reach the recorder here.
    m_host.ProcessReplacing(512);
    EXPECT_TRUE(m_recorder.seen.empty()) << "nothing posted back";
}

// Sends the bar's notices one after another and reads the control each one should change. The
// order matters in places: the empty preset name follows a real one, and the slicer panel is
// closed after it was opened.
TEST_F(HeaderBarTest, NoticeTableShowsWhatTheAudioSideSays)
{
    Notify(MessageType::e_updateSetTempo, {VValue(97.5f)});
    EXPECT_FLOAT_EQ(m_header->GetTempoBox()->GetTempo(), 97.5f);
    Notify(MessageType::e_updateMasterGain, {VValue(0.25f)});
    EXPECT_FLOAT_EQ(m_header->GetGlobalGain()->FloatValue(), 0.25f);
    // The expected text comes from the same formatter for 2048 bytes, so the test fixes which
    // number is shown and not how sizes are spelled.
    Notify(MessageType::e_updateMemoryUsage, {VValue(2048)});
    EXPECT_EQ(static_cast<VCtrl::CtrlLabel*>(m_header->GetControl("MemoryUsageBox"))->StringValue().StdString(),
              VFoundation::VDiskInfo::DiskSizeToString(2048).StdString());

    VObjectRef<VFoundation::VString> name(new VFoundation::VString("Funk Kit"));
    // The value is given a raw pointer; the local reference keeps the string alive throughout the
    // call.
    Notify(MessageType::e_updateSetPresetName, {VValue(name.get())});
    EXPECT_EQ(static_cast<VCtrl::CtrlLabel*>(m_header->GetControl("PresetLabel"))->StringValue().StdString(),
              "Funk Kit");
    EXPECT_EQ(m_header->GetLastHostTitle().StdString(), "Torva2 - Funk Kit");
    // A notice without any value means no preset name. The label goes empty and the title loses
    // the separator as well, so it reads \"Torva2\" and not \"Torva2 - \".
    Notify(MessageType::e_updateSetPresetName, {});
    EXPECT_TRUE(static_cast<VCtrl::CtrlLabel*>(m_header->GetControl("PresetLabel"))->StringValue().StdString().empty());
    EXPECT_EQ(m_header->GetLastHostTitle().StdString(), "Torva2");

    Notify(MessageType::e_switchToSlicerPanel);
    for (const char* b : {"LearnButton", "UndoButton", "RedoButton", "LoadButton", "ToolButton", "HelpButton"})
        EXPECT_FALSE(Button(b)->IsEnabled()) << b;
    Notify(MessageType::e_closeSlicingPanel);
    for (const char* b : {"LearnButton", "LoadButton", "ToolButton", "HelpButton"}) EXPECT_TRUE(Button(b)->IsEnabled()) << b;
    // Closing the panel does not simply switch undo on again: the button follows the undo manager,
    // so with nothing to undo it stays disabled. That is why it is left out of the list above.
    EXPECT_EQ(Button("UndoButton")->IsEnabled(), m_torva->GetUndoManager()->CanUndo());

    // A step edit the audio side could not hold in full is an alert; other
    // codes are not this bar's to show.
    VCtrl::ScriptedDialogs dialogs;
    // The scripted dialogs already exist at this point, so the alerts are recorded instead of
    // being shown.
    Notify(MessageType::e_displayErrorMessage, {VValue(StepStorage::kRefusedEditError)});
    Notify(MessageType::e_displayErrorMessage, {VValue(1)});
    // So is a state too large for the host's project.
    Notify(MessageType::e_displayErrorMessage, {VValue(Torva::kStateTooLargeError)});
    using Kind = VCtrl::ScriptedDialogs::Kind;
    // Three notices, two alerts: code 1 in the middle adds none. The check is fatal because the
    // next lines index both entries, in the order the notices were sent.
    ASSERT_EQ(dialogs.Calls(Kind::Alert).size(), 2u);
    EXPECT_EQ(dialogs.Calls(Kind::Alert)[0].text, HeaderBar::kStepEditRefusedAlert);
    EXPECT_EQ(dialogs.Calls(Kind::Alert)[1].text, HeaderBar::kStateTooLargeAlert);
}

// A notice never moves a control under the mouse or under an open edit.
TEST_F(HeaderBarTest, NoticesLeaveAModalControlAlone)
{
    // Two ways a control becomes modal are covered: a real mouse press on the slider, and the
    // tempo box set as the root's modal control by hand in place of an open edit.
    RootDriver drive(Root());
    VCtrl::CtrlSlider* gain = m_header->GetGlobalGain();
    drive.Press(RootDriver::CentreOf(*gain));
    // Read after the press, since pressing a slider can itself move the value.
    const float held = gain->FloatValue();
    Notify(MessageType::e_updateMasterGain, {VValue(0.1f)});
    EXPECT_FLOAT_EQ(gain->FloatValue(), held) << "dragged";
    drive.Release(RootDriver::CentreOf(*gain));
    // The very same notice again, now that the mouse is up. That it works this time shows the
    // first one was refused because of the press and not because of its value.
    Notify(MessageType::e_updateMasterGain, {VValue(0.1f)});
    EXPECT_FLOAT_EQ(gain->FloatValue(), 0.1f);

    VCtrl::CtrlTempoBox* tempo = m_header->GetTempoBox();
    tempo->SetTempo(130.0f);
    Root().SetModalCtrl(tempo);
    Notify(MessageType::e_updateSetTempo, {VValue(90.0f)});
    EXPECT_FLOAT_EQ(tempo->GetTempo(), 130.0f) << "being edited";
    // Clearing the modal control ends the imitated edit, and the repeated tempo of 90 then
    // replaces 130.
    Root().SetModalCtrl(nullptr);
    Notify(MessageType::e_updateSetTempo, {VValue(90.0f)});
    EXPECT_FLOAT_EQ(tempo->GetTempo(), 90.0f);
}

// Follows a drag all the way through: many slider changes become one undo step, the audio side
// ends on the last level, and undo and redo each reach the audio side again through messages.
TEST_F(HeaderBarTest, OneDragOfTheMasterLevelIsOneUndoStepThatRedoesTheLevel)
{
    UndoManager* undo = m_torva->GetUndoManager();
    // Counted relative to whatever the instrument already holds, so steps made while it was set up
    // do not matter.
    const int before = undo->GetNumUndoSteps();
    VCtrl::CtrlSlider* gain = m_header->GetGlobalGain();
    const float start = gain->FloatValue();
    RootDriver drive(Root());
    // Turns a fraction of the slider's width into a point at its mid height: with a width of 100,
    // 0.2 lands 20 pixels from the left edge and 0.6 lands 60 pixels from it. The shared height
    // keeps the drag horizontal.
    const auto at = [&](float fraction) {
        return VCtrl::TPoint<int>{gain->GetRect().x + static_cast<int>(gain->Width() * fraction),
                                  RootDriver::CentreOf(*gain).y};
    };
    // Six moves between the two points, so the level changes several times under one press. The
    // undo count below must rise by one all the same.
    drive.Drag(at(0.2f), at(0.6f), 6);
    m_host.ProcessReplacing(512);
    ASSERT_EQ(undo->GetNumUndoSteps(), before + 1);
    EXPECT_EQ(undo->GetUndoDescription(0).StdString(), "Master channel gain");
    const std::vector<Posted> posts = m_recorder.Of(MessageType::e_setMasterChannelGain);
    ASSERT_FALSE(posts.empty());
    const float dragged = gain->FloatValue();
    // Intermediate levels may be posted too; what counts is that the last message carries the
    // level the slider ended on.
    EXPECT_FLOAT_EQ(posts.back().values[0].ValueAsFloat(), dragged);
    // Guards the rest of the test: had the drag ended on its starting level, the undo and redo
    // checks would pass without anything being restored.
    EXPECT_NE(dragged, start);
    EXPECT_FLOAT_EQ(m_torva->GetMasterChannel()->GetGain(), dragged);

    undo->DoUndo();
    Settle();
    m_host.ProcessReplacing(512);
    m_torva->RunEditorTick();
    EXPECT_FLOAT_EQ(m_torva->GetMasterChannel()->GetGain(), start) << "undo restores the level before the drag";
    undo->DoRedo();
    // Redo only posts the level. This block applies it, the tick lets the editor take the notice,
    // and the second block would apply anything that notice posted back, so the final level is the
    // one that lasts.
    m_host.ProcessReplacing(512);
    m_torva->RunEditorTick();
    m_host.ProcessReplacing(512);
    EXPECT_FLOAT_EQ(m_torva->GetMasterChannel()->GetGain(), dragged) << "redo posts the dragged level again";
}

// Three routes to the same two actions, on one slider: a double click with the option on resets,
// with it off opens the entry box, and a right click offers both as menu entries.
TEST_F(HeaderBarTest, DoubleClickResetsOrOpensTheEntryBoxAndTheMenuOffersBoth)
{
    VCtrl::CtrlSlider* gain = m_header->GetGlobalGain();
    RootDriver drive(Root());
    // Set away from unity first, so the reset has something to change.
    gain->SetValue(0.3f);
    drive.DoubleClickOn(*gain);
    m_host.ProcessReplacing(512);
    EXPECT_FLOAT_EQ(gain->FloatValue(), HeaderBar::kUnityGain);
    ASSERT_FALSE(m_recorder.Of(MessageType::e_setMasterChannelGain).empty());
    // The last message is compared, because the first press of the double click may post a level
    // of its own before the reset.
    EXPECT_FLOAT_EQ(m_recorder.Of(MessageType::e_setMasterChannelGain).back().values[0].ValueAsFloat(),
                    HeaderBar::kUnityGain);
    drive.Release(RootDriver::CentreOf(*gain));

    Options::WriteBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), false);
    gain->SetValue(0.3f);
    // The second half is sent to the root directly instead of through the driver's double click,
    // which keeps back the closing release. The box is thus examined while the mouse button is
    // still down; the test of the typed level covers the release.
    drive.Click(RootDriver::CentreOf(*gain));
    Root().OnMouseLButtonDblClick(RootDriver::CentreOf(*gain), 0);
    auto& field = *static_cast<VCtrl::Torva2_TextField*>(Root().GetFieldEditor()->GetPlatformField());
    // Put back before the assertion below, which leaves the test when it fails and would otherwise
    // skip this line.
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), true);
    ASSERT_FALSE(field.IsHidden()) << "the entry box is open";
    // Closed by hand so that the right click that follows does not meet an open edit.
    Root().HideFieldEditBox();
    drive.Release(RootDriver::CentreOf(*gain));

    drive.RightClickOn(*gain);
    // With all three flags false this asks for the menu the right click has already opened. The
    // test of the open metronome menu passes true for all three to get one it can fill itself.
    VObjectRef<VCtrl::CtrlOptionMenu> menu = Root().GetOptionMenu(false, false, false, nullptr);
    ASSERT_TRUE(menu && menu->IsOpen());
    std::vector<std::string> titles;
    for (unsigned i = 0; i < menu->Count(); ++i) titles.push_back(menu->GetItem(i)->StringValue().StdString());
    EXPECT_EQ(titles, (std::vector<std::string>{"Reset", "Edit"}));
}

// Counts editor ticks by hand, so no real time passes. The block only notes that MIDI came in; the
// light changes when ATC_Tick looks.
TEST_F(HeaderBarTest, MIDIInLightsTheIndicatorUntilTheNinthTickAfter)
{
    VCtrl::CtrlButton* indicator = Button("MIDIIndi");
    m_header->ATC_Tick();
    EXPECT_FALSE(indicator->BoolValue());
    m_host.ClearEvents();
    // A note on: key 36 at velocity 100 on the first channel.
    m_host.AddMidiEvent(0, 0x90, 36, 100);
    m_host.SendEvents();
    m_host.ProcessReplacing(512);
    m_header->ATC_Tick();
    EXPECT_TRUE(indicator->BoolValue());
    // The tick that lit the button is not counted. Ticks 1 to 8 after it must leave it lit and the
    // one after the loop, the ninth, turns it off.
    for (int tick = 1; tick < 9; ++tick)
    {
        m_header->ATC_Tick();
        EXPECT_TRUE(indicator->BoolValue()) << tick;
    }
    m_header->ATC_Tick();
    EXPECT_FALSE(indicator->BoolValue()) << "off on the ninth tick after";

    // A stolen voice lights the other one for ten ticks, restarted by another.
    VCtrl::CtrlButton* voice = Button("VoiceIndi");
    Notify(MessageType::e_updateVoiceStolen);
    for (int tick = 0; tick < 5; ++tick) m_header->ATC_Tick();
    // Sent after five of the ten ticks. Without a restart the light would go out five ticks later;
    // with it, nine more ticks leave it lit, fourteen after the first notice, and the tenth puts
    // it out.
    Notify(MessageType::e_updateVoiceStolen);
    for (int tick = 0; tick < 9; ++tick) m_header->ATC_Tick();
    EXPECT_TRUE(voice->BoolValue());
    m_header->ATC_Tick();
    EXPECT_FALSE(voice->BoolValue());
}

// Switches learn mode on and off again by the button and checks both parts: the root's state,
// which changes with the click itself, and the bar's buttons, which change when the queued notice
// is handled.
TEST_F(HeaderBarTest, LearnButtonSwitchesTheRootAndTellsEveryEditorHandler)
{
    RootDriver drive(Root());
    drive.ClickOn(*Button("LearnButton"));
    EXPECT_TRUE(Root().GetMIDILearnState());
    // The buttons are looked at after this tick, since the click has merely queued the notice that
    // changes them.
    m_torva->RunEditorTick(); // the editor-queue notice
    EXPECT_TRUE(Button("MetroVolLearnButton")->IsUserEnabled());
    EXPECT_FALSE(Button("OptionsButton")->IsUserEnabled());
    for (const char* b : {"LoadButton", "ToolButton", "HelpButton"}) EXPECT_FALSE(Button(b)->IsEnabled()) << b;
    EXPECT_TRUE(Button("RestartButton")->IsEnabled()) << "learnable in learn mode";
    EXPECT_TRUE(Button("LoopButton")->IsEnabled());

    drive.ClickOn(*Button("LearnButton"));
    EXPECT_FALSE(Root().GetMIDILearnState());
    m_torva->RunEditorTick();
    EXPECT_FALSE(Button("MetroVolLearnButton")->IsUserEnabled());
    EXPECT_TRUE(Button("OptionsButton")->IsUserEnabled());
    // Outside learn mode the button follows the song again, so it goes back to disabled although
    // learn mode had just enabled it.
    EXPECT_FALSE(Button("RestartButton")->IsEnabled()) << "the song is not active";
}

// Pins what a learnt controller is bound to for each control of the bar: the order of
// registration, the names shown, the kind of binding and the message it sends.
TEST_F(HeaderBarTest, FourteenLearnableControlsInOrderWithTheirBindings)
{
    struct Row
    {
        VCtrl::Ctrl* control;
        const char* path;
        const char* name;
        Binding::BindingType type;
        uint32_t message;
        bool editorOnly;
    };
    // The order is the expected order of registration and is compared by position below.
    // PlayButton's binding sends e_togglePlayback, while a click on it posts e_setPlaybackState,
    // so the two must not be taken for one message. The rows marked editorOnly are the retro, undo
    // and redo actions.
    const Row rows[] = {
        {m_header->GetGlobalGain(), "Global", "Gain", Binding::kContinuous, MessageType::e_setMasterChannelGain, false},
        {Button("PlayButton"), "Transport", "Play", Binding::kGated, MessageType::e_togglePlayback, false},
        {Button("RecButton"), "Transport", "Record", Binding::kGated, MessageType::e_toggleRecord, false},
        {Button("MetroButton"), "Transport", "Metronome", Binding::kGated, MessageType::e_toggleMetronome, false},
        {Button("QuantizeButton"), "Transport", "Quantize", Binding::kGated, MessageType::e_toggleQuantize, false},
        {Button("RetroButton"), "Transport", "Retro", Binding::kTrigger, MessageType::e_grabRetroRecording, true},
        {Button("UndoButton"), "Global", "Undo", Binding::kTrigger, MessageType::e_updateUndo, true},
        {Button("RedoButton"), "Global", "Redo", Binding::kTrigger, MessageType::e_updateRedo, true},
        {Button("SongButton"), "Transport", "Song", Binding::kContinuous, MessageType::e_songSetActive, false},
        {Button("LoopButton"), "Transport", "Loop", Binding::kGated, MessageType::e_songSetInternalLoopActive, false},
        {Button("RestartButton"), "Transport", "Restart", Binding::kContinuous, MessageType::e_returnToZero, false},
        {Button("PanicButton"), "Transport", "Panic", Binding::kContinuous, MessageType::e_panic, false},
        {Button("MetroVolLearnButton"), "Transport", "Metronome Volume", Binding::kContinuous,
         MessageType::e_setMetronomeLevel, false},
        {m_header->GetTempoBox(), "Transport", "Tap tempo", Binding::kGated, MessageType::e_tapTempo, false},
    };
    // The root's learn groups may hold controls of other panels, so they are filtered by this
    // table while keeping the root's order. A control registered twice would appear twice and push
    // the count past fourteen.
    std::vector<VCtrl::Ctrl*> registered;
    for (const RootControl::LearnGroup& group : Root().GetLearnGroups())
        if (std::any_of(std::begin(rows), std::end(rows), [&](const Row& r) { return r.control == group.control.get(); }))
            registered.push_back(group.control.get());
    // Fatal, because the loop below indexes up to 13.
    ASSERT_EQ(registered.size(), 14u);
    for (size_t i = 0; i < 14; ++i) EXPECT_EQ(registered[i], rows[i].control) << i;

    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        VObjectRef<Binding> binding;
        m_header->GetBindingForControl(row.control, binding);
        ASSERT_TRUE(binding);
        EXPECT_STREQ(binding->GetPath().CString(), row.path);
        EXPECT_STREQ(binding->GetName().CString(), row.name);
        EXPECT_EQ(binding->GetBindingType(), row.type);
        EXPECT_EQ(binding->GetMessagePrototype()->GetMessageType(), row.message);
        EXPECT_EQ(binding->IsEditorOnly(), row.editorOnly);
        EXPECT_FLOAT_EQ(binding->GetMin(), 0.0f);
        EXPECT_FLOAT_EQ(binding->GetMax(), 1.0f);
        EXPECT_FALSE(binding->IsEnterTargetMode());
        // These two messages carry a second value, and the prototype has to hold it with a boolean
        // type; a click on SongButton posts it as false. The type is compared, not the value.
        if (row.message == MessageType::e_songSetActive || row.message == MessageType::e_songSetInternalLoopActive)
        {
            EXPECT_EQ(binding->GetMessagePrototype()->GetMessageValue(1).GetValueType(),
                      VFoundation::SValue(false).GetValueType());
        }
    }
    // Starts empty and must still be empty after the call: for a control outside the table the bar
    // leaves the reference unset.
    VObjectRef<Binding> none;
    m_header->GetBindingForControl(Button("HelpButton"), none);
    EXPECT_FALSE(none) << "only the registered controls answer";
}

// Plants a recorded step in the retro recorder, grabs it, undoes the grab, and then repeats the
// click in song mode. The pattern is swapped for a new object by a message, so its address and its
// content are checked separately.
TEST_F(HeaderBarTest, RetroGrabReplacesThePatternWithACopyAndUndoesInOneStep)
{
    UndoManager* undo = m_torva->GetUndoManager();
    const int before = undo->GetNumUndoSteps();
    const int engine = m_torva->GetCurrentEngineIndex();
    const int pattern = m_torva->GetCurrentPatternOfCurrentEngineIndex();
    StepPattern* original = m_torva->GetPattern(engine, pattern);
    ASSERT_NE(original, nullptr);
    // Reads a step without assuming it exists: a null pattern, a track that is not there or a
    // missing step all count as off. The arguments are track, then step.
    const auto isOn = [](const StepPattern* p, unsigned track, int step) {
        const Track* owner = p ? p->GetTrackPtr(track) : nullptr;
        const Step* found = owner ? owner->GetStep(step) : nullptr;
        return found && found->IsStepOn();
    };
    // The step must start off, or finding it on after the grab, and off after the undo, would
    // prove nothing.
    ASSERT_FALSE(isOn(original, 1, 2));
    // One played cycle: track 1, step 2.
    Step played;
    played.SetStepOn();
    // The arguments run step first, then track, the reverse of the lambda above: step 2 of track
    // 1.
    m_torva->GetRetroRecorder().RecordStep(2, 1, played);
    // Ends the cycle being recorded, so that the grab finds it as a finished one. It therefore has
    // to come after RecordStep and before the click.
    m_torva->GetRetroRecorder().SwapFrontAndBackPatterns(0);

    RootDriver drive(Root());
    drive.ClickOn(*Button("RetroButton"));
    // Checked before any audio block has run: the undo step is made on the editor's side, at the
    // click itself.
    ASSERT_EQ(undo->GetNumUndoSteps(), before + 1);
    EXPECT_EQ(undo->GetUndoDescription(0).StdString(), "Retro recorded");
    m_host.ProcessReplacing(512);
    const std::vector<Posted> posted = m_recorder.Of(MessageType::e_setPattern);
    ASSERT_EQ(posted.size(), 1u);
    // Slot 0 names the engine and slot 3 the pattern the copy replaces.
    EXPECT_EQ(posted[0].indices[0], engine);
    EXPECT_EQ(posted[0].indices[3], pattern);
    StepPattern* swapped = m_torva->GetPattern(engine, pattern);
    // A different address shows that the grab did not write into the pattern the audio side was
    // using but had it exchanged in the block.
    EXPECT_NE(swapped, original) << "the copy went in";
    ASSERT_NE(swapped, nullptr);
    EXPECT_EQ(swapped->GetNumberOfSteps(), original->GetNumberOfSteps());
    EXPECT_TRUE(isOn(swapped, 1, 2)) << "the copy holds the recorded step";
    Settle();
    undo->DoUndo();
    Settle();
    Settle();
    // Compared by content: the test asks that the recorded step is gone, not that the pattern
    // object is the first one again.
    EXPECT_FALSE(isOn(m_torva->GetPattern(engine, pattern), 1, 2)) << "the undo brings the pattern back";

    // In song mode the song takes it: no pattern undo, no pattern swapped.
    m_torva->GetMessagePort()->PostMessageToSynth(MessageType::e_songSetActive, {}, {VValue(true), VValue(false)});
    Settle();
    ASSERT_TRUE(m_torva->GetSongEditorDelegate()->IsActive());
    // A fresh count, since the grab and its undo above have already changed the number of steps.
    const int songBefore = undo->GetNumUndoSteps();
    drive.ClickOn(*Button("RetroButton"));
    m_host.ProcessReplacing(512);
    EXPECT_TRUE(m_recorder.Of(MessageType::e_setPattern).empty());
    EXPECT_EQ(undo->GetNumUndoSteps(), songBefore);
}

} // namespace

namespace {

// Two seconds of the calendar clock without an audio block flip the MIDI
// light to its error look; the next block flips it back; while the host has
// the plug-in suspended the look stays.
TEST_F(HeaderBarTest, AStallOfTwoSecondsShowsTheErrorLookOnlyWhileResumed)
{
    // The bar's clock is replaced by this variable, captured by reference, so each assignment
    // below moves the time and the test need not wait.
    double now = 0.0;
    m_header->SetClock([&now] { return now; });
    VCtrl::CtrlButton* indicator = Button("MIDIIndi");
    const auto style = [](const char* name) { return VCtrl::CtrlStyle::FindStyleWithName(SString(name)).get(); };
    // Without this, a missing style would give null on one side of the comparisons below and could
    // make them pass or fail for the wrong reason.
    ASSERT_NE(style("HeaderBarIndicatorErrorStyle"), nullptr);

    // One block first, so there is a last process time to measure from. The readings are offsets
    // from it: one second later is within the limit of two, three seconds later is past it.
    m_host.ProcessReplacing(512);
    now = m_torva->GetLastProcessTime() + 1.0;
    m_header->ATC_Tick();
    EXPECT_FALSE(m_header->IsAudioStalled());
    now = m_torva->GetLastProcessTime() + 3.0;
    m_header->ATC_Tick();
    EXPECT_TRUE(m_header->IsAudioStalled());
    EXPECT_EQ(indicator->GetStyle().get(), style("HeaderBarIndicatorErrorStyle"));

    m_host.ProcessReplacing(512);
    // The clock is set to the time of the new block, so the gap is zero, and the tick must restore
    // the ordinary indicator style as well as the flag.
    now = m_torva->GetLastProcessTime();
    m_header->ATC_Tick();
    EXPECT_FALSE(m_header->IsAudioStalled()) << "the first block after the stall";
    EXPECT_EQ(indicator->GetStyle().get(), style("HeaderBarIconIndicatorStyle"));

    // In VST2 this opcode with a value of 0 suspends the plug-in. The ten seconds that follow
    // would count as a stall if it were still running.
    m_host.Dispatch(effMainsChanged, 0, 0);
    now = m_torva->GetLastProcessTime() + 10.0;
    m_header->ATC_Tick();
    EXPECT_FALSE(m_header->IsAudioStalled()) << "suspended: no audio is expected";
}

} // namespace

namespace {

// The entry box a double click opens (with "DoubleClickResets" off) stays
// open through the release that ends the double click, takes the typed
// level, posts it, and leaves the slider free for the audio side's notices.
TEST_F(HeaderBarTest, TheEntryBoxOutlivesTheDoubleClicksLastReleaseAndAppliesTheTypedLevel)
{
    // Turned off so that the double click opens the entry box instead of resetting, and turned on
    // again once the double click is over.
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), false);
    VCtrl::CtrlSlider* gain = m_header->GetGlobalGain();
    gain->SetValue(0.3f);
    // Taken before the edit: taking the root's box drops an edit's listeners.
    auto& field = *static_cast<VCtrl::Torva2_TextField*>(Root().GetFieldEditor()->GetPlatformField());
    RootDriver drive(Root());
    drive.DoubleClickOn(*gain); // press, release, the double click, release
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), true);
    ASSERT_FALSE(field.IsHidden()) << "the final release left the box open";
    // Takes whatever the mouse presses posted before the recorder is cleared, so that the single
    // message counted below can come from the typed entry alone.
    m_host.ProcessReplacing(512);
    m_recorder.seen.clear();

    VCtrl::TestSupport::FieldDriver keys(field);
    keys.Type("-6");
    keys.Tap(XK_Return, 0, "\r");
    EXPECT_TRUE(field.IsHidden());
    // The expected level is asked of the bar's own converter, so the text is read by the same rule
    // and no gain figure is written down here.
    const float typed = m_header->GetGainConverter().ConvertTextToValue(SString("-6"));
    EXPECT_FLOAT_EQ(gain->FloatValue(), typed);
    m_host.ProcessReplacing(512);
    const std::vector<Posted> posts = m_recorder.Of(MessageType::e_setMasterChannelGain);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_FLOAT_EQ(posts[0].values[0].ValueAsFloat(), typed);
    EXPECT_FLOAT_EQ(m_torva->GetMasterChannel()->GetGain(), typed);
    // A slider left modal would refuse the notice sent next, as the modal guard does during a
    // drag, and stay at the typed level.
    EXPECT_FALSE(gain->IsModal()) << "nothing holds the slider once the box is gone";
    Notify(MessageType::e_updateMasterGain, {VValue(0.2f)});
    EXPECT_FLOAT_EQ(gain->FloatValue(), 0.2f);
}

// Before the console's window is made no filter is off: each status byte
// waits as the converter's text (the filters themselves are proven on screen
// with the console's window).
TEST_F(HeaderBarTest, ConsoleLinesOfEveryKindWaitBeforeTheConsoleIsMade)
{
    // Status bytes of different kinds, some on channels other than the first: note on, note off,
    // two controller messages, program change, pitch bend, key pressure and the timing clock,
    // which belongs to no channel.
    const unsigned char statuses[] = {0x90, 0x83, 0xB0, 0xBF, 0xC2, 0xE0, 0xA0, 0xF8};
    for (const unsigned char status : statuses)
    {
        // Cast to int so that the trace prints a number and not a raw character.
        SCOPED_TRACE(int(status));
        const size_t before = m_header->GetConsoleLines().size();
        // The bytes travel as char. Where char is signed, 0x90 becomes -112, so the bar has to
        // turn it back into the byte 144 for the line to match the text made from unsigned bytes
        // below.
        Notify(MessageType::e_updateMIDINotification,
               {VValue(static_cast<char>(status)), VValue(char(36)), VValue(char(100))});
        ASSERT_EQ(m_header->GetConsoleLines().size(), before + 1);
        const unsigned char bytes[3] = {status, 36, 100};
        EXPECT_EQ(m_header->GetConsoleLines().back().StdString(),
                  VMusic::VMIDIConvert::ConvertMIDIMsgBytesToString(bytes, 3).StdString());
    }
}

// MIDI through processReplacing with the monitor up reaches the console's
// lines; while no console shows they wait and the tick lowers the monitor,
// so more MIDI brings no more lines.
TEST_F(HeaderBarTest, TheMonitoredMIDIWaitsWhileNoConsoleShowsAndTheTickLowersTheMonitor)
{
    // Raises the monitor by hand, as no console asks for it here.
    m_torva->SetMIDIMonitorRequest(true);
    m_host.ClearEvents();
    m_host.AddMidiEvent(0, 0x90, 36, 100);
    m_host.AddMidiEvent(1, 0xB0, 7, 64);
    m_host.SendEvents();
    // The block passes the two messages on to the editor queue and the tick after it turns them
    // into lines.
    m_host.ProcessReplacing(512);
    m_torva->RunEditorTick();
    ASSERT_EQ(m_header->GetConsoleLines().size(), 2u);
    // This is the tick that lowers the monitor, so it must run between the two batches of MIDI.
    // The lines already collected have to survive it.
    m_header->ATC_Tick();
    EXPECT_EQ(m_header->GetConsoleLines().size(), 2u) << "kept for the console";

    m_host.ClearEvents();
    m_host.AddMidiEvent(0, 0x80, 36, 0);
    m_host.SendEvents();
    m_host.ProcessReplacing(512);
    m_torva->RunEditorTick();
    // Still two: the note off of the second batch went through the same block and tick, yet added
    // no line.
    EXPECT_EQ(m_header->GetConsoleLines().size(), 2u);
    const unsigned char on[3] = {0x90, 36, 100}, cc[3] = {0xB0, 7, 64};
    // Read from the front, so the lines are kept in the order the messages arrived: the note
    // first, the controller after it.
    EXPECT_EQ(m_header->GetConsoleLines()[0].StdString(), VMusic::VMIDIConvert::ConvertMIDIMsgBytesToString(on, 3).StdString());
    EXPECT_EQ(m_header->GetConsoleLines()[1].StdString(), VMusic::VMIDIConvert::ConvertMIDIMsgBytesToString(cc, 3).StdString());
}

// Sends the shell's request through the VST2 dispatcher as a vendor-specific call, with the two
// codes in the index and value arguments, and returns the plug-in's answer unchanged.
intptr_t QuickSave(TorvaTest::VST2TestHost& host)
{
    return host.Dispatch(effVendorSpecific, SynthBase::FourCC("VNDR"), SynthBase::FourCC("pmqs"), nullptr);
}

// The shell's quick save goes through the header bar: 1 only when the
// preset was written.
TEST_F(HeaderBarTest, TheShellsQuickSaveAnswersOneOnlyWhenThePresetWasWritten)
{
    namespace fs = std::filesystem;
    // Stands in for the file dialogs. With no path queued a dialog counts as cancelled; a queued
    // path is the answer to the next one.
    VCtrl::ScriptedDialogs dialogs;
    const std::string folder = TestTools::TempPath("QuickSave");
    fs::create_directories(folder);
    const std::string chosen = folder + "/Groove.torva";

    // Cancelled: the answer is 0, and the single call shows that the dialog was really asked for.
    EXPECT_EQ(QuickSave(m_host), 0) << "no path yet, and the save dialog was cancelled";
    EXPECT_EQ(dialogs.Calls(VCtrl::ScriptedDialogs::Kind::SaveFile).size(), 1u);
    dialogs.QueuePath(chosen);
    EXPECT_EQ(QuickSave(m_host), 1);
    ASSERT_TRUE(fs::exists(chosen));
    EXPECT_GT(fs::file_size(chosen), 0u);
    // The chosen path is remembered by the bar, which is what lets the next quick save go without
    // a dialog.
    EXPECT_EQ(m_header->GetPresetDialogPath().fileName.StdString(), "Groove.torva");

    // Written again to the same path without asking.
    std::ofstream(chosen, std::ios::trunc) << "x";
    // The file was just cut down to the one byte \"x\", so a size above 1 proves that the preset
    // was written anew, where mere existence would not.
    EXPECT_EQ(QuickSave(m_host), 1);
    EXPECT_GT(fs::file_size(chosen), 1u);
    // Two dialogs in all: the cancelled one and the answered one. The third save added none.
    EXPECT_EQ(dialogs.Calls(VCtrl::ScriptedDialogs::Kind::SaveFile).size(), 2u);

    // A file that is not there asks again; cancelled, nothing is written.
    const std::string unwritable = folder + "/missing/Groove.torva";
    // Points the bar at a file in a folder that was never created, so the remembered path no
    // longer leads to a preset.
    m_header->UpdatePath(VFoundation::VString(unwritable.c_str()), -1);
    EXPECT_EQ(QuickSave(m_host), 0) << "the file is not there and the dialog was cancelled";
    EXPECT_FALSE(fs::exists(unwritable));
}

// In the maker's own standalone the tempo box is the tempo's only source:
// enabled, and an entry reaches the audio side.
class HeaderBarStandalone : public InstrumentTest
{
};

TEST_F(HeaderBarStandalone, TheTempoBoxIsEnabledAndSetsTheTempo)
{
    TestBundle bundle(TestBundle::BuiltResources{});
    // Set before the instrument is made, so that it finds this host's name from the start.
    m_host.SetHostStrings("Standalone", "Vendrasil");
    m_host.SetTimeInfoAvailable(false); // the shell keeps no transport of its own
    Torva* torva = MakeInstrument();
    // Its address stands in for the parent window, as the editor is open headless.
    int window = 0;
    m_host.Dispatch(effEditOpen, 0, 0, &window);
    m_host.Start(44100.0f, 512);
    HeaderBar* header = torva->GetEditor()->GetHeaderBar();
    ASSERT_NE(header, nullptr);
    VCtrl::CtrlTempoBox* tempo = header->GetTempoBox();
    ASSERT_NE(tempo, nullptr);
    EXPECT_TRUE(tempo->IsEnabled());
    // An entry is imitated in its two parts: the new value in the box, then the change notice its
    // listeners act on.
    tempo->SetTempo(133.0f);
    tempo->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    m_host.ProcessReplacing(512);
    EXPECT_DOUBLE_EQ(torva->GetTimeInfo()->GetTempo(), 133.0);
    // This fixture opened the editor in the test body, so the test closes it as well.
    m_host.Dispatch(effEditClose);
}

} // namespace

namespace {

// Every button the audio side hears, clicked in turn (and the level
// dragged): the blocks that take the edits and answer them neither
// allocate, free nor lock.
TEST_F(HeaderBarTest, TheAudioBlocksStayRealTimeSafeWhileEveryButtonIsClicked)
{
    RootDriver drive(Root());
    // Two rounds per click. The first block takes the click's message and answers it, the tick
    // lets the editor handle the answer, and the second block covers anything the editor sent in
    // return.
    const auto blocks = [&](const char* what) {
        for (int i = 0; i < 2; ++i)
        {
            {
                // The inner braces end the check before the editor tick, which is not audio work
                // and is free to allocate.
                TorvaTest::ScopedRealtimeCheck check(what);
                m_host.ProcessReplacing(512);
            }
            m_torva->RunEditorTick();
        }
    };
    // The recorder of this fixture stores what it hears: not on this run.
    std::erase(*m_port->SynthHandlers().Find(Message::TheClass()), static_cast<VMessaging::IMessageHandler*>(&m_recorder));
    // The order is part of the test: RetroButton is clicked once before SongButton and once after
    // it, so both ways of taking the recording are run, into the pattern and into the song.
    // SongButton and PlayButton come a second time to be switched back.
    for (const char* name : {"PlayButton", "RecButton", "RetroButton", "MetroButton", "QuantizeButton", "SongButton",
                             "LoopButton", "RestartButton", "PanicButton", "RetroButton", "SongButton", "PlayButton"})
    {
        SCOPED_TRACE(name);
        VCtrl::CtrlButton* button = Button(name);
        ASSERT_NE(button, nullptr);
        // Enabled by hand, since a click on a disabled button would send the audio side nothing to
        // check.
        button->SetEnabled(true);
        drive.ClickOn(*button);
        blocks(name);
    }
    VCtrl::CtrlSlider* gain = m_header->GetGlobalGain();
    const VCtrl::TPoint<int> centre = RootDriver::CentreOf(*gain);
    // The drag posts several levels before the next block runs, so that block takes them all at
    // once.
    drive.Drag({gain->GetRect().x + 5, centre.y}, centre, 6);
    blocks("GlobalGain");
}

} // namespace

namespace {

// The audio side's metronome level reaches the slider of an open menu; the
// learn notice enables the song's buttons without touching their values.
TEST_F(HeaderBarTest, NoticesKeepTheOpenMenuAndTheSongButtonsInStep)
{
    // Takes the root's own option menu and fills it here, instead of opening it through the
    // options button, so the notice has to find the slider in whichever menu is open.
    VObjectRef<VCtrl::CtrlOptionMenu> menu = Root().GetOptionMenu(true, true, true, nullptr);
    ASSERT_TRUE(menu);
    // The slider starts at 0.9, away from the level sent below. The test keeps its own reference
    // to the item and gives the menu another, so the slider can still be read through it.
    VObjectRef<VCtrl::CtrlOptionMenuSliderItem> item(new VCtrl::CtrlOptionMenuSliderItem(
        SString("Metronome"), {120, 20}, nullptr, nullptr, nullptr, 0.9f));
    menu->AddItem(VObjectRef<VCtrl::CtrlOptionMenuItem>(item.get()));
    menu->Appear(RootDriver::CentreOf(*Button("MetroButton")), Button("MetroButton"), 0);
    m_port->PostGlobalMessageToSynth(MessageType::e_setMetronomeLevel, {VValue(0.4f)});
    m_host.ProcessReplacing(512);
    m_torva->RunEditorTick();
    // Both comparisons are needed: this one ties the slider to the metronome, and the next one
    // rules out that the two agree on a level other than the one sent.
    EXPECT_FLOAT_EQ(item->GetSlider()->FloatValue(), m_torva->GetMetronome().GetGain());
    EXPECT_FLOAT_EQ(item->GetSlider()->FloatValue(), 0.4f);
    menu->Disappear();

    // Set to true by hand, although the song is not active, so that any write to the values by the
    // learn notice would show.
    Button("LoopButton")->SetValue(true);
    Button("RestartButton")->SetValue(true);
    // A click on LearnButton changes the root's state and queues the notice; here the two are done
    // one after the other by hand, and again for switching off.
    Root().SetMIDILearnState(true);
    Notify(MessageType::e_updateMIDILearnStateChanged, {VValue(true)});
    EXPECT_TRUE(Button("LoopButton")->IsEnabled());
    EXPECT_TRUE(Button("RestartButton")->IsEnabled());
    EXPECT_TRUE(Button("LoopButton")->BoolValue()) << "values left alone";
    EXPECT_TRUE(Button("RestartButton")->BoolValue());
    Root().SetMIDILearnState(false);
    Notify(MessageType::e_updateMIDILearnStateChanged, {VValue(false)});
    // Disabled again with its value still true: enabling and the lit state are handled apart.
    EXPECT_FALSE(Button("LoopButton")->IsEnabled()) << "the song is not active";
    EXPECT_TRUE(Button("LoopButton")->BoolValue());
}

} // namespace

namespace {

// A learnt Retro in song mode comes back from the audio side as an editor
// notice; the grab it starts drains the editor queue from inside that
// drain. Every notice is handled once, and the tempo notice queued behind
// the grab still reaches the tempo box.
TEST_F(HeaderBarTest, ARetroGrabInSongModeDrainsTheEditorQueueFromInsideItsOwnDrain)
{
    m_port->PostMessageToSynth(MessageType::e_songSetActive, {}, {VValue(true), VValue(false)});
    Settle();
    ASSERT_TRUE(m_torva->GetSongEditorDelegate()->IsActive());
    // Listens on the editor's side, next to the bar, to count how often each notice is delivered.
    // It is a local object registered by pointer, so it is taken off the list again before the
    // checks.
    Recorder editorSide;
    m_port->RegisterHandler(Message::TheClass(), &editorSide, m_port->EditorHandlers());
    const int undoSteps = m_torva->GetUndoManager()->GetNumUndoSteps();
    // With no time info from the host, the tempo posted below is not overruled by a host tempo.
    m_host.SetTimeInfoAvailable(false); // the tempo is the instrument's own

    // The grab is posted ahead of the tempo, so its notice is handled first and the tempo notice
    // is still waiting when the inner drain starts.
    m_port->PostGlobalMessageToSynth(MessageType::e_grabRetroRecording, {VValue(true)});
    m_port->PostGlobalMessageToSynth(MessageType::e_setTempo, {VValue(99.0)});
    m_host.ProcessReplacing(512);
    // A single tick. The song's message is posted while this drain is running, so seeing it before
    // the next tick shows that the queue was drained from inside.
    m_torva->RunEditorTick();
    std::erase(*m_port->EditorHandlers().Find(Message::TheClass()), static_cast<VMessaging::IMessageHandler*>(&editorSide));

    // Exactly one: a nested drain that started again from the front would deliver the grab twice,
    // and one that dropped the rest would lose the tempo notice counted below.
    EXPECT_EQ(editorSide.Of(MessageType::e_grabRetroRecording).size(), 1u);
    EXPECT_EQ(editorSide.Of(MessageType::e_songApplyRetroRecord).size(), 1u) << "handed to the song at once";
    EXPECT_EQ(editorSide.Of(MessageType::e_updateSetTempo).size(), 1u);
    EXPECT_FLOAT_EQ(m_header->GetTempoBox()->GetTempo(), 99.0f);
    EXPECT_EQ(m_torva->GetUndoManager()->GetNumUndoSteps(), undoSteps) << "no pattern undo in song mode";
}

} // namespace

namespace {

// Built on the plain instrument fixture and not on the header bar's, because that one opens the
// editor during set-up and these tests need the time before the first open.
class HeaderBarMaking : public TorvaTest::InstrumentTest
{
};

// Nothing reaches an editor's bar before its first open, so an instance
// that is never opened makes none; the open makes the one the window
// shows: the root skin's, or without that skin a bare bar across the top.
TEST_F(HeaderBarMaking, TheFirstOpenMakesTheWindowsOneBar)
{
    for (const bool skinned : {true, false})
    {
        SCOPED_TRACE(skinned ? "the built pack" : "no root skin");
        // An optional, because the two passes build the bundle with different constructors while
        // it has to live until the end of the loop body, after the instrument is closed.
        std::optional<TestBundle> bundle;
        if (skinned)
            bundle.emplace(TestBundle::BuiltResources{});
        else
            bundle.emplace();
        // Counts are compared with this starting number, so bars alive elsewhere in the process do
        // not disturb the test.
        const int32_t bars = HeaderBar::TheClass()->ExistingCount();
        Torva* torva = MakeInstrument();
        EXPECT_EQ(HeaderBar::TheClass()->ExistingCount(), bars);
        EXPECT_EQ(torva->GetEditor()->GetHeaderBar(), nullptr);

        int window = 0;
        m_host.Dispatch(effEditOpen, 0, 0, &window);
        RootControl* root = torva->GetEditor()->GetRoot();
        HeaderBar* header = torva->GetEditor()->GetHeaderBar();
        ASSERT_NE(header, nullptr);
        // Exactly one more in both passes, so a bar from the skin and a bare one are never made
        // side by side.
        EXPECT_EQ(HeaderBar::TheClass()->ExistingCount(), bars + 1);
        EXPECT_EQ(header->GetRoot(), root);
        // Cast to the interface because the bar's address as an IPathDelegate can differ from its
        // address as a HeaderBar.
        EXPECT_EQ(torva->GetAllocationManager()->GetPathDelegate(), static_cast<IPathDelegate*>(header));
        if (skinned)
        {
            EXPECT_EQ(header->GetDelegate(), static_cast<IEditorDelegate*>(torva));
            EXPECT_NE(header->GetButton("PlayButton"), nullptr);
        }
        else
        {
            EXPECT_EQ(header->GetParent(), static_cast<VCtrl::Ctrl*>(root));
            // The bare bar is placed by code: at the top left, as wide as the root and 40 high.
            EXPECT_EQ(header->GetRect(), VCtrl::TRect<int>(0, 0, root->Width(), 40));
        }
        m_host.Dispatch(effEditClose);
        CloseInstrument();
        // Back to the starting number once the instrument is gone, so neither kind of bar outlives
        // it, and the second pass starts from the same state.
        EXPECT_EQ(HeaderBar::TheClass()->ExistingCount(), bars);
    }
}

} // namespace
