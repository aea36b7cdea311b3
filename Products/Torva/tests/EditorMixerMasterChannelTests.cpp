// The master strip on the real instrument: the gain and transpose it posts,
// the pitch texts both ways, its own undo entries and their redo, the pitch
// reset and menu, the refresh from notices, the master lights, its meter on
// its own timer, selection, layouts and MIDI learn.

#include "MixerBench.h"

#include "Binding.h"
#include "BindingMap.h"
#include "CStaticTimer.h"
#include "CToolTipProviderRequest.h"
#include "CtrlKnob.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlSlider.h"
#include "CtrlStyle.h"
#include "Effect.h"
#include "EditorMixerMasterChannel.h"
#include "FieldDriver.h"
#include "GoldenImage.h"
#include "Layer.h"
#include "MasterChannel.h"
#include "PitchToolTipProviders.h"
#include "RootControl.h"
#include "SkinLint.h"
#include "ToolTipProviders.h"
#include "Torva2_EditBox.h"
#include "UndoManager.h"
#include "UndoObject.h"
#include "VoicePlaybackTestSupport.h"

#include <X11/keysym.h>

#include <cmath>
#include <filesystem>

// Reaches the strip class's static layout table, which every strip shares and which therefore
// outlives a single test. Clearing it forces the next strip that is made to fill it again.
struct EditorMixerMasterChannelTestAccess
{
    static void ResetLayouts() { EditorMixerMasterChannel::ms_channelSizes.clear(); }
};

namespace TorvaTest {
namespace {

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
namespace MT = MessageType;
using MasterStrip = EditorMixerMasterChannel;

// Needs no editor, so it is a plain TEST. Each of the three skins is checked against the same
// eleven name and class pairs, and each problem becomes its own failure, so one run lists them all
// instead of stopping at the first.
TEST(MasterStripSkins, EveryLayoutSkinHoldsTheControlsTheStripLooksUp)
{
    const std::vector<SkinLint::Connection> connections = {
        {"VUMeter", "CtrlMultiChannelDBMeter"}, {"NameLabel", "CtrlTextBox"}, {"GainSlider", "CtrlSlider"},
        {"Pitch", "CtrlKnob"},                  {"PitchSection", "CtrlPanel"}, {"FxIndi0", "CtrlButton"},
        {"FxIndi1", "CtrlButton"},              {"FxIndi2", "CtrlButton"},    {"FxIndi3", "CtrlButton"},
        {"FxIndi4", "CtrlButton"},              {"FxIndi5", "CtrlButton"}};
    for (const char* file : {"Products/Torva/Resources/Mixer/MasterChannel.skin",
                             "Products/Torva/Resources/Mixer/MasterChannelMid.skin",
                             "Products/Torva/Resources/Mixer/MasterChannelLarge.skin"})
        for (const std::string& problem : SkinLint::CheckEntry(SkinLint::Entry{file, connections}, TORVA_SOURCE_ROOT))
            ADD_FAILURE() << problem;
}

class MasterStripTest : public MixerBench
{
protected:
    void SetUp() override
    {
        // Clears what an earlier test may have left, so that the editor opens on an empty table.
        // The second clearing below gives the test itself an empty one.
        EditorMixerMasterChannelTestAccess::ResetLayouts();
        MixerBench::SetUp();
        // The shell's mixer page built its strips when the editor opened.
        EditorMixerMasterChannelTestAccess::ResetLayouts();
    }
    // The order matters: strips leave their parents while the bench's root still exists, then the
    // fixture drops its references, and only then is the bench torn down. A strip that a test
    // already detached has no parent and is only released.
    void TearDown() override
    {
        for (auto& strip : m_masters)
            if (strip && strip->GetParent()) strip->GetParent()->RemoveChild(strip.get());
        m_masters.clear();
        MixerBench::TearDown();
        EditorMixerMasterChannelTestAccess::ResetLayouts();
    }
    // Passes each message on to the strips a test made, after the bench has handled it, so that
    // they see the same notices as the bench. Entries can be null, hence the check.
    void HandleMessage(VMessaging::Message* message) override
    {
        MixerBench::HandleMessage(message);
        for (auto& strip : m_masters)
            if (strip) strip->HandleMessage(message);
    }

