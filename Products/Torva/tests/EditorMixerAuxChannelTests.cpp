// The aux strip on the real instrument: what each control posts and what the
// audio side makes of it, its own undo entries and their redo, the output
// list and the refused feedback choice, the name, the gain's reset, typed
// entry and menu, the refresh from notices, lights, meter, selection,
// layouts, MIDI learn and two buses fed into each other.

#include "MixerBench.h"

#include "AudioOutputs.h"
#include "Binding.h"
#include "BindingMap.h"
#include "CToolTipProviderRequest.h"
#include "ConversionFunctions.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlSlider.h"
#include "CtrlStyle.h"
#include "Effect.h"
#include "EditorMixerAuxChannel.h"
#include "FieldDriver.h"
#include "GlobalAux.h"
#include "GoldenImage.h"
#include "Layer.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "RootControl.h"
#include "SkinLint.h"
#include "ToolTipProviders.h"
#include "Torva2_EditBox.h"
#include "UndoManager.h"
#include "UndoObject.h"
#include "VoicePlaybackTestSupport.h"
#include "WaveTestFiles.h"

#include <X11/keysym.h>

#include <cmath>
#include <filesystem>

// Empties the aux strips' static layout table. The table belongs to the class and not to one
// strip, so it outlives a test; after this call the next strip that loads its skin fills it again,
// which the layout test counts on when it expects exactly three entries.
struct EditorMixerAuxChannelTestAccess
{
    static void ResetLayouts() { EditorMixerAuxChannel::ms_channelSizes.clear(); }
};

namespace TorvaTest {
namespace {

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
namespace MT = MessageType;
using AuxStrip = EditorMixerAuxChannel;

// The user value the gain slider's value event carries when a double click resets it. Typed entry
// raises the same event with another value, and that difference is how the double-click test tells
// the two apart.
constexpr int kReset = 666;

TEST(AuxStripSkins, EveryLayoutSkinHoldsTheControlsTheStripLooksUp)
{
    // Pairs of control name and expected class: thirteen in all, the seven working controls and
    // six effect lights. The same list is held against the three skins, so a control renamed in
    // one layout shows up here before a strip fails to find it.
    const std::vector<SkinLint::Connection> connections = {
        {"VUMeter", "CtrlMultiChannelDBMeter"}, {"NameLabel", "CtrlTextBox"}, {"OutputCombo", "CtrlPopupButton"},
        {"GainSlider", "CtrlSlider"},           {"MuteButton", "CtrlButton"}, {"SoloButton", "CtrlButton"},
        {"PrePostButton", "CtrlButton"},        {"FxIndi0", "CtrlButton"},    {"FxIndi1", "CtrlButton"},
        {"FxIndi2", "CtrlButton"},              {"FxIndi3", "CtrlButton"},    {"FxIndi4", "CtrlButton"},
        {"FxIndi5", "CtrlButton"}};
    // Each problem becomes its own non-fatal failure, so one run reports what is wrong in all
    // three skins instead of stopping at the first.
    for (const char* file : {"Products/Torva/Resources/Mixer/AuxChannel.skin",
                             "Products/Torva/Resources/Mixer/AuxChannelMid.skin",
                             "Products/Torva/Resources/Mixer/AuxChannelLarge.skin"})
        for (const std::string& problem : SkinLint::CheckEntry(SkinLint::Entry{file, connections}, TORVA_SOURCE_ROOT))
            ADD_FAILURE() << problem;
}

// The fixture puts aux strips of its own on the root of a running editor and hands them the
// messages the bench receives. A test thus acts on a strip, calls Settle to let messages travel to
// the audio side and back, and then looks at the recorder, the GlobalAux model and the strip. It
// owns the strips through m_aux until TearDown.
class AuxStripTest : public MixerBench
{
protected:
    void SetUp() override
    {
        // Entries left in the static table by whatever ran earlier in the process are dropped
        // before the editor opens; the second reset below is for those the editor itself adds.
        EditorMixerAuxChannelTestAccess::ResetLayouts();
        MixerBench::SetUp();
        // The shell's mixer page built its strips when the editor opened.
        EditorMixerAuxChannelTestAccess::ResetLayouts();
    }
    void TearDown() override
    {
        // The double-click test turns this option off. It is written back to true here, and not at
        // that test's end, so that a failed assertion cannot carry the setting into the next test.
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), true);
        // A strip may already have left its parent, as the outliving-entry and golden tests
        // arrange, hence the check on GetParent.
        for (auto& strip : m_aux)
            if (strip && strip->GetParent()) strip->GetParent()->RemoveChild(strip.get());
        // The list is emptied before the bench closes down, so that a message arriving during the
        // teardown finds no strip in HandleMessage's loop.
        m_aux.clear();
        MixerBench::TearDown();
        EditorMixerAuxChannelTestAccess::ResetLayouts();
    }
    // The editor side's messages reach the aux strips as the page hands them on.
    void HandleMessage(VMessaging::Message* message) override
    {
        // The message goes to each strip whatever bus it names; the choice is the strip's own.
        // That is what lets the edit tests show that a notice for bus 1 leaves strips 0, 2 and 3
        // untouched.
        MixerBench::HandleMessage(message);
        for (auto& strip : m_aux)
            if (strip) strip->HandleMessage(message);
    }

