// Time-stretched layers heard through the render host: their 16 voices are a
// pool of their own, and a 17th note steals only among them.
#include "CStaticTimer.h"
#include "RenderTestSupport.h"
#include "TorvaVoice.h"
#include "VoiceHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using TorvaTest::Note;
using TorvaTest::Peak;
using TorvaTest::Sub;

class StretchRender : public TorvaTest::RenderTest
{
protected:
    // How many of the 16 time-stretch voices, free or playing, hold the
    // option's engine.
    size_t Holding(int which)
    {
        const VoiceHandler& pool = Voices().GetTimeStretchPool();
        size_t n = 0;
        for (const VoiceList* list : {&pool.GetFreeList(), &pool.GetPlayingList()})
            for (const TorvaVoice* v : list->GetVoices()) n += v->GetTimeStretchEngine(which) ? 1 : 0;
        return n;
    }
    bool AllHave(int which) { return Holding(which) == VoiceManager::kNumberOfTimeStretchVoices; }
    bool NoneHas(int which) { return Holding(which) == 0; }
    void SetLayerParameterAsTheEditorDoes(Layer::LayerParameters parameter, float value)
    {
        T().PostMessageToSynthImmediate(MessageType::e_setLayerParameter, 0, 0, 0, -1, -1, -1,
                                        static_cast<int>(parameter), value,
                                        static_cast<int>(Defines::ActualParameter));
    }
};

constexpr unsigned kDefaultBit = 1u << Layer::Default;
constexpr unsigned kFastBit = 1u << Layer::Fast;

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

// An instance starts with no engine, and a kit with no stretching layer
// never makes one.
TEST_F(StretchRender, APlainKitMakesNoEngine)
{
    Open(4096);
    EXPECT_EQ(Voices().GetPreparedTimeStretch(), 0u);
    AddLayer(0, 0, 0, Wav(4800, 0.25f));
    const TorvaRender::RenderResult r = Render({Note(0, 0)});
    T().RunEditorTick();
    EXPECT_GT(Peak(r, 0, 0, 4096), 0.1f);
    EXPECT_EQ(Voices().GetPreparedTimeStretch(), 0u);
    EXPECT_TRUE(NoneHas(0) && NoneHas(1));
}

// A restored state makes the engines of the options its layers stretch
// with before the first block, and only those; the first note stretches.
// A rate change makes them again at the new rate.
TEST_F(StretchRender, ARestoredStretchingLayerHasItsEnginesBeforeItsFirstNote)
{
    Open(4096);
    Layer& layer = AddLayer(0, 0, 0, Wav(48000, 0.25f));
    layer.SetLayerParameter(Layer::TimestretchActive, 1.0f, Defines::ActualParameter);
    layer.SetLayerParameter(Layer::TimestretchMode, 1.0f, Defines::ActualParameter);
    TorvaTest::RealtimeGuard guard("a stretched note starts");
    m_loop->SetBlockGuard(&guard);
    const TorvaRender::RenderResult r = Render({Note(0, 0)});
    m_loop->SetBlockGuard(nullptr);
    EXPECT_GT(guard.blocks, 0);
    EXPECT_EQ(Voices().GetPreparedTimeStretch(), kFastBit);
    EXPECT_TRUE(AllHave(Layer::Fast));
    EXPECT_TRUE(NoneHas(Layer::Default));
    const VoiceHandler& stretch = Voices().GetTimeStretchPool();
    ASSERT_EQ(stretch.GetPlayingList().Size(), 1u);
    EXPECT_TRUE(stretch.GetPlayingList().GetVoices().front()->UsesTimeStretch()) << "the first note stretched";
    EXPECT_GT(Peak(r, 0, 1024, 4096), 0.1f);

    T().setSampleRate(44100.0f);
    EXPECT_EQ(Voices().GetPreparedTimeStretch(), kFastBit);
    EXPECT_TRUE(AllHave(Layer::Fast));
    EXPECT_TRUE(NoneHas(Layer::Default));
}

