// Audio files and their regions: naming and identity, the truncated copy,
// the peak, the swap of a reload in place, and the region record's clamps,
// equality and stored form.
#include "AudioFile.h"
#include "AudioFileMarkers.h"
#include "SerializationNode.h"
#include "VAudioBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

// A planar float buffer holding the given channels.
VObjectRef<VAudio::VAudioBuffer> Buffer(const std::vector<std::vector<float>>& channels)
{
    // The frame count comes from the first channel alone, so each further channel must hold at
    // least as many samples, because the copy loop reads that many from every one. With {{}} there
    // is one channel and 0 frames, and nothing is copied.
    auto buffer = VAudio::VAudioBuffer::NewTyped();
    const unsigned frames = channels.empty() ? 0 : static_cast<unsigned>(channels[0].size());
    // An empty buffer may refuse its memory; it stays a buffer without frames.
    (void)buffer->Init(VAudio::VAudioBuffer::kAudioFormatFloat, static_cast<unsigned>(channels.size()), frames,
                       44100.0f, 32, false, 0, true);
    for (unsigned c = 0; c < channels.size(); ++c)
        for (unsigned i = 0; i < frames; ++i) buffer->MutableChanDataAsFloat32s(c)[i] = channels[c][i];
    return buffer;
}

} // namespace

// Each row uses a fresh file, and one naming call must set path, name and identity together. The
// name loses the directory and the last extension; the identity loses the directory and a closing
// ".truncated" in any letter case. So "/loops/Loop.rx2.TRUNCATED" gives "Loop.rx2" for both, while
// ".truncatedx" is an ordinary extension that the identity keeps.
TEST(AudioFileNaming, NameAndIdentityOfPlainREXAndTruncatedPaths)
{
    // Eighty characters are more than the 63 an identity keeps, so the rows built from it show the
    // name whole and the identity cut, which takes the extension off as well.
    const std::string eighty(80, 'k');
    struct Case
    {
        std::string path, name, identity;
    } cases[] = {
        {"/kits/Kick 01.wav", "Kick 01", "Kick 01.wav"},
        {"/loops/Loop.rx2", "Loop", "Loop.rx2"},
        {"/loops/Loop.rx2.truncated", "Loop.rx2", "Loop.rx2"},
        {"/loops/Loop.rx2.TRUNCATED", "Loop.rx2", "Loop.rx2"},
        {"/loops/Loop.rx2.Truncated", "Loop.rx2", "Loop.rx2"},
        {"/loops/Loop.truncatedx", "Loop", "Loop.truncatedx"},
        {"/kits/Snare.AIFF", "Snare", "Snare.AIFF"},
        {"/kits/" + eighty + ".wav", eighty, eighty.substr(0, 63)},
        {"/loops/" + eighty + ".rx2.truncated", eighty + ".rx2", eighty.substr(0, 63)},
        {"InMemorySamplerFile.sampler", "InMemorySamplerFile", "InMemorySamplerFile.sampler"},
    };
    for (const Case& c : cases)
    {
        AudioFile file;
        file.SetFileName(SString(c.path));
        EXPECT_EQ(file.GetPath().StdString(), c.path);
        EXPECT_EQ(file.GetNameOfFile().StdString(), c.name) << c.path;
        EXPECT_EQ(std::string(file.GetIdentity().CString()), c.identity) << c.path;
        EXPECT_FALSE(file.HasAudioBuffer()) << "naming touches nothing else";
    }

    // The directories of the first two differ on purpose: both identities come out as "Loop.rx2",
    // and the comparison looks at those and not at the paths. It must hold in both directions.
    AudioFile loop, copy, other;
    loop.SetFileName(SString("/loops/Loop.rx2"));
    copy.SetFileName(SString("/elsewhere/Loop.rx2.truncated"));
    other.SetFileName(SString("/loops/loop.rx2"));
    EXPECT_TRUE(loop.IsTruncatedCopyOfAudioFile(copy));
    EXPECT_TRUE(copy.IsTruncatedCopyOfAudioFile(loop));
    EXPECT_FALSE(loop.IsTruncatedCopyOfAudioFile(other)) << "identities compare byte for byte";
}

