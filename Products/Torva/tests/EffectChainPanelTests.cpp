// The effect chain editor on the real instrument: hosted as a mixer page
// holds it, driven through the root, its answers from the audio side's own
// handlers; chain presets on disk in the test's documents home and the
// build's factory folder, the dialogs answered by a script.

#include "EffectEditorBench.h"

#include "CtrlAutoStackBox.h"
#include "CtrlButton.h"
#include "CtrlKnob.h"
#include "CtrlLabel.h"
#include "CtrlMultiLineLabel.h"
#include "CtrlOptionMenu.h"
#include "CtrlScrollContainer.h"
#include "EffectChain.h"
#include "EffectChainPanel.h"
#include "EffectPanel.h"
#include "EmptyEffectPanel.h"
#include "GraphicsContext.h"
#include "Paths.h"
#include "ScriptedDialogs.h"
#include "SkinLint.h"
#include "VColour.h"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace TorvaTest {
namespace {

namespace fs = std::filesystem;
using VCtrl::ScriptedDialogs;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;

// The address of one kind of chain with the text its label must show. The label counts from 1
// where the address counts from 0: engine 0, pad 2, layer 1 reads "E 1", "P 3", "L 2".
struct ChainKind
{
    const char* name;
    // Kind, engine, pad and layer in that order. A level the kind does not use is -1; the aux and
    // master chains have -4 and -3 in the engine's place, and the aux chain has its bus in the
    // pad's.
    SlotIdentity identity;
    // One label line per level, separated by line breaks as LabelText joins them.
    const char* label;
};
const ChainKind kChains[] = {
    {"layer", {Defines::kLayerEffectChain, 0, 2, 1}, "E 1\nP 3\nL 2"},
    {"pad", {Defines::kPadEffectChain, 1, 3, -1}, "E 2\nP 4"},
    {"engine", {Defines::kEngineEffectChain, 2, -1, -1}, "E 3"},
    {"aux", {Defines::kAuxBusEffectChain, -4, 1, -1}, "A 2"},
    {"master", {Defines::kMasterEffectChain, -3, -1, -1}, "Mst"},
};
// The chain most tests edit. Messages about it carry the indices 2, -1, -1, which the drag test
// compares in full.
const SlotIdentity kEngine{Defines::kEngineEffectChain, 2, -1, -1};

// Adds to the bench two views of the same six slots, Order from the model and Shown from the row
// on screen. A test that finds both equal after an edit knows that the change was made and that
// the panel was rebuilt from it. The drag helpers work in root coordinates, as the pointer does.
class EffectChainPanelTest : public EffectEditorBench
{
protected:
    void SetUp() override
    {
        EffectEditorBench::SetUp();
        // Made after the bench is up, and destroyed before it goes down.
        m_dialogs.emplace();
        std::error_code ignored;
        // User chains left by an earlier run would appear in the preset menu and in the list that
        // next and previous step through. The error code form does not throw, and a folder that is
        // not there is no error.
        fs::remove_all(Paths::GetUserEffectsChainPath().StdString(), ignored);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(Paths::GetUserEffectsChainPath().StdString(), ignored);
        // SetUp in reverse: the scripted dialogs go before the bench they were made on.
        m_dialogs.reset();
        EffectEditorBench::TearDown();
    }

    // Puts types[i] into slot i. An entry of kNoEffect and the slots past the end of the list are
    // passed over, not emptied, so effects from an earlier Fill stay there.
    void Fill(const SlotIdentity& identity, const std::vector<Effect::EEffectType>& types)
    {
        for (size_t s = 0; s < types.size(); ++s)
            if (types[s] != Effect::kNoEffect) PutEffect(identity, static_cast<unsigned>(s), types[s]);
        // The messages of the preparation are dropped, so a test that counts messages sees just
        // its own.
        m_recorder.seen.clear();
    }
    // The types of the six slots as the model holds them (0 for empty).
    std::vector<int> Order() const
    {
        std::vector<int> order;
        VObjectRef<EffectChain> chain = GetSlotChain();
        for (int s = 0; s < EffectChain::kNumberOfEffectSlots; ++s)
        {
            // A missing chain reads as six zeros, the same as a chain with no effects.
            const Effect* effect = chain ? chain->GetEffect(s) : nullptr;
            order.push_back(effect ? static_cast<int>(effect->GetEffectType()) : 0);
        }
        return order;
    }
    // The types the row shows, slot by slot (0 for an empty slot editor).
    std::vector<int> Shown() const
    {
        std::vector<int> shown;
        VCtrl::CtrlAutoStackBox* row = Chain().GetRow();
        for (size_t i = 0; i < row->ChildCtrlCount(); ++i)
        {
            // An empty slot's child is of another class, so the cast gives null and the slot
            // counts as 0.
            auto* editor = dynamic_cast<EffectPanel*>(row->GetChildAtIndex(i));
            const VObjectRef<Effect> effect = editor ? editor->GetEffect() : VObjectRef<Effect>();
            shown.push_back(effect ? static_cast<int>(effect->GetEffectType()) : 0);
        }
        return shown;
    }
    // Looked up anew on each call, because a rebuild of the row can put another child at the same
    // place. The index must be 0 to 5; there is no check for a missing child.
    VCtrl::Ctrl& RowChild(int i) const { return *Chain().GetRow()->GetChildAtIndex(static_cast<size_t>(i)); }
    // A point over one half of a row child, in root coordinates.
    TPoint<int> Half(int i, bool right) const
    {
        // Three pixels inside the left or right edge, at half height. A child at x 100 that is 250
        // wide gives x 103 or x 347.
        const TRect<int> r = RowChild(i).AbsRect();
        return {right ? r.x + r.width - 3 : r.x + 3, r.y + r.height / 2};
    }
    // The header strip of a slot editor, clear of its switch.
    TPoint<int> Header(int slot) const
    {
        // Sixty pixels in from the left edge and ten down from the top.
        const TRect<int> r = RowChild(slot).AbsRect();
        return {r.x + 60, r.y + 10};
    }
    // Presses on the slot's header and moves 15 pixels to the right, which leaves a drag under way
    // with the button held. The caller ends it with Release.
    void StartDrag(int slot)
    {
        const TPoint<int> press = Header(slot);
        Drive().Press(press);
        Drive().Move({press.x + 15, press.y});
    }
    // The reorder messages since the recorder was last cleared. Value 0 of each is the slot the
    // effect leaves and value 1 the slot it ends in.
    std::vector<PostedMessage> Swaps() const { return m_recorder.Of(MessageType::e_swapFXSlots); }
    // The alerts since the start of the test or the last ClearCalls, oldest to newest as the calls
    // were kept, so comparing with a whole list also proves that no other alert came up.
    std::vector<std::string> AlertTexts() const
    {
        std::vector<std::string> texts;
        for (const ScriptedDialogs::Call& call : m_dialogs->Calls(ScriptedDialogs::Kind::Alert))
            texts.push_back(call.text);
        return texts;
    }
    // The full path of the file after a load or a save, and "Default" after a clear. It reads the
    // chain without a null check, so the chain must exist.
    std::string ChainName() const { return GetSlotChain()->GetNameOfCurrentPreset().CString(); }
    // The name may hold a folder, as in "Drums/Kit.fxchain", and carries its extension.
    static std::string UserChain(const std::string& name)
    {
        return Paths::GetUserEffectsChainPath().StdString() + "/" + name;
    }
    // A chain preset written by the chain's own save.
    std::string WriteChain(const std::string& path, const std::vector<Effect::EEffectType>& types)
    {
        // The file may lie in a subfolder that does not exist yet.
        fs::create_directories(fs::path(path).parent_path());
        // A chain of its own, so writing a preset leaves the slots and the undo list of the chain
        // under test alone.
        VObjectRef<EffectChain> chain = VFoundation::MakeRef<EffectChain>(m_torva->GetSongInfo());
        for (size_t s = 0; s < types.size(); ++s)
        {
            VObjectRef<Effect> effect = VFoundation::MakeRef<Effect>(m_torva->GetSongInfo());
            effect->SetEffect(types[s], m_torva->GetSongInfo(), true);
            VObjectRef<Effect> old;
            chain->SetEffect(static_cast<int>(s), effect, old);
        }
        // EXPECT and not ASSERT, because a fatal check needs a function that returns nothing. The
        // path is returned even if the save failed.
        EXPECT_TRUE(chain->SaveToFile(SString(path.c_str()))) << path;
        return path;
    }
    // Flattens a menu into one line per row, so a whole menu can be compared as a list. Separators
    // become "--", checked rows start with "[x] ", submenus end in " >" and their rows follow two
    // spaces further in: "Drums >", then "  [x] Kit".
    static void Tree(const VCtrl::CtrlOptionMenu& menu, const std::string& indent, std::vector<std::string>& out)
    {
        for (const MenuRow& row : Rows(menu))
        {
            // A row with neither a title nor a submenu is a separator.
            if (row.title.empty() && !row.submenu)
            {
                out.push_back(indent + "--");
                continue;
            }
            out.push_back(indent + (row.checked ? "[x] " : "") + row.title + (row.submenu ? " >" : ""));
            if (row.submenu) Tree(*SubmenuNamed(menu, row.title), indent + "  ", out);
        }
    }
    // Clicks the combo as a user would and hands back the menu that is then open. Callers check
    // the result before they use it.
    VObjectRef<VCtrl::CtrlOptionMenu> OpenPresetMenu()
    {
        Drive().Click(RootDriver::CentreOf(*Chain().GetPresetCombo()));
        return OpenMenu();
    }