    // The strip as the page makes it, on the root at (x, 60); the value
    // events of both controls are recorded with their user values.
    MasterStrip* MakeStrip(int height = 260, int x = 40)
    {
        auto strip = VFoundation::MakeRef<MasterStrip>();
        // The delegate is set before the strip joins the root and gets its size, so the strip has
        // its instrument before anything can be drawn, clicked or posted.
        strip->SetDelegate(m_torva);
        Root().AddChild(strip.get());
        // The high z-order with the re-sort puts the strip over the editor's own children at these
        // coordinates, where the mouse driver will click.
        strip->SetZOrder(30000);
        Root().SortChildrenByZOrder(false);
        // The size comes last because the height picks the layout: the default of 260 gives layout
        // 0, and 300 would give layout 1.
        strip->SetRect(x, 60, 84, height);
        // SetListener replaces the listener that is there, so the strip's own one is captured
        // first, while the lambda is being built, and called after the event is recorded. Without
        // that call the strip would no longer react to its controls.
        for (Ctrl* control : {static_cast<Ctrl*>(strip->GetGainSlider()), static_cast<Ctrl*>(strip->GetPitchKnob())})
            control->SetListener(CtrlEvent::eValueChanged,
                                 [this, control, own = control->GetListenerForEvent(CtrlEvent::eValueChanged)](
                                     const CtrlEvent& e) {
                                     m_events.push_back({control, e.GetUserValue().ValueAsInt()});
                                     if (own) own(e);
                                 });
        // This reference keeps the strip alive when a test moves it between parents. The raw
        // pointer returned is good for as long as the entry stays in m_masters.
        m_masters.push_back(strip);
        return strip.get();
    }
    MasterChannel& Master() { return *m_torva->GetMasterChannel(); }
    std::vector<PostedMessage> Posted(uint32_t type) const { return m_recorder.Of(type); }
    // Posts a global message, one without indices, and settles so that its effects can be checked
    // on return. A failing ASSERT here leaves only this helper, not the calling test.
    void Send(uint32_t type, float value)
    {
        ASSERT_TRUE(m_port->PostGlobalMessageToSynth(type, {SValue(value)}));
        Settle();
    }
    // The cast is unchecked: it relies on the root's field editor using a Torva2_TextField as its
    // platform field.
    VCtrl::Torva2_TextField& Field()
    {
        return *static_cast<VCtrl::Torva2_TextField*>(Root().GetFieldEditor()->GetPlatformField());
    }
    // Calls the strip's handler directly with a message built here, so the effect is there on
    // return, with no posting and no Settle. Without values it makes a bare notice such as
    // e_updateAll, for which the strip has to read the master itself.
    void Hand(MasterStrip* strip, uint32_t type, std::vector<SValue> values = {})
    {
        VObjectRef<Message> message = VFoundation::MakeRef<Message>();
        message->SetMessageType(type);
        for (size_t i = 0; i < values.size(); ++i) message->SetMessageValue(static_cast<unsigned>(i), values[i]);
        strip->HandleMessage(message.get());
    }
    // The recorded control pointers are only compared, never followed, so an entry for a control
    // that is gone does no harm.
    size_t EventsOf(const Ctrl* control) const
    {
        return static_cast<size_t>(std::count_if(m_events.begin(), m_events.end(), [control](const auto& e) { return e.first == control; }));
    }
    // The pitch entry typed into through the knob's menu.
    void TypePitch(MasterStrip* strip, const std::string& text)
    {
        // The right click opens the knob's menu and Edit shows the text field. Callers have to
        // look for failures themselves, since an ASSERT in here does not end their test.
        Drive().RightClick(RootDriver::CentreOf(*strip->GetPitchKnob()));
        VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
        ASSERT_TRUE(menu);
        VCtrl::Torva2_TextField& field = Field();
        Choose(ItemNamed(*menu, "Edit"));
        ASSERT_FALSE(field.IsHidden());
        VCtrl::TestSupport::FieldDriver keys(field);
        // Selects the whole text that the field opened with, so that typing replaces it instead of
        // adding to it. With an empty text nothing is typed and the old text stays selected.
        keys.Tap(XK_a, CtrlEvent::kCommand, "a");
        if (!text.empty()) keys.Type(text.c_str());
        // Return commits the entry, and the field hiding itself is the sign that editing has
        // ended.
        keys.Tap(XK_Return, 0, "\r");
        ASSERT_TRUE(field.IsHidden());
    }

    std::vector<VObjectRef<MasterStrip>> m_masters;
    // One pair per value-changed event, in order of arrival: the control and the event's user
    // value. Tests clear it before the action they measure.
    std::vector<std::pair<const Ctrl*, int>> m_events;
};

// --- class and connection ----------------------------------------------------------

TEST_F(MasterStripTest, NewMakesACompleteStripAndTheStartupTableNamesIt)
{
    VObjectRef<VFoundation::VObject> made = MasterStrip::New();
    // New returns the base type, so the cast also proves that the object made is really a master
    // strip.
    auto* strip = dynamic_cast<MasterStrip*>(made.get());
    ASSERT_NE(strip, nullptr);
    EXPECT_STREQ(MasterStrip::TheClass()->Parent()->Name(), "CtrlPanel");
    EXPECT_EQ(VFoundation::VClass::ClassForClassName("EditorMixerMasterChannel"), MasterStrip::TheClass());
    EXPECT_EQ(strip->GetDivider(), 1) << "the meter runs on every user-interface tick";
    ASSERT_NE(strip->GetGainSlider(), nullptr);
    ASSERT_NE(strip->GetMeter(), nullptr);
    ASSERT_NE(strip->GetPitchKnob(), nullptr);
    EXPECT_STREQ(strip->GetPitchKnob()->GetParent()->GetName().CString(), "PitchSection");
    // The six effect lights only show state; being disabled, they take no clicks.
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_NE(strip->GetEffectIndicator(i), nullptr);
        EXPECT_FALSE(strip->GetEffectIndicator(i)->IsEnabled());
    }
    EXPECT_NE(dynamic_cast<VCtrl::ToolTipDB15Provider*>(strip->GetGainSlider()->GetToolTipProvider()), nullptr);
    // SetUp emptied the table, so these three entries come from making the strip just above.
    EXPECT_EQ(MasterStrip::GetChannelSizes().size(), 3u);

