// The velocity split panel on the real instrument: hosted in the pad and
// layer page as the inspector hosts it, over a pad with three loaded layers.
// Its range editors, automatic split menu, layer mode, V2A knob and link
// buttons post through the port after their undo entries, and the panel
// shows what the instrument's updates say.

#include "EditorPageBench.h"

#include "Binding.h"
#include "BindingMap.h"
#include "CtrlButton.h"
#include "CtrlKnob.h"
#include "CtrlMatrix.h"
#include "CtrlPopupButton.h"
#include "FieldDriver.h"
#include "KitTestSupport.h"
#include "Layer.h"
#include "LayerPanel.h"
#include "MessageType.h"
#include "Options.h"
#include "Pad.h"
#include "PadInspector.h"
#include "SkinLint.h"
#include "Torva2_EditBox.h"
#include "VelocitySplitEditor.h"
#include "VelocitySplitPanel.h"

#include <array>

#include <X11/keysym.h>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using Split = std::array<int, 4>;

// Indices count from 0 and the texts from 1, so this engine reads "Engine 1" in undo entries and
// binding paths, and pad 0 reads "Pad 1".
constexpr int kEngine = 0;

// Each test starts with the split panel slid in, three loaded layers on pad 0 in velocity split
// mode and an empty recorder. Messages take effect in Settle(), so a check placed before it sees
// the state from before the message.
class VelocitySplitPanelTest : public EditorPageBench
{
protected:
    void SetUp() override
    {
        EditorPageBench::SetUp();
        // A fatal failure in the base's SetUp returns from that method only, so it has to be asked
        // for here before the page is opened.
        if (HasFatalFailure()) return;
        m_inspector = OpenLayerPage();
        ASSERT_NE(m_inspector, nullptr);
        // The page makes the panel from the class name in its skin, which needs the class in the
        // registry.
        ASSERT_NE(VFoundation::VClass::ClassForClassName("VelocitySplitPanel"), nullptr) << "registered at start-up";
        // The page's own split panel (made by class name from its skin, given
        // the delegate and the port by the page), slid in as the splits
        // button slides it.
        m_panel = VObjectRef<VelocitySplitPanel>(m_inspector->GetSplitPanel());
        ASSERT_TRUE(m_panel);
        ASSERT_TRUE(Drive().ClickOn(*m_inspector->GetShowSplitsButton()));
        // Moves the clock 50 ms past the end of the slide, and the tick then applies it. Before
        // that the panel would not yet be at its final rectangle, which the check below compares.
        AdvanceClock(PadInspector::kSlideInMs + 50.0);
        Tick();
        ASSERT_TRUE(m_panel->IsVisible());
        ASSERT_EQ(m_panel->GetRect(), m_inspector->GetLayerPanel()->GetRect());
        // Three loaded layers in Velocity split mode on the current pad.
        for (int layer = 0; layer < 3; ++layer) SeatLayer(0, layer, true);
        ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_setPadLayerMode, {kEngine, 0}, {SValue(1)}));
        Settle();
        // Drops what the set-up itself posted, because several tests read the recorder from its
        // first entry or expect it to be empty.
        m_recorder.seen.clear();
    }
    void TearDown() override
    {
        m_panel.reset(); // the page takes its panel down with it
        EditorPageBench::TearDown();
    }
    // A layer seated through the instrument's own handler, with audio or without.
    void SeatLayer(int pad, int slot, bool audio)
    {
        // The reference lives to the end of this method, so the raw pointer in the message stays
        // valid through the handler and the Settle() below.
        VObjectRef<Layer> layer = VFoundation::MakeRef<Layer>(kEngine, pad, slot, m_torva, nullptr);
        // Without this the slot holds a layer that has no audio, a case the panel treats
        // differently from a loaded layer.
        if (audio) layer->SetAudioFile(KitTest::MemoryAudioFile(), true);
        ASSERT_TRUE(m_torva->SendMessageToSynth(MT::e_setLayer, kEngine, pad, slot, -1, -1, -1, SValue(layer.get()), {},
                                                {}));
        Settle();
    }
    // Follows the current pad, so after a test selects another pad this no longer returns pad 0.
    Pad& CurrentPad() const { return *m_torva->GetPadPtr(kEngine, m_torva->GetCurrentPadOfCurrentEngineIndex()); }
    // The split as the instrument holds it, cut to whole velocities in the editor's order so that
    // it can be compared with Shown() directly.
    Split ModelSplit(int layer) const
    {
        const LayerVelocitySplit& s = CurrentPad().GetLayerPtr(static_cast<unsigned>(layer))->GetVelocitySplit();
        return {static_cast<int>(s.GetLowestVelocityValue()), static_cast<int>(s.GetLowTurnOverVelocityValue()),
                static_cast<int>(s.GetHighTurnOverVelocityValue()), static_cast<int>(s.GetHighestVelocityValue())};
    }
    // The split as the panel's editor shows it. It can differ from ModelSplit() during a drag,
    // since the instrument hears of the new values only after the release.
    Split Shown(int layer) const
    {
        Split v{};
        m_panel->GetEditor(layer)->GetVelocityScaledParameters(v[0], v[1], v[2], v[3]);
        return v;
    }
    // The panel's own control of that name (other pages hold controls of
    // the same names).
    VCtrl::Ctrl& Own(const char* name) const
    {
        VCtrl::Ctrl* found = m_panel->GetChildWithName(SString(name), true);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    // A point inside an editor, in root coordinates.
    TPoint<int> InEditor(int layer, float x, int y) const
    {
        const TPoint<int> o = m_panel->GetEditor(layer)->AbsoluteOffset();
        return {o.x + static_cast<int>(x), o.y + y};
    }
    // Three pixels in from the handle's corner is inside its 8 pixels both ways. The handle is
    // looked up at each call, so the point is right only until the split changes.
    TPoint<int> OnHandle(int layer, int handle) const
    {
        const VelocitySplitEditor* e = m_panel->GetEditor(layer);
        const VCtrl::GraphicsRect& r = e->GetHandleRect(handle);
        return InEditor(layer, r.x + 3.0f, static_cast<int>(r.y) + 3);
    }
    // Posts through the same port as the panel and settles, so the model and the panel are up to
    // date on return. Tests that count posts clear the recorder after using it.
    void Post(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VFoundation::VValue> values)
    {
        ASSERT_TRUE(m_port->PostMessageToSynth(type, indices, values));
        Settle();
    }
    // The types in the order they were posted, for checks on the sequence.
    std::vector<uint32_t> PostedTypes() const
    {
        std::vector<uint32_t> types;
        for (const PostedMessage& p : m_recorder.seen) types.push_back(p.type);
        return types;
    }

    // Not owned here; it is found anew by each SetUp.
    PadInspector* m_inspector = nullptr;
    // A counted reference, released in TearDown before the base closes the page.
    VObjectRef<VelocitySplitPanel> m_panel;
};

