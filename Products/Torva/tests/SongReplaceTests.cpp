// The song replacement message through the instrument's real port: filled
// as the song editor fills it, handled on a drain under the real-time guard,
// and the track copies the editor gets back.

#include "AllocationCounter.h"
#include "MemoryManager.h"
#include "ReplaceSongMessage.h"
#include "SongSequencer.h"
#include "StderrCapture.h"
#include "TorvaMessageRoad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace TorvaTest;
using Parts = std::vector<std::pair<uint32_t, double>>;

Parts Summary(const std::vector<SongPart>& parts)
{
    Parts out;
    for (const SongPart& p : parts) out.emplace_back(p.GetPattern(), p.GetStartTime());
    return out;
}

// Parts of pattern (i % 24) one quarter note long at i, for the given i.
std::vector<SongPart> PartsAt(const std::vector<int>& starts)
{
    std::vector<SongPart> parts(starts.size());
    for (size_t i = 0; i < starts.size(); ++i)
        parts[i].Init(static_cast<uint32_t>(starts[i] % 24), starts[i], 1.0, 0.0);
    return parts;
}

std::vector<int> Descending(int count, int from = 0)
{
    std::vector<int> starts;
    for (int i = count - 1; i >= 0; --i) starts.push_back(from + i);
    return starts;
}

// The song editor's side: which tracks came back, with their parts; the
// copies are released here, on the editor's thread.
class TrackCopies : public VMessaging::IMessageHandler
{
public:
    void HandleMessage(VMessaging::Message* message) override
    {
        if (!message || message->GetMessageType() != MT::e_songTrackChanged) return;
        VFoundation::VValue& value = message->GetMessageValue(0);
        const auto* track = value.ValueAsObject() ? static_cast<const SongTrack*>(value.ValueAsObject()) : nullptr;
        posted.push_back(message->GetMessageIndex(0));
        if (track) tracks[message->GetMessageIndex(0)] = Summary(track->GetAllPartsConst());
        value.SetValueToBool(false);
    }
    void Clear()
    {
        posted.clear();
        tracks.clear();
    }
    std::vector<int> posted;
    std::map<int, Parts> tracks;
};

class SongReplaceTest : public MessageRoadTest
{
protected:
    void SetUp() override
    {
        MessageRoadTest::SetUp();
        Torva::Port* port = m_torva->GetMessagePort();
        port->RegisterHandler(VMessaging::TMessage<6, 3>::TheClass(), &m_copies, port->EditorHandlers());
    }
    void TearDown() override
    {
        if (auto* list = m_torva->GetMessagePort()->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()))
            std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&m_copies));
        MessageRoadTest::TearDown();
    }
    SongSequencer& Song() { return *m_torva->GetSongEditorDelegate(); }
    SongTrack& TrackOf(unsigned t) { return *Song().GetSong().GetTrack(t); }

    // A pooled message, cleared, with the given tracks' lists; null when the
    // pool is empty.
    VFoundation::VObjectRef<ReplaceSongMessage> Fill(const std::map<unsigned, std::vector<SongPart>>& lists,
                                                     bool clear = true)
    {
        VFoundation::VObjectRef<VMessaging::Message> pooled =
            m_torva->GetMessagePort()->GetMessage(ReplaceSongMessage::TheClass());
        auto message = VFoundation::VObjectRefCast<ReplaceSongMessage>(pooled);
        if (!message) return message;
        if (clear) message->Clear();
        for (const auto& [track, parts] : lists)
        {
            SongTrack edited;
            edited.CopyPartsFrom(parts);
            message->CopyTrackPartsFrom(track, edited);
        }
        return message;
    }
    bool Post(VFoundation::VObjectRef<ReplaceSongMessage> message)
    {
        return m_torva->GetMessagePort()->PostMessageToSynthDerived(message);
    }
    // What came back to the editor since the last call.
    const TrackCopies& TakeCopies()
    {
        m_copies.Clear();
        m_torva->GetMessagePort()->FlushEditorMessagesToSpecificHandler(&m_copies);
        return m_copies;
    }

    TrackCopies m_copies;
};

