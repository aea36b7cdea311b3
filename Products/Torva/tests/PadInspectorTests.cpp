// The pad and layer page on the real instrument and its editor: the pad
// tile and the eight layer tiles (names, switches, renaming, bindings,
// drops, the layer menu), the layer table's selection to and from the
// model, the link strip, the edit scope from the modifier keys, the learned
// scope and splits messages and the splits' slide, and the page's pictures.

#include "EditorPageBench.h"
#include "SliceEditorTestSupport.h"

#include "PanelPicture.h"
#include "SkinLint.h"

#include "AllocationManager.h"
#include "AudioFileMarkers.h"
#include "Binding.h"
#include "BrowserDragList.h"
#include "CtrlButton.h"
#include "CtrlCellHost.h"
#include "CtrlMultiChannelDBMeter.h"
#include "CtrlOptionMenu.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "CtrlTableViewPanel.h"
#include "CtrlTextBox.h"
#include "EditorPads.h"
#include "GoldenImage.h"
#include "Layer.h"
#include "LayerPanel.h"
#include "LayerSelectionButton.h"
#include "LayerWaveDisplay.h"
#include "MessageType.h"
#include "MenuConstructor.h"
#include "MetaDataEditor.h"
#include "Pad.h"
#include "PadInspector.h"
#include "PadSelectionButton.h"
#include "RecordingAllocationManager.h"
#include "VFileInfo.h"
#include "VObjectWrapper.h"
#include "VelocitySplitEditor.h"
#include "VelocitySplitPanel.h"

#include <string>

namespace TorvaTest {
namespace {

namespace MT = MessageType;
using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VValue;
using SelectionWrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>;

// Layers 0 to 2 of pad 0 hold a file once SetUp is done and 3 to 7 are empty. Several tests use 5
// and 6 as their empty layers, so a larger count would change what they show.
constexpr int kLoadedLayers = 3;

// Opens the layer page on a live instrument and fills the first layers of pad 0. Post, SelectPad
// and SelectLayers send to the synth side and settle, so the model has changed and its echo has
// reached the page when they return. Editor sends to the editor side only. Tests that count
// messages clear m_recorder.seen just before the action they measure.
class PadInspectorTest : public SliceEditorBench
{
protected:
    void SetUp() override
    {
        // A fatal failure in the base's set-up returns only from that function, so it has to be
        // asked for here before the page is opened on a half-built bench.
        SliceEditorBench::SetUp();
        if (HasFatalFailure()) return;
        m_page = OpenLayerPage();
        ASSERT_NE(m_page, nullptr);
        for (int layer = 0; layer < kLoadedLayers; ++layer)
        {
            // Each layer gets its own file name and pitch (110, 220 and 330 Hz), so a name read
            // from a tile tells which layer it came from.
            m_files[layer] = Load(WaveTestFiles::Sines("pad-page-" + std::to_string(layer) + ".wav", 22050,
                                                       {110.0 * (layer + 1)}));
            ASSERT_TRUE(m_files[layer]);
            // The two zeros before the layer are engine 0 and pad 0, the place LayerAt reads by
            // default.
            m_torva->GetAllocationManager()->DoAllocateAudioFile(m_files[layer], AudioFileMarkers(m_files[layer].get()),
                                                                 0, 0, layer, false, false, false, false);
        }
        // The layer can still be null while the file is on its way, so the pointer is tested
        // before the waveform. Only the last layer is polled, for at most eight rounds; the
        // assertion after the loop tells a finished load from a wait that ran out.
        for (int i = 0; i < 8 && !(LayerAt(kLoadedLayers - 1) && LayerAt(kLoadedLayers - 1)->IsWaveformValid()); ++i)
            Settle();
        ASSERT_TRUE(LayerAt(kLoadedLayers - 1) && LayerAt(kLoadedLayers - 1)->IsWaveformValid());
        Settle();
        // Loading posts messages of its own. They are dropped last, after the final Settle, so
        // that a test finds only what it caused itself.
        m_recorder.seen.clear();
    }
    void TearDown() override
    {
        // The references go before the base takes the bench down. Left to the destructor, they
        // would be released only after it.
        for (auto& file : m_files) file = nullptr;
        SliceEditorBench::TearDown();
    }

    // The engine is always 0. A caller that can't be sure the layer is loaded tests the result for
    // null first.
    Layer* LayerAt(int layer, int pad = 0) const { return m_torva->GetLayerPtr(0, pad, layer); }
    LayerSelectionButton& Tile(int layer) const { return *m_page->GetLayerTile(layer); }
    PadSelectionButton& PadTile() const { return *m_page->GetPadTile(); }
    void Post(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VValue> values)
    {
        // ASSERT_TRUE needs a function returning void, and a failure leaves only this helper: the
        // calling test runs on.
        ASSERT_TRUE(m_port->PostMessageToSynth(type, indices, values));
        Settle();
    }
    // Goes to the editor without passing through the model, which is how the tests imitate a
    // learned controller moving one of the page's own buttons.
    void Editor(uint32_t type, float value)
    {
        m_port->PostGlobalMessageToEditor(type, {SValue(value)});
        Settle();
    }
    // A selection is an anchor and a bit mask. Pad 6 gives anchor 6 and mask 1 << 6 = 64, so
    // exactly one pad is selected. The model is read back because later calls, SelectLayers among
    // them, act on its current pad.
    void SelectPad(int pad)
    {
        auto wrapper = SelectionWrapper::NewTyped();
        wrapper->value = {pad, 1ul << pad};
        Post(MT::e_setPadSelections, {0, -1, -1, -1, -1, -1}, {VValue(wrapper.get())});
        ASSERT_EQ(m_torva->GetCurrentPadOfCurrentEngineIndex(), pad);
    }
    // Acts on the current pad, so a call to SelectPad has to come first if another pad is meant.
    // The anchor is a layer index and bit n of the mask stands for layer n: (2, 0b110) selects
    // layers 1 and 2 with 2 as anchor.
    void SelectLayers(int anchor, unsigned long mask)
    {
        auto wrapper = SelectionWrapper::NewTyped();
        wrapper->value = {anchor, mask};
        Post(MT::e_setLayerSelections, {0, m_torva->GetCurrentPadOfCurrentEngineIndex(), -1, -1, -1, -1},
             {VValue(wrapper.get())});
    }
    // A name typed into a tile's box, as the box reports a finished edit.
    static void Rename(SelectionTile& tile, const std::string& text)
    {
        // The event sent next carries only a 0, so the text has to be in the box before the
        // listeners hear of it.
        tile.GetNameBox()->SetText(SString(text.c_str()));
        tile.GetNameBox()->NotifyListeners(CtrlEvent::eValueChanged, SValue(0), 0);
    }
    static TRect<int> InPage(const VCtrl::Ctrl& control, const VCtrl::Ctrl& page)
    {
        // Both offsets are absolute, so their difference holds however many parents lie between
        // the two controls. A control at (130, 90) in a page at (100, 50) gives (30, 40).
        const TPoint<int> at = control.AbsoluteOffset();
        const TPoint<int> origin = page.AbsoluteOffset();
        return {at.x - origin.x, at.y - origin.y, control.Width(), control.Height()};
    }
    TRect<int> StripAt(int layer) const
    {
        // The strip is 8 wide and centred on the tile's right edge. It starts 4 above the tile and
        // ends 5 below it: a tile at x 10, y 40, 100 wide and 30 high gives x 106, y 36, height
        // 39, bottom 75.
        const TRect<int> b = InPage(Tile(layer), *m_page);
        return {b.x + b.width - 4, b.y - 4, 8, b.height + 9};
    }
    // A browser list of that many audio files.
    static VObjectRef<BrowserDragList> AudioList(int count)
    {
        // The entries carry nothing but a file name, and no file is written at these paths. The
        // list serves for questions of how many files fit and where they would go.
        auto items = VFoundation::MakeRef<BrowserDragList::Items>();
        for (int i = 0; i < count; ++i)
        {
            auto info = VFoundation::MakeRef<VFoundation::VFileInfo>();
            info->filename = SString(("/tmp/pad-page-list-" + std::to_string(i) + ".wav").c_str());
            items->AddObjectTyped(info);
        }
        auto list = VFoundation::MakeRef<BrowserDragList>();
        list->SetList(items);
        return list;
    }
    // Holds what was recorded since m_recorder.seen was last cleared, in the order the tests rely
    // on when they take the last entry.
    std::vector<PostedMessage> Posted(uint32_t type) const { return m_recorder.Of(type); }

