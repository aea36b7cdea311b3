/*
 * Holds a sample's descriptive texts, tempo, pitch and length in bars and beats, and works out
 * tempo from length and length from tempo. GuessKeyData tries the buffer's length, then the file
 * name, then fixed defaults, and writes the outcome into the record. The static methods touch no
 * record: they measure a marker region against the buffer's sample rate and hand back their
 * answer. Times in seconds come from one helper, which gives 0 for a buffer without a rate.
 */
#include "AudioFileMetaData.h"

#include "AudioFileMarkers.h"
#include "SerializationNode.h"
#include "VAudioBuffer.h"

#include <cmath>
#include <cstdint>
#include <string>

using VFoundation::SerializationNode;
using VFoundation::SString;

V_IMPLEMENT_CLASS(AudioFileMetaData, VFoundation::VObject)

namespace {

// Halves away from zero, as every tempo and bar count here is rounded.
double Round(double x)
{
    return std::round(x);
}

double Seconds(const VAudio::VAudioBuffer& buffer, double frames)
{
    const double rate = buffer.GetSampleRate();
    return rate > 0.0 ? frames / rate : 0.0;
}

// The last path component without its last extension.
std::string BaseName(const SString& path)
{
    std::string text = path.StdString();
    // The folders go first, so a dot in a folder name is not taken for the start of the extension:
    // "/a.b/loop 120.wav" leaves "loop 120".
    const size_t slash = text.find_last_of('/');
    if (slash != std::string::npos) text.erase(0, slash + 1);
    const size_t dot = text.find_last_of('.');
    if (dot != std::string::npos) text.resize(dot);
    return text;
}

} // namespace

AudioFileMetaData::AudioFileMetaData() : VObject(TheClass()) {}

AudioFileMetaData::AudioFileMetaData(const AudioFileMetaData& other) : VObject(TheClass())
{
    *this = other;
}

AudioFileMetaData::~AudioFileMetaData() = default;

AudioFileMetaData& AudioFileMetaData::operator=(const AudioFileMetaData& other)
{
    if (&other == this) return *this;
    CopyFrom(other);
    m_fileTempo = other.m_fileTempo;
    return *this;
}

void AudioFileMetaData::CopyFrom(const AudioFileMetaData& other)
{
    if (&other == this) return;
    m_name = other.m_name;
    m_author = other.m_author;
    m_description = other.m_description;
    m_tempo = other.m_tempo;
    m_pitch = other.m_pitch;
    m_beats = other.m_beats;
    m_bars = other.m_bars;
}

// m_fileTempo takes no part in either direction, so a restored record keeps the one it had.
void AudioFileMetaData::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    static const SString name("Name"), author("Author"), description("Desc");
    static const SString bpm("BPM"), beats("Beats"), bars("Bars"), pitch("Pitch");
    node.SerializeChild(name, m_name, mode);
    node.SerializeChild(author, m_author, mode);
    node.SerializeChild(description, m_description, mode);
    if (VFoundation::IsStoring(mode))
    {
        node.SetVersion(2100);
        node.SetAttribute(bpm, m_tempo);
        node.SetAttribute(beats, m_beats);
        node.SetAttribute(bars, m_bars);
        node.SetAttribute(pitch, m_pitch);
        return;
    }
    const auto read = [&node](const SString& key, float& field) {
        if (node.HasAttributeNamed(key)) field = node.GetAttribute<float>(key);
    };
    read(bpm, m_tempo);
    read(beats, m_beats);
    read(bars, m_bars);
    read(pitch, m_pitch);
}

void AudioFileMetaData::GuessKeyData(const VAudio::VAudioBuffer& buffer, const SString& path)
{
    const double d = Seconds(buffer, buffer.GetLengthInSampleFrames());
    m_beats = 0.0f;
    m_bars = 1.0f;
    if (d > 0.0)
        for (const int n : {1, 2, 4, 8})
        {
            // One 4/4 bar at 1 BPM lasts 240 seconds, so this is the tempo at which n bars fill d
            // seconds. A 5 second buffer gives 48 for one bar, then 96 for two, which is taken.
            // Each step doubles the tempo and the range spans a factor of two, so only buffers too
            // short for one bar or too long for eight fall through.
            const double c = Round(240.0 * n / d);
            if (c >= 90.0 && c <= 180.0)
            {
                m_tempo = static_cast<float>(c);
                m_bars = static_cast<float>(n);
                return;
            }
        }
    if (GuessKeyDataFromFilename(buffer, path)) return;
    // Only this last resort resets the pitch; the two guesses above leave it as it was.
    m_tempo = kDefaultTempo;
    m_pitch = kDefaultPitch;
    m_beats = 0.0f;
    m_bars = 1.0f;
}

