// The engine strip on the real instrument: what each control posts and what
// the audio side makes of it, undo at the press, the output list and its
// routing menu, the name, highlights, the refresh from notices, the live
// modulation positions, selection by double click and MIDI learn.

#include "MixerBench.h"

#include "AudioOutputs.h"
#include "Binding.h"
#include "BindingMap.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "GoldenImage.h"
#include "IStepSequencerDelegate.h"
#include "Defines.h"
#include "EditorMixerEngineChannel.h"
#include "Engine.h"
#include "OptionKeys.h"
#include "Options.h"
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
using EngineStrip = EditorMixerEngineChannel;
using SelectionWrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>;

// These are the user values a value-changed event can carry to say which part of a control moved.
// The tests also send a plain 0, which the strip treats like kBoth.
constexpr int kPrimary = QuellixBase::ePartPrimary;
constexpr int kDepth = QuellixBase::ePartDepth;
constexpr int kBoth = QuellixBase::ePartBoth;

// Shared fixture for all strip tests. Messages meant for the audio side are read from m_recorder
// of the base, messages meant for the editor from m_editorSide. The usual pattern is to change the
// model, clear the recorder, act on a control, call Settle, then check both the posts and the
// Engine.
class EngineStripTest : public MixerBench
{
protected:
    // The base runs first because the port is taken from m_torva. The extra handler is added to
    // the editor's own handler list, so highlight messages are recorded on the side that receives
    // them.
    void Opened() override
    {
        MixerBench::Opened();
        IEditorDelegate::Port* port = m_torva->GetMessagePort();
        port->RegisterHandler(Message::TheClass(), &m_editorSide, port->EditorHandlers());
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after SetUp has failed, hence the check for a missing
        // instrument. The recorder is a member of this fixture, so its pointer must leave the
        // handler list before the base takes the rest down.
        if (m_torva)
            if (auto* list = m_torva->GetMessagePort()->EditorHandlers().Find(Message::TheClass()))
                std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&m_editorSide));
        MixerBench::TearDown();
    }

    // A test with two strips passes x = 140 for the second one, so that it doesn't cover the first
    // at x = 40 and pointer events reach the right strip.
    EngineStrip* MakeStrip(int engine = 0, int height = 300, int x = 40) { return Strip<EngineStrip>("MixerChannel.skin", engine, height, x); }
    Engine& EngineAt(int e) { return *m_torva->GetEngine(e); }

    // Bit e of the mask stands for engine e, counted from 0, so 0b1010 selects engines 1 and 3. An
    // ASSERT in a helper returns only from the helper; the calling test is marked failed but goes
    // on.
    void SelectEngines(int anchor, uint64_t mask)
    {
        auto wrapper = SelectionWrapper::NewTyped();
        wrapper->value = {anchor, static_cast<unsigned long>(mask)};
        // All six indices are -1 since the selection belongs to no single engine; anchor and mask
        // travel together in the wrapper as one value.
        ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_setEngineSelections, {-1, -1, -1, -1, -1, -1},
                                               {VFoundation::VValue(wrapper.get())}));
        Settle();
        ASSERT_EQ(m_torva->GetEngineSelections().items, mask);
    }
    // Source 0 writes the base value, any other source writes the modulation depth in that
    // source's column. The message carries value, parameter, source in that order.
    void SetEngineParameter(int e, int parameter, float value, int source)
    {
        ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setEngineParameter, e, -1, -1, -1, -1, -1, SValue(value),
                                                SValue(parameter), SValue(source)));
        Settle();
    }
    // Unlike the parameter message, this one puts the send number first and the level second.
    // Mixing up the two orders would still compile, as all three are SValue.
    void SetEngineSend(int e, int send, float value, int source)
    {
        ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setEngineSendLevel, e, -1, -1, -1, -1, -1, SValue(send),
                                                SValue(value), SValue(source)));
        Settle();
    }
    // The value-changed event a modulation control raises after a drag of
    // the given parts.
    static void Moved(Ctrl* control, float base, float depth, int userValue)
    {
        // Both parts are set whatever userValue says, so a handler that posts a part the event
        // didn't name is caught. The control passed in has to be a QuellixBase, as the cast result
        // is used directly.
        auto* quellix = dynamic_cast<QuellixBase*>(control);
        quellix->SetValue(base, QuellixBase::ePartPrimary);
        quellix->SetValue(depth, QuellixBase::ePartDepth);
        control->NotifyListeners(CtrlEvent::eValueChanged, SValue(userValue), 0);
    }
    std::vector<PostedMessage> Posted(uint32_t type) const { return m_recorder.Of(type); }
    // What the mixer shows of an engine, to compare before and after undo.
    std::string MixerForm(int e)
    {
        // Every parameter and every send is written for all sources, so a lost modulation depth
        // shows up as well as a lost base value. Floats print with the stream's default six
        // significant digits; a smaller difference doesn't make two forms unequal.
        const Engine& engine = EngineAt(e);
        std::ostringstream out;
        for (int p = 0; p < Engine::kNumberOfEngineParameters; ++p)
            for (int s = 0; s < Defines::kNumberOfQuellixSources; ++s)
                out << engine.GetParameter(static_cast<Engine::EngineParameters>(p), static_cast<Defines::QuellixSources>(s)) << ' ';
        for (unsigned k = 0; k < 4; ++k)
            for (int s = 0; s < Defines::kNumberOfQuellixSources; ++s)
                out << engine.GetAuxSend(k, static_cast<Defines::QuellixSources>(s)) << ' ';
        out << engine.IsMuted() << engine.IsSoloed() << ' ' << engine.GetOutputLocation() << ' '
            << engine.GetName().CString();
        return out.str();
    }
    // Returns the bit fields in order of arrival, so a test can check enter and exit as one
    // sequence, for example {bits, 0}.
    std::vector<int> EditorHighlights() const
    {
        std::vector<int> bits;
        for (const PostedMessage& m : m_editorSide.Of(MT::e_highlightQuellixSource)) bits.push_back(m.values[0].ValueAsInt());
        return bits;
    }

    // The port holds a plain pointer to this recorder from Opened until TearDown erases it.
    PostedRecorder m_editorSide;
};

// --- class, connection, output list ------------------------------------------------

TEST_F(EngineStripTest, TheClassRecordMakesAStripAndTheStartupTableNamesIt)
{
    // Creating through the class record goes the same way as creating by name. The last check
    // compares pointers, so the name lookup must return this very record and not just one with an
    // equal name.
    VObjectRef<VFoundation::VObject> made = EngineStrip::New();
    ASSERT_TRUE(made);
    EXPECT_NE(dynamic_cast<EngineStrip*>(made.get()), nullptr);
    EXPECT_STREQ(EngineStrip::TheClass()->Name(), "EditorMixerEngineChannel");
    EXPECT_STREQ(EngineStrip::TheClass()->Parent()->Name(), "EditorMixerChannel");
    EXPECT_EQ(VFoundation::VClass::ClassForClassName("EditorMixerEngineChannel"), EngineStrip::TheClass());
}

