// The song sequencer's messages through the instrument's real port, the
// notices and track copies they post to the editor, and its saved form in
// the host chunk.

#include "MemoryManager.h"
#include "SerializationNode.h"
#include "SongSequencer.h"
#include "StderrCapture.h"
#include "TorvaMessageRoad.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using TorvaTest::MT;

// A track class of its own: the replace message takes only the exact class.
class DerivedSongTrack : public SongTrack
{
public:
    // The class gets its own TheClass(), which the constructor passes down to SongTrack, so a
    // class check on an instance sees DerivedSongTrack even though the data and behaviour are
    // those of a plain track.
    V_DECLARE_CLASS(DerivedSongTrack)
    DerivedSongTrack() : SongTrack(TheClass()) {}
};
V_IMPLEMENT_CLASS(DerivedSongTrack, SongTrack)

// The song editor's side of the port: the notices in order, the last track
// copy of each track, and what came back to be released.
class SongEditorSide : public VMessaging::IMessageHandler
{
public:
    // Deallocation messages return early, so they stay out of the type list and the tests can
    // compare that list with exact notice sequences.
    void HandleMessage(VMessaging::Message* message) override
    {
        if (message->IsKindOfClass(DeallocationMessage::TheClass()))
        {
            // Just the address is kept, for comparison with the object that was sent. The
            // reference from TakeObject is gone at the end of the statement, so do not dereference
            // the stored pointer.
            handedBack.push_back(static_cast<DeallocationMessage*>(message)->TakeObject().get());
            return;
        }
        types.push_back(message->GetMessageType());
        // A message without values still adds 0.0, which keeps this list in step with the types:
        // the same index in both means the same message.
        values.push_back(message->GetNumberOfMessageValues() > 0 ? message->GetMessageValue(0).ValueAsDouble() : 0.0);
        if (message->GetMessageType() != MT::e_songTrackChanged) return;
        VFoundation::VValue& value = message->GetMessageValue(0);
        // A value without an object gives a null track, which is recorded below as an empty list
        // of parts.
        auto* track = value.ValueAsObject() ? static_cast<SongTrack*>(value.ValueAsMutableObject()) : nullptr;
        std::vector<std::pair<uint32_t, double>> parts;
        if (track)
            for (const SongPart& p : track->GetAllPartsConst()) parts.emplace_back(p.GetPattern(), p.GetStartTime());
        tracks[message->GetMessageIndex(0)] = parts;
        // This must stay after the loop over the parts: overwriting the value lets go of its
        // object, and the track pointer may not outlive that.
        value.SetValueToBool(false); // the editor keeps the copy; here it goes
    }
    int Count(uint32_t type) const { return static_cast<int>(std::count(types.begin(), types.end(), type)); }

    std::vector<uint32_t> types;
    std::vector<double> values;
    std::map<int, std::vector<std::pair<uint32_t, double>>> tracks;
    std::vector<const VFoundation::VObject*> handedBack;
};

