// Song-part recording heard through the render host: patterns started and
// stopped live by MIDI notes while the transport runs become the part starts
// and stops the song editor receives, at the same song times whatever the
// host's block size, with every block under the real-time guard.

#include "Engine.h"
#include "EngineState.h"
#include "ISynthInfo.h"
#include "MessageType.h"
#include "RenderLoop.h"
#include "RenderTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "StepPattern.h"
#include "SynthInfo.h"
#include "Torva.h"
#include "Track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using MT = MessageType::EMessageType;
using TorvaRender::MidiEvent;

constexpr int kRate = 48000;
// At 48 kHz and 120 bpm a quarter lasts 48000 * 60 / 120 = 24000 samples. Open sets the rate but
// not the tempo, so this holds only while the render settings default to 120.
constexpr int64_t kQN = 24000; // samples per quarter note at 120 bpm
// The pattern number a silent part carries, just outside the 0 to 23 that the notes can start.
constexpr int kSilence = 25;

struct Part
{
    bool started;
    int track;
    int pattern;
    double time;

    bool operator==(const Part& o) const
    {
        return started == o.started && track == o.track && pattern == o.pattern && std::fabs(time - o.time) < 1e-9;
    }
};

std::ostream& operator<<(std::ostream& out, const Part& p)
{
    return out << (p.started ? "start" : "stop") << " track " << p.track << " pattern " << p.pattern << " at "
               << p.time;
}

// The part notices, on whichever thread drains the editor queue.
class PartListener : public VMessaging::IMessageHandler
{
public:
    // Both notice types share one layout: index 0 is the track, index 3 the pattern, value 0 the
    // song time. Value 2, the phase, is read for starts only, so phases gets one entry per started
    // part.
    void HandleMessage(VMessaging::Message* message) override
    {
        if (!message) return;
        const uint32_t type = message->GetMessageType();
        if (type != MT::e_songPatternStarted && type != MT::e_songPatternStopped) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        parts.push_back({type == MT::e_songPatternStarted, message->GetMessageIndex(0), message->GetMessageIndex(3),
                         message->GetMessageValue(0).ValueAsDouble()});
        if (type == MT::e_songPatternStarted) phases.push_back(message->GetMessageValue(2).ValueAsDouble());
    }
    std::vector<Part> parts;
    std::vector<double> phases;

private:
    std::mutex m_mutex;
};

// The check exists only between the two calls: emplace builds it as a block starts and reset
// destroys it as the block ends, so work between blocks stays outside it.
class RealtimeGuard final : public TorvaRender::BlockGuard
{
public:
    void BlockStarts() noexcept override { m_check.emplace("live patterns recorded into the song"); }
    void BlockEnded() noexcept override { m_check.reset(); }

private:
    std::optional<TorvaTest::ScopedRealtimeCheck> m_check;
};