TEST_F(EngineStripTest, ConnectsTheEngineControlsAndTheOutputListOfLocationsOneUp)
{
    EngineStrip* strip = MakeStrip(2);
    // The IDs double as parameter numbers: a control's ID goes out as the parameter in
    // e_setEngineParameter, and the edit tests cast it to Engine::EngineParameters. Renumbering
    // the controls would therefore write to other parameters.
    EXPECT_EQ(strip->GetGainSlider()->ID(), 0);
    EXPECT_EQ(strip->GetPanKnob()->ID(), 1);
    EXPECT_EQ(strip->GetPitchKnob()->ID(), 2);
    EXPECT_TRUE(strip->GetPitchKnob()->IsVisible());
    EXPECT_TRUE(strip->GetPitchKnob()->IsEnabled());
    ASSERT_EQ(strip->GetModulatableControls().size(), 3u);
    EXPECT_EQ(strip->GetModulatableControls()[2].get(), strip->GetPitchKnob());
    // Pitch rests in the middle of its range and a send rests at nothing. These are the values a
    // reset posts in the tests further down.
    EXPECT_FLOAT_EQ(strip->GetDefaultValueForControl(strip->GetPitchKnob()), 0.5f);
    EXPECT_FLOAT_EQ(strip->GetDefaultValueForControl(strip->GetSendKnob(1)), 0.0f);

    VCtrl::CtrlPopupButton* popup = strip->GetOutputPopup();
    // 37 is one master, 32 sub outputs and 4 auxes: item 0, items 1 to 32, and items 33 to 36. The
    // titles below are taken at the edges of each group, where an offset by one would show.
    ASSERT_EQ(popup->GetItemCount(), 37u);
    EXPECT_EQ(popup->GetItemTitle(0).StdString(), "Master");
    EXPECT_EQ(popup->GetItemTitle(1).StdString(), "S 1");
    EXPECT_EQ(popup->GetItemTitle(32).StdString(), "S 32");
    EXPECT_EQ(popup->GetItemTitle(33).StdString(), "Aux 1");
    EXPECT_EQ(popup->GetItemTitle(36).StdString(), "Aux 4");
    EXPECT_TRUE(popup->m_menuItemImageFunction) << "the base's item images stay";

    // Item i is location i + 1, both ways, through the real handler.
    for (const auto& [item, location] : {std::pair{1, 2}, std::pair{0, 1}, std::pair{36, 37}, std::pair{9, 10}})
    {
        SCOPED_TRACE(item);
        // Cleared on every pass so that the count of one post refers to this item alone.
        m_recorder.seen.clear();
        popup->SetValue(item);
        popup->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0);
        Settle();
        const std::vector<PostedMessage> posts = Posted(MT::e_setEngineOutput);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].indices[0], 2);
        EXPECT_EQ(posts[0].values[0].ValueAsInt(), location);
        EXPECT_EQ(static_cast<int>(EngineAt(2).GetOutputLocation()), location);
        // A wrong item is put in first so that UpdateChannel has to fetch the right one from the
        // model. For location 10 the popup must go from 20 back to item 9; without the stray value
        // the check would pass even if nothing was refreshed.
        popup->SetValue(20);
        strip->UpdateChannel();
        EXPECT_EQ(popup->IntValue(), item);
    }
    // An engine at its parent (location 0) shows "Master".
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setEngineOutput, 2, -1, -1, -1, -1, -1, SValue(0), {}, {}));
    // The loop left the popup at item 9, so reading 0 now proves that the notice alone refreshed
    // it. Location 0 can't follow the item-plus-one rule, which would give -1, and shares item 0
    // with location 1.
    Settle();
    EXPECT_EQ(popup->IntValue(), 0);
}

// --- parameter and send edits ------------------------------------------------------

struct EditCase
{
    const char* control; // "Gain", "Pan", "Pitch", "Send 1" .. "Send 4"
    // Which parts the event says have moved: kPrimary, kDepth, kBoth or 0.
    int userValue;
    // The modulation source chosen in the editor during the edit; 0 means that base values are
    // being edited.
    int source;
};

void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.control << " u" << c.userValue << " s" << c.source;
}

class EngineStripEditTest : public EngineStripTest, public ::testing::WithParamInterface<EditCase>
{
};