// An edit travels through the port to the sequencer, and the notices it causes come back to
// m_editor. The tests then compare two views: the sequencer's own song through PartsOf, and what
// the editor side was told.
class SongMessages : public TorvaTest::MessageRoadTest
{
protected:
    // The base goes first because m_torva is used right after it. TearDown runs in the opposite
    // order and has to name the same message classes.
    void SetUp() override
    {
        MessageRoadTest::SetUp();
        Torva::Port* port = m_torva->GetMessagePort();
        for (VFoundation::VClass* cls : {VMessaging::TMessage<6, 3>::TheClass(), DeallocationMessage::TheClass()})
            port->RegisterHandler(cls, &m_editor, port->EditorHandlers());
    }
    void TearDown() override
    {
        Torva::Port* port = m_torva->GetMessagePort();
        // The list holds interface pointers, so the address of m_editor is cast to that type
        // before it is compared. A class without a list is skipped.
        for (VFoundation::VClass* cls : {VMessaging::TMessage<6, 3>::TheClass(), DeallocationMessage::TheClass()})
            if (auto* list = port->EditorHandlers().Find(cls))
                std::erase(*list, static_cast<VMessaging::IMessageHandler*>(&m_editor));
        MessageRoadTest::TearDown();
    }
    SongSequencer& Song() { return *m_torva->GetSongEditorDelegate(); }
    // Sent through the port, drained as the audio thread drains, and what
    // the editor side received.
    const SongEditorSide& Edit(uint32_t type, std::initializer_list<int32_t> indices,
                               const VFoundation::SValue& v0 = {}, const VFoundation::SValue& v1 = {},
                               const VFoundation::SValue& v2 = {}, bool realtime = true)
    {
        // This checks the sending alone. An edit that the sequencer then ignores, such as one for
        // track 8, still passes here.
        EXPECT_TRUE(Send(type, indices, v0, v1, v2));
        if (realtime)
            Drain();
        else
            m_torva->ProcessMessages(); // a trace line is a system call
        return TakeSong();
    }
    // The result is a reference to the one m_editor, emptied at the start of this call. Results
    // held from earlier Edit calls therefore show the newest edit, so check one before making the
    // next.
    const SongEditorSide& TakeSong()
    {
        m_editor.types.clear();
        m_editor.values.clear();
        m_editor.tracks.clear();
        m_editor.handedBack.clear();
        m_torva->GetMessagePort()->FlushEditorMessagesToSpecificHandler(&m_editor);
        return m_editor;
    }
    // Writes straight into the sequencer's track without a message, so no track copy is posted for
    // it.
    void Fill(unsigned track, std::initializer_list<std::tuple<uint32_t, double, double>> parts)
    {
        std::vector<SongPart> list;
        for (const auto& [pattern, start, length] : parts)
        {
            list.emplace_back();
            list.back().Init(pattern, start, length, 0.0);
        }
        Song().GetSong().GetTrack(track)->CopyPartsFrom(list);
    }
    using Parts = std::vector<std::pair<uint32_t, double>>;
    // Gives pattern and start in track order, the same form the editor side records, so the two
    // compare directly. Lengths, offsets and mutes are not covered.
    Parts PartsOf(unsigned track)
    {
        Parts out;
        for (const SongPart& p : Song().GetSong().GetTrack(track)->GetAllPartsConst())
            out.emplace_back(p.GetPattern(), p.GetStartTime());
        return out;
    }

    SongEditorSide m_editor;
};

} // namespace

TEST_F(SongMessages, PartEditsChangeTheTrackAndPostItsCopy)
{
    // The first index is the track and the fourth the pattern; the values are start, length and
    // offset. The start 1.0004 lands on 1.0, and with length 2.0 the song ends at 3.0.
    const SongEditorSide& added = Edit(MT::e_songAddPart, {1, -1, -1, 3}, 1.0004, 2.0, 0.0);
    EXPECT_EQ(PartsOf(1), (Parts{{3, 1.0}}));
    EXPECT_EQ(added.types, (std::vector<uint32_t>{MT::e_songTrackChanged}));
    EXPECT_EQ(added.tracks.at(1), (Parts{{3, 1.0}})) << "the copy carries the track";
    EXPECT_DOUBLE_EQ(Song().GetSongLengthQN(), 3.0);

    // An empty part cuts what it covers and goes.
    Fill(2, {{1, 0.0, 2.0}, {2, 2.0, 2.0}, {3, 4.0, 2.0}});
    // Pattern 25 is the empty one and spans beats 1 to 5 here. Part 2, from 2 to 4, lies inside
    // and disappears. Part 3, from 4 to 6, loses its first beat and starts at 5. Part 1 keeps its
    // start at 0.
    Edit(MT::e_songAddPart, {2, -1, -1, 25}, 1.0, 4.0, 0.0);
    EXPECT_EQ(PartsOf(2), (Parts{{1, 0.0}, {3, 5.0}}));

    // The part is named by its start time, which is 5.0 since the cut above and no longer 4.0.
    const SongEditorSide& deleted = Edit(MT::e_songDeletePart, {2}, 5.0);
    EXPECT_EQ(PartsOf(2), (Parts{{1, 0.0}}));
    EXPECT_EQ(deleted.tracks.at(2), (Parts{{1, 0.0}}));
    // Tracks run from 0 to 7, so 8 is the first number out of range, and it produces no notice at
    // all.
    EXPECT_TRUE(Edit(MT::e_songAddPart, {8, -1, -1, 3}, 0.0, 1.0, 0.0).types.empty()) << "no track 8";

    // Eight copies are expected although few tracks held parts: clearing posts a copy for the
    // empty tracks too.
    const SongEditorSide& cleared = Edit(MT::e_songClearAll, {});
    EXPECT_EQ(cleared.Count(MT::e_songTrackChanged), 8);
    for (unsigned t = 0; t < 8; ++t) EXPECT_TRUE(PartsOf(t).empty());
    EXPECT_DOUBLE_EQ(Song().GetSongLengthQN(), 0.0);
}

