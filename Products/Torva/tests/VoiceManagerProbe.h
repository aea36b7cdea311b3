#pragma once
// A probe the tests install on the voice manager: it keeps the note and click
// requests and the sub-blocks as they reach the manager (with the transport
// position and the floating-point state the voices run under), and can add a
// constant into one of the 72 channels per sub-block, standing in for a
// sounding voice. Written on the audio thread without allocating; read once
// the audio side has stopped.

#include "StandInCalls.h"
#include "TimeInfo.h"
#include "VoiceManager.h"

#include <cfenv>
#include <xmmintrin.h>

namespace TorvaTest {

class VoiceProbe final : public VoiceManagerProbe
{
public:
    static constexpr int kMaxNotes = 4096;
    static constexpr int kMaxClicks = 64;

    struct NoteStart
    {
        unsigned pad = 0;
        unsigned engine = 0;
        int step = 0;
        int pattern = 0;
        bool live = false;
        unsigned velocity = 0;
        double start = 0.0;
        double duration = 0.0;
        double shift = 0.0;
        double pitch = 0.0;
    };
    struct NoteOffCall
    {
        int engine = -1;
        int pad = -1;
        double offset = 0.0;
        float pitch = 0.0f;
    };
    struct ClickStart
    {
        bool bar = false;
        double offset = 0.0;
    };

    // What the edit handlers asked of the manager.
    struct Calls
    {
        static constexpr int kMaxFileKills = 64;
        int engineKills = 0;
        int lastKilledEngine = -1;
        int fileKills = 0;
        const AudioFile* killedFiles[kMaxFileKills] = {};
        int previewStarts = 0;
        const AudioFile* previewFile = nullptr;
        uint32_t previewRegion[2] = {0, 0};
        uint32_t previewSecondRegion[2] = {0, 0};
        bool previewStartLoops = false;
        int updateMuteAndSolo = 0;
        int lastMuteAndSolo[3] = {0, 0, 0};
        int dummyStepGraphs = 0;
        struct
        {
            int item = -1;
            float value = 0.0f;
            int engine = -1;
            int pad = -1;
        } lastDummyStepGraph;
    };
    const Calls& GetCalls() const noexcept { return m_calls; }
    void MuteAndSoloUpdated(int engine, int pad, int layer) noexcept override
    {
        ++m_calls.updateMuteAndSolo;
        m_calls.lastMuteAndSolo[0] = engine;
        m_calls.lastMuteAndSolo[1] = pad;
        m_calls.lastMuteAndSolo[2] = layer;
    }
    void EngineVoicesKilled(unsigned engine) noexcept override
    {
        ++m_calls.engineKills;
        m_calls.lastKilledEngine = static_cast<int>(engine);
    }
    void FileVoicesKilled(const AudioFile* file) noexcept override
    {
        if (m_calls.fileKills < Calls::kMaxFileKills) m_calls.killedFiles[m_calls.fileKills] = file;
        ++m_calls.fileKills;
    }
    void PreviewStarted(const AudioFile* file, const AudioFileMarkers& region, bool loop,
                        const AudioFileMarkers& second) noexcept override
    {
        ++m_calls.previewStarts;
        m_calls.previewFile = file;
        m_calls.previewRegion[0] = region.GetStartSample();
        m_calls.previewRegion[1] = region.GetEndSample();
        m_calls.previewSecondRegion[0] = second.GetStartSample();
        m_calls.previewSecondRegion[1] = second.GetEndSample();
        m_calls.previewStartLoops = loop;
    }
    void DummyStepGraphSet(Step::StepGraphItems item, float value, unsigned engine, unsigned pad) noexcept override
    {
        ++m_calls.dummyStepGraphs;
        m_calls.lastDummyStepGraph = {static_cast<int>(item), value, static_cast<int>(engine), static_cast<int>(pad)};
    }
    // A layer the test says is sounding: the manager's count is replaced.
    int VoicesPlayingLayer(int engine, int pad, int layer, int counted) const noexcept override
    {
        return engine == m_playing[0] && pad == m_playing[1] && layer == m_playing[2] ? m_playing[3] : counted;
    }
    void SetVoicesPlayingLayer(int engine, int pad, int layer, int count) noexcept
    {
        m_playing[0] = engine;
        m_playing[1] = pad;
        m_playing[2] = layer;
        m_playing[3] = count;
    }

    // The time info whose sub-block position each sub-block records.
    void SetTimeInfo(const TimeInfo* time) noexcept { m_time = time; }

    void NoteRequested(unsigned pad, unsigned engine, int step, int pattern, bool live, unsigned velocity,
                       double start, double duration, double shift, double pitch) noexcept override
    {
        if (m_noteCount < kMaxNotes)
            m_notes[m_noteCount] = {pad, engine, step, pattern, live, velocity, start, duration, shift, pitch};
        ++m_noteCount;
    }
    void NoteOffRequested(unsigned engine, unsigned pad, double offset, bool, float pitch) noexcept override
    {
        ++m_noteOffs;
        m_lastNoteOff = {static_cast<int>(engine), static_cast<int>(pad), offset, pitch};
    }
    void ClickRequested(bool bar, double offset) noexcept override
    {
        if (m_clickCount < kMaxClicks) m_clicks[m_clickCount] = {bar, offset};
        ++m_clickCount;
    }
    // kind = the rounding mode with the control word's flush and denormal
    // bits above bit 16; a = start, b = end, c = the sub-block position.
    void SubBlockStarted(unsigned start, unsigned end, float** channels) noexcept override
    {
        const int environment = std::fegetround() | static_cast<int>((_mm_getcsr() & 0x8040u) << 16);
        m_subBlocks.Add(environment, start, end, m_time ? m_time->GetSubBlockPosition() : 0.0);
        if (m_testChannel < 0 || !channels || !channels[m_testChannel]) return;
        for (unsigned i = start; i < end; ++i) channels[m_testChannel][i] += m_testValue;
    }

    // The channel (of the 72) and the constant each sub-block adds; -1 none.
    void SetTestOutput(int channel, float value) noexcept
    {
        m_testChannel = channel;
        m_testValue = value;
    }
    int GetNumberOfNoteStarts() const noexcept { return m_noteCount; }
    const NoteStart& GetNoteStart(int i) const noexcept { return m_notes[i]; }
    void ClearNoteStarts() noexcept { m_noteCount = 0; }
    int GetNumberOfNoteOffs() const noexcept { return m_noteOffs; }
    const NoteOffCall& GetLastNoteOff() const noexcept { return m_lastNoteOff; }
    int GetNumberOfClickStarts() const noexcept { return m_clickCount; }
    const ClickStart& GetClickStart(int i) const noexcept { return m_clicks[i]; }
    void ClearClickStarts() noexcept { m_clickCount = 0; }
    StandInCalls<1024>& SubBlocks() noexcept { return m_subBlocks; }

private:
    Calls m_calls;
    int m_playing[4] = {-1, -1, -1, 0};
    const TimeInfo* m_time = nullptr;
    NoteStart m_notes[kMaxNotes];
    int m_noteCount = 0;
    int m_noteOffs = 0;
    NoteOffCall m_lastNoteOff;
    ClickStart m_clicks[kMaxClicks];
    int m_clickCount = 0;
    StandInCalls<1024> m_subBlocks;
    int m_testChannel = -1;
    float m_testValue = 0.0f;
};

} // namespace TorvaTest