    // What the identity label draws, its lines joined.
    static std::string LabelText(const EffectChainPanel& chain)
    {
        std::string text;
        for (const SString& line : chain.GetIdentifierLabel()->GetLines())
            text += (text.empty() ? "" : "\n") + line.StdString();
        return text;
    }
    // Compares red, green and blue one by one and leaves alpha out. The colour's parts run from 0
    // to 1 and are scaled to 255 with rounding, so 0.5 becomes 128.
    static bool NearColour(uint32_t argb, const VCtrl::SColour& colour, int tolerance)
    {
        const int r = static_cast<int>((argb >> 16) & 0xFF), g = static_cast<int>((argb >> 8) & 0xFF),
                  b = static_cast<int>(argb & 0xFF);
        return std::abs(r - static_cast<int>(colour.fRed() * 255.0f + 0.5f)) <= tolerance &&
               std::abs(g - static_cast<int>(colour.fGreen() * 255.0f + 0.5f)) <= tolerance &&
               std::abs(b - static_cast<int>(colour.fBlue() * 255.0f + 0.5f)) <= tolerance;
    }

    // Optional, so that its life runs from SetUp to TearDown and not for as long as the fixture
    // object.
    std::optional<ScriptedDialogs> m_dialogs;
};

// --- identity, chain controls, a missing chain --------------------------------------------

TEST_F(EffectChainPanelTest, EveryKindShowsItsIdentityItsSlotsAndPostsItsSwitchAndMix)
{
    for (const ChainKind& kind : kChains)
    {
        SCOPED_TRACE(kind.name);
        // One effect in the third slot, so the row must show one editor among five empty slots.
        PutEffect(kind.identity, 2, Effect::kDelay);
        // The message that put the effect in must not be counted below.
        m_recorder.seen.clear();
        EffectChainPanel& chain = ShowChain(kind.identity);
        // The text is checked where it is made and again, in the next check, where the label draws
        // it, so a failure tells which of the two went wrong.
        EXPECT_EQ(EffectChainPanel::IdentityText(kind.identity.kind, kind.identity.engine, kind.identity.pad,
                                                 kind.identity.layer)
                      .StdString(),
                  kind.label);
        EXPECT_EQ(LabelText(chain), kind.label);
        ASSERT_EQ(chain.GetRow()->ChildCtrlCount(), 6u);
        for (int s = 0; s < 6; ++s)
        {
            VCtrl::Ctrl& child = RowChild(s);
            // The child's ID is its slot number, for empty slots and editors alike.
            EXPECT_EQ(child.ID(), s);
            if (s == 2)
                EXPECT_NE(dynamic_cast<EffectPanel*>(&child), nullptr);
            else
            {
                ASSERT_NE(dynamic_cast<EmptyEffectPanel*>(&child), nullptr) << s;
                EXPECT_TRUE(child.IsEnabled()) << s;
                EXPECT_EQ(child.Width(), EffectChainPanel::kEmptySlotWidth);
            }
        }
        // This list holds the filled slots alone, so entry 0 is the editor of slot 2. Its index
        // equals the slot number when the slots before it are filled too.
        ASSERT_EQ(chain.GetSlotEditors().size(), 1u);
        EXPECT_EQ(chain.GetSlotEditors()[0]->GetTypeButton()->GetDisplayName().StdString(), "Delay");
        EXPECT_TRUE(chain.GetActiveButton()->IsEnabled());
        EXPECT_TRUE(chain.GetActiveButton()->BoolValue());
        EXPECT_TRUE(chain.GetMixKnob()->IsEnabled());
        EXPECT_TRUE(chain.GetPresetCombo()->IsEnabled());

        // The switch posts its new state; the answer refreshes the button.
        Drive().Click(RootDriver::CentreOf(*chain.GetActiveButton()));
        Settle();
        const std::vector<PostedMessage> active = m_recorder.Of(MessageType::e_setFXChainActive);
        ASSERT_EQ(active.size(), 1u);
        // Six indices: the chain's engine, pad and layer, then three that stay -1 for a message
        // about the chain as a whole.
        EXPECT_EQ(active[0].indices, (std::vector<int32_t>{kind.identity.engine, kind.identity.pad,
                                                           kind.identity.layer, -1, -1, -1}));
        EXPECT_FALSE(active[0].values[0].ValueAsBool());
        EXPECT_FALSE(GetSlotChain()->IsActive());
        EXPECT_FALSE(chain.GetActiveButton()->BoolValue());
        EXPECT_FALSE(chain.GetPresetPrev()->IsEnabled()) << "an inactive chain steps no presets";

        // The mix knob posts every change; the model and the knob agree after.
        const TPoint<int> knob = RootDriver::CentreOf(*chain.GetMixKnob());
        // Forty pixels down, which lowers the mix from its full value. The drag can post several
        // messages, so the last one is compared with the model and the knob.
        Drive().Drag(knob, {knob.x, knob.y + 40});
        Settle();
        const std::vector<PostedMessage> mix = m_recorder.Of(MessageType::e_setFXChainMix);
        ASSERT_FALSE(mix.empty());
        EXPECT_LT(mix.back().values[0].ValueAsFloat(), 1.0f);
        EXPECT_FLOAT_EQ(GetSlotChain()->GetChainMix(), mix.back().values[0].ValueAsFloat());
        EXPECT_FLOAT_EQ(chain.GetMixKnob()->FloatValue(), GetSlotChain()->GetChainMix());
        EXPECT_TRUE(m_recorder.Of(MessageType::e_swapFXSlots).empty());
        EXPECT_EQ(UndoCount(), 0) << "the switch and mix record no undo";
        // Each kind gets a panel of its own; the next pass starts without this one and without its
        // messages.
        DropChain();
        m_recorder.seen.clear();
    }
}

// A chain can be addressed before its layer exists. The panel must still show the identity and six
// slots, with nothing that can be used.
TEST_F(EffectChainPanelTest, AMissingChainGivesSixDisabledEmptySlotsAndDisabledControls)
{
    EffectChainPanel& chain = ShowChain({Defines::kLayerEffectChain, 5, 9, 3});
    // The premise of the test: if this layer had a chain, the checks below would say nothing.
    ASSERT_FALSE(m_torva->GetEffectChain(5, 9, 3)) << "no layer, no chain";
    EXPECT_EQ(LabelText(chain), "E 6\nP 10\nL 4");
    ASSERT_EQ(chain.GetRow()->ChildCtrlCount(), 6u);
    for (int s = 0; s < 6; ++s)
    {
        ASSERT_NE(dynamic_cast<EmptyEffectPanel*>(&RowChild(s)), nullptr);
        EXPECT_FALSE(RowChild(s).IsEnabled());
    }
    EXPECT_TRUE(chain.GetSlotEditors().empty());
    // The casts give the different control classes one pointer type, which the list in the loop
    // needs.
    for (VCtrl::Ctrl* control : {static_cast<VCtrl::Ctrl*>(chain.GetPresetCombo()),
                                 static_cast<VCtrl::Ctrl*>(chain.GetActiveButton()),
                                 static_cast<VCtrl::Ctrl*>(chain.GetMixKnob()),
                                 static_cast<VCtrl::Ctrl*>(chain.GetPresetPrev()),
                                 static_cast<VCtrl::Ctrl*>(chain.GetPresetNext())})
        EXPECT_FALSE(control->IsEnabled()) << control->GetName().StdString();
    // The click is aimed at a disabled button and must post nothing.
    Drive().Click(RootDriver::CentreOf(*chain.GetActiveButton()));
    Settle();
    EXPECT_TRUE(m_recorder.Of(MessageType::e_setFXChainActive).empty());

    // Without a delegate nothing is fetched: the row stays empty and disabled.
    VObjectRef<EffectChainPanel> alone = EffectChainPanel::NewTyped();
    // This panel is not hosted and has no delegate. Pointing it at a chain still fills the row
    // with six disabled children.
    alone->SetIdentity(Defines::kEngineEffectChain, 0, -1, -1);
    EXPECT_EQ(alone->GetRow()->ChildCtrlCount(), 6u);
    EXPECT_FALSE(alone->GetRow()->GetChildAtIndex(0)->IsEnabled());
    // Without a chain to act on, both calls must return quietly, the load even with a path to no
    // file.
    alone->DoClearChain();
    alone->DoLoadPreset(SString("/nowhere.fxchain"));
    EXPECT_TRUE(AlertTexts().empty());
}

// Which indices count depends on the kind: a layer chain compares engine, pad and layer, a pad
// chain engine and pad, and the engine, aux and master chains the first index alone. The question
// is put to ShouldUpdate and then, through the rebuild count, to HandleMessage, as the two must
// agree.
TEST_F(EffectChainPanelTest, RebuildsOnlyOnUpdatesForItsOwnChainByKind)
{
    struct Case
    {
        SlotIdentity identity;
        std::vector<int32_t> indices;
        bool matches;
    };
    // The pad chain {1, 3} matches {1, 3, 2} since it ignores the layer, and the panel of aux bus
    // 1 matches an update for bus 3 since both have -4 in front.
    const Case cases[] = {
        {{Defines::kLayerEffectChain, 0, 2, 1}, {0, 2, 1}, true},
        {{Defines::kLayerEffectChain, 0, 2, 1}, {0, 2, 0}, false},
        {{Defines::kLayerEffectChain, 0, 2, 1}, {0, 3, 1}, false},
        {{Defines::kPadEffectChain, 1, 3, -1}, {1, 3, -1}, true},
        {{Defines::kPadEffectChain, 1, 3, -1}, {1, 3, 2}, true},
        {{Defines::kPadEffectChain, 1, 3, -1}, {1, 4, -1}, false},
        {{Defines::kEngineEffectChain, 2, -1, -1}, {2, 5, 1}, true},
        {{Defines::kEngineEffectChain, 2, -1, -1}, {3, -1, -1}, false},
        {{Defines::kAuxBusEffectChain, -4, 1, -1}, {-4, 3, -1}, true},
        {{Defines::kAuxBusEffectChain, -4, 1, -1}, {-3, -1, -1}, false},
        {{Defines::kMasterEffectChain, -3, -1, -1}, {-3, -1, -1}, true},
        {{Defines::kMasterEffectChain, -3, -1, -1}, {-4, 0, -1}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.identity.kind << " " << c.indices[0] << "," << c.indices[1] << ","
                                        << c.indices[2]);
        EffectChainPanel& chain = ShowChain(c.identity);
        auto message = VFoundation::VObjectRefCast<VMessaging::Message>(Message::NewTyped());
        message->SetMessageType(MessageType::e_updateEffectChain);
        message->SetMessageIndicies({c.indices[0], c.indices[1], c.indices[2], -1, -1, -1});
        EXPECT_EQ(chain.ShouldUpdate(message.get()), c.matches);
        // Showing the chain may already have counted rebuilds, so the difference is what is
        // checked.
        const int before = chain.GetRebuildCount();
        chain.HandleMessage(message.get());
        EXPECT_EQ(chain.GetRebuildCount(), before + (c.matches ? 1 : 0));
    }
    // A panel that was never pointed at a chain matches nothing.
    VObjectRef<EffectChainPanel> none = EffectChainPanel::NewTyped();
    auto message = VFoundation::VObjectRefCast<VMessaging::Message>(Message::NewTyped());
    message->SetMessageType(MessageType::e_updateEffectChain);
    // Every index is -1, the mark for a level that is not used, and the answer must still be no.
    message->SetMessageIndicies({-1, -1, -1, -1, -1, -1});
    EXPECT_FALSE(none->ShouldUpdate(message.get()));
}

// --- reordering by drag ---------------------------------------------------------------------

// Pointer positions: each half of every row child, the gap after the last
// child, outside the row; for each source the target while moving (the gap
// before which the effect would land, 6 after the last) and at release (the
// slot it ends in).
enum Position
{
    // Left and right halves alternate, so position / 2 is the slot and an odd position is the
    // right half: R2 is 5, slot 2, right. The last name is the number of positions and sizes the
    // arrays below.
    L0, R0, L1, R1, L2, R2, L3, R3, L4, R4, L5, R5, kGap, kOutside, kPositions
};
// The expected answers for one dragged slot, both lists indexed by Position.
struct DragRow
{
    int source;
    int move[kPositions];
    int release[kPositions];
};
// Both lists are written out because release is not simply the gap less one. From slot 1, the
// right half of slot 2 shows gap 3 and ends in slot 2, but the left half of slot 3 gives 3 both
// times. The gap after the row and the outside give the source itself, which means no move.
const DragRow kDrags[] = {
    {0, {0, 0, 0, 2, 2, 3, 3, 4, 4, 5, 5, 6, 0, 0}, {0, 0, 0, 1, 2, 2, 3, 3, 4, 4, 5, 5, 0, 0}},
    {1, {0, 0, 1, 1, 1, 3, 3, 4, 4, 5, 5, 6, 1, 1}, {0, 0, 1, 1, 1, 2, 3, 3, 4, 4, 5, 5, 1, 1}},
    {2, {0, 0, 1, 1, 2, 2, 2, 4, 4, 5, 5, 6, 2, 2}, {0, 0, 1, 1, 2, 2, 2, 3, 4, 4, 5, 5, 2, 2}},
    {3, {0, 0, 1, 1, 2, 2, 3, 3, 3, 5, 5, 6, 3, 3}, {0, 0, 1, 1, 2, 2, 3, 3, 3, 4, 5, 5, 3, 3}},
};

// Runs all 56 pairs of source and position on one panel. Each pass ends with the chain in its
// first order, since the next one works out what it expects from that order.
TEST_F(EffectChainPanelTest, DragMovesTheEffectByTheMoveAndReleaseRulesWithUndoAndRedo)
{
    const std::vector<Effect::EEffectType> types = {Effect::kDelay, Effect::kChorus, Effect::kPhaser,
                                                    Effect::kFlanger};
    Fill(kEngine, types);
    EffectChainPanel& chain = ShowChain(kEngine);
    const std::vector<int> initial = Order();
    ASSERT_EQ(Shown(), initial);
    // Otherwise some of the halves would be scrolled out of view, where the pointer can't reach
    // them.
    ASSERT_LT(chain.GetRow()->Width(), chain.GetScroller()->Width()) << "the whole row is in view";

    for (const DragRow& row : kDrags)
        for (int position = 0; position < kPositions; ++position)
        {
            SCOPED_TRACE(testing::Message() << "from " << row.source << " at " << position);
            m_recorder.seen.clear();
            // Measured in each pass, as the row may have been rebuilt by the one before.
            const TRect<int> rowRect = chain.GetRow()->AbsRect();
            TPoint<int> at;
            if (position == kGap)
                at = {rowRect.x + rowRect.width + 20, rowRect.y + rowRect.height / 2};
            else if (position == kOutside)
                at = {chain.AbsRect().x + 20, rowRect.y + rowRect.height / 2};
            else
                at = Half(position / 2, position % 2 == 1);

            StartDrag(row.source);
            // The drag is under way before the pointer goes to the position being tested, so the
            // target read after the next move comes from that position.
            ASSERT_EQ(chain.GetDraggedEditor(), &RowChild(row.source));
            EXPECT_EQ(chain.GetDragSource(), row.source);
            Drive().Move(at);
            EXPECT_EQ(chain.GetDragTarget(), row.move[position]) << "while moving";
            Drive().Release(at);
            EXPECT_EQ(chain.GetDraggedEditor(), nullptr);
            // Release ends the drag state at once, before the answer to the message has been
            // handled.
            EXPECT_EQ(chain.GetDragTarget(), -1);
            const int target = row.release[position];
            const int rebuilds = chain.GetRebuildCount();
            Settle();

            // The order after the move, worked out here without the panel. Delay, Chorus, Phaser,
            // Flanger with slot 0 moved to 2 becomes Chorus, Phaser, Delay, Flanger; with slot 3
            // moved to 1 it becomes Delay, Flanger, Chorus, Phaser.
            std::vector<int> expected = initial;
            if (target == row.source)
            {
                // Dropping an effect where it was posts nothing, so there is no undo entry to take
                // back and the pass ends here.
                EXPECT_TRUE(Swaps().empty());
                EXPECT_EQ(Order(), initial);
                EXPECT_GT(chain.GetRebuildCount(), rebuilds - 1) << "a release without a move rebuilds";
                continue;
            }
            // The slots between shift one towards the source.
            if (target > row.source)
                std::rotate(expected.begin() + row.source, expected.begin() + row.source + 1,
                            expected.begin() + target + 1);
            else
                std::rotate(expected.begin() + target, expected.begin() + row.source,
                            expected.begin() + row.source + 1);
            ASSERT_EQ(Swaps().size(), 1u);
            EXPECT_EQ(Swaps()[0].values[0].ValueAsInt(), row.source);
            EXPECT_EQ(Swaps()[0].values[1].ValueAsInt(), target);
            EXPECT_EQ(Swaps()[0].indices, (std::vector<int32_t>{2, -1, -1, -1, -1, -1}));
            EXPECT_EQ(Order(), expected);
            EXPECT_EQ(Shown(), expected) << "the answer rebuilt the row";
            EXPECT_EQ(UndoTop(), "Effect Chain Order");

            // Cleared before the undo and again before the redo, so that each is seen to post
            // exactly one message.
            m_recorder.seen.clear();
            Undo();
            ASSERT_EQ(Swaps().size(), 1u);
            // Undo is the same message with its two slots exchanged: a move from 0 to 2 is undone
            // by one from 2 to 0, which shifts the slots between back as well.
            EXPECT_EQ(Swaps()[0].values[0].ValueAsInt(), target) << "the move back";
            EXPECT_EQ(Swaps()[0].values[1].ValueAsInt(), row.source);
            EXPECT_EQ(Order(), initial);
            m_recorder.seen.clear();
            Redo();
            ASSERT_EQ(Swaps().size(), 1u);
            EXPECT_EQ(Swaps()[0].values[0].ValueAsInt(), row.source) << "the move again";
            EXPECT_EQ(Swaps()[0].values[1].ValueAsInt(), target);
            EXPECT_EQ(Order(), expected);
            EXPECT_EQ(UndoTop(), "Effect Chain Order");
            Undo();
            // Fatal, because a wrong order here would make every later pass fail for no reason of
            // its own.
            ASSERT_EQ(Order(), initial);
        }
}

// Looks at the drawn pixels while the button is still held, then releases and checks the slot the
// effect ends in.
TEST_F(EffectChainPanelTest, TheMarkerStandsAtTheTargetGapAndTheDraggedSlotIsTinted)
{
    Fill(kEngine, {Effect::kDelay, Effect::kChorus, Effect::kPhaser, Effect::kFlanger});
    EffectChainPanel& chain = ShowChain(kEngine);
    StartDrag(1);
    Drive().Move(Half(2, true));
    // The right half of slot 2 means the gap before slot 3, so the marker belongs at the left edge
    // of slot 3.
    ASSERT_EQ(chain.GetDragTarget(), 3);
    Settle();
    const VObjectRef<VCtrl::VImage> image = DrawPanel(chain, 1.0f);
    ASSERT_TRUE(image);
    // The image starts at the panel's corner, while the slot's place is in root coordinates, so
    // the panel's origin is taken off. At scale 1 one pixel is one unit.
    const TRect<int> panel = chain.AbsRect();
    const TRect<int> slot3 = RowChild(3).AbsRect();
    const VCtrl::SColour highlight(VCtrl::VColour::StandardControlHighlight());
    // One pixel in from the slot's left edge and 100 down.
    const uint32_t marker = image->GetPixel(static_cast<unsigned>(slot3.x - panel.x + 1),
                                            static_cast<unsigned>(slot3.y - panel.y + 100));
    EXPECT_TRUE(NearColour(marker, highlight, 8)) << std::hex << marker << " is the marker at slot 4's left edge";
    Drive().Release(Half(2, true));
    Settle();
    EXPECT_EQ(Order()[2], Effect::kChorus) << "released on the right half of the next slot: one to the right";
}

// --- chain presets ----------------------------------------------------------------------------

TEST_F(EffectChainPanelTest, ThePresetMenuListsUserPresetsWithSubFoldersThenTheFactoryPresets)
{
    // "Drum Bus" is also the name of a factory chain, so the menu shows it twice; the choice at
    // the end depends on which comes first.
    WriteChain(UserChain("Drum Bus.fxchain"), {Effect::kChannelCompressor});
    WriteChain(UserChain("Drums/Kit.fxchain"), {Effect::kDelay});
    // The factory chains the build wrote, into the test bundle's factory folder.
    const fs::path built = fs::path(TORVA2_BINARY).parent_path().parent_path() / "Resources" / "Effect Chains";
    const fs::path factoryFolder(Paths::GetSystemEffectsChainPath().StdString());
    // The copies overwrite files of the same name, so a folder left by an earlier run does not
    // stop the test.
    fs::create_directories(factoryFolder);
    for (const fs::directory_entry& entry : fs::directory_iterator(built))
        fs::copy_file(entry.path(), factoryFolder / entry.path().filename(), fs::copy_options::overwrite_existing);
    Fill(kEngine, {Effect::kDelay});
    EffectChainPanel& chain = ShowChain(kEngine);
    // The chain now "is" the user's kit preset.
    chain.DoLoadPreset(SString(UserChain("Drums/Kit.fxchain").c_str()));
    Settle();

    VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenPresetMenu();
    ASSERT_TRUE(menu);
    std::vector<std::string> tree;
    Tree(*menu, "", tree);
    // In the scan's order (a folder before the files beside it).
    const std::vector<std::string> head = {"Save preset", "Clear chain", "--", "Drums >", "  [x] Kit", "Drum Bus", "--"};
    // Checked before the list is cut at this length, as cutting a shorter one would run past its
    // end.
    ASSERT_GT(tree.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(tree.begin(), tree.begin() + static_cast<long>(head.size())), head);
    // The factory chains the build writes, after the user's.
    std::vector<std::string> factory(tree.begin() + static_cast<long>(head.size()), tree.end());
    // Sorted, so the names are compared but not the order in which they appear.
    std::sort(factory.begin(), factory.end());
    EXPECT_EQ(factory, (std::vector<std::string>{"Drum Bus", "Dub Delay", "Lo-Fi", "Room Space", "Wide Shimmer"}));
    const TRect<int> combo = chain.GetPresetCombo()->AbsRect();
    EXPECT_EQ(menu->AbsRect().y, combo.y + combo.height) << "the menu opens below the combo";
    Choose(ItemNamed(*menu, "Drum Bus"));
    Settle();
    EXPECT_EQ(ChainName(), UserChain("Drum Bus.fxchain")) << "the user's item of that name comes first";
    // The user's file holds a Channel Compressor, which tells it from the factory chain of the
    // same name.
    EXPECT_EQ(Order()[0], Effect::kChannelCompressor);
    std::error_code ignored;
    // TearDown clears the user's chains alone, so the factory folder is removed here.
    fs::remove_all(factoryFolder, ignored);
}

// One chain goes through the whole life of its presets, each step starting from the name and the
// undo entry the step before left.
TEST_F(EffectChainPanelTest, LoadingStepsSavesAndClearsChainPresets)
{
    const std::string a = WriteChain(UserChain("A.fxchain"), {Effect::kDelay, Effect::kChorus});
    const std::string b = WriteChain(UserChain("B.fxchain"), {Effect::kPhaser});
    Fill(kEngine, {Effect::kFlanger});
    EffectChainPanel& chain = ShowChain(kEngine);
    EXPECT_TRUE(chain.GetPresetNext()->IsEnabled()) << "two or more presets and an active chain";

    // A damaged file shows its alert and changes nothing.
    const std::string damaged = UserChain("Broken.fxchain");
    // XML that breaks off inside an attribute, so it can't be parsed.
    TestTools::WriteText(damaged, "<root><EffectChain version=");
    const std::vector<int> before = Order();
    chain.DoLoadPreset(SString(damaged.c_str()));
    Settle();
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{
                                "Failed to load the preset from the supplied file - possibly it is corrupt?"});
    EXPECT_EQ(Order(), before);
    EXPECT_EQ(UndoCount(), 0);
    // Taken away before the stepping below, which walks the preset files and would otherwise meet
    // this one.
    fs::remove(damaged);
    // The failed save at the end compares the alerts with a list of one, so this first alert must
    // be forgotten.
    m_dialogs->ClearCalls();

