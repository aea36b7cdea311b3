/*
 * Keeps a list of pages, shows one at a time and can drive them from a button group used as a tab
 * bar. A page's place in the list is also its button's id and the value read from the group, so
 * the buttons are rebuilt whenever a page is added. A press reaches HandleControlEvent, which
 * shows the page at the group's value; the pages concerned and the panel's own listeners are then
 * notified.
 */
#include "CtrlTabPanel.h"

#include "CtrlButton.h"
#include "CtrlButtonGroup.h"
#include "CtrlEvent.h"

#include <algorithm>

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlTabPanel, CtrlPanel)

CtrlTabPanel::~CtrlTabPanel()
{
    if (m_tabButtons) m_tabButtons->RemoveListener(this);
    while (!m_pages.empty()) m_pages.pop_back();
    m_tabButtons = nullptr;
}

void CtrlTabPanel::AddPanel(Ctrl* page)
{
    if (!page) return;
    // Stored before it is shown, because MakePanelAtIndexVisible checks the index against the
    // list.
    m_pages.emplace_back(page);
    AddChild(page);
    if (m_pages.size() == 1)
        MakePanelAtIndexVisible(0);
    else
        page->SetVisible(false);
    UpdateTabButtons();
}

void CtrlTabPanel::MakePanelAtIndexVisible(unsigned index)
{
    if (index >= m_pages.size()) return;
    // A page's listener may add pages: walk a copy.
    const std::vector<VObjectRef<Ctrl>> pages = m_pages;
    // Going from page 0 to page 2 of three hides 0 and tells it of the loss, leaves 1 hidden
    // without an event, and tells 2 of the gain. The chosen page gets its event even if it was
    // already visible.
    for (size_t i = 0; i < pages.size(); ++i)
    {
        Ctrl* page = pages[i].get();
        const bool wasVisible = page->IsVisible();
        const bool visible = i == index;
        page->SetVisible(visible);
        if (visible)
            page->NotifyListeners(CtrlEvent::eFocusGained);
        else if (wasVisible)
            page->NotifyListeners(CtrlEvent::eFocusLost);
    }
    NotifyListeners(CtrlEvent::eValueChanged);
}

void CtrlTabPanel::MakePanelVisible(Ctrl* page)
{
    const auto found = std::find_if(m_pages.begin(), m_pages.end(),
                                    [page](const VObjectRef<Ctrl>& p) { return p.get() == page; });
    if (!page || found == m_pages.end()) return;
    const int index = static_cast<int>(found - m_pages.begin());
    MakePanelAtIndexVisible(static_cast<unsigned>(index));
    if (m_tabButtons) m_tabButtons->SetValue(index);
}

unsigned CtrlTabPanel::GetIndexOfVisiblePanel() const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i]->IsVisible()) return static_cast<unsigned>(i);
    // Also the answer when no page is visible; GetVisiblePanel returns null in that case.
    return 0;
}

Ctrl* CtrlTabPanel::GetVisiblePanel() const
{
    for (const VObjectRef<Ctrl>& page : m_pages)
        if (page->IsVisible()) return page.get();
    return nullptr;
}

void CtrlTabPanel::SetTabButtons(const VObjectRef<CtrlButtonGroup>& group)
{
    if (m_tabButtons) m_tabButtons->RemoveListener(this);
    m_tabButtons = group;
    if (m_tabButtons) m_tabButtons->SetListener(this, CtrlEvent::GetDefaultEventList());
    if (m_pages.empty()) return;
    // A new bar starts at the first page, whichever was shown before.
    MakePanelAtIndexVisible(0);
    UpdateTabButtons();
}

void CtrlTabPanel::UpdateTabButtons()
{
    if (!m_tabButtons) return;
    // Hold the bar: a listener of its children may let go of it.
    const VObjectRef<CtrlButtonGroup> group = m_tabButtons;
    group->RemoveAllChildren();
    group->PreventChildRectsBeingUpdated(true);
    for (size_t i = 0; i < m_pages.size(); ++i)
    {
        auto button = CtrlButton::NewTyped();
        button->SetText(m_pages[i]->GetName());
        button->Init(static_cast<int>(i), TRect<int>(0, 0, 50, group->Height()), group.get(), nullptr);
    }
    group->PreventChildRectsBeingUpdated(false);
}

void CtrlTabPanel::HandleControlEvent(const CtrlEvent& event)
{
    if (event.GetEventID() != CtrlEvent::eValueChanged || !m_tabButtons || event.GetSender() != m_tabButtons.get())
        return;
    const int value = m_tabButtons->IntValue();
    if (value >= 0) MakePanelAtIndexVisible(static_cast<unsigned>(value));
}

} // namespace VCtrl
