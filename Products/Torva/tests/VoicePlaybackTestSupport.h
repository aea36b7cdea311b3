#pragma once
// Fixtures of the voice tests: float WAV files written by Python at test
// time (ramps, impulses, constants, so each output sample tells which frame
// was read), a voice delegate and an owner that stand in for the main
// object and the voice manager, and a rig that drives one voice over a real
// engine, pad and layer sub-block by sub-block.

#include "AudioFile.h"
#include "AudioFileManager.h"
#include "Engine.h"
#include "EngineState.h"
#include "IVoiceDelegate.h"
#include "IVoiceHandlerDelegate.h"
#include "Layer.h"
#include "LayerTestSupport.h"
#include "Pad.h"
#include "ScopedRealtimeCheck.h"
#include "StepPattern.h"
#include "TimeInfo.h"
#include "ToolRunner.h"
#include "TorvaVoice.h"
#include "VAudioLibrary.h"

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

// Stands in for the main object: one engine, scratch buffers, settable
// tempo, current engine and pad, a real message port, the global rows.
class FakeVoiceDelegate : public IVoiceDelegate
{
public:
    static constexpr int kBufferLength = 64;

    FakeVoiceDelegate()
    {
        for (auto& buffer : m_buffers) buffer.assign(kBufferLength, 0.0f);
        Reset();
    }

    // Neutral tempo, pitch, selection and rows.
    void Reset()
    {
        for (int i = 0; i < Defines::kNumberOfQuellixSources; ++i)
        {
            m_gains[i] = 1.0f;
            m_subtractors[i] = 0.0f;
            m_values[i] = m_values[i + Defines::kNumberOfQuellixSources] = 0.0f;
        }
        m_values[0] = 1.0f;
        m_tempo = 120.0;
        m_masterPitch = 0.5f;
        m_currentEngine = m_currentPad = 0;
        m_tracks = false;
    }

    const TimeInfo* GetTimeInfo() const noexcept override { return &m_time; }
    void DeleteLayer(VFoundation::VObjectRef<Layer>& layer) noexcept override { layer.reset(); }
    Engine* GetEnginePtr(int engine) const noexcept override { return engine == 0 ? m_engine : nullptr; }
    EngineState* GetEngineStatePtr(int engine) const noexcept override
    {
        return engine == 0 && m_engine ? &m_engine->GetEngineState() : nullptr;
    }
    Pad* GetPadPtr(int engine, int pad) const noexcept override
    {
        return engine == 0 && m_engine && pad >= 0 && pad < 64 ? m_engine->GetPadPtr(static_cast<unsigned>(pad))
                                                               : nullptr;
    }
    StepPattern* GetPatternPtr(int engine, int pattern) const noexcept override
    {
        return engine == 0 && m_engine && pattern >= 0 && pattern < 24
                   ? m_engine->GetPatternPtr(static_cast<unsigned>(pattern))
                   : nullptr;
    }
    Track* GetTrackPtr(int engine, int pattern, int pad) const noexcept override
    {
        StepPattern* owner = m_tracks ? GetPatternPtr(engine, pattern) : nullptr;
        return owner ? owner->GetTrackPtr(static_cast<unsigned>(pad)) : nullptr;
    }
    float* GetTemporaryAudioBuffer(int index) const noexcept override
    {
        return const_cast<float*>(m_buffers[index].data());
    }
    double GetTempo() const noexcept override { return m_tempo; }
    float GetMasterPitch() const noexcept override { return m_masterPitch; }
    bool IsEngineTheCurrentEngine(int engine) const noexcept override { return engine == m_currentEngine; }
    bool IsPadTheCurrentPadOfTheCurrentEngine(int pad, int engine) const noexcept override
    {
        return engine == m_currentEngine && pad == m_currentPad;
    }
    Port* GetMessagePort() const noexcept override { return m_port; }
    int32_t GetPreviewOutputLocation() const noexcept override { return m_previewLocation; }
    float GetPreviewOutputVolume() const noexcept override { return m_previewVolume; }
    void VoiceDidStart(TorvaVoice*) noexcept override { ++m_started; }
    bool SendVoiceMIDINote(double time, unsigned, unsigned, unsigned, unsigned, bool noteOn) noexcept override
    {
        if (!noteOn) m_noteOffs.push_back(time); // reserved by the test before the checked scope
        return true;
    }
    float* GetModValues() noexcept override { return m_values; }
    const float* GetModGain() const noexcept override { return m_gains; }
    const float* GetModSubtractor() const noexcept override { return m_subtractors; }