    // Aux bus `bus`'s strip from the parsed skin, as the page builds it, on
    // the root at (x, 60); the gain slider's value events are recorded.
    AuxStrip* MakeStrip(int bus, int height = 260, int x = 40)
    {
        // The ID and the delegate are set before the strip joins the root, and the rectangle comes
        // last, because the height picks the layout: the default 260 falls in the small one, which
        // reaches up to 275. A bus number without a bus is allowed and gives a strip with a
        // placeholder name.
        auto strip = VFoundation::MakeRef<AuxStrip>();
        std::unique_ptr<VFoundation::SerializationNode> node = SkinNode("AuxChannel.skin");
        strip->LoadSkin(*node);
        strip->SetID(bus);
        strip->SetDelegate(m_torva);
        Root().AddChild(strip.get());
        // The root already holds the editor's own controls where the strip is placed. The high
        // z-order takes effect through the sort that follows, so that the driver's clicks land on
        // this strip.
        strip->SetZOrder(30000);
        Root().SortChildrenByZOrder(false);
        strip->SetRect(x, 60, 84, height);
        // The recorder wraps the listener the strip installed and does not drop it: the old one is
        // captured while the argument is built, before SetListener runs, and is called after the
        // value is noted. Without that call a moved fader would no longer post its gain.
        if (Ctrl* gain = strip->GetGainSlider())
            gain->SetListener(CtrlEvent::eValueChanged, [this, own = gain->GetListenerForEvent(CtrlEvent::eValueChanged)](
                                                            const CtrlEvent& e) {
                m_gainEvents.push_back(e.GetUserValue().ValueAsInt());
                if (own) own(e);
            });
        // m_aux keeps the reference; the raw pointer handed back is good for as long as the strip
        // stays in that list.
        m_aux.push_back(strip);
        return strip.get();
    }
    // Strips for buses 0 to 3 at x = 10, 100, 190 and 280. With a width of 84 they stand 6 pixels
    // apart, so a click on one cannot reach its neighbour.
    std::vector<AuxStrip*> FourStrips()
    {
        std::vector<AuxStrip*> strips;
        for (int k = 0; k < 4; ++k) strips.push_back(MakeStrip(k, 260, 10 + 90 * k));
        return strips;
    }
    // Dereferences what the instrument returns, so k must be a bus that exists. The test with
    // strip 9 therefore does not call it.
    GlobalAux& Bus(int k) { return *m_torva->GetGlobalAux(k); }
    // Changes a bus by message and not through a strip, then waits until it has been handled. The
    // bus is index 0 and the other indices stay -1. The assertion leaves just this helper, so a
    // refused message fails the test but does not stop it.
    void Send(uint32_t type, int bus, const SValue& value)
    {
        ASSERT_TRUE(m_torva->SendMessageToSynth(type, bus, -1, -1, -1, -1, -1, value, {}, {}));
        Settle();
    }
    // What the recorder has seen of one type since its list was last cleared. Tests clear
    // m_recorder.seen right before the gesture, so that the counts hold that gesture alone.
    std::vector<PostedMessage> Posted(uint32_t type) const { return m_recorder.Of(type); }
    // Raises the value event by hand after a test has set a popup, label or fader in code,
    // standing in for the user's choice. The user value is 0, which cannot be mistaken for kReset.
    static void Changed(Ctrl* control) { control->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0); }
    // The text field of the root's field editor, the one used for typed gain values. Tests tell
    // whether typed entry is open by its IsHidden. The cast is static, so it relies on the
    // platform field being of this class.
    VCtrl::Torva2_TextField& Field()
    {
        return *static_cast<VCtrl::Torva2_TextField*>(Root().GetFieldEditor()->GetPlatformField());
    }
    // The entry on top of the undo stack, left in place so that Undo can still take it. The
    // reference starts out null, so callers check it before use.
    VObjectRef<UndoObject> UndoEntry()
    {
        VObjectRef<UndoObject> entry;
        m_torva->GetUndoManager()->Peek(entry);
        return entry;
    }
    // Gives one strip a message directly, past the queue and the other strips, so the result can
    // be checked without Settle. Indices that are not passed keep the message's defaults.
    void Hand(AuxStrip* strip, uint32_t type, std::vector<int32_t> indices = {})
    {
        VObjectRef<Message> message = VFoundation::MakeRef<Message>();
        message->SetMessageType(type);
        for (size_t i = 0; i < indices.size(); ++i) message->SetMessageIndex(static_cast<unsigned>(i), indices[i]);
        strip->HandleMessage(message.get());
    }

    // The references that keep the strips alive. Clearing the list, once a strip is off its
    // parent, is how a test lets a strip go while the editor runs on.
    std::vector<VObjectRef<AuxStrip>> m_aux;
    // The user values of gain events in the order they came, from all the fixture's strips
    // together; tests clear it before the gesture they measure.
    std::vector<int> m_gainEvents;
};

// --- class and connection ----------------------------------------------------------

TEST_F(AuxStripTest, TheClassRecordIsAPanelsAndTheStartupTableNamesIt)
{
    VObjectRef<VFoundation::VObject> made = AuxStrip::New();
    ASSERT_TRUE(made);
    EXPECT_NE(dynamic_cast<AuxStrip*>(made.get()), nullptr);
    EXPECT_STREQ(AuxStrip::TheClass()->Name(), "EditorMixerAuxChannel");
    EXPECT_STREQ(AuxStrip::TheClass()->Parent()->Name(), "CtrlPanel");
    // The lookup by name must yield the very same record, not an equal one, so pointers are
    // compared.
    EXPECT_EQ(VFoundation::VClass::ClassForClassName("EditorMixerAuxChannel"), AuxStrip::TheClass());
    // Not a channel strip, so no cast by class record makes one of it.
    EXPECT_FALSE(VFoundation::VObjectRefCast<EditorMixerChannel>(made));
    EXPECT_TRUE(VFoundation::VObjectRefCast<VCtrl::CtrlPanel>(made));
}

TEST_F(AuxStripTest, ConnectsItsControlsAndTheOutputListOfLocationsOneUp)
{
    AuxStrip* strip = MakeStrip(1);
    for (Ctrl* control : {static_cast<Ctrl*>(strip->GetNameLabel()), static_cast<Ctrl*>(strip->GetGainSlider()),
                          static_cast<Ctrl*>(strip->GetMeter()), static_cast<Ctrl*>(strip->GetOutputPopup())})
        ASSERT_NE(control, nullptr);
    for (VCtrl::CtrlButton* button : {strip->GetMuteButton(), strip->GetSoloButton(), strip->GetPrePostButton()})
    {
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetToolTipProvider(), &VCtrl::SharedOnOffToolTip());
    }
    // The six lights are indices 0 to 5. Asking for index 6 gives null and does not read past the
    // end.
    for (int i = 0; i < 6; ++i)
    {
        ASSERT_NE(strip->GetEffectIndicator(i), nullptr) << i;
        EXPECT_FALSE(strip->GetEffectIndicator(i)->IsEnabled()) << "display only";
    }
    EXPECT_EQ(strip->GetEffectIndicator(6), nullptr);
    VCtrl::CtrlPopupButton* popup = strip->GetOutputPopup();
    // 37 items are Master, 32 sub outputs and 4 aux buses. An item's location is its index plus
    // one: "Master" is item 0 and location 1, "Aux 1" is item 33 and location 34.
    ASSERT_EQ(popup->GetItemCount(), 37u);
    EXPECT_EQ(popup->GetItemTitle(0).StdString(), "Master");
    EXPECT_EQ(popup->GetItemTitle(1).StdString(), "S 1");
    EXPECT_EQ(popup->GetItemTitle(32).StdString(), "S 32");
    EXPECT_EQ(popup->GetItemTitle(33).StdString(), "Aux 1");
    EXPECT_EQ(popup->GetItemTitle(36).StdString(), "Aux 4");

    // The gain's tooltip is its decibel text with the description.
    Bus(1).SetGain(0.6f);
    // The gain was set on the model directly, which tells no strip, so the refresh is asked for.
    // The tooltip then reads the slider's 0.6 as -7.29 dB.
    strip->UpdateChannel();
    VFoundation::VString text;
    VCtrl::TRect<int> rect;
    unsigned position = 0;
    const VCtrl::CToolTipProviderRequest request(VObjectRef<Ctrl>(strip->GetGainSlider()), {}, 0, 0);
    strip->GetGainSlider()->GetToolTipFunction()(&request, text, rect, position);
    EXPECT_EQ(text.StdString(), "Gain: -7.29 dB");

    // A press on the strip's own surface raises its value event, with the modifiers.
    std::vector<int> presses;
    // This takes the place of the strip's value listener. The point 3 pixels in and 30 down has to
    // stay clear of the controls, or the press would go to one of them and the list would remain
    // empty.
    strip->SetListener(CtrlEvent::eValueChanged, [&presses](const CtrlEvent& e) { presses.push_back(e.GetModifiers()); });
    Hold(CtrlEvent::kShift);
    Drive().Click({strip->GetRect().x + 3, strip->GetRect().y + 30});
    Hold(0);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_TRUE(presses[0] & CtrlEvent::kShift);
}

// --- messages ------------------------------------------------------------------------

struct EditCase
{
    // Picks the branch that moves the control and also names the test, so the spelling must match
    // the comparisons in the test body.
    const char* control;
    // The message type the edit must post exactly once.
    uint32_t type;
};

// GoogleTest finds this by argument-dependent lookup and prints the control's name in its reports;
// without it the parameter would be shown as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.control;
}

class AuxStripEditTest : public AuxStripTest, public ::testing::WithParamInterface<EditCase>
{
};

