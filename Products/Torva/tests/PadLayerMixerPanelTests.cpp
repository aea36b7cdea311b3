// The pad and layer mixer pages on the real instrument: the pad row by bank
// with strips made once, selections by click and their echoes, the popup,
// which notices rebuild or refresh, the modes and the learned mode buttons,
// and their pictures.

#include "MixerBench.h"

#include "Binding.h"
#include "BindingMap.h"
#include "CtrlAutoStackBox.h"
#include "CtrlButtonGroup.h"
#include "CtrlMultiChannelDBMeter.h"
#include "CtrlMultiLineLabel.h"
#include "CtrlPopupButton.h"
#include "Defines.h"
#include "EditorMixerLayerChannel.h"
#include "EditorMixerPadChannel.h"
#include "EffectChainPanel.h"
#include "GoldenImage.h"
#include "KitTestSupport.h"
#include "AudioFile.h"
#include "Layer.h"
#include "LayerMixerPanel.h"
#include "PadMixerPanel.h"
#include "RootControl.h"
#include "VObjectWrapper.h"

#include <filesystem>

namespace TorvaTest {
namespace {

using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VValue;
namespace MT = MessageType;
using SelectionWrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>;

// Hosts a pad page and a layer page of its own on top of the editor, beside the ones the editor
// already owns. Tests set the model up through the synth port, act on a strip or popup, then
// compare three views: the messages in m_recorder, the selection stored in the instrument, and
// what the page shows as marks, chain text and popup value. Engine, pad and layer numbers are
// zero-based here, while the titles a user sees start at 1.
class PadLayerPageTest : public MixerBench
{
protected:
    void TearDown() override
    {
        // The pages are taken out of the control tree while the tree still stands, so this comes
        // before the base TearDown. A test may have made one page or none, hence the null check,
        // and may have removed a page itself, hence the parent check.
        for (Ctrl* page : {static_cast<Ctrl*>(m_pads.get()), static_cast<Ctrl*>(m_layers.get())})
            if (page && page->GetParent()) page->GetParent()->RemoveChild(page);
        m_pads.reset();
        m_layers.reset();
        MixerBench::TearDown();
    }
    template <class Page>
    void Host(Page& page, int width, int height)
    {
        // Setting the delegate builds the row from the instrument's current state, so a test that
        // needs a certain bank or selection at the start must set it before making the page.
        page.SetDelegate(m_torva);
        Root().AddChild(&page);
        // The high z order puts the page over the editor's own controls. Without it the hit test
        // in ClickStrip could find something else at the strip's position.
        page.SetZOrder(30000);
        Root().SortChildrenByZOrder(false);
        page.SetRect(0, 0, width, height);
        Settle();
    }
    PadMixerPanel* MakePadPage(int width = 2400, int height = 500)
    {
        // The member holds the reference and the test gets a plain pointer, which stays good until
        // TearDown. Making a second pad page in one test would replace the reference the first
        // pointer depends on.
        m_pads = PadMixerPanel::NewTyped();
        Host(*m_pads, width, height);
        return m_pads.get();
    }
    LayerMixerPanel* MakeLayerPage(int width = 1400, int height = 500)
    {
        m_layers = LayerMixerPanel::NewTyped();
        Host(*m_layers, width, height);
        return m_layers.get();
    }
    // Goes to the synth side, so the model changes first and the pages hear of it through the
    // notice that comes back; Settle lets that round trip finish. The ASSERT needs a void
    // function, and a failure leaves this helper but not the test that called it.
    void Post(uint32_t type, std::initializer_list<int32_t> indices, std::initializer_list<VValue> values = {})
    {
        ASSERT_TRUE(m_port->PostMessageToSynth(type, indices, values));
        Settle();
    }
    // Hands a notice straight to the editor without touching the model. Whatever changes on a page
    // afterwards comes from the page reading the model again. index0 is an engine for the update
    // notices and a page number for the mode switches.
    void PostToEditor(uint32_t type, int index0 = -1)
    {
        ASSERT_TRUE(m_port->PostMessageToEditor(type, {index0, -1, -1, -1, -1, -1}, {}));
        Settle();
    }
    // Through the audio side's handler, which answers with its notice.
    void ShowPads(int setting) { Post(MT::e_updateNumVisiblePadsChanged, {m_torva->GetCurrentEngineIndex()}, {SValue(setting)}); }
    void SelectEngine(int e)
    {
        Post(MT::e_selectEngine, {e});
        ASSERT_EQ(m_torva->GetCurrentEngineIndex(), e);
    }
    // Bit p of the mask stands for pad p, and the anchor is the current pad, whose own bit the
    // callers set too: anchor 21 with pad 5 also selected is {21, 1<<21 | 1<<5}. This posts
    // e_setPadSelections itself, so clear the recorder after it when counting a click's messages.
    void SelectPads(int e, int anchor, uint64_t mask)
    {
        auto wrapper = SelectionWrapper::NewTyped();
        wrapper->value = {anchor, static_cast<unsigned long>(mask)};
        Post(MT::e_setPadSelections, {e, -1, -1, -1, -1, -1}, {VValue(wrapper.get())});
        ASSERT_EQ(m_torva->GetPadSelections(e).items, mask);
    }
    // The same for the layers of pad p in engine e, with bit l for layer l. Each pad has its own
    // layer selection, so p need not be the current pad.
    void SelectLayers(int e, int p, int anchor, uint64_t mask)
    {
        auto wrapper = SelectionWrapper::NewTyped();
        wrapper->value = {anchor, static_cast<unsigned long>(mask)};
        Post(MT::e_setLayerSelections, {e, p, -1, -1, -1, -1}, {VValue(wrapper.get())});
        ASSERT_EQ(m_torva->GetLayerSelections(e, p).items, mask);
    }
    void ClickStrip(Ctrl& strip, int modifiers = 0)
    {
        // One pixel inside the top left corner lies on the strip itself and not on a knob, button
        // or label within it. The check through Under fails early if a child or another control
        // covers that point.
        const VCtrl::TRect<int> r = strip.AbsRect();
        const VCtrl::TPoint<int> p{r.x + 1, r.y + 1};
        ASSERT_EQ(Drive().Under(p), &strip);
        Hold(modifiers);
        Drive().Click(p);
        // Releases the modifiers, so that Shift or Command does not leak into the next click.
        Hold(0);
    }
    // Reads the selection back from the style of the name label, which is what the user sees: 'P'
    // for the primary title style, 's' for the sub-selection style, '-' for any other.
    static char Mark(const EditorMixerChannel& strip)
    {
        const auto style = strip.GetNameLabel()->GetStyle();
        return style == VCtrl::CtrlStyle::FindStyleWithName(SString("MixerChannelEditTitleSelectedStyle")) ? 'P'
               : style == VCtrl::CtrlStyle::FindStyleWithName(SString("MixerChannelEditTitleSubSelStyle")) ? 's'
                                                                                                       : '-';
    }
    std::string PadMarks(int from, int count) const
    {
        std::string marks;
        for (int p = from; p < from + count; ++p)
            marks += m_pads->GetPadStrip(p) ? Mark(*m_pads->GetPadStrip(p)) : ' ';
        return marks;
    }
    // One character for each layer, layer 0 on the left: anchor 2 with mask 0x06 reads "-sP-----".
    // It needs the layer page to exist with its eight strips.
    std::string LayerMarks() const
    {
        std::string marks;
        for (int l = 0; l < 8; ++l) marks += Mark(*m_layers->GetLayerStrip(l));
        return marks;
    }
    // The chain panel names its owner in a label of several items; they are joined with newlines
    // so the result can be compared with Chain. A panel without the label gives an empty string.
    static std::string ChainShown(const MixerPanelBase& page)
    {
        const VCtrl::CtrlMultiLineLabel* label = page.GetEffectChainPanel()->GetIdentifierLabel();
        std::string text;
        for (size_t i = 0; label && i < label->GetItemCount(); ++i)
            text += (i ? "\n" : "") + label->GetStringAtIndex(static_cast<unsigned>(i)).StdString();
        return text;
    }
    // Builds the expected text with the panel's own function, so the tests don't depend on its
    // wording. Pad chains pass -1 for the layer.
    static std::string Chain(Defines::GUIEffectType kind, int e, int p, int l)
    {
        return EffectChainPanel::IdentityText(kind, e, p, l).StdString();
    }
    // As a user picks: the popup's value, then its event.
    static void Pick(VCtrl::CtrlPopupButton& popup, const char* title)
    {
        ASSERT_TRUE(popup.SetSelectionToItemWithTitle(SString(title)));
        popup.NotifyListeners(CtrlEvent::eValueChanged);
    }
    static bool Shown(const Ctrl* c) { return c && c->IsVisible() && c->IsEnabled(); }
    // Reads the strips in the stack in their order on the page. A strip's ID is its pad or layer
    // index, so this shows both which strips are in the row and how they are sorted.
    std::vector<int> RowIds(const MixerPanelBase& page) const
    {
        std::vector<int> ids;
        for (const auto& c : page.GetChannelStack()->Children()) ids.push_back(c->ID());
        return ids;
    }
    // Counts what was recorded since m_recorder.seen was last cleared.
    size_t Posted(uint32_t type) const { return m_recorder.Of(type).size(); }