    // Next from a name not in the list loads the first path; then it wraps.
    const std::vector<SString> paths = EffectChain::GetPresetPaths();
    // With a single path the first and the last would be the same, and the wrap could not be seen.
    ASSERT_GE(paths.size(), 2u);
    Drive().Click(RootDriver::CentreOf(*chain.GetPresetNext()));
    Settle();
    EXPECT_EQ(ChainName(), paths.front().StdString());
    EXPECT_EQ(UndoTop(), "Loaded Effect Chain preset");
    Drive().Click(RootDriver::CentreOf(*chain.GetPresetPrev()));
    Settle();
    EXPECT_EQ(ChainName(), paths.back().StdString()) << "previous from the first wraps to the last";
    Drive().Click(RootDriver::CentreOf(*chain.GetPresetNext()));
    Settle();
    EXPECT_EQ(ChainName(), paths.front().StdString()) << "next from the last wraps to the first";

    chain.DoLoadPreset(SString(a.c_str()));
    Settle();
    EXPECT_EQ(ChainName(), a);
    EXPECT_EQ(Order()[0], Effect::kDelay);
    EXPECT_EQ(Order()[1], Effect::kChorus);
    EXPECT_EQ(Shown(), Order());
    // The name comes back together with the effects, since the undo entry of a load holds the
    // chain as it was.
    Undo();
    EXPECT_EQ(ChainName(), paths.front().StdString()) << "the load's snapshot puts the chain back";

