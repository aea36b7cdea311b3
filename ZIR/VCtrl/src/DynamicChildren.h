#pragma once
// Helpers of the panels that build their controls in code: children marked
// dynamic (left out when a tree is written), table rows appended with a
// cell host, and the set-up shared by the editing controls those rows host.
// Editor thread.

#include "ButtonRenderers.h"
#include "CtrlButton.h"
#include "CtrlCellHost.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"

#include <array>
#include <vector>

namespace VCtrl {

template <class T>
VObjectRef<T> MakeDynamicChild(const TRect<int>& rect, Ctrl* parent, const char* displayName = nullptr)
{
    VObjectRef<T> child = T::NewTyped();
    child->SetDynamicCtrl(true);
    child->Init(0, rect, parent, nullptr);
    if (displayName) child->SetDisplayName(VFoundation::SString(displayName));
    return child;
}

inline GraphicsRenderer* SharedCheckBoxRenderer()
{
    return static_cast<GraphicsRenderer*>(VFoundation::VClass::Singleton(CheckBoxButtonRenderer::TheClass()));
}

// A new, empty cell host after the column's last row (an empty column takes
// it as row 0).
inline CtrlCellHost& AppendCellHost(CtrlTableColumn& column)
{
    VObjectRef<CtrlCellHost> host = CtrlCellHost::NewTyped();
    host->SetDynamicCtrl(true);
    const unsigned rows = static_cast<unsigned>(column.ChildCtrlCount());
    column.InsertCell(rows > 0 ? rows - 1 : 0, VObjectRef<CtrlCell>(host));
    return *host;
}

// The "Attribute" and "Value" columns, 150 wide, at least 150, unbounded.
inline void AddAttributeColumns(CtrlTableView& table, VObjectRef<CtrlTableColumn>& keys,
                                VObjectRef<CtrlTableColumn>& values)
{
    keys = table.AddColumn(VFoundation::SString("Attribute"), 150, 150, CtrlTableColumn::kNoMaximumWidth);
    values = table.AddColumn(VFoundation::SString("Value"), 150, 150, CtrlTableColumn::kNoMaximumWidth);
    keys->SetDynamicCtrl(true);
    values->SetDynamicCtrl(true);
}

// Two-column rows of a key and a hosted editor, only their number changed:
// the surplus rows go from both columns, missing ones come as a left-aligned
// key cell with the text and an empty cell host.
inline void SetKeyValueRowCount(CtrlTableColumn& keys, CtrlTableColumn& values, unsigned count,
                                const VFoundation::SString& keyText)
{
    const unsigned rows = static_cast<unsigned>(values.ChildCtrlCount());
    if (rows > count)
    {
        std::vector<unsigned> surplus;
        for (unsigned row = count; row < rows; ++row) surplus.push_back(row);
        keys.RemoveCells(surplus);
        values.RemoveCells(surplus);
    }
    for (unsigned row = rows; row < count; ++row)
    {
        keys.AddCell(keyText)->SetStyleAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(0));
        AppendCellHost(values);
    }
}

// A borderless, transparent editor without shadow.
inline void SetUpCellEditor(Ctrl& control)
{
    control.SetStyleAttribute(CtrlStyle::colBorder, SColour(0, 0, 0, 0));
    control.SetStyleAttribute(CtrlStyle::colFill, SColour(0, 0, 0, 0));
    control.SetStyleAttribute(CtrlStyle::optDrawShadow, false);
}

// A 14 x 14 toggle drawn as a check box, kept in the middle of the cell.
inline VObjectRef<CtrlButton> HostCheckBox(CtrlCellHost& host, int id)
{
    VObjectRef<CtrlButton> box = CtrlButton::NewTyped();
    box->SetDynamicCtrl(true);
    box->Init(id, {68, 3, 14, 14}, nullptr, nullptr);
    box->SetIsMomentary(false);
    box->SetRenderer(SharedCheckBoxRenderer());
    box->SetStyleAttribute(CtrlStyle::colAltFill, SColour(0, 0, 0, 0));
    box->SetStyleAttribute(CtrlStyle::optDrawShadow, false);
    // Top, Left, Bottom, Right.
    host.SetHostedControl(box.get(), {{{Ctrl::Center, 0.0f}, {Ctrl::Center, 0.0f}, {Ctrl::FixedFar, 14.0f},
                                       {Ctrl::FixedFar, 14.0f}}});
    // Hosting fills the cell; the box keeps its own size in the middle.
    box->SetRect((host.Width() - 14) / 2, (host.Height() - 14) / 2, 14, 14);
    return box;
}

} // namespace VCtrl