    MasterStrip* shown = MakeStrip();
    // The knob's 0 to 1 range covers 24 semitones around the centre: 0.625 * 24 - 12 = 3, which is
    // the +3 in the tooltip below.
    Send(MT::e_setMasterChannelTune, 0.625f);
    // A null message has to be ignored; the checks that follow show the strip still working after
    // it.
    shown->HandleMessage(nullptr);
    VFoundation::VString text;
    VCtrl::TRect<int> rect;
    unsigned position = 0;
    const VCtrl::CToolTipProviderRequest request(VObjectRef<Ctrl>(shown->GetPitchKnob()), {}, 0, 0);
    // Calls the knob's tooltip function directly, without hovering, so no tooltip delay plays a
    // part in the result.
    shown->GetPitchKnob()->GetToolTipFunction()(&request, text, rect, position);
    EXPECT_EQ(text.StdString(), "Pitch: +3 semitones");
}

// --- drags --------------------------------------------------------------------------

TEST_F(MasterStripTest, GainAndPitchDragsPostTheirFormsAndTheMasterFollows)
{
    MasterStrip* strip = MakeStrip();
    // Drops the messages from setting up, so that what is found below comes from the two drags.
    m_recorder.seen.clear();
    const VCtrl::TPoint<int> gain = RootDriver::CentreOf(*strip->GetGainSlider());
    Drive().Drag(gain, {gain.x, gain.y - 30});
    const VCtrl::TPoint<int> pitch = RootDriver::CentreOf(*strip->GetPitchKnob());
    Drive().Drag(pitch, {pitch.x, pitch.y - 25});
    Settle();
    const std::vector<PostedMessage> gains = Posted(MT::e_setMasterChannelGain);
    const std::vector<PostedMessage> tunes = Posted(MT::e_setMasterChannelTune);
    ASSERT_FALSE(gains.empty());
    ASSERT_FALSE(tunes.empty());
    // An index of -1 means the index is unused. The master is a single channel, so its messages
    // must not name a pad or a slot.
    for (const std::vector<PostedMessage>* posts : {&gains, &tunes})
        for (const PostedMessage& m : *posts)
            for (int32_t index : m.indices) EXPECT_EQ(index, -1) << "no indices";
    // A drag may post many values on its way, so only the last one is compared with where the
    // control ended.
    EXPECT_FLOAT_EQ(gains.back().values[0].ValueAsFloat(), strip->GetGainSlider()->FloatValue());
    EXPECT_FLOAT_EQ(tunes.back().values[0].ValueAsFloat(), strip->GetPitchKnob()->FloatValue());
    // Guards against a drag that missed the knob: knob and master would then agree at the centre
    // without anything having moved.
    EXPECT_NE(strip->GetPitchKnob()->FloatValue(), 0.5f);
    EXPECT_FLOAT_EQ(Master().GetGain(), strip->GetGainSlider()->FloatValue());
    EXPECT_FLOAT_EQ(Master().GetPitch(), strip->GetPitchKnob()->FloatValue());
}

// --- pitch texts ----------------------------------------------------------------------

TEST_F(MasterStripTest, TypedPitchTextsAreClampedSemitonesEachPosted)
{
    MasterStrip* strip = MakeStrip();
    struct Row
    {
        const char* typed;
        float value;
    };
    // The value is (semitones + 12) / 24 after clamping to -12..12: "+7" gives 19/24, "20" is cut
    // to 12 and gives 1, and "-3.5 st" ignores the unit and gives 8.5/24. Text without a usable
    // number counts as 0 semitones, the centre. "0x7" is not read as hexadecimal, and "inf" goes
    // to the centre rather than to the upper limit.
    const Row rows[] = {{"+7", 19.0f / 24.0f}, {"7", 19.0f / 24.0f}, {"20", 1.0f},  {"-30", 0.0f},
                        {"nothing", 0.5f},     {" ", 0.5f},          {"-3.5 st", 8.5f / 24.0f},
                        {"0x7", 0.5f},         {"inf", 0.5f},       {"12", 1.0f}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.typed);
        // No row expects 0.25, so an entry that changed nothing would fail on every row.
        strip->GetPitchKnob()->SetValue(0.25f);
        m_recorder.seen.clear();
        m_events.clear();
        TypePitch(strip, row.typed);
        Settle();
        EXPECT_FLOAT_EQ(strip->GetPitchKnob()->FloatValue(), row.value);
        // Exactly one post and one event per entry. A reset, by contrast, posts without any event.
        ASSERT_EQ(Posted(MT::e_setMasterChannelTune).size(), 1u);
        EXPECT_FLOAT_EQ(Posted(MT::e_setMasterChannelTune)[0].values[0].ValueAsFloat(), row.value);
        ASSERT_EQ(m_events.size(), 1u);
        EXPECT_EQ(m_events[0].second, 666);
        EXPECT_FLOAT_EQ(Master().GetPitch(), row.value);
    }
    struct Text
    {
        float value;
        const char* text;
    };
    // The text is value * 24 - 12 rounded to the nearest whole number and always signed: 0.52 is
    // 0.48 semitones and reads "+0", while 0.54 is 0.96 and reads "+1". Cutting off the fraction
    // would turn the 0.54 and 0.46 rows into zero.
    for (const Text& t : {Text{0.0f, "-12"}, Text{1.0f, "+12"}, Text{0.5f, "+0"}, Text{0.52f, "+0"},
                          Text{0.54f, "+1"}, Text{0.46f, "-1"}, Text{0.625f, "+3"}})
        EXPECT_EQ(MasterStrip::PitchToText(t.value).StdString(), t.text) << t.value;
}

