// The pad panel and its tiles on the real instrument, opened headless as the
// shell opens it: banks and the matrix, the pad modes and their controls,
// presses per mode against what is posted and what the instrument then does,
// drags, captions, selections, x0x steps, the pad operations with their undo,
// the flash, and the goldens.

#include "EditorPageBench.h"

#include "Convertor.h"
#include "ColourContrast.h"
#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlEvent.h"
#include "CtrlKnob.h"
#include "CtrlLabel.h"
#include "CtrlMatrix.h"
#include "CtrlPopupButton.h"
#include "CtrlSplitterPanel.h"
#include "EditorPad.h"
#include "EditorPads.h"
#include "EditorSamplerPanel.h"
#include "Engine.h"
#include "EngineState.h"
#include "KitTestSupport.h"
#include "Layer.h"
#include "MessageType.h"
#include "Options.h"
#include "Pad.h"
#include "PadInspector.h"
#include "PatternEditorBackingPanel.h"
#include "RootPicture.h"
#include "SkinLint.h"
#include "Step.h"
#include "StepPattern.h"
#include "Track.h"
#include "VColour.h"
#include "VFixedString.h"
#include "VObjectWrapper.h"

#include <algorithm>
#include <functional>

#include <cmath>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VValue;

// The engine index that goes first in the index list of the pad and layer messages below. It
// counts from zero, while the undo captions count from one, so edits made here read "on engine 1".
constexpr int kEngine = 0;

// The fixture drives the panel from two sides: Post() sends the instrument a message as another
// part of the editor would, and Drive() presses the tiles as a mouse would. In both cases the
// panel lays out and marks its tiles from the instrument's echo, so Settle() has to run between an
// action and a check of its result.
class PadPanelTest : public EditorPageBench
{
protected:
    // A failed ASSERT in the base class returns from the base SetUp alone, so HasFatalFailure() is
    // what stops this one from using a page that never opened. The recorder and the notices are
    // emptied last, after the page has opened, so that a test counts the messages it caused and
    // not those of the opening.
    void SetUp() override
    {
        EditorPageBench::SetUp();
        if (HasFatalFailure()) return;
        m_pads = OpenPadPage();
        ASSERT_NE(m_pads, nullptr);
        m_recorder.seen.clear();
        m_notices.notices.Clear();
    }

    // Dereferences the tile unchecked, so the tile must exist already. Tiles of a bank are made
    // when the bank is first laid out: a test that wants tile 16 or higher shows its bank before
    // it asks, or bank 4, which shows all 64.
    EditorPad& Tile(unsigned i) const { return *m_pads->GetPad(i); }
    // A point of a tile at fractions of its size, in root coordinates.
    TPoint<int> OnTile(unsigned i, float fx = 0.5f, float fy = 0.5f) const
    {
        // The product is cut to whole pixels: a tile 75 wide gives 37 for the default 0.5. The
        // fractions should stay below 1, since a fraction of 1 gives the first pixel past the
        // tile.
        const EditorPad& t = Tile(i);
        const TPoint<int> o = t.AbsoluteOffset();
        return {o.x + static_cast<int>(static_cast<float>(t.Width()) * fx),
                o.y + static_cast<int>(static_cast<float>(t.Height()) * fy)};
    }
    // The assertion leaves this helper alone when it fails; the calling test goes on with a
    // failure recorded. Settle() is part of the helper, so a caller can check the effect on its
    // next line. An effect that itself posts a further message needs another Settle() in the test.
    void Post(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VValue> values = {})
    {
        ASSERT_TRUE(m_port->PostMessageToSynth(type, indices, values));
        Settle();
    }
    // Posts the mode to the instrument instead of using the popup, so the panel learns of it
    // through the echo. The popup's own path is driven in the mute and solo test.
    void SetMode(int mode) { Post(MT::e_setEngineMode, {kEngine}, {VValue(mode)}); }
    // The value is the index of a bank button and not a number of pads: 0 to 3 show sixteen pads
    // each, from pad 16 * bank on, and 4 shows all 64.
    void SetBank(int bank) { Post(MT::e_updateNumVisiblePadsChanged, {kEngine}, {VValue(bank)}); }
    // Gives the pad a layer with an audio file held in memory, so that a press has something to
    // play without a file on disk. The local reference keeps the layer alive until Post() has
    // settled.
    void SeatLayer(int pad, int slot)
    {
        VObjectRef<Layer> layer = VFoundation::MakeRef<Layer>(kEngine, pad, slot, m_torva, nullptr);
        layer->SetAudioFile(KitTest::MemoryAudioFile(), true);
        Post(MT::e_setLayer, {kEngine, pad, slot}, {VValue(layer.get())});
    }
    // The temporary string object lives to the end of the full expression, which covers the whole
    // of Post() and its Settle(), so the raw pointer in the value stays good while the message is
    // handled.
    void Name(int pad, const char* name)
    {
        Post(MT::e_setPadName, {kEngine, pad},
             {VValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>(name).get())});
    }
    // A selection is the anchor pad and a mask with one bit for each pad: pad 18 gives {18, 1 <<
    // 18}. Pads run up to 63, so the mask relies on an unsigned long of 64 bits.
    void SelectOnly(int pad)
    {
        auto wrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>::NewTyped();
        wrapper->value = {pad, 1ul << pad};
        Post(MT::e_setPadSelections, {kEngine}, {VValue(wrapper.get())});
    }
    std::string Caption(unsigned i) const { return Tile(i).GetNameLabel()->StringValue().StdString(); }
    // Gives what was recorded since the recorder was last emptied, not since the last action.
    // Tests either clear m_recorder.seen before the action or look at the last entry.
    std::vector<PostedMessage> Posted(uint32_t type) const { return m_recorder.Of(type); }
    EngineState& State() const { return *m_torva->GetEngineState(kEngine); }
    // The pointer is checked first because a pad whose bank was never shown may have no tile yet.
    // The indices come out ascending, which lets tests compare the result with a plain run of
    // numbers.
    std::vector<unsigned> ShownTiles() const
    {
        std::vector<unsigned> shown;
        for (unsigned i = 0; i < EditorPads::kNumPads; ++i)
            if (m_pads->GetPad(i) && m_pads->GetPad(i)->IsVisible()) shown.push_back(i);
        return shown;
    }
    // Turns the instrument's own pair into a std::pair, which EXPECT_EQ can compare with the
    // expected value and print when they differ.
    std::pair<int, unsigned long> Selection() const
    {
        const SelectionPair pair = m_torva->GetPadSelections(kEngine);
        return {pair.anchor, static_cast<unsigned long>(pair.items)};
    }

    // Borrowed from the open page: SetUp fills it in and nothing here deletes it. SetUp fails
    // fatally on null, so test bodies use it unchecked.
    EditorPads* m_pads = nullptr;
};

// --- banks

TEST_F(PadPanelTest, EachBankShowsItsTilesInItsGridOnlyAfterTheEchoAndKeepsTheTiles)
{
    ASSERT_NE(m_pads->GetBankSelector(), nullptr);
    EXPECT_EQ(m_pads->GetPadSkinLoads(), 1) << "the first layout read the tile skin once";
    std::array<EditorPad*, 16> first{};
    // Keeps the addresses of the first sixteen tiles. Comparing them after all the switches shows
    // that a tile is kept and reused, and not built anew when its bank comes back.
    for (unsigned i = 0; i < 16; ++i) first[i] = m_pads->GetPad(i);
    // The order of the rows matters. Banks 1, 2 and 3 each bring sixteen new tiles and read the
    // skin once, which takes the count from 1 to 4. Bank 4 then finds all 64 tiles made, and the
    // return to 0 and to 4 must read nothing more.
    const struct
    {
        int bank;
        unsigned from, to, grid;
    } rows[] = {{1, 16, 32, 4}, {2, 32, 48, 4}, {3, 48, 64, 4}, {4, 0, 64, 8}, {0, 0, 16, 4}, {4, 0, 64, 8}};
    for (const auto& row : rows)
    {
        const int loadsBefore = m_pads->GetPadSkinLoads();
        const std::vector<unsigned> before = ShownTiles();
        Drive().ClickOn(*m_pads->GetBankSelector()->GetButtons()[static_cast<size_t>(row.bank)]);
        // Posted, not applied: the layout waits for the instrument's echo.
        EXPECT_EQ(ShownTiles(), before) << row.bank;
        Settle();
        // The recorder is not cleared between rows, so the list grows by each click and the newest
        // entry is the one that belongs to this row.
        const auto banks = Posted(MT::e_updateNumVisiblePadsChanged);
        ASSERT_FALSE(banks.empty()) << row.bank;
        EXPECT_EQ(banks.back().values[0].ValueAsInt(), row.bank);
        EXPECT_EQ(banks.back().indices[0], kEngine);
        std::vector<unsigned> expected;
        for (unsigned i = row.from; i < row.to; ++i) expected.push_back(i);
        EXPECT_EQ(ShownTiles(), expected) << row.bank;
        EXPECT_EQ(m_pads->GetMatrix()->GetNumberOfRows(), row.grid);
        EXPECT_EQ(m_pads->GetMatrix()->GetNumberOfColumns(), row.grid);
        EXPECT_EQ(State().GetNumVisiblePads(), static_cast<uint32_t>(row.bank));
        EXPECT_LE(m_pads->GetPadSkinLoads() - loadsBefore, 1) << "at most once per layout";
        // The shown tiles lie in ascending pad order, row by row.
        for (size_t k = 1; k < expected.size(); ++k)
        {
            // Compares neighbours in the list: with four columns, pad 17 must lie right of pad 16
            // at the same height, while pad 20 starts the next row and must lie lower, whatever
            // its x.
            const TPoint<int> a = Tile(expected[k - 1]).AbsoluteOffset();
            const TPoint<int> b = Tile(expected[k]).AbsoluteOffset();
            EXPECT_TRUE(b.y > a.y || (b.y == a.y && b.x > a.x)) << expected[k];
        }
    }
    for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(m_pads->GetPad(i), first[i]) << "tiles stay across switches";
    EXPECT_EQ(m_pads->GetPadSkinLoads(), 4) << "only banks with new tiles read the skin (1, 2, 3 and the first)";
    // The same bank again lays nothing out.
    const int loads = m_pads->GetPadSkinLoads();
    SetBank(4);
    EXPECT_EQ(m_pads->GetPadSkinLoads(), loads);
}

