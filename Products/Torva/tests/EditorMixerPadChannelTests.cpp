// The pad strip on the real instrument: what each control posts for its pad
// of the current engine and what the audio side makes of it over the pad
// selection, undo at the press, the routing menu, the strip's own menu, the
// refresh from the model and the notices, highlights and modulation marks,
// the live modulation positions and MIDI learn.

#include "MixerBench.h"

#include "AudioOutputs.h"
#include "Binding.h"
#include "BindingMap.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "Defines.h"
#include "EditorMixerPadChannel.h"
#include "EngineState.h"
#include "GoldenImage.h"
#include "IStepSequencerDelegate.h"
#include "MenuConstructor.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "RootControl.h"
#include "VObjectWrapper.h"

#include <cmath>
#include <filesystem>
#include <sstream>

namespace TorvaTest {
namespace {

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::QuellixBase;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
namespace MT = MessageType;
using PadStrip = EditorMixerPadChannel;
using SelectionWrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>;

// The part numbers travel as the user value of a value-changed event and say which half of a
// modulation control moved. The edit table expects kPrimary to post the base, kDepth to post the
// depth, and kBoth to post the base followed by the depth.
constexpr int kPrimary = QuellixBase::ePartPrimary;
constexpr int kDepth = QuellixBase::ePartDepth;
constexpr int kBoth = QuellixBase::ePartBoth;

// Tests read messages from two recorders. The bench's m_recorder holds what the strip posts
// towards the audio side, and m_editorSide holds what is posted for the editor, such as
// highlights. Engine and pad numbers are zero-based throughout, so pad 4 of engine 1 reads "E 2 P
// 5" in an undo description.
class PadStripTest : public MixerBench
{
protected:
    void Opened() override
    {
        MixerBench::Opened();
        // This comes after the base's own opening because it already works on the instrument. From
        // here on m_editorSide is one more handler of Message on the editor side of the port, so
        // it sees posts without replacing the handlers already there.
        IEditorDelegate::Port* port = m_torva->GetMessagePort();
        port->RegisterHandler(Message::TheClass(), &m_editorSide, port->EditorHandlers());
    }
    void TearDown() override
    {
        // TearDown also runs when the set-up has failed, hence the null test. The port's list
        // keeps the bare address of m_editorSide, a member of this fixture, so the entry has to go
        // before the fixture does. The cast turns the recorder's address into that of its handler
        // base, the form in which the list holds it.
        if (m_torva)
            if (auto* list = m_torva->GetMessagePort()->EditorHandlers().Find(Message::TheClass()))
                std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&m_editorSide));
        MixerBench::TearDown();
    }

    // The pad number becomes the strip's ID, so the default 4 is the pad shown as "Pad 5". Tests
    // with a second strip pass x = 140 to place it beside the first.
    PadStrip* MakeStrip(int pad = 4, int height = 300, int x = 40)
    {
        return Strip<PadStrip>("MixerChannel.skin", pad, height, x);
    }
    // The pointer is dereferenced without a test, so e and p must name an existing engine and one
    // of the pads 0 to 63.
    Pad& PadAt(int e, int p) { return *m_torva->GetPadPtr(e, p); }

    // The message is posted and takes effect during Settle, so the index can be compared only
    // afterwards. A failing ASSERT here leaves just this helper; the calling test goes on with the
    // engine it had.
    void SelectEngine(int e)
    {
        ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_selectEngine, {e}, {}));
        Settle();
        ASSERT_EQ(m_torva->GetCurrentEngineIndex(), e);
    }
    // Bit p of the mask stands for pad p: (1 << 4) | (1 << 9) is 16 + 512 = 528 and selects pads 4
    // and 9. The anchor and mask travel together as one wrapped pair in value 0, and the
    // instrument's own selection is read back to confirm them.
    void SelectPads(int e, int anchor, uint64_t mask)
    {
        auto wrapper = SelectionWrapper::NewTyped();
        wrapper->value = {anchor, static_cast<unsigned long>(mask)};
        ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_setPadSelections, {e, -1, -1, -1, -1, -1},
                                               {VFoundation::VValue(wrapper.get())}));
        Settle();
        ASSERT_EQ(m_torva->GetPadSelections(e).items, mask);
    }
    // The message carries the value first, then the parameter, then the source. Source 0 writes
    // the base value, and another source writes the depth stored for that source, so the same call
    // serves both kinds of set-up.
    void SetPadParameter(int e, int p, int parameter, float value, int source)
    {
        ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setPadParameter, e, p, -1, -1, -1, -1, SValue(value),
                                                SValue(parameter), SValue(source)));
        Settle();
    }
    // A send message is ordered differently from a parameter message: the send number comes first
    // and the level second, with the source still third. Swapping the first two would address the
    // wrong send.
    void SetPadSend(int e, int p, int send, float value, int source)
    {
        ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setPadSendLevel, e, p, -1, -1, -1, -1, SValue(send),
                                                SValue(value), SValue(source)));
        Settle();
    }
    // There is no Settle here, unlike in the two setters above, so that the routing test can send
    // 64 of these and settle once. The caller has to settle before reading a location back.
    void SetPadOutput(int e, int p, int location)
    {
        ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setPadOutputNoSelection, e, p, -1, -1, -1, -1, SValue(location),
                                                {}, {}));
    }
    // The value-changed event a modulation control raises after a drag of
    // the given parts.
    static void Moved(Ctrl* control, float base, float depth, int userValue)
    {
        // Both parts are set before the single event goes out, so the handler can read either. The
        // exact message counts in the edit test rely on the two SetValue calls posting nothing
        // themselves. The control must be a QuellixBase, as the cast result is used directly.
        auto* quellix = dynamic_cast<QuellixBase*>(control);
        quellix->SetValue(base, QuellixBase::ePartPrimary);
        quellix->SetValue(depth, QuellixBase::ePartDepth);
        control->NotifyListeners(CtrlEvent::eValueChanged, SValue(userValue), 0);
    }
    static Ctrl* ControlNamed(PadStrip* strip, const std::string& name)
    {
        // The digit after "Send " counts from 1, so for "Send 3" the expression '3' - '1' gives
        // knob index 2. A name that matches none of the tests below falls through to the pitch
        // knob.
        if (name.rfind("Send ", 0) == 0) return strip->GetSendKnob(name[5] - '1');
        if (name == "Gain") return strip->GetGainSlider();
        if (name == "Pan") return strip->GetPanKnob();
        return strip->GetPitchKnob();
    }
    // Messages come back in the order they were recorded. Since the recorder keeps growing, tests
    // that count posts clear m_recorder.seen just before the gesture under test.
    std::vector<PostedMessage> Posted(uint32_t type) const { return m_recorder.Of(type); }
    std::vector<int> EditorHighlights() const
    {
        // The first value of each highlight message is its bit field, kept in order of arrival.
        // Entering and leaving a control therefore gives two entries, the second being 0.
        std::vector<int> bits;
        for (const PostedMessage& m : m_editorSide.Of(MT::e_highlightQuellixSource)) bits.push_back(m.values[0].ValueAsInt());
        return bits;
    }
    // The result is a snapshot by value, so a vector taken before an edit still holds the old
    // locations when it is compared after the edit or its undo.
    std::vector<int> Locations(int e)
    {
        std::vector<int> out;
        for (int p = 0; p < 64; ++p) out.push_back(static_cast<int>(PadAt(e, p).GetOutputLocation()));
        return out;
    }

    // The port refers to this object by address from Opened until TearDown takes the entry out
    // again.
    PostedRecorder m_editorSide;
};

// --- class, connection, output list ------------------------------------------------

