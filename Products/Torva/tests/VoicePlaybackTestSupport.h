#pragma once
// Fixtures of the voice tests: float WAV files written by Python at test
// time (ramps and constants, so each output sample tells which frame was
// read), and a rig that drives one voice through the fakes of
// VoicePlaybackFakes.h over a real engine, pad and layer, sub-block by
// sub-block.

#include "AudioFileManager.h"
#include "Layer.h"
#include "LayerTestSupport.h"
#include "Pad.h"
#include "ScopedRealtimeCheck.h"
#include "ToolRunner.h"
#include "VAudioLibrary.h"
#include "VoicePlaybackFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace VoicePlaybackTest {

// A 32-bit float WAV (format 3) written by Python's struct module. Channel 0
// holds `values`; a stereo file's channel 1 holds their negatives.
inline std::string MakeFloatWav(const std::string& name, const std::vector<float>& values, int channels = 1,
                                int rate = 32768)
{
    // Files are cached by path: every file gets a path of its own.
    static int s_count = 0;
    const std::string path = TestTools::TempPath(std::to_string(++s_count) + "-" + name);
    const std::string valuesPath = TestTools::TempPath(name + ".values");
    {
        std::ostringstream text;
        text.precision(9);
        for (float v : values) text << v << "\n";
        FILE* f = std::fopen(valuesPath.c_str(), "w");
        std::fputs(text.str().c_str(), f);
        std::fclose(f);
    }
    const char* script = R"(import struct, sys
path, source, channels, rate = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
values = [float(line) for line in open(source) if line.strip()]
frames = b''.join(struct.pack('<' + 'f' * channels, *([v] if channels == 1 else [v, -v])) for v in values)
fmt = struct.pack('<HHIIHH', 3, channels, rate, rate * 4 * channels, 4 * channels, 32)
body = b'WAVE' + b'fmt ' + struct.pack('<I', len(fmt)) + fmt + b'data' + struct.pack('<I', len(frames)) + frames
open(path, 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
)";
    EXPECT_EQ(TestTools::RunPython("floatwav", script, {path, valuesPath, std::to_string(channels), std::to_string(rate)}),
              0);
    return path;
}

// Frame i holds i / n (frame values tell their own index).
inline std::vector<float> Ramp(int frames, float n)
{
    std::vector<float> v(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) v[static_cast<size_t>(i)] = static_cast<float>(i) / n;
    return v;
}

inline std::vector<float> Constant(int frames, float value)
{
    return std::vector<float>(static_cast<size_t>(frames), value);
}

// One engine with pad 0 and layer 0 holding a loaded file, a voice set up
// at 48 kHz, and renders of the voice sub-block by sub-block.
class VoiceRig : public ::testing::Test
{
public:
    // 1 / 32768 is exact in single precision, so a file at this rate plays at
    // an increment of exactly 1 and every output sample reads one whole frame.
    static constexpr int kRate = 32768;

    void SetUp() override
    {
        VAudio::InitializeLibrary();
        m_engine = VFoundation::MakeRef<Engine>(0, &m_layerDelegate, nullptr);
        m_delegate.Reset();
        m_delegate.m_engine = m_engine.get();
        // Each set-up starts the count again, so a test that sets up many
        // times never grows the list under the real-time guard.
        m_delegate.m_noteOffs.clear();
        m_delegate.m_noteOffs.reserve(64);
        m_delegate.m_midi.reserve(1024);
        NewLayer();
        NewVoice();
        m_left.reserve(1 << 17);
        m_right.reserve(1 << 17);
    }

    // Pad 0's first layer anew, every parameter at its default.
    void NewLayer()
    {
        auto layer = VFoundation::MakeRef<Layer>(0, 0, 0, &m_layerDelegate, nullptr);
        VFoundation::VObjectRef<Layer> old;
        m_engine->GetPadPtr(0)->SwapLayer(0, layer, old);
    }

    // A voice that has played nothing yet.
    void NewVoice()
    {
        m_voice = VFoundation::MakeRef<TorvaVoice>();
        m_voice->SetOwner(&m_owner);
        m_voice->SetVoiceDelegate(&m_delegate);
        m_voice->SetSampleRate(static_cast<float>(kRate));
        m_voice->SetBlockSize(32);
        m_voice->SetClosesItsLayer(true);
    }

