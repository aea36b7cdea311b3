// The options menu on the real instrument with a real settings file in the
// test's own config home: what it shows, what each entry stores (read back
// from the file), what it posts (read on the audio side) and what the audio
// side then holds; the volume slider inside the menu and the output sub menu.
#include "HeaderBarFixture.h"

#include "CtrlOptionMenuSliderItem.h"
#include "CtrlSlider.h"
#include "Defines.h"
#include "GoldenImage.h"
#include "MessageType.h"
#include "Metronome.h"
#include "OptionKeys.h"
#include "Options.h"
#include "PlatformPreferences.h"
#include "RootDriver.h"
#include "RootPicture.h"
#include "TimeInfo.h"
#include "VRegistry.h"

#include <string>
#include <vector>

namespace {

namespace MT = MessageType;
namespace Platform = VFoundation::Platform;
using VCtrl::CtrlOptionMenu;
using VCtrl::CtrlOptionMenuItem;
using VCtrl::TestSupport::RootDriver;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VFoundation::VValue;

// What the preference file holds under key, read past every cache.
std::string StoredText(const char* key)
{
    Platform::ForgetPreferenceCaches();
    Platform::PreferenceValue value;
    return Platform::ReadPreference(VFoundation::VRegistry::FileFormat(), Platform::PreferenceScope::kCurrentUser,
                                    Defines::kRegistryRoot, key, value)
               ? value.text
               : std::string("<absent>");
}

// The rows of the menu, each as a letter: c/C a check item off/on, - a
// divider, s the slider, > a sub menu, i a plain item.
std::string Kinds(const CtrlOptionMenu& menu)
{
    std::string kinds;
    for (size_t i = 0; i < menu.Count(); ++i)
    {
        CtrlOptionMenuItem* item = menu.GetItem(i);
        if (auto* check = dynamic_cast<VCtrl::CtrlOptionMenuCheckItem*>(item))
            kinds += check->IsChecked() ? 'C' : 'c';
        else if (dynamic_cast<VCtrl::CtrlOptionMenuDivider*>(item))
            kinds += '-';
        else if (dynamic_cast<VCtrl::CtrlOptionMenuSliderItem*>(item))
            kinds += 's';
        else if (item->GetSubMenu())
            kinds += '>';
        else
            kinds += 'i';
    }
    return kinds;
}

class OptionsMenu : public TorvaTest::HeaderBarFixture
{
protected:
    void SetUp() override
    {
        HeaderBarFixture::SetUp();
        m_port->RegisterHandler(Message::TheClass(), &m_editorSide, m_port->EditorHandlers());
    }
    void TearDown() override
    {
        if (auto* list = m_port->EditorHandlers().Find(Message::TheClass()))
            std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&m_editorSide));
        HeaderBarFixture::TearDown();
    }
    VObjectRef<CtrlOptionMenu> ClickOptions()
    {
        RootDriver(Root()).ClickOn(*Button("OptionsButton"));
        VObjectRef<CtrlOptionMenu> menu = OpenMenu();
        EXPECT_TRUE(menu) << "the menu opens";
        return menu;
    }
    VCtrl::CtrlSlider* VolumeSlider(const CtrlOptionMenu& menu)
    {
        auto* item = dynamic_cast<VCtrl::CtrlOptionMenuSliderItem*>(menu.GetItem(13));
        return item ? item->GetSlider().get() : nullptr;
    }

    TorvaTest::PostedRecorder m_editorSide;
};

TEST_F(OptionsMenu, FirstRunShowsTheDefaultsInOrderBelowTheButton)
{
    VObjectRef<CtrlOptionMenu> menu = ClickOptions();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Follow playback cursor", "Pad selection follows MIDI",
                                                      "Engine selection follows MIDI", "", "No pre-roll", "1 bar",
                                                      "2 bars", "4 bars", "", "Only pre-roll when recording",
                                                      "Metronome only when recording",
                                                      "Wait for MIDI input when recording", "", "Metronome volume",
                                                      "Metronome output... "}));
    EXPECT_EQ(Kinds(*menu), "cCc-Cccc-Ccc-s>");
    for (size_t i = 0; i < menu->Count(); ++i)
    {
        if (!dynamic_cast<VCtrl::CtrlOptionMenuDivider*>(menu->GetItem(i)))
        {
            EXPECT_TRUE(menu->GetItem(i)->IsEnabled()) << i;
        }
    }
    // Hung from the button's lower-left corner (kept inside the window).
    const VCtrl::TRect<int> button = Button("OptionsButton")->AbsRect();
    const VCtrl::TRect<int> shown = menu->AbsRect();
    EXPECT_EQ(shown.y, button.y + button.height);
    EXPECT_LE(shown.x, button.x);
    EXPECT_LE(shown.x + shown.width, Root().Width());
}

