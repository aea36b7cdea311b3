#pragma once
// Fixtures of the layer and sample-loader tests: sound files made by sox and
// Python at test time, and a serialisation delegate over a real audio-file
// manager.

#include "AudioFileManager.h"
#include "ILayerSerializationDelegate.h"
#include "ToolRunner.h"
#include "VAudioLibrary.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Regions print as their points in failures.
inline void PrintTo(const AudioFileMarkers& markers, std::ostream* out)
{
    *out << markers.GetStartSample() << ".." << markers.GetEndSample() << " (" << markers.GetSampleLength() << ")";
}

namespace LayerTest {

// The sound-file readers are registered by the audio library's start.
class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override { VAudio::InitializeLibrary(); }
};

// A 440 Hz sine made by sox; `length` is sox's (e.g. "1000s" frames, "2" seconds).
inline std::string MakeSine(const std::string& name, const std::string& length, int rate = 44100, int channels = 1)
{
    const std::string path = TestTools::TempPath(name);
    EXPECT_EQ(TestTools::Run({"/usr/bin/sox", "-r", std::to_string(rate), "-c", std::to_string(channels), "-n", "-b",
                              "16", path, "synth", length, "sine", "440", "vol", "0.9"}),
              0)
        << path;
    return path;
}

// A mono 16-bit WAV written by Python's wave module, with a sampler chunk
// whose one loop runs from loopStart to loopLast (its last frame).
inline std::string MakeWavWithLoop(const std::string& name, int frames, int loopStart, int loopLast)
{
    const std::string path = TestTools::TempPath(name);
    const char* script = R"(import struct, sys, wave
path, frames, start, last = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
w = wave.open(path, 'wb')
w.setnchannels(1); w.setsampwidth(2); w.setframerate(44100)
w.writeframes(b''.join(struct.pack('<h', (i * 37) % 2000 - 1000) for i in range(frames)))
w.close()
smpl = struct.pack('<9I', 0, 0, 22676, 60, 0, 0, 0, 1, 0) + struct.pack('<6I', 0, 0, start, last, 0, 0)
data = open(path, 'rb').read() + b'smpl' + struct.pack('<I', len(smpl)) + smpl
data = data[:4] + struct.pack('<I', len(data) - 8) + data[8:]
open(path, 'wb').write(data)
)";
    EXPECT_EQ(TestTools::RunPython("loopwav", script,
                                   {path, std::to_string(frames), std::to_string(loopStart), std::to_string(loopLast)}),
              0);
    return path;
}

// Stores absolute paths as they are; counts the samples it is asked to save.
class FakeDelegate : public ILayerSerializationDelegate
{
public:
    explicit FakeDelegate(bool withManager = true) : m_withManager(withManager) {}
    VDSP::SongInfo* GetSongInfo() override { return nullptr; }
    AudioFileManager* GetAudioFileManager() const override
    {
        return m_withManager ? const_cast<AudioFileManager*>(&m_manager) : nullptr;
    }
    VFoundation::SString ConvertSamplePath(const VFoundation::SString& path, bool toStored) override
    {
        m_converted.push_back(std::string(toStored ? "store " : "restore ") + path.CString());
        return path;
    }
    void SaveAudioFile(AudioFile&) override { ++m_saved; }

    AudioFileManager m_manager;
    std::vector<std::string> m_converted;
    int m_saved = 0;

private:
    bool m_withManager;
};

} // namespace LayerTest