    // Save: "Default" proposes "New Preset"; the combo shows the saved name.
    chain.DoClearChain();
    Settle();
    EXPECT_EQ(ChainName(), "Default");
    // Six zeros: a clear empties every slot and is an undo entry of its own.
    EXPECT_EQ(Order(), std::vector<int>(6, 0));
    EXPECT_EQ(UndoTop(), "Cleared effect chain");
    const std::string saved = UserChain("Drum Bus.fxchain");
    // The answer to the next file dialog. It must be queued before the save that opens the dialog.
    m_dialogs->QueuePath(saved);
    chain.DoSaveCurrentPreset();
    Settle();
    const std::vector<ScriptedDialogs::Call> saves = m_dialogs->Calls(ScriptedDialogs::Kind::SaveFile);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].title, "Please select the location to save to");
    EXPECT_EQ(saves[0].proposedName, "New Preset.fxchain");
    EXPECT_TRUE(fs::exists(saved));
    // The chain keeps the full path as its name; the combo shows the file name without folder and
    // extension.
    EXPECT_EQ(ChainName(), saved);
    EXPECT_EQ(chain.GetPresetCombo()->GetText().StdString(), "Drum Bus");

    // A failed save alerts and puts the proposed name back (a plain file
    // stands where the folder would be).
    const std::string blocked = UserChain("Blocked");
    TestTools::WriteText(blocked, "a file, not a folder");
    // The path needs "Blocked" to be a folder, so the file can't be created there.
    m_dialogs->QueuePath(blocked + "/X.fxchain");
    chain.DoSaveCurrentPreset();
    Settle();
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{
                                "Failed to save to file, Please check the run time log for more detailed information"});
    // The bare name the save proposed, not the full path from the save that worked.
    EXPECT_EQ(ChainName(), "Drum Bus");
    (void)b;
}