// --- undo ---------------------------------------------------------------------------

struct UndoCase
{
    // Does double duty: it selects the pitch or the gain branch in the test body and becomes the
    // suffix of the test's name, so it must be a valid identifier.
    const char* control;
    const char* pressDescription; // empty: the built description of the value before
    // The redo description is this prefix followed by the formatted value after the drag, which is
    // known only when the test runs.
    const char* redoPrefix;
};

// GoogleTest finds this overload by the argument's type and prints the control's name in place of
// the raw bytes of the struct.
void PrintTo(const UndoCase& c, std::ostream* os)
{
    *os << c.control;
}

class MasterStripUndoTest : public MasterStripTest, public ::testing::WithParamInterface<UndoCase>
{
};

TEST_P(MasterStripUndoTest, ThePressRecordsTheValueBeforeAndRedoFollowsTheModel)
{
    const UndoCase& c = GetParam();
    const bool pitch = std::string(c.control) == "Pitch";
    MasterStrip* strip = MakeStrip();
    // Starts away from the centre, so that the value before is not mistaken for a default. For
    // gain, 2 * 0.65^3 = 0.549, which is -5.20 dB, the figure in the expected description.
    Send(pitch ? MT::e_setMasterChannelTune : MT::e_setMasterChannelGain, pitch ? 0.625f : 0.65f);
    Ctrl* control = pitch ? static_cast<Ctrl*>(strip->GetPitchKnob()) : static_cast<Ctrl*>(strip->GetGainSlider());
    const uint32_t type = pitch ? MT::e_setMasterChannelTune : MT::e_setMasterChannelGain;
    auto model = [this, pitch] { return pitch ? Master().GetPitch() : Master().GetGain(); };
    const float before = model();
    // The strip must already show the model's value, because the undo entry made at the press
    // records the value before the drag.
    ASSERT_FLOAT_EQ(control->FloatValue(), before);
    const int undos = UndoCount();
    const VCtrl::TPoint<int> from = RootDriver::CentreOf(*control);
    Drive().Drag(from, {from.x, from.y - 30});
    Settle();
    const float after = model();
    ASSERT_NE(after, before);
    // However many values the drag posts, the whole gesture leaves one entry, taken at the press.
    ASSERT_EQ(UndoCount(), undos + 1) << ::testing::PrintToString(UndoDescriptions());
    EXPECT_EQ(UndoTop(), c.pressDescription);
    VObjectRef<UndoObject> entry;
    m_torva->GetUndoManager()->Peek(entry);
    ASSERT_TRUE(entry && entry->GetMessage());
    // The entry carries a ready message of the same type as the drag's, holding the value before,
    // so undoing amounts to sending it again.
    EXPECT_EQ(entry->GetMessage()->GetMessageType(), type);
    EXPECT_EQ(entry->GetMessage()->GetMessageIndex(0), -1);
    EXPECT_FLOAT_EQ(entry->GetMessage()->GetMessageValue(0).ValueAsFloat(), before);

    m_recorder.seen.clear();
    Undo();
    EXPECT_FLOAT_EQ(model(), before);
    ASSERT_FALSE(Posted(type).empty());
    EXPECT_FLOAT_EQ(Posted(type).back().values[0].ValueAsFloat(), before);
    ASSERT_EQ(m_torva->GetUndoManager()->GetNumRedoSteps(), 1);
    VFoundation::VString text;
    // Builds the expected text with the same providers from the value the drag reached. Gain goes
    // through the fader's law first, 2 * v^3, since the provider takes a linear factor.
    if (pitch)
        ToolTipCoarsePitchProvider::GetToolTipText(VFoundation::VString(), after, VFoundation::VString(SString("st")), text);
    else
        VCtrl::ToolTipDBUnityProvider::GetToolTipText(VFoundation::VString(), 2.0f * after * after * after, text);
    EXPECT_EQ(m_torva->GetUndoManager()->GetRedoDescription(0).StdString(), std::string(c.redoPrefix) + text.StdString());
    Redo();
    EXPECT_FLOAT_EQ(model(), after);
}

INSTANTIATE_TEST_SUITE_P(GainAndPitch, MasterStripUndoTest,
                         ::testing::Values(UndoCase{"Gain", "Master channel gain to -5.20dB", "Master channel gain to "},
                                           UndoCase{"Pitch", "Master channel pitch", "Master channel pitch to "}),
                         [](const auto& info) { return std::string(info.param.control); });

