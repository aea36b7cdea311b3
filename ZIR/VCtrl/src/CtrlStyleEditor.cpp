/*
 * Shows one style as a table with a row for each attribute that has a key, and hosts in each value
 * cell a control suited to the attribute's type. EditThisStyle sizes the table and RefreshRow
 * fills each row, reusing a hosted control whose class still fits. The control's ID carries the
 * attribute index, which is how an edit finds its way back into the style. Text boxes, check boxes
 * and popups report through TakeEdit, while colour, font and image buttons open a picker or a file
 * dialog. The two pickers are made at first use and then kept, so each serves all rows of its
 * kind.
 */
#include "CtrlStyleEditor.h"

#include "CtrlButton.h"
#include "CtrlCellHost.h"
#include "CtrlColourPicker.h"
#include "CtrlFontPicker.h"
#include "CtrlPopupButton.h"
#include "CtrlRoot.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "CtrlTextBox.h"
#include "DynamicChildren.h"
#include "FileDialog.h"
#include "GraphicsContext.h"
#include "VFont.h"
#include "VImage.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace VCtrl {

using VFoundation::SString;
using VFoundation::VString;
using Type = CtrlStyleAttribute::ECtrlStyleAttributeType;

V_IMPLEMENT_CLASS(CtrlStyleEditor, CtrlPanel)

namespace {

const SColour kClear(0, 0, 0, 0);

// The caller's bold text fills the third place only for a bold font. A plain font named Sans of
// size 12 gives "Sans 12" followed by two blanks.
SString FontText(const VFont& font, const char* boldText)
{
    return SString::WithFormat<256>("%s %d %s", font.GetFontName().CString(), font.GetSize(),
                                    font.IsBold() ? boldText : " ");
}

// The text, button and enum groups do not overlap, and RefreshRow branches on them in that order.
// kObject is in none, so its row shows the key beside an empty cell.
bool IsTextRow(Type type) { return type == Type::kInt || type == Type::kReal || type == Type::kRect || type == Type::kPoint; }
bool IsButtonRow(Type type)
{
    return type == Type::kBool || type == Type::kColour || type == Type::kImage || type == Type::kFont;
}

// The class a row of the type hosts, and a new one set up for it.
bool Fits(const Ctrl* hosted, Type type)
{
    if (!hosted) return false;
    if (IsTextRow(type)) return dynamic_cast<const CtrlTextBox*>(hosted) != nullptr;
    // The popup is excluded because it can pass as a CtrlButton; a popup left over from an enum
    // row would otherwise be reused as a plain button.
    if (IsButtonRow(type))
        return dynamic_cast<const CtrlButton*>(hosted) && !dynamic_cast<const CtrlPopupButton*>(hosted);
    if (type == Type::kEnum) return dynamic_cast<const CtrlPopupButton*>(hosted) != nullptr;
    return false;
}

} // namespace

// The table gets its columns with the first EditThisStyle, and a null class means this class
// itself.
CtrlStyleEditor::CtrlStyleEditor(const VObjectRef<CtrlStyle>& style, VClass* cls)
    : CtrlPanel(style, cls ? cls : TheClass())
{
    SetStyleAttribute(CtrlStyle::enumDisabledDrawMode, static_cast<unsigned char>(1));
    SetStyleAttribute(CtrlStyle::realDisabledAlpha, 0.5f);
    SetStyleAttribute(CtrlStyle::optDrawShadow, false);
    m_attributeTable = CtrlTableView::NewTyped();
    m_attributeTable->SetDynamicCtrl(true);
    m_attributeTable->Init(0, {10, 10, 245, 400}, this, nullptr);
    m_attributeTable->SetAllowsRowSelection(false);
    m_attributeTable->SetAllowsMultiRowSelection(false);
    m_attributeTable->SetAllowsColumnSelection(false);
    m_attributeTable->SetAllowsMultiColumnSelection(false);
    m_attributeTable->SetAxisResizeModes({{FixedNear, 0.0f}, {FixedNear, 0.0f}, {FixedNear, 0.0f}, {FixedNear, 0.0f}});
}

CtrlStyleEditor::~CtrlStyleEditor()
{
    // A picker or row someone still holds must not call back into a gone editor.
    if (m_editorColourPicker) m_editorColourPicker->RemoveAllListeners();
    if (m_editorFontPicker) m_editorFontPicker->RemoveAllListeners();
    // The row listeners capture this editor as a raw pointer, just as the picker listeners do.
    // Before the columns exist the count is 0 and the loop does nothing.
    for (unsigned row = 0; row < GetRowCount(); ++row)
        if (CtrlCellHost* cell = GetValueCell(row))
            if (Ctrl* hosted = cell->GetHostedControl()) hosted->RemoveAllListeners();
}