// Each control of aux 2: one message for bus 1 with the typed value, the bus
// follows through the real handler, and its echo refreshes strip 1 alone.
TEST_P(AuxStripEditTest, PostsForItsBusThenTheModelFollowsAndOnlyThatStripRefreshes)
{
    const EditCase& c = GetParam();
    const std::vector<AuxStrip*> strips = FourStrips();
    AuxStrip* strip = strips[1];
    const std::string control = c.control;
    // A refresh rewrites the name label, so the text "stale" marks a strip that was not refreshed.
    // The marks go on before the recorder is cleared, which keeps them out of the counts.
    for (AuxStrip* s : strips) s->GetNameLabel()->SetText(SString("stale"));
    m_recorder.seen.clear();
    if (control == "Gain")
    {
        strip->GetGainSlider()->SetValue(0.5f);
        Changed(strip->GetGainSlider());
    }
    else if (control == "Mute" || control == "Solo" || control == "PrePost")
    {
        VCtrl::CtrlButton* button = control == "Mute"   ? strip->GetMuteButton()
                                    : control == "Solo" ? strip->GetSoloButton()
                                                        : strip->GetPrePostButton();
        // The click has to switch the button on at once, before Settle: the strip's own display
        // does not wait for the echo.
        Drive().ClickOn(*button);
        ASSERT_TRUE(button->BoolValue());
    }
    else if (control == "Output")
    {
        strip->GetOutputPopup()->SetValue(4);
        Changed(strip->GetOutputPopup());
    }
    else
    {
        strip->GetNameLabel()->SetText(SString("Plate"));
        Changed(strip->GetNameLabel());
    }
    Settle();
    const std::vector<PostedMessage> posts = Posted(c.type);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].indices[0], 1);
    // Index 0 alone addresses the bus; the five others must stay unset.
    for (int i = 1; i < 6; ++i) EXPECT_EQ(posts[0].indices[static_cast<size_t>(i)], -1);
    GlobalAux& bus = Bus(1);
    if (control == "Gain")
    {
        EXPECT_FLOAT_EQ(posts[0].values[0].ValueAsFloat(), 0.5f);
        EXPECT_FLOAT_EQ(bus.GetGain(), 0.5f);
    }
    else if (control == "Mute")
        EXPECT_TRUE(bus.IsMuted());
    else if (control == "Solo")
        EXPECT_TRUE(bus.IsSoloed());
    else if (control == "PrePost")
        EXPECT_TRUE(bus.IsPreFade());
    else if (control == "Output")
    {
        // Item 4 was chosen, so location 5 is posted, one up.
        EXPECT_EQ(posts[0].values[0].ValueAsInt(), 5);
        EXPECT_EQ(static_cast<int>(bus.GetOutputLocation()), 5);
    }
    else
        EXPECT_STREQ(bus.GetName().CString(), "Plate");
    // Strips 0, 2 and 3 still read "stale". Strip 1 was refreshed by the echo and shows its bus's
    // name: "Plate" after the rename, otherwise the placeholder "Aux 2".
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(strips[static_cast<size_t>(k)]->GetNameLabel()->StringValue().StdString(),
                  k != 1 ? "stale" : control == "Name" ? "Plate" : "Aux 2")
            << "strip " << k;
}

// The generator turns the control names into test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(SixControls, AuxStripEditTest,
                         ::testing::Values(EditCase{"Gain", MT::e_setGlobalAuxGain}, EditCase{"Mute", MT::e_muteGlobalAux},
                                           EditCase{"Solo", MT::e_soloGlobalAux},
                                           EditCase{"PrePost", MT::e_setGlobalAuxPrePost},
                                           EditCase{"Output", MT::e_setGlobalAuxOutput},
                                           EditCase{"Name", MT::e_setGlobalAuxName}),
                         [](const auto& info) { return std::string(info.param.control); });

TEST_F(AuxStripTest, WholeStateNoticesRefreshEveryStripAndADraggedFaderKeepsItsValue)
{
    const std::vector<AuxStrip*> strips = FourStrips();
    // The buses get 0.2, 0.3, 0.4 and 0.5. The faders are then set to 0.9, which none of the buses
    // has, so each must have been read back from its own bus to pass.
    for (int k = 0; k < 4; ++k) Bus(k).SetGain(0.2f + 0.1f * static_cast<float>(k));
    for (uint32_t type : {MT::e_updateAll, MT::e_updateGlobalMixer})
    {
        for (AuxStrip* s : strips) s->GetGainSlider()->SetValue(0.9f);
        for (AuxStrip* s : strips) Hand(s, type);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(strips[static_cast<size_t>(k)]->GetGainSlider()->FloatValue(), 0.2f + 0.1f * static_cast<float>(k))
                << type;
    }
    // Another bus's notice changes nothing here.
    strips[0]->GetGainSlider()->SetValue(0.9f);
    // Index 0 of a notice is the bus it concerns. Bus 0 stands at 0.2, so had strip 0 taken the
    // notice for bus 2 or 3 as its own, its fader would have left 0.9.
    Hand(strips[0], MT::e_updateGlobalAux, {2});
    Hand(strips[0], MT::e_updateGlobalAuxNameChanged, {3});
    EXPECT_FLOAT_EQ(strips[0]->GetGainSlider()->FloatValue(), 0.9f);
    // While dragged, the fader is its own.
    const VCtrl::TPoint<int> at = RootDriver::CentreOf(*strips[0]->GetGainSlider());
    // Press and move without a release, so the slider is still modal when the notice for its own
    // bus arrives. A refresh at that moment would pull the fader away from the pointer.
    Drive().Press(at);
    Drive().Move({at.x, at.y - 10});
    const float dragged = strips[0]->GetGainSlider()->FloatValue();
    ASSERT_TRUE(strips[0]->GetGainSlider()->IsModal());
    Hand(strips[0], MT::e_updateGlobalAux, {0});
    EXPECT_FLOAT_EQ(strips[0]->GetGainSlider()->FloatValue(), dragged);
    Drive().Release({at.x, at.y - 10});
    Settle();
    // The drag has by now set the bus to its own value. Going back to 0.2 gives the notice
    // something different to show, which proves that the fader follows again once released.
    Bus(0).SetGain(0.2f);
    Hand(strips[0], MT::e_updateGlobalAux, {0});
    EXPECT_FLOAT_EQ(strips[0]->GetGainSlider()->FloatValue(), 0.2f);
}

TEST_F(AuxStripTest, AnEmptyPoolSkipsTheMessageButKeepsTheEntry)
{
    AuxStrip* strip = MakeStrip(0);
    const int undos = UndoCount();
    // Takes the pooled messages away so that the strip gets none to fill. The check that some were
    // held makes sure the shortage is real.
    ASSERT_GT(HoldPool(Message::TheClass()), 0u);
    Drive().ClickOn(*strip->GetMuteButton());
    strip->GetNameLabel()->SetText(SString("Lost"));
    Changed(strip->GetNameLabel());
    ReleasePools();
    // Cleared after the pools are given back and before Settle, so the two empty checks cover
    // whatever would still have been delivered.
    m_recorder.seen.clear();
    Settle();
    EXPECT_TRUE(Posted(MT::e_muteGlobalAux).empty());
    EXPECT_TRUE(Posted(MT::e_setGlobalAuxName).empty());
    EXPECT_FALSE(Bus(0).IsMuted());
    // One more entry for two edits: the mute records its entry even though its message was not
    // sent, and a rename records none at any time.
    EXPECT_EQ(UndoCount(), undos + 1);
    EXPECT_EQ(UndoTop(), "Changed mute on Aux 1");
}

// --- undo and redo --------------------------------------------------------------------

struct UndoCase
{
    const char* control;
    // The text of the entry made by the gesture, complete with the bus's name at that time.
    const char* description;
    // What follows the label's text in the redo entry's description, with its leading space; the
    // test puts "Hall" in front.
    const char* redoSuffix;
};

