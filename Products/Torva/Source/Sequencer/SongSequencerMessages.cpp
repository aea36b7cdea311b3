// The song sequencer's messages, its saved form and the song edits they make.

#include "SongSequencer.h"

#include "IMemoryManagerDelegate.h"
#include "ISongSequencerDelegate.h"
#include "Message.h"
#include "MessagePort.h"
#include "MessageType.h"
#include "NodeValues.h"
#include "ReplaceSongMessage.h"
#include "SerializationNode.h"

#include <cstdio>

using MT = MessageType::EMessageType;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::SValue;

// Dispatches each message to the method that carries it out. Index 0 carries the track for the
// track-bound messages, and the edits made in here refresh the song length before the editor gets
// its copy of the track. A null message or an unlisted type changes nothing.
void SongSequencer::HandleMessage(VMessaging::Message* message) noexcept
{
    if (!message) return;
    const int32_t index0 = message->GetMessageIndex(0);
    // A negative index becomes kNumberOfTracks, one past the last track, so the single test
    // against kNumberOfTracks refuses both a missing track and one that is too high.
    const unsigned track = index0 >= 0 ? static_cast<unsigned>(index0) : kNumberOfTracks;
    const auto value = [message](unsigned long i) -> const VFoundation::VValue& { return message->GetMessageValue(i); };
    switch (message->GetMessageType())
    {
    case MT::e_songSetActive: SetActive(value(0).ValueAsBool()); break;
    case MT::e_songClearAll: ClearSong(); break;
    case MT::e_songAddPart:
    {
        if (track >= kNumberOfTracks) break;
        const int32_t index3 = message->GetMessageIndex(3);
        SongPart part;
        // A negative pattern index is turned into kNoPattern instead of being cast, which would
        // give a huge unsigned number.
        part.Init(index3 >= 0 ? static_cast<uint32_t>(index3) : SongPart::kNoPattern, value(0).ValueAsDouble(),
                  value(1).ValueAsDouble(), value(2).ValueAsDouble());
        if (AddTrackPart(track, part)) break;
        // No engine, or the track is full: recording stops and the editor says so.
        if (m_delegate)
            m_delegate->PostMessageToSynthImmediate(MT::e_toggleRecord, -1, -1, -1, -1, -1, -1, SValue(false),
                                                    SValue(), SValue());
        if (m_port) m_port->PostGlobalMessageToEditor(MT::e_displayErrorMessage, {5});
        break;
    }
    case MT::e_songDeletePart:
        // The track returned below is used without a null check, so both the range test and the
        // song test have to come first.
        if (track >= kNumberOfTracks || !m_song) break;
        m_song->GetTrack(track)->DeletePartStartingAtTime(value(0).ValueAsDouble());
        UpdateSongLength();
        PostTrackToEditor(track);
        break;
    case MT::e_songReplaceTrack: HandleReplaceTrack(*message); break;
    case MT::e_songStartRecording: ArmRecording(); break;
    case MT::e_songStopRecording:
        // The state is read again after the stop, so a sequencer that is only armed also goes back
        // to kRecordOff, and the editor is told of it.
        if (IsRecording()) StopRecording();
        if (GetRecordState() == kRecordArmed)
        {
            m_recordState.store(kRecordOff, std::memory_order_relaxed);
            PostToEditor(MT::e_songRecordStateChanged);
        }
        break;
    case MT::e_songSetShuffleMode:
        m_shuffle.store(value(0).ValueAsBool(), std::memory_order_relaxed);
        PostToEditor(MT::e_songStateChanged);
        break;
    case MT::e_songSetInternalLoopActive: SetInternalLoopActive(value(0).ValueAsBool()); break;
    case MT::e_songSetInternalLoopRange:
        SetInternalLoopRange(value(0).ValueAsDouble(), value(1).ValueAsDouble(), true);
        break;
    case MT::e_songRequestState:
        // All tracks go out first and e_songLoaded last, so an editor that acts on it already has
        // each track. Serialize keeps the same order after a load.
        for (unsigned t = 0; t < kNumberOfTracks; ++t) PostTrackToEditor(t);
        PostToEditor(MT::e_songRecordStateChanged);
        PostToEditor(MT::e_songStateChanged);
        PostToEditor(MT::e_songLoaded);
        break;
    case MT::e_songArmRecord:
        // This flag decides whether HandleLivePatternNotice records a pattern start. Live stops,
        // starts of patterns with content and the erase switch also set it.
        if (track < kNumberOfTracks) m_armed[track] = value(0).ValueAsBool();
        break;
    // No range test here: SetEraseState does its own, and reports a bad track.
    case MT::e_songSetEraseState: SetEraseState(track, value(0).ValueAsBool()); break;
    case MT::e_updatePatternStarted:
    case MT::e_updatePatternStopped:
    case MT::e_updatePatternPower: HandleLivePatternNotice(*message); break;
    default: break; // the rest of the range and the mute and solo notice
    }
}