    VObjectRef<PadMixerPanel> m_pads;
    VObjectRef<LayerMixerPanel> m_layers;
};

// --- the pad row

TEST_F(PadLayerPageTest, ThePadRowFollowsTheVisiblePadsSettingWithStripsMadeOnce)
{
    EXPECT_STREQ(PadMixerPanel::TheClass()->Parent()->Name(), "MixerPanelBase");
    EXPECT_STREQ(LayerMixerPanel::TheClass()->Parent()->Name(), "MixerPanelBase");
    EXPECT_NE(dynamic_cast<PadMixerPanel*>(m_editor->GetControls().padMixerPanel.get()), nullptr);
    EXPECT_NE(dynamic_cast<LayerMixerPanel*>(m_editor->GetControls().layerMixerPanel.get()), nullptr);
    ShowPads(0);
    PadMixerPanel* page = MakePadPage();
    EXPECT_EQ(page->GetStripsMade(), 16);
    const MixerPanelBase::StyleList styles = MixerPanelBase::GetChannelColours();
    struct Row
    {
        int setting;
        int first;
        int count;
        int madeAfter;
    };
    // The order of the rows matters, because madeAfter is a running total. Settings 1 and 2 add 16
    // strips each to the first 16, going back to 0 adds none, and 3 brings the total to 64.
    // Setting 4 then shows all 64 pads without making any, and 7 gives the same full row.
    const Row rows[] = {{1, 16, 16, 32}, {2, 32, 16, 48}, {0, 0, 16, 48}, {3, 48, 16, 64}, {4, 0, 64, 64},
                        {2, 32, 16, 64}, {7, 0, 64, 64}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.setting);
        ShowPads(row.setting);
        std::vector<int> expected;
        for (int p = row.first; p < row.first + row.count; ++p) expected.push_back(p);
        EXPECT_EQ(RowIds(*page), expected);
        EXPECT_EQ(page->GetStripsMade(), row.madeAfter) << "a bank shown again reuses its strips";
        VCtrl::CtrlPopupButton* popup = page->GetEffectViewPopup();
        // The popup lists just the pads in the row under their one-based titles: setting 2 starts
        // at pad 32, so its items run from "33" to "48".
        ASSERT_EQ(popup->GetItemCount(), static_cast<size_t>(row.count));
        EXPECT_EQ(popup->GetItemTitle(0).StdString(), std::to_string(row.first + 1));
        EXPECT_EQ(popup->GetItemTitle(static_cast<size_t>(row.count - 1)).StdString(), std::to_string(row.first + row.count));
        for (int p = 0; p < 64; ++p)
        {
            EditorMixerPadChannel* strip = page->GetPadStrip(p);
            // A pad whose bank has not been shown yet has no strip. Once made, a strip outside the
            // row stays reachable here but must be hidden.
            if (!strip) continue;
            const bool inRow = p >= row.first && p < row.first + row.count;
            EXPECT_EQ(Shown(strip), inRow) << p;
            if (inRow)
            {
                // The two colours alternate by pad number and not by place in the row.
                EXPECT_EQ(strip->GetStyle(), styles[static_cast<size_t>(p % 2)]) << p;
                EXPECT_EQ(strip->ID(), p);
            }
        }
    }
}

TEST_F(PadLayerPageTest, PadClicksPostThePadSelectionAndTheMarksFollowTheEcho)
{
    ShowPads(1);
    PadMixerPanel* page = MakePadPage();
    struct Row
    {
        int anchor;
        uint64_t mask;
        int clicked;
        int modifiers;
        int anchorAfter;
        uint64_t maskAfter;
    };
    // A plain click selects one pad and moves the anchor. Shift keeps the anchor and fills the
    // range towards the click in either direction: 17 to 20 gives bits 17 to 20, and 25 back to 22
    // gives bits 22 to 25. Command keeps the anchor and flips one bit, adding pad 30 or dropping
    // pad 21.
    const Row rows[] = {
        {16, 1ull << 16, 20, 0, 20, 1ull << 20},
        {18, 1ull << 18 | 1ull << 19, 18, 0, 18, 1ull << 18}, // the anchor alone, unlike the engine page
        {17, 1ull << 17, 20, CtrlEvent::kShift, 17, 0b1111ull << 17},
        {25, 1ull << 25, 22, CtrlEvent::kShift, 25, 0b1111ull << 22},
        {17, 1ull << 17, 30, CtrlEvent::kCommand, 17, 1ull << 17 | 1ull << 30},
        {17, 1ull << 17 | 1ull << 21, 21, CtrlEvent::kCommand, 17, 1ull << 17},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "anchor " << row.anchor << " click " << row.clicked << " mods " << row.modifiers);
        SelectPads(0, row.anchor, row.mask);
        // Cleared after SelectPads, whose own message would otherwise be counted with the click's.
        m_recorder.seen.clear();
        ClickStrip(*page->GetPadStrip(row.clicked), row.modifiers);
        Settle();
        ASSERT_EQ(Posted(MT::e_setPadSelections), 1u);
        EXPECT_EQ(m_recorder.Of(MT::e_setPadSelections)[0].indices[0], 0);
        EXPECT_EQ(m_torva->GetPadSelections(0).anchor, row.anchorAfter);
        EXPECT_EQ(m_torva->GetPadSelections(0).items, row.maskAfter);
        for (int p = 16; p < 32; ++p)
        {
            const char expected = p == row.anchorAfter ? 'P' : ((row.maskAfter >> p) & 1u) ? 's' : '-';
            EXPECT_EQ(Mark(*page->GetPadStrip(p)), expected) << p;
        }
        EXPECT_EQ(ChainShown(*page), Chain(Defines::kPadEffectChain, 0, row.anchorAfter, -1));
        // The popup's value is a position in the row and not a pad number: the row starts at 16,
        // so pad 20 is item 4.
        EXPECT_EQ(page->GetEffectViewPopup()->IntValue(), row.anchorAfter - 16);
    }
}