void PrintTo(const UndoCase& c, std::ostream* os)
{
    *os << c.control;
}

class AuxStripUndoTest : public AuxStripTest, public ::testing::WithParamInterface<UndoCase>
{
};

// Aux 2 moved by a real gesture: the entry holds the value from before it;
// undo posts that back; the redo entry is described by the label as it reads
// now and holds the model as it stood; redo posts that.
TEST_P(AuxStripUndoTest, TheEntryHoldsTheOldValueAndTheRedoTheCurrentOne)
{
    const UndoCase& c = GetParam();
    AuxStrip* strip = MakeStrip(1);
    const std::string control = c.control;
    // Gain and output start away from values a new bus might have, so the entry can be seen to
    // hold these and not defaults. Location 3 is popup item 2.
    Send(MT::e_setGlobalAuxGain, 1, SValue(0.6f));
    Send(MT::e_setGlobalAuxOutput, 1, SValue(3));
    GlobalAux& bus = Bus(1);
    // Puts the five values an entry can concern into one string, so a comparison also catches a
    // gesture or an undo that changes a value it should leave alone.
    auto form = [&bus] {
        return std::to_string(bus.GetGain()) + ' ' + std::to_string(bus.IsMuted()) + std::to_string(bus.IsSoloed()) +
               std::to_string(bus.IsPreFade()) + ' ' + std::to_string(static_cast<int>(bus.GetOutputLocation()));
    };
    const std::string before = form();
    const int undos = UndoCount();
    const uint32_t types[] = {MT::e_setGlobalAuxGain, MT::e_muteGlobalAux, MT::e_soloGlobalAux,
                              MT::e_setGlobalAuxPrePost, MT::e_setGlobalAuxOutput};
    uint32_t type = 0;
    if (control == "Gain")
    {
        const VCtrl::TPoint<int> from = RootDriver::CentreOf(*strip->GetGainSlider());
        // The pointer moves 40 pixels up in one drag. However many value events that raises, a
        // single undo entry is expected below.
        Drive().Drag(from, {from.x, from.y - 40});
        type = types[0];
    }
    else if (control == "Output")
    {
        strip->GetOutputPopup()->SetValue(9);
        Changed(strip->GetOutputPopup());
        type = types[4];
    }
    else
    {
        VCtrl::CtrlButton* button = control == "Mute"   ? strip->GetMuteButton()
                                    : control == "Solo" ? strip->GetSoloButton()
                                                        : strip->GetPrePostButton();
        Drive().ClickOn(*button);
        type = control == "Mute" ? types[1] : control == "Solo" ? types[2] : types[3];
    }
    Settle();
    const std::string after = form();
    ASSERT_NE(after, before);
    ASSERT_EQ(UndoCount(), undos + 1) << ::testing::PrintToString(UndoDescriptions());
    EXPECT_EQ(UndoTop(), c.description);
    VObjectRef<UndoObject> entry = UndoEntry();
    ASSERT_TRUE(entry && entry->GetMessage());
    // The cast turns the strip's pointer into its IRedoProvider base, which can lie at another
    // address within the object.
    EXPECT_EQ(entry->GetRedoProvider(), static_cast<IRedoProvider*>(strip));
    // The entry carries a ready message that puts the old state back: gain 0.6, output location 3,
    // or false for a button that was off before the click.
    const VMessaging::Message& recorded = *entry->GetMessage();
    EXPECT_EQ(recorded.GetMessageType(), type);
    EXPECT_EQ(recorded.GetMessageIndex(0), 1);
    EXPECT_EQ(recorded.GetMessageIndex(1), -1);
    if (control == "Gain")
        EXPECT_FLOAT_EQ(recorded.GetMessageValue(0).ValueAsFloat(), 0.6f);
    else if (control == "Output")
        EXPECT_EQ(recorded.GetMessageValue(0).ValueAsInt(), 3);
    else
        EXPECT_FALSE(recorded.GetMessageValue(0).ValueAsBool());

    // The bus is named otherwise by the time of the undo: the redo reads the label.
    Bus(1).SetName("Hall");
    // SetName changes just the model. The refresh brings "Hall" into the label, which is where the
    // redo description takes it from.
    strip->UpdateChannel();
    m_recorder.seen.clear();
    Undo();
    EXPECT_EQ(form(), before);
    ASSERT_FALSE(Posted(type).empty());
    EXPECT_EQ(Posted(type).back().indices[0], 1);
    ASSERT_EQ(m_torva->GetUndoManager()->GetNumRedoSteps(), 1);
    EXPECT_EQ(m_torva->GetUndoManager()->GetRedoDescription(0).StdString(), std::string("Hall") + c.redoSuffix);
    Redo();
    EXPECT_EQ(form(), after);
    EXPECT_EQ(UndoTop(), std::string("Hall") + c.redoSuffix) << "redo gave the redone entry back to undo";
}

// The gain's description quotes the value from before the drag: 0.6 reads as -7.29 dB. The others
// name just the control and the bus.
INSTANTIATE_TEST_SUITE_P(
    FiveControls, AuxStripUndoTest,
    ::testing::Values(UndoCase{"Gain", "Aux 2 channel gain to -7.29 dB", " Gain"},
                      UndoCase{"Mute", "Changed mute on Aux 2", " Mute"},
                      UndoCase{"Solo", "Changed solo on Aux 2", " Solo"},
                      UndoCase{"PrePost", "Changed pre/post on Aux 2", " Pre-Post"},
                      UndoCase{"Output", "Changed output on Aux 2", " output"}),
    [](const auto& info) { return std::string(info.param.control); });

TEST_F(AuxStripTest, AnEntryOutlivingItsStripUndoesAndGivesNoRedo)
{
    AuxStrip* strip = MakeStrip(2);
    Drive().ClickOn(*strip->GetSoloButton());
    Settle();
    ASSERT_TRUE(Bus(2).IsSoloed());
    ASSERT_EQ(UndoTop(), "Changed solo on Aux 3");
    // Taking the strip off the root and clearing m_aux drops both references the fixture knows of,
    // and the pointer must not be used after this. The undo still works because its message needs
    // no strip; with the provider gone there is nobody to describe a redo.
    Root().RemoveChild(strip);
    m_aux.clear();
    Undo();
    EXPECT_FALSE(Bus(2).IsSoloed());
    EXPECT_EQ(m_torva->GetUndoManager()->GetNumRedoSteps(), 0);
}

TEST_F(AuxStripTest, WithoutABusNothingIsRecordedOrRefreshed)
{
    // There is no bus 9. The strip still builds and shows a placeholder from its ID, "Aux 10", but
    // has no model to read an old value from, so neither the direct request nor the click yields
    // an entry.
    AuxStrip* strip = MakeStrip(9);
    EXPECT_FALSE(strip->GetUndoObject(strip->GetMuteButton()));
    EXPECT_FALSE(strip->GetUndoObject(strip->GetNameLabel())) << "the name records none";
    const int undos = UndoCount();
    Drive().ClickOn(*strip->GetMuteButton());
    Settle();
    EXPECT_EQ(UndoCount(), undos);
    EXPECT_EQ(strip->GetNameLabel()->StringValue().StdString(), "Aux 10");
}

// --- output ------------------------------------------------------------------------