unsigned CtrlStyleEditor::GetRowCount() const
{
    return m_valueColumn ? static_cast<unsigned>(m_valueColumn->ChildCtrlCount()) : 0u;
}

// Null means no column yet, or a cell that is not a CtrlCellHost, so callers test the result. The
// row goes on to GetCellAt unchecked.
CtrlCellHost* CtrlStyleEditor::GetValueCell(unsigned row) const
{
    return m_valueColumn ? dynamic_cast<CtrlCellHost*>(m_valueColumn->GetCellAt(row).get()) : nullptr;
}

// A null style empties the table: end stays 0, the loop never touches the style, and the row count
// is set to 0 before the early return.
void CtrlStyleEditor::EditThisStyle(const VObjectRef<CtrlStyle>& style)
{
    m_editedStyle = style;
    unsigned first = 0;
    unsigned end = 0;
    if (style) style->GetAttributeRange(first, end);

    // The columns are added once and serve every style edited later.
    if (!m_attributeColumn) AddAttributeColumns(*m_attributeTable, m_attributeColumn, m_valueColumn);

    // An index the class gives no key has no row.
    std::vector<unsigned> indices;
    // Starts at 0 and not at first, so indices below the start of the reported range get rows as
    // well.
    for (unsigned n = 0; n < end; ++n)
        if (style->GetAttributeInformation(n)) indices.push_back(n);

    SetKeyValueRowCount(*m_attributeColumn, *m_valueColumn, static_cast<unsigned>(indices.size()), SString());
    if (!style) return;
    // Row and index part ways as soon as an index has no key. With keys at 0, 1 and 3 only, row 2
    // shows index 3, so both numbers are passed on. The cells must exist by now, which is why the
    // row count is set beforehand.
    for (unsigned row = 0; row < indices.size(); ++row) RefreshRow(row, indices[row]);
}