// --- range editors ------------------------------------------------------------------

TEST_F(VelocitySplitPanelTest, AnEditorDragPostsNothingUntilTheReleaseThenTheFourSettersAndUndoesAsOneStep)
{
    const Split before = ModelSplit(1);
    // The layer's whole form, taken beside the split, shows that the undo brings back the rest of
    // the layer as well.
    const std::string form = LayerForm(kEngine, 0, 1);
    const int undos = UndoCount();
    const TPoint<int> from = OnHandle(1, VelocitySplitEditor::kHighest);
    // The undo entry has to be recorded here, while the model still holds the old split; at the
    // release it would be too late for a drag that had already changed it.
    Drive().Press(from);
    EXPECT_EQ(UndoCount(), undos + 1) << "the undo entry at the press";
    EXPECT_EQ(UndoTop(), "Engine 1 Pad 1 velocity split");
    // Several moves, each settled, so that a post made for a single move would be seen by the
    // check below.
    for (int dx : {-10, -25, -40})
    {
        Drive().Move({from.x + dx, from.y});
        Settle();
    }
    EXPECT_TRUE(m_recorder.seen.empty()) << "nothing is sent while dragging";
    Drive().Release({from.x - 40, from.y});
    Settle();
    // One message per value, in handle order. The highest alone was dragged, yet the four values
    // go out together, because a drag can push the neighbouring fade too.
    ASSERT_EQ(PostedTypes(), (std::vector<uint32_t>{MT::e_setLayerVelocitySplitMin, MT::e_setLayerVelocitySplitMinTurnover,
                                                    MT::e_setLayerVelocitySplitMaxTurnover, MT::e_setLayerVelocitySplitMax}));
    const Split shown = Shown(1);
    for (size_t i = 0; i < 4; ++i)
    {
        // The indices are engine, pad and layer, and the first value is the velocity as a whole
        // number.
        EXPECT_EQ(m_recorder.seen[i].indices[0], kEngine);
        EXPECT_EQ(m_recorder.seen[i].indices[1], 0);
        EXPECT_EQ(m_recorder.seen[i].indices[2], 1);
        EXPECT_EQ(m_recorder.seen[i].values[0].ValueAsInt(), shown[i]);
    }
    EXPECT_EQ(ModelSplit(1), shown) << "the layer's split is what the editor shows";
    EXPECT_NE(ModelSplit(1), before);
    // The release and its four messages add no entry of their own, so the single Undo() below
    // takes back the whole gesture.
    EXPECT_EQ(UndoCount(), undos + 1) << "one entry for the gesture";

    Undo();
    EXPECT_EQ(ModelSplit(1), before);
    EXPECT_EQ(LayerForm(kEngine, 0, 1), form);
    EXPECT_EQ(Shown(1), before) << "the editor follows the undo";
}

TEST_F(VelocitySplitPanelTest, WithTheAllPadsFlagThePressRecordsTheEngine)
{
    // The second value is the all pads flag. It must be set before the press, as the press decides
    // what the undo entry covers.
    Post(MT::e_setModifiers, {}, {false, true});
    Drive().Press(OnHandle(0, VelocitySplitEditor::kLowest));
    EXPECT_EQ(UndoTop(), "Engine 1 Multiple pads velocity split");
    // Released where it was pressed, so the split keeps its values.
    Drive().Release(OnHandle(0, VelocitySplitEditor::kLowest));
    Settle();
    // Clears the flag again so that nothing after this is still meant for several pads.
    Post(MT::e_setModifiers, {}, {false, false});
}

