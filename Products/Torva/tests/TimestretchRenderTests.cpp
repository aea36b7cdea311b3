// Time-stretched layers heard through the render host: their 16 voices are a
// pool of their own, and a 17th note steals only among them.
#include "RenderTestSupport.h"
#include "TorvaVoice.h"
#include "VoiceHandler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using TorvaTest::Note;
using TorvaTest::Peak;
using TorvaTest::Sub;

class StretchRender : public TorvaTest::RenderTest
{
};

} // namespace

TEST_F(StretchRender, The17thStretchedNoteStealsTheOldestStretchedVoiceOnly)
{
    Open(4096);
    const VFoundation::VObjectRef<AudioFile> file = Wav(48000, 0.25f);
    // The oldest voice of all is a normal one, on sub output 2.
    AddLayer(0, 0, 0, file, Sub(2));
    // Engine 1's pads 0 .. 16 each stretch; pad 0 is heard on sub output 1,
    // pad 1 on sub output 3.
    for (int pad = 0; pad <= 16; ++pad)
    {
        Layer& layer = AddLayer(1, pad, 0, file, pad == 0 ? Sub(1) : pad == 1 ? Sub(3) : AudioOutputs::kParent);
        layer.SetLayerParameter(Layer::TimestretchActive, 1.0f, Defines::ActualParameter);
    }
    std::vector<TorvaRender::MidiEvent> notes = {Note(0, 0)};
    for (int pad = 0; pad <= 16; ++pad) notes.push_back(Note(100 + 10 * pad, pad, 127, 1));
    TorvaTest::NoticeCounter stolen(MessageType::e_updateVoiceStolen);
    Listen(stolen);
    const TorvaRender::RenderResult r = Render(notes);
    StopListening(stolen);

    EXPECT_EQ(stolen.count.load(), 1);
    const VoiceHandler& stretch = Voices().GetTimeStretchPool();
    EXPECT_EQ(stretch.GetPlayingList().Size(), 16u);
    EXPECT_EQ(Voices().GetNormalPool().GetPlayingList().Size(), 1u);
    std::vector<bool> playing(17, false);
    for (const TorvaVoice* v : Voices().GetSortedVoices())
        if (v->GetEngine() == 1)
        {
            EXPECT_TRUE(v->IsTimeStretchVoice());
            playing[static_cast<size_t>(v->GetPad())] = true;
        }
    EXPECT_FALSE(playing[0]) << "the first stretched note lost its voice";
    for (int pad = 1; pad <= 16; ++pad) EXPECT_TRUE(playing[static_cast<size_t>(pad)]) << pad;

    // Heard: the stolen note falls silent, the rest play on.
    EXPECT_GT(Peak(r, 2, 0, 260), 0.05f) << "the first stretched note sounded";
    EXPECT_EQ(Peak(r, 2, 1024, 4096), 0.0f);
    EXPECT_GT(Peak(r, 4, 1024, 4096), 0.05f);
    EXPECT_GT(Peak(r, 6, 1024, 4096), 0.05f);
}