TEST_F(AuxStripTest, ItemsAreLocationsOneUpAndTheBussOwnIsRefused)
{
    AuxStrip* strip = MakeStrip(0);
    VCtrl::CtrlPopupButton* popup = strip->GetOutputPopup();
    for (const auto& [item, location] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{32, 33}, std::pair{35, 36}})
    {
        SCOPED_TRACE(item);
        m_recorder.seen.clear();
        popup->SetValue(item);
        Changed(popup);
        Settle();
        ASSERT_EQ(Posted(MT::e_setGlobalAuxOutput).size(), 1u);
        EXPECT_EQ(Posted(MT::e_setGlobalAuxOutput)[0].values[0].ValueAsInt(), location);
        EXPECT_EQ(static_cast<int>(Bus(0).GetOutputLocation()), location);
        // Item 20 is a false value put in just before the refresh. Getting the chosen item back
        // shows that the popup is read from the bus, with one taken off the location.
        popup->SetValue(20);
        strip->UpdateChannel();
        EXPECT_EQ(popup->IntValue(), item);
    }
    // Aux 1 into "Aux 1": nothing posted, nothing recorded, back where it was.
    const int undos = UndoCount();
    // The bus still has location 36 from the last pair of the loop, so after the refusal the popup
    // has to return to item 35.
    m_recorder.seen.clear();
    popup->SetValue(33);
    Changed(popup);
    Settle();
    EXPECT_TRUE(Posted(MT::e_setGlobalAuxOutput).empty());
    EXPECT_EQ(UndoCount(), undos);
    EXPECT_EQ(popup->IntValue(), 35);
    EXPECT_EQ(static_cast<int>(Bus(0).GetOutputLocation()), 36);

    // The parent and anything below it show "Master".
    for (int location : {0, -1})
    {
        // One less than these locations would be items -1 and -2, which the list does not have;
        // the popup falls back to item 0. Item 7 is set first so that the 0 must come from the
        // refresh.
        Bus(0).SetOutputLocation(static_cast<AudioOutputs::EAudioOutputs>(location));
        popup->SetValue(7);
        strip->UpdateChannel();
        EXPECT_EQ(popup->IntValue(), 0) << location;
    }
}

// Aux 1 and aux 2 routed into each other through their strips, noise sent to
// both for ten seconds: whatever the engine does with the loop, the host
// hears finite samples within a bound.
TEST_F(AuxStripTest, TwoBusesFedIntoEachOtherStayFiniteAndBounded)
{
    const std::vector<AuxStrip*> strips = FourStrips();
    std::vector<float> frames(4410);
    // A fixed seed makes the noise the same in each run. The unsigned arithmetic wraps by
    // definition.
    uint32_t seed = 7;
    for (float& f : frames)
    {
        seed = seed * 1664525u + 1013904223u;
        // The shift keeps the upper 24 bits, 0 to 16777215. Dividing by 2 to the 24th and taking
        // off one half gives samples from -0.5 up to, but not including, 0.5.
        f = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    const std::string path = VoicePlaybackTest::MakeFloatWav("aux-loop-noise.wav", frames, 1, 44100);
    VObjectRef<AudioFile> file = m_torva->GetAudioFileManager()->LoadSample(SString(path.c_str()), true, false);
    ASSERT_TRUE(file && file->HasAudioBuffer());
    auto layer = VFoundation::MakeRef<Layer>(0, 0, 0, static_cast<ILayerSerializationDelegate*>(m_torva),
                                             m_torva->GetSongInfo());
    layer->SetAudioFile(file, true);
    layer->SetAuxSend(0, 1.0f, Defines::ActualParameter);
    layer->SetAuxSend(1, 1.0f, Defines::ActualParameter);
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setLayer, 0, 0, 0, -1, -1, -1, SValue(layer.get()), {}, {}));
    Settle();
    // Item 34 is "Aux 2" and item 33 is "Aux 1", so each strip is pointed at the other bus.
    // Neither choice is the bus's own, so neither is refused.
    for (const auto& [strip, item] : {std::pair{strips[0], 34}, std::pair{strips[1], 33}})
    {
        strip->GetOutputPopup()->SetValue(item);
        Changed(strip->GetOutputPopup());
    }
    Settle();
    ASSERT_EQ(static_cast<int>(Bus(0).GetOutputLocation()), AudioOutputs::kAux1 + 1);
    ASSERT_EQ(static_cast<int>(Bus(1).GetOutputLocation()), AudioOutputs::kAux1);

    float loudest = 0.0f;
    // 441000 samples in blocks of 512 make 861 whole blocks, a little under ten seconds at 44100
    // Hz.
    constexpr int kBlocks = 44100 * 10 / 512;
    for (int b = 0; b < kBlocks; ++b)
    {
        // The note of an earlier block would otherwise be sent again with this one. A new note
        // starts at every 40th block, about each 0.46 seconds, and plays the 0.1 seconds of noise
        // into the loop again.
        m_host.ClearEvents();
        if (b % 40 == 0) m_host.AddMidiEvent(0, 0x90, 36, 127);
        m_host.SendEvents();
        m_host.ProcessReplacing(512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
            {
                const float s = m_host.Output(c)[i];
                // Checked before the maximum is taken: std::max compares with less-than, so a NaN
                // as its second argument would be dropped unnoticed and the bound below would
                // still hold.
                ASSERT_TRUE(std::isfinite(s)) << "block " << b << " channel " << c;
                loudest = std::max(loudest, std::fabs(s));
            }
    }
    EXPECT_LT(loudest, 16.0f) << "the loop grew";
    // Without this, an engine that played nothing at all would meet the bound.
    EXPECT_GT(loudest, 0.0f) << "something was heard";
}

// --- gain reset, typed entry, menu -----------------------------------------------------

TEST_F(AuxStripTest, DoubleClickResetsByTheSettingElseOpensTypedEntry)
{
    AuxStrip* strip = MakeStrip(3);
    VCtrl::CtrlSlider* gain = strip->GetGainSlider();
    Send(MT::e_setGlobalAuxGain, 3, SValue(0.2f));
    ASSERT_TRUE(Options::WriteBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), true));
    m_gainEvents.clear();
    m_recorder.seen.clear();
    Drive().DoubleClick(RootDriver::CentreOf(*gain));
    Settle();
    EXPECT_FLOAT_EQ(gain->FloatValue(), AuxStrip::kUnityGain);
    // The double click may raise plain value events first, so just the last one has to be the
    // reset.
    ASSERT_FALSE(m_gainEvents.empty());
    EXPECT_EQ(m_gainEvents.back(), kReset);
    EXPECT_FLOAT_EQ(Bus(3).GetGain(), AuxStrip::kUnityGain);
    EXPECT_NEAR(ConversionFunctions::Value01ToDecibels(Bus(3).GetGain()), 0.0f, 1e-4f);

    // The gain is moved off unity again; otherwise a reset that came in place of typed entry could
    // not be seen in the slider's value.
    Send(MT::e_setGlobalAuxGain, 3, SValue(0.2f));
    ASSERT_TRUE(Options::WriteBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), false));
    VCtrl::Torva2_TextField& field = Field();
    Drive().DoubleClick(RootDriver::CentreOf(*gain));
    ASSERT_FALSE(field.IsHidden()) << "typed entry instead of a reset";
    EXPECT_NE(gain->FloatValue(), AuxStrip::kUnityGain);
    // Drops what the double click raised, so that the single event counted below is the one from
    // pressing Return.
    m_gainEvents.clear();
    VCtrl::TestSupport::FieldDriver keys(field);
    // Selects the text already in the field, so that the typed figure replaces it and is not added
    // to it.
    keys.Tap(XK_a, CtrlEvent::kCommand, "a");
    keys.Type("-6");
    keys.Tap(XK_Return, 0, "\r");
    EXPECT_TRUE(field.IsHidden());
    ASSERT_EQ(m_gainEvents.size(), 1u);
    EXPECT_NE(m_gainEvents[0], kReset) << "a plain value event";
    Settle();
    EXPECT_NEAR(ConversionFunctions::Value01ToDecibels(Bus(3).GetGain()), -6.0f, 1e-3f);
}

