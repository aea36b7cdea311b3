#include "BracklinDialog.h"

#include "CtrlEvent.h"
#include "CtrlStyle.h"
#include "Paths.h"

#include <cstdio>

using VFoundation::SString;
using VFoundation::VString;

V_IMPLEMENT_CLASS(BracklinDialog, DialogBase)

BracklinDialog::BracklinDialog(VFoundation::VClass* cls) : DialogBase(cls ? cls : TheClass())
{
    LoadSkin();
}

void BracklinDialog::LoadSkin()
{
    InitializeSkinFromXMLDefinitionFileNamed(
        Paths::GetResourcesFolder().CopyWithPathComponentAppended("DialogPanel.skin"), false, false, false, false);
    SetPanelSize(Width(), Height());
    Connect(m_title, "Title", 0, nullptr);
    for (int k = 1; k <= kButtons; ++k)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "Button%d", k);
        const int value = k - 1;
        Connect(m_buttons[k - 1], name,
                [this, value](const VCtrl::CtrlEvent& event) {
                    NotifyListeners(VCtrl::CtrlEvent::eValueChanged, VFoundation::SValue(value), event.GetModifiers());
                },
                0);
    }
    for (int k = 1; k <= kLabels; ++k)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "Label%d", k);
        Connect(m_labels[k - 1], name, 0, nullptr);
    }
}

void BracklinDialog::Initialize(int id, const VString& title, const VString& text, VCtrl::ICtrlListener* listener,
                                const VString& first, const VString& second, const VString& third)
{
    SetID(id);
    // Added, never replacing: every earlier caller keeps hearing the dialog.
    AddListener(listener, VCtrl::CtrlEvent::GetDefaultEventList());
    if (m_title) m_title->SetValue(title);

    std::vector<VString> parts;
    ConvertInputTextToSeperateStrings(parts, text);
    for (int k = 0; k < kLabels; ++k)
        if (m_labels[k]) m_labels[k]->SetValue(k < static_cast<int>(parts.size()) ? parts[k] : VString(""));
    SetContentLabelsStyle(VCtrl::CtrlStyle::FindStyleWithName("LeftLabelStyle"));

    const VString* titles[kButtons] = {&first, &second, &third};
    for (int k = 0; k < kButtons; ++k)
    {
        if (!m_buttons[k]) continue;
        // The first button always shows, even untitled.
        const bool shown = k == 0 || !titles[k]->IsEmpty();
        m_buttons[k]->SetUserEnableState(shown);
        if (shown) m_buttons[k]->SetText(SString(*titles[k]));
    }
}

void BracklinDialog::ConvertInputTextToSeperateStrings(std::vector<VString>& list, const VString& text)
{
    const std::string& whole = text.StdString();
    size_t start = 0;
    for (;;)
    {
        const size_t at = whole.find('~', start);
        list.emplace_back(SString(whole.substr(start, at == std::string::npos ? std::string::npos : at - start).c_str()));
        if (at == std::string::npos) break;
        start = at + 1;
    }
}

void BracklinDialog::SetContentLabelsStyle(const VFoundation::VObjectRef<VCtrl::CtrlStyle>& style)
{
    for (auto& label : m_labels)
        if (label) label->SetStyle(style);
}

VFoundation::VObjectRef<VCtrl::CtrlStyle> BracklinDialog::GetDefaultContentLabelsStyleFor(bool centred, bool emphasised)
{
    const char* name = centred ? (emphasised ? "HeaderLabelStyle" : "CenterLabelStyle")
                               : (emphasised ? "BoldLeftLabelStyle" : "LeftLabelStyle");
    return VCtrl::CtrlStyle::FindStyleWithName(name);
}
