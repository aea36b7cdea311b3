/*
 * Stores the song as one child node per track and finds the tracks again by the same names, so the
 * names written and the names looked up must stay in step.
 */
#include "Song.h"

#include "SerializationNode.h"

#include <cstdio>

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS(Song, SelfSerializableObject)

Song::Song() : SelfSerializableObject(TheClass()) {}

Song::~Song() = default;

void Song::Clear() noexcept
{
    for (SongTrack& track : m_tracks) track.Clear();
}

// Loading does not call Clear, so a caller that wants an empty start must clear first.
void Song::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    const SString trackClass(SongTrack::TheClass()->Name());
    for (int i = 0; i < kNumberOfTracks; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof name, "Track%d", i);
        if (VFoundation::IsStoring(mode))
        {
            node.AddChildNode(SString(name), &m_tracks[i]);
            continue;
        }
        if (SerializationNode* child = node.GetChildWithClassAndInstanceName(trackClass, SString(name)))
            m_tracks[i].Serialize(*child, mode);
    }
}
