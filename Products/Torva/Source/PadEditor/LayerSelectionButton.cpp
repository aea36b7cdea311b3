/*
 * Gives a layer tile its right-click menu and opens the metadata panel beside it. A right click
 * runs ShowLayerMenu, which has MenuConstructor fill an option menu of the root and appends one
 * item that leads to EditMetaData. That method builds a fresh panel for the layer's audio file and
 * takes its rectangle and pointer offset from PlaceMetaDataEditor. The tile keeps a reference to
 * the last panel it opened and makes it disappear before opening the next and on destruction.
 */
#include "LayerSelectionButton.h"

#include "AudioFile.h"
#include "CtrlEvent.h"
#include "CtrlFocusPanel.h"
#include "CtrlOptionMenu.h"
#include "CtrlRoot.h"
#include "IEditorDelegate.h"
#include "Layer.h"
#include "MenuConstructor.h"
#include "MessageType.h"
#include "MetaDataEditor.h"

#include <algorithm>

V_IMPLEMENT_CLASS(LayerSelectionButton, VCtrl::CtrlPanel)

namespace MT = MessageType;
using VCtrl::CtrlEvent;
using VCtrl::TPoint;
using VCtrl::TRect;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// At most this many one-pixel moves up to keep the panel inside the root.
constexpr int kMaximumMoves = 99;
// Below the root's top when even the moves leave it above.
constexpr int kTopInset = 5;

} // namespace

const SelectionTile::Kind LayerSelectionButton::kKind = {true,
                                                         LayerSelectionButton::kSkinName,
                                                         "SampleName",
                                                         MT::e_setLayerMute,
                                                         MT::e_setLayerSolo,
                                                         MT::e_setLayerName,
                                                         "Changed layer name"};

LayerSelectionButton::LayerSelectionButton(VFoundation::VClass* cls) : SelectionTile(cls ? cls : TheClass(), kKind)
{
    SetListener(CtrlEvent::eMouseRButtonDown, [this](const CtrlEvent& event) { ShowLayerMenu(event.GetPoint()); });
}

LayerSelectionButton::~LayerSelectionButton()
{
    if (m_metaDataEditor) m_metaDataEditor->Disappear();
}

void LayerSelectionButton::ShowLayerMenu(const TPoint<int>& point)
{
    VCtrl::CtrlRoot* root = GetRoot();
    int engine = 0, pad = 0;
    if (!root || !Indices(engine, pad)) return;
    const TRect<int> at = AbsoluteRect();
    // An open popup over the point takes the click, not the tile.
    const TPoint<int> inRoot(at.x + point.x, at.y + point.y);
    if (dynamic_cast<VCtrl::CtrlFocusPanel*>(root->DrillDownToChildAtPoint(inRoot, CtrlEvent::eMouseRButtonDown)))
        return;
    VObjectRef<VCtrl::CtrlOptionMenu> menu = root->GetOptionMenu(true, true, true, VObjectRef<VCtrl::CtrlStyle>());
    if (!menu) return;
    MenuConstructor::ConstructLayerMenu(*menu, static_cast<unsigned>(engine), static_cast<unsigned>(pad),
                                        static_cast<unsigned>(StartLayer()), m_delegate);
    menu->AddDivider();
    const VObjectRef<Layer> layer = CurrentLayer();
    menu->AddItem(SString(kMetaDataItem), [this](const CtrlEvent&) { EditMetaData(); },
                  layer && layer->IsWaveformValid(), nullptr);
    menu->Appear(point, this, 0);
}

void LayerSelectionButton::PlaceMetaDataEditor(int width, int height, TRect<int>& rect, int& anchor) const
{
    // Puts the panel at the tile's right edge with the vertical centres aligned: a tile 40 high
    // and a panel 100 high give y = 40 - 20 - 50 = -30, so the panel spans -30 to 70 around 20.
    rect = TRect<int>(Width(), Height() - Height() / 2 - height / 2, width, height);
    // rect stays relative to the tile; adding top makes its y comparable with the root's absolute
    // edges.
    const int top = AbsoluteRect().y;
    const VCtrl::CtrlRoot* root = GetRoot();
    const int rootTop = root ? root->AbsoluteRect().y : 0;
    const int rootBottom = root ? rootTop + root->Height() : top + rect.Bottom();
    int moves = 0;
    // With top 500, rect.y -30, height 100 and rootBottom 550 the panel ends at 570, so 20 moves
    // bring rect.y to -50.
    while (top + rect.y + rect.height > rootBottom && moves < kMaximumMoves && top + rect.y > rootTop)
    {
        --rect.y;
        ++moves;
    }
    // Also catches a centred panel that starts above the root without a single move: rootTop 0,
    // top 10 and rect.y -30 give -5.
    if (top + rect.y < rootTop) rect.y = rootTop + kTopInset - top;
    // The pointer aims at the tile's centre wherever the panel ended up.
    anchor = Height() / 2 - rect.y;
}

void LayerSelectionButton::EditMetaData()
{
    // Looked up and checked again, because the layer may have changed while the menu was open.
    const VObjectRef<Layer> layer = CurrentLayer();
    if (!layer || !layer->IsWaveformValid()) return;
    VObjectRef<AudioFile> file = layer->GetAudioFile();
    if (!file) return;
    if (m_metaDataEditor) m_metaDataEditor->Disappear();
    m_metaDataEditor = MetaDataEditor::NewTyped();
    m_metaDataEditor->SetAudioFile(file);
    TRect<int> rect;
    int anchor = 0;
    PlaceMetaDataEditor(m_metaDataEditor->Width(), m_metaDataEditor->Height(), rect, anchor);
    m_metaDataEditor->Appear(rect, this, anchor, static_cast<VCtrl::Ctrl::AxisResizeEdge>(kMetaDataEdge),
                             kMetaDataDimension);
}
