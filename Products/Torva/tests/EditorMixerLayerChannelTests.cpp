// The layer strip on the real instrument: what each control posts for its
// layer of the current pad (the parameter before the value) and what the
// audio side makes of it over the layer and pad selections, undo at the
// press, the name and its file-name fallback, the routing menu, the notices
// that refresh it, highlights, the live modulation positions and MIDI learn.

#include "MixerBench.h"

#include "AudioFile.h"
#include "AudioOutputs.h"
#include "Binding.h"
#include "BindingMap.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "Defines.h"
#include "EditorMixerLayerChannel.h"
#include "EngineState.h"
#include "GoldenImage.h"
#include "IStepSequencerDelegate.h"
#include "KitTestSupport.h"
#include "Layer.h"
#include "OptionKeys.h"
#include "Options.h"
#include "Pad.h"
#include "PadState.h"
#include "RootControl.h"
#include "VObjectWrapper.h"

#include <cmath>
#include <filesystem>

namespace TorvaTest {
namespace {

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::QuellixBase;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VValue;
namespace MT = MessageType;
using LayerStrip = EditorMixerLayerChannel;
using SelectionWrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>;

// These name the part of a two-part control value and travel as the user value of the
// value-changed event. The edit tests expect kPrimary to post the base alone, kDepth the
// modulation depth alone, and kBoth the two of them, base first.
constexpr int kPrimary = QuellixBase::ePartPrimary;
constexpr int kDepth = QuellixBase::ePartDepth;
constexpr int kBoth = QuellixBase::ePartBoth;

// The helpers post through the port and then settle, so a test can read the model or the strip on
// the very next line. Engine, pad, layer and send indices here are zero-based, while the texts the
// user sees count from one: engine 1, pad 9, layer 2 reads "E 2 P 10 L 3".
class LayerStripTest : public MixerBench
{
protected:
    void Opened() override
    {
        // The base goes first, then a second recorder is hung on the editor-bound side of the
        // port. m_recorder supplies what Posted() returns, so highlight messages have to be looked
        // up in m_editorSide instead.
        MixerBench::Opened();
        IEditorDelegate::Port* port = m_torva->GetMessagePort();
        port->RegisterHandler(Message::TheClass(), &m_editorSide, port->EditorHandlers());
    }
    void TearDown() override
    {
        // The handler list holds the address of a member of this fixture, so the entry has to go
        // before the fixture is destroyed. The cast yields the same IMessageHandler address that
        // was registered, which std::erase needs to find it. The null check covers a test in which
        // no instrument was made.
        if (m_torva)
            if (auto* list = m_torva->GetMessagePort()->EditorHandlers().Find(Message::TheClass()))
                std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&m_editorSide));
        MixerBench::TearDown();
    }

    LayerStrip* MakeStrip(int layer, int height = 300, int x = 40)
    {
        return Strip<LayerStrip>("MixerChannel.skin", layer, height, x);
    }
    Layer* LayerAt(int e, int p, int l) { return m_torva->GetLayerPtr(e, p, l); }

    // Indices go out in the order engine, pad, layer, and the expected posts show unused places as
    // -1. The ASSERT returns from this helper only, so the calling test carries on after a post
    // that failed.
    void Post(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VValue> values = {})
    {
        ASSERT_TRUE(m_port->PostMessageToSynth(type, indices, values));
        Settle();
    }
    void SelectEngine(int e)
    {
        Post(MT::e_selectEngine, {e});
        ASSERT_EQ(m_torva->GetCurrentEngineIndex(), e);
    }
    // The current pad is the pad selection's anchor.
    void SelectPads(int e, int anchor, uint64_t mask)
    {
        // A selection travels as one wrapped pair, the anchor and a bit mask with bit n for pad n.
        // Anchor 9 with mask 1 << 9 selects the tenth pad alone; adding 1 << 11 takes in the
        // twelfth as well.
        auto wrapper = SelectionWrapper::NewTyped();
        wrapper->value = {anchor, static_cast<unsigned long>(mask)};
        Post(MT::e_setPadSelections, {e, -1, -1, -1, -1, -1}, {VValue(wrapper.get())});
        ASSERT_EQ(m_torva->GetPadSelections(e).items, mask);
    }
    void SelectLayers(int e, int p, int anchor, uint64_t mask)
    {
        // This is the same pair as for pads, but the mask belongs to one pad, so two pads can hold
        // different layer selections at once. Mask 0b100010 stands for layers 1 and 5. Unlike
        // SelectPads, nothing is read back here.
        auto wrapper = SelectionWrapper::NewTyped();
        wrapper->value = {anchor, static_cast<unsigned long>(mask)};
        Post(MT::e_setLayerSelections, {e, p, -1, -1, -1, -1}, {VValue(wrapper.get())});
    }
    // A layer holding a sample of that file name, seated by the audio side;
    // or the slot emptied.
    void Seat(int e, int p, int l, const char* file = "/memory/Kick 01.wav")
    {
        VObjectRef<Layer> layer = VFoundation::MakeRef<Layer>(static_cast<unsigned>(e), static_cast<unsigned>(p),
                                                              static_cast<unsigned>(l), m_torva, nullptr);
        // The file is put into the layer before the post, so the audio side receives a layer that
        // already has its sample and file name.
        layer->SetAudioFile(KitTest::MemoryAudioFile(1000, 44100.0f, file), true);
        Post(MT::e_setLayer, {e, p, l}, {VValue(layer.get())});
    }
    // Such a layer exists and can be named, but it has no file name to fall back on when its name
    // is cleared. The name test needs this case apart from a slot with no layer in it.
    void SeatWithoutFile(int e, int p, int l)
    {
        VObjectRef<Layer> layer = VFoundation::MakeRef<Layer>(static_cast<unsigned>(e), static_cast<unsigned>(p),
                                                              static_cast<unsigned>(l), m_torva, nullptr);
        Post(MT::e_setLayer, {e, p, l}, {VValue(layer.get())});
    }
    // The message is the one Seat uses, sent without a value; the missing layer is what empties
    // the slot.
    void Empty(int e, int p, int l) { Post(MT::e_setLayer, {e, p, l}); }
    // The values go parameter, value, source column. Column 0 is the parameter's own value, which
    // reads back as Defines::ActualParameter; the other columns hold the modulation depth of that
    // source.
    void SetLayerParameter(int e, int p, int l, int parameter, float value, int source)
    {
        Post(MT::e_setLayerParameter, {e, p, l}, {VValue(parameter), VValue(value), VValue(source)});
    }
    void SetLayerSend(int e, int p, int l, int send, float value, int source)
    {
        Post(MT::e_setLayerSendDepth, {e, p, l}, {VValue(send), VValue(value), VValue(source)});
    }
    void NameLayer(int e, int p, int l, const char* name)
    {
        Post(MT::e_setLayerName, {e, p, l}, {VValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>(name).get())});
    }
    // Both parts are written before the single notification, so the listener finds the new base
    // and the new depth whichever part the user value names. That lets a test see that the part
    // left out is not posted. The control has to be a QuellixBase, as the cast result is used
    // directly.
    static void Moved(Ctrl* control, float base, float depth, int userValue)
    {
        auto* quellix = dynamic_cast<QuellixBase*>(control);
        quellix->SetValue(base, QuellixBase::ePartPrimary);
        quellix->SetValue(depth, QuellixBase::ePartDepth);
        control->NotifyListeners(CtrlEvent::eValueChanged, SValue(userValue), 0);
    }
    // For "Send 2" the character at position 5 is '2', and '2' - '1' gives send index 1. A name
    // that is neither a send nor "Gain" yields the pan knob.
    static Ctrl* ControlNamed(LayerStrip* strip, const std::string& name)
    {
        if (name.rfind("Send ", 0) == 0) return strip->GetSendKnob(name[5] - '1');
        return name == "Gain" ? static_cast<Ctrl*>(strip->GetGainSlider()) : static_cast<Ctrl*>(strip->GetPanKnob());
    }
    std::vector<PostedMessage> Posted(uint32_t type) const { return m_recorder.Of(type); }
    // Returns the bit fields in the order they were posted, with bit n standing for source n and 0
    // for no highlight. The order matters, as tests compare an enter followed by an exit.
    std::vector<int> EditorHighlights() const
    {
        std::vector<int> bits;
        for (const PostedMessage& m : m_editorSide.Of(MT::e_highlightQuellixSource)) bits.push_back(m.values[0].ValueAsInt());
        return bits;
    }
    // This stands in for an edit of the label: the text is set first, then the value change is
    // fired, which is when the strip reads it. It settles at the end, so it can't be used where
    // the message pool must be released before settling.
    void Type(LayerStrip* strip, const std::string& text)
    {
        strip->GetNameLabel()->SetText(SString(text.c_str()));
        strip->GetNameLabel()->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0);
        Settle();
    }

    PostedRecorder m_editorSide;
};

