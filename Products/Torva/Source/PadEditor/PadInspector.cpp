/*
 * Builds the pad editor's page from an XML skin and keeps its layer rows, link strip, layer editor
 * and split panel in step with the model behind the delegate. The constructor creates the
 * controls; SetDelegate then registers the message handlers and shows the stored state, and Detach
 * undoes the registration. A row click goes out through TableSelectionChanged, and the model's
 * answer comes back through HandleMessage and ShowLayerSelection, which moves the rows and the
 * strip without sending anything. Scope and split buttons share their handlers with learned
 * controllers, which arrive through FollowController. Controls looked up in the skin may be
 * absent, so their pointers are tested before use.
 */
#include "PadInspector.h"

#include "AnimationCurves.h"
#include "Binding.h"
#include "CtrlButton.h"
#include "CtrlCellHost.h"
#include "CtrlEvent.h"
#include "CtrlStyle.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "CtrlTableViewPanel.h"
#include "IEditorDelegate.h"
#include "ILearningController.h"
#include "LayerPanel.h"
#include "LayerSelectionButton.h"
#include "LayerTableCurveRenderer.h"
#include "LayerWaveDisplay.h"
#include "Message.h"
#include "MessageType.h"
#include "PadSelectionButton.h"
#include "PadState.h"
#include "Paths.h"
#include "RootControl.h"
#include "ToolTipProviders.h"
#include "VelocitySplitEditor.h"
#include "VelocitySplitPanel.h"
#include "VObjectWrapper.h"

#include <algorithm>

V_IMPLEMENT_CLASS(PadInspector, VCtrl::CtrlPanel)

namespace MT = MessageType;
using VCtrl::Ctrl;
using VCtrl::CtrlEvent;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::SValue;
using VFoundation::VObjectRef;
using VFoundation::VValue;

namespace {

using Message = VMessaging::TMessage<6, 3>;
using SelectionWrapper = VFoundation::VObjectWrapper<std::pair<int, unsigned long>>;

// The learnable buttons' bindings: control name, binding name, message.
struct ScopeBinding
{
    // The same strings that LoadSkin passes to Connect. GetBindingForControl compares them exactly
    // with the control's name, so a rename has to reach both places and the skin.
    const char* control;
    const char* name;
    // HandleMessage has a case for each of these types and hands value 0 of the message to
    // FollowController.
    uint32_t type;
};
constexpr ScopeBinding kBindings[] = {
    {"AllPads", "All Pads", MT::e_updateEditAllPads},
    {"AllLayers", "All Layers", MT::e_updateEditAllLayers},
    {"ShowSplits", "Show Splits", MT::e_updateShowSplits},
};

// Single bits, tested separately in OnModifiersChanged: 4 turns on All Pads, 8 turns on All
// Layers, and 12 turns on both.
constexpr int kOptionKey = 4;
constexpr int kCommandKey = 8;

// The strip's rectangle for a tile: over its right edge, a little taller.
TRect<int> StripRect(const TRect<int>& tile)
{
    // A tile at (10, 20) sized 100 by 30 gives (106, 16), 8 by 39. The strip straddles the right
    // edge at 110 with four pixels on either side, starts four above the tile and ends five below
    // it.
    return {tile.x + tile.width - 4, tile.y - 4, 8, tile.height + 9};
}

} // namespace

PadInspector::PadInspector() : CtrlPanel(TheClass())
{
    LoadSkin();
}

PadInspector::~PadInspector()
{
    // Detach sets this to null, so the block runs only when the page is destroyed while still
    // registered. It uses the port remembered by SetDelegate and does not ask the delegate for it.
    if (m_registeredWith)
    {
        m_registeredWith->UnregisterHandler(Message::TheClass(), this);
        for (const VObjectRef<LayerSelectionButton>& tile : m_layerTiles)
            if (tile) m_registeredWith->UnregisterHandler(Message::TheClass(), tile.get());
        if (m_padTile) m_registeredWith->UnregisterHandler(Message::TheClass(), m_padTile);
        if (m_splitPanel) m_registeredWith->UnregisterHandler(Message::TheClass(), m_splitPanel);
    }
}

