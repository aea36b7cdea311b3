#include "SongTrack.h"

V_IMPLEMENT_CLASS(SongTrack, VFoundation::VObject)

SongTrack::SongTrack() : VObject(TheClass()) { m_parts.reserve(kReservedParts); }

SongTrack::~SongTrack() = default;

void SongTrack::Clear()
{
    m_parts.clear();
    m_parts.reserve(kReservedParts);
}

void SongTrack::AddPart(const Part& part) { m_parts.push_back(part); }
