/*
 * Shows a control's stored attributes as rows of key and editor, and writes edits back the same
 * way. InspectTheseControls holds the controls and passes the first to InspectThisControl, which
 * has it serialize itself into a temporary node and fills one table row per visible attribute.
 * Each editor's ID is its row number, so a value change reaching HandleControlEvent leads
 * UpdateAttributesForRow back to the key. That method then stores, alters and restores each held
 * control. The two columns exist only after the first inspection, so the row accessors allow for
 * their absence.
 */
#include "CtrlAttributeInspector.h"

#include "CtrlButton.h"
#include "CtrlCellHost.h"
#include "CtrlTableColumn.h"
#include "CtrlTableView.h"
#include "CtrlTextBox.h"
#include "CtrlValueBox.h"
#include "CtrlValueStepper.h"
#include "DynamicChildren.h"
#include "SerializationNode.h"

#include <array>
#include <cstdlib>

namespace VCtrl {

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS(CtrlAttributeInspector, CtrlPanel)

namespace {

// Compared as whole keys in IsHiddenKey, unlike the "AR" test there, which hides by prefix.
const char* const kHiddenKeys[] = {"style", "rect", "id", "displayName", "overloadClass", "zorder", "renderer",
                                   "drawingCacheUID"};
// The prefix picks the editor in InspectThisControl: "opt" gets a check box, "real" or "int" a
// stepper, and whatever is left a text box.
bool IsOptKey(const SString& key) { return key.HasPrefix("opt", false); }
bool IsNumberKey(const SString& key) { return key.HasPrefix("real", false) || key.HasPrefix("int", false); }

// The control as it stores itself, under a fresh "root" node.
std::unique_ptr<SerializationNode> Stored(Ctrl& control)
{
    auto node = std::make_unique<SerializationNode>(SString("root"), SString(""), 1);
    control.Serialize(*node, VFoundation::ISerializable::kSerializeStore);
    return node;
}

// Turns an editor's state into attribute text. A check box gives the same "true" or "false" that
// InspectThisControl compares with when it fills the row. A stepper gives six decimals, for "int"
// keys as well, so 12 becomes "12.000000". Another kind of sender gives an empty string.
SString ValueText(Ctrl& sender)
{
    if (auto* button = dynamic_cast<CtrlButton*>(&sender)) return SString(button->BoolValue() ? "true" : "false");
    if (auto* stepper = dynamic_cast<CtrlValueStepper*>(&sender))
        return SString::WithFormat<64>("%f", static_cast<double>(stepper->FloatValue()));
    if (auto* box = dynamic_cast<CtrlTextBox*>(&sender)) return box->GetText();
    return SString();
}

} // namespace

CtrlAttributeInspector::CtrlAttributeInspector(const VObjectRef<CtrlStyle>& style, VClass* cls)
    : CtrlPanel(style, cls ? cls : TheClass()), m_inspectedControls(0)
{
    // The table has to exist first: InspectTheseControls uses m_attributeTable without a null
    // test. Inspecting an empty array then leaves the new table disabled.
    ConstructChildren();
    VFoundation::VObjectArrayTmpl<Ctrl> none(0);
    InspectTheseControls(none);
    SetStyleAttribute(CtrlStyle::optDrawShadow, false);
}

CtrlAttributeInspector::~CtrlAttributeInspector()
{
    // The editors were given this object as their listener, so it is taken off each one before it
    // goes away.
    for (unsigned row = 0; row < GetRowCount(); ++row)
        if (CtrlCellHost* cell = GetValueCell(row))
            if (Ctrl* hosted = cell->GetHostedControl()) hosted->RemoveListener(this);
}

// Meant to run once, from the constructor. InspectThisControl adds columns only while
// m_attributeColumn is null, so a second table would get none.
void CtrlAttributeInspector::ConstructChildren()
{
    m_attributeTable = CtrlTableView::NewTyped();
    m_attributeTable->SetDynamicCtrl(true);
    m_attributeTable->Init(0, {0, 10, 245, 400}, this, nullptr);
    m_attributeTable->SetAllowsRowSelection(false);
    m_attributeTable->SetAllowsMultiRowSelection(false);
    m_attributeTable->SetAllowsColumnSelection(false);
    m_attributeTable->SetAllowsMultiColumnSelection(false);
    m_attributeTable->SetBoundsResizeMode(3);
}

bool CtrlAttributeInspector::IsHiddenKey(const SString& key)
{
    if (key.HasPrefix("AR", false)) return true;
    for (const char* hidden : kHiddenKeys)
        if (key == SString(hidden)) return true;
    return false;
}

// Counts the value column's child entries; 0 before the first inspection has made the columns.
unsigned CtrlAttributeInspector::GetRowCount() const
{
    return m_valueColumn ? static_cast<unsigned>(m_valueColumn->ChildCtrlCount()) : 0u;
}

SString CtrlAttributeInspector::GetRowKey(unsigned row) const
{
    const VObjectRef<CtrlCell> cell = m_attributeColumn ? m_attributeColumn->GetCellAt(row) : VObjectRef<CtrlCell>();
    return cell ? cell->GetText() : SString();
}

// Null when there are no columns yet, or when the cell in that row is not a CtrlCellHost.
CtrlCellHost* CtrlAttributeInspector::GetValueCell(unsigned row) const
{
    return m_valueColumn ? dynamic_cast<CtrlCellHost*>(m_valueColumn->GetCellAt(row).get()) : nullptr;
}

void CtrlAttributeInspector::InspectTheseControls(VFoundation::VObjectArrayTmpl<Ctrl>& controls)
{
    // When the held array itself is passed in, emptying it first would also empty the source, so
    // the copy is skipped and the table is just filled again.
    if (&controls != &m_inspectedControls)
    {
        m_inspectedControls.RemoveAllObjects();
        for (uint64_t i = 0; i < controls.Count(); ++i) m_inspectedControls.AddObjectTyped(controls[i]);
    }
    const auto& held = m_inspectedControls;
    // Disabling is all that happens here: rows from an earlier inspection stay in the table, and
    // the held controls are already the new ones.
    if (held.Count() == 0 || !held[0])
        m_attributeTable->SetEnabled(false);
    else if (held.Count() == 1)
        InspectThisControl(held[0].get());
    else
    {
        // Classes are compared by the address of their VClass, and null entries after the first
        // are passed over. Two buttons and a null entry count as one class, while a button and a
        // text box do not. With one class, the values shown are those of the first control.
        const VClass* cls = held[0]->Class();
        bool oneClass = true;
        for (uint64_t i = 1; i < held.Count(); ++i)
            if (held[i] && held[i]->Class() != cls) oneClass = false;
        if (oneClass)
            InspectThisControl(held[0].get());
        else
            m_attributeTable->SetEnabled(false);
    }
    Invalidate();
}

// Fills the table from one control without touching m_inspectedControls. Edits go to the controls
// held there, so a direct call changes what is shown but not what is written.
void CtrlAttributeInspector::InspectThisControl(Ctrl* control)
{
    m_attributeTable->SetEnabled(control != nullptr);
    if (!control) return;
    const std::unique_ptr<SerializationNode> node = Stored(*control);
    // A copy, so erasing the hidden keys leaves the node as it is. The rows follow the iteration
    // order of this map.
    SerializationNode::AttributeMap attributes = node->GetAttributes();
    for (auto it = attributes.begin(); it != attributes.end();)
        it = IsHiddenKey(it->first) ? attributes.erase(it) : std::next(it);

    // The columns are made once and kept for later inspections, which lets rows reuse their
    // editors.
    if (!m_attributeColumn) AddAttributeColumns(*m_attributeTable, m_attributeColumn, m_valueColumn);
    const unsigned count = static_cast<unsigned>(attributes.size());
    // Rows that go take their controls with them: stop hearing those first.
    for (unsigned row = count; row < GetRowCount(); ++row)
        if (CtrlCellHost* cell = GetValueCell(row))
            if (Ctrl* hosted = cell->GetHostedControl()) hosted->RemoveListener(this);
    // From here on both columns must have a cell in each of the count rows, with a CtrlCellHost in
    // the value column, because the loop below uses them without a test.
    SetKeyValueRowCount(*m_attributeColumn, *m_valueColumn, count, SString("TO ENTER"));

    unsigned row = 0;
    for (const auto& [key, attribute] : attributes)
    {
        const SString& text = attribute.first;
        m_attributeColumn->GetCellAt(row)->SetText(key);
        CtrlCellHost* host = GetValueCell(row);
        Ctrl* hosted = host->GetHostedControl();
        // HandleControlEvent takes the sender's ID as the row, so a reused editor gets its ID set
        // again as well.
        const int id = static_cast<int>(row);
        if (IsOptKey(key))
        {
            // A check box left from the previous inspection is kept along with its listener. An
            // editor of another kind loses its listener before a check box replaces it.
            auto* button = dynamic_cast<CtrlButton*>(hosted);
            if (!button)
            {
                if (hosted) hosted->RemoveListener(this);
                VObjectRef<CtrlButton> made = HostCheckBox(*host, id);
                made->AddListener(this, CtrlEvent::GetDefaultEventList());
                button = made.get();
            }
            // Letter case does not matter, so "True" shows as on. Other text, such as "1", shows
            // as off.
            button->SetValue(text.CopyWithLowerCase() == SString("true"));
            button->SetID(id);
        }
        else if (IsNumberKey(key))
        {
            // A stepper is made anew every time.
            if (hosted) hosted->RemoveListener(this);
            VObjectRef<CtrlValueStepper> stepper = CtrlValueStepper::NewTyped();
            stepper->SetDynamicCtrl(true);
            stepper->Init(id, {0, 0, 10, 10}, nullptr, nullptr);
            SetUpCellEditor(*stepper);
            stepper->SetBoundsResizeMode(3);
            if (key.HasPrefix("int", false))
                stepper->SetValueConvertor(&CtrlValueBoxIntConvertor::ms_defaultConvertor);
            else
                stepper->SetValueConvertor(&CtrlValueBoxFloatConvertor::ms_defaultConvertor);
            stepper->SetMinMax(-10000, 10000, 1);
            // atof yields 0 for text that does not start with a number. The listener is added only
            // after this, so setting up the stepper cannot come back as an edit.
            stepper->SetValue(static_cast<float>(std::atof(text.CString())));
            stepper->AddListener(this, CtrlEvent::GetDefaultEventList());
            host->SetHostedControl(stepper.get());
        }
        else
        {
            // The editor for all remaining keys, which shows the attribute's text unconverted. It
            // is reused like the check box.
            auto* box = dynamic_cast<CtrlTextBox*>(hosted);
            if (!box)
            {
                if (hosted) hosted->RemoveListener(this);
                VObjectRef<CtrlTextBox> made = CtrlTextBox::NewTyped();
                made->SetDynamicCtrl(true);
                made->Init(id, {0, 0, 10, 10}, nullptr, nullptr);
                SetUpCellEditor(*made);
                made->SetBoundsResizeMode(3);
                made->AddListener(this, CtrlEvent::GetDefaultEventList());
                host->SetHostedControl(made.get());
                box = made.get();
            }
            box->SetText(text);
            box->SetID(id);
        }
        // New editors start at 10 by 10. Setting the host's own rect again runs its SetRect with
        // the editor already in place.
        host->SetRect(host->GetRect());
        ++row;
    }
    m_attributeColumn->UpdateChildRects();
    m_valueColumn->UpdateChildRects();
}

void CtrlAttributeInspector::HandleControlEvent(const CtrlEvent& event)
{
    // Other events from the editors, such as clicks, are ignored; only a changed value is written.
    if (event.GetEventID() != CtrlEvent::eValueChanged || !event.GetSender()) return;
    UpdateAttributesForRow(event.GetSender()->ID(), event.GetSender());
}

// Finds the key through the row, then treats each control separately. Ticking "optIsMomentary"
// with three buttons held stores each button, sets "true" in its node and restores it from there.
// As the node is stored afresh, the other attributes go back with the control's present values and
// not with those the table shows.
void CtrlAttributeInspector::UpdateAttributesForRow(int row, Ctrl* sender)
{
    if (row < 0 || !sender || !m_attributeColumn) return;
    const VObjectRef<CtrlCell> keyCell = m_attributeColumn->GetCellAt(static_cast<unsigned>(row));
    if (!keyCell) return;
    const SString key = keyCell->GetText();
    const SString value = ValueText(*sender);
    for (uint64_t i = 0; i < m_inspectedControls.Count(); ++i)
    {
        Ctrl* control = m_inspectedControls[i].get();
        if (!control) continue;
        const std::unique_ptr<SerializationNode> node = Stored(*control);
        // Only the control's own attributes: its children stay as they are.
        node->children.clear();
        // A control that did not write this key is left alone, so the edit never adds an attribute
        // to it.
        if (!node->HasAttributeNamed(key)) continue;
        node->SetAttribute(key, value);
        control->Serialize(*node, VFoundation::ISerializable::kSerializeRestore);
        control->Invalidate();
    }
}

} // namespace VCtrl