// --- class and connection -------------------------------------------------------------

TEST_F(LayerStripTest, TheClassRecordMakesAStripWithGainPanAndNoPitch)
{
    VObjectRef<VFoundation::VObject> made = LayerStrip::New();
    ASSERT_TRUE(made);
    EXPECT_NE(dynamic_cast<LayerStrip*>(made.get()), nullptr);
    EXPECT_STREQ(LayerStrip::TheClass()->Name(), "EditorMixerLayerChannel");
    EXPECT_STREQ(LayerStrip::TheClass()->Parent()->Name(), "EditorMixerChannel");

    // Engine, pad and layer get three different indices, so a strip that mixed up their order
    // could not pass the identity check further down.
    SelectEngine(1);
    SelectPads(1, 9, 1ull << 9);
    Seat(1, 9, 2);
    LayerStrip* strip = MakeStrip(2);
    EXPECT_EQ(strip->GetGainSlider()->ID(), Layer::Gain);
    EXPECT_EQ(strip->GetPanKnob()->ID(), Layer::Pan);
    EXPECT_FALSE(strip->GetPitchKnob()->IsVisible());
    // Only gain and pan count here; the pitch knob exists on the strip but is hidden.
    ASSERT_EQ(strip->GetModulatableControls().size(), 2u);
    EXPECT_FLOAT_EQ(strip->GetDefaultValueForControl(strip->GetPanKnob()), 0.5f);
    EXPECT_FLOAT_EQ(strip->GetDefaultValueForControl(strip->GetGainSlider()), 0.7937005f);
    EXPECT_EQ(strip->GetEffectIdentity(), (EditorMixerChannel::EffectIdentity{1, 9, 2}));
    EXPECT_EQ(strip->GetOutputPopup()->GetItemCount(), 38u);
    // Source 0 is the plain value, so the knob draws no second part for it. With one of the other
    // sources chosen, the depth is drawn too.
    for (int source : {0, 1, 3, 12})
    {
        ChooseSource(source);
        EXPECT_TRUE(strip->CanInteractWithQuellixSource());
        EXPECT_EQ(strip->GetPanKnob()->IsDrawingSecondary(), source != 0) << source;
    }
    // No menu of its own on the strip's surface.
    Drive().RightClick({strip->AbsRect().x + 1, strip->AbsRect().y + 29});
    EXPECT_FALSE(OpenMenu());
    // The two pairs start from different negative numbers. If either call left its outputs
    // untouched, the comparison would fail instead of matching by chance.
    float left = -1.0f, right = -1.0f;
    strip->GetOutputLevels(left, right);
    float wantLeft = -2.0f, wantRight = -2.0f;
    m_torva->GetLayerOutputLevels(1, 9, 2, wantLeft, wantRight);
    EXPECT_FLOAT_EQ(left, wantLeft);
    EXPECT_FLOAT_EQ(right, wantRight);
}

// --- edits --------------------------------------------------------------------------

struct EditCase
{
    const char* control; // "Gain", "Pan", "Send 1" .. "Send 4"
    // A part constant, or 0, which the test expects to act like kBoth.
    int userValue;
    // The modulation source chosen in the editor when the control moves; 0 means none, so there is
    // no depth to post.
    int source;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EditCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.control << " u" << c.userValue << " s" << c.source;
}

class LayerStripEditTest : public LayerStripTest, public ::testing::WithParamInterface<EditCase>
{
};

// Layer 3 of pad 10 in engine 1: the parameter (or send) first, then the
// value and the column; then the layer.
TEST_P(LayerStripEditTest, PostsInTheLayerOrderThenTheLayerFollows)
{
    const EditCase& c = GetParam();
    SelectEngine(0);
    SelectPads(0, 9, 1ull << 9);
    Seat(0, 9, 2);
    LayerStrip* strip = MakeStrip(2);
    ChooseSource(c.source);
    const std::string name = c.control;
    const int send = name.rfind("Send ", 0) == 0 ? name[5] - '1' : -1;
    Ctrl* control = ControlNamed(strip, name);
    // Selecting and seating have posted messages of their own, so the recorder is emptied just
    // before the move and what follows comes from the control.
    m_recorder.seen.clear();
    // Base and depth differ in size and sign, so a swap of the two shows up in both the posts and
    // the stored values.
    const float base = 0.3f;
    const float depth = -0.25f;
    Moved(control, base, depth, c.userValue);
    Settle();

    struct Expected
    {
        float value;
        int column;
    };
    std::vector<Expected> expected;
    // With kBoth and source Slot3 the list is {0.3, column 0} then {-0.25, column Slot3}. With
    // kBoth and source 0 the base is left alone. With kDepth and source 0 the list is empty, so
    // the strip must post nothing.
    if (c.userValue != kDepth) expected.push_back({base, 0});
    if (c.userValue != kPrimary && c.source != 0) expected.push_back({depth, c.source});
    const std::vector<PostedMessage> posts = Posted(send >= 0 ? MT::e_setLayerSendDepth : MT::e_setLayerParameter);
    // This has to stop the test on a mismatch, because the loop below indexes expected by the
    // position in posts.
    ASSERT_EQ(posts.size(), expected.size());
    for (size_t i = 0; i < posts.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(posts[i].indices, (std::vector<int32_t>{0, 9, 2, -1, -1, -1}));
        EXPECT_EQ(posts[i].values[0].ValueAsInt(), send >= 0 ? send : control->ID());
        EXPECT_FLOAT_EQ(posts[i].values[1].ValueAsFloat(), expected[i].value);
        EXPECT_EQ(posts[i].values[2].ValueAsInt(), expected[i].column);
    }
    const Layer& layer = *LayerAt(0, 9, 2);
    // The second half reads the layer itself, to show that the audio side put each value in the
    // column named by the message.
    for (const Expected& e : expected)
    {
        const auto column = static_cast<Defines::QuellixSources>(e.column);
        const float stored = send >= 0 ? layer.GetAuxSend(static_cast<unsigned>(send), column)
                                       : layer.GetLayerParameter(static_cast<Layer::LayerParameters>(control->ID()), column);
        EXPECT_FLOAT_EQ(stored, e.value) << "column " << e.column;
    }
}