TEST_F(PadStripTest, TheClassRecordMakesAStripWithThePadControls)
{
    // The strip is made through its class record first, which shows that the record yields this
    // type and names its parent class. The remaining checks use a strip that has its skin and a
    // pad.
    VObjectRef<VFoundation::VObject> made = PadStrip::New();
    ASSERT_TRUE(made);
    EXPECT_NE(dynamic_cast<PadStrip*>(made.get()), nullptr);
    EXPECT_STREQ(PadStrip::TheClass()->Name(), "EditorMixerPadChannel");
    EXPECT_STREQ(PadStrip::TheClass()->Parent()->Name(), "EditorMixerChannel");

    PadStrip* strip = MakeStrip(4);
    EXPECT_EQ(strip->GetGainSlider()->ID(), Pad::Gain);
    EXPECT_EQ(strip->GetPanKnob()->ID(), Pad::Pan);
    EXPECT_EQ(strip->GetPitchKnob()->ID(), Pad::Pitch);
    EXPECT_TRUE(strip->GetPitchKnob()->IsVisible());
    EXPECT_TRUE(strip->GetPitchKnob()->IsEnabled());
    // Gain, pan and pitch make up this list, with the pitch knob last. The send knobs are not part
    // of it, although they can be modulated as well and have a default value of their own.
    ASSERT_EQ(strip->GetModulatableControls().size(), 3u);
    EXPECT_EQ(strip->GetModulatableControls()[2].get(), strip->GetPitchKnob());
    EXPECT_FLOAT_EQ(strip->GetDefaultValueForControl(strip->GetPitchKnob()), 0.5f);
    EXPECT_FLOAT_EQ(strip->GetDefaultValueForControl(strip->GetGainSlider()), 0.7937005f);
    EXPECT_FLOAT_EQ(strip->GetDefaultValueForControl(strip->GetSendKnob(1)), 0.0f);
    // The identity is made of the current engine, the pad and -1. A later test switches to engine
    // 3 and expects {3, 4, -1} from the same strip, so it has to be worked out from the current
    // engine and not kept from creation.
    EXPECT_EQ(strip->GetEffectIdentity(), (EditorMixerChannel::EffectIdentity{0, 4, -1}));

    // The base's 38 items: item index is the location, "Parent" included.
    VCtrl::CtrlPopupButton* popup = strip->GetOutputPopup();
    ASSERT_EQ(popup->GetItemCount(), 38u);
    EXPECT_EQ(popup->GetItemTitle(0).StdString(), "Parent");
    EXPECT_EQ(popup->GetItemTitle(1).StdString(), "Master");
    EXPECT_EQ(popup->GetItemTitle(37).StdString(), "Aux 4");
    // The first, an inner and the last item are tried. For each, the item index must arrive
    // unchanged as value 0 of the message and as the pad's stored location, with no offset for
    // "Parent".
    for (int item : {0, 2, 37})
    {
        SCOPED_TRACE(item);
        m_recorder.seen.clear();
        popup->SetValue(item);
        popup->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0);
        Settle();
        const std::vector<PostedMessage> posts = Posted(MT::e_setPadOutput);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].indices, (std::vector<int32_t>{0, 4, -1, -1, -1, -1}));
        EXPECT_EQ(posts[0].values[0].ValueAsInt(), item);
        EXPECT_EQ(static_cast<int>(PadAt(0, 4).GetOutputLocation()), item);
        // Item 20 is none of the tested ones and is set without an event, so the pad never hears
        // of it. The refresh has to overwrite it with the stored location, which shows that the
        // popup is read back from the model.
        popup->SetValue(20);
        strip->UpdateChannel();
        EXPECT_EQ(popup->IntValue(), item);
    }
}

// --- parameter and send edits ------------------------------------------------------

struct EditCase
{
    const char* control; // "Gain", "Pan", "Pitch", "Send 1" .. "Send 4"
    // This is one of the part constants, or 0 for an event that names no part. The expectations
    // treat 0 like kBoth.
    int userValue;
    // This is the source chosen before the edit, and so the column that receives the depth. With 0
    // there is no such column and a depth has nowhere to go.
    int source;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show the parameter. Without it
// a failing case would be reported as the raw bytes of the struct, pointer included.
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.control << " u" << c.userValue << " s" << c.source;
}

class PadStripEditTest : public PadStripTest, public ::testing::WithParamInterface<EditCase>
{
};

// One table over control x user value x source on pad 5 of engine 2: the
// messages in order, then the pad.
TEST_P(PadStripEditTest, PostsTheBaseAndTheDepthByTheEventsPartsThenThePadFollows)
{
    const EditCase& c = GetParam();
    SelectEngine(1);
    PadStrip* strip = MakeStrip(4);
    // The source has to be chosen before the edit because the depth is posted for the chosen
    // source. The recorder is cleared further down, so that what it holds comes from the simulated
    // drag alone.
    ChooseSource(c.source);
    const std::string name = c.control;
    const int send = name.rfind("Send ", 0) == 0 ? name[5] - '1' : -1;
    Ctrl* control = ControlNamed(strip, name);
    m_recorder.seen.clear();
    const float base = 0.3f;
    const float depth = -0.25f;
    Moved(control, base, depth, c.userValue);
    Settle();

    // With kBoth and Slot3 both flags are true and two messages are due: 0.3 for column 0, then
    // -0.25 for Slot3. With kDepth and source 0 both are false, and the size check below then
    // demands that nothing is posted.
    const bool sendsBase = c.userValue != kDepth;
    const bool sendsDepth = c.userValue != kPrimary && c.source != 0;
    struct Expected
    {
        float value;
        int column;
    };
    std::vector<Expected> expected;
    if (sendsBase) expected.push_back({base, 0});
    if (sendsDepth) expected.push_back({depth, c.source});

    const std::vector<PostedMessage> posts = Posted(send >= 0 ? MT::e_setPadSendLevel : MT::e_setPadParameter);
    ASSERT_EQ(posts.size(), expected.size());
    for (size_t i = 0; i < posts.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(posts[i].indices, (std::vector<int32_t>{1, 4, -1, -1, -1, -1}));
        // The two message kinds hold their values in different order: a send has its number at 0
        // and the level at 1, a parameter has the value at 0 and its ID at 1. The column is at 2
        // in both.
        if (send >= 0)
        {
            EXPECT_EQ(posts[i].values[0].ValueAsInt(), send);
            EXPECT_FLOAT_EQ(posts[i].values[1].ValueAsFloat(), expected[i].value);
        }
        else
        {
            EXPECT_FLOAT_EQ(posts[i].values[0].ValueAsFloat(), expected[i].value);
            EXPECT_EQ(posts[i].values[1].ValueAsInt(), control->ID());
        }
        EXPECT_EQ(posts[i].values[2].ValueAsInt(), expected[i].column);
    }
    // A posted message does not prove that the pad took it, so each expected value is also read
    // from the pad itself. Column 0 is where the base value is stored; other columns hold depths.
    for (const Expected& e : expected)
    {
        const auto column = static_cast<Defines::QuellixSources>(e.column);
        const float stored = send >= 0 ? PadAt(1, 4).GetAuxSend(static_cast<unsigned>(send), column)
                                       : PadAt(1, 4).GetParameter(static_cast<Pad::PadParameters>(control->ID()), column);
        EXPECT_FLOAT_EQ(stored, e.value) << "column " << e.column;
    }
    // The same pad number in engine index 0 must keep its default pan. This catches an edit that
    // reaches the right pad of the wrong engine.
    EXPECT_FLOAT_EQ(PadAt(0, 4).GetParameter(Pad::Pan, Defines::ActualParameter), 0.5f) << "engine 1 untouched";
}

// Five controls, four user values and three sources give 60 cases. Sends 1 and 3 stand in for the
// four sends, which is enough to show that the send number follows the knob.
std::vector<EditCase> EditCases()
{
    std::vector<EditCase> cases;
    for (const char* control : {"Gain", "Pan", "Pitch", "Send 1", "Send 3"})
        for (int u : {kPrimary, kDepth, kBoth, 0})
            for (int source : {0, static_cast<int>(Defines::Velocity), static_cast<int>(Defines::Slot3)})
                cases.push_back({control, u, source});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ControlsPartsSources, PadStripEditTest, ::testing::ValuesIn(EditCases()));

TEST_F(PadStripTest, ARealDragOfThePanKnobPostsBaseMessagesForItsPad)
{
    SelectEngine(1);
    PadStrip* strip = MakeStrip(4);
    m_recorder.seen.clear();
    DiscDrag(*strip->GetPanKnob());
    Settle();
    const std::vector<PostedMessage> posts = Posted(MT::e_setPadParameter);
    // How many messages a drag posts depends on the pointer moves, so the count is left open and
    // each post is checked instead. No source is chosen here, hence column 0 throughout.
    ASSERT_FALSE(posts.empty());
    for (const PostedMessage& post : posts)
    {
        EXPECT_EQ(post.indices[0], 1);
        EXPECT_EQ(post.indices[1], 4);
        EXPECT_EQ(post.values[1].ValueAsInt(), Pad::Pan);
        EXPECT_EQ(post.values[2].ValueAsInt(), 0);
    }
    EXPECT_FLOAT_EQ(PadAt(1, 4).GetParameter(Pad::Pan, Defines::ActualParameter), strip->GetPanKnob()->FloatValue());
    // The pan starts at 0.5. If the drag had moved nothing, the comparison of pad and knob above
    // would hold for two untouched values, so a real change is required as well.
    EXPECT_NE(strip->GetPanKnob()->FloatValue(), 0.5f);
}