// Each entry once, in the order of the table: the key in the file, the one
// message the audio side found, the setting it then holds, and the menu
// built afresh.
TEST_F(OptionsMenu, EveryEntryStoresItsKeyPostsItsMessageAndReachesTheAudioSide)
{
    const TimeInfo& time = *m_torva->GetTimeInfo();
    const auto follow = [this](bool pads) {
        bool p = false, e = false;
        m_torva->GetMIDISelectionFollowing(p, e);
        return pads ? p : e;
    };
    struct Case
    {
        size_t row;
        const char* key;
        const char* stored;
        uint32_t message;  // on the audio side; 0: to the editor
        std::vector<VValue> values;
        std::function<bool()> live; // the audio side's setting matches
        const char* after;          // the menu's kinds afterwards
    };
    const Case cases[] = {
        {0, OptionKeys::kOptionKeyPatternEditorFollow, "True", 0, {}, nullptr, "CCc-Cccc-Ccc-s>"},
        {1, OptionKeys::kOptionKeyPadSelectionFollowsNotes, "False", MT::e_registryFollowOptionsChanged,
         {VValue(false), VValue(false)}, [&] { return !follow(true) && !follow(false); }, "Ccc-Cccc-Ccc-s>"},
        {2, OptionKeys::kOptionKeyEngineSelectionFollowsNotes, "True", MT::e_registryFollowOptionsChanged,
         {VValue(false), VValue(true)}, [&] { return !follow(true) && follow(false); }, "CcC-Cccc-Ccc-s>"},
        {1, OptionKeys::kOptionKeyPadSelectionFollowsNotes, "True", MT::e_registryFollowOptionsChanged,
         {VValue(true), VValue(true)}, [&] { return follow(true) && follow(false); }, "CCC-Cccc-Ccc-s>"},
        {5, OptionKeys::kOptionKeyPrerollTime, "Preroll1Bar", MT::e_setPrerollMode, {VValue(1)},
         [&] { return time.GetPreroll() == Defines::Preroll1Bar; }, "CCC-cCcc-Ccc-s>"},
        {7, OptionKeys::kOptionKeyPrerollTime, "Preroll4Bars", MT::e_setPrerollMode, {VValue(3)},
         [&] { return time.GetPreroll() == Defines::Preroll4Bars; }, "CCC-cccC-Ccc-s>"},
        // The checked one again: stored and posted again.
        {7, OptionKeys::kOptionKeyPrerollTime, "Preroll4Bars", MT::e_setPrerollMode, {VValue(3)},
         [&] { return time.GetPreroll() == Defines::Preroll4Bars; }, "CCC-cccC-Ccc-s>"},
        {6, OptionKeys::kOptionKeyPrerollTime, "Preroll2Bars", MT::e_setPrerollMode, {VValue(2)},
         [&] { return time.GetPreroll() == Defines::Preroll2Bars; }, "CCC-ccCc-Ccc-s>"},
        {4, OptionKeys::kOptionKeyPrerollTime, "PrerollOff", MT::e_setPrerollMode, {VValue(0)},
         [&] { return time.GetPreroll() == Defines::PrerollOff; }, "CCC-Cccc-Ccc-s>"},
        {9, OptionKeys::kOptionKeyPrerollOnlyWhenRecording, "False", MT::e_setPrerollOnlyOnRec, {VValue(false)},
         [&] { return !time.IsPrerollOnlyWhenRecording(); }, "CCC-Cccc-ccc-s>"},
        {10, OptionKeys::kOptionKeyMetroOnWhenRecording, "True", MT::e_setMetroOnlyDuringRec, {VValue(true)},
         [&] { return time.IsMetronomeOnlyWhenRecording(); }, "CCC-Cccc-cCc-s>"},
        {11, OptionKeys::kOptionKeyRecordingWaitsForMIDI, "True", MT::e_setRecWaitsForMIDI, {VValue(true)},
         [&] { return time.DoesRecordingWaitForMIDI(); }, "CCC-Cccc-cCC-s>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.row) + " " + c.stored);
        VObjectRef<CtrlOptionMenu> menu = ClickOptions();
        ASSERT_TRUE(menu);
        m_recorder.seen.clear();
        m_editorSide.seen.clear();
        Choose(menu->GetItem(c.row));
        EXPECT_EQ(StoredText(c.key), c.stored);
        Block();
        m_torva->RunEditorTick();
        if (c.message == 0)
        {
            EXPECT_TRUE(m_recorder.seen.empty());
            ASSERT_EQ(m_editorSide.Of(MT::e_updateFollowStateChanged).size(), 1u);
        }
        else
        {
            ASSERT_EQ(m_recorder.seen.size(), 1u) << "one message";
            const TorvaTest::PostedMessage& posted = m_recorder.seen[0];
            EXPECT_EQ(posted.type, c.message);
            for (int32_t index : posted.indices) EXPECT_EQ(index, -1);
            for (size_t v = 0; v < c.values.size(); ++v)
            {
                EXPECT_EQ(posted.values[v].GetValueType(), c.values[v].GetValueType()) << v;
                EXPECT_EQ(posted.values[v].ValueAsInt(), c.values[v].ValueAsInt()) << v;
            }
            EXPECT_TRUE(c.live()) << "the audio side applied it";
        }
        menu = ClickOptions();
        ASSERT_TRUE(menu);
        EXPECT_EQ(Kinds(*menu), c.after);
        menu->Disappear();
    }
}

// The two "only when recording" switches have keys of their own, so a
// restart brings each back as it was.
TEST_F(OptionsMenu, AfterARestartTheTwoOnlyWhenRecordingSwitchesKeepTheirOwnStates)
{
    Choose(ClickOptions()->GetItem(10)); // metronome only when recording: on
    Restart();
    EXPECT_TRUE(m_torva->GetTimeInfo()->IsMetronomeOnlyWhenRecording());
    EXPECT_TRUE(m_torva->GetTimeInfo()->IsPrerollOnlyWhenRecording()) << "left at its default";
    Choose(ClickOptions()->GetItem(9)); // pre-roll only when recording: off
    Restart();
    EXPECT_FALSE(m_torva->GetTimeInfo()->IsPrerollOnlyWhenRecording());
    EXPECT_TRUE(m_torva->GetTimeInfo()->IsMetronomeOnlyWhenRecording());
    EXPECT_EQ(Kinds(*ClickOptions()), "cCc-Cccc-cCc-s>");
}

// With the pool empty a check entry still stores its setting but posts
// nothing; the slider's change is never lost to the pool.
TEST_F(OptionsMenu, AnEmptyPoolPostsNoSettingButTheStoreAndTheSliderStillChange)
{
    VObjectRef<CtrlOptionMenu> menu = ClickOptions();
    ASSERT_TRUE(menu);
    VCtrl::CtrlSlider* slider = VolumeSlider(*menu);
    ASSERT_NE(slider, nullptr);
    std::vector<VObjectRef<VMessaging::Message>> held;
    while (VObjectRef<VMessaging::Message> message = m_port->GetMessage(Message::TheClass()))
        held.push_back(std::move(message));
    ASSERT_FALSE(held.empty());

    slider->SetValue(0.4f);
    slider->NotifyListeners(VCtrl::CtrlEvent::eValueChanged);
    Choose(menu->GetItem(11)); // wait for MIDI
    EXPECT_EQ(StoredText(OptionKeys::kOptionKeyRecordingWaitsForMIDI), "True");
    Block();
    EXPECT_TRUE(m_recorder.Of(MT::e_setRecWaitsForMIDI).empty());
    EXPECT_FALSE(m_torva->GetTimeInfo()->DoesRecordingWaitForMIDI()) << "the audio side kept its value";
    ASSERT_EQ(m_recorder.Of(MT::e_setMetronomeLevel).size(), 1u);
    EXPECT_FLOAT_EQ(m_torva->GetMetronome().GetGain(), 0.4f);
    for (VObjectRef<VMessaging::Message>& message : held) m_port->DisposeOfMessage(message);
}

TEST_F(OptionsMenu, TheVolumeSliderPostsResetsOnADoubleClickAndFollowsTheLevelWhileOpen)
{
    VObjectRef<CtrlOptionMenu> menu = ClickOptions();
    ASSERT_TRUE(menu);
    VCtrl::CtrlSlider* slider = VolumeSlider(*menu);
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->FloatValue(), m_torva->GetMetronome().GetGain());
    EXPECT_FLOAT_EQ(slider->GetTrackInset(), 0.3f);
    EXPECT_EQ(slider->GetStyle().get(), VCtrl::CtrlStyle::FindStyleWithName(SString("SliderStyle")).get());

    // A click on the slider's track: the value goes out and is applied.
    RootDriver drive(Root());
    const VCtrl::TRect<int> track = slider->AbsRect();
    drive.Click({track.x + track.width / 4, track.y + track.height / 2});
    Block();
    ASSERT_FALSE(m_recorder.Of(MT::e_setMetronomeLevel).empty());
    EXPECT_FLOAT_EQ(m_recorder.Of(MT::e_setMetronomeLevel).back().values[0].ValueAsFloat(), slider->FloatValue());
    EXPECT_FLOAT_EQ(m_torva->GetMetronome().GetGain(), slider->FloatValue());
    ASSERT_TRUE(OpenMenu()) << "a value row never closes the menu";

    // A double click resets to 0 dB whatever the option says, with one
    // message of its own and no change notice of the slider.
    for (bool resets : {true, false})
    {
        SCOPED_TRACE(resets);
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), resets);
        slider->SetValue(0.2f);
        Settle();
        slider->OnMouseLButtonDblClick({track.width / 2, track.height / 2}, 0);
        EXPECT_FLOAT_EQ(slider->FloatValue(), HeaderBar::kUnityGain);
        Block();
        const std::vector<TorvaTest::PostedMessage> posted = m_recorder.Of(MT::e_setMetronomeLevel);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_FLOAT_EQ(posted[0].values[0].ValueAsFloat(), HeaderBar::kUnityGain);
        EXPECT_EQ(posted[0].values[1].ValueAsInt(), 0);
        EXPECT_EQ(posted[0].values[2].ValueAsInt(), 0);
        EXPECT_FLOAT_EQ(m_torva->GetMetronome().GetGain(), HeaderBar::kUnityGain);
    }

    // The audio side's level notice moves the open slider...
    m_port->PostGlobalMessageToSynth(MT::e_setMetronomeLevel, {VValue(0.25f)});
    Block();
    m_torva->RunEditorTick();
    EXPECT_FLOAT_EQ(slider->FloatValue(), 0.25f);
    // ...and a closed menu's slider no more.
    VObjectRef<VCtrl::CtrlSlider> closed(slider);
    menu->Disappear();
    m_port->PostGlobalMessageToSynth(MT::e_setMetronomeLevel, {VValue(0.6f)});
    Block();
    m_torva->RunEditorTick();
    EXPECT_FLOAT_EQ(closed->FloatValue(), 0.25f);
    EXPECT_FLOAT_EQ(m_torva->GetMetronome().GetGain(), 0.6f);
}