std::vector<EditCase> EditCases()
{
    // Four controls, four parts and three sources make 48 cases. The sends are 2 and 4, so neither
    // is index 0, where a send index that was ignored could go unnoticed.
    std::vector<EditCase> cases;
    for (const char* control : {"Gain", "Pan", "Send 2", "Send 4"})
        for (int u : {kPrimary, kDepth, kBoth, 0})
            for (int source : {0, static_cast<int>(Defines::FreeEnvelope), static_cast<int>(Defines::Slot3)})
                cases.push_back({control, u, source});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ControlsPartsSources, LayerStripEditTest, ::testing::ValuesIn(EditCases()));

// The audio side spreads a pan move over the selected layers of the pad,
// and with pads selected over those pads' selected layers.
TEST_F(LayerStripTest, SelectedLayersAndPadsMoveByTheSameDifference)
{
    SelectEngine(0);
    for (int p : {3, 6})
        for (int l : {0, 1, 5}) Seat(0, p, l);
    SelectPads(0, 3, 1ull << 3);
    // Layer 5 gets its pan before the layers are selected together. With the selection in place
    // this post would be spread as well and would shift layer 1 away from its default 0.5.
    SetLayerParameter(0, 3, 5, Layer::Pan, 0.9f, 0);
    SelectLayers(0, 3, 1, 0b100010);
    LayerStrip* strip = MakeStrip(1);
    m_recorder.seen.clear();
    // Layer 1 goes from 0.5 to 0.7, a difference of 0.2. Layer 5 would land on 1.1 and is held at
    // the upper limit 1.0; layer 0 lies outside the selection and keeps 0.5.
    Moved(strip->GetPanKnob(), 0.7f, 0.0f, kPrimary);
    Settle();
    EXPECT_FLOAT_EQ(LayerAt(0, 3, 1)->GetLayerParameter(Layer::Pan, Defines::ActualParameter), 0.7f);
    EXPECT_FLOAT_EQ(LayerAt(0, 3, 5)->GetLayerParameter(Layer::Pan, Defines::ActualParameter), 1.0f) << "0.9 + 0.2";
    EXPECT_FLOAT_EQ(LayerAt(0, 3, 0)->GetLayerParameter(Layer::Pan, Defines::ActualParameter), 0.5f) << "not selected";
    EXPECT_EQ(Posted(MT::e_setLayerParameter).size(), 1u) << "one message; the spread is the audio side's";

    // A pad selection alone keeps the spread on this pad; the edit-all-pads
    // modifier carries it to the same layers of every pad.
    SelectPads(0, 3, (1ull << 3) | (1ull << 6));
    // Both selected layers of pad 3 start with this send at 0, so the difference of 0.4 brings
    // both to 0.4. Pad 6 is selected too, but its layer stays at 0 without the modifier.
    Moved(strip->GetSendKnob(1), 0.4f, 0.0f, kPrimary);
    Settle();
    EXPECT_FLOAT_EQ(LayerAt(0, 3, 1)->GetAuxSend(1, Defines::ActualParameter), 0.4f);
    EXPECT_FLOAT_EQ(LayerAt(0, 3, 5)->GetAuxSend(1, Defines::ActualParameter), 0.4f);
    EXPECT_FLOAT_EQ(LayerAt(0, 6, 1)->GetAuxSend(1, Defines::ActualParameter), 0.0f);
    // The spread happens on the audio side while the message is handled, so the modifier is set
    // before the move and dropped only after settling.
    m_torva->SetModifiers(false, true);
    // The move from 0.4 to 0.5 is a difference of 0.1. Layer 1 of pad 6 was still at 0 and
    // therefore ends at 0.1, not at the 0.5 of the knob.
    Moved(strip->GetSendKnob(1), 0.5f, 0.0f, kPrimary);
    Settle();
    m_torva->SetModifiers(false, false);
    EXPECT_FLOAT_EQ(LayerAt(0, 3, 1)->GetAuxSend(1, Defines::ActualParameter), 0.5f);
    EXPECT_FLOAT_EQ(LayerAt(0, 6, 1)->GetAuxSend(1, Defines::ActualParameter), 0.1f) << "the other pad's layer, by 0.1";
    EXPECT_FLOAT_EQ(LayerAt(0, 6, 0)->GetAuxSend(1, Defines::ActualParameter), 0.0f) << "not a selected layer";
}

TEST_F(LayerStripTest, DoubleClicksResetThePanToCentreAndASendToZero)
{
    // Resetting on a double-click is an option, so it is switched on before the clicks.
    Options::WriteBoolean(SString(OptionKeys::kOptionKeyDoubleClickResets), true);
    SelectPads(0, 0, 1);
    Seat(0, 0, 0);
    LayerStrip* strip = MakeStrip(0);
    // Pan and send start away from the values they are reset to, so that the reset is visible.
    SetLayerParameter(0, 0, 0, Layer::Pan, 0.2f, 0);
    SetLayerSend(0, 0, 0, 0, 0.6f, 0);
    m_recorder.seen.clear();
    Drive().DoubleClick(DiscPoint(*strip->GetPanKnob()));
    Settle();
    ASSERT_FALSE(Posted(MT::e_setLayerParameter).empty());
    // The test looks at the last post only, since the presses of a double-click may lead to others
    // before the reset.
    PostedMessage last = Posted(MT::e_setLayerParameter).back();
    EXPECT_EQ(last.values[0].ValueAsInt(), Layer::Pan);
    EXPECT_FLOAT_EQ(last.values[1].ValueAsFloat(), 0.5f);
    EXPECT_EQ(last.values[2].ValueAsInt(), 0);

    // The send knob must be on show to take a real mouse click, so the strip is switched to its
    // sends and given a tick first.
    strip->SetDisplayMode(EditorMixerChannel::kShowSends);
    Tick();
    m_recorder.seen.clear();
    Drive().DoubleClick(DiscPoint(*strip->GetSendKnob(0)));
    Settle();
    ASSERT_FALSE(Posted(MT::e_setLayerSendDepth).empty());
    last = Posted(MT::e_setLayerSendDepth).back();
    EXPECT_EQ(last.values[0].ValueAsInt(), 0);
    EXPECT_FLOAT_EQ(last.values[1].ValueAsFloat(), 0.0f);
    EXPECT_FLOAT_EQ(LayerAt(0, 0, 0)->GetAuxSend(0, Defines::ActualParameter), 0.0f);
}

