#pragma once
// The attribute table of a style subclass as rows in index order: key, type
// and default, so GetAttributeInformation is one lookup.

#include "CtrlStyle.h"

#include <cstddef>

namespace VCtrl {

struct CtrlStyleRow
{
    const char* key;
    CtrlStyleAttribute::ECtrlStyleAttributeType type;
    float number; // ints, reals and bools
    SColour (*colour)(); // colours
};

// The row's key, type and default for an index from first on; null past the rows.
inline const char* LookUpStyleRow(const CtrlStyleRow* rows, size_t count, unsigned first, unsigned index,
                                  CtrlStyle::Type* type, CtrlStyleAttribute* defaultValue)
{
    if (index < first || index - first >= count) return nullptr;
    const CtrlStyleRow& row = rows[index - first];
    if (type) *type = row.type;
    if (defaultValue)
    {
        switch (row.type)
        {
        case CtrlStyleAttribute::kInt: defaultValue->SetAttribute(static_cast<int>(row.number)); break;
        case CtrlStyleAttribute::kBool: defaultValue->SetAttribute(row.number != 0.0f); break;
        case CtrlStyleAttribute::kColour: defaultValue->SetAttribute(row.colour()); break;
        default: defaultValue->SetAttribute(row.number); break;
        }
    }
    return row.key;
}

} // namespace VCtrl