// --- building

void PadInspector::LoadSkin()
{
    SString skin = Paths::GetResourcePath();
    // With no resource path the skin step is skipped, but the lookups below still run and the
    // strip is still created.
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kSkinName));
        InitializeSkinFromXMLDefinitionFileNamed(VFoundation::VString(skin), false, false, false, false);
    }
    Connect(&m_allLayersButton, SString("AllLayers"), [this](const CtrlEvent&) { ScopeButtonChanged(); },
            &VCtrl::SharedOnOffToolTip(), -1);
    Connect(&m_allPadsButton, SString("AllPads"), [this](const CtrlEvent&) { ScopeButtonChanged(); },
            &VCtrl::SharedOnOffToolTip(), -1);
    if (Connect(&m_padTile, SString("PadSelButton"), -1, nullptr)) m_padTile->SetID(0);
    // This panel's ID is the layer being edited: TableSelectionChanged and HandleMessage set it to
    // the selection's anchor. It starts at 0, the row also used when no anchor is stored.
    if (Connect(&m_layerPanel, SString("LayerPanel"), -1, nullptr)) m_layerPanel->SetID(0);
    if (Connect(&m_splitPanel, SString("VelocitySplitPanel"), -1, nullptr))
    {
        // Hidden and disabled is the same state that sliding out leaves behind. ShowSplitsChanged
        // reads the visibility to tell whether the panel is already in.
        m_splitPanel->SetVisible(false);
        m_splitPanel->SetUserEnableState(false);
    }
    if (Connect(&m_layerTable, SString("LayerTable"), -1, nullptr)) BuildLayerTable();
    Connect(&m_showSplitsButton, SString("ShowSplits"), [this](const CtrlEvent&) { ShowSplitsChanged(); },
            &VCtrl::SharedOnOffToolTip(), -1);

    m_linkStrip = VCtrl::CtrlPanel::NewTyped();
    m_linkStrip->SetRenderer(static_cast<LayerTableCurveRenderer*>(
        VFoundation::VClass::Singleton(LayerTableCurveRenderer::TheClass())));
    if (const VObjectRef<VCtrl::CtrlStyle> style = VCtrl::CtrlStyle::FindStyleWithName(SString(kLinkStyleName)))
        m_linkStrip->SetStyle(style);
    m_linkStrip->SetStyleAttribute(VCtrl::CtrlStyle::enumDisabledDrawMode, 0);
    // A placeholder size and position; PlaceLinkStrip gives the strip its real rectangle once
    // SetDelegate runs.
    m_linkStrip->Init(0, TRect<int>(0, 0, 10, 20), this);
    // Drawn over the table, taking no mouse input.
    m_linkStrip->SetEnabled(false);
    m_linkStrip->SetZOrder(1000);
    // Sorting comes after the strip has its z-order, so that the new value counts.
    SortChildrenByZOrder(false);
}