TEST_F(MasterStripTest, TheGainTextReadsTheFadersLawAndAnEntryOutlivingItsStripIsSafe)
{
    MasterStrip* strip = MakeStrip();
    // Full gain is 2 * 1^3 = 2, or 6.02 dB. A pitch of 0 is the lower end, -12 semitones.
    VObjectRef<UndoObject> top = strip->GetUndoObject(strip->GetGainSlider(), 1.0f);
    ASSERT_TRUE(top);
    EXPECT_EQ(top->GetDescription().StdString(), "Master channel gain to 6.02dB");
    EXPECT_EQ(strip->GetUndoObject(strip->GetPitchKnob(), 0.0f)->GetDescription().StdString(),
              "Master channel pitch to -12.00st");
    // The meter is not something the user sets, so asking for its undo entry yields null.
    EXPECT_FALSE(strip->GetUndoObject(strip->GetMeter(), 0.5f));

    const VCtrl::TPoint<int> from = RootDriver::CentreOf(*strip->GetPitchKnob());
    Drive().Drag(from, {from.x, from.y - 30});
    Settle();
    ASSERT_EQ(UndoTop(), "Master channel pitch");
    // Taking the strip off the root and clearing m_masters drops the references held by the tree
    // and the fixture before the undo runs. The entry must still restore the master's pitch
    // without the strip, but then no redo step is made.
    Root().RemoveChild(strip);
    m_masters.clear();
    Undo();
    EXPECT_FLOAT_EQ(Master().GetPitch(), 0.5f);
    EXPECT_EQ(m_torva->GetUndoManager()->GetNumRedoSteps(), 0);
}

// --- reset ---------------------------------------------------------------------------

TEST_F(MasterStripTest, ResetByDoubleClickAndMenuPostsTheCentreOnceWithoutAnEvent)
{
    MasterStrip* strip = MakeStrip();
    for (const bool byMenu : {false, true})
    {
        SCOPED_TRACE(byMenu ? "menu" : "double click");
        // Each round starts off the centre, so the reset has something to change; the first round
        // ended at the centre.
        Send(MT::e_setMasterChannelTune, 0.8f);
        ASSERT_FLOAT_EQ(strip->GetPitchKnob()->FloatValue(), 0.8f);
        const int undos = UndoCount();
        m_recorder.seen.clear();
        m_events.clear();
        if (byMenu)
        {
            Drive().RightClick(RootDriver::CentreOf(*strip->GetPitchKnob()));
            VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
            ASSERT_TRUE(menu);
            EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Reset", "Edit"}));
            for (const MenuRow& row : Rows(*menu))
            {
                EXPECT_TRUE(row.enabled);
                EXPECT_FALSE(row.image);
            }
            Choose(ItemNamed(*menu, "Reset"));
        }
        else
            Drive().DoubleClick(RootDriver::CentreOf(*strip->GetPitchKnob()));
        Settle();
        EXPECT_FLOAT_EQ(strip->GetPitchKnob()->FloatValue(), 0.5f);
        const std::vector<PostedMessage> posts = Posted(MT::e_setMasterChannelTune);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_FLOAT_EQ(posts[0].values[0].ValueAsFloat(), 0.5f);
        EXPECT_EQ(EventsOf(strip->GetPitchKnob()), 0u) << "no value-changed event";
        // The double click's first press counts as the start of a drag and records an entry like
        // any other press. The menu never presses the knob with the left button, so it adds none.
        EXPECT_EQ(UndoCount(), undos + (byMenu ? 0 : 1)) << "only the press before the double click records";
        EXPECT_FLOAT_EQ(Master().GetPitch(), 0.5f);
    }
    // The gain slider has no menu and no double-click action.
    Drive().RightClick(RootDriver::CentreOf(*strip->GetGainSlider()));
    EXPECT_FALSE(OpenMenu());
}

// --- notices and lights ------------------------------------------------------------------

TEST_F(MasterStripTest, NoticesSetTheControlsUnlessDraggedAndPostNothingBack)
{
    MasterStrip* strip = MakeStrip();
    m_recorder.seen.clear();
    Hand(strip, MT::e_updateMasterGain, {SValue(0.3f)});
    Hand(strip, MT::e_updateMasterPitch, {SValue(0.75f)});
    EXPECT_FLOAT_EQ(strip->GetGainSlider()->FloatValue(), 0.3f);
    EXPECT_FLOAT_EQ(strip->GetPitchKnob()->FloatValue(), 0.75f);
    // Changes the master directly, with no notice, so the strip can only learn the new values from
    // the bare e_updateAll below.
    Master().SetGain(0.6f);
    Master().SetPitch(0.25f);
    Hand(strip, MT::e_updateAll);
    EXPECT_FLOAT_EQ(strip->GetGainSlider()->FloatValue(), 0.6f);
    EXPECT_FLOAT_EQ(strip->GetPitchKnob()->FloatValue(), 0.25f);
    Settle();
    // Setting a control because of a notice must not post the value again, or every change to the
    // master would be echoed back to it.
    EXPECT_TRUE(Posted(MT::e_setMasterChannelGain).empty());
    EXPECT_TRUE(Posted(MT::e_setMasterChannelTune).empty());

    const VCtrl::TPoint<int> at = RootDriver::CentreOf(*strip->GetGainSlider());
    // Press and move without release keep the slider modal, the state in which it must hold the
    // user's value against both the gain notice and the full update.
    Drive().Press(at);
    Drive().Move({at.x, at.y - 10});
    ASSERT_TRUE(strip->GetGainSlider()->IsModal());
    const float dragged = strip->GetGainSlider()->FloatValue();
    Hand(strip, MT::e_updateMasterGain, {SValue(0.1f)});
    Hand(strip, MT::e_updateAll);
    EXPECT_FLOAT_EQ(strip->GetGainSlider()->FloatValue(), dragged);
    // Ends the drag, so that the slider is not left modal for the tear-down.
    Drive().Release({at.x, at.y - 10});
}

