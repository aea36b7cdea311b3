#pragma once
// The header bar on the editor-page bench: its buttons by name, its notices
// handed to it directly, and a Settle that clears the tap, so each check
// sees only what followed the last one.

#include "EditorPageBench.h"

#include "CtrlButton.h"
#include "HeaderBar.h"

namespace TorvaTest {

class HeaderBarFixture : public EditorPageBench
{
protected:
    void Opened() override
    {
        m_header = m_editor->GetHeaderBar();
        ASSERT_NE(m_header, nullptr);
    }
    // The audio side's block, then the editor's drain; the tap starts empty.
    void Settle()
    {
        EditorPageBench::Settle();
        m_recorder.seen.clear();
    }

    VCtrl::CtrlButton* Button(const char* name) const { return m_header->GetButton(name); }
    void Notify(uint32_t type, std::initializer_list<VFoundation::VValue> values = {})
    {
        auto message = VFoundation::MakeRef<Message>();
        message->SetMessageType(type);
        message->SetMessageValues(values);
        m_header->HandleMessage(message.get());
    }

    HeaderBar* m_header = nullptr;
};

} // namespace TorvaTest