// With pads 5 and 10 selected the audio side moves pad 10 by the same
// difference (clamped) and gives it the same mute; a pad outside the
// selection stays.
TEST_F(PadStripTest, SelectedPadsMoveByTheSameDifferenceAndTakeTheSameSettings)
{
    PadStrip* strip = MakeStrip(4);
    // Pad 9 gets its starting values before the selection exists, so the spreading of edits cannot
    // touch them. They differ from pad 4's values on purpose: copying the value would give 0.7 for
    // the pan, while adding the difference gives 1.1, clamped to 1.
    SetPadParameter(0, 9, Pad::Pan, 0.9f, 0);
    SetPadSend(0, 9, 2, 0.1f, 0);
    SelectPads(0, 4, (1ull << 4) | (1ull << 9));
    const float pan = PadAt(0, 4).GetParameter(Pad::Pan, Defines::ActualParameter);
    Moved(strip->GetPanKnob(), pan + 0.2f, 0.0f, kPrimary);
    Moved(strip->GetSendKnob(2), 0.4f, 0.0f, kPrimary);
    Drive().ClickOn(*strip->GetMuteButton());
    Settle();
    EXPECT_FLOAT_EQ(PadAt(0, 4).GetParameter(Pad::Pan, Defines::ActualParameter), pan + 0.2f);
    EXPECT_FLOAT_EQ(PadAt(0, 9).GetParameter(Pad::Pan, Defines::ActualParameter), 1.0f) << "0.9 + 0.2, clamped";
    EXPECT_FLOAT_EQ(PadAt(0, 9).GetAuxSend(2, Defines::ActualParameter), 0.5f) << "0.1 + 0.4";
    EXPECT_TRUE(PadAt(0, 4).IsMuted());
    EXPECT_TRUE(PadAt(0, 9).IsMuted());
    EXPECT_FALSE(PadAt(0, 5).IsMuted());
    EXPECT_FLOAT_EQ(PadAt(0, 5).GetParameter(Pad::Pan, Defines::ActualParameter), 0.5f) << "not selected";
    const std::vector<PostedMessage> mutes = Posted(MT::e_mutePad);
    ASSERT_EQ(mutes.size(), 1u) << "one message; the spread is the audio side's";
    EXPECT_EQ(mutes[0].indices[1], 4);
}

TEST_F(PadStripTest, ThePitchIgnoresADoubleClickButItsMenuResetsToCentre)
{
    // The option is switched on so that the double click really is a request to reset. With it
    // off, the pitch staying at 0.8 would say nothing about the pitch knob. The send at the end of
    // the test relies on the same setting.
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), true);
    PadStrip* strip = MakeStrip(2);
    SetPadParameter(0, 2, Pad::Pitch, 0.8f, 0);
    m_recorder.seen.clear();
    Drive().DoubleClick(DiscPoint(*strip->GetPitchKnob()));
    Settle();
    EXPECT_TRUE(Posted(MT::e_setPadParameter).empty());
    EXPECT_FLOAT_EQ(PadAt(0, 2).GetParameter(Pad::Pitch, Defines::ActualParameter), 0.8f);
    EXPECT_FALSE(OpenMenu()) << "and no typed entry or menu either";

    const int undos = UndoCount();
    Drive().RightClick(DiscPoint(*strip->GetPitchKnob()));
    VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Reset", "Edit", "Remove all modulation from this control"}));
    Choose(ItemNamed(*menu, "Reset"));
    Settle();
    const std::vector<PostedMessage> posts = Posted(MT::e_setPadParameter);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_FLOAT_EQ(posts[0].values[0].ValueAsFloat(), 0.5f);
    EXPECT_EQ(posts[0].values[1].ValueAsInt(), Pad::Pitch);
    EXPECT_FLOAT_EQ(PadAt(0, 2).GetParameter(Pad::Pitch, Defines::ActualParameter), 0.5f);
    // The reset from the menu changes the pad but leaves the undo count alone, whereas a drag of
    // the same knob adds one entry, as the undo tests below show.
    EXPECT_EQ(UndoCount(), undos);

    // A send's double click resets it to 0.
    SetPadSend(0, 2, 1, 0.6f, 0);
    // The send knobs have to be on show before the pointer can reach them, so the mode is switched
    // and a tick runs before the double click.
    strip->SetDisplayMode(EditorMixerChannel::kShowSends);
    Tick();
    m_recorder.seen.clear();
    Drive().DoubleClick(DiscPoint(*strip->GetSendKnob(1)));
    Settle();
    ASSERT_FALSE(Posted(MT::e_setPadSendLevel).empty());
    // The presses of a double click may post something before the reset does, so the last message
    // is the one that counts.
    const PostedMessage last = Posted(MT::e_setPadSendLevel).back();
    EXPECT_EQ(last.values[0].ValueAsInt(), 1);
    EXPECT_FLOAT_EQ(last.values[1].ValueAsFloat(), 0.0f);
    EXPECT_EQ(last.values[2].ValueAsInt(), 0);
    EXPECT_FLOAT_EQ(PadAt(0, 2).GetAuxSend(1, Defines::ActualParameter), 0.0f);
}

TEST_F(PadStripTest, RemovingAllModulationPostsTwentyEightClearsAndNoUndo)
{
    PadStrip* strip = MakeStrip(3);
    SetPadParameter(0, 3, Pad::Pitch, 0.4f, Defines::Slot2);
    SetPadSend(0, 3, 3, -0.3f, Defines::Macro1);
    const int undos = UndoCount();
    // One parameter and one send are enough to cover both message layouts. Each has one modulation
    // set beforehand, so the bit fields checked at the end start out non-zero.
    for (Ctrl* control : {static_cast<Ctrl*>(strip->GetPitchKnob()), static_cast<Ctrl*>(strip->GetSendKnob(3))})
    {
        m_recorder.seen.clear();
        strip->RemoveAllQuellixFromControl(control);
        Settle();
        const bool send = control == strip->GetSendKnob(3);
        const std::vector<PostedMessage> posts = Posted(send ? MT::e_setPadSendLevel : MT::e_setPadParameter);
        ASSERT_EQ(posts.size(), 28u);
        // The clears run through sources 1 to 28 in order, each with value 0. Column 0 is not
        // among them, because it holds the base value, which removing modulation must leave as it
        // is.
        for (int s = 1; s <= 28; ++s)
        {
            const PostedMessage& post = posts[static_cast<size_t>(s - 1)];
            EXPECT_EQ(post.indices[1], 3);
            EXPECT_EQ(post.values[send ? 0 : 1].ValueAsInt(), send ? 3 : Pad::Pitch);
            EXPECT_FLOAT_EQ(post.values[send ? 1 : 0].ValueAsFloat(), 0.0f);
            EXPECT_EQ(post.values[2].ValueAsInt(), s);
        }
    }
    EXPECT_EQ(UndoCount(), undos);
    EXPECT_EQ(PadAt(0, 3).GetParameterModulationBitField(Pad::Pitch), 0u);
    EXPECT_EQ(PadAt(0, 3).GetAuxSendModulationBitField(3), 0u);
}

// --- undo ---------------------------------------------------------------------------

struct UndoCase
{
    const char* gesture; // "Gain", "Pan", "Pitch", "Send 2", "Mute", "Solo", "Output", "Name"
    // True adds pad index 11 to the selection, so the edit has a second pad to spread to and the
    // description changes its wording.
    bool several;
    // The text expected on top of the undo list; it counts engines, pads and sends from 1.
    const char* description;
};

void PrintTo(const UndoCase& c, std::ostream* os)
{
    *os << c.gesture << (c.several ? " several" : " one");
}

class PadStripUndoTest : public PadStripTest, public ::testing::WithParamInterface<UndoCase>
{
};