// One table over control x user value x source: the messages in order, then
// the model.
TEST_P(EngineStripEditTest, PostsTheBaseAndTheDepthByTheEventsPartsThenTheModelFollows)
{
    const EditCase& c = GetParam();
    EngineStrip* strip = MakeStrip(1);
    // The source has to be chosen before the control moves, because the depth message takes its
    // column from the current choice.
    ChooseSource(c.source);
    const std::string name = c.control;
    // The digit at position 5 gives the index, so "Send 3" becomes '3' - '1' = 2. Any other name
    // gives -1, which the rest of the test uses to mean a parameter and not a send.
    const int send = name.rfind("Send ", 0) == 0 ? name[5] - '1' : -1;
    Ctrl* control = send >= 0                ? static_cast<Ctrl*>(strip->GetSendKnob(send))
                    : name == "Gain"         ? static_cast<Ctrl*>(strip->GetGainSlider())
                    : name == "Pan"          ? static_cast<Ctrl*>(strip->GetPanKnob())
                                             : static_cast<Ctrl*>(strip->GetPitchKnob());
    m_recorder.seen.clear();
    // The two numbers differ in size and sign, so swapping base and depth can't go unnoticed.
    const float base = 0.3f;
    const float depth = -0.25f;
    Moved(control, base, depth, c.userValue);
    Settle();

    // With source 0 no depth is sent: its column is the base value.
    const bool sendsBase = c.userValue != kDepth;
    // With kBoth and Velocity the test expects 0.3 in column 0 and then -0.25 in the Velocity
    // column. With kDepth and source 0 it expects no message at all. A user value of 0 is neither
    // kDepth nor kPrimary, so it counts as both.
    const bool sendsDepth = c.userValue != kPrimary && c.source != 0;
    struct Expected
    {
        float value;
        int column;
    };
    // Order matters here: the base message comes before the depth message, and posts are compared
    // position by position.
    std::vector<Expected> expected;
    if (sendsBase) expected.push_back({base, 0});
    if (sendsDepth) expected.push_back({depth, c.source});

    const std::vector<PostedMessage> posts = Posted(send >= 0 ? MT::e_setEngineSendLevel : MT::e_setEngineParameter);
    // This has to be an ASSERT, since the loop below indexes expected by the position in posts.
    ASSERT_EQ(posts.size(), expected.size());
    for (size_t i = 0; i < posts.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Only the first index is used and it names the engine, counted from 0.
        EXPECT_EQ(posts[i].indices, (std::vector<int32_t>{1, -1, -1, -1, -1, -1}));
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
    // Reads the model back after the messages were handled. When nothing was expected the loop is
    // empty and the count of zero posts is the whole check.
    for (const Expected& e : expected)
    {
        const auto column = static_cast<Defines::QuellixSources>(e.column);
        const float stored = send >= 0 ? EngineAt(1).GetAuxSend(static_cast<unsigned>(send), column)
                                       : EngineAt(1).GetParameter(static_cast<Engine::EngineParameters>(control->ID()), column);
        EXPECT_FLOAT_EQ(stored, e.value) << "column " << e.column;
    }
}

// Five controls, four user values and three sources make 60 cases. Sends 1 and 3 are both in the
// list so that a handler stuck on one send index fails.
std::vector<EditCase> EditCases()
{
    std::vector<EditCase> cases;
    for (const char* control : {"Gain", "Pan", "Pitch", "Send 1", "Send 3"})
        for (int u : {kPrimary, kDepth, kBoth, 0})
            for (int source : {0, static_cast<int>(Defines::Velocity), static_cast<int>(Defines::Slot3)})
                cases.push_back({control, u, source});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ControlsPartsSources, EngineStripEditTest, ::testing::ValuesIn(EditCases()));

TEST_F(EngineStripTest, ARealDragOfThePanKnobPostsOneBaseMessage)
{
    EngineStrip* strip = MakeStrip(2);
    m_recorder.seen.clear();
    // This goes through the pointer and not through Moved, so the user value is the one the knob
    // itself raises.
    DiscDrag(*strip->GetPanKnob());
    Settle();
    const std::vector<PostedMessage> posts = Posted(MT::e_setEngineParameter);
    // A drag may post several times as the pointer moves. The test asks for at least one message
    // and requires each of them to be for pan and column 0, so that a base drag never touches a
    // depth.
    ASSERT_FALSE(posts.empty());
    for (const PostedMessage& post : posts)
    {
        EXPECT_EQ(post.indices[0], 2);
        EXPECT_EQ(post.values[1].ValueAsInt(), Engine::Pan);
        EXPECT_EQ(post.values[2].ValueAsInt(), 0);
    }
    EXPECT_FLOAT_EQ(EngineAt(2).GetParameter(Engine::Pan, Defines::ActualParameter), strip->GetPanKnob()->FloatValue());
    // The check above would also hold if the drag had done nothing, so the knob must have left its
    // centre.
    EXPECT_NE(strip->GetPanKnob()->FloatValue(), 0.5f);
}

// With engines 1 and 3 selected, the audio side moves engine 3 by the same
// difference, clamped; a controller's change moves the named engine alone.
TEST_F(EngineStripTest, SelectedEnginesMoveByTheSameDifferenceButNotForABinding)
{
    // Engine 3 starts from other values than engine 1, which tells moving by a difference apart
    // from copying the value. Copying would give engine 3 a send of 0.4; adding the difference
    // gives 0.5.
    EngineStrip* strip = MakeStrip(1);
    SetEngineParameter(3, Engine::Pan, 0.9f, 0);
    SetEngineSend(3, 2, 0.1f, 0);
    SelectEngines(1, 0b1010);
    const float pan1 = EngineAt(1).GetParameter(Engine::Pan, Defines::ActualParameter);
    Moved(strip->GetPanKnob(), pan1 + 0.2f, 0.0f, kPrimary);
    Moved(strip->GetSendKnob(2), 0.4f, 0.0f, kPrimary);
    Settle();
    EXPECT_FLOAT_EQ(EngineAt(1).GetParameter(Engine::Pan, Defines::ActualParameter), pan1 + 0.2f);
    EXPECT_FLOAT_EQ(EngineAt(3).GetParameter(Engine::Pan, Defines::ActualParameter), 1.0f) << "0.9 + 0.2, clamped";
    EXPECT_FLOAT_EQ(EngineAt(3).GetAuxSend(2, Defines::ActualParameter), 0.5f) << "0.1 + 0.4";
    EXPECT_EQ(EngineAt(0).GetParameter(Engine::Pan, Defines::ActualParameter), 0.5f) << "not selected";

    // A learned controller on engine 2's gain leaves engine 4's.
    const float gain3 = EngineAt(3).GetParameter(Engine::Gain, Defines::ActualParameter);
    // The strip builds the binding for its gain slider, and the map ties it to controller 22
    // directly, without going through learn.
    VObjectRef<Binding> binding;
    strip->GetBindingForControl(strip->GetGainSlider(), binding);
    m_torva->GetBindingMap()->AddMIDICCBinding(0, 22, binding);
    m_host.ClearEvents();
    // 0xB0 is a control change on the first MIDI channel. Value 20 of 127 should bring the gain to
    // about 0.157.
    m_host.AddMidiEvent(0, 0xB0, 22, 20);
    m_host.SendEvents();
    // The value may need several rounds to arrive. The loop ends when the gain is within 0.001 of
    // the target or after 20 rounds, and the check below then decides, so a failure can't hang the
    // test.
    for (int i = 0; i < 20 && std::fabs(EngineAt(1).GetParameter(Engine::Gain, Defines::ActualParameter) - 20.0f / 127.0f) > 1e-3f; ++i)
        Settle();
    EXPECT_NEAR(EngineAt(1).GetParameter(Engine::Gain, Defines::ActualParameter), 20.0f / 127.0f, 1e-3f);
    EXPECT_FLOAT_EQ(EngineAt(3).GetParameter(Engine::Gain, Defines::ActualParameter), gain3);
    m_torva->GetBindingMap()->RemoveAllBindings();
}

TEST_F(EngineStripTest, DoubleClicksResetPitchToCentreAndSendsToZero)
{
    // The reset on double click depends on this option, so the test sets it itself and doesn't
    // rely on what is stored.
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), true);
    EngineStrip* strip = MakeStrip(0);
    // Both values are moved off their defaults first, otherwise a double click that did nothing
    // would pass.
    SetEngineParameter(0, Engine::Pitch, 0.8f, 0);
    SetEngineSend(0, 1, 0.6f, 0);
    SelectEngines(0, 0b1);
    strip->SetDisplayMode(EditorMixerChannel::kShowGain);
    m_recorder.seen.clear();
    Drive().DoubleClick(DiscPoint(*strip->GetPitchKnob()));
    Settle();
    // The presses of a double click may post on their own, so only the last message has to be the
    // reset.
    std::vector<PostedMessage> posts = Posted(MT::e_setEngineParameter);
    ASSERT_FALSE(posts.empty());
    EXPECT_FLOAT_EQ(posts.back().values[0].ValueAsFloat(), 0.5f);
    EXPECT_EQ(posts.back().values[1].ValueAsInt(), Engine::Pitch);
    EXPECT_EQ(posts.back().values[2].ValueAsInt(), 0);
    EXPECT_FLOAT_EQ(EngineAt(0).GetParameter(Engine::Pitch, Defines::ActualParameter), 0.5f);

    // The sends are clicked with the real pointer, so their mode must be showing first. The tick
    // comes between the change of mode and the click, as in the other pointer tests that switch
    // modes.
    strip->SetDisplayMode(EditorMixerChannel::kShowSends);
    Tick();
    m_recorder.seen.clear();
    Drive().DoubleClick(DiscPoint(*strip->GetSendKnob(1)));
    Settle();
    posts = Posted(MT::e_setEngineSendLevel);
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.back().values[0].ValueAsInt(), 1);
    EXPECT_FLOAT_EQ(posts.back().values[1].ValueAsFloat(), 0.0f);
    EXPECT_EQ(posts.back().values[2].ValueAsInt(), 0);
    EXPECT_FLOAT_EQ(EngineAt(0).GetAuxSend(1, Defines::ActualParameter), 0.0f);
}

