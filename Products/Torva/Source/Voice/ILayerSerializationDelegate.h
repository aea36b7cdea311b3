#pragma once
// What layers ask of the main object while they are built, stored and
// restored. Stand-in: only the stream record new layers take.

namespace VDSP {
class SongInfo;
}

class ILayerSerializationDelegate
{
public:
    virtual ~ILayerSerializationDelegate() = default;
    virtual VDSP::SongInfo* GetSongInfo() = 0;
};