// Pad 5 of engine 2, alone or with pad 12 selected.
TEST_P(PadStripUndoTest, ThePressRecordsTheAllocatorsEntryAndUndoRedoReturnThePads)
{
    const UndoCase& c = GetParam();
    SelectEngine(1);
    PadStrip* strip = MakeStrip(4);
    // Pad 4 alone gives mask 16, and with pad 11 it is 16 + 2048 = 2064. Selection and display
    // mode are set before the undo count is taken, so neither can be mistaken for the gesture's
    // entry.
    SelectPads(1, 4, c.several ? (1ull << 4) | (1ull << 11) : 1ull << 4);
    const std::string gesture = c.gesture;
    if (gesture == "Send 2")
    {
        strip->SetDisplayMode(EditorMixerChannel::kShowSends);
        Tick();
    }
    // Both pads are captured even when one is selected. Pad 11 then has to come through the undo
    // and the redo in exactly the state it had at the same point before.
    const std::string before4 = PadForm(1, 4);
    const std::string before11 = PadForm(1, 11);
    const int undos = UndoCount();

    // Knobs, the slider and the buttons get real pointer gestures, since their entry is recorded
    // at the press. The output and the name raise the value-changed event directly, in place of
    // working the popup and the text field.
    if (gesture == "Gain")
    {
        const VCtrl::TPoint<int> from = RootDriver::CentreOf(*strip->GetGainSlider());
        // Screen y grows downwards, so 30 pixels less moves the slider up.
        Drive().Drag(from, {from.x, from.y - 30});
    }
    else if (gesture == "Pan")
        DiscDrag(*strip->GetPanKnob());
    else if (gesture == "Pitch")
        DiscDrag(*strip->GetPitchKnob());
    else if (gesture == "Send 2")
        DiscDrag(*strip->GetSendKnob(1));
    else if (gesture == "Mute")
        Drive().ClickOn(*strip->GetMuteButton());
    else if (gesture == "Solo")
        Drive().ClickOn(*strip->GetSoloButton());
    else if (gesture == "Output")
    {
        strip->GetOutputPopup()->SetValue(4);
        strip->GetOutputPopup()->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0);
    }
    else
    {
        strip->GetNameLabel()->SetText(SString("Rim"));
        strip->GetNameLabel()->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0);
    }
    Settle();
    const std::string after4 = PadForm(1, 4);
    const std::string after11 = PadForm(1, 11);
    // A gesture that missed its control would leave the two forms equal, and the undo and redo
    // checks would then pass without testing anything.
    ASSERT_NE(after4, before4) << "the gesture changed pad 5";

    // One gesture makes exactly one entry, even when a drag posts many messages or the edit
    // reaches two pads. A single Undo therefore has to bring both pads back.
    ASSERT_EQ(UndoCount(), undos + 1) << ::testing::PrintToString(UndoDescriptions());
    EXPECT_EQ(UndoTop(), std::string(c.description));
    Undo();
    EXPECT_EQ(PadForm(1, 4), before4);
    EXPECT_EQ(PadForm(1, 11), before11);
    Redo();
    EXPECT_EQ(PadForm(1, 4), after4);
    EXPECT_EQ(PadForm(1, 11), after11);
    // Spreading is not demanded for the name, whose description is also the same with one pad
    // selected or two. For the other gestures pad 11 must have changed, or undoing it would prove
    // nothing.
    if (c.several && gesture != "Name")
    {
        EXPECT_NE(after11, before11) << "the audio side spread the edit";
    }
}

INSTANTIATE_TEST_SUITE_P(
    GesturesBySelection, PadStripUndoTest,
    ::testing::Values(UndoCase{"Gain", false, "Changed Gain on E 2 P 5"}, UndoCase{"Pan", false, "Changed Pan on E 2 P 5"},
                      UndoCase{"Pitch", false, "Changed Pitch on E 2 P 5"},
                      UndoCase{"Send 2", false, "Changed send 2 on E 2 P 5"},
                      UndoCase{"Mute", false, "Changed Mute on E 2 P 5"}, UndoCase{"Solo", false, "Changed Solo on E 2 P 5"},
                      UndoCase{"Output", false, "Changed Output on E 2 P 5"},
                      UndoCase{"Name", false, "Changed pad name"},
                      UndoCase{"Gain", true, "Changed Gain on multiple pads on E 2"},
                      UndoCase{"Pitch", true, "Changed Pitch on multiple pads on E 2"},
                      UndoCase{"Send 2", true, "Changed send 2 on multiple pads on E 2"},
                      UndoCase{"Mute", true, "Changed Mute on multiple pads on E 2"},
                      UndoCase{"Output", true, "Changed Output on multiple pads on E 2"},
                      UndoCase{"Name", true, "Changed pad name"}));

// --- routing menu -------------------------------------------------------------------

class PadStripRouteTest : public PadStripTest, public ::testing::WithParamInterface<const char*>
{
};

// Every pad of the current engine alone, one engine entry; sequential
// routing stops at the last location, the pads after it keep theirs.
TEST_P(PadStripRouteTest, EachPadEndsAtItsLocationAndNoneBeyondTheLast)
{
    const std::string item = GetParam();
    SelectEngine(2);
    PadStrip* strip = MakeStrip(7);
    // The starting locations run from 10 to 29, so none is parent (0) or master (1). Sequential
    // routing gives pad p location p + 2, which also never equals 10 + p % 20. Each pad that is
    // routed therefore shows a real change.
    for (int p = 0; p < 64; ++p) SetPadOutput(2, p, 10 + p % 20);
    Settle();
    // Two pads are selected to show that routing ignores the selection. If a message for pad 7
    // were spread, pad 40 would end up at pad 7's location instead of its own.
    SelectPads(2, 7, (1ull << 7) | (1ull << 40));
    const std::vector<int> before = Locations(2);
    const std::vector<int> otherEngine = Locations(0);
    const int undos = UndoCount();
    m_recorder.seen.clear();
    Drive().RightClick(RootDriver::CentreOf(*strip->GetOutputPopup()));
    VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Set all to parent", "Set all to master", "Output sequentially"}));
    // Below the popup, at its left edge.
    const VCtrl::TRect<int> popup = strip->GetOutputPopup()->AbsRect();
    EXPECT_EQ(menu->AbsRect().x, popup.x);
    EXPECT_EQ(menu->AbsRect().y, popup.y + popup.height);
    Choose(ItemNamed(*menu, item));
    Settle();

    // Sequential routing starts behind parent and master: pad 0 goes to 2, pad 7 to 9 and pad 35
    // to 37, the last item. Pads 36 to 63 find no location left and keep the one they had.
    std::vector<int> expected(64);
    for (int p = 0; p < 64; ++p)
        expected[static_cast<size_t>(p)] = item == "Set all to parent"   ? 0
                                           : item == "Set all to master" ? 1
                                           : p <= 35                     ? p + 2
                                                                         : before[static_cast<size_t>(p)];
    EXPECT_EQ(Locations(2), expected);
    EXPECT_EQ(Locations(0), otherEngine);
    const std::vector<PostedMessage> posts = Posted(MT::e_setPadOutputNoSelection);
    // Locations 2 to 37 make 36 messages. The other two items address all 64 pads, including those
    // whose location would not change.
    ASSERT_EQ(posts.size(), item == "Output sequentially" ? 36u : 64u);
    for (size_t i = 0; i < posts.size(); ++i)
    {
        EXPECT_EQ(posts[i].indices[0], 2);
        EXPECT_EQ(posts[i].indices[1], static_cast<int>(i)) << "pad 0 first";
        EXPECT_LE(posts[i].values[0].ValueAsInt(), static_cast<int>(AudioOutputs::kAux4));
    }
    if (item == "Output sequentially")
    {
        EXPECT_EQ(strip->GetOutputPopup()->GetItemTitle(static_cast<unsigned>(PadAt(2, 35).GetOutputLocation())).StdString(),
                  "Aux 4");
        EXPECT_EQ(strip->GetOutputPopup()->IntValue(), 9) << "pad 8 at sub output 8";
    }
    // The whole routing is one entry, so one Undo has to restore all 64 locations, and not just
    // those of the selected pads.
    ASSERT_EQ(UndoCount(), undos + 1);
    EXPECT_EQ(UndoTop(), item == "Set all to parent"   ? "Routed pads to parent"
                         : item == "Set all to master" ? "Routed pads to master"
                                                       : "Routed pads to sequential");
    Undo();
    EXPECT_EQ(Locations(2), before);
    Redo();
    EXPECT_EQ(Locations(2), expected);
}