// A layer the editor switches to stretching asks the editor tick for its
// engines; the notes after the tick stretch, and switching to the other
// option asks for that one.
TEST_F(StretchRender, ALayerSwitchedToStretchingGetsItsEnginesFromTheTick)
{
    Open(4096);
    AddLayer(0, 0, 0, Wav(48000, 0.25f));
    Render();
    SetLayerParameterAsTheEditorDoes(Layer::TimestretchActive, 1.0f);
    EXPECT_EQ(Voices().GetPreparedTimeStretch(), 0u) << "never on the audio side";
    T().RunEditorTick();
    EXPECT_EQ(Voices().GetPreparedTimeStretch(), kDefaultBit);
    EXPECT_TRUE(AllHave(Layer::Default));

    TorvaTest::RealtimeGuard guard("a switched layer's note");
    m_loop->SetBlockGuard(&guard);
    Render({Note(0, 0)}, false);
    m_loop->SetBlockGuard(nullptr);
    const VoiceHandler& stretch = Voices().GetTimeStretchPool();
    ASSERT_EQ(stretch.GetPlayingList().Size(), 1u);
    EXPECT_TRUE(stretch.GetPlayingList().GetVoices().front()->UsesTimeStretch());

    SetLayerParameterAsTheEditorDoes(Layer::TimestretchMode, 1.0f);
    T().RunEditorTick();
    EXPECT_EQ(Voices().GetPreparedTimeStretch(), kDefaultBit | kFastBit);
}

// A layer that stretches by a road that made no engines (as undo or paste
// would): its note asks the tick for them from the audio thread, under the
// real-time guard, and plays on; the tick then makes them.
TEST_F(StretchRender, ANoteOnALayerWithoutEnginesAsksTheTickForThem)
{
    Open(4096);
    Layer& layer = AddLayer(0, 0, 0, Wav(48000, 0.25f));
    layer.SetLayerParameter(Layer::TimestretchActive, 1.0f, Defines::ActualParameter);
    {
        // The process-wide tick would make the engines too if a pass fell
        // inside a slow (sanitizer) render: hold it off until they are counted.
        VCtrl::CStaticTimer::PassLock noPass;
        TorvaTest::RealtimeGuard guard("a note asks for engines");
        m_loop->SetBlockGuard(&guard);
        Render({Note(0, 0)}, false);
        m_loop->SetBlockGuard(nullptr);
        EXPECT_GT(guard.blocks, 0);
        EXPECT_EQ(Voices().GetPreparedTimeStretch(), 0u) << "nothing made on the audio side";
        EXPECT_TRUE(NoneHas(Layer::Default));
    }
    T().RunEditorTick();
    EXPECT_EQ(Voices().GetPreparedTimeStretch(), kDefaultBit);
    EXPECT_TRUE(AllHave(Layer::Default));
}

// The engines are made on one thread while the audio thread starts notes on
// a stretching layer: a note takes an engine only once it is whole.
TEST_F(StretchRender, EnginesMadeWhileNotesStartAreHandedOverWhole)
{
    Open(48000, 64);
    Layer& layer = AddLayer(0, 0, 0, Wav(4800, 0.25f));
    layer.SetLayerParameter(Layer::TimestretchActive, 1.0f, Defines::ActualParameter);
    std::vector<TorvaRender::MidiEvent> notes;
    for (int i = 0; i < 40; ++i) notes.push_back(Note(1200 * i, 0));
    std::atomic<bool> go{false};
    std::thread maker([&] {
        while (!go.load()) std::this_thread::yield();
        Voices().PrepareTimeStretch(kDefaultBit | kFastBit);
    });
    go.store(true);
    const TorvaRender::RenderResult r = Render(notes, false);
    maker.join();
    EXPECT_EQ(Voices().GetPreparedTimeStretch(), kDefaultBit | kFastBit);
    EXPECT_GT(Peak(r, 0, 0, 48000), 0.1f);
    // After the hand-over every note stretches.
    Render({Note(0, 0)}, false);
    bool stretched = false;
    for (const TorvaVoice* v : Voices().GetSortedVoices())
        if (v->IsTimeStretchVoice() && v->UsesTimeStretch()) stretched = true;
    EXPECT_TRUE(stretched);
}