void PadInspector::BuildLayerTable()
{
    // A selection is a set of rows plus one anchor row. Columns stay unselectable because the
    // table has a single column and only its rows carry meaning.
    m_layerTable->SetAllowsMultiRowSelection(true);
    m_layerTable->SetAllowsRowSelection(true);
    m_layerTable->SetAllowsColumnSelection(false);
    m_layerTable->SetAllowsMultiColumnSelection(false);
    // The tiles name themselves: no header, not even an empty one.
    m_layerTable->RemoveHeader();
    const int width = m_layerTable->Width();
    const VObjectRef<VCtrl::CtrlTableColumn> column =
        m_layerTable->AddColumn(SString("Layer"), width, static_cast<unsigned>(width), static_cast<unsigned>(width));
    if (!column) return;
    const VObjectRef<VCtrl::CtrlStyle> invisible = VCtrl::CtrlStyle::GetInvisibleStyle();
    column->SetStyle(invisible);
    // Layout is held off while the cells are added and sized by hand, then done once after the
    // loop.
    column->PreventChildRectsBeingUpdated(true);
    // Integer division leaves any remainder unused at the bottom: with eight layers, a height of
    // 330 gives rows of 41 and two spare pixels. The minimum of 1 keeps a very low table from
    // getting rows of zero height.
    const int rowHeight = std::max(m_layerTable->Height() / kNumberOfLayers, 1);
    column->SetChildDimension(static_cast<unsigned>(rowHeight));
    for (int layer = 0; layer < kNumberOfLayers; ++layer)
    {
        auto tile = LayerSelectionButton::NewTyped();
        auto cell = VFoundation::MakeRef<VCtrl::CtrlCellHost>(invisible, nullptr);
        column->AddChild(cell.get());
        // Its full size before it takes the tile: a hosted control keeps
        // the size its cell had.
        cell->SetRect(0, rowHeight * layer, width, rowHeight);
        cell->SetHostedControl(tile.get());
        // The resize listener multiplies the row height by this ID to place the cell, so it has to
        // equal the row index.
        cell->SetID(layer);
        tile->SetID(layer);
        // Index, tile ID and cell ID are all the layer number; GetLayerTile relies on that.
        m_layerTiles[static_cast<size_t>(layer)] = tile;
    }
    column->PreventChildRectsBeingUpdated(false);
    column->UpdateChildRects();
    m_layerTable->UpdateLayout();
    // Selection changes made by ShowRows arrive here as well as the user's clicks, which is why
    // TableSelectionChanged checks m_showingRows first.
    if (VCtrl::CtrlTableViewPanel* panel = m_layerTable->GetTableViewPanel())
        panel->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent&) { TableSelectionChanged(); });
    // The eight rows share the table's height at every page size, and the
    // strip follows its row.
    m_layerTable->SetListener(CtrlEvent::eRectChanged, [this](const CtrlEvent&) {
        const VObjectRef<VCtrl::CtrlTableColumn> rows = m_layerTable->GetColumnAt(0);
        if (!rows) return;
        const int height = std::max(m_layerTable->Height() / kNumberOfLayers, 1);
        const int width = m_layerTable->Width();
        rows->PreventChildRectsBeingUpdated(true);
        rows->SetChildDimension(static_cast<unsigned>(height));
        // Rows are placed by ID, not by their order among the children: at a table height of 400
        // each row is 50 high and cell 3 starts at 150.
        for (const VObjectRef<Ctrl>& cell : rows->Children())
            if (cell) cell->SetRect(0, height * cell->ID(), width, height);
        rows->PreventChildRectsBeingUpdated(false);
        rows->UpdateChildRects();
        m_layerTable->UpdateLayout();
        // The strip marks the model's anchor, as the echo placed it.
        int engine = 0, pad = 0;
        int anchor = 0;
        // Without a delegate, or with a stored anchor outside the layers, the strip stays at row
        // 0.
        if (Indices(engine, pad))
        {
            const int stored = m_delegate->GetLayerSelections(engine, pad).anchor;
            if (stored >= 0 && stored < kNumberOfLayers) anchor = stored;
        }
        PlaceLinkStrip(anchor);
    });
}

// Returns null for an index outside the layers, which PlaceLinkStrip takes as a reason to leave
// the strip where it is.
LayerSelectionButton* PadInspector::GetLayerTile(int layer) const
{
    return layer >= 0 && layer < kNumberOfLayers ? m_layerTiles[static_cast<size_t>(layer)].get() : nullptr;
}

Ctrl* PadInspector::GetLayerWaveDisplay() const
{
    return m_layerPanel ? static_cast<Ctrl*>(m_layerPanel->GetWaveDisplay()) : nullptr;
}

// --- the delegate