TEST_F(OptionsMenu, TheOutputSubMenuNamesThirtyTwoLocationsAndChecksTheMetronomes)
{
    std::vector<std::string> expected{"Master"};
    for (int n = 1; n <= 31; ++n) expected.push_back("Sub output " + std::to_string(n));
    const auto checkedRows = [](const CtrlOptionMenu& sub) {
        std::vector<size_t> rows;
        for (size_t i = 0; i < sub.Count(); ++i)
            if (auto* check = dynamic_cast<VCtrl::CtrlOptionMenuCheckItem*>(sub.GetItem(i)); check && check->IsChecked())
                rows.push_back(i);
        return rows;
    };
    m_torva->GetMetronome().SetOutputLocation(AudioOutputs::kMaster);
    VObjectRef<CtrlOptionMenu> menu = ClickOptions();
    ASSERT_TRUE(menu);
    CtrlOptionMenu* sub = menu->GetItem(14)->GetSubMenu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(Titles(*sub), expected);
    EXPECT_EQ(Kinds(*sub), std::string(32, 'c').replace(0, 1, "C"));
    EXPECT_EQ(checkedRows(*sub), std::vector<size_t>{0});

    Choose(sub->GetItem(4)); // "Sub output 4", location 5
    Block();
    ASSERT_EQ(m_recorder.Of(MT::e_setMetronomeOutputLocation).size(), 1u);
    EXPECT_EQ(m_recorder.Of(MT::e_setMetronomeOutputLocation)[0].values[0].ValueAsInt(), 5);
    EXPECT_EQ(m_torva->GetMetronome().GetOutputLocation(), AudioOutputs::kSubOutput1 + 3);
    menu = ClickOptions();
    ASSERT_TRUE(menu);
    EXPECT_EQ(checkedRows(*menu->GetItem(14)->GetSubMenu()), std::vector<size_t>{4});
}

TEST_F(OptionsMenu, OptionsMenuGolden)
{
    ASSERT_TRUE(ClickOptions());
    VObjectRef<VCtrl::VImage> picture = TorvaTest::DrawRoot(Root(), 1400, 380);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR, "options-menu.png"));
}

} // namespace