TEST_F(SongMessages, AFullTrackSwitchesRecordOffAndTellsTheEditor)
{
    // The parts lie end to end from beat 0 to 511. The new one at beat 600 overlaps none of them,
    // so its refusal comes from the number of parts.
    std::vector<SongPart> full(511);
    for (size_t i = 0; i < full.size(); ++i) full[i].Init(1, static_cast<double>(i), 1.0, 0.0);
    Song().GetSong().GetTrack(4)->CopyPartsFrom(full);
    // Recording has to be on beforehand, or the check that the refusal switched it off would prove
    // nothing.
    Time().SetRecording(true);
    const SongEditorSide& refused = Edit(MT::e_songAddPart, {4, -1, -1, 2}, 600.0, 1.0, 0.0);
    EXPECT_EQ(Song().GetSong().GetTrack(4)->GetNumberOfParts(), 511u);
    EXPECT_FALSE(Time().IsRecording());
    ASSERT_EQ(refused.Count(MT::e_displayErrorMessage), 1);
    // The position found among the types picks the error's value from the parallel list. The
    // assertion on the count guarantees that the search finds one.
    const auto at = std::find(refused.types.begin(), refused.types.end(), MT::e_displayErrorMessage);
    EXPECT_EQ(refused.values[static_cast<size_t>(at - refused.types.begin())], 5.0);
    EXPECT_EQ(refused.Count(MT::e_updateRecordButtonState), 1) << "through the main object's record switch";

    // A refused empty part removes nothing either.
    Edit(MT::e_songAddPart, {4, -1, -1, 25}, 3.0, 1.0, 0.0);
    // The empty part covered exactly the part at beat 3, so a cut made before the refusal would
    // leave 510.
    EXPECT_EQ(Song().GetSong().GetTrack(4)->GetNumberOfParts(), 511u);
}

TEST_F(SongMessages, ReplaceTrackTakesOnlyASongTrackAndHandsItBack)
{
    auto incoming = m_torva->GetMemoryManager()->PullSongTrack();
    ASSERT_TRUE(incoming);
    // The starts are given as 8, 0, 4 on purpose, so that the expected order 0, 4, 8 shows the
    // sorting.
    std::vector<SongPart> parts(3);
    parts[0].Init(5, 8.0, 1.0, 0.0);
    parts[1].Init(6, 0.0, 1.0, 0.0);
    parts[2].Init(7, 4.0, 1.0, 0.0);
    incoming->CopyPartsFrom(parts);
    // The local reference keeps the track alive, so its address stays valid for the comparison
    // with the one handed back.
    const SongEditorSide& replaced = Edit(MT::e_songReplaceTrack, {3}, incoming.get());
    EXPECT_EQ(PartsOf(3), (Parts{{6, 0.0}, {7, 4.0}, {5, 8.0}})) << "sorted";
    EXPECT_EQ(replaced.tracks.at(3), PartsOf(3));
    EXPECT_EQ(replaced.handedBack, (std::vector<const VFoundation::VObject*>{incoming.get()}));

    auto derived = DerivedSongTrack::NewTyped();
    derived->CopyPartsFrom(parts);
    // The capture has to begin before the two refused edits, since their trace lines are the
    // evidence searched below.
    TorvaTest::StderrCapture capture;
    const SongEditorSide& refused = Edit(MT::e_songReplaceTrack, {3}, derived.get(), {}, {}, false);
    const SongEditorSide& missing = Edit(MT::e_songReplaceTrack, {3}, 1.0, {}, {}, false);
    (void)missing;
    const std::string traces = capture.Finish();
    EXPECT_TRUE(refused.handedBack.empty()) << "a refused object is not the pool's";
    EXPECT_EQ(PartsOf(3).size(), 3u);
    EXPECT_NE(traces.find("Error: incorrect class in song replace track message"), std::string::npos) << traces;
    EXPECT_NE(traces.find("Error: missing track data in song replace track message"), std::string::npos) << traces;
}