// --- the automatic menu ----------------------------------------------------------------

TEST_F(VelocitySplitPanelTest, EachAutomaticItemRecordsItsUndoBeforeItsMessageAndGivesThePadsOwnSplit)
{
    const struct
    {
        const char* title;
        const char* undo;
        float overlap; // below 0: the even split
    } rows[] = {
        {"Auto split velocity graphs", "Engine 1 Pad 1 auto velocity split", -1.0f},
        {"Auto overlap velocity graphs 10%", "Engine 1 Pad 1 auto velocity overlap 10%", 0.1f},
        {"Auto overlap velocity graphs 20%", "Engine 1 Pad 1 auto velocity overlap 20%", 0.2f},
        {"Auto overlap velocity graphs 25%", "Engine 1 Pad 1 auto velocity overlap 25%", 0.25f},
        {"Auto overlap velocity graphs 50%", "Engine 1 Pad 1 auto velocity overlap 50%", 0.5f},
    };
    // What the landed pad computes, on a pad of its own with the same layers.
    Pad reference(0, 0, nullptr, nullptr);
    // The same three slots are filled as in the fixture, since the automatic splits are worked out
    // over a pad's layers.
    for (unsigned slot = 0; slot < 3; ++slot) KitTest::AddLayer(reference, slot);
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.title);
        // A crooked start, so every item has something to change.
        for (int layer = 0; layer < 3; ++layer)
            Post(MT::e_setLayerVelocitySplitMax, {kEngine, 0, layer}, {SValue(100 + layer)});
        // Taken after the crooked start, because that is the state the undo has to bring back.
        const std::string before = PadForm(kEngine, 0);
        // The posts of the crooked start are in the recorder too and must not be counted as the
        // menu's.
        m_recorder.seen.clear();
        Drive().ClickOn(Own("Insert"));
        const VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
        ASSERT_TRUE(menu);
        std::vector<MenuRow> expected;
        for (const auto& r : rows) expected.push_back({r.title, true, false, false, false});
        EXPECT_EQ(Rows(*menu), expected);
        const int undos = UndoCount();
        // Choosing records the undo entry at once but only queues the message. The checks up to
        // Settle() rely on that gap; settling earlier would hide a wrong order.
        ChooseByText(row.title);
        EXPECT_EQ(UndoCount(), undos + 1);
        EXPECT_EQ(UndoTop(), row.undo);
        EXPECT_TRUE(m_recorder.seen.empty()) << "the entry is recorded before the message is handled";
        Settle();
        const std::vector<PostedMessage> posted =
            m_recorder.Of(row.overlap < 0.0f ? MT::e_autoVelocitySplitPad : MT::e_autoVelocityCross);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].indices[0], kEngine);
        EXPECT_EQ(posted[0].indices[1], 0);
        if (row.overlap < 0.0f)
        {
            // The reference is not reset between rows: it still holds the previous row's split,
            // while the instrument's pad starts crooked. Equal results therefore also show that
            // the outcome doesn't depend on the split before.
            reference.AutoVelocitySplit();
            for (int v = 0; v < 3; ++v) EXPECT_EQ(posted[0].values[v].ValueAsInt(), 0);
        }
        else
        {
            reference.AutoVelocityCross(row.overlap);
            EXPECT_FLOAT_EQ(posted[0].values[0].ValueAsFloat(), row.overlap);
        }
        for (int layer = 0; layer < 3; ++layer)
        {
            // The instrument's layer and the panel's editor are both compared with the reference,
            // so a right model with a stale display fails too.
            const LayerVelocitySplit& r = reference.GetLayerPtr(static_cast<unsigned>(layer))->GetVelocitySplit();
            const Split want{static_cast<int>(r.GetLowestVelocityValue()), static_cast<int>(r.GetLowTurnOverVelocityValue()),
                             static_cast<int>(r.GetHighTurnOverVelocityValue()), static_cast<int>(r.GetHighestVelocityValue())};
            EXPECT_EQ(ModelSplit(layer), want) << "layer " << layer;
            EXPECT_EQ(Shown(layer), want) << "layer " << layer;
        }
        Undo();
        EXPECT_EQ(PadForm(kEngine, 0), before) << "the entry holds the pad from before the message";
    }
}

TEST_F(VelocitySplitPanelTest, OnALockedPadEveryAutomaticItemIsDisabled)
{
    // Set directly on the pad, with no message to the panel. The button can still be clicked, and
    // the lock shows in the items when the menu opens.
    CurrentPad().SetLockState(true);
    Drive().ClickOn(Own("Insert"));
    const VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->Count(), 5u);
    for (const MenuRow& row : Rows(*menu)) EXPECT_FALSE(row.enabled) << row.title;
    // Closes the menu without choosing, so no item's action runs.
    menu->Disappear();
    CurrentPad().SetLockState(false);
}

// --- enabled states -------------------------------------------------------------------