TEST_F(LayerStripTest, RemovingAllModulationPostsTwentyEightClearsAndNoUndo)
{
    SelectPads(0, 2, 1ull << 2);
    Seat(0, 2, 4);
    LayerStrip* strip = MakeStrip(4);
    // One modulation on the gain and one on the fourth send give the removal something to clear;
    // the bit fields at the end would otherwise be zero from the start.
    SetLayerParameter(0, 2, 4, Layer::Gain, 0.4f, Defines::Slot2);
    SetLayerSend(0, 2, 4, 3, -0.3f, Defines::Macro1);
    // Counted after the setup posts, so a difference at the end could only come from the removals.
    const int undos = UndoCount();
    for (Ctrl* control : {static_cast<Ctrl*>(strip->GetGainSlider()), static_cast<Ctrl*>(strip->GetSendKnob(3))})
    {
        m_recorder.seen.clear();
        // One clear is posted for every source from 1 to 28, although just one of them modulates
        // the control. Column 0 is not among them, so the base value is not touched.
        strip->RemoveAllQuellixFromControl(control);
        Settle();
        const bool send = control == strip->GetSendKnob(3);
        const std::vector<PostedMessage> posts = Posted(send ? MT::e_setLayerSendDepth : MT::e_setLayerParameter);
        ASSERT_EQ(posts.size(), 28u);
        for (int s = 1; s <= 28; ++s)
        {
            // The clears come in source order: post 0 is for source 1 and post 27 for source 28.
            const PostedMessage& post = posts[static_cast<size_t>(s - 1)];
            EXPECT_EQ(post.values[0].ValueAsInt(), send ? 3 : Layer::Gain);
            EXPECT_FLOAT_EQ(post.values[1].ValueAsFloat(), 0.0f);
            EXPECT_EQ(post.values[2].ValueAsInt(), s);
        }
    }
    EXPECT_EQ(UndoCount(), undos);
    EXPECT_EQ(LayerAt(0, 2, 4)->GetLayerParameterModulationBitField(Layer::Gain), 0u);
    EXPECT_EQ(LayerAt(0, 2, 4)->GetAuxSendModulationBitField(3), 0u);
}

// --- undo ---------------------------------------------------------------------------

struct UndoCase
{
    const char* gesture; // "Gain", "Pan", "Send 2", "Mute", "Solo", "Output", "Name"
    int selection;       // 0 this layer, 1 layers 3 and 6 of the pad, 2 pads 10 and 12
    // The text expected on top of the undo stack, with engine, pad and layer counted from one.
    const char* description;
};

// Found by argument-dependent lookup like the printer for EditCase, and kept in this namespace for
// the same reason.
void PrintTo(const UndoCase& c, std::ostream* os)
{
    *os << c.gesture << " selection " << c.selection;
}

class LayerStripUndoTest : public LayerStripTest, public ::testing::WithParamInterface<UndoCase>
{
};

TEST_P(LayerStripUndoTest, ThePressRecordsTheAllocatorsEntryAndUndoRedoReturnTheLayers)
{
    const UndoCase& c = GetParam();
    SelectEngine(1);
    for (int p : {9, 11})
        for (int l : {2, 5}) Seat(1, p, l);
    SelectPads(1, 9, c.selection == 2 ? (1ull << 9) | (1ull << 11) : 1ull << 9);
    // 0b100 is layer index 2 alone, and 0b100100 adds index 5. Selection 2 gets the wider mask as
    // well, so there several layers and several pads are selected together, and the entry is
    // expected to speak of the pads.
    SelectLayers(1, 9, 2, c.selection == 0 ? 0b100 : 0b100100);
    // Pad 12 has a layer selection of its own, set here to the same layer index that the strip
    // shows.
    SelectLayers(1, 11, 2, 0b100);
    LayerStrip* strip = MakeStrip(2);
    const std::string gesture = c.gesture;
    if (gesture == "Send 2")
    {
        strip->SetDisplayMode(EditorMixerChannel::kShowSends);
        Tick();
    }
    // The other layer the selection reaches: layer 6 of the pad, or layer 3 of pad 12.
    const int otherPad = c.selection == 2 ? 11 : 9;
    const int otherLayer = c.selection == 1 ? 5 : 2;
    // The layers are compared as whole text forms, so undo has to bring back everything in the
    // form and not just the value that the gesture changed.
    const std::string before = LayerForm(1, 9, 2);
    const std::string beforeOther = LayerForm(1, otherPad, otherLayer);
    const int undos = UndoCount();

    if (gesture == "Gain")
    {
        // Gain, pan, send, mute and solo are worked by real mouse input, because the undo entry is
        // made at the press. Output and name have no such press here and are driven by their
        // value-changed notice.
        const VCtrl::TPoint<int> from = RootDriver::CentreOf(*strip->GetGainSlider());
        Drive().Drag(from, {from.x, from.y - 30});
    }
    else if (gesture == "Pan")
        DiscDrag(*strip->GetPanKnob());
    else if (gesture == "Send 2")
        DiscDrag(*strip->GetSendKnob(1));
    else if (gesture == "Mute")
        Drive().ClickOn(*strip->GetMuteButton());
    else if (gesture == "Solo")
        Drive().ClickOn(*strip->GetSoloButton());
    else if (gesture == "Output")
    {
        strip->GetOutputPopup()->SetValue(5);
        strip->GetOutputPopup()->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0);
    }
    else
        Type(strip, "Sub kick");
    Settle();
    const std::string after = LayerForm(1, 9, 2);
    const std::string afterOther = LayerForm(1, otherPad, otherLayer);
    ASSERT_NE(after, before) << "the gesture changed layer 3";

    // One gesture gives one entry, even where a drag moves the value in many steps or the edit
    // reaches several layers.
    ASSERT_EQ(UndoCount(), undos + 1) << ::testing::PrintToString(UndoDescriptions());
    EXPECT_EQ(UndoTop(), std::string(c.description));
    // Layers of the pad take the edit; other selected pads' layers only
    // with the edit-all-pads modifier, though the entry holds the engine.
    if (c.selection == 1 && gesture != "Name")
    {
        EXPECT_NE(afterOther, beforeOther) << "the audio side spread the edit";
    }
    // The other layer is checked in both directions too. Undo must take back a spread edit, and
    // redo must bring it back; where nothing spread, its two forms are equal and it must stay as
    // it was.
    Undo();
    EXPECT_EQ(LayerForm(1, 9, 2), before);
    EXPECT_EQ(LayerForm(1, otherPad, otherLayer), beforeOther);
    Redo();
    EXPECT_EQ(LayerForm(1, 9, 2), after);
    EXPECT_EQ(LayerForm(1, otherPad, otherLayer), afterOther);
}

// The wording depends on how far the selection reaches: one layer gives "E 2 P 10 L 3", several
// layers name the pad and engine, several pads name just the engine. The name entry reads the same
// for selection 0 and 1, as a name is not spread.
INSTANTIATE_TEST_SUITE_P(
    GesturesBySelection, LayerStripUndoTest,
    ::testing::Values(UndoCase{"Gain", 0, "Changed Layer Gain on E 2 P 10 L 3"}, UndoCase{"Pan", 0, "Changed Layer Pan on E 2 P 10 L 3"},
                      UndoCase{"Send 2", 0, "Changed send 2 on E 2 P 10 L 3"},
                      UndoCase{"Mute", 0, "Changed Mute on E 2 P 10 L 3"}, UndoCase{"Solo", 0, "Changed Solo on E 2 P 10 L 3"},
                      UndoCase{"Output", 0, "Changed Output on E 2 P 10 L 3"}, UndoCase{"Name", 0, "Changed layer name"},
                      UndoCase{"Gain", 1, "Changed Layer Gain on multiple layers on P 10 E 2"},
                      UndoCase{"Send 2", 1, "Changed send 2 on multiple layers on P 10 E 2"},
                      UndoCase{"Mute", 1, "Changed Mute on multiple layers on P 10 E 2"},
                      UndoCase{"Pan", 2, "Changed Layer Pan on multiple pads on E 2"},
                      UndoCase{"Send 2", 2, "Changed send 2 on multiple pads on E 2"},
                      UndoCase{"Output", 2, "Changed Output on multiple pads on E 2"},
                      UndoCase{"Name", 1, "Changed layer name"}));