    Engine* m_engine = nullptr;
    bool m_tracks = false;
    TimeInfo m_time;
    std::vector<float> m_buffers[TorvaVoice::kNumBuffers];
    double m_tempo = 120.0;
    float m_masterPitch = 0.5f;
    int m_currentEngine = 0;
    int m_currentPad = 0;
    Port* m_port = nullptr;
    int32_t m_previewLocation = 0;
    float m_previewVolume = 1.0f;
    int m_started = 0;
    std::vector<double> m_noteOffs;
    float m_values[2 * Defines::kNumberOfQuellixSources] = {};
    float m_gains[Defines::kNumberOfQuellixSources];
    float m_subtractors[Defines::kNumberOfQuellixSources];
};

// Stands in for the voice manager.
class FakeVoiceOwner : public IVoiceHandlerDelegate
{
public:
    FakeVoiceOwner() : m_empty(AudioFile::NewTyped()) {}
    void KillVoice(TorvaVoice* voice) noexcept override
    {
        ++m_kills;
        voice->SetVoiceState(TorvaVoice::kKilled);
        voice->DoStartReleasePhase();
    }
    void RemoveVoiceFromPlayingList(TorvaVoice*) noexcept override {}
    void KillVoiceWithPrejudice(TorvaVoice*) noexcept override {}
    bool IsVoiceComputedToPlay(const TorvaVoice*) const noexcept override { return m_mayPlay; }
    bool IsTheNewestVoiceForPadAndLayer(const TorvaVoice* voice) const noexcept override
    {
        return voice == m_newest;
    }
    void SetCurrentEngineAndPadPlaybackPosition(int pad, int layer, double position, void* buffer) noexcept override
    {
        m_padPosition = {pad, layer, position, buffer};
    }
    void SetPreviewVoicePlaybackPosition(double position, void* buffer) noexcept override
    {
        m_previewPosition = {-1, -1, position, buffer};
    }
    const VFoundation::VObjectRef<AudioFile>& GetEmptyAudioFile() const noexcept override { return m_empty; }

    struct Position
    {
        int pad = -2;
        int layer = -2;
        double position = -1.0;
        void* buffer = nullptr;
    };
    VFoundation::VObjectRef<AudioFile> m_empty;
    int m_kills = 0;
    bool m_mayPlay = true;
    const TorvaVoice* m_newest = nullptr;
    Position m_padPosition;
    Position m_previewPosition;
};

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
        m_delegate.m_noteOffs.reserve(64);
        auto layer = VFoundation::MakeRef<Layer>(0, 0, 0, &m_layerDelegate, nullptr);
        VFoundation::VObjectRef<Layer> old;
        m_engine->GetPadPtr(0)->SwapLayer(0, layer, old);
        m_voice = VFoundation::MakeRef<TorvaVoice>();
        m_voice->SetOwner(&m_owner);
        m_voice->SetVoiceDelegate(&m_delegate);
        m_voice->SetSampleRate(static_cast<float>(kRate));
        m_left.reserve(1 << 17);
        m_right.reserve(1 << 17);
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

    LayerTest::FakeDelegate m_layerDelegate;
    VFoundation::VObjectRef<Engine> m_engine;
    FakeVoiceDelegate m_delegate;
    FakeVoiceOwner m_owner;
    Step m_step;
    VFoundation::VObjectRef<TorvaVoice> m_voice;
    std::vector<float> m_left, m_right;
};

} // namespace VoicePlaybackTest