// The instrument may report a selection that the shown bank does not hold. Pad 40 is out of bank 0
// (pads 0 to 15), and 40 / 16 = 2 names the bank that holds it, pads 32 to 47.
TEST_F(PadPanelTest, APadSelectedElsewhereOutsideTheBankSwitchesTheBank)
{
    SetBank(0);
    auto wrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>::NewTyped();
    wrapper->value = {40, 1ul << 40};
    Post(MT::e_setPadSelections, {kEngine}, {VValue(wrapper.get())});
    // The 386 moved the selector and posted the bank; its echo lays out.
    EXPECT_EQ(m_pads->GetBankSelector()->IntValue(), 2);
    // Two echoes are needed. The Settle() inside Post() brought the selection, on which the panel
    // posted the new bank; this second one brings that bank back, and the layout follows it.
    Settle();
    EXPECT_EQ(m_pads->GetShownFirst(), 32);
    EXPECT_TRUE(Tile(40).IsSelected() && Tile(40).IsCurrent());
    // With all 64 shown nothing switches.
    SetBank(4);
    wrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>::NewTyped();
    wrapper->value = {3, 1ul << 3};
    Post(MT::e_setPadSelections, {kEngine}, {VValue(wrapper.get())});
    Settle();
    EXPECT_EQ(m_pads->GetBankSelector()->IntValue(), 4);
    EXPECT_EQ(m_pads->GetShownEnd(), 64);
}

// --- pad modes

TEST_F(PadPanelTest, ThePopupNamesTheSixModesInOrder)
{
    // The order is a contract and not just a look: the position of an item is the popup's value,
    // and other code here sets that value from an Engine mode constant. An item put in the middle
    // would shift the modes after it.
    VCtrl::CtrlPopupButton* popup = m_pads->GetPadModePopup();
    ASSERT_NE(popup, nullptr);
    std::vector<std::string> names;
    for (size_t i = 0; i < popup->GetItemCount(); ++i) names.push_back(popup->GetItemTitle(i).StdString());
    EXPECT_EQ(names, (std::vector<std::string>{"Normal", "Chromatic", "Velocity", "Engine M+S", "Sampler", "x0x"}));
    EXPECT_EQ(popup->IntValue(), 0);
}