INSTANTIATE_TEST_SUITE_P(Items, PadStripRouteTest,
                         ::testing::Values("Set all to parent", "Set all to master", "Output sequentially"));

// --- the strip's own menu -----------------------------------------------------------

TEST_F(PadStripTest, ARightPressOnTheStripOpensTheHitControlsMenuElseTheSharedPadMenu)
{
    SelectEngine(1);
    PadStrip* strip = MakeStrip(6);
    const VCtrl::TPoint<int> origin{strip->AbsRect().x, strip->AbsRect().y};
    // ShowStripMenu takes points relative to the strip, while the pointer driver takes absolute
    // ones. This lambda gives the first kind from a control's top left corner, and origin below
    // serves for the second.
    auto local = [&](const Ctrl& control, int dx = 0, int dy = 0) {
        const VCtrl::TRect<int> r = control.GetRectRelativeToParent(strip);
        return VCtrl::TPoint<int>{r.x + dx, r.y + dy};
    };
    const std::vector<std::string> knobMenu{"Reset", "Edit", "Remove all modulation from this control"};

    // On the strip at the pan knob's top left corner: the pan knob's menu,
    // whose reset acts on the pan.
    strip->ShowStripMenu(local(*strip->GetPanKnob()), 0);
    VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), knobMenu);
    // The pan is moved off centre while the menu is open, so that the reset has something to undo
    // and its target can be told from the value.
    SetPadParameter(1, 6, Pad::Pan, 0.2f, 0);
    Choose(ItemNamed(*menu, "Reset"));
    Settle();
    EXPECT_FLOAT_EQ(PadAt(1, 6).GetParameter(Pad::Pan, Defines::ActualParameter), 0.5f);

    // Just past the right and bottom edges is no longer the knob.
    const VCtrl::TRect<int> pan = strip->GetPanKnob()->GetRectRelativeToParent(strip);
    // A control's rectangle includes its left and top edges but not its right and bottom ones: a
    // knob at x = 10 with width 30 ends at 39, and 40 is outside. Together with the corner tested
    // above this pins down both ends of the hit test.
    strip->ShowStripMenu({pan.x + pan.width, pan.y + pan.height}, 0);
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_NE(Titles(*menu), knobMenu);
    // The menu is closed by hand because nothing is chosen from it. The next OpenMenu then finds
    // the new menu and not this one.
    menu->Disappear();

    // Empty strip space through the pointer: the shared pad menu of this pad.
    const VCtrl::TPoint<int> empty{origin.x + 1, origin.y + 29};
    Drive().RightClick(empty);
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    // The reference menu is built by the shared constructor and never opened. Comparing titles
    // with it keeps this test valid when items are added to the pad menu.
    auto reference = VCtrl::CtrlOptionMenu::NewTyped();
    // The pattern index is raised to at least 0 before the cast, because a negative index would
    // turn into a huge unsigned number.
    MenuConstructor::ConstructPadMenu(*reference, 1, 6, static_cast<unsigned>(std::max(m_torva->GetCurrentPatternOfCurrentEngineIndex(), 0)),
                                      strip, m_torva);
    EXPECT_EQ(Titles(*menu), Titles(*reference));
    EXPECT_NE(ItemNamed(*menu, "Rename pad"), nullptr);
    menu->Disappear();

    // A real right click on the pan knob opens its menu once, and on the
    // output popup the routing menu stays.
    Drive().RightClick(DiscPoint(*strip->GetPanKnob()));
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), knobMenu);
    menu->Disappear();
    Drive().RightClick(RootDriver::CentreOf(*strip->GetOutputPopup()));
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu).front(), "Set all to parent");
    menu->Disappear();

    // With the sends shown the candidates are the send knobs: the pan's
    // place is now empty space, or a send.
    strip->SetDisplayMode(EditorMixerChannel::kShowSends);
    Tick();
    // One pixel inside the corner is enough to hit the send knob. The send is then set to 0.7 with
    // the menu open, so that the reset to 0 shows which control the menu belongs to.
    strip->ShowStripMenu(local(*strip->GetSendKnob(2), 1, 1), 0);
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), knobMenu);
    SetPadSend(1, 6, 2, 0.7f, 0);
    Choose(ItemNamed(*menu, "Reset"));
    Settle();
    EXPECT_FLOAT_EQ(PadAt(1, 6).GetAuxSend(2, Defines::ActualParameter), 0.0f) << "the send's reset";
}

// --- name ---------------------------------------------------------------------------

TEST_F(PadStripTest, TheNameIsThePlaceholderThenThePadsAndATypedNameIsPostedCutWhole)
{
    {
        // This strip gets a skin and an ID but is never placed in the editor, so it has no pad
        // name to read. It shows the placeholder, which counts from 1: ID 4 gives "Pad 5".
        auto lone = VFoundation::MakeRef<PadStrip>();
        std::unique_ptr<VFoundation::SerializationNode> node = SkinNode("MixerChannel.skin");
        lone->LoadSkin(*node);
        lone->SetID(4);
        EXPECT_EQ(lone->GetNameLabel()->StringValue().StdString(), "Pad 5");
    }
    ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_setPadName, {0, 3},
                                           {VFoundation::VValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>("Kick").get())}));
    Settle();
    PadStrip* strip = MakeStrip(3);
    EXPECT_EQ(strip->GetNameLabel()->StringValue().StdString(), "Kick");

    // The name buffer holds 64 bytes including the terminator, and the accented letter takes two
    // bytes in UTF-8. After 62 letters the text is 64 bytes long and one too many, so the whole
    // letter is dropped and 62 bytes remain, not 63 with half a character. After 61 letters it
    // comes to 63 and fits.
    const std::string long62(62, 'a');
    struct Row
    {
        std::string typed;
        std::string stored;
    } rows[] = {{"Snare", "Snare"}, {"", ""}, {long62 + "\xC3\xA9", long62}, {std::string(61, 'b') + "\xC3\xA9", std::string(61, 'b') + "\xC3\xA9"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.typed);
        m_recorder.seen.clear();
        strip->GetNameLabel()->SetText(SString(row.typed.c_str()));
        strip->GetNameLabel()->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0);
        Settle();
        ASSERT_EQ(Posted(MT::e_setPadName).size(), 1u);
        EXPECT_EQ(Posted(MT::e_setPadName)[0].indices[1], 3);
        EXPECT_EQ(std::string(PadAt(0, 3).GetName().CString()), row.stored);
        EXPECT_EQ(UndoTop(), "Changed pad name");
        EXPECT_EQ(strip->GetNameLabel()->StringValue().StdString(), row.stored) << "the notice refreshed the label";
    }

    // No pooled message: nothing is posted, nothing recorded.
    const int undos = UndoCount();
    // HoldPool must have taken at least one message, otherwise the pool was not really drained and
    // the case tests nothing. The pool is released before Settle, so a name kept back for a later
    // attempt would show up in the recorder.
    ASSERT_GT(HoldPool(Message::TheClass()), 0u);
    strip->GetNameLabel()->SetText(SString("Lost"));
    strip->GetNameLabel()->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0);
    ReleasePools();
    m_recorder.seen.clear();
    Settle();
    EXPECT_TRUE(Posted(MT::e_setPadName).empty());
    EXPECT_EQ(UndoCount(), undos);
    // The pad still has the name from the last row of the table.
    EXPECT_EQ(std::string(PadAt(0, 3).GetName().CString()), std::string(61, 'b') + "\xC3\xA9");
}

// --- refresh ------------------------------------------------------------------------