TEST_F(EngineStripTest, RemovingAllModulationPostsTwentyEightClearsAndNoUndo)
{
    EngineStrip* strip = MakeStrip(0);
    // One depth on each control gives the clearing something to remove; the zero bit fields at the
    // end would mean nothing otherwise.
    SetEngineParameter(0, Engine::Pitch, 0.4f, Defines::Slot2);
    SetEngineSend(0, 3, -0.3f, Defines::Macro1);
    const int undos = UndoCount();
    for (Ctrl* control : {static_cast<Ctrl*>(strip->GetPitchKnob()), static_cast<Ctrl*>(strip->GetSendKnob(3))})
    {
        m_recorder.seen.clear();
        strip->RemoveAllQuellixFromControl(control);
        Settle();
        const bool send = control == strip->GetSendKnob(3);
        const std::vector<PostedMessage> posts = Posted(send ? MT::e_setEngineSendLevel : MT::e_setEngineParameter);
        // One message goes out for each source from 1 to 28, in rising order. Column 0 isn't among
        // them, so the base value stays as it is.
        ASSERT_EQ(posts.size(), 28u);
        for (int s = 1; s <= 28; ++s)
        {
            const PostedMessage& post = posts[static_cast<size_t>(s - 1)];
            // The index switches because a send message carries send, value, source while a
            // parameter message carries value, parameter, source.
            EXPECT_EQ(post.values[send ? 0 : 1].ValueAsInt(), send ? 3 : Engine::Pitch);
            EXPECT_FLOAT_EQ(post.values[send ? 1 : 0].ValueAsFloat(), 0.0f);
            EXPECT_EQ(post.values[2].ValueAsInt(), s);
        }
    }
    EXPECT_EQ(UndoCount(), undos);
    EXPECT_EQ(EngineAt(0).GetParameterModulationBitField(Engine::Pitch), 0u);
    EXPECT_EQ(EngineAt(0).GetAuxSendModulationBitField(3), 0u);
}

// --- undo ---------------------------------------------------------------------------

struct UndoCase
{
    const char* gesture; // "Gain", "Pan", "Pitch", "Send 2", "Mute", "Solo", "Output"
    // True selects engines 1 and 5 for the gesture, false engine 1 alone.
    bool several;
    const char* description; // empty: none recorded
};

void PrintTo(const UndoCase& c, std::ostream* os)
{
    *os << c.gesture << (c.several ? " several" : " one");
}

class EngineStripUndoTest : public EngineStripTest, public ::testing::WithParamInterface<UndoCase>
{
};

TEST_P(EngineStripUndoTest, ThePressRecordsTheAllocatorsEntryAndUndoRedoReturnTheModel)
{
    const UndoCase& c = GetParam();
    EngineStrip* strip = MakeStrip(1);
    // The bits count from 0 while the descriptions count from 1: 0b10 is the engine called "E 2",
    // and 0b100010 adds engine 5. The strip under test is always on engine 1.
    SelectEngines(1, c.several ? 0b100010 : 0b10);
    const std::string gesture = c.gesture;
    if (gesture == "Send 2")
    {
        strip->SetDisplayMode(EditorMixerChannel::kShowSends);
        Tick();
    }
    // Taken after the selection and the display mode are set, so that the two forms differ by the
    // gesture only.
    const std::string before1 = MixerForm(1);
    const std::string before5 = MixerForm(5);
    const int undos = UndoCount();

    if (gesture == "Gain")
    {
        const VCtrl::TPoint<int> from = RootDriver::CentreOf(*strip->GetGainSlider());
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
    else
    {
        // The output is chosen by setting the item and raising the event, without opening the
        // popup. Item 4 is location 5.
        strip->GetOutputPopup()->SetValue(4);
        strip->GetOutputPopup()->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0);
    }
    Settle();
    const std::string after1 = MixerForm(1);
    const std::string after5 = MixerForm(5);
    // Guards the undo checks: if the gesture had changed nothing, the form after undo would equal
    // the first form anyway.
    ASSERT_NE(after1, before1) << "the gesture changed engine 2";

    const std::string expected = c.description;
    // With several engines selected, sends, mute and output are expected to record nothing. The
    // test stops here for them, as an undo would take back some other entry, if there is one.
    if (expected.empty())
    {
        EXPECT_EQ(UndoCount(), undos);
        return;
    }
    // Exactly one entry, even for a drag that posts many messages, because the entry is made once
    // at the press.
    ASSERT_EQ(UndoCount(), undos + 1) << ::testing::PrintToString(UndoDescriptions());
    EXPECT_EQ(UndoTop(), expected);
    Undo();
    EXPECT_EQ(MixerForm(1), before1);
    if (c.several)
    {
        // This is where an entry that saved only the strip's own engine would fail: engine 5 moved
        // along with the gesture and has to return too.
        EXPECT_EQ(MixerForm(5), before5) << "the entry holds every selected engine";
    }
    Redo();
    EXPECT_EQ(MixerForm(1), after1);
    if (c.several)
    {
        EXPECT_EQ(MixerForm(5), after5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    GesturesBySelection, EngineStripUndoTest,
    ::testing::Values(UndoCase{"Gain", false, "Changed Gain on E 2"}, UndoCase{"Pan", false, "Changed Pan on E 2"},
                      UndoCase{"Pitch", false, "Changed Pitch on E 2"}, UndoCase{"Send 2", false, "Changed send 2 on E 2"},
                      UndoCase{"Mute", false, "Changed Mute on E 2"}, UndoCase{"Solo", false, "Changed Solo on E 2"},
                      UndoCase{"Output", false, "Changed Output on E 2"},
                      UndoCase{"Gain", true, "Changed Gain on multiple engines"},
                      UndoCase{"Pitch", true, "Changed Pitch on multiple engines"}, UndoCase{"Send 2", true, ""},
                      UndoCase{"Mute", true, ""}, UndoCase{"Output", true, ""}));

TEST_F(EngineStripTest, AResetFromTheMenuRecordsNoUndo)
{
    EngineStrip* strip = MakeStrip(0);
    SetEngineParameter(0, Engine::Pitch, 0.7f, 0);
    // Counted after the setup edit, so only what the menu does can change the number.
    const int undos = UndoCount();
    Drive().RightClick(DiscPoint(*strip->GetPitchKnob()));
    VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Reset", "Edit", "Remove all modulation from this control"}));
    m_recorder.seen.clear();
    Choose(ItemNamed(*menu, "Reset"));
    Settle();
    const std::vector<PostedMessage> posts = Posted(MT::e_setEngineParameter);
    // The reset does reach the model as a single base message; what sets it apart from the
    // gestures above is that it leaves the undo list alone.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_FLOAT_EQ(posts[0].values[0].ValueAsFloat(), 0.5f);
    EXPECT_EQ(posts[0].values[1].ValueAsInt(), Engine::Pitch);
    EXPECT_EQ(UndoCount(), undos);
}

// --- routing menu -------------------------------------------------------------------

struct RouteCase
{
    const char* item;
    // Bit mask of the selected engines, in the form SelectEngines takes.
    uint64_t selection;
};

void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.item << " over " << c.selection;
}

class EngineStripRouteTest : public EngineStripTest, public ::testing::WithParamInterface<RouteCase>
{
};

// Each engine ends at its own location also with several selected, the
// selection is as before, one entry per engine.
TEST_P(EngineStripRouteTest, EachEngineEndsAtItsOwnLocation)
{
    const RouteCase& c = GetParam();
    EngineStrip* strip = MakeStrip(2);
    // Engine e starts at location 20 + e. That is distinct for each engine and lies outside both
    // results, 1 for master and 2 to 9 for sequential, so an engine that was skipped can't pass.
    for (int e = 0; e < 8; ++e)
        ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setEngineOutput, e, -1, -1, -1, -1, -1, SValue(20 + e), {}, {}));
    Settle();
    // The anchor must be one of the selected engines. It is 2 when bit 2 is set, as in 0b10110101,
    // and otherwise 0, which each of the masks contains.
    const int anchor = c.selection & 0b100 ? 2 : 0;
    SelectEngines(anchor, c.selection);
    const int undos = UndoCount();
    Drive().RightClick(RootDriver::CentreOf(*strip->GetOutputPopup()));
    VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Set all to master", "Output sequentially"}));
    Choose(ItemNamed(*menu, c.item));
    Settle();
    const bool sequential = std::string(c.item) == "Output sequentially";
    // Location 1 is the master and location 2 the first sub output, so sequential routing puts
    // engine e at e + 2: engine 0 at 2 and engine 7 at 9.
    for (int e = 0; e < 8; ++e)
        EXPECT_EQ(static_cast<int>(EngineAt(e).GetOutputLocation()), sequential ? e + 2 : 1) << e;
    // A routing message for a selected engine can carry the other selected engines with it. The
    // menu therefore must not leave the selection altered once each engine has its own location.
    EXPECT_EQ(m_torva->GetEngineSelections().items, c.selection);
    EXPECT_EQ(m_torva->GetEngineSelections().anchor, anchor);
    ASSERT_EQ(UndoCount(), undos + 8);
    EXPECT_EQ(UndoTop(), sequential ? "Routed engine to sequential" : "Routed engines to master");
    const std::vector<PostedMessage> outputs = Posted(MT::e_setEngineOutput);
    // The recorder wasn't cleared after the setup, so it may hold earlier output messages. Only
    // the last eight are compared, and they must run from engine 0 to 7.
    ASSERT_GE(outputs.size(), 8u);
    for (int e = 0; e < 8; ++e) EXPECT_EQ(outputs[outputs.size() - 8 + static_cast<size_t>(e)].indices[0], e);
    // The strip is on engine 2: location 2 + 2 = 4, shown as item 3. For the master it is location
    // 1, item 0.
    EXPECT_EQ(strip->GetOutputPopup()->IntValue(), sequential ? 3 : 0) << "engine 3 at S 3";
    // One undo takes back one engine only. Engine 7 was routed last and returns to 20 + 7 = 27.
    Undo();
    EXPECT_EQ(static_cast<int>(EngineAt(7).GetOutputLocation()), 27) << "the newest entry is engine 8's";
}