TEST_F(PadLayerPageTest, ACurrentPadOutsideTheRowKeepsItsMarkAndChainButNotThePopup)
{
    ShowPads(1); // strips 16 to 31 made
    PadMixerPanel* page = MakePadPage();
    // Back to the first bank. The strips for 16 to 31 stay made though they leave the row, which
    // is what sets pad 21 apart from pad 40 below.
    ShowPads(0);
    SelectPads(0, 3, 1ull << 3);
    ASSERT_EQ(page->GetEffectViewPopup()->IntValue(), 3);
    // Pad 21's strip exists outside the row: marked and shown, the popup stays.
    SelectPads(0, 21, 1ull << 21 | 1ull << 5);
    EXPECT_EQ(Mark(*page->GetPadStrip(21)), 'P');
    EXPECT_EQ(Mark(*page->GetPadStrip(5)), 's');
    EXPECT_EQ(ChainShown(*page), Chain(Defines::kPadEffectChain, 0, 21, -1));
    EXPECT_EQ(page->GetEffectViewPopup()->IntValue(), 3) << "no item of the row stands for pad 22";
    // Pad 40 never had a strip: chain and popup stay, the others take the mask.
    SelectPads(0, 40, 1ull << 40 | 1ull << 7);
    EXPECT_EQ(page->GetPadStrip(40), nullptr);
    EXPECT_EQ(ChainShown(*page), Chain(Defines::kPadEffectChain, 0, 21, -1));
    // (The shell's pad grid may rebuild the row meanwhile: the marks alone
    // must leave the popup where it is.)
    const int popup = page->GetEffectViewPopup()->IntValue();
    page->UpdateSelections();
    EXPECT_EQ(page->GetEffectViewPopup()->IntValue(), popup);
    EXPECT_EQ(ChainShown(*page), Chain(Defines::kPadEffectChain, 0, 21, -1));
    EXPECT_EQ(Mark(*page->GetPadStrip(7)), 's');
    // Marks follow the mask even when the chain stays, so the chain can still show pad 21 after
    // its strip has lost the mark.
    EXPECT_EQ(Mark(*page->GetPadStrip(21)), '-');
}

