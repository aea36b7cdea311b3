/*
 * Fills and reads the per-track part lists of a song edit; the used marks tell a track that the
 * edit emptied from one it left alone.
 */
#include "ReplaceSongMessage.h"

#include "SongTrack.h"

V_IMPLEMENT_CLASS(ReplaceSongMessage, ReplaceSongMessage::Base)

namespace {

// Made before any thread asks: no guarded first use on the audio thread.
const std::vector<SongPart> kNoParts;

} // namespace

ReplaceSongMessage::ReplaceSongMessage() : Base(TheClass()) {}

ReplaceSongMessage::~ReplaceSongMessage() = default;

void ReplaceSongMessage::Clear() noexcept
{
    for (auto& parts : m_parts) parts.clear();
    for (bool& used : m_used) used = false;
}

void ReplaceSongMessage::CopyTrackPartsFrom(unsigned track, const SongTrack& songTrack)
{
    if (track >= kNumberOfTracks) return;
    m_parts[track] = songTrack.GetAllPartsConst();
    m_used[track] = true;
}

// The reference points into the message, so its contents last only until the list is cleared or
// copied over.
const std::vector<SongPart>& ReplaceSongMessage::GetTrackParts(unsigned track) const noexcept
{
    return track < kNumberOfTracks ? m_parts[track] : kNoParts;
}
