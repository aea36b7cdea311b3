/*
 * Turns one row of type menu, operator menu and term box into a BrowserSearchOptions and back. The
 * type leads: choosing one refills the operators and switches the term box on or off, so code that
 * fills a row must set the type first and the operator after it. The controls are connected from
 * the skin by name and may be missing, which is why the methods test the pointers before use.
 * Edits by hand arrive through HandleControlEvent.
 */
#include "BrowserSearchPaneOptionItem.h"

#include "CtrlEvent.h"
#include "FileDialog.h"
#include "Paths.h"
#include "VObjectArray.h"

using VCtrl::CtrlEvent;
using VFoundation::SString;
using VFoundation::VString;
using Names = VFoundation::VObjectArrayTmpl<VString>;

V_IMPLEMENT_CLASS(BrowserSearchPaneOptionItem, VCtrl::CtrlPanel)

namespace {

bool IsBlank(const SString& text)
{
    // Empty text has no such character either, so it counts as blank too.
    return text.StdString().find_first_not_of(" \t\r\n") == std::string::npos;
}

} // namespace

BrowserSearchPaneOptionItem::BrowserSearchPaneOptionItem(VFoundation::VClass* cls) : CtrlPanel(cls ? cls : TheClass())
{
    LoadControls();
}

BrowserSearchPaneOptionItem::~BrowserSearchPaneOptionItem()
{
    // The controls hold this row as their listener, so it is taken off them before it goes.
    for (VCtrl::Ctrl* control : {static_cast<VCtrl::Ctrl*>(m_type), static_cast<VCtrl::Ctrl*>(m_operator),
                                 static_cast<VCtrl::Ctrl*>(m_term)})
        if (control) control->RemoveListener(this);
}

void BrowserSearchPaneOptionItem::LoadControls()
{
    SString skin = Paths::GetResourcePath();
    if (!skin.IsEmpty())
    {
        skin.AppendPathComponent(SString(kSkinFolder));
        skin.AppendPathComponent(SString(kSkinName));
        InitializeSkinFromXMLDefinitionFileNamed(VString(skin), true, true, false, false);
    }
    Connect(&m_type, SString("SearchType"), kTypeId, this);
    Connect(&m_operator, SString("SubSearchType"), kOperatorId, this);
    Connect(&m_term, SString("SearchTermBox"), kTermId, this);
    // Comes after the connections, because it fills the menus through m_type and m_operator.
    SetTypes();
    if (m_term) m_term->SetText(SString());
}

void BrowserSearchPaneOptionItem::SetTypes()
{
    if (!m_type) return;
    m_type->RemoveAllItems();
    Names names;
    BrowserSearchOptions::GetSearchTypes(names);
    for (size_t i = 0; i < names.Count(); ++i) m_type->AddItem(SString(*names.ObjectPtrAtIndex(i)));
    m_type->SetValue(0);
    UpdateSubTypes();
}

void BrowserSearchPaneOptionItem::UpdateSubTypes()
{
    if (!m_operator || !m_type) return;
    m_operator->RemoveAllItems();
    const SString type = m_type->GetTitleOfSelectedItem();
    Names names;
    BrowserSearchOptions::GetSubOptionsForSearchType(type, names);
    for (size_t i = 0; i < names.Count(); ++i) m_operator->AddItem(SString(*names.ObjectPtrAtIndex(i)));
    // The old operators went with the old type, so the choice falls back to the first one.
    m_operator->SetValue(0);
    if (m_term) m_term->SetUserEnableState(BrowserSearchOptions::DoesTypeSupportSearchTerm(type));
    Invalidate();
}

void BrowserSearchPaneOptionItem::ValidateSearchTerm()
{
    if (!m_term || !m_type || !m_operator) return;
    const SString term = m_term->GetText();
    if (term.IsEmpty() || IsBlank(term)) return;
    SString error, suggestion;
    if (BrowserSearchOptions::IsSearchTermValid(term, m_type->GetTitleOfSelectedItem(),
                                                m_operator->GetTitleOfSelectedItem(), error, suggestion))
        return;
    // The box already holds the suggestion when the alert opens.
    m_term->SetText(suggestion);
    VCtrl::FileDialog::AlertBox(this, error.CString());
}

bool BrowserSearchPaneOptionItem::GetAsSearchOptions(BrowserSearchOptions& criterion) const
{
    if (!m_type || !m_operator) return false;
    const SString type = m_type->GetTitleOfSelectedItem();
    const SString term = m_term ? m_term->GetText() : SString();
    criterion.SearchType = BrowserSearchOptions::SearchTypeFromString(type);
    criterion.SubOption = VString(m_operator->GetTitleOfSelectedItem());
    criterion.SearchFor = VString(term);
    // A type that takes no term makes a usable criterion by itself; text left in the box from an
    // earlier type is dropped, not searched for.
    if (!BrowserSearchOptions::DoesTypeSupportSearchTerm(type))
    {
        criterion.SearchFor = VString();
        return true;
    }
    return !term.IsEmpty() && !IsBlank(term);
}

void BrowserSearchPaneOptionItem::SetFromSearchOptions(const BrowserSearchOptions* criterion)
{
    if (!m_type) return;
    if (criterion)
        m_type->SetSelectionToItemWithTitle(BrowserSearchOptions::SearchTypeAsString(criterion->SearchType));
    else
        m_type->SetValue(0);
    // Refills the operators for the type just set. Selecting the saved operator before this would
    // be undone by the refill.
    UpdateSubTypes();
    if (criterion && m_operator) m_operator->SetSelectionToItemWithTitle(SString(criterion->SubOption));
    if (m_term) m_term->SetText(criterion ? SString(criterion->SearchFor) : SString());
    Invalidate();
}

void BrowserSearchPaneOptionItem::HandleControlEvent(const CtrlEvent& event)
{
    if (event.GetEventID() != CtrlEvent::eValueChanged || !event.GetSender()) return;
    switch (event.GetSender()->ID())
    {
    case kTypeId: UpdateSubTypes(); break;
    case kTermId: ValidateSearchTerm(); break;
    // A changed operator needs no work here: it is read when the criterion is asked for.
    default: break;
    }
}