// --- name ---------------------------------------------------------------------------

TEST_F(LayerStripTest, TheNameFallsBackToTheSamplesOwnAndACutNameIsWhole)
{
    {
        // This strip has a skin but was never added to the editor, so no layer stands behind it.
        // The label comes from the ID alone: 6 reads "Layer 7".
        auto lone = VFoundation::MakeRef<LayerStrip>();
        std::unique_ptr<VFoundation::SerializationNode> node = SkinNode("MixerChannel.skin");
        lone->LoadSkin(*node);
        lone->SetID(6);
        EXPECT_EQ(lone->GetNameLabel()->StringValue().StdString(), "Layer 7") << "the placeholder";
    }
    SelectPads(0, 5, 1ull << 5);
    Seat(0, 5, 1, "/memory/Snare Tight.wav");
    LayerStrip* strip = MakeStrip(1);
    const std::string fileName = LayerAt(0, 5, 1)->GetAudioFilePtr()->GetNameOfFile().StdString();
    ASSERT_FALSE(fileName.empty());
    EXPECT_EQ(strip->GetNameLabel()->StringValue().StdString(), std::string(LayerAt(0, 5, 1)->GetName().CString()));
    // An empty name posted straight to the audio side is stored as a default name, and the label
    // shows "Layer 2" for index 1. Typing an empty name into the label, tested below, takes
    // another path and ends with the file's name.
    NameLayer(0, 5, 1, "");
    EXPECT_TRUE(LayerAt(0, 5, 1)->IsNameDefault());
    EXPECT_EQ(strip->GetNameLabel()->StringValue().StdString(), "Layer 2") << "a default name";
    NameLayer(0, 5, 1, "Crack");
    EXPECT_EQ(strip->GetNameLabel()->StringValue().StdString(), "Crack") << "the model's";

    // 62 letters and the two bytes of the accented letter make 64 bytes. The stored name is the 62
    // letters alone, so a cut does not leave half of a UTF-8 character behind. Blank text counts
    // as empty and falls back to the file name.
    const std::string long62(62, 'a');
    struct Row
    {
        std::string typed;
        std::string stored;
    } rows[] = {{"Rim", "Rim"}, {"", fileName}, {"   ", fileName}, {long62 + "\xC3\xA9", long62}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.typed);
        m_recorder.seen.clear();
        Type(strip, row.typed);
        const std::vector<PostedMessage> posts = Posted(MT::e_setLayerName);
        // Clearing the name also sends one message, because the fallback to the file name is
        // posted like a typed name.
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].indices, (std::vector<int32_t>{0, 5, 1, -1, -1, -1}));
        EXPECT_EQ(std::string(LayerAt(0, 5, 1)->GetName().CString()), row.stored);
        EXPECT_EQ(UndoTop(), "Changed layer name");
        EXPECT_EQ(strip->GetNameLabel()->StringValue().StdString(), row.stored);
    }

    // A layer without a file: a cleared name sends nothing and the label
    // shows the layer's name again.
    SeatWithoutFile(0, 5, 3);
    LayerStrip* bare = MakeStrip(3, 300, 140);
    // The name has to be set for the label to have something to return to after it is cleared.
    NameLayer(0, 5, 3, "Ghost");
    const int undos = UndoCount();
    m_recorder.seen.clear();
    Type(bare, "");
    EXPECT_TRUE(Posted(MT::e_setLayerName).empty());
    EXPECT_EQ(UndoCount(), undos);
    EXPECT_EQ(bare->GetNameLabel()->StringValue().StdString(), "Ghost");
    // A missing layer: nothing either.
    Empty(0, 5, 3);
    Type(bare, "");
    EXPECT_TRUE(Posted(MT::e_setLayerName).empty());

    // No pooled message: nothing posted, nothing recorded.
    ASSERT_GT(HoldPool(Message::TheClass()), 0u);
    // The steps of Type are written out here because Type settles at once, while the pools have to
    // be released before the queues can run. The notice itself must fire while no message can be
    // had.
    strip->GetNameLabel()->SetText(SString("Lost"));
    strip->GetNameLabel()->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0);
    ReleasePools();
    m_recorder.seen.clear();
    Settle();
    EXPECT_TRUE(Posted(MT::e_setLayerName).empty());
    // The count was taken before the layer without a file was edited, so it covers that edit, the
    // missing layer and the failed post together.
    EXPECT_EQ(UndoCount(), undos);
    // The name is still the one stored by the last row of the table above.
    EXPECT_EQ(std::string(LayerAt(0, 5, 1)->GetName().CString()), long62);
}

// --- routing menu -------------------------------------------------------------------

class LayerStripRouteTest : public LayerStripTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(LayerStripRouteTest, EachLayerOfThePadEndsAtItsLocationUnderOnePadEntry)
{
    const std::string item = GetParam();
    SelectEngine(3);
    SelectPads(3, 8, (1ull << 8) | (1ull << 9));
    for (int l = 0; l < 8; ++l)
    {
        Seat(3, 8, l);
        Seat(3, 9, l);
        // The starting locations 20 to 27 lie outside everything the three menu items can produce
        // (0, 1, or 2 to 9), so a layer that was skipped would show. The message without selection
        // keeps each post to its own layer.
        Post(MT::e_setLayerOutputNoSelection, {3, 8, l}, {VValue(20 + l)});
        Post(MT::e_setLayerOutputNoSelection, {3, 9, l}, {VValue(20 + l)});
    }
    // The strip stands for layer 4, which is not among the selected layers 0 and 1. The menu item
    // still has to reach all eight layers of the pad.
    SelectLayers(3, 8, 0, 0b11);
    LayerStrip* strip = MakeStrip(4);
    auto locations = [this](int p) {
        std::vector<int> out;
        for (int l = 0; l < 8; ++l) out.push_back(static_cast<int>(LayerAt(3, p, l)->GetOutputLocation()));
        return out;
    };
    const std::vector<int> before = locations(8);
    const int undos = UndoCount();
    m_recorder.seen.clear();
    const VCtrl::TPoint<int> at = RootDriver::CentreOf(*strip->GetOutputPopup());
    Drive().RightClick(at);
    VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Set all to parent", "Set all to master", "Output sequentially"}));
    EXPECT_EQ(menu->AbsRect().x, at.x) << "at the click point";
    Choose(ItemNamed(*menu, item));
    Settle();
    std::vector<int> expected(8);
    // Sequential routing starts at location 2, after parent (0) and master (1): layer 0 goes to 2,
    // layer 4 to 6 and layer 7 to 9.
    for (int l = 0; l < 8; ++l)
        expected[static_cast<size_t>(l)] = item == "Set all to parent" ? 0 : item == "Set all to master" ? 1 : l + 2;
    EXPECT_EQ(locations(8), expected);
    EXPECT_EQ(locations(9), before) << "the other selected pad keeps its own";
    const std::vector<PostedMessage> posts = Posted(MT::e_setLayerOutputNoSelection);
    // One post per layer, in layer order and for pad 8 only, yet a single undo entry has to cover
    // them.
    ASSERT_EQ(posts.size(), 8u);
    for (int l = 0; l < 8; ++l) EXPECT_EQ(posts[static_cast<size_t>(l)].indices, (std::vector<int32_t>{3, 8, l, -1, -1, -1}));
    ASSERT_EQ(UndoCount(), undos + 1);
    EXPECT_EQ(UndoTop(), item == "Set all to parent"   ? "Routed all layers to parent"
                         : item == "Set all to master" ? "Routed all layers to master"
                                                       : "Routed all layers to sequential");
    // The strip's own popup follows the change: for layer 4 it shows 0, 1 or 6, depending on the
    // item.
    EXPECT_EQ(strip->GetOutputPopup()->IntValue(), expected[4]);
    Undo();
    EXPECT_EQ(locations(8), before);
}