TEST_F(PadLayerPageTest, PopupChoicesMarkAndShowAStripWithoutPostingASelection)
{
    ShowPads(2);
    PadMixerPanel* pads = MakePadPage(1024, 300);
    LayerMixerPanel* layers = MakeLayerPage(1024, 300);
    // Host puts a page at the top left, so the second page moves below the first, which is 300
    // high; otherwise it would cover it.
    layers->SetRect(0, 320, 1024, 300);
    SelectPads(0, 33, 1ull << 33);
    SelectLayers(0, 33, 0, 1);
    for (MixerPanelBase* page : {static_cast<MixerPanelBase*>(pads), static_cast<MixerPanelBase*>(layers)})
    {
        // Mode 2 is the effects view, where the popup is in use. Setting the value is not enough:
        // the event after it tells the page, as in Pick.
        page->GetModeGroup()->SetValue(2);
        page->GetModeGroup()->NotifyListeners(CtrlEvent::eValueChanged);
        ASSERT_TRUE(Shown(page->GetEffectViewPopup()));
    }
    m_recorder.seen.clear();
    Pick(*pads->GetEffectViewPopup(), "40");
    // Title "40" is pad 39, and the row starts at 32, so it is item 7.
    EXPECT_EQ(pads->GetEffectViewPopup()->IntValue(), 7);
    EXPECT_EQ(ChainShown(*pads), Chain(Defines::kPadEffectChain, 0, 39, -1));
    EXPECT_EQ(Mark(*pads->GetPadStrip(39)), 'P');
    // Two strips are primary at once here. The choice marks its strip without clearing others;
    // clearing belongs to a change of selection, and none is posted.
    EXPECT_EQ(Mark(*pads->GetPadStrip(33)), 'P') << "the others keep their marks";
    Pick(*layers->GetEffectViewPopup(), "6");
    EXPECT_EQ(ChainShown(*layers), Chain(Defines::kLayerEffectChain, 0, 33, 5));
    EXPECT_EQ(Mark(*layers->GetLayerStrip(5)), 'P');
    // Gives any message time to arrive, so that the zero counts below mean something.
    Settle();
    EXPECT_EQ(Posted(MT::e_setPadSelections), 0u);
    EXPECT_EQ(Posted(MT::e_setLayerSelections), 0u);
    EXPECT_EQ(m_torva->GetPadSelections(0).anchor, 33);
}