// The peak is the largest absolute sample, so -0.7 beats 0.5. With two channels both are searched;
// the three-channel row expects 0.4 from channel 0, although another channel reaches -1.0.
TEST(AudioFilePeak, ChannelZeroAndOnlyAStereoPairsSecond)
{
    struct Case
    {
        const char* what;
        std::vector<std::vector<float>> channels;
        float peak;
    } cases[] = {
        {"mono silence", {{0.0f, 0.0f, 0.0f}}, 0.0f},
        {"mono, the minimum wins", {{0.2f, -0.7f, 0.5f}}, 0.7f},
        {"stereo, loudest on channel 1", {{0.1f, 0.3f}, {0.2f, -0.9f}}, 0.9f},
        {"three channels: channel 0 only", {{0.1f, -0.4f}, {0.9f, 0.0f}, {-1.0f, 0.5f}}, 0.4f},
        {"no frames", {{}}, 0.0f},
    };
    for (const Case& c : cases)
    {
        AudioFile file;
        EXPECT_EQ(file.GetPeak(), 0.0f) << "0 until computed";
        file.SetAudioBuffer(Buffer(c.channels));
        file.ComputePeak();
        EXPECT_EQ(file.GetPeak(), c.peak) << c.what;
    }
}

TEST(AudioFileSwap, ExchangesOnlyTheSamplesAndTheirRegions)
{
    AudioFile old, fresh;
    old.SetFileName(SString("/kits/Kick.wav"));
    fresh.SetFileName(SString("/tmp/other.wav"));
    old.SetAudioBuffer(Buffer({{0.5f, 0.5f, 0.5f, 0.5f}}));
    fresh.SetAudioBuffer(Buffer({{0.25f, -1.0f}}));
    old.ComputePeak();
    fresh.ComputePeak();
    // Regions narrower than the buffers, which span 0 to 4 and 0 to 2, let the checks tell a
    // region that was exchanged from one that was reset to the whole file.
    old.GetRegion().Initialize(1, 3);
    fresh.GetRegion().Initialize(0, 1);
    old.SetModificationDate(100);
    fresh.SetModificationDate(200);
    old.SetSliceAnalysisBPMs(120.0f, 90.0f);
    // The raw addresses are taken before the swap to show afterwards that the buffers themselves
    // changed places. The two files keep the buffers alive meanwhile.
    VAudio::VAudioBuffer* oldBuffer = old.GetAudioBuffer().get();
    VAudio::VAudioBuffer* freshBuffer = fresh.GetAudioBuffer().get();

    old.Swap(fresh);
    EXPECT_EQ(old.GetAudioBuffer().get(), freshBuffer);
    EXPECT_EQ(fresh.GetAudioBuffer().get(), oldBuffer);
    EXPECT_EQ(old.GetNumberOfFrames(), 2u);
    EXPECT_EQ(old.GetFileMarkers(), AudioFileMarkers(0, 2));
    EXPECT_EQ(fresh.GetFileMarkers(), AudioFileMarkers(0, 4));
    EXPECT_EQ(old.GetRegion(), AudioFileMarkers(0, 1));
    EXPECT_EQ(fresh.GetRegion(), AudioFileMarkers(1, 3));
    // No peak is computed after the swap, so 1.0, from the sample -1.0, must have travelled with
    // the buffer.
    EXPECT_EQ(old.GetPeak(), 1.0f);
    EXPECT_EQ(fresh.GetPeak(), 0.5f);
    // Everything that names the file stays with it.
    EXPECT_EQ(old.GetPath().StdString(), "/kits/Kick.wav");
    EXPECT_STREQ(old.GetIdentity().CString(), "Kick.wav");
    EXPECT_EQ(old.GetNameOfFile().StdString(), "Kick");
    EXPECT_EQ(fresh.GetPath().StdString(), "/tmp/other.wav");
    EXPECT_EQ(old.GetModificationDate(), 100);
    EXPECT_EQ(fresh.GetModificationDate(), 200);
    // The second argument of the earlier call is the master tempo. It stays with the old file, and
    // the fresh one, where none was set, still reads 0.
    EXPECT_EQ(old.GetMasterSliceAnalysisBPM(), 90.0f);
    EXPECT_EQ(fresh.GetMasterSliceAnalysisBPM(), 0.0f);
}