TEST_F(SongReplaceTest, OnlyTheMarkedTracksAreReplacedSortedAndPostedBack)
{
    TrackOf(2).CopyPartsFrom(PartsAt({0, 4}));
    TrackOf(3).CopyPartsFrom(PartsAt({1}));
    TrackOf(5).CopyPartsFrom(PartsAt({2, 6}));
    m_torva->SetNeedsSave(false);

    // A full track's worth in reverse order, and an emptied track.
    VFoundation::VObjectRef<ReplaceSongMessage> message = Fill({{3, PartsAt(Descending(512))}, {5, {}}});
    ASSERT_TRUE(message);
    ASSERT_TRUE(Post(message));
    Drain();
    const TrackCopies& copies = TakeCopies();

    EXPECT_EQ(Summary(TrackOf(2).GetAllPartsConst()), Summary(PartsAt({0, 4}))) << "not marked: left alone";
    std::vector<int> ascending = Descending(512);
    std::reverse(ascending.begin(), ascending.end());
    EXPECT_EQ(Summary(TrackOf(3).GetAllPartsConst()), Summary(PartsAt(ascending)));
    EXPECT_TRUE(TrackOf(5).GetAllPartsConst().empty());
    EXPECT_EQ(copies.posted, (std::vector<int>{3, 5}));
    EXPECT_EQ(copies.tracks.at(3), Summary(TrackOf(3).GetAllPartsConst()));
    EXPECT_TRUE(copies.tracks.at(5).empty());
    EXPECT_DOUBLE_EQ(Song().GetSongLengthQN(), 512.0);
    EXPECT_TRUE(m_torva->NeedsSave());
    // The handled message went back to its pool with its lists.
    EXPECT_TRUE(message->IsTrackUsed(3));
    EXPECT_EQ(message->GetTrackParts(3).size(), 512u);
    message.reset();

    // A message with no track marked changes and posts nothing.
    ASSERT_TRUE(Post(Fill({})));
    Drain();
    EXPECT_TRUE(TakeCopies().posted.empty());
    EXPECT_EQ(TrackOf(3).GetNumberOfParts(), 512u);
    EXPECT_EQ(TrackOf(2).GetNumberOfParts(), 2u);
}

TEST_F(SongReplaceTest, APooledMessageHoldsItsLastListsUntilCleared)
{
    // Every message of the pool once, marking track 1.
    std::vector<VFoundation::VObjectRef<ReplaceSongMessage>> all;
    while (auto message = Fill({{1, PartsAt({static_cast<int>(all.size())})}})) all.push_back(message);
    ASSERT_GE(all.size(), 8u);
    for (auto& message : all) ASSERT_TRUE(Post(std::move(message)));
    all.clear();
    Drain();
    TakeCopies();
    // Taken again and sent unchanged, one replays its old list.
    auto reused = Fill({}, false);
    ASSERT_TRUE(reused);
    EXPECT_TRUE(reused->IsTrackUsed(1));
    ASSERT_TRUE(Post(reused));
    Drain();
    EXPECT_EQ(TakeCopies().posted, (std::vector<int>{1}));
    auto cleared = Fill({});
    ASSERT_TRUE(cleared);
    EXPECT_FALSE(cleared->IsTrackUsed(1));
    EXPECT_TRUE(cleared->GetTrackParts(1).empty());
    EXPECT_TRUE(cleared->GetTrackParts(8).empty()) << "no track 8";
}

TEST_F(SongReplaceTest, AnOversizedListIsCutToTheTracksRoomWithoutAllocating)
{
    // 600 parts, the latest first: the first 512 given are kept.
    auto message = Fill({{4, PartsAt(Descending(600))}});
    ASSERT_TRUE(message);
    ASSERT_TRUE(Post(message));
    message.reset();
    StderrCapture capture;
    uint64_t allocations = 1;
    // A trace is a system call: only allocations are counted here.
    std::thread audio([&] {
        AllocationCounter counter;
        m_torva->ProcessMessages();
        allocations = counter.Allocations();
    });
    audio.join();
    const std::string traces = capture.Finish();
    EXPECT_EQ(allocations, 0u);
    const std::vector<SongPart>& kept = TrackOf(4).GetAllPartsConst();
    ASSERT_EQ(kept.size(), SongTrack::kReservedParts);
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end(), SongPart::PartSort));
    EXPECT_EQ(kept.front().GetStartTime(), 88.0);
    EXPECT_EQ(kept.back().GetStartTime(), 599.0);
    EXPECT_NE(traces.find("Error: song replace message with 600 parts on track 4, 512 kept"), std::string::npos)
        << traces;
    EXPECT_EQ(TakeCopies().posted, (std::vector<int>{4}));
}

TEST_F(SongReplaceTest, TheEditorFillsPooledMessagesWhileTheAudioThreadTakesThem)
{
    std::atomic<bool> done{false};
    std::thread audio([&] {
        ScopedRealtimeCheck check("song replacement beside the editor");
        while (!done.load(std::memory_order_acquire)) m_torva->ProcessMessages();
        m_torva->ProcessMessages();
    });
    std::map<unsigned, int> last;
    double longest = 0.0;
    for (int i = 0; i < 200; ++i)
    {
        const unsigned track = static_cast<unsigned>(i % 8);
        VFoundation::VObjectRef<ReplaceSongMessage> message;
        while (!(message = Fill({{track, PartsAt(Descending(1 + i % 32))}}))) std::this_thread::yield();
        EXPECT_TRUE(Post(message));
        last[track] = 1 + i % 32;
        longest = std::max(longest, Song().GetSongLengthQN());
        TakeCopies();
    }
    done.store(true, std::memory_order_release);
    audio.join();
    TakeCopies();
    for (const auto& [track, count] : last)
        EXPECT_EQ(TrackOf(track).GetNumberOfParts(), static_cast<size_t>(count)) << track;
    EXPECT_LE(longest, 32.0);
}

} // namespace
