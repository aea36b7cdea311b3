#pragma once
// The musical facts recorded about a sample (name, author, description,
// tempo, length in 4/4 bars and beats, root pitch) and the tempo arithmetic
// shared by the slicer, the REX loader and the voices. Filled and read on
// the loader and editor threads; the static guesses are safe anywhere.

#include "VFixedString.h"
#include "VObject.h"

namespace VAudio {
class VAudioBuffer;
}
class AudioFileMarkers;

class AudioFileMetaData : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(AudioFileMetaData)

    AudioFileMetaData();
    AudioFileMetaData(const AudioFileMetaData& other);
    ~AudioFileMetaData() override;

    // Everything, the file tempo included.
    AudioFileMetaData& operator=(const AudioFileMetaData& other);
    // Everything but the file tempo, which stays this record's own.
    void CopyFrom(const AudioFileMetaData& other);

    // Store: version 2100, the three texts as children, the four numbers
    // always. Restore: what is present replaces; the rest stays.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // Tempo, bars and beats from the length (1, 2, 4 or 8 bars at 90 to 180
    // BPM), else from the digits in the file name, else the defaults.
    void GuessKeyData(const VAudio::VAudioBuffer& buffer, const VFoundation::SString& path);
    // The file-name step alone: the first run of digits as a tempo of 85 to
    // 180. Its beats count tenths of a bar beyond the rounded bars. False,
    // and nothing changed, when the name gives no such tempo.
    bool GuessKeyDataFromFilename(const VAudio::VAudioBuffer& buffer, const VFoundation::SString& path);

    // The region taken as 4, else 8, 16 or 32 beats: the first tempo that,
    // to the nearest beat per minute, lies in 90 .. 180; 0 when none does or
    // the buffer has no rate. Any thread, audio thread included.
    static float GuessBPMFromAudioBuffer(const VAudio::VAudioBuffer* buffer, const AudioFileMarkers& region) noexcept;
    // The tempo at which the region lasts bars x 4 + beats beats (0 for none).
    static void DoDetermineTempoFromBarsAndBeats(const VAudio::VAudioBuffer& buffer, const AudioFileMarkers& region,
                                                 float& tempo, float bars, float beats);
    // The region's length at the tempo as whole bars and rounded beats.
    static void DoDetermineBarsAndBeatsFromTempo(const VAudio::VAudioBuffer& buffer, const AudioFileMarkers& region,
                                                 float tempo, float& bars, float& beats);

    static constexpr float kDefaultTempo = 120.0f;
    static constexpr float kDefaultPitch = 440.0f;

    VFoundation::VFixedString<64> m_name;
    VFoundation::VFixedString<64> m_author;
    VFoundation::VFixedString<64> m_description;
    // The tempo a REX loop names; -1 when the file names none.
    float m_fileTempo = -1.0f;
    float m_tempo = kDefaultTempo;
    float m_pitch = kDefaultPitch;
    // Beats beyond the whole bars.
    float m_beats = 0.0f;
    float m_bars = 1.0f;
};
