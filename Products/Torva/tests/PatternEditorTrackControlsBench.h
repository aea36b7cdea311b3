#pragma once
// Track headers on the pattern page of the real instrument, made as the
// step editor makes them (track index, the shared skin node, enabled,
// delegate, refresh, lanes closed, index again) and stacked down a column
// at the page's left. Each header hears the editor side's notices, as the
// step editor passes them on, and its value-changed events (the automate
// switch) are kept in `m_lanes`.
//
//     LayOutHeaders({{3}, {4, 12}});          // tracks 3 and 4, 22 and 12 px tall
//     Drive().ClickOn(*Header(0).GetMuteButton());
//     Settle();

#include "PatternEditorTestBench.h"

#include "CtrlButton.h"
#include "CtrlKnob.h"
#include "CtrlLabel.h"
#include "PatternEditorTrackControls.h"
#include "ScriptedDialogs.h"
#include "SerializationNode.h"

#include <memory>
#include <vector>

namespace TorvaTest {

class TrackHeaderBench : public PatternEditorTestBench
{
protected:
    struct Lane
    {
        unsigned track;
        bool open;
        int modifiers;
    };

    void TearDown() override
    {
        RemoveHeaders();
        PatternEditorTestBench::TearDown();
    }

    // The one node every header loads from, read once per test.
    VFoundation::SerializationNode& SkinNode()
    {
        if (!m_skin)
        {
            m_skin = std::make_unique<VFoundation::SerializationNode>(VFoundation::SString("root"));
            EXPECT_TRUE(PatternEditorTrackControls::ReadSkinNode(*m_skin)) << "the pack holds the header skin";
        }
        return *m_skin;
    }

    VFoundation::VObjectRef<PatternEditorTrackControls> MakeHeader(unsigned track, VFoundation::SerializationNode& node)
    {
        auto header = VFoundation::MakeRef<PatternEditorTrackControls>(track);
        header->LoadSkin(node);
        header->SetEnabled(true);
        header->SetDelegate(m_torva);
        header->DoUpdate();
        header->SetAutomationOpen(false);
        header->SetAutomationDisabled(false);
        header->SetEnabled(true);
        header->SetTrackIndex(track);
        PatternEditorTrackControls* raw = header.get();
        header->SetListener(VCtrl::CtrlEvent::eValueChanged, [this, raw](const VCtrl::CtrlEvent& e) {
            m_lanes.push_back({raw->GetTrackIndex(), e.GetUserValue().ValueAsBool(), e.GetModifiers()});
        });
        return header;
    }

    void LayOutHeaders(const std::vector<RowSpec>& rows, int width = 160)
    {
        RemoveHeaders();
        std::vector<VFoundation::VObjectRef<VCtrl::Ctrl>> pages;
        Root().GetChildrenWithClass(PatternPanel::TheClass(), pages, true);
        ASSERT_FALSE(pages.empty());
        VCtrl::Ctrl* page = pages.front().get();
        m_column = VCtrl::CtrlPanel::NewTyped();
        m_column->SetName(VFoundation::SString("TrackColumn"));
        m_column->SetStyleAttribute(VCtrl::CtrlStyle::colFill, Named("PanelDarkest"));
        m_column->SetStyleAttribute(VCtrl::CtrlStyle::optDrawBorder, false);
        m_column->Init(0, VCtrl::TRect<int>(0, 0, width, page->Height()), page);
        int y = 0;
        for (const RowSpec& want : rows)
        {
            auto header = MakeHeader(want.track, SkinNode());
            header->Init(static_cast<int>(want.track), VCtrl::TRect<int>(0, y, width, want.height), m_column.get());
            m_port->RegisterHandler(Message::TheClass(), header.get(), m_port->EditorHandlers());
            m_headers.push_back(header);
            y += want.height;
        }
    }
    void RemoveHeaders()
    {
        for (const auto& header : m_headers)
            if (auto* list = m_port ? m_port->EditorHandlers().Find(Message::TheClass()) : nullptr)
                std::erase(*list, static_cast<VMessaging::IMessageHandler*>(header.get()));
        if (m_column && m_column->GetParent()) m_column->GetParent()->RemoveChild(m_column.get());
        m_headers.clear();
        m_column = nullptr;
    }
    PatternEditorTrackControls& Header(size_t i) const { return *m_headers.at(i); }
    VCtrl::CtrlPanel& Column() const { return *m_column; }

    // A message of the main class to the editor side, as the synth posts it.
    void Notify(uint32_t type, std::initializer_list<int32_t> indices)
    {
        ASSERT_TRUE(m_port->PostMessageToEditor(type, indices, {}));
        m_torva->RunEditorTick();
    }
    // A track message applied by the audio side, not through a header.
    void PostForTrack(uint32_t type, unsigned track, const VFoundation::SValue& value)
    {
        const int t = static_cast<int>(track);
        ASSERT_TRUE(m_torva->SendMessageToSynth(type, EngineIndex(), t, -1, SlotIndex(), t, -1, value, {}, {}));
        Settle();
    }

    std::vector<std::string> Alerts() const
    {
        std::vector<std::string> texts;
        for (const auto& call : m_dialogs.Calls(VCtrl::ScriptedDialogs::Kind::Alert)) texts.push_back(call.text);
        return texts;
    }

    VCtrl::ScriptedDialogs m_dialogs;
    std::vector<Lane> m_lanes;
    std::vector<VFoundation::VObjectRef<PatternEditorTrackControls>> m_headers;

private:
    std::unique_ptr<VFoundation::SerializationNode> m_skin;
    VFoundation::VObjectRef<VCtrl::CtrlPanel> m_column;
};

} // namespace TorvaTest