// Needs an edited style and an index that has a key, as EditThisStyle ensures. The value is shown
// first and the ID set along with it, since a reused control may have stood for another attribute
// before.
void CtrlStyleEditor::RefreshRow(unsigned row, unsigned index)
{
    Type type = Type::kInt;
    const char* key = m_editedStyle->GetAttributeInformation(index, &type);
    m_attributeColumn->GetCellAt(row)->SetText(SString(key));
    CtrlCellHost* host = GetValueCell(row);
    if (!host) return;

    Ctrl* hosted = host->GetHostedControl();
    // Fits has checked the class dynamically, which is what makes the static casts below valid.
    // Where it says no, the reference starts out null and a new control is made and replaces the
    // old one.
    const bool reuse = Fits(hosted, type);
    const CtrlStyle& style = *m_editedStyle;
    if (IsTextRow(type))
    {
        VObjectRef<CtrlTextBox> box(reuse ? static_cast<CtrlTextBox*>(hosted) : nullptr);
        if (!box)
        {
            box = CtrlTextBox::NewTyped();
            box->SetDynamicCtrl(true);
            box->Init(0, {0, 0, 10, 10}, nullptr, nullptr);
            SetUpCellEditor(*box);
            box->SetBoundsResizeMode(3);
            host->SetHostedControl(box.get());
        }
        SString text;
        switch (type)
        {
        case Type::kInt: text = SString::WithFormat<32>("%d", style.GetIntAttribute(index)); break;
        case Type::kReal: text = RealText(style.GetFloatAttribute(index)); break;
        case Type::kRect:
        {
            const TRect<int> r = style.GetRectAttribute(index);
            // The order x, y, width, height is also the order of the text that TakeEdit hands back
            // to SetWithString, so the two have to stay in step.
            text = SString::WithFormat<64>("%d, %d, %d, %d", r.x, r.y, r.width, r.height);
            break;
        }
        // IsTextRow lets four types in, so only kPoint is left here.
        default:
        {
            const TPoint<int> p = style.GetPointAttribute(index);
            text = SString::WithFormat<32>("%d, %d", p.x, p.y);
            break;
        }
        }
        box->SetText(text);
        box->SetID(static_cast<int>(index));
        // The listener is stored in the box itself, so it captures a raw pointer; a counted
        // reference would let the box keep itself alive.
        CtrlTextBox* edited = box.get();
        box->SetListener(CtrlEvent::eValueChanged, [this, edited, type](const CtrlEvent&) { TakeEdit(*edited, type); });
    }
    else if (IsButtonRow(type))
    {
        VObjectRef<CtrlButton> button(reuse ? static_cast<CtrlButton*>(hosted) : nullptr);
        // A new check box comes ready from HostCheckBox and skips the button set-up below, which
        // is left for colour, image and font rows.
        if (!button && type == Type::kBool) button = HostCheckBox(*host, static_cast<int>(index));
        if (!button)
        {
            button = CtrlButton::NewTyped();
            button->SetDynamicCtrl(true);
            button->Init(0, {0, 0, 10, 10}, nullptr, nullptr);
            button->SetStyleAttribute(CtrlStyle::optDrawShadow, false);
            button->SetIsMomentary(true);
            button->SetStyleAttribute(CtrlStyle::optDrawBorder, false);
            // A colour row is left out because its fill is the value on show, set further down at
            // every refresh.
            if (type != Type::kColour)
            {
                button->SetStyleAttribute(CtrlStyle::colFill, kClear);
                button->SetStyleAttribute(CtrlStyle::colAltFill, kClear);
            }
            host->SetHostedControl(button.get());
        }
        CtrlButton* pressed = button.get();
        switch (type)
        {
        case Type::kBool:
            button->SetValue(style.GetBoolAttribute(index));
            button->SetListener(CtrlEvent::eValueChanged,
                                [this, pressed](const CtrlEvent&) { TakeEdit(*pressed, Type::kBool); });
            break;
        case Type::kColour:
        {
            const SColour colour = style.GetColourAttribute(index);
            // Both fills take the colour, so the button shows the value whichever of the two it
            // draws with.
            button->SetStyleAttribute(CtrlStyle::colFill, colour);
            button->SetStyleAttribute(CtrlStyle::colAltFill, colour);
            button->SetListener(CtrlEvent::eValueChanged, [this, pressed](const CtrlEvent&) { EditColour(*pressed); });
            break;
        }
        case Type::kImage:
            if (const VObjectRef<VImage> image = style.GetImageAttribute(index))
                button->SetText(image->GetName().GetLastPathComponent());
            button->SetListener(CtrlEvent::eValueChanged, [this, pressed](const CtrlEvent&) { EditImage(*pressed); });
            break;
        default:
        {
            VObjectRef<VFont> shown = style.GetFontAttribute(index);
            // An unset font is shown through a new default one. It is for display only and is not
            // written to the edited style.
            if (!shown) shown = VFont::NewTyped();
            button->SetText(FontText(*shown, ", Bold"));
            // Besides previewing the font, this is where EditFont later reads the font to start
            // from.
            button->SetStyleAttribute(CtrlStyle::font, shown);
            button->SetListener(CtrlEvent::eValueChanged, [this, pressed](const CtrlEvent&) { EditFont(*pressed); });
            break;
        }
        }
        button->SetID(static_cast<int>(index));
    }
    else if (type == Type::kEnum)
    {
        VObjectRef<CtrlPopupButton> popup(reuse ? static_cast<CtrlPopupButton*>(hosted) : nullptr);
        if (!popup)
        {
            popup = CtrlPopupButton::NewTyped();
            popup->SetDynamicCtrl(true);
            popup->Init(0, {0, 0, 10, 10}, nullptr, nullptr);
            popup->SetStyleAttribute(CtrlStyle::optDrawBorder, false);
            SetUpCellEditor(*popup);
            host->SetHostedControl(popup.get());
        }
        // Refilled every time: the mapping may differ between style classes.
        popup->RemoveListener(CtrlEvent::eValueChanged);
        // The listener is taken off before the items and the value change and is put back last, so
        // refilling the popup cannot reach TakeEdit and count as an edit.
        popup->RemoveAllItems();
        unsigned char value = 0;
        VString name;
        // The last flag asks for the number of choices only; value and name are there because the
        // call requires them.
        const unsigned count = m_editedStyle->GetEnumAndStringMapping(index, value, name, false, true);
        for (unsigned i = 0; i < count; ++i)
        {
            // The mapping takes the value by reference, so each round passes a fresh copy and not
            // the loop counter.
            unsigned char v = static_cast<unsigned char>(i);
            VString text;
            m_editedStyle->GetEnumAndStringMapping(index, v, text, true, false);
            popup->AddItem(SString(text));
        }
        const unsigned current = style.GetEnumAttribute(index);
        // A stored value outside the choices selects none of them: with 3 choices, 2 selects the
        // last item and 5 gives -1.
        popup->SetValue(current < count ? static_cast<int>(current) : -1);
        popup->SetID(static_cast<int>(index));
        CtrlPopupButton* chosen = popup.get();
        popup->SetListener(CtrlEvent::eValueChanged, [this, chosen](const CtrlEvent&) { TakeEdit(*chosen, Type::kEnum); });
    }
    else
    {
        // Object attributes have no editor, so a control left from an earlier style is taken out
        // of the cell.
        host->SetHostedControl(nullptr);
    }

    host->SetRect(host->GetRect());
    Redraw();
}