TEST_F(MasterStripTest, ChainNoticesRelightFromTheMasterChain)
{
    MasterStrip* strip = MakeStrip();
    auto made = VFoundation::MakeRef<Effect>(m_torva->GetSongInfo());
    made->SetEffect(Effect::kDelay, m_torva->GetSongInfo(), true);
    // Puts the delay in slot 3 of the master's chain, so light 3 alone must come on.
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setEffect, -3, -1, -1, -1, -1, -1, SValue(3), SValue(made.get()), {}));
    Settle();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(strip->GetEffectIndicator(i)->BoolValue(), i == 3) << i;
    // Turns on a light that the chain does not back. A gain notice must leave it alone, while a
    // chain notice reads the chain again and puts it out.
    strip->GetEffectIndicator(0)->SetValue(true);
    Hand(strip, MT::e_updateMasterGain, {SValue(0.3f)});
    EXPECT_TRUE(strip->GetEffectIndicator(0)->BoolValue()) << "other notices leave the lights";
    Hand(strip, MT::e_updateEffectChain);
    EXPECT_FALSE(strip->GetEffectIndicator(0)->BoolValue());
}

// --- meter ---------------------------------------------------------------------------

// The peak hold counts updates: one timer pass, one update, so the hold
// falls by one per pass while shown and stands still while hidden.
TEST_F(MasterStripTest, TheMeterTakesOneUpdatePerTickWhileShownAndRealLevels)
{
    MasterStrip* strip = MakeStrip();
    // A loud block from real audio: noise on pad 0, played through the host.
    std::vector<float> frames(4410);
    uint32_t seed = 3;
    for (float& f : frames)
    {
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits divided by 2^24 give a value from 0 up to but not including 1, so the
        // samples lie in [-0.5, 0.5). The fixed seed makes the same noise on every run.
        f = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    const std::string path = VoicePlaybackTest::MakeFloatWav("master-noise.wav", frames, 1, 44100);
    VObjectRef<AudioFile> file = m_torva->GetAudioFileManager()->LoadSample(SString(path.c_str()), true, false);
    ASSERT_TRUE(file && file->HasAudioBuffer());
    auto layer = VFoundation::MakeRef<Layer>(0, 0, 0, static_cast<ILayerSerializationDelegate*>(m_torva),
                                             m_torva->GetSongInfo());
    layer->SetAudioFile(file, true);
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setLayer, 0, 0, 0, -1, -1, -1, SValue(layer.get()), {}, {}));
    Settle();
    m_host.ClearEvents();
    // Note on, first MIDI channel, key 36, full velocity: this is what plays the layer set above.
    m_host.AddMidiEvent(0, 0x90, 36, 127);
    m_host.SendEvents();
    m_host.ProcessReplacing(512);
    VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    ASSERT_EQ(strip->GetMeter()->GetChannels().size(), 2u);
    EXPECT_GT(strip->GetMeter()->GetChannels()[0].envelope, 0.01f) << "the noise reached the meter";
    const int held = strip->GetMeter()->GetChannels()[0].holdCount;
    // The hold has to outlast the three passes counted below; if it ran out on the way, the
    // countdown could not be read.
    ASSERT_GT(held, 5);
    // Silence from here on (the noise ends within a tenth of a second): the
    // hold counts down one per pass.
    m_host.ClearEvents();
    m_host.SendEvents();
    // 40 blocks of 512 are 20480 frames, well past the 4410 of the sample. No timer pass runs in
    // this loop, so the hold count stays at held meanwhile.
    for (int b = 0; b < 40; ++b) m_host.ProcessReplacing(512);
    // Starting at 1 makes the check below fail if the call writes nothing.
    float left = 1.0f;
    float right = 1.0f;
    m_torva->GetMasterChannelOutputLevels(left, right);
    ASSERT_LT(left, 1e-4f);
    for (int pass = 1; pass <= 3; ++pass)
    {
        VCtrl::CStaticTimer::Get()->ProcessCallbackList();
        EXPECT_EQ(strip->GetMeter()->GetChannels()[0].holdCount, held - pass) << "pass " << pass;
    }
    strip->SetVisible(false);
    for (int pass = 0; pass < 3; ++pass) VCtrl::CStaticTimer::Get()->ProcessCallbackList();
    EXPECT_EQ(strip->GetMeter()->GetChannels()[0].holdCount, held - 3) << "none while hidden";
    strip->SetVisible(true);
}

// --- selection and layouts ---------------------------------------------------------------