TEST_F(VelocitySplitPanelTest, EditorsAndInsertAreEnabledByLayerModeLocksAndContent)
{
    // Layer 3 holds no audio, layer 4 is locked, 5 to 7 are empty slots.
    SeatLayer(0, 3, false);
    // Loaded like the first three, so the lock set on the next line is the sole reason for its
    // editor to be disabled.
    SeatLayer(0, 4, true);
    m_torva->GetLayerPtr(kEngine, 0, 4)->SetLockState(true);
    // An empty list for the editors means that the eight are disabled. An editor needs velocity
    // split mode, a layer with audio and no lock on that layer, while Insert here depends on the
    // mode alone.
    const struct
    {
        int mode;
        bool padLocked;
        std::array<bool, 8> editors;
        bool insert;
    } rows[] = {
        {Pad::kAllLayers, false, {}, false},
        {Pad::kVelocitySplit, false, {true, true, true, false, false, false, false, false}, true},
        {Pad::kRoundRobin, false, {}, false},
        {Pad::kRoundRobinReset, false, {}, false},
        {Pad::kRandom, false, {}, false},
        // A locked pad keeps its layers' editors; only its menu items go.
        {Pad::kVelocitySplit, true, {true, true, true, false, false, false, false, false}, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(std::string(Pad::GetNameOfLayerMode(row.mode)) + (row.padLocked ? " locked" : ""));
        // The lock is set silently, so it has to come before the mode message, whose update makes
        // the panel read it.
        CurrentPad().SetLockState(row.padLocked);
        Post(MT::e_setPadLayerMode, {kEngine, 0}, {SValue(row.mode)});
        for (int i = 0; i < 8; ++i) EXPECT_EQ(m_panel->GetEditor(i)->IsEnabled(), row.editors[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(Own("Insert").IsEnabled(), row.insert);
        EXPECT_EQ(m_panel->GetLayerModePopup()->IsEnabled(), !row.padLocked);
        // The mode still changes on the locked pad: the last row comes from random and must read
        // velocity split. The lock disables the popup, not the message.
        EXPECT_EQ(m_panel->GetLayerModePopup()->IntValue(), row.mode);
    }
    CurrentPad().SetLockState(false);

    // The update of a split setter enables that layer's editor whatever the
    // mode; the next Update() disables it again.
    Post(MT::e_setPadLayerMode, {kEngine, 0}, {SValue(static_cast<int>(Pad::kAllLayers))});
    // Without this the check after the split setter would prove nothing, as the editor might have
    // been enabled all along.
    ASSERT_FALSE(m_panel->GetEditor(2)->IsEnabled());
    Post(MT::e_setLayerVelocitySplitMin, {kEngine, 0, 2}, {SValue(12)});
    EXPECT_TRUE(m_panel->GetEditor(2)->IsEnabled());
    EXPECT_EQ(Shown(2)[0], 12);
    Post(MT::e_setLayerVelocitySplitMin, {kEngine, 0, 4}, {SValue(12)});
    EXPECT_FALSE(m_panel->GetEditor(4)->IsEnabled()) << "a locked layer stays disabled";
    Post(MT::e_setLayerVelocitySplitMin, {kEngine, 0, 3}, {SValue(12)});
    EXPECT_FALSE(m_panel->GetEditor(3)->IsEnabled()) << "a layer without audio too";
    // A full refresh applies the mode rule again, so the enabling by a single update doesn't last.
    m_panel->Update();
    EXPECT_FALSE(m_panel->GetEditor(2)->IsEnabled());
}

// --- V2A ---------------------------------------------------------------------------------

TEST_F(VelocitySplitPanelTest, TheKnobRecordsAtThePressPostsEachChangeAndUndoes)
{
    VCtrl::CtrlKnob* knob = m_panel->GetV2AKnob();
    ASSERT_NE(knob, nullptr);
    // The control's ID is the parameter index that the messages carry.
    EXPECT_EQ(knob->ID(), Pad::V2A);
    const float start = CurrentPad().GetParameter(Pad::V2A, Defines::ActualParameter);
    const int undos = UndoCount();
    // Taken once, before the drag, as the moves are measured from the press point.
    const TPoint<int> centre = RootDriver::CentreOf(*knob);
    Drive().Press(centre);
    EXPECT_EQ(UndoCount(), undos + 1);
    // The allocator's own name of the parameter.
    EXPECT_EQ(UndoTop(), "Changed V2 A on E 1 P 1");
    // Dragging down lowers the value. The pad starts above the minimum, so there is room for two
    // separate changes and thus two posts.
    Drive().Move({centre.x, centre.y + 30});
    Drive().Move({centre.x, centre.y + 60});
    Drive().Release({centre.x, centre.y + 60});
    Settle();
    const std::vector<PostedMessage> posted = m_recorder.Of(MT::e_setPadParameter);
    ASSERT_EQ(posted.size(), 2u) << "one post per change";
    for (const PostedMessage& p : posted)
    {
        // The values are the new amount, the parameter and the slot. Slot 0 is the parameter's own
        // value; other slots hold modulation depths.
        EXPECT_EQ(p.indices[0], kEngine);
        EXPECT_EQ(p.indices[1], 0);
        EXPECT_EQ(p.values[1].ValueAsInt(), Pad::V2A);
        EXPECT_EQ(p.values[2].ValueAsInt(), 0);
    }
    EXPECT_FLOAT_EQ(CurrentPad().GetParameter(Pad::V2A, Defines::ActualParameter), knob->FloatValue());
    // Guards the comparison above, which would also hold if neither the knob nor the pad had
    // moved.
    EXPECT_LT(knob->FloatValue(), start);
    // One step takes back both posts, as the single entry from the press holds the value from
    // before the drag.
    Undo();
    EXPECT_FLOAT_EQ(CurrentPad().GetParameter(Pad::V2A, Defines::ActualParameter), start);
    EXPECT_FLOAT_EQ(knob->FloatValue(), start) << "refreshed from the update";
}

TEST_F(VelocitySplitPanelTest, DoubleClickResetsOrOpensTheEntryAndTheMenuResetsOrEdits)
{
    VCtrl::CtrlKnob* knob = m_panel->GetV2AKnob();
    const float reset = Pad::GetDefaultParameter(Pad::V2A, Defines::ActualParameter);
    EXPECT_FLOAT_EQ(reset, 1.0f);
    // Reads the pad at each call, so it gives the current value and not the one from when it was
    // made.
    const auto v2a = [this] { return CurrentPad().GetParameter(Pad::V2A, Defines::ActualParameter); };
    // The root has one field editor that the value entries share, so this reference serves both
    // the double click and the Edit item.
    auto& field = *static_cast<VCtrl::Torva2_TextField*>(Root().GetFieldEditor()->GetPlatformField());
    // Selects the old text before typing, so that the new text replaces it, and Return commits and
    // hides the field. The fatal check leaves this helper only, not the test.
    const auto type = [&](const std::string& text) {
        ASSERT_FALSE(field.IsHidden()) << "the value entry is open";
        VCtrl::TestSupport::FieldDriver keys(field);
        keys.Tap(XK_a, VCtrl::CtrlEvent::kCommand, "a");
        keys.Type(text);
        keys.Tap(XK_Return, 0, "\r");
        EXPECT_TRUE(field.IsHidden());
        Settle();
    };

    // Starts away from the default of 1.0, otherwise a reset could not be told from a click that
    // did nothing.
    Post(MT::e_setPadParameter, {kEngine, 0}, {SValue(0.3f), SValue(Pad::V2A), SValue(0)});
    ASSERT_TRUE(Options::WriteBoolean(SString("DoubleClickResets"), true));
    Drive().DoubleClick(RootDriver::CentreOf(*knob));
    Settle();
    EXPECT_FLOAT_EQ(v2a(), reset);

    Post(MT::e_setPadParameter, {kEngine, 0}, {SValue(0.3f), SValue(Pad::V2A), SValue(0)});
    // The same double click now opens the entry and leaves the value alone until something is
    // typed.
    ASSERT_TRUE(Options::WriteBoolean(SString("DoubleClickResets"), false));
    Drive().DoubleClick(RootDriver::CentreOf(*knob));
    // Put back right after the click, before the checks, so that the option doesn't stay off if
    // one of them fails.
    ASSERT_TRUE(Options::WriteBoolean(SString("DoubleClickResets"), true));
    Settle();
    EXPECT_FLOAT_EQ(v2a(), 0.3f) << "no reset";
    type("40");
    EXPECT_NEAR(v2a(), 0.4f, 1e-4f) << "typed through the percent converter";
    EXPECT_NEAR(knob->FloatValue(), 0.4f, 1e-4f);

    // The menu's two items do what the double click does under either setting, so both ways stay
    // within reach.
    Drive().RightClick(RootDriver::CentreOf(*knob));
    VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(Titles(*menu), (std::vector<std::string>{"Reset", "Edit"}));
    ChooseByText("Reset");
    Settle();
    EXPECT_FLOAT_EQ(v2a(), reset);

    Drive().RightClick(RootDriver::CentreOf(*knob));
    ChooseByText("Edit");
    // The entry takes percent, so 65 is stored as 0.65.
    type("65");
    EXPECT_NEAR(v2a(), 0.65f, 1e-4f);
}

TEST_F(VelocitySplitPanelTest, TheTooltipRoundsHalfAwayFromZeroAndTheModulatedKnobHighlightsItsSources)
{
    VCtrl::CtrlKnob* knob = m_panel->GetV2AKnob();
    // 0.125 is exactly 12.5% and must read 13; rounding half to even would give 12. The values
    // 0.124 and 0.454 sit just below a half and must go down.
    const struct
    {
        float value;
        const char* text;
    } rows[] = {
        {0.0f, "Velocity To Amplitude: 0%"},    {0.125f, "Velocity To Amplitude: 13%"},
        {0.124f, "Velocity To Amplitude: 12%"}, {0.375f, "Velocity To Amplitude: 38%"},
        {0.455f, "Velocity To Amplitude: 46%"}, {0.454f, "Velocity To Amplitude: 45%"},
        {1.0f, "Velocity To Amplitude: 100%"},
    };
    for (const auto& row : rows)
    {
        // No message is settled between the two lines, so the text has to come from the knob's
        // present value.
        knob->SetValue(row.value);
        EXPECT_EQ(m_panel->GetV2AToolTipText().StdString(), row.text) << row.value;
    }

    // Unmodulated: entering posts nothing, leaving posts 0.
    m_notices.notices.Clear();
    Drive().Move(RootDriver::CentreOf(*knob));
    // A point in the corner of the root, off the knob, so that this move is the leave.
    Drive().Move({2, 2});
    Settle();
    // One notice for the two moves: entering stays silent while the parameter has no modulation,
    // and leaving sends the clearing one.
    EXPECT_EQ(m_notices.notices.CountOf(MT::e_highlightQuellixSource), 1);

    // The third value names the modulation source, so these two posts set depths and leave the
    // knob's own value as it was. A negative depth counts as modulation as well.
    Post(MT::e_setPadParameter, {kEngine, 0}, {SValue(0.4f), SValue(Pad::V2A), SValue(static_cast<int>(Defines::Slot2))});
    Post(MT::e_setPadParameter, {kEngine, 0}, {SValue(-0.2f), SValue(Pad::V2A), SValue(static_cast<int>(Defines::Macro1))});
    const uint32_t bits = CurrentPad().GetParameterModulationBitField(Pad::V2A);
    // With no bits set, the expected pair would be two zeros and would not show that the sources
    // were sent.
    ASSERT_NE(bits, 0u);
    m_notices.notices.Clear();
    Drive().Move(RootDriver::CentreOf(*knob));
    Drive().Move({2, 2});
    Settle();
    // Other notices can lie between, so the highlights are picked out by type with their order
    // kept: first the source bits on entering, then 0 on leaving.
    std::vector<int> seen;
    for (int i = 0; i < m_notices.notices.Count(); ++i)
        if (m_notices.notices.At(i).type == MT::e_highlightQuellixSource)
            seen.push_back(static_cast<int>(m_notices.notices.At(i).value[0]));
    EXPECT_EQ(seen, (std::vector<int>{static_cast<int>(bits), 0}));
}

// --- layer mode and links ----------------------------------------------------------------

TEST_F(VelocitySplitPanelTest, ThePopupChangesTheModeUndoablyAndTheLinksChangeThePadWithoutUndo)
{
    VCtrl::CtrlPopupButton* popup = m_panel->GetLayerModePopup();
    ASSERT_NE(popup, nullptr);
    ASSERT_EQ(popup->GetItemCount(), 5u);
    // The item's index is the mode's number, which lets the popup's integer value be used as the
    // mode.
    for (int mode = 0; mode < 5; ++mode) EXPECT_EQ(popup->GetItemTitle(static_cast<size_t>(mode)).StdString(), Pad::GetNameOfLayerMode(mode));
    Drive().Click(RootDriver::CentreOf(*popup));
    ChooseByText("Round robin");
    Settle();
    EXPECT_EQ(CurrentPad().GetLayerMode(), Pad::kRoundRobin);
    EXPECT_EQ(popup->IntValue(), Pad::kRoundRobin);
    // Compares the start of the text only, so the rest of the entry's wording is left open.
    EXPECT_EQ(UndoTop().rfind("Changed", 0), 0u) << UndoTop();
    EXPECT_FALSE(m_panel->GetEditor(0)->IsEnabled()) << "Update() ran after the mode change";
    // The undo must refresh the popup and the editors too, not just the pad, as the next three
    // checks show.
    Undo();
    EXPECT_EQ(CurrentPad().GetLayerMode(), Pad::kVelocitySplit);
    EXPECT_EQ(popup->IntValue(), Pad::kVelocitySplit);
    EXPECT_TRUE(m_panel->GetEditor(0)->IsEnabled());

    // Pad 2 current: its own button is disabled; button 5 links pad 4.
    Post(MT::e_selectPad, {kEngine, 2}, {});
    ASSERT_EQ(m_torva->GetCurrentPadOfCurrentEngineIndex(), 2);
    EXPECT_FALSE(m_panel->GetLinkButton(2)->IsEnabled());
    EXPECT_TRUE(m_panel->GetLinkButton(0)->IsEnabled());
    m_recorder.seen.clear();
    const int undos = UndoCount();
    // The button's index is the pad it links to, counted from 0. The message carries the current
    // pad as index and the target pad and the new state as values.
    Drive().Click(RootDriver::CentreOf(*m_panel->GetLinkButton(4)));
    Settle();
    const std::vector<PostedMessage> posted = m_recorder.Of(MT::e_setPadLinkage);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].indices[0], kEngine);
    EXPECT_EQ(posted[0].indices[1], 2);
    EXPECT_EQ(posted[0].values[0].ValueAsInt(), 4);
    EXPECT_TRUE(posted[0].values[1].ValueAsBool());
    EXPECT_TRUE(m_torva->GetPadPtr(kEngine, 2)->IsLinked(4));
    EXPECT_EQ(UndoCount(), undos) << "links record no undo entry";
    // The same button toggles, so a second click takes the link away again.
    Drive().Click(RootDriver::CentreOf(*m_panel->GetLinkButton(4)));
    Settle();
    EXPECT_FALSE(m_torva->GetPadPtr(kEngine, 2)->IsLinked(4));
}

// --- MIDI learn --------------------------------------------------------------------------

TEST_F(VelocitySplitPanelTest, TheTwoBindingsAndALearnedControllerDrivingTheLayerMode)
{
    // Filled in by the panel. The link button stands for controls that have no binding of their
    // own.
    VObjectRef<Binding> v2a, mode, other;
    m_panel->GetBindingForControl(m_panel->GetV2AKnob(), v2a);
    m_panel->GetBindingForControl(m_panel->GetLayerModePopup(), mode);
    m_panel->GetBindingForControl(m_panel->GetLinkButton(3), other);
    ASSERT_TRUE(v2a && mode && other);
    const struct
    {
        Binding* binding;
        const char* name;
        uint32_t type;
        bool interpolates;
    } rows[] = {{v2a.get(), "V2A", MT::e_setPadParameter, true},
                {mode.get(), "Layer Play Mode", MT::e_setPadLayerMode01, false}};
    // Both controls bind over 0 to 1. V2A takes any value in between, so it asks for
    // interpolation; the layer mode has separate steps and doesn't.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(row.binding->GetPath().CString(), "Engine 1 | Pad 1");
        EXPECT_STREQ(row.binding->GetName().CString(), row.name);
        EXPECT_EQ(row.binding->GetBindingType(), Binding::kContinuous);
        EXPECT_FLOAT_EQ(row.binding->GetMin(), 0.0f);
        EXPECT_FLOAT_EQ(row.binding->GetMax(), 1.0f);
        EXPECT_EQ(row.binding->GetNeedsIterp(), row.interpolates);
        // The message that a learned controller sends. Engine and pad are fixed in it when the
        // binding is made, and the layer index of -1 means that no layer is addressed.
        VMessaging::Message* prototype = row.binding->GetMessagePrototype();
        ASSERT_NE(prototype, nullptr);
        EXPECT_TRUE(prototype->IsKindOfClass(Message::TheClass()));
        EXPECT_EQ(prototype->GetMessageType(), row.type);
        EXPECT_EQ(prototype->GetMessageIndex(0), kEngine);
        EXPECT_EQ(prototype->GetMessageIndex(1), 0);
        EXPECT_EQ(prototype->GetMessageIndex(2), -1);
    }
    // The parameter and its slot sit in the second and third value, the same places as in the
    // knob's own posts; the first is for the amount.
    EXPECT_EQ(v2a->GetMessagePrototype()->GetMessageValue(1).ValueAsInt(), Pad::V2A);
    EXPECT_EQ(v2a->GetMessagePrototype()->GetMessageValue(2).ValueAsInt(), 0);
    EXPECT_STREQ(other->GetPath().CString(), "Engine 1 | Pad 1") << "any other control gets the path only";

    // Learned on pad 1, the controller keeps driving pad 1 after pad 3 is current.
    m_torva->GetBindingMap()->AddMIDICCBinding(0, 21, mode);
    Post(MT::e_selectPad, {kEngine, 3}, {});
    m_host.ClearEvents();
    // 0xB0 is a control change on the first channel. 64 / 127 is 0.504, and of four steps that is
    // 2.016, so step 2 is chosen.
    m_host.AddMidiEvent(0, 0xB0, 21, 64); // 64 / 127 of four steps: Round robin
    m_host.SendEvents();
    Settle();
    Settle();
    EXPECT_EQ(m_torva->GetPadPtr(kEngine, 0)->GetLayerMode(), Pad::kRoundRobin);
    // The current pad keeps its mode: the binding goes by the pad in its message and not by the
    // selection.
    EXPECT_EQ(m_torva->GetPadPtr(kEngine, 3)->GetLayerMode(), Pad::kAllLayers);
    m_torva->GetBindingMap()->RemoveAllBindings();
}