// Two conditions decide whether a control shows: the pad mode has to use it and the panel has to
// be wide enough for it. The table crosses the six modes with four widths to check both at once.
TEST_F(PadPanelTest, ControlsFollowTheModeAndTheWidthAndTheOptionsButtonShowsWhatIsHidden)
{
    // The defaulted comparison lets EXPECT_EQ check the four flags of a width in one go.
    struct Shown
    {
        bool erase, repeat, full, options;
        bool operator==(const Shown&) const = default;
    };
    // The repeat button with its count, and the level button with its knob, count as one group
    // each: a flag is true when both halves are visible.
    const auto shown = [this] {
        return Shown{m_pads->GetEraseButton()->IsVisible(),
                     m_pads->GetRepeatButton()->IsVisible() && m_pads->GetRepeatCountButton()->IsVisible(),
                     m_pads->GetFullLevelButton()->IsVisible() && m_pads->GetFullLevelKnob()->IsVisible(),
                     m_pads->GetOptionsButton()->IsVisible()};
    };
    // The edges are read once, before the loop resizes the panel, so the tested widths stay the
    // same for every mode.
    const int eraseEdge = m_pads->GetEraseButton()->GetRect().Right();
    const int repeatEdge = m_pads->GetRepeatCountButton()->GetRect().Right();
    const int knobEdge = m_pads->GetFullLevelKnob()->GetRect().Right();
    const int height = m_pads->Height();
    // Widths: all fit, the knob does not, only erase fits, nothing fits.
    const int widths[] = {knobEdge + 26, knobEdge + 25, repeatEdge + 25, eraseEdge + 25};
    // A control needs more than 25 pixels to the right of its edge: with the knob's edge at 300, a
    // width of 326 shows it and 325 hides it. The Options button goes by the width alone: in each
    // row it is off at the first width and on at the other three, even in Velocity, where the knob
    // that no longer fits is not used anyway.
    const struct
    {
        int mode;
        Shown byWidth[4];
    } rows[] = {
        {Engine::Normal, {{1, 1, 1, 0}, {1, 1, 0, 1}, {1, 0, 0, 1}, {0, 0, 0, 1}}},
        {Engine::Chromatic, {{0, 1, 1, 0}, {0, 1, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}},
        {Engine::Velocity, {{0, 1, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}},
        {Engine::MuteAndSolo, {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}},
        {Engine::Sampler, {{0, 0, 0, 0}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}},
        {Engine::x0x, {{0, 1, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}}},
    };
    for (const auto& row : rows)
    {
        SetMode(row.mode);
        ASSERT_EQ(m_pads->GetAppliedPadMode(), row.mode);
        for (size_t w = 0; w < std::size(widths); ++w)
        {
            // Setting the rectangle lays the panel out at once, without the window or a message,
            // so the flags can be read on the next line. Position and height are kept; only the
            // width varies.
            m_pads->SetRect(m_pads->GetRect().x, m_pads->GetRect().y, widths[w], height);
            EXPECT_EQ(shown(), row.byWidth[w]) << "mode " << row.mode << " width " << widths[w];
        }
    }
}

// The sampler page is wired up when the pad page opens, not when its mode is chosen: its delegates
// and the call counts are checked before the mode changes. After that the mode moves the splitter
// and the spacing of the matrix both ways.
TEST_F(PadPanelTest, TheSamplerModeOpensTheSamplerPageAndLeavingItClosesIt)
{
    VCtrl::CtrlSplitterPanel* splitter = m_pads->GetSplitter();
    ASSERT_NE(splitter, nullptr);
    EditorSamplerPanel* sampler = m_pads->GetSamplerPanel();
    ASSERT_NE(sampler, nullptr);
    EXPECT_EQ(splitter->GetSplitterPosition(), 0);
    EXPECT_FALSE(splitter->IsUserDraggable());
    EXPECT_EQ(sampler->GetEditorDelegate(), static_cast<IEditorDelegate*>(m_torva));
    EXPECT_EQ(sampler->GetAllocationManager(), m_torva->GetAllocationManager());
    EXPECT_EQ(sampler->GetMemoryManagerDelegate(), static_cast<IMemoryManagerDelegate*>(m_torva));
    EXPECT_EQ(sampler->GetSamplerDelegate(), m_torva->GetSamplerDelegate());
    // Each of these calls has to have come exactly once. A count of 0 means the page was not
    // connected, a count of 2 that it was wired up again.
    for (const char* call : {"SetAllocationManager", "SetEditorDelegate", "SetMemoryManagerDelegate",
                             "SetSamplerDelegate", "SetWaveDisplay", "PostMessagingInitialized"})
        EXPECT_EQ(sampler->GetCallCount(call), 1) << call;
    const PadInspector* layerPage = m_editor->GetControls().padInspector.get();
    ASSERT_NE(layerPage, nullptr);
    ASSERT_NE(layerPage->GetLayerWaveDisplay(), nullptr);
    EXPECT_EQ(sampler->GetWaveDisplay(), layerPage->GetLayerWaveDisplay()) << "the layer page's waveform display";
    SetMode(Engine::Sampler);
    Tick(30); // the bar slides open
    EXPECT_EQ(m_pads->GetMatrix()->GetTopSpacing(), 2u);
    EXPECT_EQ(splitter->GetSplitterPosition(), EditorPads::kSamplerSplit);
    SetMode(Engine::Chromatic);
    Tick(30);
    EXPECT_EQ(m_pads->GetMatrix()->GetTopSpacing(), 0u);
    EXPECT_EQ(splitter->GetSplitterPosition(), 0);
}

TEST_F(PadPanelTest, ChoosingMuteAndSoloDeselectsEveryTile)
{
    EXPECT_TRUE(Tile(0).IsSelected());
    // Sets the value and sends the change notice by hand, which reaches the panel as a choice in
    // the open popup would. Unlike SetMode(), this makes the panel itself post the mode, and the
    // single message is counted further down.
    m_pads->GetPadModePopup()->SetValue(Engine::MuteAndSolo);
    m_pads->GetPadModePopup()->NotifyListeners(CtrlEvent::eValueChanged);
    // Checked before Settle() on purpose: the panel drops the tiles' selected look by itself when
    // the mode is chosen and does not wait for the instrument.
    EXPECT_FALSE(Tile(0).IsSelected());
    Settle();
    const auto modes = Posted(MT::e_setEngineMode);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_EQ(modes[0].values[0].ValueAsInt(), Engine::MuteAndSolo);
    EXPECT_EQ(m_torva->GetEngine(kEngine)->GetPadMode(), Engine::MuteAndSolo);
    EXPECT_EQ(m_pads->GetAppliedPadMode(), Engine::MuteAndSolo);
}

// --- playing

TEST_F(PadPanelTest, ClickVelocityIsLoudestInTheCentreColumnOrAtTheTop)
{
    // By default the height of the click does not count. The velocity rises from 0 at the left
    // edge to 1 in the middle and falls again to the right. On a tile 80 wide, x = 20 gives 20 /
    // 40 = 0.5 and x = 79 gives 1 - 39 / 40 = 0.025.
    EditorPad& t = Tile(0);
    const int w = t.Width();
    const int h = t.Height();
    EXPECT_FLOAT_EQ(t.VelocityForPoint({w / 2, 3}), 1.0f);
    EXPECT_FLOAT_EQ(t.VelocityForPoint({0, 3}), 0.0f);
    EXPECT_NEAR(t.VelocityForPoint({w / 4, 3}), static_cast<float>(w / 4) / static_cast<float>(w / 2), 1e-6);
    EXPECT_NEAR(t.VelocityForPoint({w - 1, 3}), 1.0f - static_cast<float>(w - 1 - w / 2) / static_cast<float>(w / 2),
                1e-6);
    // With this option the velocity goes by height, from 1 at the top edge to 0 at the bottom, and
    // the column no longer counts. Writing the option is followed by the message that tells the
    // editor of changed options, and the tile is asked after that.
    Options::WriteBoolean(SString("PadVelocityBehaviour"), true);
    m_torva->GetMessagePort()->PostGlobalMessageToEditor(MT::e_registryOptionsChanged, {});
    Settle();
    EXPECT_TRUE(t.IsVelocityFromHeight());
    EXPECT_FLOAT_EQ(t.VelocityForPoint({0, 0}), 1.0f);
    EXPECT_FLOAT_EQ(t.VelocityForPoint({w / 2, h}), 0.0f);
    // The option is kept outside this fixture, so it is put back for the tests that follow. The
    // checks since it was written are EXPECTs, which do not leave the test early, so this line is
    // reached even when one of them fails.
    Options::WriteBoolean(SString("PadVelocityBehaviour"), false);
}

TEST_F(PadPanelTest, PressesPerModeAndModifiersPostWhatTheInstrumentThenPlays)
{
    // Pads 0 and 5 get a sound. Pad 5 is the one pressed in the Normal rows, which also count the
    // started voice. Pad 0 is the selected pad, which the Velocity mode plays whichever tile is
    // pressed.
    SeatLayer(0, 0);
    SeatLayer(5, 0);
    SetBank(4); // tile 16 shows
    // Each row is one press and release with what it must post. A modifier in Normal selects
    // without playing; in Chromatic, Option does both and Shift neither. In mute and solo, tile 3
    // mutes engine 3 and tile 8, the first of the second eight, solos engine 0. Tile 16 lies past
    // both groups and is expected neither to play nor to select.
    const struct
    {
        int mode;
        int modifiers;
        unsigned tile;
        bool plays;            // an e_playSound was posted
        int pad;               // what it names
        // Besides -1 there is -2, for the Velocity mode: there the tile's number and the shown
        // bank give the velocity, through Convertor::ConvertPadToVelocity, and the place of the
        // click does not count.
        int velocity;          // its velocity (-1: the click's)
        bool flag;             // value 2
        bool selects;          // e_setPadSelections posted
        uint32_t other;        // another message posted (0 none)
    } rows[] = {
        {Engine::Normal, 0, 5, true, 5, -1, true, true, 0},
        {Engine::Normal, CtrlEvent::kShift, 5, false, 0, 0, false, true, 0},
        {Engine::Normal, CtrlEvent::kOption, 5, false, 0, 0, false, true, 0},
        {Engine::Normal, CtrlEvent::kCommand, 5, false, 0, 0, false, true, 0},
        {Engine::Chromatic, 0, 5, true, 5, -1, true, false, 0},
        {Engine::Chromatic, CtrlEvent::kOption, 5, true, 5, -1, true, true, 0},
        {Engine::Chromatic, CtrlEvent::kShift, 5, false, 0, 0, false, false, 0},
        {Engine::Velocity, 0, 2, true, 0, -2, true, false, 0},
        {Engine::MuteAndSolo, 0, 3, false, 0, 0, false, false, MT::e_muteEngine},
        {Engine::MuteAndSolo, 0, 8, false, 0, 0, false, false, MT::e_soloEngine},
        {Engine::MuteAndSolo, 0, 16, false, 0, 0, false, false, 0},
        {Engine::x0x, 0, 3, true, 3, -1, false, false, 0},
        {Engine::x0x, CtrlEvent::kOption, 3, true, 3, -1, true, false, 0},
    };
    for (const auto& row : rows)
    {
        SetMode(row.mode);
        // Each row starts from the same selection, whatever the press before it selected. The
        // lists are cleared after the mode and the selection were posted, so that the counts below
        // hold the press alone.
        SelectOnly(0);
        m_recorder.seen.clear();
        m_notices.notices.Clear();
        // A quarter of the way in, the click's velocity is about 0.5 and not the 1.0 of the
        // middle. A press that ignored its position and played at full level would therefore be
        // noticed.
        const TPoint<int> at = OnTile(row.tile, 0.25f, 0.5f);
        const TPoint<int> origin = Tile(row.tile).AbsoluteOffset();
        // VelocityForPoint() takes a point relative to the tile, while the driver takes root
        // coordinates, hence the subtraction of the tile's origin.
        const float v = Tile(row.tile).VelocityForPoint({at.x - origin.x, at.y - origin.y});
        Hold(row.modifiers).Press(at);
        Hold(row.modifiers).Release(at);
        // The driver keeps the held modifiers until told otherwise, so they are let go before
        // anything else is pressed.
        Hold(0);
        Settle();
        const std::string where = "mode " + std::to_string(row.mode) + " mods " + std::to_string(row.modifiers) +
                                  " tile " + std::to_string(row.tile);
        const auto plays = Posted(MT::e_playSound);
        ASSERT_EQ(plays.size(), row.plays ? 1u : 0u) << where;
        if (row.plays)
        {
            EXPECT_EQ(plays[0].indices[0], kEngine) << where;
            EXPECT_EQ(plays[0].indices[1], row.pad) << where;
            // Picks the expected velocity by the row's code. For -1 the fraction is scaled to
            // 0..127 and cut, not rounded: 0.5 * 127 = 63.5 becomes 63.
            const int expected = row.velocity == -1 ? static_cast<int>(v * 127.0f)
                                 : row.velocity == -2
                                     ? static_cast<int>(Convertor::ConvertPadToVelocity(row.tile, State().GetNumVisiblePads()))
                                     : row.velocity;
            EXPECT_EQ(plays[0].values[0].ValueAsInt(), expected) << where;
            EXPECT_EQ(plays[0].values[2].ValueAsBool(), row.flag) << where;
            // The release has to end the sound that the press began, so one stop goes with each
            // play.
            EXPECT_EQ(Posted(MT::e_stopSound).size(), 1u) << where;
        }
        EXPECT_EQ(Posted(MT::e_setPadSelections).size(), row.selects ? 1u : 0u) << where;
        if (row.other)
        {
            EXPECT_EQ(Posted(row.other).size(), 1u) << where;
        }
        if (row.mode == Engine::Normal && row.plays)
        {
            EXPECT_EQ(m_notices.notices.CountOf(MT::e_voiceStarted), 1) << "the instrument played pad 6";
        }
    }
    // Tile 3 of the mute-and-solo mode muted engine 3, tile 8 soloed engine 0.
    EXPECT_TRUE(m_torva->GetEngine(3)->IsMuted());
    EXPECT_TRUE(m_torva->GetEngine(0)->IsSoloed());
}

// A double click reaches the tile as a press and then the double click, and each of them plays,
// hence two sounds. The second count is still 2 because the recorder is not cleared before the
// Shift double click, which must add nothing.
TEST_F(PadPanelTest, DoubleClickPlaysWithoutSelectingAndRightPressOpensThePadMenu)
{
    Post(MT::e_selectPad, {kEngine, 1});
    m_recorder.seen.clear();
    Drive().DoubleClick(OnTile(4));
    Settle();
    EXPECT_EQ(Posted(MT::e_playSound).size(), 2u) << "the press and the double click";
    Hold(CtrlEvent::kShift).DoubleClick(OnTile(4));
    Hold(0);
    Settle();
    EXPECT_EQ(Posted(MT::e_playSound).size(), 2u) << "shift plays nothing";
    m_recorder.seen.clear();
    Drive().RightPress(OnTile(6));
    Settle();
    ASSERT_TRUE(OpenMenu()) << "the shared pad menu";
    EXPECT_GT(OpenMenu()->Count(), 0u);
    EXPECT_EQ(Selection(), (std::pair<int, unsigned long>{6, 1ul << 6})) << "the menu's pad is selected";
    EXPECT_TRUE(Tile(6).IsFlashing());
    // Closes the menu again, so that it is not left open when the editor is torn down.
    OpenMenu()->Disappear();
}

// The limit is checked on both sides: a move of 10 pixels does not start a drag and one of 11
// does, sideways or upwards. In Chromatic and x0x even 30 pixels start none.
TEST_F(PadPanelTest, ADragStartsOnlyInTheNormalModeAfterMoreThanTenPixelsOrLeavingTheTile)
{
    const struct
    {
        int mode;
        int dx, dy;
        bool starts;
    } rows[] = {{Engine::Normal, 10, 0, false}, {Engine::Normal, 11, 0, true},  {Engine::Normal, 0, -11, true},
                {Engine::Normal, 0, 10, false}, {Engine::Chromatic, 30, 0, false}, {Engine::x0x, 30, 30, false}};
    for (const auto& row : rows)
    {
        SetMode(row.mode);
        EditorPad& t = Tile(5);
        const TPoint<int> at = OnTile(5);
        Drive().Press(at);
        Drive().Move({at.x + row.dx, at.y + row.dy});
        EXPECT_EQ(t.IsDragging(), row.starts) << row.mode << " " << row.dx << "," << row.dy;
        // The looping flash is the sign of a running drag, so it has to be on in exactly the rows
        // where a drag started.
        EXPECT_EQ(t.IsFlashLooping(), row.starts);
        Drive().Release({at.x + row.dx, at.y + row.dy});
        // Ends the drag by hand, as no real drag session runs here to report its end. Without it
        // the next row could find the tile still dragging.
        t.DragEnded(nullptr);
        Settle();
    }
    // Leaving the tile starts one at any distance.
    SetMode(Engine::Normal);
    const EditorPad& t = Tile(0);
    // The press lies 2 pixels inside the left edge and the move ends 2 pixels outside it. That is
    // 4 pixels in all, far below the limit, so leaving the tile must be what starts the drag.
    const TPoint<int> o = t.AbsoluteOffset();
    Drive().Press({o.x + 2, o.y + 2});
    Drive().Move({o.x - 2, o.y + 2});
    EXPECT_TRUE(t.IsDragging());
}

// --- captions

TEST_F(PadPanelTest, CaptionsFollowTheModeTheCurrentPadAndTheBank)
{
    // A named pad shows its name, an unnamed one its number counted from one, so tile 3 shows "4".
    Name(2, "Snare");
    EXPECT_EQ(Caption(2), "Snare");
    EXPECT_EQ(Caption(3), "4");
    SetMode(Engine::Chromatic);
    // In Chromatic a tile shows its distance in semitones from the current pad: tile 0 with pad 5
    // current is 0 - 5, shown as "-05 st", and the current pad itself shows "+00 st".
    const struct
    {
        int current;
        unsigned tile;
        const char* caption;
    } chromatic[] = {{0, 0, "+00 st"}, {0, 5, "+05 st"}, {5, 0, "-05 st"}, {9, 9, "+00 st"}};
    for (const auto& row : chromatic)
    {
        Post(MT::e_selectPad, {kEngine, row.current});
        EXPECT_EQ(Caption(row.tile), row.caption) << row.current << " " << row.tile;
    }
    SetBank(4);
    Post(MT::e_selectPad, {kEngine, 0});
    // Tile 50 is 50 semitones above pad 0, but the caption stops at 48.
    EXPECT_EQ(Caption(50), "+48 st") << "clamped to four octaves";
    SetMode(Engine::Velocity);
    // In Velocity the caption depends on the bank as well as on the tile: tile 0 shows 001 when
    // all 64 tiles share the range and 007 when sixteen do.
    EXPECT_EQ(Caption(0), "001");
    SetBank(0);
    EXPECT_EQ(Caption(0), "007");
    SetMode(Engine::MuteAndSolo);
    SetBank(0);
    // The first eight tiles mute and the next eight solo, each group counting its engines from
    // one: tile 8 is "1 Solo". Tiles from 16 on have no engine and show an empty caption.
    EXPECT_EQ(Caption(0), "1 Mute");
    EXPECT_EQ(Caption(7), "8 Mute");
    EXPECT_EQ(Caption(8), "1 Solo");
    EXPECT_EQ(Caption(15), "8 Solo");
    SetBank(1);
    EXPECT_EQ(Caption(16), "");
    SetMode(Engine::x0x);
    EXPECT_EQ(Tile(16).GetStepLabel()->StringValue().StdString(), "S 17");
    EXPECT_FALSE(Tile(16).GetMuteIndicator()->IsVisible());
}

// --- selection

TEST_F(PadPanelTest, PlainShiftAndCommandClicksSelectAndTheLookFollowsTheEcho)
{
    // The rows build on each other. Pad 2 becomes the anchor; Shift on 5 fills bits 2 to 5, which
    // is 0b111100; Command on 9 adds bit 9. The anchor stays 2 through all of these, until the
    // plain click on tile 1 replaces the whole selection.
    const struct
    {
        int modifiers;
        unsigned tile;
        std::pair<int, unsigned long> selection;
    } rows[] = {{0, 2, {2, 1ul << 2}},
                {CtrlEvent::kShift, 5, {2, 0b111100ul}},
                {CtrlEvent::kCommand, 9, {2, 0b1000111100ul}},
                // A selected tile asks nothing: the command-click leaves it.
                {CtrlEvent::kCommand, 3, {2, 0b1000111100ul}},
                {0, 1, {1, 0b10ul}}};
    for (const auto& row : rows)
    {
        const bool before = Tile(row.tile).IsSelected();
        Hold(row.modifiers).Click(OnTile(row.tile));
        Hold(0);
        EXPECT_EQ(Tile(row.tile).IsSelected(), before) << "the look waits for the echo";
        Settle();
        EXPECT_EQ(Selection(), row.selection) << row.tile;
        // A tile looks selected when it is the current pad or when its bit is set in the mask.
        for (unsigned i = 0; i < 16; ++i)
            EXPECT_EQ(Tile(i).IsSelected(), static_cast<int>(i) == row.selection.first || ((row.selection.second >> i) & 1))
                << i;
        EXPECT_TRUE(Tile(static_cast<unsigned>(row.selection.first)).IsCurrent());
    }
}

// --- x0x

TEST_F(PadPanelTest, X0XTilesEditAndShowTheStepsOfTheCurrentPadsTrack)
{
    // In x0x the tiles stand for the steps of one track, that of the current pad. Pad 0 is
    // therefore made current first, and its track is the one read below.
    Post(MT::e_selectPad, {kEngine, 0});
    SetMode(Engine::x0x);
    StepPattern* pattern = m_torva->GetPattern(kEngine, m_torva->GetCurrentPatternOfCurrentEngineIndex());
    ASSERT_NE(pattern, nullptr);
    const unsigned steps = pattern->GetNumberOfSteps();
    SetBank(4);
    // Tiles past the last step of the pattern have nothing to edit and must be disabled. All 64
    // are shown first, so that each of them exists when it is asked.
    for (unsigned i = 0; i < 64; ++i) EXPECT_EQ(Tile(i).IsEnabled(), i < steps) << i;
    // One press cycles the step through the instrument's states.
    std::vector<std::pair<bool, float>> seen;
    for (int press = 0; press < 3; ++press)
    {
        Drive().Click(OnTile(2));
        Settle();
        const Track* track = pattern->GetTrackPtr(0);
        ASSERT_NE(track, nullptr);
        const Step* step = track->GetStep(2);
        // The volume is kept along with the on flag, because an accented step is on as well and
        // differs from a plain one by its volume.
        seen.push_back({step->IsStepOn(), step->GetGraphStatus(Step::Volume)});
        const std::string id = Tile(2).GetDrawingCacheUID().StdString();
        // The look follows both values: off when the step is off or its volume is about 0,
        // accented from a volume of 1.0 up, plain on between them. The names end in "nsel" because
        // tile 2 is not the selected pad, which is pad 0.
        if (!step->IsStepOn() || std::fabs(step->GetGraphStatus(Step::Volume)) <= 1e-6f)
            EXPECT_EQ(id, "padoffnsel") << press;
        else if (step->GetGraphStatus(Step::Volume) >= 1.0f)
            EXPECT_EQ(id, "padaccnsel") << press;
        else
            EXPECT_EQ(id, "padonnsel") << press;
    }
    EXPECT_TRUE(seen[0].first) << "the first press turns the step on";
    EXPECT_NE(seen[0], seen[1]);
    // The overlay shades every other group of four in the fixed mode.
    for (unsigned i : {0u, 3u, 4u, 7u, 8u})
        EXPECT_EQ(Tile(i).GetOverlay()->IsVisible(), (i / 4) % 2 == 1) << i;
}

TEST_F(PadPanelTest, X0XTheTileOfTheCurrentStepFlashesWhileTheTransportRuns)
{
    SetMode(Engine::x0x);
    for (int i = 0; i < 10; ++i) Tile(0).ATC_Tick();
    State().SetPatternPower(true);
    m_host.TimeInfo().tempo = 120.0;
    // The VST time info is read by its flags: tempo and position count only when marked valid, and
    // the playing bit is what makes the transport run.
    m_host.TimeInfo().flags |= kVstTempoValid | kVstPpqPosValid | kVstTransportPlaying;
    Settle();
    ASSERT_TRUE(m_torva->IsTransportRunning());
    // The host's position moves the sequencer (sixteenths at 120 BPM), whose
    // step the audio thread writes; the next tick flashes that tile.
    const struct
    {
        double ppq;
        int step;
    } rows[] = {{0.76, 3}, {1.01, 4}, {2.26, 9}};
    for (const auto& row : rows)
    {
        m_host.TimeInfo().ppqPos = row.ppq;
        Settle();
        ASSERT_EQ(State().GetCurrentStep(0), row.step) << row.ppq;
        m_pads->ATC_Tick();
        EXPECT_TRUE(Tile(static_cast<unsigned>(row.step)).IsFlashing()) << row.step;
    }
    m_host.TimeInfo().flags &= ~kVstTransportPlaying;
}

// --- pad operations

TEST_F(PadPanelTest, CopyMoveAndSwapRecordOneEngineUndoEachAndUndoRestoresTheEngine)
{
    // Pad 0 gets its name and layer before the two forms are taken, as they are what each undo has
    // to bring back. Pad 7 stays empty, so any of the three operations changes it visibly.
    Name(0, "Kick");
    SeatLayer(0, 0);
    const std::string kick = PadForm(kEngine, 0);
    const std::string empty = PadForm(kEngine, 7);
    const struct
    {
        const char* what;
        std::function<void()> act;
        const char* undo;
    } rows[] = {
        {"copy", [this] { Tile(0).CopyAndPastePad(0, 7, false); }, "Copying pad 1 to pad 8 on engine 1"},
        {"move", [this] { Tile(0).CopyAndPastePad(0, 7, true); }, "Moving pad 1 to pad 8 on engine 1"},
        {"swap", [this] { Tile(0).SwapPads(0, 7); }, "Swapping pads 1 and 8 on engine 1"},
    };
    for (const auto& row : rows)
    {
        // The history may hold entries already, so the growth is measured and not the total. A
        // move changes two pads and must still add a single entry.
        const int undos = UndoCount();
        row.act();
        Settle();
        EXPECT_EQ(UndoCount(), undos + 1) << row.what;
        EXPECT_EQ(UndoTop(), row.undo);
        EXPECT_EQ(Caption(7), "Kick") << row.what;
        EXPECT_NE(PadForm(kEngine, 7), empty) << row.what;
        // One undo has to restore both pads. It also gives the next row the same starting state,
        // on which the comparisons with the two saved forms depend.
        Undo();
        EXPECT_EQ(PadForm(kEngine, 0), kick) << row.what;
        EXPECT_EQ(PadForm(kEngine, 7), empty) << row.what;
    }
}

// --- flash

TEST_F(PadPanelTest, FlashAndFlashLoopFadeByTheirSteps)
{
    EditorPad& t = Tile(3);
    // Ticks the tile by hand and notes its strength after each tick, with -1 for a flash that has
    // ended. That keeps an ended flash apart from the loop's lowest point, which is 0 while still
    // flashing.
    const auto alphas = [&t](int ticks) {
        std::vector<float> out;
        for (int i = 0; i < ticks; ++i)
        {
            t.ATC_Tick();
            out.push_back(t.IsFlashing() ? t.GetFlashAlpha() : -1.0f);
        }
        return out;
    };
    // Compares with a small tolerance, since repeated float steps do not land exactly on the
    // decimal values.
    const auto near = [](const std::vector<float>& a, const std::vector<float>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::fabs(a[i] - b[i]) > 1e-4f) return false;
        return true;
    };
    const SString before0 = t.GetLayerStateInfo().empty() ? SString() : t.GetLayerStateInfo()[0].first;
    t.DoFlash();
    EXPECT_TRUE(near(alphas(5), {0.45f, 0.25f, 0.05f, -1.0f, -1.0f})) << "a single flash lasts four ticks";
    t.FlashIfNotAlreadyFlashing();
    EXPECT_FLOAT_EQ(t.GetFlashAlpha(), EditorPad::kFlashOnceAlpha);
    t.FlashIfNotAlreadyFlashing();
    t.ATC_Tick();
    EXPECT_NEAR(t.GetFlashAlpha(), 0.65f, 1e-4f) << "not restarted while flashing";
    // Ten ticks are more than a single flash lasts, so the loop below starts from a quiet tile.
    alphas(10);
    t.DoFlashLoop();
    const std::vector<float> loop = alphas(12);
    // The loop falls by 0.2 a tick down to 0 and climbs by 0.1 again. The step after 0.6 would be
    // 0.7, but it is held at 0.65, and from there the next fall begins at 0.45.
    EXPECT_TRUE(near(loop, {0.45f, 0.25f, 0.05f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.65f, 0.45f}));
    t.EndFlashLoop();
    alphas(6);
    EXPECT_FALSE(t.IsFlashing());
    // The flash lies on the ground, under the labels: the ground's key
    // follows it, the overlay's does not.
    const SString overlay0 = t.GetLayerStateInfo()[2].first;
    t.DoFlash();
    const auto info = t.GetLayerStateInfo();
    ASSERT_EQ(info.size(), 3u);
    EXPECT_NE(info[0].first, before0);
    EXPECT_TRUE(info[1].first.IsEmpty());
    EXPECT_EQ(info[2].first, overlay0);
}

TEST_F(PadPanelTest, AVoiceStartFlashesItsTileExceptInTheSamplerAndX0XModes)
{
    // The pad needs a layer, since the flash comes from a voice that really starts and not from
    // the request to play.
    SeatLayer(4, 0);
    for (int mode : {Engine::Normal, Engine::Sampler, Engine::x0x})
    {
        SetMode(mode);
        // Lets a flash left from the mode before run out. Otherwise it could pass for one caused
        // by the voice started in this round.
        for (int i = 0; i < 10; ++i) Tile(4).ATC_Tick();
        ASSERT_FALSE(Tile(4).IsFlashing());
        Post(MT::e_playSound, {kEngine, 4}, {VValue(100), VValue(0.0f), VValue(true)});
        Settle();
        EXPECT_EQ(Tile(4).IsFlashing(), mode == Engine::Normal) << mode;
        // Stops the sound before the next mode, so that each round starts its own voice.
        Post(MT::e_stopSound, {kEngine, 4}, {VValue(-1.0)});
    }
}

// --- layout

// The colour label and the mute, solo and lock marks of every tile stand
// whole at every editor size and in both banks: inside the tile, apart from
// each other, the name and the layer indicators, each tall enough for its
// letter.
// The smallest editor, a pixel past it, the default, odd and the largest sizes.
constexpr std::pair<int, int> kTileCheckSizes[] = {{1150, 650}, {1151, 651}, {1283, 739},
                                                   {1400, 850}, {1777, 1001}, {2800, 1700}};

TEST_F(PadPanelTest, TheMarksOfEveryTileStandWholeAtEveryEditorSize)
{
    // A long name makes the name label a real neighbour for the marks.
    Name(0, "Closed Hat");
    // Both offsets are measured from the root, so their difference is the control's place within
    // the tile, whatever panels lie between the two.
    const auto inTile = [](const EditorPad& tile, const VCtrl::Ctrl& control) {
        const VCtrl::TPoint<int> c = control.AbsoluteOffset(), t = tile.AbsoluteOffset();
        return VCtrl::TRect<int>(c.x - t.x, c.y - t.y, control.Width(), control.Height());
    };
    // Rectangles that merely touch count as apart, since Right() and Bottom() are one past the
    // last pixel: one from x = 0 with width 12 and one from x = 12 share nothing.
    const auto apart = [](const VCtrl::TRect<int>& a, const VCtrl::TRect<int>& b) {
        return a.Right() <= b.x || b.Right() <= a.x || a.Bottom() <= b.y || b.Bottom() <= a.y;
    };
    for (const int bank : {0, 4})
    {
        SetBank(bank);
        for (const auto& [width, height] : kTileCheckSizes)
        {
            m_torva->sizeWindow(width, height);
            Settle();
            for (unsigned i : ShownTiles())
            {
                const EditorPad& tile = Tile(i);
                SCOPED_TRACE("bank " + std::to_string(bank) + " at " + std::to_string(width) + " x " +
                             std::to_string(height) + ", tile " + std::to_string(i) + " of " +
                             std::to_string(tile.Width()) + " x " + std::to_string(tile.Height()));
                ASSERT_NE(tile.GetIndicatorBox(), nullptr);
                const VCtrl::TRect<int> whole(0, 0, tile.Width(), tile.Height());
                // Each mark is compared with those already in the list and then joins it, so every
                // pair of the four is checked once.
                std::vector<VCtrl::TRect<int>> marks;
                for (const VCtrl::CtrlButton* mark : {tile.GetColourIndicator(), tile.GetMuteIndicator(),
                                                      tile.GetSoloIndicator(), tile.GetLockIndicator()})
                {
                    ASSERT_NE(mark, nullptr);
                    const VCtrl::TRect<int> r = inTile(tile, *mark);
                    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.Right() <= whole.Right() && r.Bottom() <= whole.Bottom())
                        << mark->GetName().CString() << " cut by the tile";
                    EXPECT_GE(r.height, 10) << mark->GetName().CString();
                    EXPECT_GE(r.width, 10) << mark->GetName().CString();
                    for (const VCtrl::TRect<int>& other : marks) EXPECT_TRUE(apart(r, other)) << mark->GetName().CString();
                    // The box around the layer indicators counts only while it is visible; a
                    // hidden one takes no room that a mark could cover.
                    if (const VCtrl::Ctrl* layers = tile.GetLayerIndicator(0)->GetParent(); layers->IsVisible())
                    {
                        EXPECT_TRUE(apart(r, inTile(tile, *layers))) << mark->GetName().CString();
                    }
                    EXPECT_TRUE(apart(r, inTile(tile, *tile.GetNameLabel()))) << mark->GetName().CString();
                    marks.push_back(r);
                }
            }
        }
    }
    // Where a tile has room, the marks keep their cells of 12 in one column.
    m_torva->sizeWindow(1400, 850);
    // The loop above ended with all 64 tiles, which are smaller, so the bank of sixteen is shown
    // again before the marks are measured.
    SetBank(0);
    Settle();
    EXPECT_EQ(Tile(0).GetIndicatorBox()->GetNumberOfColumns(), 1u);
    EXPECT_EQ(Tile(0).GetLockIndicator()->Height(), 12);
}

