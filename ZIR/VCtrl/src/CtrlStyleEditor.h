#pragma once
// A developer panel listing every attribute of one style with a control to
// edit it by type. Edits go into the live style object at once, so every
// control that draws with it (directly or through its parents) changes on
// its next redraw; nothing is written to a file. Built in code. Editor
// thread.

#include "CtrlPanel.h"

#include <vector>

namespace VCtrl {

class CtrlButton;
class CtrlCellHost;
class CtrlColourPicker;
class CtrlFontPicker;
class CtrlTableColumn;
class CtrlTableView;

class CtrlStyleEditor : public CtrlPanel
{
public:
    V_DECLARE_CLASS(CtrlStyleEditor)

    explicit CtrlStyleEditor(VClass* cls = nullptr) : CtrlStyleEditor(VObjectRef<CtrlStyle>(), cls) {}
    CtrlStyleEditor(const VObjectRef<CtrlStyle>& style, VClass* cls);
    ~CtrlStyleEditor() override;

    // Shows the style (an empty reference shows nothing), reusing the rows.
    void EditThisStyle(const VObjectRef<CtrlStyle>& style);

    const VObjectRef<CtrlStyle>& GetEditedStyle() const { return m_editedStyle; }
    CtrlTableView& GetAttributeTable() const { return *m_attributeTable; }
    // The row's value cell, or null past the rows.
    CtrlCellHost* GetValueCell(unsigned row) const;
    unsigned GetRowCount() const;
    // Null until the first colour or font edit.
    CtrlColourPicker* GetColourPicker() const { return m_editorColourPicker.get(); }
    CtrlFontPicker* GetFontPicker() const { return m_editorFontPicker.get(); }

    // What the number rows show and read, the same in every locale.
    static VFoundation::SString RealText(float value);
    static float ReadReal(const VFoundation::SString& text);

private:
    // The hosted control of the row for the attribute, made or reused.
    void RefreshRow(unsigned row, unsigned index);
    void TakeEdit(Ctrl& control, CtrlStyleAttribute::ECtrlStyleAttributeType type);
    void EditColour(CtrlButton& button);
    void EditFont(CtrlButton& button);
    void EditImage(CtrlButton& button);
    // Where a picker of the size opens beside the button, kept inside the root.
    TRect<int> PickerRect(const CtrlButton& button, const TSize<int>& size) const;
    void Redraw();

    VObjectRef<CtrlTableView> m_attributeTable;
    VObjectRef<CtrlTableColumn> m_attributeColumn;
    VObjectRef<CtrlTableColumn> m_valueColumn;
    VObjectRef<CtrlColourPicker> m_editorColourPicker;
    VObjectRef<CtrlFontPicker> m_editorFontPicker;
    VObjectRef<CtrlStyle> m_editedStyle;
};

} // namespace VCtrl