class SongRecordingRender : public ::testing::Test
{
protected:
    void Open(int block)
    {
        static const bool s_started = [] {
            InitializeSynthInfo();
            ISynthInfo::Get()->InitializeSynth(2400);
            return true;
        }();
        (void)s_started;
        // The loop was handed a raw pointer to the hold, so it goes first. Left to themselves the
        // members would be destroyed in reverse order of declaration, hold first; TearDown
        // therefore repeats these resets.
        m_loop.reset();
        m_hold.reset();
        TorvaRender::RenderSettings settings;
        settings.sampleRate = kRate;
        settings.blockSize = block;
        // 108000 samples: the last note-off falls at 96000, and the half quarter after it lets its
        // stop and the silence that follows be rendered too.
        settings.length = 4 * kQN + kQN / 2;
        m_loop = std::make_unique<TorvaRender::RenderLoop>(settings);
        std::string error;
        ASSERT_TRUE(m_loop->OpenLinked(&error)) << error;
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_loop->Host().Effect()->object));
        m_hold = std::make_unique<TorvaTest::EditorHold>(*m_torva);
        m_loop->SetBlockHold(m_hold.get());
    }
    void TearDown() override
    {
        m_loop.reset();
        m_hold.reset();
    }

    // A Gate pattern with one step: it plays while its note is held.
    void GatePattern(int engine, int slot)
    {
        auto pattern = VFoundation::MakeRef<StepPattern>();
        pattern->AllocateAllTracks(16);
        pattern->GetTrackPtr(0)->GetStep(0)->SetStepOn();
        pattern->SetSyncMode(StepPattern::Gate);
        VFoundation::VObjectRef<StepPattern> old;
        m_torva->GetEngine(engine)->SwapPattern(static_cast<unsigned>(slot), pattern, old);
    }
    void Listen()
    {
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        Torva::Port& port = *m_torva->GetMessagePort();
        port.RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &m_listener, port.EditorHandlers());
    }
    // The flush must come before the removal: it hands the listener the notices still queued,
    // which would otherwise be missing from parts. Find may return null, and then there is nothing
    // to remove.
    void StopListening()
    {
        std::lock_guard<std::recursive_mutex> lock(m_torva->EditorMutex());
        Torva::Port& port = *m_torva->GetMessagePort();
        port.FlushEditorMessagesToSpecificHandler(&m_listener);
        if (auto* list = port.EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()))
            std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&m_listener));
    }

    std::unique_ptr<TorvaRender::RenderLoop> m_loop;
    std::unique_ptr<TorvaTest::EditorHold> m_hold;
    // Belongs to the loop's host, so it is valid only while m_loop lives and is replaced by each
    // Open.
    Torva* m_torva = nullptr;
    PartListener m_listener;
};

// Channel 1 is engine 1; notes 12 to 35 start and stop its patterns 0 to 23.
MidiEvent PatternNote(int64_t at, int pattern, bool on)
{
    return {at, static_cast<unsigned char>(on ? 0x91 : 0x81), static_cast<unsigned char>(12 + pattern),
            static_cast<unsigned char>(on ? 100 : 0)};
}

TEST_F(SongRecordingRender, LivePatternNotesBecomePartsAtTheirSongTimesAtEveryBlockSize)
{
    // The note-off at sample 48000 gives two entries at 2.0, the stop of pattern 3 and the start
    // of silence; the note-on at 72000 ends that silence at 3.0. The last silence has no stop,
    // since nothing ends it before the render does.
    const std::vector<Part> expected = {
        {true, 1, 3, 1.0},         {false, 1, 3, 2.0}, {true, 1, kSilence, 2.0}, {false, 1, kSilence, 3.0},
        {true, 1, 5, 3.0},         {false, 1, 5, 4.0}, {true, 1, kSilence, 4.0},
    };
    // None of these sizes divides 24000, so the first note lands inside a block: with 4096 it is
    // 3520 samples into the sixth.
    for (int block : {7, 256, 4096})
    {
        SCOPED_TRACE(block);
        // The listener outlives each instrument, so the previous block size's notices must go
        // first.
        m_listener.parts.clear();
        m_listener.phases.clear();
        Open(block);
        GatePattern(1, 3);
        GatePattern(1, 5);
        m_torva->GetEngine(1)->GetEngineState().SetCurrentPattern(3);
        Listen();
        m_loop->SetEvents({PatternNote(kQN, 3, true), PatternNote(2 * kQN, 3, false), PatternNote(3 * kQN, 5, true),
                           PatternNote(4 * kQN, 5, false)});
        RealtimeGuard guard;
        m_loop->SetBlockGuard(&guard);
        TorvaRender::RenderResult result;
        std::string error;
        EXPECT_TRUE(m_loop->Render(result, &error)) << error;
        m_loop->SetBlockGuard(nullptr);
        StopListening();
        EXPECT_EQ(m_listener.parts, expected);
        // Each part starts somewhere inside its pattern of four quarter notes.
        for (double phase : m_listener.phases) EXPECT_TRUE(phase >= 0.0 && phase < 4.0) << phase;
    }
}

} // namespace