// Each tile's name, drawn at every editor size from the smallest to twice
// the default in banks A and ALL: its ink (what the picture loses when the
// name goes) lies inside its own tile, clear of the tile's border where a
// name cut by the tile's edge would end, and reads at 4.5:1 on what lies
// under it. The tiles go in four groups, so no tile's neighbour in any
// direction loses its name in the same picture.
TEST_F(PadPanelTest, TheNameOfEveryTileStaysInsideItAndReadsAtEveryEditorSize)
{
    // Long names in plain and selected tiles; the others show their numbers.
    Name(0, "Closed Hat Pedal Splash");
    Name(9, "Kick");
    Name(18, "Tambourine Shaker Long");
    Name(63, "Crash Cymbal Left Side");
    SelectOnly(18);
    // Unpacks a pixel with red in bits 16 to 23, green in 8 to 15 and blue in the lowest eight,
    // and makes it opaque, so two pixels compare by colour alone.
    const auto pixel = [](const VCtrl::VImage& image, int x, int y) {
        const uint32_t p = image.GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
        return VCtrl::SColour(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                              static_cast<int>(p & 0xFF), 255);
    };
    // Counts the measurements of selected tiles. The selected look has its own label style, and
    // the check at the end makes sure that it was covered at all.
    int selectedMeasured = 0;
    for (const int bank : {0, 4})
    {
        SetBank(bank);
        for (const auto& [width, height] : kTileCheckSizes)
        {
            m_torva->sizeWindow(width, height);
            Settle();
            const std::string where =
                "bank " + std::to_string(bank) + " at " + std::to_string(width) + " x " + std::to_string(height);
            const std::vector<unsigned> shown = ShownTiles();
            // A tile shown with its selection flashes once; the flash is over.
            for (unsigned i : shown)
                for (int tick = 0; tick < 20 && Tile(i).IsFlashing(); ++tick) Tile(i).ATC_Tick();
            const unsigned grid = m_pads->GetMatrix()->GetNumberOfColumns();
            ASSERT_GT(grid, 0u);
            // The picture with all names is drawn once for each size and serves the four groups,
            // which differ in the names taken away.
            const VObjectRef<VCtrl::VImage> named = DrawRoot(Root(), Root().Width(), Root().Height());
            ASSERT_TRUE(named) << where;
            for (unsigned group = 0; group < 4; ++group)
            {
                std::vector<unsigned> members;
                // The group comes from whether the row and the column are odd. In a grid of four,
                // k = 5 is row 1, column 1 and falls in group 3, while its right neighbour k = 6
                // is row 1, column 2 and falls in group 2.
                for (size_t k = 0; k < shown.size(); ++k)
                    if ((k / grid % 2) * 2 + k % grid % 2 == group) members.push_back(shown[k]);
                std::vector<VFoundation::VString> captions;
                for (unsigned i : members)
                {
                    captions.push_back(Tile(i).GetNameLabel()->StringValue());
                    Tile(i).GetNameLabel()->SetValue(VFoundation::VString(""));
                }
                const VObjectRef<VCtrl::VImage> bare = DrawRoot(Root(), Root().Width(), Root().Height());
                // The names go back before the picture is checked, so a failed assertion does not
                // leave the tiles nameless. They are set on the labels directly, and the pads
                // themselves are not touched.
                for (size_t m = 0; m < members.size(); ++m) Tile(members[m]).GetNameLabel()->SetValue(captions[m]);
                ASSERT_TRUE(bare) << where;
                std::vector<VCtrl::TRect<int>> tiles;
                // Inside the tile's border (two pixels at most).
                constexpr int kBorder = 2;
                for (unsigned i : members)
                    tiles.emplace_back(Tile(i).AbsoluteOffset().x + kBorder, Tile(i).AbsoluteOffset().y + kBorder,
                                       Tile(i).Width() - 2 * kBorder, Tile(i).Height() - 2 * kBorder);
                std::vector<int> inkOf(members.size(), 0);
                // Starts at 1.0, the contrast of a colour with itself, so a tile whose name draws
                // nothing fails the legibility check as well.
                std::vector<double> bestOf(members.size(), 1.0);
                int strays = 0;
                std::string firstStray;
                for (int y = 0; y < Root().Height(); ++y)
                    for (int x = 0; x < Root().Width(); ++x)
                    {
                        const VCtrl::SColour ink = pixel(*named, x, y), ground = pixel(*bare, x, y);
                        if (ink == ground) continue;
                        // A changed pixel must lie in a tile of this group. One in the border or
                        // in a neighbouring tile finds none and counts as a stray, and the first
                        // of these is named in the message.
                        const auto inside = std::find_if(tiles.begin(), tiles.end(), [&](const VCtrl::TRect<int>& t) {
                            return x >= t.x && x < t.Right() && y >= t.y && y < t.Bottom();
                        });
                        if (inside == tiles.end())
                        {
                            if (strays++ == 0) firstStray = std::to_string(x) + ", " + std::to_string(y);
                            continue;
                        }
                        const size_t m = static_cast<size_t>(inside - tiles.begin());
                        ++inkOf[m];
                        // The best pixel decides and not the average: the smoothed edges of
                        // letters mix with the ground and have low contrast, while the middle of a
                        // stroke shows the real colour.
                        bestOf[m] = std::max(bestOf[m], VCtrl::Contrast(ink, ground));
                    }
                EXPECT_EQ(strays, 0) << where << ", group " << group << ": a name's ink outside its tile, first at "
                                     << firstStray;
                for (size_t m = 0; m < members.size(); ++m)
                {
                    EXPECT_GT(inkOf[m], 0) << where << ", tile " << members[m] << " shows no name";
                    EXPECT_GE(bestOf[m], VCtrl::kLegibleContrast)
                        << where << ", tile " << members[m] << (Tile(members[m]).IsSelected() ? " (selected)" : "");
                    if (Tile(members[m]).IsSelected()) ++selectedMeasured;
                }
            }
        }
    }
    EXPECT_GT(selectedMeasured, 0) << "no selected tile was measured";
}