void PadInspector::SetDelegate(IEditorDelegate* delegate)
{
    // The base class goes first because ShowLayerSelection and the check further down read
    // m_delegate.
    EditorDelegateUser::SetDelegate(delegate);
    IEditorDelegate::Port* port = delegate ? delegate->GetMessagePort() : nullptr;
    // Accepts a null port or handler, so it can be called for controls the skin did not supply and
    // for a null delegate.
    const auto handle = [port](VMessaging::IMessageHandler* handler) {
        if (port && handler) port->RegisterHandler(Message::TheClass(), handler, port->EditorHandlers());
    };
    // Remembered so that Detach and the destructor unregister from the very port used here.
    m_registeredWith = port;
    handle(this);
    handle(m_padTile);
    if (m_layerPanel) m_layerPanel->SetDelegate(delegate);
    if (m_padTile)
    {
        m_padTile->SetDelegate(delegate);
        m_padTile->Update();
    }
    for (const VObjectRef<LayerSelectionButton>& tile : m_layerTiles)
    {
        if (!tile) continue;
        tile->SetDelegate(delegate);
        handle(tile.get());
        tile->Update();
    }
    if (m_splitPanel)
    {
        m_splitPanel->SetDelegate(delegate);
        handle(m_splitPanel);
    }
    // The pad's stored selection, row 0 while it has none: shown, not sent,
    // so opening the editor changes nothing in the kit.
    if (m_delegate)
        ShowLayerSelection();
    else
        PlaceLinkStrip(0);
    // These are the three controls listed in kBindings, and Detach removes the same three.
    if (ILearningController* learning = delegate ? delegate->GetLearningController() : nullptr)
        for (Ctrl* control : {static_cast<Ctrl*>(m_allPadsButton), static_cast<Ctrl*>(m_allLayersButton),
                              static_cast<Ctrl*>(m_showSplitsButton)})
            if (control) learning->AddLearnableControl(control, this, false);
    Invalidate();
}

// Undoes SetDelegate's registrations. It must run while m_delegate is still usable, because the
// learning controller is fetched through it. Clearing m_registeredWith at the end keeps a second
// call, or the destructor, from unregistering the handlers again.
void PadInspector::Detach()
{
    ILearningController* learning = m_delegate ? m_delegate->GetLearningController() : nullptr;
    if (learning)
        for (Ctrl* control : {static_cast<Ctrl*>(m_allPadsButton), static_cast<Ctrl*>(m_allLayersButton),
                              static_cast<Ctrl*>(m_showSplitsButton)})
            if (control) learning->RemoveLearnableControl(control, false);
    if (m_layerPanel) m_layerPanel->RemoveLearnableControls();
    if (m_splitPanel) m_splitPanel->RemoveLearnableControls();
    if (m_padTile) m_padTile->Detach();
    for (const VObjectRef<LayerSelectionButton>& tile : m_layerTiles)
        if (tile) tile->Detach();
    if (m_registeredWith)
    {
        m_registeredWith->UnregisterHandler(Message::TheClass(), this);
        for (const VObjectRef<LayerSelectionButton>& tile : m_layerTiles)
            if (tile) m_registeredWith->UnregisterHandler(Message::TheClass(), tile.get());
        if (m_padTile) m_registeredWith->UnregisterHandler(Message::TheClass(), m_padTile);
        if (m_splitPanel) m_registeredWith->UnregisterHandler(Message::TheClass(), m_splitPanel);
        m_registeredWith = nullptr;
    }
}

// On false both arguments are left untouched, so callers set them to 0 beforehand.
bool PadInspector::Indices(int& engine, int& pad) const
{
    if (!m_delegate) return false;
    engine = m_delegate->GetCurrentEngineIndex();
    pad = m_delegate->GetCurrentPadOfCurrentEngineIndex();
    return true;
}

// A page without a root, or under a root of another type, counts as not learning.
bool PadInspector::IsLearning() const
{
    const auto* root = dynamic_cast<const RootControl*>(GetRoot());
    return root && root->GetMIDILearnState();
}

// --- the layer selection