    Layer& GetLayer() { return *m_engine->GetPadPtr(0)->GetLayerPtr(0); }

    void Set(Layer::LayerParameters parameter, float value,
             Defines::QuellixSources column = Defines::ActualParameter)
    {
        GetLayer().SetLayerParameter(parameter, value, column);
    }

    // An amplitude envelope of 1 from the first sample for a minute, with a
    // release of `release` (0 ends at once).
    void FlatEnvelope(float release = 0.0f)
    {
        Set(Layer::AmpEnvAttack, 0.0f);
        Set(Layer::AmpEnvDecay, 0.0f);
        Set(Layer::AmpEnvSustain, 1.0f);
        Set(Layer::AmpEnvHold, 1.0f);
        Set(Layer::AmpEnvRelease, release);
    }

    // Loads the file into the layer, its region every frame of it.
    VFoundation::VObjectRef<AudioFile> Load(const std::string& path)
    {
        VFoundation::VObjectRef<AudioFile> file =
            m_layerDelegate.m_manager.LoadSample(VFoundation::SString(path.c_str()), true, false);
        EXPECT_TRUE(file && file->HasAudioBuffer()) << path;
        GetLayer().SetAudioFile(file, true);
        if (file) GetLayer().GetStartEndMarkers().Initialize(0, file->GetNumberOfFrames());
        return file;
    }

    void Start(double offset = 0.0, double duration = 1e9, int velocity = 127, bool live = false)
    {
        TorvaTest::ScopedRealtimeCheck check("TorvaVoice::Initialize");
        m_voice->Initialize(m_step, &GetLayer(), GetLayer().GetAudioFilePtr(), offset, 0.0, 0, 0, 0, -1, 0, live,
                            velocity, duration, 0.0);
    }

    // Renders `total` samples in sub-blocks of `block`; the layer bus is
    // cleared before each sub-block and read back after it.
    void Render(int total, int block = 32)
    {
        m_left.clear();
        m_right.clear();
        for (int done = 0; done < total; done += block)
        {
            const int n = std::min(block, total - done);
            for (int b : {7, 8}) std::fill(m_delegate.m_buffers[b].begin(), m_delegate.m_buffers[b].end(), 0.0f);
            if (m_dirtyScratch)
                for (int b : {0, 1})
                    std::fill(m_delegate.m_buffers[b].begin(), m_delegate.m_buffers[b].end(), std::nanf(""));
            {
                TorvaTest::ScopedRealtimeCheck check("TorvaVoice::Process");
                m_voice->Process(0, n, nullptr);
            }
            m_left.insert(m_left.end(), m_delegate.m_buffers[7].begin(), m_delegate.m_buffers[7].begin() + n);
            m_right.insert(m_right.end(), m_delegate.m_buffers[8].begin(), m_delegate.m_buffers[8].begin() + n);
        }
    }

    // Renders until the voice is no longer playing (or `limit` samples).
    int RenderUntilEnd(int limit, int block = 32)
    {
        std::vector<float> left, right;
        int done = 0;
        while (done < limit && (m_voice->GetVoiceState() == TorvaVoice::kPlaying ||
                                m_voice->GetVoiceState() == TorvaVoice::kPendingStart))
        {
            Render(block, block);
            left.insert(left.end(), m_left.begin(), m_left.end());
            right.insert(right.end(), m_right.begin(), m_right.end());
            done += block;
        }
        m_left.swap(left);
        m_right.swap(right);
        return done;
    }

    // Scratch buffers 0 and 1, where the voice reads its file, hold
    // another voice's leftovers before each sub-block (here not numbers).
    bool m_dirtyScratch = false;
    LayerTest::FakeDelegate m_layerDelegate;
    VFoundation::VObjectRef<Engine> m_engine;
    FakeVoiceDelegate m_delegate;
    FakeVoiceOwner m_owner;
    Step m_step;
    VFoundation::VObjectRef<TorvaVoice> m_voice;
    std::vector<float> m_left, m_right;
};

} // namespace VoicePlaybackTest