bool AudioFileMetaData::GuessKeyDataFromFilename(const VAudio::VAudioBuffer& buffer, const SString& path)
{
    const std::string name = BaseName(path);
    const size_t first = name.find_first_of("0123456789");
    uint64_t v = 0;
    // Growth stops once v has passed 1000000, so a long run of digits cannot overflow and wrap
    // into the accepted range. A name without digits skips the loop and leaves v at 0, which the
    // next test refuses. Later runs are not tried: "01 loop 120" yields 1 and fails.
    for (size_t i = first; i != std::string::npos && i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i)
        v = v > 1000000 ? v : v * 10 + static_cast<uint64_t>(name[i] - '0');
    if (v < 85 || v > 180) return false;
    m_tempo = static_cast<float>(v);
    const double rate = buffer.GetSampleRate();
    const double frames = buffer.GetLengthInSampleFrames();
    const double barFrames = 4.0 * 60.0 / static_cast<double>(v) * rate;
    const double b = barFrames > 0.0 ? frames / barFrames : 0.0;
    const double bars = Round(b);
    // A length of 2.25 bars gives 2 bars and floor(2.5) = 2 beats. At 2.75 the bars round up to 3,
    // the difference turns negative and the beats end as 0.
    const double beats = std::floor((b - bars) * 10.0);
    m_bars = static_cast<float>(bars);
    m_beats = beats > 0.0 ? static_cast<float>(beats) : 0.0f;
    return true;
}

float AudioFileMetaData::GuessBPMFromAudioBuffer(const VAudio::VAudioBuffer* buffer,
                                                 const AudioFileMarkers& region) noexcept
{
    if (!buffer) return 0.0f;
    const double seconds = Seconds(*buffer, region.GetSampleLength());
    if (!(seconds > 0.0)) return 0.0f;
    for (const double beats : {4.0, 8.0, 16.0, 32.0})
    {
        // A region of 3 seconds gives 80 for 4 beats, which is too slow, then 160 for 8 beats,
        // which is returned.
        const double bpm = Round(beats * 60.0 / seconds);
        if (bpm >= 90.0 && bpm <= 180.0) return static_cast<float>(bpm);
    }
    return 0.0f;
}

void AudioFileMetaData::DoDetermineTempoFromBarsAndBeats(const VAudio::VAudioBuffer& buffer,
                                                         const AudioFileMarkers& region, float& tempo, float bars,
                                                         float beats)
{
    const float d = static_cast<float>(Seconds(buffer, region.GetSampleLength()));
    // Milliseconds per beat turned into beats per minute: 2 seconds as one bar and no beats is
    // 2000 / 4 = 500, so 120. For a region with length, zero bars and beats make the float
    // division infinite and the tempo 0.
    tempo = 60000.0f / ((d * 1000.0f) / (bars * 4.0f + beats));
}

void AudioFileMetaData::DoDetermineBarsAndBeatsFromTempo(const VAudio::VAudioBuffer& buffer,
                                                         const AudioFileMarkers& region, float tempo, float& bars,
                                                         float& beats)
{
    const double t = static_cast<double>(tempo) / 60.0 * Seconds(buffer, region.GetSampleLength());
    // Whole groups of four by division: an infinite or huge tempo would keep
    // a subtracting loop going for ever.
    const double whole = std::isfinite(t) && t >= 4.0 ? std::floor(t / 4.0) : 0.0;
    const double r = std::isfinite(t) ? t - 4.0 * whole : 0.0;
    bars = static_cast<float>(whole);
    beats = static_cast<float>(Round(r));
    // Rounding can fill the bar: 7.6 beats is one whole bar and 3.6, which rounds to 4 and is
    // carried, giving 2 bars and 0 beats.
    if (beats == 4.0f)
    {
        bars += 1.0f;
        beats = 0.0f;
    }
}