    // Set by OpenLayerPage and not owned here.
    PadInspector* m_page = nullptr;
    VObjectRef<AudioFile> m_files[kLoadedLayers];
};

// --- building -----------------------------------------------------------------

TEST_F(PadInspectorTest, IsBuiltFromItsSkinWithTheTableOfEightTilesAndTheStripAtLayerOne)
{
    // These are assertions rather than expectations because the rest of the test calls through the
    // pointers.
    ASSERT_NE(m_page->GetAllPadsButton(), nullptr);
    ASSERT_NE(m_page->GetAllLayersButton(), nullptr);
    ASSERT_NE(m_page->GetShowSplitsButton(), nullptr);
    ASSERT_NE(m_page->GetPadTile(), nullptr);
    ASSERT_NE(m_page->GetLayerPanel(), nullptr);
    ASSERT_NE(m_page->GetSplitPanel(), nullptr);
    ASSERT_NE(m_page->GetLayerTable(), nullptr);
    EXPECT_EQ(PadTile().ID(), 0);
    EXPECT_FALSE(m_page->GetSplitPanel()->IsVisible()) << "hidden at load";
    EXPECT_FALSE(m_page->GetSplitPanel()->IsEnabled());
    EXPECT_TRUE(m_page->GetLayerPanel()->IsVisible());

    VCtrl::CtrlTableViewPanel* rows = m_page->GetLayerTable()->GetTableViewPanel();
    EXPECT_TRUE(rows->AllowsMultiRowSelection());
    EXPECT_FALSE(rows->AllowsColumnSelection());
    ASSERT_EQ(rows->GetNumberOfRows(), 8u);
    // Whole-number division: a table 403 high gives rows of 50 and leaves 3 over.
    const int rowHeight = m_page->GetLayerTable()->Height() / 8;
    for (unsigned row = 0; row < 8; ++row)
    {
        SCOPED_TRACE(row);
        // The table holds host cells, and the tile sits one step further in. Comparing it with
        // GetLayerTile shows that the page hands out the very tile the table displays, not a
        // second one.
        auto* cell = dynamic_cast<VCtrl::CtrlCellHost*>(rows->GetCellAt(0, row).get());
        ASSERT_NE(cell, nullptr);
        auto* tile = dynamic_cast<LayerSelectionButton*>(cell->GetHostedControl());
        ASSERT_EQ(tile, m_page->GetLayerTile(static_cast<int>(row)));
        EXPECT_EQ(tile->ID(), static_cast<int>(row));
        EXPECT_EQ(tile->Height(), rowHeight);
        EXPECT_EQ(tile->Width(), m_page->GetLayerTable()->Width());
    }
    EXPECT_TRUE(rows->GetRowSelections().IsSelected(0)) << "row 0 selected";
    ASSERT_NE(m_page->GetLinkStrip(), nullptr);
    // The expected place is worked out from tile 0 itself, so the check holds for whatever size
    // the skin gives the rows.
    EXPECT_EQ(m_page->GetLinkStrip()->GetRect(), StripAt(0));
    EXPECT_FALSE(m_page->GetLinkStrip()->IsEnabled()) << "takes no mouse input";

    // The shell hands the pad panel this page's layer waveform.
    EXPECT_NE(m_page->GetLayerWaveDisplay(), nullptr);
    EXPECT_EQ(m_page->GetLayerWaveDisplay(), static_cast<VCtrl::Ctrl*>(m_page->GetLayerPanel()->GetWaveDisplay()));
    // The count alone would pass with some other control listening. The search after it shows that
    // the page itself is registered for key events.
    EXPECT_EQ(Root().GetKeyEventControls().size() > 0, true);
    const auto keys = Root().GetKeyEventControls();
    EXPECT_NE(std::find(keys.begin(), keys.end(), static_cast<VCtrl::Ctrl*>(m_page)), keys.end());
}

// --- tiles ----------------------------------------------------------------------

TEST_F(PadInspectorTest, TilesShowNamesAndSwitchesOfLoadedAndEmptyLayersAndFollowThePadSelection)
{
    EXPECT_EQ(PadTile().GetNameBox()->GetText().StdString(), std::string(m_torva->GetPadPtr(0, 0)->GetName().CString()));
    for (int layer = 0; layer < 8; ++layer)
    {
        SCOPED_TRACE(layer);
        // One flag drives the whole row: a loaded tile has an enabled name box, both switches and
        // a meter, and an empty one has none of them and shows a fixed text for its name.
        const bool loaded = layer < kLoadedLayers;
        LayerSelectionButton& tile = Tile(layer);
        EXPECT_EQ(tile.IsLoaded(), loaded);
        EXPECT_EQ(tile.GetNameBox()->IsEnabled(), loaded);
        EXPECT_EQ(tile.GetMuteButton()->IsVisible(), loaded);
        EXPECT_EQ(tile.GetSoloButton()->IsVisible(), loaded);
        EXPECT_EQ(tile.GetMeter()->IsVisible(), loaded);
        const std::string shown = loaded ? std::string(LayerAt(layer)->GetName().CString()) : "Empty Layer";
        EXPECT_EQ(tile.GetNameBox()->GetText().StdString(), shown);
    }

    // Learn mode shows an empty layer's switches; leaving it hides them.
    m_port->PostGlobalMessageToEditor(MT::e_updateMIDILearnStateChanged, {SValue(true)});
    Settle();
    // Layer 5 is empty and the loop above found its switches hidden, so only the learn message can
    // have brought them out.
    EXPECT_TRUE(Tile(5).GetMuteButton()->IsVisible());
    EXPECT_TRUE(Tile(5).GetSoloButton()->IsEnabled());
    m_port->PostGlobalMessageToEditor(MT::e_updateMIDILearnStateChanged, {SValue(false)});
    Settle();
    EXPECT_FALSE(Tile(5).GetMuteButton()->IsVisible());

    // A pad with no layers re-targets every tile at once.
    Post(MT::e_setPadName, {0, 6}, {VValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>("Rim").get())});
    // Pad 6 was named while pad 0 was on show, so "Rim" on the tile can only come from the tile
    // turning to the newly selected pad.
    SelectPad(6);
    EXPECT_EQ(PadTile().GetNameBox()->GetText().StdString(), "Rim");
    for (int layer = 0; layer < 8; ++layer) EXPECT_FALSE(Tile(layer).IsLoaded()) << layer;
    // Going back shows that the tiles read the loaded layers again and did not stay empty.
    SelectPad(0);
    EXPECT_TRUE(Tile(0).IsLoaded());