INSTANTIATE_TEST_SUITE_P(Items, LayerStripRouteTest,
                         ::testing::Values("Set all to parent", "Set all to master", "Output sequentially"));

// --- refresh ------------------------------------------------------------------------

TEST_F(LayerStripTest, NoticesMatchTheLayerIndexAndRefreshByTheirKind)
{
    SelectPads(0, 4, 1ull << 4);
    Seat(0, 4, 2);
    LayerStrip* strip = MakeStrip(2);
    // The model gets a mute and a send that differ from what the loop writes into the controls;
    // the pan keeps its default 0.5. These are the values that a refresh has to bring back.
    SetLayerSend(0, 4, 2, 1, 0.6f, 0);
    ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setLayerMute, 0, 4, 2, -1, -1, -1, SValue(true), {}, {}));
    Settle();
    ASSERT_TRUE(strip->GetMuteButton()->BoolValue());
    ASSERT_FLOAT_EQ(strip->GetSendKnob(1)->FloatValue(), 0.6f);

    struct Row
    {
        uint32_t type;
        int layer;
        // What this holds depends on the notice: a parameter index, the type of the message that
        // changed a setting, or a send index. For the broader notices it is a plain 0.
        int value;
        bool refreshes; // the whole strip
        bool send;      // send 1 alone
    } rows[] = {
        {MT::e_updateLayerParameter, 2, Layer::Gain, true, false},
        {MT::e_updateLayerParameter, 2, Layer::Pan, true, false},
        {MT::e_updateLayerParameter, 2, 5, false, false},
        {MT::e_updateLayerParameter, 3, Layer::Gain, false, false},
        {MT::e_updateLayerSetting, 2, static_cast<int>(MT::e_setLayerMute), true, false},
        {MT::e_updateLayerSetting, 2, static_cast<int>(MT::e_setLayerName), true, false},
        {MT::e_updateLayerSetting, 2, static_cast<int>(MT::e_setLayerOutput), true, false},
        {MT::e_updateLayerSetting, 2, static_cast<int>(MT::e_setLayerOutputNoSelection), true, false},
        {MT::e_updateLayerSetting, 2, static_cast<int>(MT::e_setLayerCutMode), false, false},
        {MT::e_updateLayerSetting, 1, static_cast<int>(MT::e_setLayerSolo), false, false},
        {MT::e_updateLayerSends, 2, 1, false, true},
        {MT::e_updateLayerSends, 2, 0, false, false},
        {MT::e_updateLayerSends, 5, 1, false, false},
        {MT::e_updatePad, -1, 0, true, true},
        {MT::e_updateAllPads, -1, 0, true, true},
        {MT::e_updateLayer, -1, 0, true, true},
        {MT::e_updateAll, -1, 0, true, true},
        {MT::e_updatePadSelectionChanged, -1, 0, true, true},
        {MT::e_updateLayerSelectionChanged, -1, 0, true, true},
        {MT::e_updateEngineSelectionChanged, -1, 0, true, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(::testing::Message() << row.type << " layer " << row.layer << " value " << row.value);
        // Before each row the controls are set to values the layer does not hold, with the send
        // disabled. A control back at 0.5, muted or 0.6 was therefore refreshed by this notice and
        // not by an earlier one.
        strip->GetPanKnob()->SetValue(0.2f);
        strip->GetMuteButton()->SetValue(false);
        strip->GetSendKnob(1)->SetValue(0.1f);
        strip->GetSendKnob(1)->SetEnabled(false);
        // Engine and pad indices are not compared.
        Hand(strip, row.type, {7, 33, row.layer}, {SValue(row.value)});
        // A notice for one send restores that knob's value alone. Pan, mute and the enabled state
        // change just with a refresh of the whole strip.
        EXPECT_FLOAT_EQ(strip->GetPanKnob()->FloatValue(), row.refreshes ? 0.5f : 0.2f);
        EXPECT_EQ(strip->GetMuteButton()->BoolValue(), row.refreshes);
        EXPECT_FLOAT_EQ(strip->GetSendKnob(1)->FloatValue(), row.send || row.refreshes ? 0.6f : 0.1f);
        EXPECT_EQ(strip->GetSendKnob(1)->IsEnabled(), row.refreshes) << "the send refresh leaves the enabled state";
    }
}

TEST_F(LayerStripTest, TheStripFollowsTheCurrentPadAndDisablesAMissingLayer)
{
    SelectPads(0, 4, 1ull << 4);
    Seat(0, 4, 1);
    Empty(0, 7, 1);
    // Gain, solo and output are moved away from the values that an empty slot shows, so both the
    // change to pad 8 and the return to pad 5 can be seen.
    SetLayerParameter(0, 4, 1, Layer::Gain, 0.3f, 0);
    Post(MT::e_setLayerSolo, {0, 4, 1}, {VValue(true)});
    Post(MT::e_setLayerOutputNoSelection, {0, 4, 1}, {VValue(6)});
    LayerStrip* strip = MakeStrip(1);
    EXPECT_FLOAT_EQ(strip->GetGainSlider()->FloatValue(), 0.3f);
    EXPECT_TRUE(strip->GetSoloButton()->BoolValue());
    EXPECT_EQ(strip->GetOutputPopup()->IntValue(), 6);

    // Pad 8 made current: its slot 2 is empty.
    SelectPads(0, 7, 1ull << 7);
    // The strip stays as it was made; the change of pad alone has to disable its controls. Each is
    // checked by itself, so a failure names the control.
    for (Ctrl* c : {static_cast<Ctrl*>(strip->GetGainSlider()), static_cast<Ctrl*>(strip->GetPanKnob()),
                    static_cast<Ctrl*>(strip->GetNameLabel()), static_cast<Ctrl*>(strip->GetMuteButton()),
                    static_cast<Ctrl*>(strip->GetSoloButton()), static_cast<Ctrl*>(strip->GetOutputPopup()),
                    static_cast<Ctrl*>(strip->GetSendKnob(2))})
        EXPECT_FALSE(c->IsEnabled()) << c->GetName().CString();
    // The values of the previous pad must not linger: solo goes off, the output to 0 and the name
    // to the placeholder.
    EXPECT_FALSE(strip->GetSoloButton()->BoolValue());
    EXPECT_EQ(strip->GetOutputPopup()->IntValue(), 0);
    EXPECT_EQ(strip->GetNameLabel()->StringValue().StdString(), "Layer 2");
    EXPECT_EQ(strip->GetEffectIdentity(), (EditorMixerChannel::EffectIdentity{0, 7, 1}));
    // Nothing to highlight or mark; the name handler does nothing.
    m_editorSide.seen.clear();
    // On a layer that exists, entering an unmodulated send still posts a highlight of 0. With no
    // layer behind the strip, nothing may be posted at all.
    strip->GetSendKnob(0)->NotifyListeners(CtrlEvent::eMouseEntered, SValue(0), 0);
    Settle();
    EXPECT_TRUE(EditorHighlights().empty());
    // There is no expectation here; the tick just has to get through with no layer behind the
    // strip.
    strip->ATC_Tick();

    // Back to pad 5.
    SelectPads(0, 4, 1ull << 4);
    EXPECT_TRUE(strip->GetGainSlider()->IsEnabled());
    EXPECT_FLOAT_EQ(strip->GetGainSlider()->FloatValue(), 0.3f);
    EXPECT_TRUE(strip->GetSoloButton()->BoolValue());
}