TEST_F(SongMessages, StateMessagesSetWhatTheySayAndPostTheirNotices)
{
    const SongEditorSide& active = Edit(MT::e_songSetActive, {}, true, false);
    EXPECT_TRUE(Song().IsActive());
    EXPECT_EQ(active.types, (std::vector<uint32_t>{MT::e_songActiveChanged, MT::e_songStateChanged}));

    const SongEditorSide& shuffle = Edit(MT::e_songSetShuffleMode, {}, true);
    EXPECT_TRUE(Song().IsShuffleModeEnabled());
    EXPECT_EQ(shuffle.types, (std::vector<uint32_t>{MT::e_songStateChanged}));

    // The range is set while the loop is still off. Once the loop is switched on, the current loop
    // end reads 9.0 from it.
    Edit(MT::e_songSetInternalLoopRange, {}, 1.00001, 9.0);
    EXPECT_EQ(Song().GetInternalLoopStartQN(), 1.0) << "onto the grid";
    EXPECT_EQ(Song().GetInternalLoopEndQN(), 9.0);
    Edit(MT::e_songSetInternalLoopActive, {}, true);
    EXPECT_TRUE(Song().IsLoopActive());
    EXPECT_DOUBLE_EQ(Song().GetCurrentLoopEndQN(), 9.0);

    const SongEditorSide& armed = Edit(MT::e_songStartRecording, {});
    EXPECT_EQ(Song().GetRecordState(), SongSequencer::kRecordArmed) << "the transport stands";
    EXPECT_EQ(armed.types, (std::vector<uint32_t>{MT::e_songRecordStateChanged}));
    const SongEditorSide& disarmed = Edit(MT::e_songStopRecording, {});
    EXPECT_EQ(Song().GetRecordState(), SongSequencer::kRecordOff);
    EXPECT_EQ(disarmed.types, (std::vector<uint32_t>{MT::e_songRecordStateChanged}));

    Edit(MT::e_songArmRecord, {2}, true);
    EXPECT_TRUE(Song().IsTrackArmed(2));
    Edit(MT::e_songArmRecord, {9}, true);

    const SongEditorSide& state = Edit(MT::e_songRequestState, {});
    EXPECT_EQ(state.Count(MT::e_songTrackChanged), 8);
    // Eight track copies were counted above and the last three messages are these notices, so the
    // copies come before them.
    EXPECT_EQ(std::vector<uint32_t>(state.types.end() - 3, state.types.end()),
              (std::vector<uint32_t>{MT::e_songRecordStateChanged, MT::e_songStateChanged, MT::e_songLoaded}));

    // An empty song-track pool: no tracks, still the three notices.
    std::vector<VFoundation::VObjectRef<SongTrack>> taken;
    while (auto track = m_torva->GetMemoryManager()->PullSongTrack()) taken.push_back(track);
    // The references in the vector keep the pool empty during this request and are released when
    // the test body ends, before TearDown.
    const SongEditorSide& starved = Edit(MT::e_songRequestState, {});
    EXPECT_EQ(starved.types,
              (std::vector<uint32_t>{MT::e_songRecordStateChanged, MT::e_songStateChanged, MT::e_songLoaded}));
}