TEST_F(PadStripTest, AStripWithoutAPadShowsEveryControlDisabledAndOff)
{
    PadStrip* strip = MakeStrip(4);
    // Pad 4 is muted and given output 6 first, so that the off button and item 0 checked below are
    // real changes and not the values a new strip starts with.
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_mutePad, 0, 4, -1, -1, -1, -1, SValue(true), {}, {}));
    SetPadOutput(0, 4, 6);
    Settle();
    EXPECT_TRUE(strip->GetMuteButton()->BoolValue());
    // Pads run from 0 to 63, so 64 is the first ID without one. The ID alone does not refresh the
    // controls; UpdateChannel has to follow, here and on the way back to pad 4.
    strip->SetID(64);
    strip->UpdateChannel();
    for (Ctrl* c : {static_cast<Ctrl*>(strip->GetGainSlider()), static_cast<Ctrl*>(strip->GetPanKnob()),
                    static_cast<Ctrl*>(strip->GetPitchKnob()), static_cast<Ctrl*>(strip->GetNameLabel()),
                    static_cast<Ctrl*>(strip->GetMuteButton()), static_cast<Ctrl*>(strip->GetSoloButton()),
                    static_cast<Ctrl*>(strip->GetOutputPopup()), static_cast<Ctrl*>(strip->GetSendKnob(0)),
                    static_cast<Ctrl*>(strip->GetSendKnob(3))})
        EXPECT_FALSE(c->IsEnabled()) << c->GetName().CString();
    EXPECT_FALSE(strip->GetMuteButton()->BoolValue());
    EXPECT_FALSE(strip->GetSoloButton()->BoolValue());
    EXPECT_EQ(strip->GetOutputPopup()->IntValue(), 0);
    EXPECT_EQ(strip->GetNameLabel()->StringValue().StdString(), "Pad 65") << "the text stays";

    // Nothing to highlight, nothing to mark, nothing to tick.
    m_editorSide.seen.clear();
    strip->GetPanKnob()->NotifyListeners(CtrlEvent::eMouseEntered, SValue(0), 0);
    Settle();
    EXPECT_TRUE(EditorHighlights().empty());
    Hand(strip, MT::e_quellixSourceEntered, {}, {SValue(static_cast<int>(Defines::Slot1))});
    EXPECT_FALSE(strip->GetPanKnob()->IsModulated());
    // Nothing is compared after this tick. It merely has to run through with no pad behind the ID.
    strip->ATC_Tick();

    // Back on a pad, all comes back.
    strip->SetID(4);
    strip->UpdateChannel();
    EXPECT_TRUE(strip->GetMuteButton()->IsEnabled());
    EXPECT_TRUE(strip->GetMuteButton()->BoolValue());
    EXPECT_EQ(strip->GetOutputPopup()->IntValue(), 6);
    EXPECT_TRUE(strip->GetSendKnob(0)->IsEnabled());
}

TEST_F(PadStripTest, TheStripFollowsItsPadOfTheCurrentEngineAndOnlyItsNotices)
{
    // The second strip shows pad 9 and serves as the control: none of pad 4's changes may appear
    // on it.
    PadStrip* strip4 = MakeStrip(4);
    PadStrip* strip9 = MakeStrip(9, 300, 140);
    // A knob shows one depth at a time, that of the chosen source. Slot1 has to be chosen for the
    // 0.125 stored in its column to appear as the depth part.
    ChooseSource(Defines::Slot1);
    // The model through the audio side; the notices refresh the strip.
    SetPadParameter(0, 4, Pad::Pitch, 0.75f, 0);
    SetPadParameter(0, 4, Pad::Pitch, 0.125f, Defines::Slot1);
    SetPadSend(0, 4, 3, 0.6f, 0);
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_soloPad, 0, 4, -1, -1, -1, -1, SValue(true), {}, {}));
    SetPadOutput(0, 4, 3);
    Settle();
    EXPECT_FLOAT_EQ(strip4->GetPitchKnob()->FloatValue(), 0.75f);
    EXPECT_FLOAT_EQ(strip4->GetPitchKnob()->FloatValue(QuellixBase::ePartDepth), 0.125f);
    EXPECT_FLOAT_EQ(strip4->GetSendKnob(3)->FloatValue(), 0.6f);
    EXPECT_TRUE(strip4->GetSoloButton()->BoolValue());
    EXPECT_EQ(strip4->GetOutputPopup()->IntValue(), 3);
    EXPECT_FALSE(strip9->GetSoloButton()->BoolValue());

    // Stray local values: only a notice of (current engine, this pad) puts them back.
    struct Row
    {
        uint32_t type;
        int engine;
        int pad;
        bool refreshes;
    } rows[] = {{MT::e_updatePadParameter, 0, 4, true}, {MT::e_updatePadSetting, 0, 4, true},
                {MT::e_updatePadSends, 0, 4, true},     {MT::e_updatePadSends, 1, 4, false},
                {MT::e_updatePadSends, 0, 9, false},    {MT::e_updatePadParameter, 3, 4, false},
                {MT::e_updateAll, -1, -1, true},        {MT::e_updateAllPads, -1, -1, true},
                {MT::e_updateEngineSelectionChanged, -1, -1, true}, {MT::e_updatePad, 0, 4, false}};
    // Each row first puts in a stray pan of 0.2 and a solo that is off, while the pad holds 0.5
    // and on. A refresh brings both back, which is why the refreshes flag doubles as the expected
    // solo state. Setting the strays anew keeps the rows independent of each other.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << row.type << " " << row.engine << " " << row.pad);
        strip4->GetPanKnob()->SetValue(0.2f);
        strip4->GetSoloButton()->SetValue(false);
        Hand(strip4, row.type, {row.engine, row.pad}, {SValue(0)});
        EXPECT_FLOAT_EQ(strip4->GetPanKnob()->FloatValue(), row.refreshes ? 0.5f : 0.2f);
        EXPECT_EQ(strip4->GetSoloButton()->BoolValue(), row.refreshes);
    }

    // Another engine made current: the same strip shows that engine's pad 5.
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setPadName, 3, 4, -1, -1, -1, -1,
                                            VFoundation::VValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>("Clap").get()),
                                            {}, {}));
    SelectEngine(3);
    EXPECT_EQ(strip4->GetNameLabel()->StringValue().StdString(), "Clap");
    EXPECT_FALSE(strip4->GetSoloButton()->BoolValue());
    EXPECT_FLOAT_EQ(strip4->GetPitchKnob()->FloatValue(), 0.5f);
    EXPECT_EQ(strip4->GetEffectIdentity(), (EditorMixerChannel::EffectIdentity{3, 4, -1}));
    Hand(strip4, MT::e_updatePadSetting, {0, 4}, {SValue(0)});
    // In the table this notice refreshed the strip. Engine 3 is current now and the notice still
    // names engine 0, so the stray value has to stay.
    strip4->GetPanKnob()->SetValue(0.2f);
    Hand(strip4, MT::e_updatePadSetting, {0, 4}, {SValue(0)});
    EXPECT_FLOAT_EQ(strip4->GetPanKnob()->FloatValue(), 0.2f) << "engine 1 is no longer current";

    // A knob being dragged keeps its own value.
    const VCtrl::TPoint<int> at = DiscPoint(*strip4->GetPanKnob());
    Drive().Press(at);
    Drive().Move({at.x, at.y - 10});
    const float dragged = strip4->GetPanKnob()->FloatValue();
    // The knob has to be modal for this check to mean anything. A refresh leaves a modal knob
    // alone, since writing the pad's value into it would make it jump under the pointer.
    ASSERT_TRUE(strip4->GetPanKnob()->IsModal());
    strip4->UpdateChannel();
    EXPECT_FLOAT_EQ(strip4->GetPanKnob()->FloatValue(), dragged);
    Drive().Release({at.x, at.y - 10});
}

TEST_F(PadStripTest, TheTickShowsTheStoredModulatedValueElseTheControlsOwn)
{
    SelectEngine(2);
    PadStrip* strip = MakeStrip(5);
    SetPadParameter(2, 5, Pad::Gain, 0.6f, 0);
    SetPadSend(2, 5, 1, 0.3f, 0);
    EngineState& state = *m_torva->GetEngineState(2);
    // A negative stored value means that there is no modulated value, and the tick then takes the
    // control's own. Gain falls back to 0.6 and send 2 to 0.3, while pitch and send 3 take the
    // stored 0.9 and 0.4.
    state.SetPadQuellixValue(5, Pad::Gain, -1.0f);
    state.SetPadQuellixValue(5, Pad::Pitch, 0.9f);
    state.SetPadQuellixValueAux(5, 1, -1.0f);
    state.SetPadQuellixValueAux(5, 2, 0.4f);
    strip->ATC_Tick();
    EXPECT_FLOAT_EQ(strip->GetGainSlider()->GetModulationPosition(), 0.6f) << "none stored: its own value";
    EXPECT_FLOAT_EQ(strip->GetPitchKnob()->GetModulationPosition(), 0.9f);
    EXPECT_FLOAT_EQ(strip->GetSendKnob(1)->GetModulationPosition(), 0.3f);
    EXPECT_FLOAT_EQ(strip->GetSendKnob(2)->GetModulationPosition(), 0.4f);
    state.SetPadQuellixValue(5, Pad::Gain, 0.25f);
    strip->ATC_Tick();
    EXPECT_FLOAT_EQ(strip->GetGainSlider()->GetModulationPosition(), 0.25f) << "followed live";

    // The stored value is changed to 0.75 after hiding, so a tick that still updated a hidden
    // strip would move the position away from 0.25.
    strip->SetVisible(false);
    state.SetPadQuellixValue(5, Pad::Gain, 0.75f);
    strip->ATC_Tick();
    EXPECT_FLOAT_EQ(strip->GetGainSlider()->GetModulationPosition(), 0.25f) << "hidden: the positions rest";
}