INSTANTIATE_TEST_SUITE_P(ItemsBySelection, EngineStripRouteTest,
                         ::testing::Values(RouteCase{"Output sequentially", 0b1}, RouteCase{"Output sequentially", 0b10110101},
                                           RouteCase{"Set all to master", 0b1}, RouteCase{"Set all to master", 0b11111111}));

// --- name ---------------------------------------------------------------------------

TEST_F(EngineStripTest, TheNameIsThePlaceholderThenTheModelsAndATypedNameIsPostedCutWhole)
{
    {
        // This strip is built by hand and not by MakeStrip, with only a skin and an ID, so its
        // label shows the placeholder. The number counts from 1: ID 4 reads "Engine 5". The block
        // ends its life before the real strip is made.
        auto lone = VFoundation::MakeRef<EngineStrip>();
        std::unique_ptr<VFoundation::SerializationNode> node = SkinNode("MixerChannel.skin");
        lone->LoadSkin(*node);
        lone->SetID(4);
        EXPECT_EQ(lone->GetNameLabel()->StringValue().StdString(), "Engine 5");
    }
    // Written straight into the engine before the strip exists, so the label can only have it from
    // the strip's first read of the model.
    EngineAt(3).SetName(VFoundation::VFixedString<64>("Kick bus"));
    EngineStrip* strip = MakeStrip(3);
    EXPECT_EQ(strip->GetNameLabel()->StringValue().StdString(), "Kick bus");

    // 62 bytes, then a two-byte character that would end at byte 64.
    const std::string long62(62, 'a');
    // The stored name has room for 63 bytes. The third row is 62 + 2 = 64 bytes, so the whole last
    // character goes and 62 remain; cutting after 63 would leave half a character. The fourth row
    // is 61 + 2 = 63 and stays whole. An empty name is stored as empty and isn't replaced by the
    // placeholder.
    struct Row
    {
        std::string typed;
        std::string stored;
    } rows[] = {{"Toms", "Toms"}, {"", ""}, {long62 + "\xC3\xA9", long62}, {std::string(61, 'b') + "\xC3\xA9", std::string(61, 'b') + "\xC3\xA9"}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.typed);
        m_recorder.seen.clear();
        // Read anew for each row, because every name that is posted adds one entry, the empty one
        // included.
        const int undos = UndoCount();
        strip->GetNameLabel()->SetText(SString(row.typed.c_str()));
        strip->GetNameLabel()->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0);
        Settle();
        ASSERT_EQ(Posted(MT::e_setEngineName).size(), 1u);
        EXPECT_EQ(Posted(MT::e_setEngineName)[0].indices[0], 3);
        EXPECT_EQ(std::string(EngineAt(3).GetName().CString()), row.stored);
        EXPECT_EQ(UndoCount(), undos + 1);
        EXPECT_EQ(UndoTop(), "Changed engine name");
        EXPECT_EQ(strip->GetNameLabel()->StringValue().StdString(), row.stored) << "the answer refreshed the label";
    }

    // No pooled message: nothing is posted, nothing recorded.
    const int undos = UndoCount();
    // Taking the pool's messages makes the next posts fail. The count must be above zero, or the
    // lines below would run with the pool untouched.
    ASSERT_GT(HoldPool(Message::TheClass()), 0u);
    strip->GetNameLabel()->SetText(SString("Lost"));
    strip->GetNameLabel()->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0);
    Moved(strip->GetSendKnob(0), 0.9f, 0.0f, kPrimary);
    // The pool is given back before Settle, so an edit that had been kept for a later try would
    // now get through and be seen by the checks below.
    ReleasePools();
    m_recorder.seen.clear();
    Settle();
    EXPECT_TRUE(Posted(MT::e_setEngineName).empty());
    EXPECT_TRUE(Posted(MT::e_setEngineSendLevel).empty());
    EXPECT_EQ(UndoCount(), undos);
    // Still the name from the last row: the lost edit must not have changed the model in any way.
    EXPECT_EQ(std::string(EngineAt(3).GetName().CString()), std::string(61, 'b') + "\xC3\xA9");
}

// --- highlights and modulation marks --------------------------------------------------

TEST_F(EngineStripTest, EnteringAControlPostsItsBitFieldAndLeavingPostsZero)
{
    EngineStrip* strip = MakeStrip(0);
    // Storing a depth other than zero sets the source's bit in that parameter's bit field, so pan
    // should report 1 << Slot3.
    SetEngineParameter(0, Engine::Pan, 0.5f, Defines::Slot3);
    SetEngineSend(0, 2, 0.2f, Defines::Slot6);
    const struct
    {
        Ctrl* control;
        int bits;
    } rows[] = {{strip->GetPanKnob(), 1 << Defines::Slot3},
                {strip->GetGainSlider(), 0},
                {strip->GetSendKnob(2), 1 << Defines::Slot6}};
    for (const auto& row : rows)
    {
        m_editorSide.seen.clear();
        row.control->NotifyListeners(CtrlEvent::eMouseEntered, SValue(0), 0);
        row.control->NotifyListeners(CtrlEvent::eMouseExited, SValue(0), 0);
        Settle();
        EXPECT_EQ(EditorHighlights(), (std::vector<int>{row.bits, 0})) << row.control->GetName().CString();
    }
    // Through the pointer: over the pan knob, then away.
    m_editorSide.seen.clear();
    // The same path driven by the pointer. The point {5, 5} lies left of the strip, which starts
    // at x = 40, so moving there leaves the knob.
    Drive().MoveTo(*strip->GetPanKnob());
    Drive().Move({5, 5});
    Settle();
    EXPECT_EQ(EditorHighlights(), (std::vector<int>{1 << Defines::Slot3, 0}));
}