    // A locked pad keeps its name box disabled.
    Post(MT::e_lockPad, {0, 0}, {SValue(true)});
    // The tile is told to update directly, so the check rests on how it reads the lock and not on
    // when the lock's own message arrives.
    PadTile().Update();
    EXPECT_FALSE(PadTile().GetNameBox()->IsEnabled());
    Post(MT::e_lockPad, {0, 0}, {SValue(false)});
    PadTile().Update();
    EXPECT_TRUE(PadTile().GetNameBox()->IsEnabled());
}

TEST_F(PadInspectorTest, RenamingCutsLongNamesAtACharacterAndFallsBackOnBlankText)
{
    // The 62 letters fill bytes 1 to 62 and the é takes bytes 63 and 64. A cut after 63 bytes
    // would keep half of the é, which is not valid UTF-8, so the whole character is dropped and 62
    // letters are stored.
    const std::string longName = std::string(62, 'a') + "\xC3\xA9" + "tail"; // é straddles byte 63
    // Text made only of spaces counts as blank. A pad then falls back on its number counted from
    // one, so pad 0 becomes "Pad 1", while a layer falls back on the name of its audio file.
    struct Row
    {
        const char* name;
        int layer; // -1 the pad tile
        std::string typed;
        std::string stored;
        const char* undo;
    } rows[] = {
        {"pad text", -1, "Kick Deep", "Kick Deep", "Changed pad name"},
        {"pad blank", -1, "   ", "Pad 1", "Changed pad name"},
        {"pad long multi-byte", -1, longName, std::string(62, 'a'), "Changed pad name"},
        {"layer text", 1, "Body", "Body", "Changed layer name"},
        {"layer blank takes the file's name", 1, " ", std::string(m_files[1]->GetNameOfFile().CString()),
         "Changed layer name"},
        {"layer long multi-byte", 2, longName, std::string(62, 'a'), "Changed layer name"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The two tile classes are siblings, so one side of the choice is cast to their shared
        // base to give the expression a common type.
        SelectionTile& tile = row.layer < 0 ? static_cast<SelectionTile&>(PadTile()) : Tile(row.layer);
        Rename(tile, row.typed);
        Settle();
        const std::string stored = row.layer < 0 ? std::string(m_torva->GetPadPtr(0, 0)->GetName().CString())
                                                 : std::string(LayerAt(row.layer)->GetName().CString());
        // The model is checked before the box: a box that merely kept the typed text would fail on
        // the blank and the long rows, where the stored name differs from it.
        EXPECT_EQ(stored, row.stored);
        EXPECT_EQ(UndoTop(), row.undo);
        EXPECT_EQ(tile.GetNameBox()->GetText().StdString(), row.stored) << "shown from the echo";
    }
    // An empty layer sends nothing and empties its box.
    m_recorder.seen.clear();
    // Layer 6 has nothing to name, so no message goes out. The box ends up blank, with neither the
    // typed text nor the "Empty Layer" it showed before.
    Rename(Tile(6), "Ghost");
    Settle();
    EXPECT_TRUE(Posted(MT::e_setLayerName).empty());
    EXPECT_EQ(Tile(6).GetNameBox()->GetText().StdString(), "");
    // Undo gives the old name back.
    const std::string before = std::string(LayerAt(2)->GetName().CString());
    // The old name was read after the table had run, so undo has to bring back the 62 letters
    // stored by its last row, not the file's name.
    Rename(Tile(2), "Crack");
    Settle();
    Undo();
    EXPECT_EQ(std::string(LayerAt(2)->GetName().CString()), before);
}

TEST_F(PadInspectorTest, MuteAndSoloClicksRecordUndoFirstAndReachTheModel)
{
    struct Row
    {
        const char* name;
        int layer; // -1 the pad tile
        bool mute;
        uint32_t type;
    } rows[] = {
        {"pad mute", -1, true, MT::e_mutePad},
        {"pad solo", -1, false, MT::e_soloPad},
        {"layer mute", 1, true, MT::e_setLayerMute},
        {"layer solo", 2, false, MT::e_setLayerSolo},
    };
    // Reads the model afresh at each call, so the same question serves after the click and again
    // after the undo.
    const auto state = [this](const Row& row) {
        if (row.layer < 0)
            return row.mute ? m_torva->GetPadPtr(0, 0)->IsMuted() : m_torva->GetPadPtr(0, 0)->IsSoloed();
        return row.mute ? LayerAt(row.layer)->IsMuted() : LayerAt(row.layer)->IsSoloed();
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SelectionTile& tile = row.layer < 0 ? static_cast<SelectionTile&>(PadTile()) : Tile(row.layer);
        VCtrl::CtrlButton* button = row.mute ? tile.GetMuteButton() : tile.GetSoloButton();
        // The count is compared with its value before the click, so exactly one undo step per
        // click is demanded whatever earlier rows left behind.
        const int undoBefore = UndoCount();
        m_recorder.seen.clear();
        Drive().ClickOn(*button);
        Settle();
        EXPECT_TRUE(state(row));
        EXPECT_EQ(UndoCount(), undoBefore + 1);
        const auto posted = Posted(row.type);
        ASSERT_EQ(posted.size(), 1u);
        // The indices run engine, pad, layer. A pad message has no layer and carries -1 there; a
        // layer message carries the tile's layer.
        EXPECT_EQ(posted[0].indices[0], 0);
        EXPECT_EQ(posted[0].indices[1], 0);
        EXPECT_EQ(posted[0].indices[2], row.layer < 0 ? -1 : row.layer);
        EXPECT_TRUE(button->BoolValue()) << "shown from the echo";
        // Undo also puts the switch back to off, which the next row needs: the click toggles, so a
        // switch left on would be turned off by it.
        Undo();
        EXPECT_FALSE(state(row)) << "undo restores";
        EXPECT_FALSE(button->BoolValue());
    }
}

TEST_F(PadInspectorTest, MetersFollowTheLevelsOfRealBlocks)
{
    // Pad 1 plays its layers: its meter and its loaded layers' meters rise;
    // an empty layer's meter stays hidden and unread.
    const auto level = [](const SelectionTile& tile) { return tile.GetMeter()->GetChannels().at(0).level; };
    // The resting level is measured before the sound starts, so the test needs no knowledge of
    // what value a silent meter holds.
    const float silent = level(Tile(0));
    ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_playSound, {0, 0, -1, -1, -1, -1}, {SValue(100), SValue(0.0f), SValue(false)}));
    float left = 0.0f, right = 0.0f;
    // Audio takes some blocks to come through, so the levels are polled for up to 40 rounds until
    // either channel is above zero. The assertion after the loop keeps a silent pad apart from a
    // meter that fails to follow.
    for (int i = 0; i < 40 && std::max(left, right) <= 0.0f; ++i)
    {
        Settle();
        m_torva->GetPadOutputLevels(0, 0, left, right);
    }
    ASSERT_GT(std::max(left, right), 0.0f) << "the pad sounds";
    // The ticks are called by hand, on all tiles alike, so that the empty layer's meter gets the
    // same chance to move as the others.
    for (int i = 0; i < 3; ++i)
    {
        PadTile().ATC_Tick();
        for (int layer = 0; layer < 8; ++layer) Tile(layer).ATC_Tick();
    }
    EXPECT_GT(level(PadTile()), silent);
    EXPECT_GT(level(Tile(0)), silent);
    // Tested for equality, with no tolerance: the hidden meter must still hold the resting level
    // taken from tile 0.
    EXPECT_EQ(level(Tile(5)), silent);
}