// Loading and clearing both go through a message taken from a pool. With the pool used up they
// must tell the user and leave the chain and the undo list as they were.
TEST_F(EffectChainPanelTest, WithoutAPooledMessageALoadOrClearAlertsAndRecordsNothing)
{
    const std::string a = WriteChain(UserChain("A.fxchain"), {Effect::kDelay});
    Fill(kEngine, {Effect::kFlanger});
    EffectChainPanel& chain = ShowChain(kEngine);
    // Held once the chain is filled and shown, and given back before Settle, so just the load and
    // the clear run without messages.
    HoldPool(Message::TheClass());
    chain.DoLoadPreset(SString(a.c_str()));
    chain.DoClearChain();
    ReleasePools();
    Settle();
    // Two alerts with the same text, one for the load and one for the clear.
    EXPECT_EQ(AlertTexts(), std::vector<std::string>(2, "Could not generate an a message to define the new clear "
                                                        "effect chain"));
    EXPECT_EQ(UndoCount(), 0) << "no entry for a load or a clear that never happened";
    EXPECT_EQ(Order()[0], Effect::kFlanger);
}

// --- end to end -------------------------------------------------------------------------------

TEST_F(EffectChainPanelTest, EndToEndOnAnEngineChainEveryStepShowsWhatTheMusicianDid)
{
    EffectChainPanel& chain = ShowChain(kEngine);
    // The steps below name each slot's content outright, so they need an empty chain to start
    // from.
    ASSERT_EQ(Order(), std::vector<int>(6, 0));
    // Null for an empty slot. It asks the row each time, so a step made after a rebuild works on
    // the new editor; the steps call it without a check on slots that expectRow has just shown to
    // be filled.
    const auto slotEditor = [&](int slot) -> EffectPanel* { return dynamic_cast<EffectPanel*>(&RowChild(slot)); };
    // Takes six types, 0 for empty, and checks the model, the row and the title of each editor
    // against them. Called after each edit, once its messages are handled.
    const auto expectRow = [&](const std::vector<int>& order) {
        EXPECT_EQ(Order(), order) << "the model";
        EXPECT_EQ(Shown(), order) << "the rebuilt row";
        for (int s = 0; s < 6; ++s)
        {
            EXPECT_EQ(slotEditor(s) != nullptr, order[static_cast<size_t>(s)] != 0) << s;
            if (EffectPanel* editor = slotEditor(s))
            {
                const std::string type =
                    Effect::EffectTypeToString(static_cast<Effect::EEffectType>(order[static_cast<size_t>(s)]));
                // rfind from position 0 finds the text at the very start or not at all, so "Chorus
                // (Wide)" passes for "Chorus".
                EXPECT_EQ(editor->GetTypeButton()->GetDisplayName().StdString().rfind(type, 0), 0u)
                    << "the title names the type";
            }
        }
        EXPECT_TRUE(chain.GetActiveButton()->IsEnabled());
        EXPECT_TRUE(chain.GetPresetCombo()->IsEnabled());
    };

    // A Delay from the first empty slot's add menu.
    auto* empty = dynamic_cast<EmptyEffectPanel*>(&RowChild(0));
    ASSERT_NE(empty, nullptr);
    Drive().Click(RootDriver::CentreOf(*empty->GetAddButton()));
    VObjectRef<VCtrl::CtrlOptionMenu> menu = OpenMenu();
    ASSERT_TRUE(menu);
    // The effects sit one level down, in the submenus of the add menu. The search ends at the
    // first submenu with a "Delay".
    VCtrl::CtrlOptionMenuItem* delay = nullptr;
    for (size_t i = 0; i < menu->Count() && !delay; ++i)
        if (VCtrl::CtrlOptionMenu* sub = menu->GetItem(i)->GetSubMenu()) delay = ItemNamed(*sub, "Delay");
    ASSERT_NE(delay, nullptr);
    Choose(delay);
    Settle();
    expectRow({Effect::kDelay, 0, 0, 0, 0, 0});
    EXPECT_EQ(UndoTop(), "Changed effect type");

    // To a Chorus through the slot editor.
    slotEditor(0)->DoSendEffectChangeMessage(Effect::kChorus);
    Settle();
    expectRow({Effect::kChorus, 0, 0, 0, 0, 0});

    // Slot presets: load, step, save.
    const std::string folder = EffectPanel::UserPresetFolder(Effect::kChorus).StdString();
    fs::create_directories(folder);
    // Two presets, so that stepping on from one has another to go to.
    for (const char* name : {"Airy", "Wide"})
    {
        VObjectRef<Effect> preset = VFoundation::MakeRef<Effect>(m_torva->GetSongInfo());
        preset->SetEffect(Effect::kChorus, m_torva->GetSongInfo(), false);
        preset->SetMix(0.25f, Defines::ActualParameter);
        // Saved from an effect outside the chain, so writing the files changes no slot.
        ASSERT_TRUE(preset->SaveToFile(SString((folder + "/" + name + ".fxpreset").c_str())));
    }
    slotEditor(0)->DoLoadPreset(SString((folder + "/Wide.fxpreset").c_str()));
    Settle();
    // The title is the type with the preset's name in brackets, both after a load and after a
    // save.
    EXPECT_EQ(slotEditor(0)->GetTypeButton()->GetDisplayName().StdString(), "Chorus (Wide)");
    EXPECT_TRUE(slotEditor(0)->GetNextPresetButton()->IsEnabled());
    Drive().Click(RootDriver::CentreOf(*slotEditor(0)->GetNextPresetButton()));
    Settle();
    // Checks that the step left "Wide", not which preset it reached.
    EXPECT_NE(slotEditor(0)->GetTypeButton()->GetDisplayName().StdString(), "Chorus (Wide)") << "stepped on";
    const std::string savedSlot = folder + "/Mine.fxpreset";
    m_dialogs->QueuePath(savedSlot);
    slotEditor(0)->DoSaveCurrentPreset();
    Settle();
    EXPECT_TRUE(fs::exists(savedSlot));
    EXPECT_EQ(slotEditor(0)->GetTypeButton()->GetDisplayName().StdString(), "Chorus (Mine)");
    expectRow({Effect::kChorus, 0, 0, 0, 0, 0});

    // Cut it, paste it into the fourth slot.
    slotEditor(0)->DoCutEffect();
    Settle();
    expectRow({0, 0, 0, 0, 0, 0});
    // The right click on the empty slot opens a menu with Paste for that slot.
    Drive().RightClick(RootDriver::CentreOf(RowChild(3)));
    menu = OpenMenu();
    ASSERT_TRUE(menu);
    Choose(ItemNamed(*menu, "Paste"));
    Settle();
    expectRow({0, 0, 0, Effect::kChorus, 0, 0});
    // The preset's name travels with the effect through cut and paste, and further down through a
    // saved chain too.
    EXPECT_EQ(slotEditor(3)->GetTypeButton()->GetDisplayName().StdString(), "Chorus (Mine)");

    // Dragged from the fourth slot to the first; undone and redone.
    StartDrag(3);
    // The left half of the first slot, so the target is 0 both while moving and at release.
    Drive().Move(Half(0, false));
    EXPECT_EQ(chain.GetDragTarget(), 0);
    Drive().Release(Half(0, false));
    Settle();
    expectRow({Effect::kChorus, 0, 0, 0, 0, 0});
    EXPECT_EQ(UndoTop(), "Effect Chain Order");
    Undo();
    expectRow({0, 0, 0, Effect::kChorus, 0, 0});
    Redo();
    expectRow({Effect::kChorus, 0, 0, 0, 0, 0});

    // The chain saved as a preset, cleared, loaded back.
    const std::string savedChain = UserChain("Drum Bus.fxchain");
    // Queued before the save, as the dialog takes its answer from here.
    m_dialogs->QueuePath(savedChain);
    chain.DoSaveCurrentPreset();
    Settle();
    ASSERT_TRUE(fs::exists(savedChain));
    EXPECT_EQ(chain.GetPresetCombo()->GetText().StdString(), "Drum Bus");
    VObjectRef<VCtrl::CtrlOptionMenu> presets = OpenPresetMenu();
    ASSERT_TRUE(presets);
    Choose(ItemNamed(*presets, "Clear chain"));
    Settle();
    expectRow({0, 0, 0, 0, 0, 0});
    EXPECT_EQ(ChainName(), "Default");
    presets = OpenPresetMenu();
    ASSERT_TRUE(presets);
    // The path chosen for the save makes this the user's chain, the same file that ChainName must
    // give below.
    Choose(ItemNamed(*presets, "Drum Bus"));
    Settle();
    expectRow({Effect::kChorus, 0, 0, 0, 0, 0});
    EXPECT_EQ(ChainName(), savedChain);
    EXPECT_EQ(slotEditor(0)->GetTypeButton()->GetDisplayName().StdString(), "Chorus (Mine)");
    // Covers the whole run, as the calls were not cleared on the way.
    EXPECT_TRUE(AlertTexts().empty());
    std::error_code ignored;
    // The slot presets lie outside the folder of chains that TearDown removes.
    fs::remove_all(folder, ignored);
}

