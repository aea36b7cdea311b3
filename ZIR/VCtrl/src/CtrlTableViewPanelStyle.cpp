/*
 * Describes the attributes a table panel's style adds to the base style: key, type and default
 * value for each index. Indexes outside the added range go to the base class, so the two sets form
 * one numbering.
 */
#include "CtrlTableViewPanelStyle.h"

#include "VColour.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlTableViewPanelStyle, CtrlStyle)

CtrlTableViewPanelStyle::CtrlTableViewPanelStyle(VFoundation::VClass* cls) : CtrlStyle(cls ? cls : TheClass()) {}

const char* CtrlTableViewPanelStyle::GetAttributeInformation(unsigned index, Type* type,
                                                             CtrlStyleAttribute* defaultValue) const
{
    struct Row
    {
        const char* key;
        Type type;
    };
    // The position in this table is the attribute's index less kNumBaseAttributes, so index
    // kNumBaseAttributes + 2 finds colColSelection. A new attribute needs its row at the matching
    // place, or the later keys and types shift.
    static constexpr Row rows[] = {
        {"optDrawColDividers", CtrlStyleAttribute::kBool},
        {"optDrawRowDividers", CtrlStyleAttribute::kBool},
        {"colColSelection", CtrlStyleAttribute::kColour},
        {"colRowSelection", CtrlStyleAttribute::kColour},
        {"colSecRowSelection", CtrlStyleAttribute::kColour},
        {"colColDivider", CtrlStyleAttribute::kColour},
        {"colRowDivider", CtrlStyleAttribute::kColour},
        {"colSelectedRowDivider", CtrlStyleAttribute::kColour},
        {"optColourAlternate", CtrlStyleAttribute::kBool},
        {"realRowDividerThickness", CtrlStyleAttribute::kReal},
        {"realColDividerThickness", CtrlStyleAttribute::kReal},
    };
    if (index < kNumBaseAttributes || index >= kEnd) return CtrlStyle::GetAttributeInformation(index, type, defaultValue);
    const Row& row = rows[index - kNumBaseAttributes];
    // Both out parameters are optional; a caller that wants only the key passes null for them.
    if (type) *type = row.type;
    if (defaultValue)
    {
        switch (index)
        {
            case optDrawColDividers:
            case optDrawRowDividers:
            case optColourAlternate:
                // True here and 1.0 for the thicknesses agree with what the panel's drawing
                // assumes when a style lacks the attribute.
                defaultValue->SetAttribute(true);
                break;
            case colColSelection:
            case colRowSelection:
                defaultValue->SetAttribute(SColour(VColour::StandardControlHighlight()));
                break;
            case colSecRowSelection:
                defaultValue->SetAttribute(SColour(VColour::StandardControlHighlightDarker()));
                break;
            case realRowDividerThickness:
            case realColDividerThickness:
                defaultValue->SetAttribute(1.0f);
                break;
            // What remains are the three divider colours. A new attribute of another type needs
            // its own case, or it would get a colour as its default.
            default:
                defaultValue->SetAttribute(SColour(VColour::StandardControlBorderLighter()));
                break;
        }
    }
    return row.key;
}

void CtrlTableViewPanelStyle::GetAttributeRange(unsigned& first, unsigned& end) const
{
    // A half-open range of the added attributes only: end is one past the last.
    first = kNumBaseAttributes;
    end = kEnd;
}

} // namespace VCtrl