// In x0x every tile shows its step's look; the step number and the pad's
// name read at 4.5:1 on each look, selected or not, and a press on either
// label still edits the tile's step.
TEST_F(PadPanelTest, X0XTheStepAndNameLabelsReadOnEveryStepLookAndPassPressesToTheTile)
{
    Name(0, "Kick");
    Name(1, "Snare");
    Post(MT::e_selectPad, {kEngine, 0});
    SetMode(Engine::x0x);
    const auto pixel = [](const VCtrl::VImage& image, int x, int y) {
        const uint32_t p = image.GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
        return VCtrl::SColour(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                              static_cast<int>(p & 0xFF), 255);
    };
    // The best contrast of a label's ink (what the picture loses without its
    // text) on what lies under it, inside its tile.
    const auto legibility = [&](unsigned tile, VCtrl::CtrlLabel* label) {
        const VObjectRef<VCtrl::VImage> named = DrawRoot(Root(), Root().Width(), Root().Height());
        const VFoundation::VString caption = label->StringValue();
        label->SetValue(VFoundation::VString(""));
        const VObjectRef<VCtrl::VImage> bare = DrawRoot(Root(), Root().Width(), Root().Height());
        label->SetValue(caption);
        double best = 0.0;
        if (!named || !bare) return best;
        const TPoint<int> o = Tile(tile).AbsoluteOffset();
        for (int y = o.y; y < o.y + Tile(tile).Height(); ++y)
            for (int x = o.x; x < o.x + Tile(tile).Width(); ++x)
                if (pixel(*named, x, y) != pixel(*bare, x, y))
                    best = std::max(best, VCtrl::Contrast(pixel(*named, x, y), pixel(*bare, x, y)));
        return best;
    };
    // Each round presses both labels of tiles 0 (selected) and 1 once: off,
    // then on, then accented.
    const struct
    {
        const char* selected;
        const char* plain;
    } rounds[] = {{"padoffsel", "padoffnsel"}, {"padonsel", "padonnsel"}, {"padaccsel", "padaccnsel"}};
    // Round 0 looks at the steps as they are. Round 1 presses the step labels and round 2 the name
    // labels, so each kind of label has to pass a press on for the expected look to appear.
    // Presses in x0x do not change the selection, so tile 0 keeps the selected looks throughout.
    for (size_t round = 0; round < std::size(rounds); ++round)
    {
        if (round > 0)
        {
            for (const unsigned tile : {0u, 1u})
            {
                VCtrl::CtrlLabel* label = round == 1 ? Tile(tile).GetStepLabel() : Tile(tile).GetNameLabel();
                const TPoint<int> o = label->AbsoluteOffset();
                // Two pixels in from the label's left edge and at half its height, so the press
                // surely hits the label and not the bare tile.
                Drive().Click({o.x + 2, o.y + label->Height() / 2});
            }
            Settle();
        }
        for (const unsigned tile : {0u, 1u})
        {
            // The presses set off flashes, which would tint the ground. They are run out, with a
            // limit of 20 ticks, so that the plain look is measured.
            for (int tick = 0; tick < 20 && Tile(tile).IsFlashing(); ++tick) Tile(tile).ATC_Tick();
            const std::string look = Tile(tile).GetDrawingCacheUID().StdString();
            ASSERT_EQ(look, tile == 0 ? rounds[round].selected : rounds[round].plain) << "round " << round;
            ASSERT_TRUE(Tile(tile).GetStepLabel()->IsVisible()) << look;
            EXPECT_EQ(Tile(tile).GetStepLabel()->StringValue().StdString(), tile == 0 ? "S 1" : "S 2");
            EXPECT_GE(legibility(tile, Tile(tile).GetStepLabel()), VCtrl::kLegibleContrast)
                << "step label on " << look;
            EXPECT_GE(legibility(tile, Tile(tile).GetNameLabel()), VCtrl::kLegibleContrast)
                << "name label on " << look;
        }
    }
}

