#pragma once
// A layer tile of the pad and layer page: the tile of PadSelectionButton.h
// for layer `id` of the current pad, with the layer menu on a right click
// ("Edit meta data" opens the loop metadata panel beside the tile). Editor
// thread.

#include "PadSelectionButton.h"

class MetaDataEditor;

class LayerSelectionButton : public SelectionTile
{
public:
    V_DECLARE_CLASS(LayerSelectionButton)

    static constexpr const char kSkinName[] = "LayerSelectionButton.skin";
    static constexpr const char kMetaDataItem[] = "Edit meta data";
    // The metadata panel's anchor edge and size as the page opens it.
    static constexpr int kMetaDataEdge = 1;
    static constexpr int kMetaDataDimension = 20;
    static const Kind kKind;

    explicit LayerSelectionButton(VFoundation::VClass* cls = nullptr);
    ~LayerSelectionButton() override;

    // The layer menu at `point` (tile coordinates); none while a focus
    // panel covers the point.
    void ShowLayerMenu(const VCtrl::TPoint<int>& point);
    // Opens the metadata panel for the layer's audio file.
    void EditMetaData();
    // Where the metadata panel of that size goes for this tile, in root
    // coordinates, and the anchor offset it is given.
    void PlaceMetaDataEditor(int width, int height, VCtrl::TRect<int>& rect, int& anchor) const;
    MetaDataEditor* GetMetaDataEditor() const { return m_metaDataEditor.get(); }

private:
    VFoundation::VObjectRef<MetaDataEditor> m_metaDataEditor;
};