TEST_F(MasterStripTest, SelectionRestylesTheLabelOnlyOnAChange)
{
    MasterStrip* strip = MakeStrip();
    Ctrl* label = strip->GetChildWithName(SString("NameLabel"), true);
    ASSERT_NE(label, nullptr);
    strip->SetSelected(true);
    EXPECT_EQ(label->GetAssignedStyle(), VCtrl::CtrlStyle::FindStyleWithName(SString("MixerChannelEditTitleSelectedStyle")));
    // Plants a style that selection never sets. If the repeated SetSelected(true) restyled the
    // label, this mark would be gone.
    label->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("TabButtonStyle")));
    strip->SetSelected(true);
    EXPECT_EQ(label->GetAssignedStyle(), VCtrl::CtrlStyle::FindStyleWithName(SString("TabButtonStyle")));
    strip->SetSelected(false);
    EXPECT_EQ(label->GetAssignedStyle(), VCtrl::CtrlStyle::FindStyleWithName(SString("MixerChannelEditTitleStyle")));
}

TEST_F(MasterStripTest, LayoutsSwitchByHeightFromTheMastersOwnTable)
{
    MasterStrip* strip = MakeStrip(260);
    const MasterStrip::Layouts& table = MasterStrip::GetChannelSizes();
    ASSERT_EQ(table.size(), 3u);
    // The master strip has its own table; filling it must not put anything into
    // EditorMixerChannel's.
    EXPECT_TRUE(EditorMixerChannel::GetChannelSizes().empty());
    for (const auto& entry : table)
    {
        ASSERT_EQ(entry.second.size(), 4u);
        // The order is part of the contract here: the checks below take entry 0 as the gain slider
        // and entry 1 as the pitch knob.
        const char* names[] = {"GainSlider", "Pitch", "PitchSection", "VUMeter"};
        for (size_t i = 0; i < 4; ++i) EXPECT_EQ(entry.second[i].name.StdString(), names[i]);
    }
    // Tests both sides of each limit: up to 275 gives layout 0, up to 380 gives 1, up to 18000
    // gives 2. Anything higher gives 3, one past the last entry, so a caller must check the index
    // before using it on the table.
    for (const auto& [height, index] : std::vector<std::pair<int, unsigned long>>{
             {275, 0}, {276, 1}, {380, 1}, {381, 2}, {18000, 2}, {18001, 3}})
    {
        unsigned long got = 99;
        strip->GetSizingForVerticalHeight(height, got);
        EXPECT_EQ(got, index) << height;
    }
    // The heights go up, down and down again, so layouts are entered from larger as well as
    // smaller ones.
    for (const auto& [height, index] : std::vector<std::pair<int, unsigned long>>{{300, 1}, {600, 2}, {360, 1}, {200, 0}})
    {
        SCOPED_TRACE(height);
        strip->SetRect(40, 60, 84, height);
        EXPECT_EQ(strip->GetLayoutIndex(), index);
        EXPECT_EQ(strip->GetPitchKnob()->Width(), table[index].second[1].rect.width);
        EXPECT_EQ(strip->GetGainSlider()->Width(), table[index].second[0].rect.width);
        // The slider has to begin below the last row of the pitch section, and the next check
        // keeps its lower edge within the strip.
        EXPECT_GT(strip->GetGainSlider()->GetRect().y,
                  strip->GetPitchKnob()->GetParent()->GetRect().y + strip->GetPitchKnob()->GetParent()->Height() - 1);
        EXPECT_LE(strip->GetGainSlider()->GetRect().y + strip->GetGainSlider()->Height(), height);
    }
    // 300 and 350 both fall in layout 1. The odd rectangle set in between survives only if the
    // second resize does not lay the controls out again.
    strip->SetRect(40, 60, 84, 300);
    strip->GetPitchKnob()->SetRect(1, 1, 5, 5);
    strip->SetRect(40, 60, 84, 350);
    EXPECT_EQ(strip->GetPitchKnob()->GetRect(), VCtrl::TRect<int>(1, 1, 5, 5)) << "not laid out again in one range";
}

// --- learn --------------------------------------------------------------------------