TEST_F(LayerStripTest, TheTickShowsThePadStatesStoredValueElseTheControlsOwn)
{
    SelectEngine(2);
    SelectPads(2, 6, 1ull << 6);
    Seat(2, 6, 3);
    LayerStrip* strip = MakeStrip(3);
    SetLayerParameter(2, 6, 3, Layer::Pan, 0.35f, 0);
    // The test writes the pad state directly, in place of playing audio, so the stored positions
    // are known exactly.
    PadState& state = m_torva->GetEngineState(2)->GetPadState(6);
    // A negative stored value means that none is there, and the knob then falls back to its own
    // 0.35.
    state.SetLayerQuellixValue(3, Layer::Pan, -1.0f);
    state.SetLayerQuellixValue(3, Layer::Gain, 0.9f);
    // The sends have a separate store; the arguments are layer 3, send 2 and the value.
    state.SetLayerQuellixValueAux(3, 2, 0.4f);
    strip->ATC_Tick();
    EXPECT_FLOAT_EQ(strip->GetPanKnob()->GetModulationPosition(), 0.35f) << "none stored: its own value";
    EXPECT_FLOAT_EQ(strip->GetGainSlider()->GetModulationPosition(), 0.9f);
    EXPECT_FLOAT_EQ(strip->GetSendKnob(2)->GetModulationPosition(), 0.4f);
    state.SetLayerQuellixValue(3, Layer::Pan, 0.6f);
    strip->ATC_Tick();
    EXPECT_FLOAT_EQ(strip->GetPanKnob()->GetModulationPosition(), 0.6f) << "followed live";
}

// --- highlights and modulation marks --------------------------------------------------

TEST_F(LayerStripTest, AnUnmodulatedParameterHighlightsNothingButASendAlwaysDoes)
{
    SelectPads(0, 1, 1ull << 1);
    Seat(0, 1, 0);
    LayerStrip* strip = MakeStrip(0);
    SetLayerParameter(0, 1, 0, Layer::Pan, 0.5f, Defines::Slot3);
    SetLayerSend(0, 1, 0, 2, 0.2f, Defines::Velocity);
    // Each row lists the fields for one enter and one exit. The gain has no modulation, so
    // entering it is silent and the lone 0 comes from the exit. The first send has none either but
    // posts on entering, which gives two zeros.
    const struct
    {
        Ctrl* control;
        std::vector<int> bits;
    } rows[] = {{strip->GetGainSlider(), {0}},
                {strip->GetPanKnob(), {1 << Defines::Slot3, 0}},
                {strip->GetSendKnob(2), {1 << Defines::Velocity, 0}},
                {strip->GetSendKnob(0), {0, 0}}};
    for (const auto& row : rows)
    {
        m_editorSide.seen.clear();
        row.control->NotifyListeners(CtrlEvent::eMouseEntered, SValue(0), 0);
        row.control->NotifyListeners(CtrlEvent::eMouseExited, SValue(0), 0);
        Settle();
        EXPECT_EQ(EditorHighlights(), row.bits) << row.control->GetName().CString();
    }

    // A voice source marks what it modulates; leaving clears all.
    ASSERT_TRUE(m_port->PostGlobalMessageToEditor(MT::e_quellixSourceEntered, {SValue(static_cast<int>(Defines::Velocity))}));
    Settle();
    // The velocity source modulates the third send alone, so the pan, which is modulated by Slot3,
    // must stay unmarked until that source is entered.
    EXPECT_FALSE(strip->GetPanKnob()->IsModulated());
    EXPECT_TRUE(strip->GetSendKnob(2)->IsModulated());
    EXPECT_FALSE(strip->GetSendKnob(1)->IsModulated());
    ASSERT_TRUE(m_port->PostGlobalMessageToEditor(MT::e_quellixSourceEntered, {SValue(static_cast<int>(Defines::Slot3))}));
    Settle();
    EXPECT_TRUE(strip->GetPanKnob()->IsModulated());
    ASSERT_TRUE(m_port->PostGlobalMessageToEditor(MT::e_quellixSourceExited, {SValue(0)}));
    Settle();
    EXPECT_FALSE(strip->GetPanKnob()->IsModulated());
    EXPECT_FALSE(strip->GetSendKnob(2)->IsModulated());
}

// --- learn --------------------------------------------------------------------------