// Does nothing while the editor has no root, so rows can be refreshed before it is attached to
// one. The context's resources are released before the repaint is requested.
void CtrlStyleEditor::Redraw()
{
    CtrlRoot* root = GetRoot();
    if (!root) return;
    if (GraphicsContext* context = root->GetGraphicsContext()) context->ReleaseResources();
    root->Invalidate();
}

// Formatted in the POSIX locale.
SString CtrlStyleEditor::RealText(float value) { return SString::WithFormat<32>("%0.3f", static_cast<double>(value)); }

// Text after the number is ignored and text without one gives 0: "  -2.5px" reads as -2.5 and
// "abc" as 0.
float CtrlStyleEditor::ReadReal(const SString& text)
{
    // The leading number, as atof reads it, but never by the host's locale.
    const std::string s = text.StdString();
    size_t at = 0;
    while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
    // The sign is read by hand because std::from_chars does not accept a leading plus.
    bool negative = false;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) negative = s[at++] == '-';
    double value = 0.0;
    // std::from_chars would take a minus of its own, so a second sign is refused here; otherwise
    // "--5" would read as 5 and not as 0. When it finds no number, or one out of range, it leaves
    // value at 0.0.
    if (at < s.size() && s[at] != '+' && s[at] != '-') std::from_chars(s.data() + at, s.data() + s.size(), value);
    return static_cast<float>(negative ? -value : value);
}

// The type must be the one RefreshRow set the control up for, since the casts below rely on it.
// The style is written before the listeners are told, so they already find the new value there.
void CtrlStyleEditor::TakeEdit(Ctrl& control, Type type)
{
    if (!m_editedStyle) return;
    const unsigned index = static_cast<unsigned>(control.ID());
    CtrlStyle& style = *m_editedStyle;
    switch (type)
    {
    case Type::kInt:
        // atoi stops at the first character that is not part of the number, so "12abc" gives 12
        // and text without a number gives 0.
        style.SetAttribute(index, std::atoi(static_cast<CtrlTextBox&>(control).GetText().CString()));
        break;
    case Type::kReal: style.SetAttribute(index, ReadReal(static_cast<CtrlTextBox&>(control).GetText())); break;
    case Type::kBool: style.SetAttribute(index, control.BoolValue()); break;
    case Type::kRect:
    {
        TRect<int> r;
        r.SetWithString(static_cast<CtrlTextBox&>(control).GetText());
        style.SetAttribute(index, r);
        break;
    }
    case Type::kPoint:
    {
        TPoint<int> p;
        p.SetWithString(static_cast<CtrlTextBox&>(control).GetText());
        style.SetAttribute(index, p);
        break;
    }
    case Type::kEnum:
        style.SetAttribute(index, static_cast<unsigned char>(static_cast<CtrlPopupButton&>(control).IntValue()));
        break;
    // Colour, image and font edits write to the style themselves, so nothing is stored or
    // announced here.
    default: return;
    }
    NotifyListeners(CtrlEvent::eValueChanged);
    Redraw();
}

// Puts the picker's right edge at the table's left edge and centres it on the button, then moves
// it up until it clears the bottom of the root. With a root 600 high, a picker 200 high and a
// button at y 550 that is 20 high, the centre is 560 and y starts at 460; the loop ends at 397,
// where the bottom edge is 597.
TRect<int> CtrlStyleEditor::PickerRect(const CtrlButton& button, const TSize<int>& size) const
{
    const TRect<int> at = button.AbsoluteRect();
    const int centre = at.y + at.height / 2;
    TRect<int> rect(m_attributeTable->AbsoluteRect().x - size.width, centre - size.height / 2, size.width,
                    size.height);
    const CtrlRoot* root = GetRoot();
    if (root)
        while (rect.y + rect.height >= root->Height() - 2) --rect.y;
    return rect;
}