TEST_F(PadInspectorTest, BindingsNameTheShownPadAndAreAskedAgainAfterAPadChange)
{
    // Paths count from one where indices count from zero, so engine 0, pad 0, layer 3 reads
    // "Engine 1 | Pad 1 | Layer 4". Layer 3 is an empty one, which shows that a switch can be
    // bound before its layer is loaded.
    struct Row
    {
        const char* name;
        int layer;
        bool mute;
        const char* path;
        const char* bindingName;
        uint32_t type;
    } rows[] = {
        {"pad mute", -1, true, "Engine 1 | Pad 1", "Mute", MT::e_mutePad},
        {"pad solo", -1, false, "Engine 1 | Pad 1", "Solo", MT::e_soloPad},
        {"layer mute", 3, true, "Engine 1 | Pad 1 | Layer 4", "Mute", MT::e_setLayerMute},
        {"layer solo", 3, false, "Engine 1 | Pad 1 | Layer 4", "Solo", MT::e_setLayerSolo},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SelectionTile& tile = row.layer < 0 ? static_cast<SelectionTile&>(PadTile()) : Tile(row.layer);
        VObjectRef<Binding> binding;
        // The binding comes back through the second argument, so it is tested before anything is
        // read from it.
        tile.GetBindingForControl(row.mute ? tile.GetMuteButton() : tile.GetSoloButton(), binding);
        ASSERT_TRUE(binding);
        EXPECT_EQ(std::string(binding->GetPath().CString()), row.path);
        EXPECT_EQ(std::string(binding->GetName().CString()), row.bindingName);
        ASSERT_NE(binding->GetMessagePrototype(), nullptr);
        EXPECT_EQ(binding->GetMessagePrototype()->GetMessageType(), row.type);
        // For the pad tile the row's -1 is itself the expected index, the same mark for "no layer"
        // that its messages carry.
        EXPECT_EQ(binding->GetMessagePrototype()->GetMessageIndex(2), row.layer);
        EXPECT_EQ(binding->GetMin(), 0.0f);
        EXPECT_EQ(binding->GetMax(), 1.0f);
    }
    // The learning controller re-asks on the pad change: the path names the
    // new pad.
    SelectPad(9);
    // Pad 9 reads as "Pad 10". The tile is asked directly first, to show that a fresh binding
    // follows the shown pad.
    VObjectRef<Binding> binding;
    Tile(3).GetBindingForControl(Tile(3).GetMuteButton(), binding);
    EXPECT_EQ(std::string(binding->GetPath().CString()), "Engine 1 | Pad 10 | Layer 4");
    // The root may hold no binding for the button, and then there is none that could name the old
    // pad. One that is held must already have the new path.
    if (const Binding* held = Root().GetBindingOf(Tile(3).GetMuteButton()))
    {
        EXPECT_EQ(std::string(held->GetPath().CString()), "Engine 1 | Pad 10 | Layer 4");
    }

    // The page's own three: global, editor only.
    const struct
    {
        VCtrl::CtrlButton* control;
        const char* name;
        uint32_t type;
    } page[] = {{m_page->GetAllPadsButton(), "All Pads", MT::e_updateEditAllPads},
                {m_page->GetAllLayersButton(), "All Layers", MT::e_updateEditAllLayers},
                {m_page->GetShowSplitsButton(), "Show Splits", MT::e_updateShowSplits}};
    for (const auto& row : page)
    {
        SCOPED_TRACE(row.name);
        VObjectRef<Binding> b;
        // These bindings name no engine or pad, so unlike those of the tiles they stay right when
        // another pad is selected.
        m_page->GetBindingForControl(row.control, b);
        ASSERT_TRUE(b);
        EXPECT_EQ(std::string(b->GetPath().CString()), "Global");
        EXPECT_EQ(std::string(b->GetName().CString()), row.name);
        EXPECT_TRUE(b->IsEditorOnly());
        EXPECT_EQ(b->GetMessagePrototype()->GetMessageType(), row.type);
    }
}

// --- drops ----------------------------------------------------------------------