TEST_F(SongMessages, TheSavedFormRoundTripsThroughAHostChunkAndMissingAttributesGiveTheDefaults)
{
    TorvaTest::VST2TestHost other;
    Fill(0, {{3, 0.0, 4.0}, {25, 4.0, 1.0}});
    Fill(7, {{23, 16.5, 0.5}});
    // Mute is set on the part itself, so the comparison of parameters after the restore has a
    // value to check that Fill does not set.
    Song().GetSong().GetTrack(7)->GetAllParts()[0].SetMute(true);
    Edit(MT::e_songSetActive, {}, true);
    Edit(MT::e_songSetInternalLoopRange, {}, 2.0, 10.0);
    Edit(MT::e_songSetInternalLoopActive, {}, true);
    Song().SetEditorPixelsPerQN(33.0);
    Song().SetEditorStartTimeQN(4.5);
    const std::vector<unsigned char> chunk = m_host.GetChunk(false);
    const std::string text(chunk.begin(), chunk.end());
    for (const char* part : {"name=\"Song\"", "SongActive=\"true\"", "SongLoopEnd=\"10\"", "name=\"Track7\"",
                             "patt=\"23\""})
        EXPECT_NE(text.find(part), std::string::npos) << part;

    other.Adopt(ISynthInfo::Get()->NewSynth(TorvaTest::VST2TestHost::Callback())->getAeffect());
    int window = 0;
    other.Dispatch(effEditOpen, 0, 0, &window);
    // The effect's object field is an untyped pointer, so the cast goes through AudioEffectX first
    // and then down to Torva.
    auto* restored = static_cast<Torva*>(static_cast<AudioEffectX*>(other.Effect()->object));
    ASSERT_EQ(other.SetChunk(chunk, false), static_cast<intptr_t>(chunk.size()));
    SongSequencer& back = *restored->GetSongEditorDelegate();
    EXPECT_TRUE(back.IsActive());
    EXPECT_TRUE(back.IsInternalLoopEnabled());
    EXPECT_EQ(back.GetInternalLoopStartQN(), 2.0);
    EXPECT_EQ(back.GetInternalLoopEndQN(), 10.0);
    EXPECT_EQ(back.GetEditorPixelsPerQN(), 33.0);
    EXPECT_EQ(back.GetEditorStartTimeQN(), 4.5);
    // These are the two tracks filled above, the first and the last, so a restore that drops
    // either end of the range is noticed.
    for (unsigned t : {0u, 7u})
    {
        const auto& a = Song().GetSong().GetTrack(t)->GetAllPartsConst();
        const auto& b = back.GetSong().GetTrack(t)->GetAllPartsConst();
        ASSERT_EQ(a.size(), b.size()) << t;
        for (size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i].AreParamsIdenticalTo(b[i])) << t << " " << i;
    }
    // Saving the restored instance must give the same bytes, which also covers state that the
    // checks above do not read.
    EXPECT_EQ(other.GetChunk(false), chunk);
    other.Close();

    // A node without attributes and without a song child.
    VFoundation::SerializationNode bare(VFoundation::SString("SongSequencer"), VFoundation::SString("Song"), 1);
    // This instance still holds the settings made above, such as the loop from 2 to 10 and 33
    // pixels, so the defaults seen next must come from this restore.
    Song().Serialize(bare, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_FALSE(Song().IsActive());
    EXPECT_FALSE(Song().IsInternalLoopEnabled());
    EXPECT_EQ(Song().GetInternalLoopStartQN(), 0.0);
    EXPECT_EQ(Song().GetInternalLoopEndQN(), 16.0);
    EXPECT_EQ(Song().GetEditorPixelsPerQN(), 16.0);
    EXPECT_EQ(Song().GetEditorStartTimeQN(), 0.0);
    EXPECT_EQ(Song().GetSong().GetTrack(7)->GetNumberOfParts(), 1u) << "no song child: the song stays";
    // With just this attribute present, the restored start goes onto the grid as it does by
    // message: 1.00001 becomes 1.0.
    bare.SetAttribute(VFoundation::SString("SongLoopStart"), "1.00001");
    Song().Serialize(bare, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(Song().GetInternalLoopStartQN(), 1.0);
}