TEST_F(EngineStripTest, ASourceEnteredMarksExactlyTheControlsItModulates)
{
    EngineStrip* strip = MakeStrip(0);
    // The second strip sits on an engine without modulation and shows that a strip looks only at
    // its own engine.
    EngineStrip* other = MakeStrip(1, 300, 140);
    SetEngineSend(0, 3, 0.4f, Defines::Slot6);
    SetEngineParameter(0, Engine::Pitch, -0.5f, Defines::Slot2);
    // Gives seven flags in a fixed order: gain, pan, pitch, then sends 1 to 4. The last flag is
    // therefore send index 3.
    auto marked = [](EngineStrip* s) {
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
    ASSERT_TRUE(m_port->PostGlobalMessageToEditor(MT::e_quellixSourceEntered, {SValue(static_cast<int>(Defines::Slot2))}));
    Settle();
    // No exit was sent in between, so the send marked for Slot6 keeps its mark and the pitch is
    // added. Marks build up until an exit clears all of them.
    EXPECT_EQ(marked(strip), (std::vector<bool>{false, false, true, false, false, false, true}));
    ASSERT_TRUE(m_port->PostGlobalMessageToEditor(MT::e_quellixSourceExited, {SValue(0)}));
    Settle();
    EXPECT_EQ(marked(strip), none);
    // Column 0 holds base values and not a depth, so it must not count as a modulation source.
    ASSERT_TRUE(m_port->PostGlobalMessageToEditor(MT::e_quellixSourceEntered, {SValue(0)}));
    Settle();
    EXPECT_EQ(marked(strip), none) << "source 0 marks nothing";
}

// --- refresh ------------------------------------------------------------------------

TEST_F(EngineStripTest, NoticesRefreshTheNamedControlOrTheWholeStripOfTheirEngineOnly)
{
    EngineStrip* strip0 = MakeStrip(0);
    EngineStrip* strip4 = MakeStrip(4, 300, 140);
    // The depth part of a control shows the column of the chosen source, so Slot1 has to be chosen
    // before 0.125 can appear on the knob.
    ChooseSource(Defines::Slot1);
    SetEngineParameter(0, Engine::Pitch, 0.75f, 0);
    SetEngineParameter(0, Engine::Pitch, 0.125f, Defines::Slot1);
    EXPECT_FLOAT_EQ(strip0->GetPitchKnob()->FloatValue(), 0.75f) << "the update refreshed the pitch";
    EXPECT_FLOAT_EQ(strip0->GetPitchKnob()->FloatValue(QuellixBase::ePartDepth), 0.125f);

    // Stray local values: a notice puts back only what it names.
    strip0->GetPitchKnob()->SetValue(0.1f);
    strip0->GetPanKnob()->SetValue(0.2f);
    // Hand gives the notice to this one strip. Pitch returns to 0.75 from the model while pan
    // keeps its stray 0.2, which shows that the refresh is limited to the named control.
    Hand(strip0, MT::e_updateEngineParameter, {0}, {SValue(static_cast<int>(Engine::Pitch))});
    EXPECT_FLOAT_EQ(strip0->GetPitchKnob()->FloatValue(), 0.75f);
    EXPECT_FLOAT_EQ(strip0->GetPanKnob()->FloatValue(), 0.2f);
    Hand(strip0, MT::e_updateEngineParameter, {4}, {SValue(static_cast<int>(Engine::Pan))});
    EXPECT_FLOAT_EQ(strip0->GetPanKnob()->FloatValue(), 0.2f) << "another engine's notice";
    Hand(strip0, MT::e_updateEngineParameter, {0}, {SValue(7)});
    EXPECT_FLOAT_EQ(strip0->GetPanKnob()->FloatValue(), 0.2f) << "no such parameter";

    for (uint32_t type : {MT::e_updateEngineMixer, MT::e_updateEngineSwing, MT::e_updateEngineMultiplier, MT::e_updateAll})
    {
        SCOPED_TRACE(type);
        // Both strips get stray values and then the same notice for engine 4. Strip 4 must return
        // to the model each time; strip 0 must ignore all but e_updateAll, which applies to every
        // engine.
        strip4->GetPanKnob()->SetValue(0.2f);
        strip4->GetMuteButton()->SetValue(true);
        strip0->GetPanKnob()->SetValue(0.2f);
        Hand(strip4, type, {4});
        Hand(strip0, type, {4});
        EXPECT_FLOAT_EQ(strip4->GetPanKnob()->FloatValue(), 0.5f);
        EXPECT_FALSE(strip4->GetMuteButton()->BoolValue());
        EXPECT_FLOAT_EQ(strip0->GetPanKnob()->FloatValue(), type == MT::e_updateAll ? 0.5f : 0.2f);
    }

    // A knob being dragged keeps its own value; refresh never disables.
    const VCtrl::TPoint<int> at = DiscPoint(*strip0->GetPanKnob());
    Drive().Press(at);
    Drive().Move({at.x, at.y - 10});
    const float dragged = strip0->GetPanKnob()->FloatValue();
    // Makes sure the drag is really under way; the check after UpdateChannel only means something
    // while the knob is modal.
    ASSERT_TRUE(strip0->GetPanKnob()->IsModal());
    strip0->UpdateChannel();
    EXPECT_FLOAT_EQ(strip0->GetPanKnob()->FloatValue(), dragged);
    Drive().Release({at.x, at.y - 10});
    for (Ctrl* c : {static_cast<Ctrl*>(strip0->GetGainSlider()), static_cast<Ctrl*>(strip0->GetPitchKnob()),
                    static_cast<Ctrl*>(strip0->GetMuteButton()), static_cast<Ctrl*>(strip0->GetOutputPopup())})
        EXPECT_TRUE(c->IsEnabled()) << c->GetName().CString();
}

TEST_F(EngineStripTest, TheTickShowsTheStoredModulatedValueElseTheControlsOwn)
{
    EngineStrip* strip = MakeStrip(0);
    SetEngineParameter(0, Engine::Gain, 0.6f, 0);
    SetEngineSend(0, 1, 0.3f, 0);
    Engine& engine = EngineAt(0);
    // A negative stored value means that no modulated value is available, and the tick then shows
    // the control's own value, here 0.6.
    engine.SetQuellixValueParameter(Engine::Gain, -1.0f);
    engine.SetQuellixValueParameter(Engine::Pitch, 0.9f);
    strip->ATC_Tick();
    EXPECT_FLOAT_EQ(strip->GetGainSlider()->GetModulationPosition(), 0.6f) << "none stored: its own value";
    EXPECT_FLOAT_EQ(strip->GetPitchKnob()->GetModulationPosition(), 0.9f);
    // Written directly to the engine and followed at once by a tick, without Settle, so the tick
    // reads just this number.
    engine.SetQuellixValueParameter(Engine::Gain, 0.25f);
    strip->ATC_Tick();
    EXPECT_FLOAT_EQ(strip->GetGainSlider()->GetModulationPosition(), 0.25f) << "followed live";
    EXPECT_FLOAT_EQ(strip->GetSendKnob(1)->GetModulationPosition(),
                    engine.GetQuellixValueAux(1) >= 0.0f ? engine.GetQuellixValueAux(1) : 0.3f);

    // Hidden: the positions rest.
    strip->SetVisible(false);
    engine.SetQuellixValueParameter(Engine::Gain, 0.75f);
    strip->ATC_Tick();
    EXPECT_FLOAT_EQ(strip->GetGainSlider()->GetModulationPosition(), 0.25f);
}

TEST_F(EngineStripTest, SourcesAboveFourInteractAndTheLevelsAndChainAreTheEngines)
{
    EngineStrip* strip = MakeStrip(5);
    for (int source = 0; source < Defines::kNumberOfQuellixSources; ++source)
    {
        ChooseSource(source);
        // Sources 0 to 4 give false and source 5 is the first to give true. The source is read at
        // the time of the call, since the strip is made once before the loop.
        EXPECT_EQ(strip->CanInteractWithQuellixSource(), source > 4) << source;
    }
    // Only the first field is set for an engine strip; the -1 entries mark the levels below the
    // engine as not used.
    EXPECT_EQ(strip->GetEffectIdentity(), (EditorMixerChannel::EffectIdentity{5, -1, -1}));
    // The two pairs start from different numbers, so they can't agree by accident if one of the
    // calls leaves its outputs unwritten.
    float left = -1.0f, right = -1.0f;
    strip->GetOutputLevels(left, right);
    float wantLeft = -2.0f, wantRight = -2.0f;
    m_torva->GetEngineOutputLevels(5, wantLeft, wantRight);
    EXPECT_FLOAT_EQ(left, wantLeft);
    EXPECT_FLOAT_EQ(right, wantRight);
}

// --- selection ----------------------------------------------------------------------

TEST_F(EngineStripTest, ADoubleClickOnTheSurfaceMakesTheEngineCurrentAndAPressRaisesTheEvent)
{
    EngineStrip* strip = MakeStrip(6);
    // If engine 6 were already current, the check after the double click would prove nothing.
    ASSERT_NE(m_torva->GetCurrentEngineIndex(), 6);
    // One pixel in from the left edge, so that the press lands on the strip's own surface and not
    // on a control, which would take the click for itself.
    const VCtrl::TPoint<int> at{strip->GetRect().x + 1, strip->GetRect().y + 29};
    Drive().Click(at);
    // A single click only raises the strip's event. Changing the current engine is left to the
    // double click.
    EXPECT_EQ(ValueEventsOf(strip).size(), 1u);
    EXPECT_TRUE(Posted(MT::e_selectEngine).empty());
    m_recorder.seen.clear();
    const int undos = UndoCount();
    Drive().DoubleClick(at);
    Settle();
    const std::vector<PostedMessage> posts = Posted(MT::e_selectEngine);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].indices[0], 6);
    EXPECT_EQ(m_torva->GetCurrentEngineIndex(), 6);
    EXPECT_EQ(UndoCount(), undos);
}