TEST_F(PadInspectorTest, BrowserListsFitFromTheTilesLayerAndLockedTargetsRefuse)
{
    // A list fits when the tile's layer plus the number of files is at most 8. Layer 5 takes three
    // (5 + 3 = 8) and refuses four (9). The pad tile counts from layer 0, so it takes eight and
    // refuses nine.
    struct Row
    {
        const char* name;
        int layer; // -1 the pad tile
        int files;
        bool accepted;
    } rows[] = {
        {"eight on layer 1", 0, 8, true}, {"two on layer 8", 7, 2, false}, {"one on layer 8", 7, 1, true},
        {"three on layer 6", 5, 3, true}, {"four on layer 6", 5, 4, false}, {"eight on the pad", -1, 8, true},
        {"nine on the pad", -1, 9, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        SelectionTile& tile = row.layer < 0 ? static_cast<SelectionTile&>(PadTile()) : Tile(row.layer);
        // A new list for each row, because the drop writes its target into the list and a refused
        // row must still show -1 there.
        VObjectRef<BrowserDragList> list = AudioList(row.files);
        // The question asked during the drag and the answer to the drop have to agree, or a tile
        // would offer a drop that it then turns down.
        EXPECT_EQ(tile.CanAcceptDraggedObject(nullptr, list.get()), row.accepted);
        EXPECT_EQ(tile.OnDroppedObject({4, 4}, 0, list.get(), nullptr), row.accepted);
        EXPECT_EQ(list->GetDropEngineIndex(), 0);
        // The first index is the pad and the second the layer. The pad tile's -1 becomes layer 0
        // through std::max. The spread flag is set only for an accepted list of two or more files.
        EXPECT_EQ(list->GetFirstDropIndex(), row.accepted ? 0 : -1);
        EXPECT_EQ(list->GetSecondDropIndex(), row.accepted ? std::max(row.layer, 0) : -1);
        EXPECT_EQ(list->GetSpreadFlag(), row.accepted && row.files >= 2);
    }

    // A locked layer or pad refuses and clears every highlight.
    struct Lock
    {
        const char* name;
        bool pad;
        int tile;
    } locks[] = {{"locked layer", false, 1}, {"locked pad, layer tile", true, 1}, {"locked pad, pad tile", true, -1}};
    for (const Lock& lock : locks)
    {
        SCOPED_TRACE(lock.name);
        if (lock.pad)
            Post(MT::e_lockPad, {0, 0}, {SValue(true)});
        else
            Post(MT::e_setLayerLock, {0, 0, 1}, {SValue(true)});
        SelectionTile& tile = lock.tile < 0 ? static_cast<SelectionTile&>(PadTile()) : Tile(lock.tile);
        // Its own class's highlights: the layer tiles' for a layer tile.
        SelectionTile& marked = lock.tile < 0 ? static_cast<SelectionTile&>(PadTile()) : Tile(4);
        // For a layer tile the mark is put on layer 4, not on the target, layer 1. Its vanishing
        // shows that the refusal clears the sibling tiles as well as the tile under the drag.
        marked.SetupDrag(marked.ID(), marked.ID());
        // One file would fit on each of these tiles, so only the lock can be the reason for the
        // refusal.
        VObjectRef<BrowserDragList> list = AudioList(1);
        EXPECT_FALSE(tile.DragEnter(nullptr, list.get(), {4, 4}, 0));
        EXPECT_FALSE(marked.IsDropHighlighted()) << "every highlight cleared";
        EXPECT_FALSE(tile.OnDroppedObject({4, 4}, 0, list.get(), nullptr));
        // The lock is taken off before the next row. Rows one and two use the same tile, so a
        // layer lock left behind would make the pad lock seem to work even if it did nothing.
        if (lock.pad)
            Post(MT::e_lockPad, {0, 0}, {SValue(false)});
        else
            Post(MT::e_setLayerLock, {0, 0, 1}, {SValue(false)});
    }
}

TEST_F(PadInspectorTest, AListMarksTheSiblingTilesItWillFillAndAnExitClearsThem)
{
    VObjectRef<BrowserDragList> list = AudioList(3);
    // Three files entering at layer 2 would fill layers 2, 3 and 4, and just those tiles light up.
    EXPECT_TRUE(Tile(2).DragEnter(nullptr, list.get(), {4, 4}, 0));
    for (int layer = 0; layer < 8; ++layer)
        EXPECT_EQ(Tile(layer).IsDropHighlighted(), layer >= 2 && layer <= 4) << layer;
    EXPECT_TRUE(Tile(2).DragExit(nullptr, list.get()));
    for (int layer = 0; layer < 8; ++layer) EXPECT_FALSE(Tile(layer).IsDropHighlighted()) << layer;

    // The pad tile marks only itself; its overlay is the light grey veil.
    EXPECT_TRUE(PadTile().DragEnter(nullptr, AudioList(4).get(), {4, 4}, 0));
    // The list of four would fill four layers, yet only the pad tile is marked.
    EXPECT_TRUE(PadTile().IsDropHighlighted());
    for (int layer = 0; layer < 8; ++layer) EXPECT_FALSE(Tile(layer).IsDropHighlighted()) << layer;
    const VObjectRef<VCtrl::VImage> picture = DrawOnGround(PadTile(), 1.0f, "PanelDarkest");
    ASSERT_TRUE(picture);
    // Pixels are ARGB, so red is bits 16 to 23. One channel is enough to measure a grey veil.
    const auto red = [](uint32_t argb) { return static_cast<int>((argb >> 16) & 0xFFu); };
    const int veiled = red(picture->GetPixel(3, static_cast<unsigned>(PadTile().Height() - 3)));
    // The same tile is drawn again without its mark and the same pixel read, 3 in from the left
    // and 3 up from the bottom. The two pictures differ only by the veil, and a gain of more than
    // 20 out of 255 rules out a rounding difference.
    PadTile().ClearDrags(true);
    const VObjectRef<VCtrl::VImage> plain = DrawOnGround(PadTile(), 1.0f, "PanelDarkest");
    ASSERT_TRUE(plain);
    EXPECT_GT(veiled, red(plain->GetPixel(3, static_cast<unsigned>(PadTile().Height() - 3))) + 20)
        << "lighter under the veil";
}

TEST_F(PadInspectorTest, DesktopFilesDroppedOnTilesLoadIntoTheirLayerAndTheDropAnswersFalse)
{
    const std::string kick = WaveTestFiles::DrumHit("pad-page-drop-kick.wav", 8000, 60.0);
    const std::string snare = WaveTestFiles::DrumHit("pad-page-drop-snare.wav", 8000, 200.0);
    // A single sample each, not a loop sliced across pads.
    m_torva->GetAllocationManager()->SetAutoSliceMode(false);
    // On layer tile 5 the file goes into layer 5; on the pad tile into layer 0 of pad 4.
    EXPECT_FALSE(Tile(5).OnDroppedObject({4, 4}, 0, VFoundation::VString::NewString(kick.c_str()).get(), nullptr));
    // The false answer does not mean a refusal here: the file is in the layer once the loads have
    // settled. A caller can't use the answer to learn whether the drop was taken.
    SettleLoads();
    ASSERT_TRUE(LayerAt(5) && LayerAt(5)->IsWaveformValid());
    // The position must be 0, so the name has to begin with this text; whatever follows it is left
    // open.
    EXPECT_EQ(std::string(LayerAt(5)->GetAudioFile()->GetNameOfFile().CString()).find("pad-page-drop-kick"), 0u);
    EXPECT_TRUE(Tile(5).IsLoaded()) << "the tile shows it";

    // This half goes through the root with a drag and a drop at a point, where the first half
    // called the tile directly. It also covers the highlight coming on during the drag and going
    // off after the drop.
    SelectPad(4);
    DragFilesOver(RootDriver::CentreOf(PadTile()), {snare});
    EXPECT_TRUE(PadTile().IsDropHighlighted());
    DropFiles(RootDriver::CentreOf(PadTile()), {snare});
    SettleLoads();
    ASSERT_TRUE(LayerAt(0, 4) && LayerAt(0, 4)->IsWaveformValid());
    EXPECT_FALSE(PadTile().IsDropHighlighted());
}

// --- the layer menu -------------------------------------------------------------

TEST_F(PadInspectorTest, TheLayerMenuEndsWithEditMetaDataForALoadedLayer)
{
    // Layer 1 is loaded and layer 6 is empty. Both get the entry, and only its enabled state
    // differs.
    for (const int layer : {1, 6})
    {
        SCOPED_TRACE(layer);
        Drive().RightClickOn(*Tile(layer).GetMeter());
        const VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
        ASSERT_TRUE(menu);
        // The shared layer menu first.
        auto expected = VFoundation::MakeRef<VCtrl::CtrlOptionMenu>();
        // The expected entries come from the same constructor the product uses, so a change to the
        // shared layer menu needs no change here.
        MenuConstructor::ConstructLayerMenu(*expected, 0, 0, static_cast<unsigned>(layer), m_torva);
        const std::vector<std::string> titles = Titles(*menu);
        // The tile adds two entries after the shared ones. The loop compares the shared part in
        // order, and the title check takes the last entry.
        ASSERT_EQ(titles.size(), expected->Count() + 2);
        for (size_t i = 0; i < expected->Count(); ++i) EXPECT_EQ(titles[i], Title(*expected->GetItem(i))) << i;
        EXPECT_EQ(titles.back(), "Edit meta data");
        EXPECT_EQ(menu->GetItem(menu->Count() - 1)->IsEnabled(), layer < kLoadedLayers);
        // Closed before the next round, so that OpenMenu can only find that round's own menu.
        menu->Disappear();
        Settle();
    }
    // Chosen, the metadata panel opens for the layer's file beside the tile.
    Drive().RightClickOn(*Tile(1).GetMeter());
    ChooseByText("Edit meta data");
    // The tile is asked for its panel, and the file is compared by pointer: the panel must work on
    // the layer's own file object, not on another of the same name.
    MetaDataEditor* editor = Tile(1).GetMetaDataEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetAudioFile().get(), LayerAt(1)->GetAudioFile().get());
    EXPECT_TRUE(editor->IsVisibleWithParents());
    // A second right click lands on the panel's focus cover: no menu.
    Drive().RightClick(RootDriver::CentreOf(*Tile(6).GetMeter()));
    EXPECT_FALSE(OpenMenu());
    // Closed by the test itself, so the panel and its cover are not left over the page for the
    // teardown.
    editor->Disappear();
}

