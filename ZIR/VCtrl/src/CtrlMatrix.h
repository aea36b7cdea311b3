#pragma once
// A grid of equal cells, rows by columns, filled in reading order; children
// beyond the last cell run on in further rows below. Lays out again whenever
// its own rect changes. Editor thread.

#include "CtrlContainer.h"

#include <cstdint>

namespace VCtrl {

class CtrlMatrix : public CtrlContainer
{
public:
    V_DECLARE_CLASS(CtrlMatrix)

    explicit CtrlMatrix(VClass* cls = nullptr) : CtrlMatrix(VObjectRef<CtrlStyle>(), cls) {}
    CtrlMatrix(const VObjectRef<CtrlStyle>& style, VClass* cls) : CtrlContainer(style, cls ? cls : TheClass()) {}
    ~CtrlMatrix() override;

    // The container's keys, then "intNumberOfRows" and "intNumberOfCols"
    // (1 when absent, dropped at 1); after reading, a layout.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    using CtrlContainer::SetRect;
    void SetRect(int x, int y, int width, int height) override;
    // With 0 rows or columns nothing moves.
    void UpdateChildRects() override;

    void SetNumberOfRows(unsigned rows);
    void SetNumberOfColumns(unsigned columns);
    void SetNumberOfRowsAndColumns(unsigned rows, unsigned columns);
    unsigned GetNumberOfRows() const { return m_rows; }
    unsigned GetNumberOfColumns() const { return m_columns; }

private:
    uint32_t m_rows = 1;
    uint32_t m_columns = 1;
};

} // namespace VCtrl