TEST_F(MasterStripTest, BothLearnableControlsLearnSaveAndReadBackTheirBindings)
{
    MasterStrip* strip = MakeStrip();
    struct Row
    {
        Ctrl* control;
        const char* name;
        uint32_t type;
    };
    const Row rows[] = {{strip->GetGainSlider(), "Gain", MT::e_setMasterChannelGain},
                        {strip->GetPitchKnob(), "Pitch", MT::e_setMasterChannelTune}};
    EXPECT_FALSE(Root().IsLearnable(strip->GetMeter()));
    BindingMap* map = m_torva->GetBindingMap();
    // Starts with no bindings, so that each controller below must find exactly one.
    map->RemoveAllBindings();
    unsigned controller = 50;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(Root().IsLearnable(row.control));
        // Learning goes in order: switch the state on, click the control to make it the target,
        // wait for the pending binding, then send a controller to complete it. Gain gets
        // controller 50 and pitch 51.
        Root().SetMIDILearnState(true);
        Drive().ClickOn(*row.control);
        ASSERT_EQ(Root().GetLearnTarget(), row.control);
        Settle();
        ASSERT_TRUE(m_torva->HasPendingLearnBinding());
        m_host.ClearEvents();
        m_host.AddMidiEvent(0, 0xB0, static_cast<unsigned char>(controller), 64);
        m_host.SendEvents();
        Settle();
        Root().SetMIDILearnState(false);
        ASSERT_EQ(map->GetAllCCBindingsFor(0, static_cast<int>(controller)).size(), 1u);
        ++controller;
    }
    // The file goes into the home directory, so HOME must be set; a path cannot be built from a
    // null pointer.
    const std::string file = (std::filesystem::path(std::getenv("HOME")) / "master.torvabinding").string();
    // The last argument chooses the direction: false writes the file, true reads it. The map is
    // emptied in between, so the bindings found afterwards can only come from the file.
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(file.c_str()), false));
    map->RemoveAllBindings();
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(file.c_str()), true));
    // Counts from 50 again in the same row order, so each row meets the controller it learned.
    controller = 50;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const BindingMap::BindingVector found = map->GetAllCCBindingsFor(0, static_cast<int>(controller++));
        ASSERT_EQ(found.size(), 1u);
        const Binding& b = *found[0];
        EXPECT_STREQ(b.GetPath().CString(), "Master");
        EXPECT_STREQ(b.GetName().CString(), row.name);
        EXPECT_EQ(b.GetBindingType(), Binding::kContinuous);
        EXPECT_FLOAT_EQ(b.GetMin(), 0.0f);
        EXPECT_FLOAT_EQ(b.GetMax(), 1.0f);
        EXPECT_EQ(b.GetStuffer(), &Binding::StuffToValue0);
        EXPECT_FALSE(b.IsEnterTargetMode());
        ASSERT_NE(b.GetMessagePrototype(), nullptr);
        EXPECT_EQ(b.GetMessagePrototype()->GetMessageType(), row.type);
    }
    // The learned pitch: the controller's value transposes the master.
    m_recorder.seen.clear();
    m_host.ClearEvents();
    m_host.AddMidiEvent(0, 0xB0, 51, 127);
    m_host.SendEvents();
    // Settles until the pitch arrives, at most 40 times, so a binding that does nothing fails the
    // checks instead of hanging. The full controller value 127 maps to 1.0, the top of the range.
    for (int i = 0; i < 40 && std::fabs(Master().GetPitch() - 1.0f) > 1e-3f; ++i) Settle();
    ASSERT_FALSE(Posted(MT::e_setMasterChannelTune).empty());
    EXPECT_NEAR(Master().GetPitch(), 1.0f, 1e-3f);
    map->RemoveAllBindings();
}

// --- picture ------------------------------------------------------------------------

// The master strip at the small and the mid height, levels showing, pitch
// at +3; the tall one selected.
TEST_F(MasterStripTest, GoldenMasterStripAtTwoHeights)
{
    auto board = VFoundation::MakeRef<VCtrl::CtrlPanel>();
    // No border and a clear fill, so that the board adds nothing of its own to the picture.
    board->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
    board->SetStyleAttribute(VCtrl::CtrlStyle::colFill, VCtrl::SColour(0, 0, 0, 0));
    // The strips are 84 wide at x = 6 and x = 96, so the second ends at 180 and 186 leaves a
    // margin of 6. The height is 360 plus 6 above and below.
    board->SetRect(0, 0, 2 * 90 + 6, 372);
    Root().AddChild(board.get());
    // Sent before the strips exist: each new strip has to take its values from the master, which
    // the "+3" check below confirms.
    Send(MT::e_setMasterChannelTune, 0.625f);
    Send(MT::e_setMasterChannelGain, 0.65f);
    const int heights[2] = {260, 360};
    std::vector<MasterStrip*> strips;
    for (int i = 0; i < 2; ++i)
    {
        MasterStrip* strip = MakeStrip(heights[i]);
        // MakeStrip places the strip on the root, so it has to leave there before joining the
        // board. The reference in m_masters keeps it alive between the two parents.
        Root().RemoveChild(strip);
        board->AddChild(strip);
        strip->SetRect(6 + 90 * i, 6, 84, heights[i]);
        strips.push_back(strip);
    }
    strips[1]->SetSelected(true);
    // Feeds fixed levels straight to the meters, so the picture does not depend on audio or on the
    // timer. The first strip gets 0.35 and 0.3, the second 0.55 and 0.45.
    for (int tick = 0; tick < 4; ++tick)
        for (int i = 0; i < 2; ++i) strips[static_cast<size_t>(i)]->GetMeter()->Update({0.35f + 0.2f * i, 0.3f + 0.15f * i});
    EXPECT_EQ(MasterStrip::PitchToText(strips[0]->GetPitchKnob()->FloatValue()).StdString(), "+3");
    // The board is drawn anew at each scale and compared with a picture of its own, so the double
    // size is not a stretched copy of the single one.
    for (float scale : {1.0f, 2.0f})
    {
        VFoundation::VObjectRef<VCtrl::VImage> picture = DrawStrips(*board, scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR,
                                                      scale == 1.0f ? "master-strip.png" : "master-strip@2x.png"));
    }
    // The strips leave the board before it goes, so the tear-down finds them without a parent and
    // only releases them.
    for (MasterStrip* strip : strips) board->RemoveChild(strip);
    Root().RemoveChild(board.get());
}

} // namespace
} // namespace TorvaTest
