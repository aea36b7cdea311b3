/*
 * Places children in a grid of equally sized cells, moving along a row and then on to the next.
 * Changing the rect or the counts, or restoring them, ends in UpdateChildRects, which works out
 * one cell from the current size and moves it from child to child.
 */
#include "CtrlMatrix.h"

#include <algorithm>
#include <vector>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlMatrix, CtrlContainer)

namespace {

void SerializeCount(VFoundation::SerializationNode& node, const char* name, uint32_t& value,
                    VFoundation::ESerializationMode mode)
{
    const VFoundation::SString key(name);
    if (mode == VFoundation::ISerializable::kSerializeStore)
        node.SetAttribute(key, value, uint32_t{1});
    else
        value = node.HasAttributeNamed(key) ? node.GetAttribute<uint32_t>(key) : 1;
}

} // namespace

CtrlMatrix::~CtrlMatrix() = default;

void CtrlMatrix::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    CtrlContainer::Serialize(node, mode);
    SerializeCount(node, "intNumberOfRows", m_rows, mode);
    SerializeCount(node, "intNumberOfCols", m_columns, mode);
    // Runs once both counts are read, so no layout mixes a new row count with an old column count.
    if (mode == VFoundation::ISerializable::kSerializeRestore) UpdateChildRects();
}

void CtrlMatrix::SetRect(int x, int y, int width, int height)
{
    CtrlContainer::SetRect(x, y, width, height);
    UpdateChildRects();
}

void CtrlMatrix::SetNumberOfRows(unsigned rows)
{
    m_rows = rows;
    UpdateChildRects();
}

void CtrlMatrix::SetNumberOfColumns(unsigned columns)
{
    m_columns = columns;
    UpdateChildRects();
}

void CtrlMatrix::SetNumberOfRowsAndColumns(unsigned rows, unsigned columns)
{
    m_rows = rows;
    m_columns = columns;
    UpdateChildRects();
}

void CtrlMatrix::UpdateChildRects()
{
    // A zero count would divide by zero below.
    if (!CanUpdateChildRects() || m_rows == 0 || m_columns == 0) return;
    const auto [n, s, t, b, l, r, vertical, fromTop] = GetMetrics();
    const int rows = static_cast<int>(m_rows);
    const int columns = static_cast<int>(m_columns);
    const int w = Width();
    const int h = Height();

    // The division rounds down: a width of 200 with margins of 10, a spacing of 5 and 3 columns
    // gives 170 / 3 = 56, and 2 pixels stay free at the far side.
    TRect<int> cell(l, t, std::min(w, (w - l - r - (columns - 1) * s) / columns),
                    std::min(h, (h - t - b - (rows - 1) * s) / rows));
    // Otherwise rows build upwards from the bottom edge: with height 100, two rows and no margins
    // or spacing, they start at 50, then 0, and an extra row at -50.
    if (!fromTop) cell.y = h - b - cell.height;
    const int rowStep = fromTop ? cell.height + s : -(cell.height + s);
    // A child's SetRect may reach back into the tree: walk a copy.
    const ChildArray* children = GetChildCtrlArray();
    const std::vector<VObjectRef<Ctrl>> list(children->begin(), children->end());
    int column = 0;
    for (const VObjectRef<Ctrl>& c : list)
    {
        // An empty entry is counted but takes no cell of its own.
        if (!c) continue;
        c->SetRect(cell);
        if (++column < columns)
        {
            cell.x += cell.width + s;
            continue;
        }
        column = 0;
        cell.x = l;
        cell.y += rowStep;
    }
    Invalidate();
}

} // namespace VCtrl