TEST_F(AuxStripTest, TheGainMenuHoldsResetAndEditOnlyAndRecordsNoEntry)
{
    AuxStrip* strip = MakeStrip(0);
    VCtrl::CtrlSlider* gain = strip->GetGainSlider();
    Send(MT::e_setGlobalAuxGain, 0, SValue(0.3f));
    // Counted after the gain was sent and before the menu opens. Both the reset and the typed
    // value must leave the count as it is, which the last line checks.
    const int undos = UndoCount();
    Drive().RightClick(RootDriver::CentreOf(*gain));
    VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Reset", "Edit"}));
    for (const MenuRow& row : Rows(*menu))
    {
        EXPECT_TRUE(row.enabled) << row.title;
        EXPECT_FALSE(row.image) << row.title;
    }
    m_recorder.seen.clear();
    Choose(ItemNamed(*menu, "Reset"));
    Settle();
    ASSERT_EQ(Posted(MT::e_setGlobalAuxGain).size(), 1u);
    EXPECT_FLOAT_EQ(Posted(MT::e_setGlobalAuxGain)[0].values[0].ValueAsFloat(), AuxStrip::kUnityGain);

    // The first choice has closed the menu, so it is opened once more; items are looked up in this
    // new menu and not in the earlier one.
    Drive().RightClick(RootDriver::CentreOf(*gain));
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    VCtrl::Torva2_TextField& field = Field();
    Choose(ItemNamed(*menu, "Edit"));
    ASSERT_FALSE(field.IsHidden());
    VCtrl::TestSupport::FieldDriver keys(field);
    keys.Tap(XK_a, CtrlEvent::kCommand, "a");
    keys.Type("-12");
    keys.Tap(XK_Return, 0, "\r");
    Settle();
    EXPECT_NEAR(ConversionFunctions::Value01ToDecibels(Bus(0).GetGain()), -12.0f, 1e-3f);
    // The menu's changes reach the bus by message alone, unlike a drag, which records an entry.
    EXPECT_EQ(UndoCount(), undos) << "only a press on the slider records the gain";
}

// --- name --------------------------------------------------------------------------

TEST_F(AuxStripTest, TheNameIsThePlaceholderOrTheBussAndAnEmptyEditSendsThePlaceholder)
{
    AuxStrip* strip = MakeStrip(2);
    EXPECT_EQ(strip->GetNameLabel()->StringValue().StdString(), "Aux 3");
    Bus(1).SetName("Plate");
    EXPECT_EQ(MakeStrip(1)->GetNameLabel()->StringValue().StdString(), "Plate");

    // With the two-byte character after it this makes 64 bytes, of which 62 are stored: the name
    // holds at most 63 bytes, and a character that would be cut in two is left out whole. The last
    // row, 61 letters and the same character, is exactly 63 and is kept.
    const std::string long62(62, 'a');
    struct Row
    {
        std::string typed;
        std::string stored;
    } rows[] = {{"Room", "Room"},
                {"", "Aux 3"},
                {long62 + "\xC3\xA9", long62},
                {std::string(61, 'b') + "\xC3\xA9", std::string(61, 'b') + "\xC3\xA9"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.typed);
        m_recorder.seen.clear();
        const int undos = UndoCount();
        strip->GetNameLabel()->SetText(SString(row.typed.c_str()));
        Changed(strip->GetNameLabel());
        Settle();
        ASSERT_EQ(Posted(MT::e_setGlobalAuxName).size(), 1u);
        EXPECT_EQ(Posted(MT::e_setGlobalAuxName)[0].indices[0], 2);
        EXPECT_EQ(std::string(Bus(2).GetName().CString()), row.stored);
        EXPECT_EQ(UndoCount(), undos) << "renaming records no entry";
        // The label shows the name as stored, so a shortened name or the placeholder for an empty
        // one replaces what was typed.
        EXPECT_EQ(strip->GetNameLabel()->StringValue().StdString(), row.stored);
    }
    // A bus without a name shows the placeholder after any refresh.
    Bus(2).SetName("");
    // SetName sends no notice of its own, so the strip is handed one for its bus.
    Hand(strip, MT::e_updateGlobalAuxNameChanged, {2});
    EXPECT_EQ(strip->GetNameLabel()->StringValue().StdString(), "Aux 3");
}

// --- lights, meter, selection ----------------------------------------------------------

TEST_F(AuxStripTest, EffectLightsFollowEachBussOwnChainOnChainNotices)
{
    const std::vector<AuxStrip*> strips = FourStrips();
    auto made = VFoundation::MakeRef<Effect>(m_torva->GetSongInfo());
    made->SetEffect(Effect::kDelay, m_torva->GetSongInfo(), true);
    // The effect goes into slot 4 of bus 1, so light 4 on strip 1 is the single one of 24 that may
    // be lit.
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setEffect, -4, 1, -1, -1, -1, -1, SValue(4), SValue(made.get()), {}));
    Settle();
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(strips[static_cast<size_t>(k)]->GetEffectIndicator(i)->BoolValue(), k == 1 && i == 4)
                << k << ' ' << i;
    // Other messages leave the lights; forcing reads the chain.
    strips[0]->GetEffectIndicator(2)->SetValue(true);
    // Light 2 was switched on by hand while bus 0 has no effect. A notice that does not concern
    // the chain leaves that false light alone, and the forced call, which takes no message, puts
    // it right.
    Hand(strips[0], MT::e_updateGlobalAux, {0});
    EXPECT_TRUE(strips[0]->GetEffectIndicator(2)->BoolValue());
    strips[0]->UpdateEffectIndicators(nullptr, true);
    EXPECT_FALSE(strips[0]->GetEffectIndicator(2)->BoolValue());
}

TEST_F(AuxStripTest, TheMeterIsFedOnlyWhileShown)
{
    AuxStrip* strip = MakeStrip(0);
    // One tick first, so that the meter has its two channels before they are read by index.
    strip->ATC_Tick();
    ASSERT_EQ(strip->GetMeter()->GetChannels().size(), 2u);
    const float before = strip->GetMeter()->GetChannels()[0].envelope;
    strip->GetMeter()->Update({0.9f, 0.9f});
    const float fed = strip->GetMeter()->GetChannels()[0].envelope;
    ASSERT_GT(fed, before);
    // Hidden, the tick leaves the meter as it stands (a fed tick of silence would lower it).
    strip->SetVisible(false);
    // Five ticks with no audio playing: any one that reached the meter would bring the envelope
    // below the value just fed.
    for (int i = 0; i < 5; ++i) strip->ATC_Tick();
    EXPECT_FLOAT_EQ(strip->GetMeter()->GetChannels()[0].envelope, fed);
    strip->SetVisible(true);
}