// --- layout, skin, pictures --------------------------------------------------------------

TEST_F(VelocitySplitPanelTest, LaysOutInsideThePageAtEveryEditorSize)
{
    // From a small window to a large one, with an odd size between them that does not divide
    // evenly, where rounding in the layout would show.
    for (const auto& [w, h] : {std::pair{1150, 650}, std::pair{1400, 850}, std::pair{1777, 1001}, std::pair{2800, 1700}})
    {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        m_torva->sizeWindow(w, h);
        Settle();
        const VCtrl::TRect<int> page(0, 0, m_panel->Width(), m_panel->Height());
        EXPECT_EQ(m_panel->GetRect(), m_inspector->GetLayerPanel()->GetRect()) << "in the editor's place";
        EXPECT_EQ(m_panel->Height(), m_inspector->Height()) << "the page's height";
        EXPECT_EQ(m_panel->X() + m_panel->Width(), m_inspector->Width()) << "up to the page's right edge";
        // Measures from the panel's corner, so a control nested in a box is judged by where it
        // ends up on the panel. It also refuses empty controls, which would pass the edge checks.
        const auto inside = [&](const VCtrl::Ctrl& c, const char* what) {
            const TPoint<int> o = c.AbsoluteOffset();
            const TPoint<int> p = m_panel->AbsoluteOffset();
            EXPECT_GE(o.x - p.x, 0) << what;
            EXPECT_GE(o.y - p.y, 0) << what;
            EXPECT_LE(o.x - p.x + c.Width(), page.width) << what;
            EXPECT_LE(o.y - p.y + c.Height(), page.height) << what;
            EXPECT_GT(c.Width(), 0) << what;
            EXPECT_GT(c.Height(), 0) << what;
        };
        for (const char* name : {"SelModeCombo", "Insert", "v2a", "LayoutBox", "LinkMatrix"}) inside(Own(name), name);
        // One less than the first row of pixels, so the first editor may start at y 0.
        int lastBottom = -1;
        for (int i = 0; i < 8; ++i)
        {
            const VelocitySplitEditor& e = *m_panel->GetEditor(i);
            inside(e, "editor");
            EXPECT_GE(e.Height(), 12) << "room for both rows of handles, editor " << i;
            // 8 + 127 would be exactly one pixel per velocity, so a wider editor can reach each
            // velocity by dragging.
            EXPECT_GT(e.Width(), 8 + 127) << "editor " << i;
            EXPECT_GT(e.GetRect().y, lastBottom) << "editors do not overlap";
            // The last row the editor covers, not the one after it. An editor at y 10 with height
            // 20 ends at 29, and the next may start at 30 without a gap.
            lastBottom = e.GetRect().y + e.Height() - 1;
            EXPECT_EQ(e.GetDisplayName().StdString(), "Layer " + std::to_string(i + 1));
        }
        for (int n = 0; n < 64; ++n)
        {
            const VCtrl::CtrlButton& b = *m_panel->GetLinkButton(n);
            inside(b, "link");
            EXPECT_GE(b.Width(), 16) << n;
            EXPECT_GE(b.Height(), 12) << n;
        }
        const VCtrl::Ctrl& v2a = *m_panel->GetV2AKnob();
        EXPECT_GE(v2a.AbsoluteOffset().x, Own("Insert").AbsoluteOffset().x + Own("Insert").Width())
            << "the knob clears the button";
    }
    // Goes back to one of the sizes above, so that the large window isn't left for what follows.
    m_torva->sizeWindow(1400, 850);
    Settle();
}