// A pressed tile flashes under its labels: the name, and the step number in
// x0x, read at 4.5:1 on every frame of the flash (and of the loop a drag
// shows), on each tile look, selected or not.
TEST_F(PadPanelTest, APressedTilesLabelsReadOnEveryFrameOfItsFlash)
{
    Name(0, "Kick");
    Name(1, "Snare");
    Post(MT::e_selectPad, {kEngine, 0});
    const auto pixel = [](const VCtrl::VImage& image, int x, int y) {
        const uint32_t p = image.GetPixel(static_cast<unsigned>(x), static_cast<unsigned>(y));
        return VCtrl::SColour(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                              static_cast<int>(p & 0xFF), 255);
    };
    // Tile 0 selected, 1 plain, 4 under the shade of its step group in x0x.
    constexpr unsigned kTiles[] = {0u, 1u, 4u};
    // The worst, over those tiles, of the best contrast of a label's ink
    // (what the picture loses without its text) on what lies under it.
    const auto legibility = [&](VCtrl::CtrlLabel* (EditorPad::*label)() const) {
        const VObjectRef<VCtrl::VImage> named = DrawRoot(Root(), Root().Width(), Root().Height());
        std::vector<VFoundation::VString> captions;
        for (const unsigned tile : kTiles)
        {
            captions.push_back((Tile(tile).*label)()->StringValue());
            (Tile(tile).*label)()->SetValue(VFoundation::VString(""));
        }
        const VObjectRef<VCtrl::VImage> bare = DrawRoot(Root(), Root().Width(), Root().Height());
        for (size_t k = 0; k < std::size(kTiles); ++k) (Tile(kTiles[k]).*label)()->SetValue(captions[k]);
        // Starts above any possible contrast ratio, which ends at 21, so the first tile measured
        // replaces it.
        double worst = 100.0;
        if (!named || !bare) return 0.0;
        for (const unsigned tile : kTiles)
        {
            double best = 0.0;
            const TPoint<int> o = Tile(tile).AbsoluteOffset();
            for (int y = o.y; y < o.y + Tile(tile).Height(); ++y)
                for (int x = o.x; x < o.x + Tile(tile).Width(); ++x)
                    if (pixel(*named, x, y) != pixel(*bare, x, y))
                        best = std::max(best, VCtrl::Contrast(pixel(*named, x, y), pixel(*bare, x, y)));
            worst = std::min(worst, best);
        }
        return worst;
    };
    // Starts the flash on all the tiles together and ticks them together, so tile 0 can stand for
    // all when the loop asks whether the flash still runs. Each frame is measured before its tick,
    // which includes the strongest one. The limit of 12 ends the looping flash, which would not
    // end by itself.
    const auto eachFrame = [&](const std::string& what, bool steps, bool loop) {
        for (const unsigned tile : kTiles) loop ? Tile(tile).DoFlashLoop() : Tile(tile).DoFlash();
        for (int frame = 0; frame < 12 && Tile(0).IsFlashing(); ++frame)
        {
            const std::string at = what + ", frame " + std::to_string(frame) + " at " +
                                   std::to_string(Tile(0).GetFlashAlpha()) + " drawn at " +
                                   std::to_string(Tile(0).GetDrawnFlashAlpha());
            EXPECT_GE(legibility(&EditorPad::GetNameLabel), VCtrl::kLegibleContrast) << "name, " << at;
            if (steps)
            {
                EXPECT_GE(legibility(&EditorPad::GetStepLabel), VCtrl::kLegibleContrast) << "step, " << at;
            }
            for (const unsigned tile : kTiles) Tile(tile).ATC_Tick();
        }
        for (const unsigned tile : kTiles)
        {
            // A loop has to be told to end before its flash can fade; on a single flash the
            // remaining ticks do the work. Either way the next run starts from quiet tiles.
            Tile(tile).EndFlashLoop();
            for (int tick = 0; tick < 20 && Tile(tile).IsFlashing(); ++tick) Tile(tile).ATC_Tick();
        }
    };
    eachFrame("normal", false, false);
    eachFrame("normal, the loop", false, true);
    SetMode(Engine::x0x);
    // Off, then on, then accented: each press flashes the tile.
    for (const char* look : {"off", "on", "accented"})
    {
        // The first round takes the steps as they are, all off. Each later round presses every
        // tile once and so moves its step on to the next look.
        if (std::string(look) != "off")
        {
            for (const unsigned tile : kTiles) Drive().Click(OnTile(tile));
            Settle();
        }
        eachFrame(std::string("x0x ") + look, true, false);
    }
    // The flash that tiles draw at full strength still shows.
    Tile(1).DoFlash();
    // The strength drawn may be lower than the flash's own, for the sake of the labels. This check
    // keeps it visible: drawing no flash at all would satisfy every legibility check above.
    EXPECT_GT(Tile(1).GetDrawnFlashAlpha(), 0.5f);
}