// --- lifetime -----------------------------------------------------------------------------------

TEST_F(EffectChainPanelTest, ADestroyedChainEditorIsNeverCalledAgain)
{
    Fill(kEngine, {Effect::kDelay, Effect::kChorus});
    ShowChain(kEngine);
    // A move recorded by the panel, then the panel gone with its page.
    StartDrag(0);
    // From slot 0 over the right half of slot 1, so Delay and Chorus change places.
    Drive().Move(Half(1, true));
    Drive().Release(Half(1, true));
    Settle();
    ASSERT_EQ(UndoTop(), "Effect Chain Order");
    // Kept for its address alone, to look it up among the handlers after the panel is gone.
    EffectChainPanel* gone = &Chain();
    DropChain();
    const auto* handlers = m_port->EditorHandlers().Find(Message::TheClass());
    ASSERT_NE(handlers, nullptr);
    // Counted in the editor's handler list for this message class; one entry left would mean a
    // call to a destroyed object with the next answer.
    EXPECT_EQ(std::count(handlers->begin(), handlers->end(), static_cast<VMessaging::IMessageHandler*>(gone)), 0);
    // Answers for its old chain, and an undo that once named it for redo.
    EXPECT_TRUE(m_torva->SendMessageToSynth(MessageType::e_setFXChainActive, kEngine.engine, -1, -1, -1, -1, -1,
                                            SValue(false), {}, {}));
    Settle();
    Undo();
    // The undo put Delay back in front without a panel on screen.
    EXPECT_EQ(Order()[0], Effect::kDelay);
}

