#pragma once
// The song: eight tracks of pattern parts, track n played by engine n. The
// song sequencer owns one and changes it only on the audio thread; the song
// editor works on its own copies of the tracks.

#include "SelfSerializableObject.h"
#include "SongTrack.h"

class Song : public SelfSerializableObject
{
public:
    V_DECLARE_CLASS(Song)

    static constexpr int kNumberOfTracks = 8;

    // Eight empty tracks with their room. Editor thread.
    Song();
    ~Song() override;
    Song(const Song&) = delete;
    Song& operator=(const Song&) = delete;

    // Track n for 0..7, else null. Any thread.
    SongTrack* GetTrack(unsigned n) noexcept { return n < kNumberOfTracks ? &m_tracks[n] : nullptr; }
    const SongTrack* GetTrack(unsigned n) const noexcept { return n < kNumberOfTracks ? &m_tracks[n] : nullptr; }
    // Audio thread.
    void Clear() noexcept;

    // "SongTrack" children "Track0" to "Track7"; a track whose child is
    // missing keeps its parts on load. Editor and job threads.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

private:
    SongTrack m_tracks[kNumberOfTracks];
};
