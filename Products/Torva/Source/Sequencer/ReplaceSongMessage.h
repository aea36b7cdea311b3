#pragma once
// Carries the new part lists of the song tracks an edit changed to the audio
// thread, which puts them in place in one step. The lists are copies of the
// parts themselves, so the audio side only copies them into room its tracks
// already hold. A pooled message keeps its lists from its last use: the
// sender clears it first.

#include "Message.h"
#include "Song.h"
#include "SongPart.h"

#include <vector>

class SongTrack;

class ReplaceSongMessage : public VMessaging::TMessage<6, 3>
{
public:
    using Base = VMessaging::TMessage<6, 3>;
    V_DECLARE_CLASS(ReplaceSongMessage)

    static constexpr int kNumberOfTracks = Song::kNumberOfTracks;

    // Eight empty lists, none marked. Editor thread.
    ReplaceSongMessage();
    ~ReplaceSongMessage() override;

    // Empties every list and marks none. Editor thread (frees nothing but
    // keeps the lists' room).
    void Clear() noexcept;
    // The track's list becomes a copy of the song track's parts, and the
    // track is marked. Editor thread (allocates).
    void CopyTrackPartsFrom(unsigned track, const SongTrack& songTrack);
    // An empty list for a track outside 0..7. Any thread that holds the
    // message.
    const std::vector<SongPart>& GetTrackParts(unsigned track) const noexcept;
    bool IsTrackUsed(unsigned track) const noexcept { return track < kNumberOfTracks && m_used[track]; }

private:
    std::vector<SongPart> m_parts[kNumberOfTracks];
    bool m_used[kNumberOfTracks] = {};
};