// --- the type editors in a slot of the chain ---------------------------------------------

// A slot editor's type editor at the chain's slot width: every control and
// its name inside the slot's body, none over another or over the plot or
// the meter, knobs square from the least usable size up to their skin size;
// with `readable`, every name drawn whole.
void ExpectFitsItsSlot(const EffectPanel& slot, bool readable)
{
    const EffectParameterPanel* editor = slot.GetTypeEditor();
    // A fatal check leaves this function but not the test that called it, so the other slots are
    // still examined.
    ASSERT_NE(editor, nullptr);
    const TRect<int> body = slot.GetEditorContainer()->AbsRect();
    EXPECT_TRUE(Inside(editor->AbsRect(), body)) << Describe(editor->AbsRect()) << " in " << Describe(body);
    // The areas used so far. Each control and name is compared with those before it, so every pair
    // is looked at once.
    std::vector<TRect<int>> taken;
    // Present in some type editors and skipped in the others. They go in first, so all controls
    // are checked against them.
    for (const char* extra : {"Display", "VUMeter"})
        if (const VCtrl::Ctrl* c = editor->GetChildWithName(SString(extra), true))
        {
            EXPECT_TRUE(Inside(c->AbsRect(), body)) << extra << " " << Describe(c->AbsRect());
            EXPECT_GE(c->Height(), 20) << extra;
            taken.push_back(c->AbsRect());
        }
    for (int i = 0; i < editor->GetBoundControlCount(); ++i)
    {
        SCOPED_TRACE("Control" + std::to_string(i + 1));
        const VCtrl::Ctrl* control = editor->GetBoundControl(i);
        ASSERT_NE(control, nullptr);
        // Names are numbered from 1, so control 0 goes with "Name1". Where there is no numbered
        // name, the label "VarLab" stands in for it.
        const VCtrl::Ctrl* name = editor->GetChildWithName(SString("Name" + std::to_string(i + 1)), true);
        if (!name) name = editor->GetChildWithName(SString("VarLab"), true);
        const auto* label = dynamic_cast<const VCtrl::CtrlLabel*>(name);
        ASSERT_NE(label, nullptr);
        const TRect<int> c = control->AbsRect();
        const TRect<int> n = name->AbsRect();
        EXPECT_TRUE(Inside(c, body)) << Describe(c) << " in " << Describe(body);
        EXPECT_TRUE(Inside(n, body)) << Describe(n) << " in " << Describe(body);
        // This also keeps a control apart from its own name, which the loop over the taken areas
        // does not compare.
        EXPECT_LE(c.Bottom(), n.y) << "the name under its control";
        if (dynamic_cast<const VCtrl::CtrlQuellixKnob*>(control))
        {
            EXPECT_EQ(c.width, c.height) << "a knob stays square";
            // Knobs are 20 to 52 pixels wide; other controls need at least 16 in height.
            EXPECT_GE(c.width, 20) << Describe(c);
            EXPECT_LE(c.width, 52) << Describe(c);
        }
        else
        {
            EXPECT_GE(c.height, 16) << Describe(c);
        }
        for (const TRect<int>& other : taken)
        {
            EXPECT_TRUE(c.Intersection(other).IsEmpty()) << Describe(c) << " over " << Describe(other);
            EXPECT_TRUE(n.Intersection(other).IsEmpty()) << Describe(n) << " over " << Describe(other);
        }
        // Added after the comparison, or each would be found to overlap itself.
        taken.push_back(c);
        taken.push_back(n);
        if (readable)
        {
            const VObjectRef<VCtrl::VFont> font = VCtrl::CtrlStyle::GetFont(label, VCtrl::CtrlStyle::font);
            ASSERT_TRUE(font);
            // The width of the text in the label's own font, compared with the label's width to
            // see that it is not cut off.
            const int width = VCtrl::GraphicsContext::MeasureStringSize(label->StringValue(), *font).width;
            EXPECT_LE(width, n.width) << label->StringValue().StdString() << " in " << Describe(n);
        }
    }
}

// Puts every type into a slot, six at a time, at four page sizes, and then lets the 200 high
// chains grow to 384.
TEST_F(EffectChainPanelTest, EveryTypesEditorFitsItsSlotAtEveryChainHeight)
{
    // A short page's Effects mode fills the page; a tall page keeps the
    // chain 200 high at every editor size up to the largest.
    struct Size
    {
        VCtrl::TSize<int> window;
        TRect<int> chain;
        // False at the height of 200, where the controls must still fit and stay apart but the
        // names may be cut.
        bool readable;
    };
    // The first chain runs from 266 to 650 and so ends at the bottom of its 650 high window.
    const Size sizes[] = {
        {{1150, 650}, {0, 266, 1150, 384}, true},
        {{1400, 850}, {0, 420, 1400, 300}, true},
        {{1150, 650}, {0, 420, 1150, 200}, false},
        {{2800, 1700}, {0, 1500, 2800, 200}, false},
    };
    std::vector<Effect::EEffectType> types;
    // From 1, as 0 stands for no effect.
    for (int t = 1; t < Effect::kNumberOfEffectTypes; ++t) types.push_back(static_cast<Effect::EEffectType>(t));
    for (size_t next = 0; next < types.size(); next += EffectChain::kNumberOfEffectSlots)
    {
        // Six at a time, the last six overlapping the group before.
        const size_t first = std::min(next, types.size() - EffectChain::kNumberOfEffectSlots);
        // With 47 types the last pass has next at 42 and starts at 41 instead. A shorter group
        // would leave effects of the group before in its last slots, because Fill does not empty
        // them, and the number of editors would not match.
        const size_t end = first + EffectChain::kNumberOfEffectSlots;
        Fill(kEngine, std::vector<Effect::EEffectType>(types.begin() + static_cast<std::ptrdiff_t>(first),
                                                       types.begin() + static_cast<std::ptrdiff_t>(end)));
        for (const Size& size : sizes)
        {
            SCOPED_TRACE(std::to_string(size.window.width) + " x " + std::to_string(size.window.height) + ", chain " +
                         std::to_string(size.chain.height));
            // The window takes its size before the chain is shown in it.
            m_torva->sizeWindow(size.window.width, size.window.height);
            EffectChainPanel& chain = ShowChain(kEngine, size.chain);
            Settle();
            ASSERT_EQ(chain.GetSlotEditors().size(), end - first);
            for (size_t s = 0; s < end - first; ++s)
            {
                SCOPED_TRACE(Effect::EffectTypeToString(types[first + s]));
                // All six slots are filled, so here the index in the editor list is the slot
                // number as well.
                const EffectPanel& slot = *chain.GetSlotEditors()[s];
                EXPECT_EQ(slot.Width(), 250);
                ExpectFitsItsSlot(slot, size.readable);
            }
            // A slot made taller later (the page's layout) flows its rows again.
            if (size.chain.height == 200)
            {
                // Moved up by 184, the height it gains, so the bottom edge stays put: 420 + 200
                // and 236 + 384 are both 620.
                chain.SetRect(size.chain.x, size.chain.y - 184, size.chain.width, 384);
                for (size_t s = 0; s < end - first; ++s)
                {
                    SCOPED_TRACE(std::string(Effect::EffectTypeToString(types[first + s])) + " grown");
                    ExpectFitsItsSlot(*chain.GetSlotEditors()[s], true);
                }
            }
        }
        DropChain();
    }
    // Puts the window back to 1400 by 850 after the sizes tried above.
    m_torva->sizeWindow(1400, 850);
}