// --- learn --------------------------------------------------------------------------

TEST_F(EngineStripTest, EveryLearnableControlLearnsSavesAndReadsBackItsBinding)
{
    EngineStrip* strip = MakeStrip(1);
    struct Row
    {
        Ctrl* control;
        const char* name;
        uint32_t type;
        // Value slots the saved message is expected to hold; a slot at -1 isn't checked.
        int value0; // -1: not set
        int value1;
        // A send message keeps its send number in value 0, so the controller's value has to go
        // into value 1. The other messages take it in value 0.
        bool intoValue1;
    };
    const Row rows[] = {
        {strip->GetGainSlider(), "Gain", MT::e_setEngineParameter, -1, 0, false},
        {strip->GetPanKnob(), "Pan", MT::e_setEngineParameter, -1, 1, false},
        {strip->GetPitchKnob(), "Pitch", MT::e_setEngineParameter, -1, 2, false},
        {strip->GetMuteButton(), "Mute", MT::e_muteEngine, -1, -1, false},
        {strip->GetSoloButton(), "Solo", MT::e_soloEngine, -1, -1, false},
        {strip->GetSendKnob(0), "Send 1", MT::e_setEngineSendLevel, 0, -1, true},
        {strip->GetSendKnob(2), "Send 3", MT::e_setEngineSendLevel, 2, -1, true},
    };
    BindingMap* map = m_torva->GetBindingMap();
    map->RemoveAllBindings();
    // Controllers are handed out in row order: gain 30, pan 31, pitch 32, mute 33, solo 34, send 1
    // 35 and send 3 36. The later parts of the test use 33 and 36, so changing the rows means
    // changing those numbers.
    unsigned controller = 30;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        strip->SetDisplayMode(row.intoValue1 ? EditorMixerChannel::kShowSends : EditorMixerChannel::kShowGain);
        Tick();
        ASSERT_TRUE(Root().IsLearnable(row.control));
        // Learning takes three steps in this order: turn the learn state on, click the control to
        // make it the target, then move a controller. The Settle after the click lets the pending
        // binding reach the instrument before the controller arrives.
        Root().SetMIDILearnState(true);
        // The slider and the buttons are clicked through ClickOn, the knobs on their disc. What is
        // left for the other branch is knobs only, which the static_cast there relies on.
        if (row.control == strip->GetGainSlider() || row.control == strip->GetMuteButton() ||
            row.control == strip->GetSoloButton())
            Drive().ClickOn(*row.control);
        else
            Drive().Click(DiscPoint(*static_cast<VCtrl::CtrlQuellixKnob*>(row.control)));
        ASSERT_EQ(Root().GetLearnTarget(), row.control);
        Settle();
        ASSERT_TRUE(m_torva->HasPendingLearnBinding());
        m_host.ClearEvents();
        m_host.AddMidiEvent(0, 0xB0, static_cast<unsigned char>(controller), 1);
        m_host.SendEvents();
        Settle();
        Root().SetMIDILearnState(false);
        ASSERT_EQ(map->GetAllCCBindingsFor(0, static_cast<int>(controller)).size(), 1u);
        ++controller;
    }

    const std::string file = (std::filesystem::path(std::getenv("HOME")) / "strip.torvabinding").string();
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(file.c_str()), false));
    // The map is emptied between writing and reading, so every binding found below must come from
    // the file. The second argument of SerializeBindingMap is false to write and true to read.
    map->RemoveAllBindings();
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(file.c_str()), true));
    controller = 30;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const BindingMap::BindingVector found = map->GetAllCCBindingsFor(0, static_cast<int>(controller++));
        ASSERT_EQ(found.size(), 1u);
        const Binding& b = *found[0];
        EXPECT_STREQ(b.GetPath().CString(), "Engine 2");
        EXPECT_STREQ(b.GetName().CString(), row.name);
        EXPECT_EQ(b.GetBindingType(), Binding::kContinuous);
        EXPECT_FLOAT_EQ(b.GetMin(), 0.0f);
        EXPECT_FLOAT_EQ(b.GetMax(), 1.0f);
        // The stuffer is compared as a function pointer. It has to survive the file, because it
        // decides which value of the message a controller move fills.
        EXPECT_EQ(b.GetStuffer(), row.intoValue1 ? &Binding::StuffToValue1 : &Binding::StuffToValue0);
        VMessaging::Message* prototype = b.GetMessagePrototype();
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->GetMessageType(), row.type);
        // Index 0 is the engine counted from 0, so 1 here goes with the path "Engine 2".
        EXPECT_EQ(prototype->GetMessageIndex(0), 1);
        EXPECT_EQ(prototype->GetMessageIndex(1), -1);
        if (row.value0 >= 0)
        {
            EXPECT_EQ(prototype->GetMessageValue(0).ValueAsInt(), row.value0);
        }
        if (row.value1 >= 0)
        {
            EXPECT_EQ(prototype->GetMessageValue(1).ValueAsInt(), row.value1);
        }
        // Value 2 is the source column, and 0 means that a learned controller moves the base value
        // whatever source was chosen. Mute and solo have no such column.
        if (row.type != MT::e_muteEngine && row.type != MT::e_soloEngine)
        {
            EXPECT_EQ(prototype->GetMessageValue(2).ValueAsInt(), 0);
        }
    }

    // The learned send 3 moves value 1; the audio side sets that send of engine 2.
    m_recorder.seen.clear();
    m_host.ClearEvents();
    // Controller 36 belongs to send 3, the last row. Value 100 of 127 should bring the send to
    // about 0.787.
    m_host.AddMidiEvent(0, 0xB0, 36, 100);
    m_host.SendEvents();
    for (int i = 0; i < 20 && std::fabs(EngineAt(1).GetAuxSend(2, Defines::ActualParameter) - 100.0f / 127.0f) > 1e-3f; ++i)
        Settle();
    EXPECT_NEAR(EngineAt(1).GetAuxSend(2, Defines::ActualParameter), 100.0f / 127.0f, 1e-3f);
    const std::vector<PostedMessage> sends = Posted(MT::e_setEngineSendLevel);
    ASSERT_FALSE(sends.empty());
    EXPECT_EQ(sends.back().indices[0], 1);
    // Value 0 still holds the send index after the controller's value went into value 1. Had it
    // been written to value 0, the message would name a different send.
    EXPECT_EQ(sends.back().values[0].ValueAsInt(), 2);
    EXPECT_EQ(sends.back().values[2].ValueAsInt(), 0);

    // The learned mute: the controller's value goes into value 0, which the
    // audio side reads as a bool (any value above 0 mutes; the learning
    // move itself did).
    auto moveMute = [this](unsigned char value) {
        m_recorder.seen.clear();
        m_host.ClearEvents();
        m_host.AddMidiEvent(0, 0xB0, 33, value);
        m_host.SendEvents();
        for (int i = 0; i < 20 && Posted(MT::e_muteEngine).empty(); ++i) Settle();
        Settle();
    };
    // The order matters: the engine is already muted from learning, so 0 has to unmute it first,
    // and 127 then shows a real change back.
    moveMute(0);
    EXPECT_FALSE(EngineAt(1).IsMuted());
    moveMute(127);
    EXPECT_TRUE(EngineAt(1).IsMuted());
    ASSERT_FALSE(Posted(MT::e_muteEngine).empty());
    EXPECT_EQ(Posted(MT::e_muteEngine).back().indices[0], 1);
    EXPECT_GT(Posted(MT::e_muteEngine).back().values[0].ValueAsFloat(), 0.0f) << "the controller's value, on its way up";

    // Any other control: path, range, type and the prototype's engine only.
    VObjectRef<Binding> other;
    // The output popup isn't one of the learnable rows, but the call still gives a binding with
    // the engine's path and a prototype addressed to engine 1.
    strip->GetBindingForControl(strip->GetOutputPopup(), other);
    ASSERT_TRUE(other);
    EXPECT_STREQ(other->GetPath().CString(), "Engine 2");
    EXPECT_STREQ(other->GetName().CString(), "Unbound") << "the binding's own default name";
    EXPECT_EQ(other->GetMessagePrototype()->GetMessageIndex(0), 1);
    map->RemoveAllBindings();
}

