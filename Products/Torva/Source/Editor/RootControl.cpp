#include "RootControl.h"

#include "Binding.h"
#include "ILearnDelegate.h"
#include "Torva.h"

#include <algorithm>
#include <cstring>

RootControl::RootControl(IScalingFactorDelegate* delegate, const VCtrl::TRect<int>& rect, bool inStandalone)
    : CtrlRoot(delegate, rect, nullptr), m_inStandalone(inStandalone)
{
}

RootControl::~RootControl() = default;

bool RootControl::IsStandaloneHost(const char* product, const char* vendor)
{
    return std::strcmp(product, "Standalone") == 0 && std::strcmp(vendor, "Vendrasil") == 0;
}

void RootControl::SetTorva(Torva* torva)
{
    m_torva = torva;
    if (!torva) return;
    // Zeroed and terminated: a host may fill the whole buffer.
    char product[256] = {};
    char vendor[256] = {};
    torva->getHostProductString(product);
    torva->getHostVendorString(vendor);
    product[sizeof product - 1] = '\0';
    vendor[sizeof vendor - 1] = '\0';
    m_inStandalone = IsStandaloneHost(product, vendor);
}

void RootControl::AskBinding(Learnable& entry)
{
    if (entry.delegate) entry.delegate->GetBindingForControl(entry.control, entry.binding);
}

void RootControl::AddLearnableControl(VCtrl::Ctrl* control, ILearnDelegate* delegate, bool immediate)
{
    if (!control) return;
    auto found = std::find_if(m_learnables.begin(), m_learnables.end(),
                              [control](const Learnable& entry) { return entry.control == control; });
    if (found == m_learnables.end())
        found = m_learnables.insert(m_learnables.end(), Learnable{control, delegate, {}});
    else
        found->delegate = delegate;
    if (immediate) AskBinding(*found);
}

void RootControl::RebindLearnableControl(VCtrl::Ctrl* control)
{
    for (Learnable& entry : m_learnables)
        if (entry.control == control) AskBinding(entry);
}

void RootControl::RemoveLearnableControl(VCtrl::Ctrl* control, bool /*removeBindings*/)
{
    std::erase_if(m_learnables, [control](const Learnable& entry) { return entry.control == control; });
}

void RootControl::UpdateCurrentBindings(bool force)
{
    for (Learnable& entry : m_learnables)
        if (force || !entry.binding) AskBinding(entry);
}

bool RootControl::IsLearnable(const VCtrl::Ctrl* control) const
{
    return std::any_of(m_learnables.begin(), m_learnables.end(),
                       [control](const Learnable& entry) { return entry.control == control; });
}

Binding* RootControl::GetBindingOf(const VCtrl::Ctrl* control) const
{
    for (const Learnable& entry : m_learnables)
        if (entry.control == control) return entry.binding.get();
    return nullptr;
}

bool RootControl::RemoveAllChildren()
{
    m_learnables.clear();
    return CtrlRoot::RemoveAllChildren();
}
