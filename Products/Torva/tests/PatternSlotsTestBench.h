#pragma once
// The pattern slot strip on the pattern page of the real instrument: made
// from its skin, given the instrument as its delegate and placed at the top
// of the page, as the pattern toolbar places it.
//
//     Drive().RightClick(CentreOfSlot(3));
//     Choose(ItemNamed(*OpenMenu(), "Clear pattern"));
//     Settle();

#include "PatternEditorTestBench.h"

#include "PatternConvertor.h"
#include "PatternSelector.h"
#include "PatternSelectors.h"
#include "ToolRunner.h"

#include <string>
#include <vector>

namespace TorvaTest {

class PatternSlotsTestBench : public PatternEditorTestBench
{
protected:
    using Selector = PatternSelector;

    void SetUp() override
    {
        PatternEditorTestBench::SetUp();
        if (HasFatalFailure()) return;
        m_strip = PatternSelectors::NewTyped();
        ASSERT_TRUE(m_strip);
        m_strip->SetName(VFoundation::SString("Selectors"));
        VCtrl::Ctrl* page = Page();
        ASSERT_NE(page, nullptr);
        const VCtrl::TRect<int> skin = m_strip->GetRect();
        m_strip->Init(0, VCtrl::TRect<int>(8, 8, skin.width, skin.height), page);
        m_strip->SetDelegate(m_torva);
        Settle();
        m_recorder.seen.clear();
    }
    void TearDown() override
    {
        if (m_strip && m_strip->GetParent()) m_strip->GetParent()->RemoveChild(m_strip.get());
        m_strip = nullptr;
        PatternEditorTestBench::TearDown();
    }

    PatternSelectors& Strip() const { return *m_strip; }
    PatternSelector& Slot(unsigned slot) const { return *m_strip->GetSelector(slot); }
    VCtrl::TPoint<int> CentreOfSlot(unsigned slot) const { return RootDriver::CentreOf(Slot(slot)); }

    // The pattern in a slot of the current engine (null when there is none).
    StepPattern* PatternIn(int slot) const { return m_torva->GetPattern(EngineIndex(), slot); }
    // Puts a fresh pattern of that many steps in the slot while the audio side
    // rests; notes from step 0 as Lay writes them on track 0.
    StepPattern& PutPattern(int slot, unsigned steps, const char* notes = "", const char* name = nullptr)
    {
        auto pattern = VFoundation::MakeRef<StepPattern>();
        pattern->AllocateAllTracks(steps);
        VFoundation::VObjectRef<StepPattern> old;
        m_torva->GetEngine(EngineIndex())->SwapPattern(static_cast<unsigned>(slot), pattern, old);
        StepPattern& now = *PatternIn(slot);
        Track& track = *now.GetTrackPtr(0);
        for (int i = 0; notes[i]; ++i)
        {
            Step& step = *track.GetStep(i);
            if (notes[i] == '.') continue;
            step.SetStepOn();
            if (notes[i] == 'T') step.SetTied();
        }
        if (name) now.SetNameOfPattern(VFoundation::VFixedString<64>(name));
        return now;
    }
    // Leaves the slot without a pattern.
    void RemovePattern(int slot)
    {
        VFoundation::VObjectRef<StepPattern> none, old;
        m_torva->GetEngine(EngineIndex())->SwapPattern(static_cast<unsigned>(slot), none, old);
    }

    // The types of the messages the audio side drained since the last clear.
    std::vector<uint32_t> PostedTypes() const
    {
        std::vector<uint32_t> types;
        for (const PostedMessage& p : m_recorder.seen) types.push_back(p.type);
        return types;
    }
    static std::vector<int32_t> SlotIndices(int engine, int slot) { return {engine, -1, -1, slot, -1, -1}; }

    // The stored form of a slot's pattern, to compare before and after.
    std::string PatternForm(int slot) const
    {
        const StepPattern* pattern = PatternIn(slot);
        if (!pattern) return {};
        auto root = KitTest::Store(*const_cast<StepPattern*>(pattern), "StepPattern");
        return KitTest::XmlText(*root, TestTools::TempPath("slot-form.xml"));
    }

    VCtrl::Ctrl* Page() const
    {
        std::vector<VFoundation::VObjectRef<VCtrl::Ctrl>> pages;
        Root().GetChildrenWithClass(PatternPanel::TheClass(), pages, true);
        return pages.empty() ? nullptr : pages.front().get();
    }

    VFoundation::VObjectRef<PatternSelectors> m_strip;
};

} // namespace TorvaTest