// --- picture ------------------------------------------------------------------------

// Engine 1 in Mix mode and engine 2 in Sends mode side by side, both from
// the model: levels showing, engine 2 muted and on sub output 3, engine 1's
// pitch off centre.
TEST_F(EngineStripTest, GoldenTwoEnginesInMixAndSendsMode)
{
    // The panel draws neither border nor fill, so the picture holds just the strips. Its size
    // follows from them: 84 wide at x = 6 and x = 96 with 6 between and around gives 186, and 6 +
    // 360 + 6 gives 372.
    auto board = VFoundation::MakeRef<VCtrl::CtrlPanel>();
    board->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
    board->SetStyleAttribute(VCtrl::CtrlStyle::colFill, VCtrl::SColour(0, 0, 0, 0));
    board->SetRect(0, 0, 2 * 90 + 6, 372);
    Root().AddChild(board.get());
    SetEngineParameter(0, Engine::Pitch, 0.75f, 0);
    SetEngineParameter(0, Engine::Gain, 0.6f, 0);
    SetEngineParameter(1, Engine::Pan, 0.3f, 0);
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_muteEngine, 1, -1, -1, -1, -1, -1, SValue(true), {}, {}));
    // Two above the first sub output is the third one, which the popup check below expects as "S
    // 3".
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setEngineOutput, 1, -1, -1, -1, -1, -1,
                                            SValue(static_cast<int>(AudioOutputs::kSubOutput1) + 2), {}, {}));
    Settle();
    // Levels of 0.2, 0.4, 0.6 and 0.8, so each send knob in the picture stands at a different
    // angle.
    for (int k = 0; k < 4; ++k) SetEngineSend(1, k, 0.2f * static_cast<float>(k + 1), 0);
    std::vector<EngineStrip*> strips;
    for (int e = 0; e < 2; ++e)
    {
        EngineStrip* strip = MakeStrip(e, 360);
        // MakeStrip puts the strip into the root. It has to be taken out there before it joins the
        // board, and its rectangle is set again for the new place.
        Root().RemoveChild(strip);
        board->AddChild(strip);
        strip->SetRect(6 + 90 * e, 6, 84, 360);
        strips.push_back(strip);
    }
    strips[0]->SetSelected(true, true);
    strips[1]->SetSelected(false, false);
    strips[1]->SetDisplayMode(EditorMixerChannel::kShowSends);
    auto* sequencer = static_cast<IStepSequencerDelegate*>(m_torva);
    // The levels are fed again before every tick, so the meters have a signal each time. The fixed
    // count of four gives the same meter state, and so the same picture, on each run.
    for (int tick = 0; tick < 4; ++tick)
    {
        sequencer->SetEngineOutputLevel(-0.4f, 0.45f, -0.3f, 0.3f, 0);
        sequencer->SetEngineOutputLevel(-0.2f, 0.6f, -0.2f, 0.5f, 1);
        for (EngineStrip* strip : strips) strip->ATC_Tick();
    }
    EXPECT_TRUE(strips[1]->GetMuteButton()->BoolValue());
    EXPECT_EQ(strips[1]->GetOutputPopup()->GetItemTitle(static_cast<unsigned>(strips[1]->GetOutputPopup()->IntValue())).StdString(), "S 3");
    // The same board is drawn at both scales without another tick, and each scale has its own
    // reference picture.
    for (float scale : {1.0f, 2.0f})
    {
        VFoundation::VObjectRef<VCtrl::VImage> picture = DrawStrips(*board, scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR,
                                                      scale == 1.0f ? "engine-strip.png" : "engine-strip@2x.png"));
    }
    // The strips leave the board before the board leaves the root, in the reverse order of how
    // they were put together.
    for (EngineStrip* strip : strips) board->RemoveChild(strip);
    Root().RemoveChild(board.get());
}

} // namespace
} // namespace TorvaTest