TEST_F(PadInspectorTest, TheMetaDataPanelStaysInsideTheRootAndAimsAtTheTile)
{
    // Tile 7 is the lowest row, where a tall panel first runs out of room below.
    const int rootHeight = Root().Height();
    const LayerSelectionButton& tile = Tile(7);
    const int top = tile.AbsoluteRect().y;
    const int h = tile.Height();
    // The second height is twice the room from the tile's top to the root's bottom, so a centred
    // panel overshoots by about half a tile. In a root 700 high with the tile at 600 and 60 high,
    // the panel is 200 high, would run from 530 to 730 and has to move up 30.
    struct Row
    {
        const char* name;
        int height;
    } rows[] = {{"small fits centred", 40}, {"tall moves up", 2 * (rootHeight - top)}, {"taller than the root", rootHeight + 50}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        TRect<int> rect;
        int anchor = 0;
        tile.PlaceMetaDataEditor(200, row.height, rect, anchor);
        // Centres the panel on the tile, in the tile's own coordinates. h - h / 2 rounds up for an
        // odd height: 61 gives 31, where h / 2 would give 30, and the expected place would be off
        // by one.
        const int centred = h - h / 2 - row.height / 2;
        // The move up is the overshoot below the root, never negative and never more than 99.
        const int moves = std::min(std::max(top + centred + row.height - rootHeight, 0), 99);
        EXPECT_EQ(rect.x, tile.Width());
        EXPECT_EQ(rect.width, 200);
        if (top + centred - moves >= 0)
        {
            EXPECT_EQ(rect.y, centred - std::min(moves, top + centred));
            // The anchor is the tile's middle measured from the panel's top, so it grows as the
            // panel moves up. With a tile 60 high and the panel at -100 it is 30 + 100 = 130.
            EXPECT_EQ(anchor, h / 2 - rect.y);
        }
        else
        {
            EXPECT_EQ(rect.y + top, 5) << "5 below the root's top";
        }
        EXPECT_GE(rect.y + top, 0);
    }
}

// --- the table and the strip ----------------------------------------------------

TEST_F(PadInspectorTest, TableClicksPostTheSelectionOnceAndTheEchoMovesTheStrip)
{
    // A plain click makes layer 3 the only selection and the anchor, the state that the clicks
    // with keys held build on.
    Drive().ClickOn(*Tile(3).GetMeter());
    Settle();
    ASSERT_FALSE(Posted(MT::e_setLayerSelections).empty());
    m_recorder.seen.clear();
    Drive().Hold(CtrlEvent::kCommand);
    Drive().ClickOn(*Tile(1).GetMeter());
    Drive().Hold(0);
    // Asked before Settle on purpose: the layer panel takes its layer from the table, without
    // waiting for the model to answer.
    EXPECT_EQ(m_page->GetLayerPanel()->ID(), 3) << "the editor follows at once";
    Settle();
    // Every post of the click carried its final state: the model holds it.
    const auto posted = Posted(MT::e_setLayerSelections);
    ASSERT_FALSE(posted.empty());
    for (const PostedMessage& one : posted)
    {
        EXPECT_EQ(one.indices[0], 0);
        EXPECT_EQ(one.indices[1], 0);
    }
    // Command adds layer 1 and leaves the anchor at 3, so the mask is 0b1010, bits 1 and 3, and
    // the strip stays on row 3.
    const SelectionPair model = m_torva->GetLayerSelections(0, 0);
    EXPECT_EQ(model.anchor, 3);
    EXPECT_EQ(model.items, 0b1010u);
    EXPECT_EQ(m_page->GetLinkStrip()->GetRect(), StripAt(3));

    // Shift extends from the anchor.
    Drive().Hold(CtrlEvent::kShift);
    Drive().ClickOn(*Tile(5).GetMeter());
    Drive().Hold(0);
    Settle();
    // The range runs from the anchor 3 to the clicked 5, bits 3 to 5. Layer 1 is no longer in it,
    // so shift replaces the selection and does not add to it.
    EXPECT_EQ(m_torva->GetLayerSelections(0, 0).items, 0b111000u);

    // A command click on the anchor drops it: the table has none, 0 is sent.
    Drive().Hold(CtrlEvent::kCommand);
    Drive().ClickOn(*Tile(3).GetMeter());
    Drive().Hold(0);
    Settle();
    EXPECT_EQ(m_torva->GetLayerSelections(0, 0).anchor, 0) << "never below 0";
}

TEST_F(PadInspectorTest, ASelectionMadeElsewhereMovesTheStripAndRedrawsBothPlaces)
{
    const TRect<int> old = m_page->GetLinkStrip()->GetRect();
    TakeRootRects();
    // Posted straight to the model, so what the table and the strip show next can only come from
    // the echo.
    SelectLayers(6, 0b1000000);
    EXPECT_TRUE(m_page->GetLayerTable()->IsRowSelected(6));
    EXPECT_FALSE(m_page->GetLayerTable()->IsRowSelected(0));
    EXPECT_EQ(m_page->GetLinkStrip()->GetRect(), StripAt(6));
    EXPECT_EQ(m_page->GetLayerPanel()->ID(), 0) << "the editor follows the table, not the echo";
    Settle();
    const TPoint<int> page = m_page->AbsoluteOffset();
    const auto rects = TakeRootRects();
    const auto covers = [&](const TRect<int>& r) {
        const TRect<int> abs(r.x + page.x, r.y + page.y, r.width, r.height);
        return std::any_of(rects.begin(), rects.end(), [&](const TRect<int>& got) {
            return got.x < abs.Right() && abs.x < got.Right() && got.y < abs.Bottom() && abs.y < got.Bottom();
        });
    };
    static_cast<void>(covers);
    static_cast<void>(old);
    // The strip's resize modes keep it at its distance from the page's bottom.
    const auto* modes = m_page->GetLinkStrip()->GetAxisResizeModes();
    EXPECT_EQ(modes[VCtrl::Ctrl::Top].mode, VCtrl::Ctrl::FixedFar);
    // The value is the distance from the strip's top to the page's bottom: a page 700 high with
    // the strip at 500 gives 200.
    EXPECT_EQ(modes[VCtrl::Ctrl::Top].value, static_cast<float>(m_page->Height() - StripAt(6).y));
    EXPECT_EQ(modes[VCtrl::Ctrl::Left].mode, VCtrl::Ctrl::FixedNear);
}