TEST_F(PadStripTest, SourcesAboveFourInteractAndTheLevelsArePads)
{
    SelectEngine(5);
    PadStrip* strip = MakeStrip(12);
    // The boundary lies between 4 and 5: source 4 does not interact, 5 does. The pitch knob's
    // second ring has to follow the same rule as the strip's own answer.
    for (int source = 0; source < Defines::kNumberOfQuellixSources; ++source)
    {
        ChooseSource(source);
        EXPECT_EQ(strip->CanInteractWithQuellixSource(), source > 4) << source;
        EXPECT_EQ(strip->GetPitchKnob()->IsDrawingSecondary(), source > 4) << source;
    }
    // The two pairs start from different values, so a call that wrote nothing on one side could
    // not pass as equal.
    float left = -1.0f, right = -1.0f;
    strip->GetOutputLevels(left, right);
    float wantLeft = -2.0f, wantRight = -2.0f;
    m_torva->GetPadOutputLevels(5, 12, wantLeft, wantRight);
    EXPECT_FLOAT_EQ(left, wantLeft);
    EXPECT_FLOAT_EQ(right, wantRight);
}

// --- highlights and modulation marks --------------------------------------------------

TEST_F(PadStripTest, EnteringAControlPostsItsBitFieldAndLeavingPostsZero)
{
    PadStrip* strip = MakeStrip(8);
    // A depth stored for a source sets that source's bit in the control's field, so entering the
    // pitch knob posts 1 << Slot3. Gain and send 1 have no depth and post 0 both on entering and
    // on leaving.
    SetPadParameter(0, 8, Pad::Pitch, 0.5f, Defines::Slot3);
    SetPadSend(0, 8, 2, 0.2f, Defines::Slot6);
    const struct
    {
        Ctrl* control;
        int bits;
    } rows[] = {{strip->GetPitchKnob(), 1 << Defines::Slot3},
                {strip->GetGainSlider(), 0},
                {strip->GetSendKnob(2), 1 << Defines::Slot6},
                {strip->GetSendKnob(0), 0}};
    for (const auto& row : rows)
    {
        m_editorSide.seen.clear();
        row.control->NotifyListeners(CtrlEvent::eMouseEntered, SValue(0), 0);
        row.control->NotifyListeners(CtrlEvent::eMouseExited, SValue(0), 0);
        Settle();
        EXPECT_EQ(EditorHighlights(), (std::vector<int>{row.bits, 0})) << row.control->GetName().CString();
    }
}

TEST_F(PadStripTest, ASourceEnteredMarksExactlyTheControlsItModulates)
{
    PadStrip* strip = MakeStrip(4);
    PadStrip* other = MakeStrip(5, 300, 140);
    SetPadSend(0, 4, 3, 0.4f, Defines::Slot6);
    SetPadParameter(0, 4, Pad::Pitch, -0.5f, Defines::Slot2);
    // The flags come in the order gain, pan, pitch, sends 1 to 4, so index 2 is the pitch and
    // index 6 the fourth send.
    auto marked = [](PadStrip* s) {
        std::vector<bool> out;
        for (Ctrl* c : {static_cast<Ctrl*>(s->GetGainSlider()), static_cast<Ctrl*>(s->GetPanKnob()),
                        static_cast<Ctrl*>(s->GetPitchKnob())})
            out.push_back(dynamic_cast<QuellixBase*>(c)->IsModulated());
        for (int k = 0; k < 4; ++k) out.push_back(s->GetSendKnob(k)->IsModulated());
        return out;
    };
    const std::vector<bool> none(7, false);
    ASSERT_TRUE(m_port->PostGlobalMessageToEditor(MT::e_quellixSourceEntered, {SValue(static_cast<int>(Defines::Slot6))}));
    Settle();
    EXPECT_EQ(marked(strip), (std::vector<bool>{false, false, false, false, false, false, true}));
    EXPECT_EQ(marked(other), none);
    // No exit is posted in between, so the marks add up: the send marked for Slot6 stays and the
    // pitch joins it for Slot2. The exit then clears both at once.
    ASSERT_TRUE(m_port->PostGlobalMessageToEditor(MT::e_quellixSourceEntered, {SValue(static_cast<int>(Defines::Slot2))}));
    Settle();
    EXPECT_EQ(marked(strip), (std::vector<bool>{false, false, true, false, false, false, true}));
    ASSERT_TRUE(m_port->PostGlobalMessageToEditor(MT::e_quellixSourceExited, {SValue(0)}));
    Settle();
    EXPECT_EQ(marked(strip), none);
}

// --- learn --------------------------------------------------------------------------