// --- the layer page

TEST_F(PadLayerPageTest, LayerClicksPostTheLayerSelectionOfTheCurrentPadAndFollowIt)
{
    // Pad 9 becomes the current pad before the page is made; the clicks below must carry it as the
    // second index of their message.
    SelectPads(0, 9, 1ull << 9);
    LayerMixerPanel* page = MakeLayerPage();
    std::vector<int> ids = RowIds(*page);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(page->GetEffectViewPopup()->GetItemCount(), 8u);
    EXPECT_EQ(page->GetEffectViewPopup()->GetItemTitle(7).StdString(), "8");
    struct Row
    {
        int anchor;
        uint64_t mask;
        int clicked;
        int modifiers;
        int anchorAfter;
        uint64_t maskAfter;
        const char* marks;
    };
    // The same click rules as on the pad page, with masks small enough to read: 0x1E is layers 1
    // to 4, 0x78 is layers 3 to 6, and 0x82 is layers 1 and 7.
    const Row rows[] = {
        {0, 0x01, 3, 0, 3, 0x08, "---P----"},
        {2, 0x0C, 2, 0, 2, 0x04, "--P-----"},
        {1, 0x02, 4, CtrlEvent::kShift, 1, 0x1E, "-Psss---"},
        {6, 0x40, 3, CtrlEvent::kShift, 6, 0x78, "---sssP-"},
        {1, 0x02, 7, CtrlEvent::kCommand, 1, 0x82, "-P-----s"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "anchor " << row.anchor << " click " << row.clicked);
        SelectLayers(0, 9, row.anchor, row.mask);
        m_recorder.seen.clear();
        ClickStrip(*page->GetLayerStrip(row.clicked), row.modifiers);
        Settle();
        ASSERT_EQ(Posted(MT::e_setLayerSelections), 1u);
        EXPECT_EQ(m_recorder.Of(MT::e_setLayerSelections)[0].indices[0], 0);
        EXPECT_EQ(m_recorder.Of(MT::e_setLayerSelections)[0].indices[1], 9);
        EXPECT_EQ(m_torva->GetLayerSelections(0, 9).anchor, row.anchorAfter);
        EXPECT_EQ(m_torva->GetLayerSelections(0, 9).items, row.maskAfter);
        EXPECT_EQ(LayerMarks(), row.marks);
        EXPECT_EQ(ChainShown(*page), Chain(Defines::kLayerEffectChain, 0, 9, row.anchorAfter));
    }
    // Another current pad: its own layer selection, through the pad notice.
    SelectLayers(0, 12, 5, 0x30);
    // Pad 12's layers were selected while pad 9 was current. Mask 0x30 with anchor 5 appears once
    // pad 12 is selected.
    SelectPads(0, 12, 1ull << 12);
    EXPECT_EQ(LayerMarks(), "----sP--");
    EXPECT_EQ(ChainShown(*page), Chain(Defines::kLayerEffectChain, 0, 12, 5));
}