// --- skins and pictures

TEST_F(PadPanelTest, TheSkinsHoldEveryControlThePanelAndTheTileConnect)
{
    // Lists the controls by name and class. The skin is a data file, so a renamed or retyped
    // control there would not fail to compile; the list has to change together with the skin.
    SkinLint::Entry panel{"Products/Torva/Resources/Pad Editor/PadsPanel.skin",
                          {{"Splitter", "CtrlSplitterPanel"},
                           {"PadsMatrix", "CtrlMatrix"},
                           {"PadBank", "CtrlButtonGroup"},
                           {"EraseButton", "CtrlButton"},
                           {"RepeatButton", "CtrlButton"},
                           {"RepeatCount", "CtrlButton"},
                           {"PadMode", "CtrlPopupButton"},
                           {"FullLevelKnob", "CtrlKnob"},
                           {"FullLevelButton", "CtrlButton"},
                           {"Options", "CtrlButton"}}};
    // Each problem is added as a failure of its own and does not stop the test, so one run lists
    // everything that is wrong in both skins.
    for (const std::string& problem : SkinLint::CheckEntry(panel, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    SkinLint::Entry tile{"Products/Torva/Resources/Pad Editor/Pad.skin",
                         {{"LI0", "CtrlButton"},
                          {"LI1", "CtrlButton"},
                          {"LI2", "CtrlButton"},
                          {"LI3", "CtrlButton"},
                          {"LI4", "CtrlButton"},
                          {"LI5", "CtrlButton"},
                          {"LI6", "CtrlButton"},
                          {"LI7", "CtrlButton"},
                          {"NameLabel", "CtrlLabel"},
                          {"MuteIndi", "CtrlButton"},
                          {"SoloIndi", "CtrlButton"},
                          {"LockIndi", "CtrlButton"},
                          {"ColourIndi", "CtrlButton"},
                          {"IndicatorColumn", "CtrlMatrix"},
                          {"StepLabel", "CtrlLabel"},
                          {"Overlay", "CtrlPanel"}}};
    for (const std::string& problem : SkinLint::CheckEntry(tile, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
    // Styles are looked up by name at run time, so here too a renamed one would go unnoticed by
    // the compiler.
    for (const char* style : {"PadStyle", "PadSelectedStyle", "PadOffStyle", "PadOffSelectedStyle", "PadOnStyle",
                              "PadOnSelectedStyle", "PadAccentStyle", "PadAccentSelectedStyle", "PadNameLabelStyle",
                              "PadNameLabelSelectedStyle", "PadStepNameLabelStyle", "PadStepNameLabelSelectedStyle",
                              "PadNameLabelFlashStyle", "PadNameLabelSelectedFlashStyle", "PadStepNameLabelFlashStyle",
                              "PadStepNameLabelSelectedFlashStyle",
                              "PadLayerIndicatorStyle", "PadLayerIndicatorSelectedStyle",
                              "PadLayerMutedIndicatorStyle", "PadLayerSoloedIndicatorStyle",
                              "PadLayerMutedSoloedIndicatorStyle"})
        EXPECT_TRUE(VCtrl::CtrlStyle::FindStyleWithName(SString(style))) << style;
}

// The pictures share one set of dressed pads, so they differ by the bank, the mode, the steps and
// the flash that each test adds.
class PadPanelGolden : public PadPanelTest
{
protected:
    void Dress()
    {
        Name(0, "Kick");
        Name(1, "Snare");
        Name(2, "Closed Hat");
        Name(5, "Clap");
        // The layers are chosen for their indicators. Pad 5 has four: slot 0 plain, 1 muted, 2
        // soloed and 3 both, one for each state. Pad 0 has three plain ones. They are seated
        // before the mute and solo messages below, which address them by slot.
        for (int slot : {0, 1, 2}) SeatLayer(0, slot);
        SeatLayer(1, 0);
        SeatLayer(2, 0);
        SeatLayer(5, 0);
        SeatLayer(5, 1);
        SeatLayer(5, 2);
        SeatLayer(5, 3);
        // Mute, solo and lock go to three different pads, so each mark shows on a tile of its own.
        Post(MT::e_mutePad, {kEngine, 3}, {VValue(true)});
        Post(MT::e_soloPad, {kEngine, 2}, {VValue(true)});
        Post(MT::e_lockPad, {kEngine, 1}, {VValue(true)});
        Post(MT::e_setLayerMute, {kEngine, 5, 1}, {VValue(true)});
        Post(MT::e_setLayerSolo, {kEngine, 5, 2}, {VValue(true)});
        Post(MT::e_setLayerMute, {kEngine, 5, 3}, {VValue(true)});
        Post(MT::e_setLayerSolo, {kEngine, 5, 3}, {VValue(true)});
        Post(MT::e_setPadColour, {kEngine, 0}, {VValue(VFoundation::MakeRef<VCtrl::VColour>(VCtrl::SColour(220, 60, 60, 255)).get())});
        Post(MT::e_setPadColour, {kEngine, 5}, {VValue(VFoundation::MakeRef<VCtrl::VColour>(VCtrl::SColour(60, 160, 220, 255)).get())});
        auto wrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>::NewTyped();
        // Pad 5 is the current one and pad 0 is selected with it, so both coloured pads are seen
        // selected, one of them as the current pad.
        wrapper->value = {5, (1ul << 5) | (1ul << 0)};
        Post(MT::e_setPadSelections, {kEngine}, {VValue(wrapper.get())});
    }
};

TEST_F(PadPanelGolden, GoldenABankWithNamesStatesLayersAndAFlash)
{
    Dress();
    // Started after Dress(), whose messages settle one by one, and right before the picture, so
    // the flash has not been faded by them.
    Tile(9).DoFlash();
    EXPECT_TRUE(Snapshot("pad-matrix.png", "pad-editor"));
}

TEST_F(PadPanelGolden, GoldenAllSixtyFourPads)
{
    Dress();
    SetBank(4);
    EXPECT_TRUE(Snapshot("pad-matrix-64.png", "pad-editor"));
}

TEST_F(PadPanelGolden, GoldenTheOtherPadModes)
{
    Dress();
    // Four looks side by side are four pictures in one: chromatic,
    // velocity, engine mute and solo (engine 2 muted, engine 1 soloed) and
    // x0x with on, accented and off steps.
    Post(MT::e_muteEngine, {1}, {VValue(true), VValue(0), VValue(0)});
    Post(MT::e_soloEngine, {0}, {VValue(true), VValue(0), VValue(0)});
    // The mode's number is part of the file name, so a change in the values of the Engine modes
    // would look for other pictures.
    for (int mode : {Engine::Chromatic, Engine::Velocity, Engine::MuteAndSolo})
    {
        SetMode(mode);
        EXPECT_TRUE(Snapshot("pad-modes-" + std::to_string(mode) + ".png", "pad-editor")) << mode;
    }
    // The engines' mute and solo are taken back before the last picture, which is about the steps
    // of x0x.
    Post(MT::e_soloEngine, {0}, {VValue(false), VValue(0), VValue(0)});
    Post(MT::e_muteEngine, {1}, {VValue(false), VValue(0), VValue(0)});
    SetMode(Engine::x0x);
    Post(MT::e_selectPad, {kEngine, 0});
    // One press turns a step on. Pad 0 was made current just before, so the four steps go to its
    // track.
    for (unsigned tile : {0u, 4u, 6u, 9u}) Drive().Click(OnTile(tile));
    Settle();
    // A second press of tile 4 accents its step.
    Drive().Click(OnTile(4));
    Settle();
    EXPECT_TRUE(Snapshot("pad-modes.png", "pad-editor"));
}

} // namespace
} // namespace TorvaTest