void CtrlStyleEditor::EditColour(CtrlButton& button)
{
    CtrlRoot* root = GetRoot();
    if (!root) return;
    if (!m_editorColourPicker)
        m_editorColourPicker = CtrlColourPicker::NewTyped();
    else if (m_editorColourPicker->GetParent())
    {
        // A picker still open, perhaps for another row, is taken down first so that it can appear
        // at the new button.
        m_editorColourPicker->Disappear();
        root->Invalidate();
    }
    CtrlColourPicker& picker = *m_editorColourPicker;
    const TRect<int> rect = PickerRect(button, CtrlColourPicker::kColourPickerSize);
    const TRect<int> at = button.AbsoluteRect();
    // The third argument is the button's centre measured from the picker's top. It is worked out
    // from the final rect, so it still meets the button after PickerRect has moved the picker up:
    // 560 - 397 gives 163, not half the height of 200.
    picker.Appear(rect, root, at.y + at.height / 2 - rect.y, Right, 20);
    const unsigned index = static_cast<unsigned>(button.ID());
    if (m_editedStyle) picker.SetColour(m_editedStyle->GetColourAttribute(index), false);
    CtrlButton* shown = &button;
    // Set at every opening, because the button and the index belong to the row that opened the
    // picker. Each change goes into the style at once, without waiting for the picker to close.
    picker.SetListener(CtrlEvent::eValueChanged, [this, shown, index](const CtrlEvent&) {
        if (!m_editedStyle) return;
        const SColour colour = m_editorColourPicker->GetColour();
        m_editedStyle->SetAttribute(index, colour);
        shown->SetStyleAttribute(CtrlStyle::colFill, colour);
        shown->Invalidate();
        Invalidate();
    });
    picker.SetListener(CtrlEvent::eFocusLost, [this](const CtrlEvent&) { m_editorColourPicker->Disappear(); });
    Invalidate();
}

// Follows the same course as EditColour, with a font picker that is likewise made once and moved
// from row to row.
void CtrlStyleEditor::EditFont(CtrlButton& button)
{
    CtrlRoot* root = GetRoot();
    if (!root) return;
    if (!m_editorFontPicker)
        m_editorFontPicker = CtrlFontPicker::NewTyped();
    else if (m_editorFontPicker->GetParent())
    {
        m_editorFontPicker->Disappear();
        root->Invalidate();
    }
    CtrlFontPicker& picker = *m_editorFontPicker;
    const TRect<int> rect = PickerRect(button, CtrlFontPicker::kFontPickerSize);
    const TRect<int> at = button.AbsoluteRect();
    picker.Appear(rect, root, at.y + at.height / 2 - rect.y, Right, 20);
    // The font the row showed at its last refresh.
    const VObjectRef<VFont> shownFont = button.GetEffectiveStyle()->GetFontAttribute(CtrlStyle::font);
    // Taken from the button and not from the edited style, so a row whose attribute is unset opens
    // with the default font RefreshRow gave it.
    picker.SetFont(shownFont.get());
    const unsigned index = static_cast<unsigned>(button.ID());
    CtrlButton* shown = &button;
    picker.SetListener(CtrlEvent::eValueChanged, [this, shown, index](const CtrlEvent&) {
        if (!m_editedStyle) return;
        const VObjectRef<VFont> font = m_editorFontPicker->GetFont();
        m_editedStyle->SetAttribute(index, font);
        shown->SetText(FontText(*font, "Bold"));
        // Keeps the button's own font in step with the style, since the next opening starts from
        // it.
        shown->SetStyleAttribute(CtrlStyle::font, font);
        shown->Invalidate();
        Invalidate();
    });
    picker.SetListener(CtrlEvent::eFocusLost, [this](const CtrlEvent&) { m_editorFontPicker->Disappear(); });
    Invalidate();
}

void CtrlStyleEditor::EditImage(CtrlButton& button)
{
    std::vector<FileDialog::FileFilter> filters;
    FileDialog::FileFilter::GetSingleFilters(filters, SString("png"), SString("Portable Network Graphics"));
    FileDialog::FileFilter::GetSingleFilters(filters, SString("jpg"), SString("JPEG image files"));
    FileDialog::FileFilter::GetSingleFilters(filters, SString("jpeg"), SString("JPEG image files"));
    SString folder = button.GetText();
    SString path = folder.GetLastPathComponent();
    folder.DeleteLastPathComponent();
    // The path works both ways: it goes in as the file name taken from the button and comes back
    // as the chosen file. When the dialog returns false, the style and the button stay as they
    // were.
    if (!FileDialog::RunOpenFileDialog(SString("Choose the image to load..."), folder, filters, path)) return;
    const VObjectRef<VImage> image = VImage::LoadImage(path);
    if (m_editedStyle) m_editedStyle->SetAttribute(static_cast<unsigned>(button.ID()), image);
    // Only the file name is shown, as RefreshRow does for images.
    button.SetText(path.GetLastPathComponent());
    Redraw();
}

} // namespace VCtrl