void PadInspector::ShowRows(int anchor, unsigned long mask)
{
    VCtrl::CtrlTableViewPanel* panel = m_layerTable ? m_layerTable->GetTableViewPanel() : nullptr;
    if (!panel) return;
    // The table's own calls announce each step; what the model already
    // holds is not sent back.
    m_showingRows = true;
    // Starts from an empty selection because rows are toggled, not set. The anchor goes first and
    // the loop skips it, since a second toggle would deselect it. With anchor 2 and mask 44 (bits
    // 2, 3 and 5), the order is row 2, then 3, then 5.
    panel->ClearRowSelection();
    if (mask & (1ul << anchor)) panel->ToggleRowSelection(static_cast<unsigned>(anchor));
    for (int row = 0; row < kNumberOfLayers; ++row)
        if (row != anchor && (mask & (1ul << row))) panel->ToggleRowSelection(static_cast<unsigned>(row));
    m_showingRows = false;
}

void PadInspector::TableSelectionChanged()
{
    if (m_showingRows) return;
    VCtrl::CtrlTableViewPanel* panel = m_layerTable ? m_layerTable->GetTableViewPanel() : nullptr;
    int engine = 0, pad = 0;
    if (!panel || !Indices(engine, pad)) return;
    const VCtrl::MultiSelection& rows = panel->GetRowSelections();
    // An anchor of -1 goes out as layer 0, so the message carries a valid row.
    const int anchor = std::clamp(rows.GetAnchor(), 0, kNumberOfLayers - 1);
    // Bit n stands for row n: rows 0 and 2 give 5. An empty mask is sent as it is, and
    // ShowLayerSelection shows the anchor's row for it.
    const unsigned long mask = rows.GetSelectedItems();
    if (IEditorDelegate::Port* port = m_delegate->GetMessagePort())
    {
        // Anchor and mask travel together in one object value, so the receiver never sees one
        // without the other.
        auto wrapper = SelectionWrapper::NewTyped();
        wrapper->value = {anchor, mask};
        port->PostMessageToSynth(MT::e_setLayerSelections, {engine, pad, -1, -1, -1, -1}, {VValue(wrapper.get())});
    }
    // The editor follows at once; the table and the strip follow the echo.
    if (m_layerPanel && m_layerPanel->ID() != anchor) m_layerPanel->SetID(anchor);
}

void PadInspector::ShowLayerSelection()
{
    int engine = 0, pad = 0;
    if (!Indices(engine, pad)) return;
    const SelectionPair selection = m_delegate->GetLayerSelections(engine, pad);
    // A stored anchor outside the layers shows at layer 0; a pad that never
    // had a selection shows the anchor's row, the layer its editor shows.
    const int anchor = selection.anchor >= 0 && selection.anchor < kNumberOfLayers ? selection.anchor : 0;
    // With anchor 3 and no stored items the mask becomes 8, which is row 3 alone. The substitute
    // is only displayed, not posted.
    const unsigned long mask = selection.items != 0 ? static_cast<unsigned long>(selection.items) : 1ul << anchor;
    ShowRows(anchor, mask);
    PlaceLinkStrip(anchor);
}

// Returns true only when the strip's rectangle changed; a missing strip or tile gives false.
bool PadInspector::PlaceLinkStrip(int layer)
{
    LayerSelectionButton* tile = GetLayerTile(layer);
    if (!m_linkStrip || !tile) return false;
    // The tile is nested inside a cell, column and table, so its own rectangle is not in page
    // coordinates. Subtracting absolute offsets converts it: a tile at (320, 250) on a page at
    // (100, 50) lies at (220, 200).
    const VCtrl::TPoint<int> tileAt = tile->AbsoluteOffset();
    const VCtrl::TPoint<int> pageAt = AbsoluteOffset();
    const TRect<int> inPage(tileAt.x - pageAt.x, tileAt.y - pageAt.y, tile->Width(), tile->Height());
    // Taken before SetRect, because both the area left behind and the new one need repainting.
    const TRect<int> old = m_linkStrip->GetRect();
    const TRect<int> next = StripRect(inPage);
    m_linkStrip->SetRect(next);
    // Its place relative to the page's bottom; the rows' refit on a resize
    // places it again.
    m_linkStrip->SetAxisResizeModes({{Ctrl::FixedFar, static_cast<float>(Height() - next.y)},
                                     {Ctrl::FixedNear, static_cast<float>(next.x)},
                                     {Ctrl::None, 0.0f},
                                     {Ctrl::None, 0.0f}});
    if (old == next) return false;
    Invalidate(old, this);
    Invalidate(next, this);
    return true;
}