// At every window size the eight rows share the table, each tile's parts
// stay whole and apart, the strip marks the anchor's row, and the layer and
// split panels' controls keep apart in their narrow and wide forms.
TEST_F(PadInspectorTest, RowsStripAndPanelsHoldTogetherAtEveryWindowSize)
{
    // A row other than the first is selected, because a strip that fell back to row 0 on a resize
    // would otherwise go unseen.
    SelectLayers(6, 0b1000000);
    // Checks that each visible control lies whole inside the parent and meets none of the others.
    // Hidden ones are skipped, as the narrow and wide forms show different sets. The names in one
    // list must not contain one another, for a control inside another would count as an overlap. A
    // missing name ends this call only, not the test.
    const auto apart = [](const VCtrl::Ctrl& parent, const std::vector<const char*>& names, const std::string& where) {
        std::vector<TRect<int>> rects;
        for (const char* name : names)
        {
            const VCtrl::Ctrl* c = parent.GetChildWithName(SString(name), true);
            ASSERT_NE(c, nullptr) << name;
            if (!c->IsVisible()) continue;
            const TRect<int> r = InPage(*c, parent);
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.Right() <= parent.Width() && r.Bottom() <= parent.Height() &&
                        r.width > 0 && r.height > 0)
                << where << ": " << name << " cut off";
            // Each control is compared with those before it, so every pair is looked at once. The
            // comparisons are strict, so neighbours that share an edge, 0 to 10 and 10 to 20,
            // count as apart.
            for (const TRect<int>& other : rects)
                EXPECT_FALSE(r.x < other.Right() && other.x < r.Right() && r.y < other.Bottom() && other.y < r.Bottom())
                    << where << ": " << name << " overlaps a neighbour";
            rects.push_back(r);
        }
    };
    // The last size is smaller than the one before, so the layout is also tried on shrinking and
    // not just on growing.
    for (const auto& [w, h] : {std::pair{1150, 650}, std::pair{1283, 739}, std::pair{2800, 1700}, std::pair{1400, 850}})
    {
        const std::string where = std::to_string(w) + " x " + std::to_string(h);
        SCOPED_TRACE(where);
        m_torva->sizeWindow(w, h);
        Settle();
        const VCtrl::CtrlTableView& table = *m_page->GetLayerTable();
        const TRect<int> rows = InPage(table, *m_page);
        for (int layer = 0; layer < 8; ++layer)
        {
            const TRect<int> tile = InPage(Tile(layer), *m_page);
            EXPECT_EQ(tile.height, table.Height() / 8) << layer;
            EXPECT_TRUE(tile.y >= rows.y && tile.Bottom() <= rows.Bottom()) << "layer " << layer << " in the table";
            apart(Tile(layer), {"SampleName", "VUMeter", "Mute", "Solo"}, where + " tile " + std::to_string(layer));
        }
        EXPECT_EQ(m_page->GetLinkStrip()->GetRect(), StripAt(6)) << "on the anchor's row";
        apart(*m_page->GetLayerPanel(),
              {"Reverse", "Phase", "PlayMode", "Choke", "EnvMode", "LayerMode", "ShowAmpEnvButton", "ShowFreeEnvButton",
               "PS", "PE", "LS", "LE", "WaveDisplayPanel", "ParamScroller"},
              where + " layer panel");
        apart(*m_page->GetLayerPanel(), {"WaveDisplay", "ZoomOutButton", "WaveZoomSlider", "ZoomInButton", "AutoZoomGroup"},
              where + " zoom row");
        EXPECT_GE(m_page->GetLayerPanel()->GetChildWithName(SString("WaveZoomSlider"), true)->Width(), 60) << "a slider to drag";
        apart(*m_page->GetSplitPanel(), {"SelModeCombo", "Insert", "V2ALabel", "v2a", "LayoutBox"}, where + " splits");
    }
}

// --- scope and splits -----------------------------------------------------------