// A sox tone on a layer sent to bus 1 alone, played by a note through the
// host: the bus's peaks reach its strip's meter and the editor's reading,
// the louder left first; the other buses read nothing.
TEST_F(AuxStripTest, LevelsOfRealAudioThroughABusReachItsMeterAlone)
{
    const std::vector<AuxStrip*> strips = FourStrips();
    const std::string tone = WaveTestFiles::Sines("aux-meter-tone.wav", 48000, {220.0, 330.0}, 0.9);
    VObjectRef<AudioFile> file = m_torva->GetAudioFileManager()->LoadSample(SString(tone));
    ASSERT_TRUE(file && file->HasAudioBuffer());
    auto layer = VFoundation::MakeRef<Layer>(0, 0, 0, static_cast<ILayerSerializationDelegate*>(m_torva),
                                             m_torva->GetSongInfo());
    layer->SetAudioFile(file, true);
    // Bus 1 is the only send that is raised, so a level on another strip would mean that buses are
    // mixed up.
    layer->SetAuxSend(1, 1.0f, Defines::ActualParameter);
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setLayer, 0, 0, 0, -1, -1, -1, SValue(layer.get()), {}, {}));
    Settle();
    // Bus 1 panned hard left: its left meter is the louder.
    Bus(1).SetPan(0.0f);
    // Clears earlier events, then sends one note; the eight blocks that follow play it without
    // further events.
    m_host.ClearEvents();
    m_host.AddMidiEvent(0, 0x90, 36, 127);
    m_host.SendEvents();
    // Read after each block, as the page's tick does; the editor's own tick clears them.
    float loudest[4][2] = {};
    // The highest reading per bus and side, kept next to the meters' own in `loudest`. No Settle
    // may go into the loop below, since the editor's tick would clear the peaks before they are
    // read.
    float read[4][2] = {};
    for (int block = 0; block < 8; ++block)
    {
        m_host.ProcessReplacing(512);
        for (int k = 0; k < 4; ++k)
        {
            strips[static_cast<size_t>(k)]->ATC_Tick();
            for (int side = 0; side < 2; ++side)
                loudest[k][side] = std::max(
                    loudest[k][side],
                    strips[static_cast<size_t>(k)]->GetMeter()->GetChannels()[static_cast<size_t>(side)].envelope);
            float left = 0.0f;
            float right = 0.0f;
            m_torva->GetGlobalAuxOutputLevels(k, left, right);
            read[k][0] = std::max(read[k][0], left);
            read[k][1] = std::max(read[k][1], right);
        }
    }
    EXPECT_GT(read[1][0], 0.05f) << "the tone's peak reached the editor's reading";
    EXPECT_GT(loudest[1][0], 0.05f) << "the tone reached the meter";
    EXPECT_GT(loudest[1][0], loudest[1][1]) << "left first";
    for (int k : {0, 2, 3})
    {
        // Both maxima start at zero and can only rise, so a sum of exactly zero means that left
        // and right were silent in all eight blocks.
        EXPECT_EQ(read[k][0] + read[k][1], 0.0f) << "bus " << k << " was sent nothing";
        EXPECT_EQ(loudest[k][0] + loudest[k][1], 0.0f) << "bus " << k;
    }
}

TEST_F(AuxStripTest, SelectionSwitchesTheTitleStyleOnlyOnAChange)
{
    AuxStrip* strip = MakeStrip(0);
    const auto style = [strip] { return strip->GetNameLabel()->GetAssignedStyle(); };
    strip->SetSelected(true);
    EXPECT_EQ(style(), VCtrl::CtrlStyle::FindStyleWithName(SString("MixerChannelEditTitleSelectedStyle")));
    // A foreign style serves as a marker. If selecting an already selected strip set the style
    // again, the marker would be gone.
    strip->GetNameLabel()->SetStyle(VCtrl::CtrlStyle::FindStyleWithName(SString("TabButtonStyle")));
    strip->SetSelected(true);
    EXPECT_EQ(style(), VCtrl::CtrlStyle::FindStyleWithName(SString("TabButtonStyle"))) << "the same value does nothing";
    strip->SetSelected(false);
    EXPECT_EQ(style(), VCtrl::CtrlStyle::FindStyleWithName(SString("MixerChannelEditTitleStyle")));
}

// --- layouts -----------------------------------------------------------------------

TEST_F(AuxStripTest, LayoutsSwitchByHeightFromTheAuxTableAlone)
{
    AuxStrip* strip = MakeStrip(0, 260);
    const AuxStrip::Layouts& table = AuxStrip::GetChannelSizes();
    ASSERT_EQ(table.size(), 3u);
    EXPECT_TRUE(EditorMixerChannel::GetChannelSizes().empty()) << "the channel strips' table is another";
    // The first of each pair is the greatest height the layout serves, and the table runs in
    // rising order.
    EXPECT_EQ(table[0].first, 275);
    EXPECT_EQ(table[1].first, 380);
    EXPECT_EQ(table[2].first, 18000);
    for (const auto& entry : table)
    {
        ASSERT_EQ(entry.second.size(), 5u);
        const char* names[] = {"GainSlider", "MuteButton", "SoloButton", "PrePostButton", "VUMeter"};
        for (size_t i = 0; i < 5; ++i) EXPECT_EQ(entry.second[i].name.StdString(), names[i]);
    }
    EXPECT_NE(table[1].second[0].rect, table[0].second[0].rect);
    EXPECT_NE(table[2].second[0].rect, table[1].second[0].rect);

    for (const auto& [height, index] : std::vector<std::pair<int, unsigned long>>{
             {275, 0}, {276, 1}, {380, 1}, {381, 2}, {18000, 2}, {18001, 3}})
    {
        // A start value that no layout has, so the index must have been written by the call.
        unsigned long got = 99;
        const std::vector<SizePosition>& list = strip->GetSizingForVerticalHeight(height, got);
        EXPECT_EQ(got, index) << height;
        // Both ends are tried: 275 is still layout 0 and 276 is layout 1. Above 18000 the index is
        // 3, one past the table, while the list falls back to the first layout. Addresses are
        // compared because the call returns the table's own list.
        EXPECT_EQ(&list, &table[index < 3 ? index : 0].second) << height;
    }
    MakeStrip(1, 260, 140);
    // A second strip loads the same skin and finds the table filled; adding again would give six
    // entries.
    EXPECT_EQ(AuxStrip::GetChannelSizes().size(), 3u) << "filled once";

    for (const auto& [height, index] : std::vector<std::pair<int, unsigned long>>{{300, 1}, {600, 2}, {360, 1}})
    {
        SCOPED_TRACE(height);
        strip->SetRect(40, 60, 84, height);
        EXPECT_EQ(strip->GetLayoutIndex(), index);
        // The fader's width is the layout's; its foot keeps the buttons' room at this height.
        EXPECT_EQ(strip->GetGainSlider()->Width(), table[index].second[0].rect.width);
        // The fader's foot is above the pre/post button and the output popup ends within the strip
        // at each of the heights, so nothing runs into its neighbour or is cut off.
        EXPECT_LT(strip->GetGainSlider()->GetRect().y + strip->GetGainSlider()->Height(),
                  strip->GetPrePostButton()->GetRect().y);
        EXPECT_LE(strip->GetOutputPopup()->GetRect().y + strip->GetOutputPopup()->Height(), height);
    }
    // Within one range nothing is applied again: a restyled fader keeps its style.
    const auto sliderStyle = VCtrl::CtrlStyle::FindStyleWithName(SString("SliderStyle"));
    // A style from another control marks the fader. It survives the move from 360 to 300, both in
    // layout 1, and is replaced at 200, where layout 0 is applied.
    const auto otherStyle = VCtrl::CtrlStyle::FindStyleWithName(SString("TabButtonStyle"));
    strip->GetGainSlider()->SetStyle(otherStyle);
    strip->SetRect(40, 60, 84, 300);
    EXPECT_EQ(strip->GetLayoutIndex(), 1u);
    EXPECT_EQ(strip->GetGainSlider()->GetAssignedStyle(), otherStyle);
    strip->SetRect(40, 60, 84, 200);
    EXPECT_EQ(strip->GetLayoutIndex(), 0u);
    EXPECT_EQ(strip->GetGainSlider()->GetAssignedStyle(), sliderStyle) << "the small layout applied again";
}

// --- learn --------------------------------------------------------------------------