TEST_F(VelocitySplitPanelTest, TheSkinHoldsEveryControlThePanelConnects)
{
    // Each pair is a control's name in the skin and the class it must have. The names are those
    // the panel looks up, so renaming one in the skin breaks the connection.
    SkinLint::Entry entry{"Products/Torva/Resources/Pad Editor/VelocitySplitPanel.skin",
                          {{"Insert", "CtrlButton"},
                           {"SelModeCombo", "CtrlPopupButton"},
                           {"v2a", "CtrlKnob"},
                           {"LayoutBox", "CtrlLayoutBox"},
                           {"LinkMatrix", "CtrlMatrix"}}};
    // The entries below are given pointers into these strings, so the strings have to stay put and
    // outlive the check. Being static, the list still holds its names when the test runs again and
    // is cleared first.
    static std::vector<std::string> names;
    names.clear();
    // The names count from 1 and GetLinkButton() from 0. The list is filled completely before a
    // pointer is taken, because growing it can move the strings.
    for (int n = 1; n <= 64; ++n) names.push_back("LinkButton" + std::to_string(n));
    for (const std::string& name : names) entry.connections.push_back({name.c_str(), "CtrlButton"});
    // Reports each problem as its own failure, so one run shows the whole list.
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    EXPECT_TRUE(VCtrl::CtrlStyle::FindStyleWithName(SString("VSplitStyle"))) << "in the pack's sheet";
    // The style must exist and also be the one in use; an editor with another style would pass the
    // line above.
    EXPECT_EQ(m_panel->GetEditor(0)->GetStyle(), VCtrl::CtrlStyle::FindStyleWithName(SString("VSplitStyle")));
}