// --- scope and splits

void PadInspector::ScopeButtonChanged()
{
    if (!m_delegate) return;
    // Both states are read and posted together whichever button changed, so one handler serves
    // both. A missing button counts as off.
    const bool layers = m_allLayersButton && m_allLayersButton->BoolValue();
    const bool pads = m_allPadsButton && m_allPadsButton->BoolValue();
    if (IEditorDelegate::Port* port = m_delegate->GetMessagePort())
        port->PostAllocatableMessageToSynth(MT::e_setModifiers, {-1, -1, -1, -1, -1, -1},
                                            {SValue(layers), SValue(pads), SValue(false)}, Message::TheClass());
}

// The keys dictate both buttons: a value of 0 turns both off, even one switched on by a click.
// Returns whether either button changed. Going from 0 to 4 returns true; a repeated 4 returns
// false, though the state is posted again.
bool PadInspector::OnModifiersChanged(int modifiers)
{
    const bool padsBefore = m_allPadsButton && m_allPadsButton->BoolValue();
    const bool layersBefore = m_allLayersButton && m_allLayersButton->BoolValue();
    if (m_allPadsButton) m_allPadsButton->SetValue((modifiers & kOptionKey) != 0);
    if (m_allLayersButton) m_allLayersButton->SetValue((modifiers & kCommandKey) != 0);
    ScopeButtonChanged();
    const bool padsChanged = m_allPadsButton && m_allPadsButton->BoolValue() != padsBefore;
    if (padsChanged) return true;
    return m_allLayersButton && m_allLayersButton->BoolValue() != layersBefore;
}

// Slides the split panel over the layer panel's place, or back out to the right, according to the
// button's value. Clicks and controller messages both end up here.
void PadInspector::ShowSplitsChanged()
{
    if (!m_showSplitsButton || !m_splitPanel || !m_layerPanel) return;
    const TRect<int> editor = m_layerPanel->GetRect();
    // One editor width to the right: an editor at x 300 and 400 wide puts the parked panel at x
    // 700.
    const TRect<int> aside(editor.x + editor.width, editor.y, editor.width, editor.height);
    const auto slide = [this](const TRect<int>& target, float ms, std::function<void()> end) {
        // Without a root no animation runs, and so no end step either.
        if (!GetRoot())
        {
            m_splitPanel->SetRect(target);
            end();
            return;
        }
        m_splitPanel->SetRectAnimated(target, ms, &VCtrl::AnimationCurves::Exponential,
                                      [end](const VCtrl::Animation*) { end(); });
    };
    if (m_showSplitsButton->BoolValue())
    {
        // A repeated "on" stops here, so the slide does not start over from the side.
        if (m_splitPanel->IsVisible()) return;
        m_splitPanel->SetRect(aside);
        m_splitPanel->SetVisible(true);
        m_splitPanel->SetUserEnableState(true);
        // Disabled for the length of the slide. HandleMessage also reads this as the sign to
        // ignore show-splits messages, so every path through the end step has to enable the button
        // again.
        m_showSplitsButton->SetUserEnableState(false);
        VCtrl::CtrlButton* button = m_showSplitsButton;
        LayerPanel* layerPanel = m_layerPanel;
        // The layer panel is hidden only at the end, since it stays partly in view while the split
        // panel moves across it.
        slide(editor, kSlideInMs, [button, layerPanel] {
            button->SetUserEnableState(true);
            layerPanel->SetVisible(false);
        });
        return;
    }
    m_showSplitsButton->SetUserEnableState(false);
    // Made visible before the slide begins, so that there is something to see as the split panel
    // uncovers it.
    m_layerPanel->SetVisible(true);
    VCtrl::CtrlButton* button = m_showSplitsButton;
    VelocitySplitPanel* split = m_splitPanel;
    // Hiding waits for the end of the slide. It also lets the next "on" pass the visibility check
    // above.
    slide(aside, kSlideOutMs, [button, split] {
        split->SetVisible(false);
        split->SetUserEnableState(false);
        button->SetUserEnableState(true);
    });
}

