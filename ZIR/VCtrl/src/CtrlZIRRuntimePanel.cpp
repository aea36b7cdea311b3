/*
 * Stacks a strip of tab buttons over a tab panel and fills it with pages. The constructor wires
 * both together and adds the object page; further pages are appended by the owner. A tracked root
 * is passed on by checking each page's class, as the pages share no interface for it.
 */
#include "CtrlZIRRuntimePanel.h"

#include "CtrlButtonGroup.h"
#include "CtrlTabPanel.h"
#include "CtrlZIRDisplaySpeedPanel.h"
#include "CtrlZIRRuntimeObjectPanel.h"

namespace VCtrl {

using VFoundation::SString;

V_IMPLEMENT_CLASS(CtrlZIRRuntimePanel, CtrlPanel)

namespace {

// A page fills the tab panel.
void FillParent(Ctrl& page)
{
    page.SetDynamicCtrl(true);
    page.SetBoundsResizeMode(3);
}

} // namespace

// The button group must exist before SetTabButtons links it to the panel. Its strip is 30 high,
// and the panel's top inset of 30 has to match.
CtrlZIRRuntimePanel::CtrlZIRRuntimePanel(VClass* cls) : CtrlPanel(VObjectRef<CtrlStyle>(), cls ? cls : TheClass())
{
    m_tabButtons = CtrlButtonGroup::NewTyped();
    m_tabButtons->SetName(SString("ZIRRuntimeTabButtonGroup"));
    m_tabButtons->Init(0, {0, 0, 245, 30}, this, nullptr);
    m_tabButtons->SetSpacing(3, 3, 3, 3, 0, false);
    m_tabButtons->SetUseChildIDs(true);

    m_tabPanel = CtrlTabPanel::NewTyped();
    m_tabPanel->SetDynamicCtrl(true);
    m_tabPanel->Init(0, {0, 30, 245, 400}, this, nullptr);
    const AxisResizeInfo belowTabs[4] = {{FixedNear, 30}, {FixedNear, 0}, {FixedNear, 0}, {FixedNear, 0}};
    m_tabPanel->SetAxisResizeModes(belowTabs);
    m_tabPanel->SetTabButtons(m_tabButtons);

    VObjectRef<CtrlZIRRuntimeObjectPanel> objects = CtrlZIRRuntimeObjectPanel::NewTyped();
    FillParent(*objects);
    objects->SetName(SString("Objects"));
    m_tabPanel->AddPanel(objects.get());
    m_tabPanel->LayoutChildrenUsingAutoSizing();
}

CtrlZIRRuntimePanel::~CtrlZIRRuntimePanel() = default;

// A null panel is ignored. The name is set before the page is added, so the title is in place when
// the tab panel receives it.
void CtrlZIRRuntimePanel::AddCustomPanel(CtrlPanel* panel, const SString& title)
{
    if (!panel) return;
    FillParent(*panel);
    panel->SetName(title);
    m_tabPanel->AddPanel(panel);
    m_tabPanel->LayoutChildrenUsingAutoSizing();
}

// Nothing is remembered here: a page added later has no root until this is called again. Null
// clears it.
void CtrlZIRRuntimePanel::SetRootToTrack(CtrlRoot* root)
{
    for (const VObjectRef<Ctrl>& page : m_tabPanel->GetPanels())
    {
        if (!page) continue;
        if (page->IsKindOfClass(CtrlZIRDisplaySpeedPanel::TheClass()))
            static_cast<CtrlZIRDisplaySpeedPanel*>(page.get())->SetRootToTrack(root);
        else if (page->IsKindOfClass(CtrlZIRRuntimeObjectPanel::TheClass()))
            static_cast<CtrlZIRRuntimeObjectPanel*>(page.get())->SetRootToTrack(root);
    }
}

} // namespace VCtrl