// A knob row of an open Parametric EQ in the chain's slot: wrapped into rows
// whose names can be read, knobs smaller only where the height asks.
TEST_F(EffectChainPanelTest, TheEQsSixControlsWrapIntoTwoRowsOfThreeInASlot)
{
    // Six, nine and six controls, so one chain shows two different ways to wrap.
    Fill(kEngine, {Effect::kParametricEQ, Effect::kMaul, Effect::kDelay});
    EffectChainPanel& chain = ShowChain(kEngine, {0, 420, 1400, 300});
    Settle();
    const EffectParameterLayout& eq = chain.GetSlotEditors()[0]->GetTypeEditor()->GetLayout();
    EXPECT_EQ(eq.GetRowCount(), 2);
    EXPECT_EQ(eq.GetCellsPerRow(), 3);
    const EffectParameterLayout& maul = chain.GetSlotEditors()[1]->GetTypeEditor()->GetLayout();
    // Nine controls make three rows of three in the narrow slot.
    EXPECT_EQ(maul.GetRowCount(), 3);
    EXPECT_EQ(maul.GetCellsPerRow(), 3);
    // The same type editors in a wide slot keep one row (six at most to a row).
    for (size_t s = 0; s < 3; ++s)
    {
        EffectParameterPanel& editor = *chain.GetSlotEditors()[s]->GetTypeEditor();
        // Sized directly, past the slot that holds it, to give it a width no slot of the chain
        // has.
        editor.SetRect(0, 0, 1000, 400);
        // Six controls fit one row. Maul's nine pass the limit of six and are split evenly, five
        // and four, rather than six and three.
        EXPECT_EQ(editor.GetLayout().GetRowCount(), s == 1 ? 2 : 1) << s;
        if (s == 1)
        {
            EXPECT_EQ(editor.GetLayout().GetCellsPerRow(), 5);
        }
        for (int i = 0; i < editor.GetBoundControlCount(); ++i)
        {
            if (dynamic_cast<VCtrl::CtrlQuellixKnob*>(editor.GetBoundControl(i)))
            {
                // With this much room the knobs reach their largest size.
                EXPECT_EQ(editor.GetBoundControl(i)->Width(), 52) << s << " " << i;
            }
        }
    }
}

// --- pictures -----------------------------------------------------------------------------------

TEST_F(EffectChainPanelTest, GoldenChainOfSixSlotsAndADragUnderWay)
{
    // Five effects, so the sixth slot is drawn empty.
    Fill(kEngine, {Effect::kParametricEQ, Effect::kChannelCompressor, Effect::kDelay, Effect::kChorus,
                   Effect::kLimiter});
    // The EQ open on its curves, the others folded to their strips.
    for (int s = 1; s < 5; ++s) GetSlotChain()->GetEffect(s)->SetFolded(true);
    // A low shelf up and a high shelf down, so the curve bends.
    Effect* eq = GetSlotChain()->GetEffect(0);
    // Parameters 2 and 5 are the low and the high gain. They are set on the model before the panel
    // is made, so both scales show the same curve.
    eq->SetParameter(0.85f, 2, Defines::ActualParameter);
    eq->SetParameter(0.2f, 5, Defines::ActualParameter);
    // One set of pictures per scale; at 2 the 1024 wide panel gives an image 2048 wide.
    for (float scale : {1.0f, 2.0f})
    {
        SCOPED_TRACE(scale);
        EffectChainPanel& chain = ShowChain(kEngine, {0, 420, 1024, 300});
        // The root's ticks draw the EQ's response.
        Settle();
        Tick(2);
        for (const VObjectRef<EffectPanel>& editor : chain.GetSlotEditors()) editor->ATC_Tick();
        ASSERT_EQ(chain.GetSlotEditors().size(), 5u);
        // The fold state set on the model must show in the editors before the picture is compared.
        EXPECT_FALSE(chain.GetSlotEditors()[0]->IsIconic());
        for (size_t s = 1; s < 5; ++s) EXPECT_TRUE(chain.GetSlotEditors()[s]->IsIconic()) << s;
        VObjectRef<VCtrl::VImage> picture = DrawPanel(chain, scale);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->GetWidth(), static_cast<unsigned>(1024 * scale));
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR,
                                                      scale == 1.0f ? "effect-chain.png" : "effect-chain@2x.png"));

        // The open EQ dragged over the right half of the compressor's strip.
        StartDrag(0);
        Drive().Move(Half(2, true));
        ASSERT_EQ(chain.GetDragTarget(), 3);
        // Drawn with the button still held, so the picture shows the drag under way.
        picture = DrawPanel(chain, scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(
            *picture, TORVA_GOLDEN_DIR, scale == 1.0f ? "effect-chain-drag.png" : "effect-chain-drag@2x.png"));
        // Back on its own header, so nothing moves and the second scale starts from the same
        // order.
        Drive().Release(Header(0));
        Settle();
        EXPECT_TRUE(Swaps().empty()) << "released on its own slot";
        DropChain();
    }
}

// Six open slots, one of each kind of type editor (curves, nine knobs over
// three rows, eight with switches, a meter, a mode menu, a switch in the
// row), on a short page's chain and a tall page's.
TEST_F(EffectChainPanelTest, GoldenOpenSlotsOfEveryKindOfTypeEditor)
{
    // All six slots stay unfolded, unlike in the pictures above.
    Fill(kEngine, {Effect::kParametricEQ, Effect::kMaul, Effect::kBloom, Effect::kChannelCompressor,
                   Effect::kVariEQ, Effect::kDelay});
    for (const auto& [height, name] : {std::pair{300, "effect-chain-open.png"}, std::pair{200, "effect-chain-open-short.png"}})
    {
        SCOPED_TRACE(name);
        // Six slots of 250 take 1500, so the whole row fits into 1660.
        EffectChainPanel& chain = ShowChain(kEngine, {0, 420, 1660, height});
        Settle();
        Tick(2);
        // Ticked by hand after the root's ticks, so that what the editors draw over time is there
        // before the picture is taken.
        for (const VObjectRef<EffectPanel>& editor : chain.GetSlotEditors()) editor->ATC_Tick();
        ASSERT_EQ(chain.GetSlotEditors().size(), 6u);
        VObjectRef<VCtrl::VImage> picture = DrawPanel(chain, 1.0f);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR, name));
        DropChain();
    }
}

// Looks the classes up by text, as a skin does. A class missing from the table would compile but
// could not be made by name.
TEST_F(EffectChainPanelTest, TheStartUpTableNamesTheEffectEditorsClasses)
{
    // Mixer skins make the chain editor by name, as they do its neighbours.
    for (const char* name : {"EffectPanel", "EffectChainPanel", "EffectEQPlot", "QuellixDisplayPanel"})
    {
        VFoundation::VClass* record = VFoundation::VClass::ClassForClassName(name);
        // Fatal, since the next line uses the record.
        ASSERT_NE(record, nullptr) << name;
        EXPECT_TRUE(record->NewInstance()) << name;
    }
    // The name must lead to the very class record the code uses, not to another one of the same
    // name.
    EXPECT_EQ(VFoundation::VClass::ClassForClassName("EffectChainPanel"), EffectChainPanel::TheClass());
}

// Compares the skin file in the source tree with the child names and classes listed here, so a
// child renamed or given another class in the skin is reported.
TEST_F(EffectChainPanelTest, SkinLintFindsEveryNamedChild)
{
    // Each pair is a child's name and the class expected for it; a change to the skin's named
    // children has to be made here as well.
    SkinLint::Entry entry{"Products/Torva/Resources/Effects/EffectChain.skin",
                          {{"FXScroller", "CtrlScrollContainer"},
                           {"IdentifierLabel", "CtrlMultiLineLabel"},
                           {"PresetCombo", "CtrlButton"},
                           {"PresetPrev", "CtrlButton"},
                           {"PresetNext", "CtrlButton"},
                           {"ActiveButton", "CtrlButton"},
                           {"MixKnob", "CtrlKnob"}}};
    // Each problem is a failure of its own that does not end the test, so one run lists them all.
    for (const std::string& problem : SkinLint::CheckEntry(entry, TORVA_SOURCE_ROOT)) ADD_FAILURE() << problem;
}

} // namespace
} // namespace TorvaTest