// Each row starts from 100 to 150 and moves one end. An end that would cross the other stops
// there: start 200 becomes 150 and end 50 becomes 100, both with length 0. Otherwise the length
// follows, as with end 400, which gives 300.
TEST(AudioFileMarkersRecord, ClampsKeepTheLengthAndEqualityIgnoresIt)
{
    struct Case
    {
        bool start; // SetStartSample, else SetEndSample
        uint32_t value, start0, end0, length0;
    } cases[] = {
        {true, 200, 150, 150, 0},
        {true, 120, 120, 150, 30},
        {true, 0, 0, 150, 150},
        {false, 50, 100, 100, 0},
        {false, 400, 100, 400, 300},
    };
    for (const Case& c : cases)
    {
        AudioFileMarkers markers(100, 150);
        if (c.start)
            markers.SetStartSample(c.value);
        else
            markers.SetEndSample(c.value);
        EXPECT_EQ(markers.GetStartSample(), c.start0) << c.value;
        EXPECT_EQ(markers.GetEndSample(), c.end0) << c.value;
        EXPECT_EQ(markers.GetSampleLength(), c.length0) << c.value;
    }

    // The restored record gets 10 and 20 from the node but no stored length, so its length stays 0
    // while the constructed one has 10. The two must still be equal.
    AudioFileMarkers withLength(10, 20), withoutLength;
    SerializationNode node(SString("AudioFileMarkers"), SString("m"), 1);
    node.SetAttribute(SString("StartSample"), uint32_t{10});
    node.SetAttribute(SString("EndSample"), uint32_t{20});
    withoutLength.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(withoutLength.GetSampleLength(), 0u) << "restore does not recompute the length";
    EXPECT_TRUE(withLength == withoutLength);
    EXPECT_FALSE(withLength == AudioFileMarkers(10, 21));

    AudioFile file;
    file.SetAudioBuffer(Buffer({{0.0f, 0.0f, 0.0f}}));
    EXPECT_EQ(AudioFileMarkers(&file), AudioFileMarkers(0, 3));
    EXPECT_EQ(AudioFileMarkers(static_cast<const AudioFile*>(nullptr)).GetSampleLength(), 0u);
}

TEST(AudioFileMarkersRecord, StoresAllThreeAndRestoresWhatIsThere)
{
    AudioFileMarkers markers(5, 9);
    SerializationNode stored(SString("AudioFileMarkers"), SString("m"), 1);
    markers.Serialize(stored, VFoundation::ISerializable::kSerializeStore);
    EXPECT_EQ(stored.GetVersion(), 2u);
    EXPECT_EQ(stored.GetAttributeAsString(SString("StartSample")).StdString(), "5");
    EXPECT_EQ(stored.GetAttributeAsString(SString("EndSample")).StdString(), "9");
    EXPECT_EQ(stored.GetAttributeAsString(SString("SampleLength")).StdString(), "4");
    AudioFileMarkers zero;
    SerializationNode zeros(SString("AudioFileMarkers"), SString("z"), 1);
    zero.Serialize(zeros, VFoundation::ISerializable::kSerializeStore);
    zeros.RemoveDefaultAttributes(true);
    EXPECT_TRUE(zeros.HasAttributeNamed(SString("StartSample"))) << "no default: always written";

    // The constructor derives length 50 from 100 and 150. Restoring just the start gives 120 and
    // leaves that 50 in place, although 150 - 120 is 30, so the length is not derived anew on a
    // partial restore.
    AudioFileMarkers restored(100, 150);
    SerializationNode onlyStart(SString("AudioFileMarkers"), SString("m"), 2);
    onlyStart.SetAttribute(SString("StartSample"), uint32_t{120});
    restored.Serialize(onlyStart, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(restored.GetStartSample(), 120u);
    EXPECT_EQ(restored.GetEndSample(), 150u);
    EXPECT_EQ(restored.GetSampleLength(), 50u) << "only the start changes";
}