TEST_F(PadStripTest, EveryLearnableControlLearnsSavesAndReadsBackItsBinding)
{
    SelectEngine(1);
    PadStrip* strip = MakeStrip(4);
    struct Row
    {
        Ctrl* control;
        const char* name;
        uint32_t type;
        int value0; // -1: not set
        int value1;
        // This says which message value the controller fills in. A send message has the send
        // number at value 0, so its level goes into value 1; parameter, mute and solo messages
        // take the controller at value 0.
        bool intoValue1;
    };
    const Row rows[] = {
        {strip->GetGainSlider(), "Gain", MT::e_setPadParameter, -1, Pad::Gain, false},
        {strip->GetPanKnob(), "Pan", MT::e_setPadParameter, -1, Pad::Pan, false},
        {strip->GetPitchKnob(), "Pitch", MT::e_setPadParameter, -1, Pad::Pitch, false},
        {strip->GetMuteButton(), "Mute", MT::e_mutePad, -1, -1, false},
        {strip->GetSoloButton(), "Solo", MT::e_soloPad, -1, -1, false},
        {strip->GetSendKnob(0), "Send 1", MT::e_setPadSendLevel, 0, -1, true},
        {strip->GetSendKnob(2), "Send 3", MT::e_setPadSendLevel, 2, -1, true},
    };
    BindingMap* map = m_torva->GetBindingMap();
    map->RemoveAllBindings();
    // Each row takes the next controller number, 30 to 36 in table order. The second loop and the
    // controller 36 message near the end depend on this order, so adding or moving a row means
    // adjusting them.
    unsigned controller = 30;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        strip->SetDisplayMode(row.intoValue1 ? EditorMixerChannel::kShowSends : EditorMixerChannel::kShowGain);
        Tick();
        ASSERT_TRUE(Root().IsLearnable(row.control));
        Root().SetMIDILearnState(true);
        // The slider and the buttons are clicked as plain controls, the knobs on their disc. The
        // static_cast in the other branch is valid only because the remaining rows are all knobs;
        // another kind of control has to be added to this condition.
        if (row.control == strip->GetGainSlider() || row.control == strip->GetMuteButton() ||
            row.control == strip->GetSoloButton())
            Drive().ClickOn(*row.control);
        else
            Drive().Click(DiscPoint(*static_cast<VCtrl::CtrlQuellixKnob*>(row.control)));
        ASSERT_EQ(Root().GetLearnTarget(), row.control);
        Settle();
        ASSERT_TRUE(m_torva->HasPendingLearnBinding());
        m_host.ClearEvents();
        // 0xB0 is a control change on the first MIDI channel. The first one to arrive while a
        // binding is pending completes the learning, and the map must then hold exactly one
        // binding for that controller.
        m_host.AddMidiEvent(0, 0xB0, static_cast<unsigned char>(controller), 1);
        m_host.SendEvents();
        Settle();
        Root().SetMIDILearnState(false);
        ASSERT_EQ(map->GetAllCCBindingsFor(0, static_cast<int>(controller)).size(), 1u);
        ++controller;
    }

    const std::string file = (std::filesystem::path(std::getenv("HOME")) / "padstrip.torvabinding").string();
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(file.c_str()), false));
    // The map is emptied between saving and loading, so the loop below looks at bindings that came
    // from the file and not at the ones learned in memory.
    map->RemoveAllBindings();
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(file.c_str()), true));
    controller = 30;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const BindingMap::BindingVector found = map->GetAllCCBindingsFor(0, static_cast<int>(controller++));
        ASSERT_EQ(found.size(), 1u);
        const Binding& b = *found[0];
        EXPECT_STREQ(b.GetPath().CString(), "Engine 2 | Pad 5");
        EXPECT_STREQ(b.GetName().CString(), row.name);
        EXPECT_EQ(b.GetBindingType(), Binding::kContinuous);
        EXPECT_FLOAT_EQ(b.GetMin(), 0.0f);
        EXPECT_FLOAT_EQ(b.GetMax(), 1.0f);
        EXPECT_EQ(b.GetStuffer(), row.intoValue1 ? &Binding::StuffToValue1 : &Binding::StuffToValue0);
        VMessaging::Message* prototype = b.GetMessagePrototype();
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->GetMessageType(), row.type);
        EXPECT_EQ(prototype->GetMessageIndex(0), 1);
        EXPECT_EQ(prototype->GetMessageIndex(1), 4);
        EXPECT_EQ(prototype->GetMessageIndex(2), -1);
        if (row.value0 >= 0)
        {
            EXPECT_EQ(prototype->GetMessageValue(0).ValueAsInt(), row.value0);
        }
        if (row.value1 >= 0)
        {
            EXPECT_EQ(prototype->GetMessageValue(1).ValueAsInt(), row.value1);
        }
        // Value 2 is the source column, and 0 makes the controller move the base value. Mute and
        // solo messages carry no such column and are left out.
        if (row.type != MT::e_mutePad && row.type != MT::e_soloPad)
        {
            EXPECT_EQ(prototype->GetMessageValue(2).ValueAsInt(), 0);
        }
    }

    // The learned send 3 moves value 1 of pad 5's own send. A controller's
    // message is automation, which the audio side gives the addressed pad
    // alone, also with pads 5 and 8 selected.
    SetPadSend(1, 7, 2, 0.1f, 0);
    SelectPads(1, 4, (1ull << 4) | (1ull << 7));
    const float before = PadAt(1, 4).GetAuxSend(2, Defines::ActualParameter);
    m_recorder.seen.clear();
    m_host.ClearEvents();
    // Controller 36 was learned by the last row, "Send 3". A controller value of 100 on the range
    // 0 to 1 becomes 100 / 127, about 0.787.
    m_host.AddMidiEvent(0, 0xB0, 36, 100);
    m_host.SendEvents();
    // The wait ends as soon as the level has arrived, or after 20 rounds at the latest. The check
    // after the loop decides, so a level that never arrives fails the test instead of hanging it.
    for (int i = 0; i < 20 && std::fabs(PadAt(1, 4).GetAuxSend(2, Defines::ActualParameter) - 100.0f / 127.0f) > 1e-3f; ++i)
        Settle();
    EXPECT_NEAR(PadAt(1, 4).GetAuxSend(2, Defines::ActualParameter), 100.0f / 127.0f, 1e-3f);
    EXPECT_FLOAT_EQ(PadAt(1, 7).GetAuxSend(2, Defines::ActualParameter), 0.1f);
    EXPECT_NE(before, PadAt(1, 4).GetAuxSend(2, Defines::ActualParameter));
    const std::vector<PostedMessage> sends = Posted(MT::e_setPadSendLevel);
    ASSERT_FALSE(sends.empty());
    EXPECT_EQ(sends.back().indices[1], 4);
    EXPECT_EQ(sends.back().values[0].ValueAsInt(), 2);
    EXPECT_EQ(sends.back().values[2].ValueAsInt(), 0);

    VObjectRef<Binding> other;
    // The output popup is not among the learnable rows, yet asking for its binding still yields
    // one with the path and the pad's indices filled in. Just the name is left at its default.
    strip->GetBindingForControl(strip->GetOutputPopup(), other);
    ASSERT_TRUE(other);
    EXPECT_STREQ(other->GetPath().CString(), "Engine 2 | Pad 5");
    EXPECT_STREQ(other->GetName().CString(), "Unbound") << "the binding's own default name";
    EXPECT_EQ(other->GetMessagePrototype()->GetMessageIndex(1), 4);
    map->RemoveAllBindings();
}

// --- picture ------------------------------------------------------------------------

// Three pads side by side: one strip without a pad (disabled), pad 2 soloed
// and named, pad 3 in Sends mode; levels showing.
TEST_F(PadStripTest, GoldenThreePadStrips)
{
    auto board = VFoundation::MakeRef<VCtrl::CtrlPanel>();
    board->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
    board->SetStyleAttribute(VCtrl::CtrlStyle::colFill, VCtrl::SColour(0, 0, 0, 0));
    // Three strips of 84 pixels start at x = 6, 96 and 186, which leaves gaps of 6. The last one
    // ends at 270, and another 6 make the width of 276. The height is 6 + 360 + 6 = 372.
    board->SetRect(0, 0, 3 * 90 + 6, 372);
    Root().AddChild(board.get());
    ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_setPadName, {0, 1},
                                           {VFoundation::VValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>("Snare").get())}));
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_soloPad, 0, 1, -1, -1, -1, -1, SValue(true), {}, {}));
    SetPadParameter(0, 1, Pad::Gain, 0.6f, 0);
    SetPadParameter(0, 1, Pad::Pitch, 0.7f, 0);
    SetPadParameter(0, 2, Pad::Pan, 0.3f, 0);
    SetPadOutput(0, 2, static_cast<int>(AudioOutputs::kSubOutput1) + 4);
    // The four sends get 0.2, 0.4, 0.6 and 0.8, so each knob in the picture looks different and a
    // mix-up of their order would show.
    for (int k = 0; k < 4; ++k) SetPadSend(0, 2, k, 0.2f * static_cast<float>(k + 1), 0);
    Settle();
    std::vector<PadStrip*> strips;
    const int ids[] = {64, 1, 2};
    for (int i = 0; i < 3; ++i)
    {
        PadStrip* strip = MakeStrip(ids[i], 360);
        // MakeStrip has already placed the strip under the root, so it is taken out there before
        // the board adopts it. Its rectangle is then set anew, relative to the board.
        Root().RemoveChild(strip);
        board->AddChild(strip);
        strip->SetRect(6 + 90 * i, 6, 84, 360);
        strips.push_back(strip);
    }
    strips[1]->SetSelected(true, true);
    strips[2]->SetSelected(false, false);
    strips[2]->SetDisplayMode(EditorMixerChannel::kShowSends);
    auto* sequencer = static_cast<IStepSequencerDelegate*>(m_torva);
    // The levels are supplied again before each round of ticks, so each of the four rounds finds
    // the same input for pads 1 and 2 and the meters end up in a repeatable state.
    for (int tick = 0; tick < 4; ++tick)
    {
        sequencer->SetPadOutputLevel(-0.4f, 0.55f, -0.3f, 0.45f, 0, 1);
        sequencer->SetPadOutputLevel(-0.2f, 0.3f, -0.2f, 0.35f, 0, 2);
        for (PadStrip* strip : strips) strip->ATC_Tick();
    }
    // These checks come before the drawing so that a wrong state is reported by name, and not just
    // as a picture that differs.
    EXPECT_FALSE(strips[0]->GetGainSlider()->IsEnabled());
    EXPECT_TRUE(strips[1]->GetSoloButton()->BoolValue());
    EXPECT_EQ(strips[2]->GetOutputPopup()->GetItemTitle(static_cast<unsigned>(strips[2]->GetOutputPopup()->IntValue())).StdString(),
              "S 5");
    // The board is drawn at normal and at double scale, and each scale is compared with its own
    // reference picture.
    for (float scale : {1.0f, 2.0f})
    {
        VFoundation::VObjectRef<VCtrl::VImage> picture = DrawStrips(*board, scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR,
                                                      scale == 1.0f ? "pad-strip.png" : "pad-strip@2x.png"));
    }
    for (PadStrip* strip : strips) board->RemoveChild(strip);
    Root().RemoveChild(board.get());
}

} // namespace
} // namespace TorvaTest
