#pragma once
// The musical facts recorded about a sample. For now only the tempo guess
// that layers tune loops by.

namespace VAudio {
class VAudioBuffer;
}
class AudioFileMarkers;

class AudioFileMetaData
{
public:
    // The region taken as 4, else 8, 16 or 32 beats: the first tempo that,
    // to the nearest beat per minute, lies in 90 .. 180; 0 when none does or
    // the buffer has no rate. Any thread, audio thread included.
    static float GuessBPMFromAudioBuffer(const VAudio::VAudioBuffer* buffer, const AudioFileMarkers& region) noexcept;
};