// Moves the track object out of the message, copies its parts into the song's own track and hands
// the object to the memory manager. The song never adopts the incoming object itself, so pointers
// to its own track stay good.
void SongSequencer::HandleReplaceTrack(VMessaging::Message& message) noexcept
{
    VFoundation::VValue& value = message.GetMessageValue(0);
    VFoundation::VObject* object =
        value.GetValueType() == SValue::kValueObject ? value.ValueAsMutableObject() : nullptr;
    if (!object)
    {
        std::fprintf(stderr, "Error: missing track data in song replace track message\n");
        return;
    }
    // The class must match exactly, so a subclass is refused too. This check is what makes the
    // static_cast below valid.
    if (object->Class() != SongTrack::TheClass())
    {
        std::fprintf(stderr, "Error: incorrect class in song replace track message\n");
        return;
    }
    VFoundation::VObjectRef<SongTrack> incoming(static_cast<SongTrack*>(object));
    // The message must let go of the object, or it would still hold a reference after the object
    // went back to the pool.
    value.SetValueToBool(false); // the reference above keeps it alive
    const int32_t index0 = message.GetMessageIndex(0);
    // A bad track index skips only the copy. The object still reaches the return to the pool at
    // the end.
    if (index0 >= 0 && index0 < kNumberOfTracks && m_song)
    {
        const unsigned track = static_cast<unsigned>(index0);
        // More would make the copy allocate here; the editor never sends more.
        if (incoming->GetNumberOfParts() > SongTrack::kReservedParts)
            std::fprintf(stderr, "Error: song replace track message with %zu parts, %zu kept\n",
                         incoming->GetNumberOfParts(), SongTrack::kReservedParts);
        SongTrack& target = *m_song->GetTrack(track);
        // The limit applies before the sort, so an overlong list keeps the first parts in the
        // sender's order, which need not be the earliest in time.
        target.CopyFrom(*incoming, SongTrack::kReservedParts);
        target.SortParts();
        UpdateSongLength();
        PostTrackToEditor(track);
    }
    if (m_memory) m_memory->ReturnObjectToPool(incoming);
}

// Replaces the parts of the tracks the message marks as used and leaves the others as they are. A
// used track with an empty part list ends up empty.
void SongSequencer::HandleReplaceSongMessage(VMessaging::Message* message) noexcept
{
    if (!message || !m_song || !message->IsKindOfClass(ReplaceSongMessage::TheClass())) return;
    const auto& replacement = static_cast<const ReplaceSongMessage&>(*message);
    // Remembers which tracks changed, so that the notices can wait until every track is in place
    // and the song length is right.
    bool replaced[kNumberOfTracks] = {};
    for (unsigned t = 0; t < kNumberOfTracks; ++t)
    {
        if (!replacement.IsTrackUsed(t)) continue;
        const std::vector<SongPart>& parts = replacement.GetTrackParts(t);
        // Anyone can fill a pooled message: more than the track's room would
        // make this copy allocate.
        if (parts.size() > SongTrack::kReservedParts)
            std::fprintf(stderr, "Error: song replace message with %zu parts on track %u, %zu kept\n", parts.size(), t,
                         SongTrack::kReservedParts);
        SongTrack& target = *m_song->GetTrack(t);
        target.CopyPartsFrom(parts, SongTrack::kReservedParts);
        target.SortParts();
        replaced[t] = true;
    }
    UpdateSongLength();
    for (unsigned t = 0; t < kNumberOfTracks; ++t)
        if (replaced[t]) PostTrackToEditor(t);
}

