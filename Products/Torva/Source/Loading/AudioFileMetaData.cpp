#include "AudioFileMetaData.h"

#include "AudioFileMarkers.h"
#include "VAudioBuffer.h"

#include <cmath>

float AudioFileMetaData::GuessBPMFromAudioBuffer(const VAudio::VAudioBuffer* buffer,
                                                 const AudioFileMarkers& region) noexcept
{
    if (!buffer) return 0.0f;
    const double rate = buffer->GetSampleRate();
    const double frames = region.GetSampleLength();
    if (!(rate > 0.0) || !(frames > 0.0)) return 0.0f;
    const double seconds = frames / rate;
    for (const double beats : {4.0, 8.0, 16.0, 32.0})
    {
        const double bpm = std::round(beats * 60.0 / seconds);
        if (bpm >= 90.0 && bpm <= 180.0) return static_cast<float>(bpm);
    }
    return 0.0f;
}