// --- messages

TEST_F(PadLayerPageTest, WhichNoticesRebuildOrRefreshEachPage)
{
    ShowPads(0);
    PadMixerPanel* pads = MakePadPage();
    LayerMixerPanel* layers = MakeLayerPage();
    layers->SetRect(0, 520, 1400, 300);
    // Engine 2 shows another bank; a change of engine moves only the marks.
    SelectPads(0, 4, 1ull << 4);
    SelectPads(1, 50, 1ull << 50 | 1ull << 2);
    Post(MT::e_updateNumVisiblePadsChanged, {1}, {SValue(3)});
    EXPECT_EQ(RowIds(*pads).front(), 0) << "the current engine's bank";
    SelectEngine(1);
    EXPECT_EQ(RowIds(*pads).front(), 0) << "the row stays";
    EXPECT_EQ(pads->GetPadStrip(50), nullptr);
    EXPECT_EQ(Mark(*pads->GetPadStrip(2)), 's') << "the marks are engine 2's";
    EXPECT_EQ(Mark(*pads->GetPadStrip(4)), '-');
    EXPECT_EQ(ChainShown(*pads), Chain(Defines::kPadEffectChain, 0, 4, -1)) << "unchanged: pad 51 has no strip";
    // The notice (or a new delegate) rebuilds it.
    PostToEditor(MT::e_updateNumVisiblePadsChanged, 1);
    // Engine 2's own setting, 3, takes effect now: its row starts at pad 48, so pad 50 gets a
    // strip and with it the mark and the chain.
    EXPECT_EQ(RowIds(*pads).front(), 48);
    EXPECT_EQ(Mark(*pads->GetPadStrip(50)), 'P');
    EXPECT_EQ(ChainShown(*pads), Chain(Defines::kPadEffectChain, 1, 50, -1));
    EXPECT_EQ(RowIds(*layers).size(), 8u) << "the layer page ignores it";
    EXPECT_EQ(ChainShown(*layers), Chain(Defines::kLayerEffectChain, 1, 50, 0));

    // A layer notice refreshes the layer page only; a pad notice the pad page's marks.
    SelectLayers(1, 50, 2, 0x06);
    EXPECT_EQ(LayerMarks(), "-sP-----");
    // The marks are wiped by hand on the strips while the model keeps its selection. A mark that
    // comes back after a notice proves that the page refreshed, and one that stays away proves
    // that it did not.
    pads->GetPadStrip(50)->SetSelected(false, false);
    layers->GetLayerStrip(2)->SetSelected(false, false);
    PostToEditor(MT::e_updateLayerSelectionChanged, 1);
    EXPECT_EQ(Mark(*pads->GetPadStrip(50)), '-');
    EXPECT_EQ(Mark(*layers->GetLayerStrip(2)), 'P');
    layers->GetLayerStrip(2)->SetSelected(false, false);
    PostToEditor(MT::e_updatePad, 1);
    EXPECT_EQ(Mark(*pads->GetPadStrip(50)), 'P');
    EXPECT_EQ(Mark(*layers->GetLayerStrip(2)), '-') << "the layer page only passes it on";
    PostToEditor(MT::e_updateLayer, 1);
    EXPECT_EQ(Mark(*layers->GetLayerStrip(2)), 'P');
}