TEST_F(VelocitySplitPanelTest, GoldenThreeLayersWithCrossfadesAHoveredAndAGrabbedHandleAndLinks)
{
    for (int n : {3, 7, 12, 40}) Post(MT::e_setPadLinkage, {kEngine, 0}, {SValue(n), SValue(true)});
    // Its answer, e_updatePad, refreshes the whole panel, the links too.
    Post(MT::e_autoVelocityCross, {kEngine, 0}, {SValue(0.25f)});
    // Shows that the refresh has reached the links before the picture is taken.
    ASSERT_TRUE(m_panel->GetLinkButton(7)->BoolValue());
    // The split must be final by now, since the handle's place is read from it.
    Drive().Move(OnHandle(0, VelocitySplitEditor::kHighFade));
    ASSERT_EQ(m_panel->GetEditor(0)->GetHoveredHandle(), VelocitySplitEditor::kHighFade);
    // Held down while the snapshot is taken, so the grabbed handle is in the picture.
    Drive().Press(OnHandle(1, VelocitySplitEditor::kLowest));
    ASSERT_EQ(m_panel->GetEditor(1)->GetGrabbedHandle(), VelocitySplitEditor::kLowest);
    EXPECT_TRUE(Snapshot("velocity-splits.png", "pad-editor"));
    Drive().Release(OnHandle(1, VelocitySplitEditor::kLowest));
    // The release posts the layer's split; this lets the messages be handled before the fixture is
    // taken down.
    Settle();
}

} // namespace
} // namespace TorvaTest