TEST_F(AuxStripTest, TheFourLearnableControlsLearnSaveAndReadBackTheirBindings)
{
    AuxStrip* strip = MakeStrip(1);
    Bus(1).SetName("Plate");
    strip->UpdateChannel();
    struct Row
    {
        Ctrl* control;
        const char* name;
        uint32_t type;
    };
    // The order matters: the rows get controllers 40, 41, 42 and 43 in turn, and the reading loop
    // and the last part of the test depend on it.
    const Row rows[] = {{strip->GetGainSlider(), "Gain", MT::e_setGlobalAuxGain},
                        {strip->GetMuteButton(), "Mute", MT::e_muteGlobalAux},
                        {strip->GetSoloButton(), "Solo", MT::e_soloGlobalAux},
                        {strip->GetPrePostButton(), "Pre-Post Fade", MT::e_setGlobalAuxPrePost}};
    EXPECT_FALSE(Root().IsLearnable(strip->GetOutputPopup()));
    BindingMap* map = m_torva->GetBindingMap();
    map->RemoveAllBindings();
    unsigned controller = 40;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(Root().IsLearnable(row.control));
        // While learning is on, the click makes the control the learn target. Settle then lets the
        // pending binding form, and the controller message that follows completes it.
        Root().SetMIDILearnState(true);
        Drive().ClickOn(*row.control);
        ASSERT_EQ(Root().GetLearnTarget(), row.control);
        Settle();
        ASSERT_TRUE(m_torva->HasPendingLearnBinding());
        m_host.ClearEvents();
        // 0xB0 is a control change on the first MIDI channel, which is why the binding is looked
        // up under channel 0.
        m_host.AddMidiEvent(0, 0xB0, static_cast<unsigned char>(controller), 1);
        m_host.SendEvents();
        Settle();
        Root().SetMIDILearnState(false);
        ASSERT_EQ(map->GetAllCCBindingsFor(0, static_cast<int>(controller)).size(), 1u);
        ++controller;
    }

    // The file goes into the home directory of the environment, so HOME has to be set for this
    // test.
    const std::string file = (std::filesystem::path(std::getenv("HOME")) / "aux.torvabinding").string();
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(file.c_str()), false));
    // Emptied between writing (false) and reading (true), so the bindings checked below can only
    // come from the file.
    map->RemoveAllBindings();
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(file.c_str()), true));
    controller = 40;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const BindingMap::BindingVector found = map->GetAllCCBindingsFor(0, static_cast<int>(controller++));
        ASSERT_EQ(found.size(), 1u);
        const Binding& b = *found[0];
        // The path is the bus's name as it was when learned, "Plate", and not the placeholder "Aux
        // 2".
        EXPECT_STREQ(b.GetPath().CString(), "Plate");
        EXPECT_STREQ(b.GetName().CString(), row.name);
        EXPECT_EQ(b.GetBindingType(), Binding::kContinuous);
        EXPECT_FLOAT_EQ(b.GetMin(), 0.0f);
        EXPECT_FLOAT_EQ(b.GetMax(), 1.0f);
        EXPECT_EQ(b.GetStuffer(), &Binding::StuffToValue0);
        VMessaging::Message* prototype = b.GetMessagePrototype();
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->GetMessageType(), row.type);
        EXPECT_EQ(prototype->GetMessageIndex(0), 1);
        EXPECT_EQ(prototype->GetMessageIndex(1), -1);
    }
    VObjectRef<Binding> fresh;
    strip->GetBindingForControl(strip->GetPrePostButton(), fresh);
    EXPECT_FALSE(fresh->IsEnterTargetMode());

    // The learned pre/post switch: the controller's value reaches the bus.
    auto move = [this](unsigned char value) {
        // Sends controller 43, which the loop above gave to the pre/post switch. The message may
        // take several rounds to come through, so up to 20 are allowed until the post is seen; one
        // more round lets the bus take it.
        m_recorder.seen.clear();
        m_host.ClearEvents();
        m_host.AddMidiEvent(0, 0xB0, 43, value);
        m_host.SendEvents();
        for (int i = 0; i < 20 && Posted(MT::e_setGlobalAuxPrePost).empty(); ++i) Settle();
        Settle();
    };
    move(0);
    EXPECT_FALSE(Bus(1).IsPreFade());
    move(127);
    EXPECT_TRUE(Bus(1).IsPreFade());
    ASSERT_FALSE(Posted(MT::e_setGlobalAuxPrePost).empty());
    EXPECT_EQ(Posted(MT::e_setGlobalAuxPrePost).back().indices[0], 1);
    // The bindings belong to the instrument's map and not to the strip, so they are removed here.
    map->RemoveAllBindings();
}

// --- picture ------------------------------------------------------------------------

// The four buses side by side: aux 2 muted, aux 3 pre-fade and on sub
// output 2, aux 4 named and selected, levels showing on each.
TEST_F(AuxStripTest, GoldenFourAuxStrips)
{
    // A plain carrier without border or fill, so that the picture shows the strips alone.
    auto board = VFoundation::MakeRef<VCtrl::CtrlPanel>();
    board->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
    board->SetStyleAttribute(VCtrl::CtrlStyle::colFill, VCtrl::SColour(0, 0, 0, 0));
    // Strips stand at x = 6, 96, 186 and 276; the last ends at 360, which leaves the same margin
    // of 6 at the right of the 366 pixels. In height it is 6 + 260 + 6 = 272.
    board->SetRect(0, 0, 4 * 90 + 6, 272);
    Root().AddChild(board.get());
    Send(MT::e_muteGlobalAux, 1, SValue(true));
    Send(MT::e_setGlobalAuxPrePost, 2, SValue(true));
    Send(MT::e_setGlobalAuxOutput, 2, SValue(static_cast<int>(AudioOutputs::kSubOutput1) + 1));
    for (int k = 0; k < 4; ++k) Send(MT::e_setGlobalAuxGain, k, SValue(0.45f + 0.12f * static_cast<float>(k)));
    // Named before the strips are made, so strip 3 picks the name up while it is built and needs
    // no refresh.
    Bus(3).SetName("Plate");
    std::vector<AuxStrip*> strips;
    for (int k = 0; k < 4; ++k)
    {
        AuxStrip* strip = MakeStrip(k);
        // MakeStrip places the strip on the root, from where it moves to the board. Between the
        // two calls m_aux holds the reference that keeps it alive.
        Root().RemoveChild(strip);
        board->AddChild(strip);
        strip->SetRect(6 + 90 * k, 6, 84, 260);
        strips.push_back(strip);
    }
    strips[3]->SetSelected(true);
    // A fixed number of updates with fixed levels brings the meters to the same height in each
    // run. The levels rise from strip to strip, with left above right on each.
    for (int tick = 0; tick < 4; ++tick)
        for (int k = 0; k < 4; ++k)
            strips[static_cast<size_t>(k)]->GetMeter()->Update(
                {0.15f + 0.2f * static_cast<float>(k), 0.1f + 0.18f * static_cast<float>(k)});
    EXPECT_TRUE(strips[1]->GetMuteButton()->BoolValue());
    EXPECT_TRUE(strips[2]->GetPrePostButton()->BoolValue());
    for (float scale : {1.0f, 2.0f})
    {
        VFoundation::VObjectRef<VCtrl::VImage> picture = DrawStrips(*board, scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR,
                                                      scale == 1.0f ? "aux-strip.png" : "aux-strip@2x.png"));
    }
    // The strips leave the board before it is dropped, so TearDown finds them without a parent and
    // just releases them.
    for (AuxStrip* strip : strips) board->RemoveChild(strip);
    Root().RemoveChild(board.get());
}

} // namespace
} // namespace TorvaTest
