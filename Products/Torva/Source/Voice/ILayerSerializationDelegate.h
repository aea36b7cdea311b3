#pragma once
// What layers ask of the main object while they are built, stored and
// restored. Loader and saving threads.

#include "SString.h"

namespace VDSP {
class SongInfo;
}
class AudioFile;
class AudioFileManager;

class ILayerSerializationDelegate
{
public:
    virtual ~ILayerSerializationDelegate() = default;
    // The stream record new layers take.
    virtual VDSP::SongInfo* GetSongInfo() = 0;
    // Where a restored layer finds its sample or files its request; null
    // while there is none.
    virtual AudioFileManager* GetAudioFileManager() const = 0;
    // toStored true: the text a file keeps for the sample's path (absolute,
    // "[RELATIVE]" form or a name inside the samples folder). False: the path
    // that text names, empty when it cannot be resolved.
    virtual VFoundation::SString ConvertSamplePath(const VFoundation::SString& path, bool toStored) = 0;
    // Copies the sample into the samples folder when the save includes
    // samples.
    virtual void SaveAudioFile(AudioFile& file) = 0;
};