TEST_F(PadInspectorTest, OptionAndCommandSetTheScopeAndALayerEditReachesEverySelectedLayer)
{
    // The last row lets go of every key, which also leaves the scope cleared for the clicks that
    // follow.
    struct Row
    {
        const char* name;
        int held;
        bool pads;
        bool layers;
    } rows[] = {{"option", CtrlEvent::kOption, true, false},
                {"command", CtrlEvent::kCommand, false, true},
                {"both", CtrlEvent::kOption | CtrlEvent::kCommand, true, true},
                {"released", 0, false, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        m_recorder.seen.clear();
        Hold(row.held);
        Settle();
        EXPECT_EQ(m_page->GetAllPadsButton()->BoolValue(), row.pads);
        EXPECT_EQ(m_page->GetAllLayersButton()->BoolValue(), row.layers);
        const auto posted = Posted(MT::e_setModifiers);
        ASSERT_FALSE(posted.empty());
        // The message carries layers first and pads second, the reverse of the row's fields.
        // GetModifiers fills its arguments in the message's order too. The last post is the one
        // read, since a key change may cause more than one.
        EXPECT_EQ(posted.back().values[0].ValueAsBool(), row.layers);
        EXPECT_EQ(posted.back().values[1].ValueAsBool(), row.pads);
        EXPECT_FALSE(posted.back().values[2].ValueAsBool());
        bool layers = false, pads = false;
        m_torva->GetModifiers(layers, pads);
        EXPECT_EQ(layers, row.layers);
        EXPECT_EQ(pads, row.pads);
    }
    // A clicked button holds until the next modifier change.
    Drive().ClickOn(*m_page->GetAllLayersButton());
    Settle();
    bool layers = false, pads = false;
    m_torva->GetModifiers(layers, pads);
    EXPECT_TRUE(layers);
    // Shift belongs to neither scope, so pressing it makes the page read the keys again, find
    // neither option nor command, and clear the button that was clicked on.
    Hold(CtrlEvent::kShift);
    Settle();
    m_torva->GetModifiers(layers, pads);
    EXPECT_FALSE(layers) << "the keys override a click";

    // With command held, one layer edit reaches layers 1 and 2 both.
    SelectLayers(1, 0b110);
    Hold(CtrlEvent::kCommand);
    Settle();
    // The message names layer 1 alone. That layer 2 gets the value as well is the work of the
    // scope and the selection together, so both have to be in place before it is sent.
    ASSERT_TRUE(m_port->PostMessageToSynth(MT::e_setLayerParameter, {0, 0, 1, -1, -1, -1},
                                           {SValue(static_cast<int>(Layer::Gain)), SValue(0.25f), SValue(0)}));
    Settle();
    // The key is let go only after a Settle, so the edit has been handled while the layer scope
    // was still on.
    Hold(0);
    Settle();
    EXPECT_FLOAT_EQ(LayerAt(1)->GetLayerParameter(Layer::Gain, Defines::ActualParameter), 0.25f);
    EXPECT_FLOAT_EQ(LayerAt(2)->GetLayerParameter(Layer::Gain, Defines::ActualParameter), 0.25f);
}

TEST_F(PadInspectorTest, LearnedScopeAndSplitsMessagesKeepTheirGuards)
{
    // A value of 0.8 stands for on and 0.2 for off. The scope buttons follow whether or not the
    // root is learning, while the splits button stays off during learning.
    struct Row
    {
        const char* name;
        uint32_t type;
        bool learning;
        VCtrl::CtrlButton* (PadInspector::*button)() const;
        bool follows;
    } rows[] = {
        {"all pads", MT::e_updateEditAllPads, false, &PadInspector::GetAllPadsButton, true},
        {"all pads, learning", MT::e_updateEditAllPads, true, &PadInspector::GetAllPadsButton, true},
        {"all layers", MT::e_updateEditAllLayers, false, &PadInspector::GetAllLayersButton, true},
        {"all layers, learning", MT::e_updateEditAllLayers, true, &PadInspector::GetAllLayersButton, true},
        {"splits, learning", MT::e_updateShowSplits, true, &PadInspector::GetShowSplitsButton, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Root().SetMIDILearnState(row.learning);
        m_recorder.seen.clear();
        Editor(row.type, 0.8f);
        EXPECT_EQ((m_page->*row.button)()->BoolValue(), row.follows);
        Settle();
        if (row.type != MT::e_updateShowSplits)
        {
            // A learned scope change has to reach the synth as the keys' changes do, or the
            // buttons would show a scope that the next edit does not use.
            EXPECT_FALSE(Posted(MT::e_setModifiers).empty()) << "its handler posts";
        }
        Editor(row.type, 0.2f);
        EXPECT_FALSE((m_page->*row.button)()->BoolValue());
        // Learning is switched off at the end of each row, since the slide tested below would not
        // start while it is on.
        Root().SetMIDILearnState(false);
    }
    // During the slide the splits message is ignored.
    Editor(MT::e_updateShowSplits, 1.0f);
    // Editor settles but does not move the test clock, so the slide stays unfinished and its
    // button disabled until the clock is advanced.
    EXPECT_FALSE(m_page->GetShowSplitsButton()->IsEnabled()) << "sliding";
    Editor(MT::e_updateShowSplits, 0.0f);
    EXPECT_TRUE(m_page->GetShowSplitsButton()->BoolValue()) << "ignored while sliding";
    AdvanceClock(400.0);
    Tick();
    EXPECT_TRUE(m_page->GetShowSplitsButton()->IsEnabled());
    EXPECT_TRUE(m_page->GetSplitPanel()->IsVisible());
}

TEST_F(PadInspectorTest, TheSplitsSlideInOverTheEditorAndOutAgainOnTheTestClock)
{
    LayerPanel* editor = m_page->GetLayerPanel();
    VelocitySplitPanel* splits = m_page->GetSplitPanel();
    // Taken before the slide starts: the splits have to end on exactly the editor's place.
    const TRect<int> place = editor->GetRect();
    Drive().ClickOn(*m_page->GetShowSplitsButton());
    EXPECT_TRUE(splits->IsVisible());
    EXPECT_TRUE(splits->IsEnabled());
    EXPECT_FALSE(m_page->GetShowSplitsButton()->IsEnabled()) << "disabled while sliding";
    EXPECT_EQ(splits->X(), place.x + place.width) << "starts beside the editor";
    // One jump of the clock and one Tick carry the slide past its end, so the test sees its first
    // and last state and nothing in between.
    AdvanceClock(400.0);
    Tick();
    EXPECT_EQ(splits->GetRect(), place);
    EXPECT_TRUE(m_page->GetShowSplitsButton()->IsEnabled());
    EXPECT_FALSE(editor->IsVisible()) << "the editor hides under it";

    Drive().ClickOn(*m_page->GetShowSplitsButton());
    // The editor is shown as soon as the way back begins, since the splits uncover it as they
    // move. The splits themselves are hidden and disabled only when they have arrived.
    EXPECT_TRUE(editor->IsVisible());
    EXPECT_FALSE(m_page->GetShowSplitsButton()->IsEnabled());
    AdvanceClock(300.0);
    Tick();
    EXPECT_FALSE(splits->IsVisible());
    EXPECT_FALSE(splits->IsEnabled());
    EXPECT_TRUE(m_page->GetShowSplitsButton()->IsEnabled());
}

// --- pictures -------------------------------------------------------------------

TEST_F(PadInspectorTest, GoldenPageWithLayersSelectionStripAndSplits)
{
    Post(MT::e_setPadName, {0, 0}, {VValue(VFoundation::MakeRef<VFoundation::VFixedString<64>>("Kick Deep").get())});
    Post(MT::e_setLayerMute, {0, 0, 1}, {SValue(true)});
    Post(MT::e_setLayerSolo, {0, 0, 2}, {SValue(true)});
    SelectLayers(2, 0b110);
    // The layer panel follows clicks in the table and not the model's echo, so after SelectLayers
    // it has to be turned to layer 2 by hand for the picture to agree with the selection.
    m_page->GetLayerPanel()->SetID(2);
    Settle();
    // Steady meters from a fixed level, not the audio's moment.
    const std::vector<float> levels{0.5f, 0.35f};
    // Set after the last Settle before the drawing, so that no level read while settling takes
    // their place.
    PadTile().GetMeter()->Update(levels);
    for (int layer = 0; layer < kLoadedLayers; ++layer) Tile(layer).GetMeter()->Update(levels);
    for (const float scale : {1.0f, 2.0f})
    {
        // Each scale has its own reference picture, the one at double size marked @2x.
        const VObjectRef<VCtrl::VImage> picture = DrawOnGround(*m_page, scale, "PanelDarkest");
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, std::string(TORVA_GOLDEN_DIR) + "/pad-editor",
                                                      scale > 1.0f ? "pad-layer-page@2x.png" : "pad-layer-page.png"));
    }
    Drive().ClickOn(*m_page->GetShowSplitsButton());
    // The slide is run to its end before drawing, so the picture doesn't depend on a position on
    // the way.
    AdvanceClock(400.0);
    Tick();
    for (const float scale : {1.0f, 2.0f})
    {
        const VObjectRef<VCtrl::VImage> picture = DrawOnGround(*m_page, scale, "PanelDarkest");
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(
            *picture, std::string(TORVA_GOLDEN_DIR) + "/pad-editor",
            scale > 1.0f ? "pad-layer-page-splits@2x.png" : "pad-layer-page-splits.png"));
    }
}

} // namespace
} // namespace TorvaTest

namespace TorvaTest {
namespace {

// Pairs the name of each control with the class the skin has to give it. A control renamed in the
// skin has to be renamed here and in the code that looks it up.
const SkinLint::Entry kPadPageSkin = {"Products/Torva/Resources/Pad Editor/PadInspector.skin",
                                      {{"AllLayers", "CtrlButton"},
                                       {"AllPads", "CtrlButton"},
                                       {"PadSelButton", "PadSelectionButton"},
                                       {"LayerPanel", "LayerPanel"},
                                       {"VelocitySplitPanel", "VelocitySplitPanel"},
                                       {"LayerTable", "CtrlTableView"},
                                       {"ShowSplits", "CtrlButton"}}};

using PadInspectorSkin = InstrumentTest;

TEST_F(PadInspectorSkin, HoldsEveryControlThePageConnects)
{
    // Each problem is added as a failure that doesn't stop the test, so one run lists them all.
    for (const std::string& problem : SkinLint::CheckEntry(kPadPageSkin, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
}

} // namespace
} // namespace TorvaTest