TEST_F(LayerStripTest, EveryLearnableControlLearnsSavesAndReadsBackItsBinding)
{
    SelectEngine(2);
    SelectPads(2, 3, 1ull << 3);
    Seat(2, 3, 0);
    LayerStrip* strip = MakeStrip(0);
    struct Row
    {
        Ctrl* control;
        const char* name;
        uint32_t type;
        // The parameter or send index that the learned message must carry in its first value; -1
        // means the message has none and the check is skipped.
        int value0;
        // Tells where the controller's value is written. Parameter and send messages name their
        // target in value 0, so it goes into value 1; mute and solo carry nothing but their state,
        // so it goes into value 0.
        bool intoValue1;
    };
    const Row rows[] = {
        {strip->GetGainSlider(), "Gain", MT::e_setLayerParameter, Layer::Gain, true},
        {strip->GetPanKnob(), "Pan", MT::e_setLayerParameter, Layer::Pan, true},
        {strip->GetMuteButton(), "Mute", MT::e_setLayerMute, -1, false},
        {strip->GetSoloButton(), "Solo", MT::e_setLayerSolo, -1, false},
        {strip->GetSendKnob(1), "Send 2", MT::e_setLayerSendDepth, 1, true},
    };
    BindingMap* map = m_torva->GetBindingMap();
    // The checks expect exactly one binding per controller, so bindings left from elsewhere have
    // to go first.
    map->RemoveAllBindings();
    // The rows take successive controllers: gain 40, pan 41, mute 42, solo 43 and send 44.
    unsigned controller = 40;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const bool send = row.type == MT::e_setLayerSendDepth;
        // The control is clicked with the mouse, so the display mode that shows it has to be on
        // first.
        strip->SetDisplayMode(send ? EditorMixerChannel::kShowSends : EditorMixerChannel::kShowGain);
        Tick();
        ASSERT_TRUE(Root().IsLearnable(row.control));
        Root().SetMIDILearnState(true);
        // The slider and the buttons are clicked at their own point by ClickOn, the knobs on their
        // disc, hence the cast for the remaining rows.
        if (row.control == strip->GetGainSlider() || row.control == strip->GetMuteButton() ||
            row.control == strip->GetSoloButton())
            Drive().ClickOn(*row.control);
        else
            Drive().Click(DiscPoint(*static_cast<VCtrl::CtrlQuellixKnob*>(row.control)));
        ASSERT_EQ(Root().GetLearnTarget(), row.control);
        Settle();
        // The click picks the target in the editor at once, while the pending binding is made on
        // the audio side and exists only after settling. The controller event must come after
        // that, or there would be nothing to bind it to.
        ASSERT_TRUE(m_torva->HasPendingLearnBinding());
        m_host.ClearEvents();
        // Status 0xB0 is a MIDI control change on the first channel, which the map lists as
        // channel 0.
        m_host.AddMidiEvent(0, 0xB0, static_cast<unsigned char>(controller), 1);
        m_host.SendEvents();
        Settle();
        Root().SetMIDILearnState(false);
        ASSERT_EQ(map->GetAllCCBindingsFor(0, static_cast<int>(controller)).size(), 1u);
        ++controller;
    }
    EXPECT_FALSE(Root().IsLearnable(strip->GetPitchKnob()));

    const std::string file = (std::filesystem::path(std::getenv("HOME")) / "layerstrip.torvabinding").string();
    // The flag gives the direction: false writes the map to the file, true reads it. Emptying the
    // map between the two calls makes sure that what is found afterwards came from the file.
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(file.c_str()), false));
    map->RemoveAllBindings();
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(file.c_str()), true));
    controller = 40;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const BindingMap::BindingVector found = map->GetAllCCBindingsFor(0, static_cast<int>(controller++));
        ASSERT_EQ(found.size(), 1u);
        const Binding& b = *found[0];
        EXPECT_STREQ(b.GetPath().CString(), "Engine 3 | Pad 4 | Layer 1");
        EXPECT_STREQ(b.GetName().CString(), row.name);
        EXPECT_EQ(b.GetBindingType(), Binding::kContinuous);
        EXPECT_EQ(b.GetStuffer(), row.intoValue1 ? &Binding::StuffToValue1 : &Binding::StuffToValue0);
        VMessaging::Message* prototype = b.GetMessagePrototype();
        ASSERT_NE(prototype, nullptr);
        EXPECT_EQ(prototype->GetMessageType(), row.type);
        EXPECT_EQ(prototype->GetMessageIndex(0), 2);
        EXPECT_EQ(prototype->GetMessageIndex(1), 3);
        EXPECT_EQ(prototype->GetMessageIndex(2), 0);
        // For gain, pan and send, value 0 must still name the target after loading, and value 2
        // must be column 0, so the controller moves the base value and not a modulation depth.
        if (row.value0 >= 0)
        {
            EXPECT_EQ(prototype->GetMessageValue(0).ValueAsInt(), row.value0);
            EXPECT_EQ(prototype->GetMessageValue(2).ValueAsInt(), 0);
        }
    }

    // The learned pan posts its parameter first, the controller's value second.
    m_recorder.seen.clear();
    m_host.ClearEvents();
    // Controller 41 is the pan's. The value 100 of 127 should arrive as about 0.787.
    m_host.AddMidiEvent(0, 0xB0, 41, 100);
    m_host.SendEvents();
    // The change may need several rounds to arrive, so this settles until the pan is within 0.001
    // of the target and gives up after 20 rounds. The expectation below then reports a value that
    // did not arrive.
    for (int i = 0; i < 20 && std::fabs(LayerAt(2, 3, 0)->GetLayerParameter(Layer::Pan, Defines::ActualParameter) -
                                        100.0f / 127.0f) > 1e-3f;
         ++i)
        Settle();
    EXPECT_NEAR(LayerAt(2, 3, 0)->GetLayerParameter(Layer::Pan, Defines::ActualParameter), 100.0f / 127.0f, 1e-3f);
    const std::vector<PostedMessage> posts = Posted(MT::e_setLayerParameter);
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.back().values[0].ValueAsInt(), Layer::Pan);
    EXPECT_NEAR(posts.back().values[1].ValueAsFloat(), 100.0f / 127.0f, 1e-3f);
    EXPECT_EQ(posts.back().values[2].ValueAsInt(), 0);
    map->RemoveAllBindings();
}

// --- picture ------------------------------------------------------------------------

// The eight layers of one pad: slots 4 and 7 missing (disabled), layer 2
// muted, levels showing.
TEST_F(LayerStripTest, GoldenEightLayersOfOnePad)
{
    SelectPads(0, 0, 1);
    const char* const files[] = {"/memory/Kick Sub.wav", "/memory/Kick Click.wav", "/memory/Kick Body.wav",
                                 nullptr, "/memory/Kick Air.wav", "/memory/Kick Room.wav", nullptr,
                                 "/memory/Kick Tail.wav"};
    // Gain and pan differ from layer to layer, so strips drawn in the wrong order would change the
    // picture. The two null names leave slots 3 and 6 empty.
    for (int l = 0; l < 8; ++l)
        if (files[l])
        {
            Seat(0, 0, l, files[l]);
            SetLayerParameter(0, 0, l, Layer::Gain, 0.5f + 0.05f * static_cast<float>(l), 0);
            SetLayerParameter(0, 0, l, Layer::Pan, 0.2f + 0.1f * static_cast<float>(l), 0);
        }
        else
            Empty(0, 0, l);
    Post(MT::e_setLayerMute, {0, 0, 1}, {VValue(true)});
    // The panel gathers the strips into one picture and has neither border nor fill. Strips 84
    // wide stand 90 apart from x = 6: the last ends at 720, which leaves 6 of the 726 free on the
    // right.
    auto board = VFoundation::MakeRef<VCtrl::CtrlPanel>();
    board->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
    board->SetStyleAttribute(VCtrl::CtrlStyle::colFill, VCtrl::SColour(0, 0, 0, 0));
    board->SetRect(0, 0, 8 * 90 + 6, 312);
    Root().AddChild(board.get());
    std::vector<LayerStrip*> strips;
    for (int l = 0; l < 8; ++l)
    {
        LayerStrip* strip = MakeStrip(l, 300);
        // MakeStrip places the strip on the root, so it is taken off there before it joins the
        // panel, and its rectangle is then set relative to the panel.
        Root().RemoveChild(strip);
        board->AddChild(strip);
        strip->SetRect(6 + 90 * l, 6, 84, 300);
        strips.push_back(strip);
    }
    strips[0]->SetSelected(true, true);
    auto* sequencer = static_cast<IStepSequencerDelegate*>(m_torva);
    for (int tick = 0; tick < 4; ++tick)
    {
        for (int l = 0; l < 8; ++l)
            if (files[l])
            {
                // The levels rise from 0.15 on layer 0 to 0.64 on layer 7, with the second pair at
                // 0.8 of the first, so the meters differ between strips and between sides. They
                // are set anew before each round of ticks.
                const float level = 0.15f + 0.07f * static_cast<float>(l);
                sequencer->SetLayerOutputLevel(-level, level, -level * 0.8f, level * 0.8f, 0, 0, static_cast<unsigned>(l));
            }
        for (LayerStrip* strip : strips) strip->ATC_Tick();
    }
    EXPECT_FALSE(strips[3]->GetGainSlider()->IsEnabled());
    EXPECT_FALSE(strips[6]->GetGainSlider()->IsEnabled());
    EXPECT_TRUE(strips[1]->GetMuteButton()->BoolValue());
    // Each scale is drawn afresh and compared with a picture of its own, since text and edges at
    // double size are not a plain enlargement.
    for (float scale : {1.0f, 2.0f})
    {
        VFoundation::VObjectRef<VCtrl::VImage> picture = DrawStrips(*board, scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR,
                                                      scale == 1.0f ? "layer-strip.png" : "layer-strip@2x.png"));
    }
    for (LayerStrip* strip : strips) board->RemoveChild(strip);
    Root().RemoveChild(board.get());
}

} // namespace
} // namespace TorvaTest