// --- modes and learning

TEST_F(PadLayerPageTest, ModesFollowTheGroupAndTheMessagesForEachPageNumber)
{
    ShowPads(0);
    PadMixerPanel* pads = MakePadPage(1400, 300);
    LayerMixerPanel* layers = MakeLayerPage(1400, 300);
    layers->SetRect(0, 320, 1400, 300);
    // The send knobs sit in a common parent that is shown in the sends mode, so the state of that
    // parent tells whether a strip is in mode 1.
    auto sends = [](EditorMixerChannel* strip) { return Shown(strip->GetSendKnob(0)->GetParent()); };
    Drive().ClickOn(*pads->GetModeButton(1));
    EXPECT_TRUE(sends(pads->GetPadStrip(3)));
    EXPECT_FALSE(sends(layers->GetLayerStrip(3)));
    ShowPads(1);
    EXPECT_TRUE(sends(pads->GetPadStrip(20))) << "a strip made later takes the mode";
    struct Row
    {
        uint32_t type;
        int pageNumber;
        int padMode;
        int layerMode;
    };
    // The second column is the page addressed: 1 for the pad page, 2 for the layer page, and 0 for
    // neither. The modes carry over from row to row, so each row also checks that the other page
    // kept its mode: after sends for page 2 the pads stay at 0 while the layers go to 1.
    const Row rows[] = {{MT::e_switchToMixPanel, 1, 0, 0},    {MT::e_switchToSendsPanel, 2, 0, 1},
                        {MT::e_switchToEffectPanel, 1, 2, 1}, {MT::e_switchToMixPanel, 0, 2, 1},
                        {MT::e_switchToEffectPanel, 2, 2, 2}, {MT::e_switchToSendsPanel, 1, 1, 2}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.type << " page " << row.pageNumber);
        PostToEditor(row.type, row.pageNumber);
        EXPECT_EQ(pads->GetDisplayMode(), row.padMode);
        EXPECT_EQ(layers->GetDisplayMode(), row.layerMode);
        EXPECT_EQ(sends(pads->GetPadStrip(20)), row.padMode == 1);
        EXPECT_EQ(sends(layers->GetLayerStrip(6)), row.layerMode == 1);
    }
}

TEST_F(PadLayerPageTest, TheModeButtonsOfBothPagesLearnSaveAndReadBack)
{
    PadMixerPanel* pads = MakePadPage(1400, 300);
    LayerMixerPanel* layers = MakeLayerPage(1400, 300);
    layers->SetRect(0, 320, 1400, 300);
    BindingMap* map = m_torva->GetBindingMap();
    // Starts from an empty map, so that each controller used below finds exactly the one binding
    // learned here.
    map->RemoveAllBindings();
    struct Row
    {
        MixerPanelBase* page;
        int button;
        const char* path;
        const char* name;
        int pageNumber;
    };
    const Row rows[] = {{pads, 0, "Pad Mixer", "Mix", 1}, {pads, 2, "Pad Mixer", "Effects", 1},
                        {layers, 1, "Layer Mixer", "Sends", 2}, {layers, 2, "Layer Mixer", "Effects", 2}};
    // The rows take controllers 50 to 53 in turn. The second loop counts from 50 again, so both
    // must walk the rows in the same order.
    int controller = 50;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.path << " " << row.name);
        VCtrl::CtrlButton* button = row.page->GetModeButton(row.button);
        ASSERT_TRUE(Root().IsLearnable(button));
        Root().SetMIDILearnState(true);
        // In learn mode the click makes the button the learn target, and the next controller
        // message is bound to it.
        Drive().ClickOn(*button);
        ASSERT_EQ(Root().GetLearnTarget(), button);
        Settle();
        m_host.ClearEvents();
        // Status 0xB0 is a control change on the first MIDI channel, which is channel 0 in the
        // lookup below.
        m_host.AddMidiEvent(0, 0xB0, static_cast<unsigned char>(controller++), 1);
        m_host.SendEvents();
        // The binding has to be made before learn mode is switched off.
        Settle();
        Root().SetMIDILearnState(false);
    }
    const std::string file = (std::filesystem::path(std::getenv("HOME")) / "pagemixers.torvabinding").string();
    // The flag chooses the direction: false writes the map to the file and true reads it back. The
    // map is emptied in between, so the bindings found afterwards came from the file.
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(file.c_str()), false));
    map->RemoveAllBindings();
    ASSERT_TRUE(m_torva->SerializeBindingMap(SString(file.c_str()), true));
    controller = 50;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.path << " " << row.name);
        const BindingMap::BindingVector found = map->GetAllCCBindingsFor(0, controller++);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_STREQ(found[0]->GetPath().CString(), row.path);
        EXPECT_STREQ(found[0]->GetName().CString(), row.name);
        EXPECT_EQ(found[0]->GetBindingType(), Binding::kTrigger);
        EXPECT_TRUE(found[0]->IsEditorOnly());
        ASSERT_NE(found[0]->GetMessagePrototype(), nullptr);
        // The binding carries the page number that the switch messages use, 1 for pads and 2 for
        // layers. That keeps the "Effects" buttons of the two pages apart.
        EXPECT_EQ(found[0]->GetMessagePrototype()->GetMessageIndex(0), row.pageNumber);
    }
    map->RemoveAllBindings();
}