// Returns false only when the track refuses the part. A missing song or track counts as nothing to
// do and returns true, so the caller raises no error and does not stop recording.
bool SongSequencer::AddTrackPart(unsigned track, const SongPart& part) noexcept
{
    if (!m_song) return true;
    SongTrack* songTrack = m_song->GetTrack(track);
    if (!songTrack) return true;
    const Engine* engine = m_delegate ? m_delegate->GetEngine(static_cast<int>(track)) : nullptr;
    // AddPart cuts what the new part overlaps. With a pattern part at 0 to 8 and an empty one at 2
    // to 4, it leaves 0 to 2, the empty part and 4 to 8; deleting the part that starts at 2 then
    // leaves a gap.
    const bool added = songTrack->AddPart(part, engine, true);
    // An empty part only cuts. A refused one was never added: the parts
    // already starting there stay.
    if (added && part.GetPattern() == SongPart::kEmptyPattern)
        songTrack->DeletePartStartingAtTime(part.GetStartTime());
    // Runs after a refusal too, since AddPart may have trimmed neighbouring parts before it found
    // no room.
    UpdateSongLength();
    PostTrackToEditor(track);
    return added;
}

void SongSequencer::ClearSong() noexcept
{
    if (!m_song) return;
    m_song->Clear();
    UpdateSongLength();
    for (unsigned t = 0; t < kNumberOfTracks; ++t) PostTrackToEditor(t);
}

void SongSequencer::Reset() noexcept
{
    StopRecording();
    SetActive(false);
    ClearSong();
    // The same zoom and start time that a load falls back to when the node lacks them.
    SetEditorPixelsPerQN(16.0);
    SetEditorStartTimeQN(0.0);
}

// --- saved form

namespace {

// Serves both as the default given to SetAttribute and as the fallback on load. Changing it
// changes what a saved song without the attribute loads as.
constexpr double kDefaultLoopEnd = 16.0;
constexpr double kDefaultZoom = 16.0;

double DoubleOr(const SerializationNode& node, const char* name, double fallback)
{
    double value = fallback;
    return NodeValues::ReadDouble(node, SString(name), value) ? value : fallback;
}

} // namespace

// Handles both directions: storing writes the node and returns early, and anything else restores
// from it. Restoring fills the song first, because the length and the editor's copies are taken
// from it.
void SongSequencer::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        node.SetVersion(1);
        if (m_song) node.AddChildNode(SString("Song"), m_song.get());
        node.SetAttribute(SString("SongActive"), IsActive(), false);
        node.SetAttribute(SString("SongLoopEnabled"), IsInternalLoopEnabled(), false);
        node.SetAttribute(SString("SongLoopStart"), GetInternalLoopStartQN(), 0.0, 16);
        node.SetAttribute(SString("SongLoopEnd"), GetInternalLoopEndQN(), kDefaultLoopEnd, 16);
        node.SetAttribute(SString("SongEditorZoom"), GetEditorPixelsPerQN(), kDefaultZoom, 16);
        node.SetAttribute(SString("SongEditorStart"), GetEditorStartTimeQN(), 0.0, 16);
        return;
    }
    // Without a matching child node the song keeps the parts it has.
    if (m_song)
        if (SerializationNode* child =
                node.GetChildWithClassAndInstanceName(SString(Song::TheClass()->Name()), SString("Song")))
            m_song->Serialize(*child, mode);
    // Stored directly: a load is no switch of song mode.
    m_active.store(NodeValues::BoolOr(node, SString("SongActive"), false), std::memory_order_relaxed);
    m_loopEnabled.store(NodeValues::BoolOr(node, SString("SongLoopEnabled"), false), std::memory_order_relaxed);
    m_loopStart.store(SongPart::QuantizeTimeRound(DoubleOr(node, "SongLoopStart", 0.0)), std::memory_order_relaxed);
    m_loopEnd.store(SongPart::QuantizeTimeRound(DoubleOr(node, "SongLoopEnd", kDefaultLoopEnd)),
                    std::memory_order_relaxed);
    SetEditorPixelsPerQN(DoubleOr(node, "SongEditorZoom", kDefaultZoom));
    SetEditorStartTimeQN(DoubleOr(node, "SongEditorStart", 0.0));
    // No length is written to the node above, so it is worked out again from the loaded parts.
    UpdateSongLength();
    // Only to an editor that listens: a copy nobody takes would go back to
    // the pool inside its message, and the audio thread reusing that message
    // would free it.
    const auto* listeners = m_port ? m_port->EditorHandlers().Find(VMessaging::TMessage<6, 3>::TheClass()) : nullptr;
    // A non-null listener list implies a port, so m_port can be used here without another test.
    if (listeners && !listeners->empty() && m_port->editorMessagingEnabled.load(std::memory_order_relaxed))
    {
        for (unsigned t = 0; t < kNumberOfTracks; ++t) PostTrackToEditor(t);
        PostToEditor(MT::e_songLoaded);
    }
}