void PadInspector::FollowController(VCtrl::CtrlButton* button, float value)
{
    if (!button) return;
    // The controller's range is split at the middle: 0.5 is on, 0.49 is off.
    button->SetValue(value >= 0.5f);
    // Runs the same handler as a click on that button would.
    if (button == m_showSplitsButton)
        ShowSplitsChanged();
    else
        ScopeButtonChanged();
}

// --- messages and learning

void PadInspector::HandleMessage(VMessaging::Message* message)
{
    if (!message) return;
    switch (message->GetMessageType())
    {
    // Only the rows and the strip follow here; the layer panel was already moved in
    // TableSelectionChanged when the change came from the table.
    case MT::e_updateLayerSelectionChanged: ShowLayerSelection(); break;
    case MT::e_updateAll:
    case MT::e_updateEngineSelectionChanged:
    case MT::e_updatePadSelectionChanged:
    {
        // Another pad has a selection of its own: the table, the strip and
        // the editor show that one, not the last pad's.
        ShowLayerSelection();
        int engine = 0, pad = 0;
        if (!m_layerPanel || !Indices(engine, pad)) break;
        const int anchor = std::clamp(m_delegate->GetLayerSelections(engine, pad).anchor, 0, kNumberOfLayers - 1);
        if (m_layerPanel->ID() != anchor) m_layerPanel->SetID(anchor);
        break;
    }
    // A message that arrives at the wrong moment is dropped, not kept for later.
    case MT::e_updateShowSplits:
        // Not during a slide, nor while a controller is being learned.
        if (!m_showSplitsButton || !m_showSplitsButton->IsEnabled() || IsLearning()) break;
        FollowController(m_showSplitsButton, message->GetMessageValue(0).ValueAsFloat());
        break;
    // Value 0 is where the binding from GetBindingForControl puts the controller's value.
    case MT::e_updateEditAllPads: FollowController(m_allPadsButton, message->GetMessageValue(0).ValueAsFloat()); break;
    case MT::e_updateEditAllLayers:
        FollowController(m_allLayersButton, message->GetMessageValue(0).ValueAsFloat());
        break;
    default: break;
    }
}

// Fills in defaults for any control first, then overrides them when the name is in kBindings. A
// null control or an unlisted name keeps the engine and pad path and gets no message type here.
void PadInspector::GetBindingForControl(Ctrl* control, VObjectRef<Binding>& binding)
{
    binding.reset();
    binding = Binding::NewTyped();
    int engine = 0, pad = 0;
    // The result is not needed: without a delegate both indices stay 0 and the path reads "Engine
    // 1 | Pad 1". Indices count from 0, the displayed numbers from 1.
    Indices(engine, pad);
    binding->SetPath(SString::WithFormat<64>("Engine %d | Pad %d", engine + 1, pad + 1).CString());
    binding->SetMin(0.0f);
    binding->SetMax(1.0f);
    binding->SetBindingType(Binding::kContinuous);
    binding->SetStuffer(&Binding::StuffToValue0);
    binding->SetGetter(&Binding::GetValueFromValue0);
    // Kept in a local reference so that the matching row's message type can be set on it below.
    VObjectRef<VMessaging::Message> prototype = VFoundation::VObjectRefCast<VMessaging::Message>(Message::NewTyped());
    binding->SetMessagePrototype(prototype);
    if (!control) return;
    for (const ScopeBinding& row : kBindings)
        if (control->GetName().StdString() == row.control)
        {
            // The three listed buttons are not tied to one pad, so this replaces the engine and
            // pad path set above.
            binding->SetPath("Global");
            binding->SetName(row.name);
            binding->SetEditorOnly(true);
            prototype->SetMessageType(row.type);
            return;
        }
}