// --- pictures

TEST_F(PadLayerPageTest, GoldenPadMixerAndLayerMixer)
{
    ShowPads(0);
    // Gives every strip a different setting, from 0.4 on pad 0 to 0.85 on pad 15, so that strips
    // drawn in the wrong order would show. These numbers are part of the reference pictures, as
    // are the selections and the meter levels.
    for (int p = 0; p < 16; ++p)
        Post(MT::e_setPadParameter, {0, p}, {VValue(0.4f + 0.03f * p), VValue(0), VValue(0)});
    SelectPads(0, 5, 1ull << 5 | 1ull << 9);
    SelectLayers(0, 5, 2, 1ull << 2);
    PadMixerPanel* pads = MakePadPage(1400, 500);
    // Feeds the meters the same levels four times, the first channel rising from 0.2 on pad 0 to
    // 0.8 on pad 15. Changing the levels or the number of rounds can change the pictures.
    for (int tick = 0; tick < 4; ++tick)
        for (int p = 0; p < 16; ++p) pads->GetPadStrip(p)->GetMeter()->Update({0.2f + 0.04f * p, 0.15f + 0.04f * p});
    // Drawn at single and double scale, each against its own reference file.
    for (float scale : {1.0f, 2.0f})
    {
        VObjectRef<VCtrl::VImage> picture = DrawStrips(*pads, scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR, scale == 1.0f ? "pad-mixer.png" : "pad-mixer@2x.png"));
    }
    // Clears the place for the layer page, which is hosted at the same position. m_pads still
    // holds the page, and TearDown skips it because it has no parent.
    Root().RemoveChild(pads);
    const char* samples[] = {"Kick 01", "Kick 02", "Snare", "Rim", "Clap", "Hat Closed", "Hat Open", "Crash"};
    for (int l = 0; l < 8; ++l)
    {
        // The layer is built for engine 0, pad 5 and layer l, the same place that the message
        // below puts it in. Pad 5 was made current above, so these are the layers the page shows.
        VObjectRef<Layer> layer = VFoundation::MakeRef<Layer>(0u, 5u, static_cast<unsigned>(l), m_torva, nullptr);
        // The audio is made in memory under an invented path, so the picture needs no sample on
        // disk.
        layer->SetAudioFile(KitTest::MemoryAudioFile(1000, 44100.0f, (std::string("/memory/") + samples[l] + ".wav").c_str()), true);
        Post(MT::e_setLayer, {0, 5, l}, {VValue(layer.get())});
        Post(MT::e_setLayerParameter, {0, 5, l}, {VValue(0), VValue(0.35f + 0.07f * l), VValue(0)});
    }
    LayerMixerPanel* layers = MakeLayerPage(1024, 500);
    for (int tick = 0; tick < 4; ++tick)
        for (int l = 0; l < 8; ++l) layers->GetLayerStrip(l)->GetMeter()->Update({0.3f + 0.05f * l, 0.25f + 0.05f * l});
    for (float scale : {1.0f, 2.0f})
    {
        VObjectRef<VCtrl::VImage> picture = DrawStrips(*layers, scale);
        ASSERT_TRUE(picture);
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(*picture, TORVA_GOLDEN_DIR,
                                                      scale == 1.0f ? "layer-mixer.png" : "layer-mixer@2x.png"));
    }
}

} // namespace
} // namespace TorvaTest
