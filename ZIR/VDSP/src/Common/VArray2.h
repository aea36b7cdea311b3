/*
 * Keeps all elements in a single vector, with the column count as the stride between rows, so a
 * row can be walked through a plain pointer. Indices are not checked; callers stay within Rows and
 * Columns.
 */
#pragma once
// A small two-dimensional array, row after row in one block.

#include <cstddef>
#include <vector>

namespace VDSP {

template <class T>
class VArray2
{
public:
    VArray2() = default;
    VArray2(int rows, int columns, const T& value = T()) { Resize(rows, columns, value); }

    // Set-up only: allocates.
    void Resize(int rows, int columns, const T& value = T())
    {
        // Negative counts become 0 before the casts to size_t, which would otherwise turn them
        // into huge sizes.
        m_rows = rows > 0 ? rows : 0;
        m_columns = columns > 0 ? columns : 0;
        // Overwrites every element, so old contents are lost, and pointers from Row or Data must
        // be fetched again.
        m_data.assign(static_cast<size_t>(m_rows) * static_cast<size_t>(m_columns), value);
    }
    void Fill(const T& value) { m_data.assign(m_data.size(), value); }

    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    bool IsEmpty() const { return m_data.empty(); }

    T& operator()(int row, int column) { return m_data[Index(row, column)]; }
    const T& operator()(int row, int column) const { return m_data[Index(row, column)]; }
    T* Row(int row) { return m_data.data() + static_cast<size_t>(row) * static_cast<size_t>(m_columns); }
    const T* Row(int row) const { return m_data.data() + static_cast<size_t>(row) * static_cast<size_t>(m_columns); }
    T* Data() { return m_data.data(); }
    const T* Data() const { return m_data.data(); }

private:
    size_t Index(int row, int column) const
    {
        // With 3 columns, row 2 and column 1 give 2 * 3 + 1 = 7.
        return static_cast<size_t>(row) * static_cast<size_t>(m_columns) + static_cast<size_t>(column);
    }

    int m_rows = 0;
    int m_columns = 0;
    std::vector<T> m_data;
};

} // namespace VDSP
