// The slicer's waveform in the instrument's editor on the test's Xvfb, with
// the server's own pointer: a pen click inserts a locked slice under the
// pointer, and a marker grabbed in the slice strip and moved past its
// neighbour is sorted at the release, one undo entry for each.
#include "SliceEditorTestSupport.h"

#include "Editor.h"
#include "RootControl.h"
#include "SliceAnalysis.h"
#include "SliceWaveEditor.h"
#include "UndoManager.h"

#include <gtest/gtest.h>

#include "InProcessEditorXTest.h"
#include "X11Display.h"

#include <vector>

// Last: the X headers define None.
#include "HostWindowProbe.h"

namespace {

using VCtrl::TRect;
using VFoundation::VObjectRef;

class XServerSliceEditor : public TorvaTest::InProcessEditorXTest
{
protected:
    void TearDown() override
    {
        if (m_editor && m_editor->GetParent()) m_editor->GetParent()->RemoveChild(m_editor.get());
        m_editor = nullptr;
        InProcessEditorXTest::TearDown();
    }
    bool Pump(const std::function<bool()>& done)
    {
        return TorvaTest::PumpUntil(done, 5.0, [&] {
            m_client->Sync();
            m_host.Dispatch(effEditIdle);
        });
    }
    std::vector<uint32_t> Starts() const
    {
        std::vector<uint32_t> out;
        const VObjectRef<SliceAnalysis>& analysis = m_file->GetUserSliceAnalysis();
        for (unsigned i = 0; analysis && i < analysis->GetNumberOfSlices(); ++i)
            out.push_back(analysis->GetSlice(i)->GetSlicePoint());
        return out;
    }

    VObjectRef<AudioFile> m_file;
    VObjectRef<SliceWaveEditor> m_editor;
};

TEST_F(XServerSliceEditor, APenClickInsertsAndAMarkerMovedPastItsNeighbourIsSortedAtTheRelease)
{
    OpenEditor();
    RootControl* root = m_torva->GetEditor()->GetRoot();
    ASSERT_NE(root, nullptr);
    m_file = m_torva->GetAudioFileManager()->LoadSample(
        VFoundation::SString(WaveTestFiles::ClickTrain("x-slice-clicks.wav", 48000, {8000, 16000, 24000})));
    ASSERT_TRUE(m_file && m_file->HasAudioBuffer());
    VObjectRef<SliceAnalysis> analysis = SliceAnalysis::NewTyped();
    for (const int at : {8000, 16000, 24000}) analysis->AddSlice(at, false, false);
    m_file->SetUserSliceAnalysis(analysis);
    // No slicer page holds the editor yet: one on top of the editor.
    const int left = 300;
    const int top = 300;
    m_editor = SliceWaveEditor::NewTyped();
    m_editor->SetDelegate(m_torva);
    m_editor->SetZOrder(1000);
    m_editor->Init(7, TRect<int>(left, top, 602, 245), root);
    m_editor->SetAudioFile(m_file);
    m_editor->SetDrawSlices(true);
    m_editor->UpdateDisplay(false);
    UndoManager* undo = m_torva->GetUndoManager();
    const int undos = undo->GetNumUndoSteps();

    // A click in the wave area with the pen.
    const int waveY = top + 150;
    const int insertX = left + m_editor->ConvertSamplePositionToX(30000);
    const uint32_t inserted = m_editor->ConvertXToSamplePosition(insertX - left);
    m_client->MoveTo(insertX, waveY);
    ASSERT_TRUE(Pump([&] { return root->GetHoverCtrl() == m_editor.get(); }));
    m_client->Button(1, true);
    ASSERT_TRUE(Pump([&] { return Starts().size() == 4; }));
    m_client->Button(1, false);
    ASSERT_TRUE(Pump([&] { return !m_editor->IsButtonHeld(); }));
    EXPECT_EQ(Starts(), (std::vector<uint32_t>{8000, 16000, 24000, inserted}));
    EXPECT_TRUE(m_file->GetUserSliceAnalysis()->GetSlice(3)->m_locked);

    // The first marker in the slice strip, moved past the second.
    const int stripY = top + 37;
    const int grab = left + m_editor->ConvertSamplePositionToX(8000);
    const int to = left + m_editor->ConvertSamplePositionToX(20000);
    m_client->MoveTo(grab, stripY);
    ASSERT_TRUE(Pump([&] { return m_editor->GetHoveredSlice() == 0; }));
    m_client->Button(1, true);
    ASSERT_TRUE(Pump([&] { return m_editor->GetDraggedSlice() == 0; }));
    for (const int x : {grab + 30, grab + 80, to}) m_client->MoveTo(x, stripY);
    const uint32_t moved = m_editor->ConvertXToSamplePosition(to - left);
    ASSERT_TRUE(Pump([&] { return Starts().front() == moved; }));
    m_client->Button(1, false);
    ASSERT_TRUE(Pump([&] { return m_editor->GetDraggedSlice() == -1; }));
    EXPECT_EQ(Starts(), (std::vector<uint32_t>{16000, moved, 24000, inserted}));
    EXPECT_EQ(undo->GetNumUndoSteps(), undos + 2);
    EXPECT_EQ(undo->GetUndoDescription(0).StdString(), "Moved slice 1");
}

} // namespace
