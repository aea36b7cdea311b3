#include "RenderLoop.h"

#include "Torva.h"
#include "TorvaMathTools.h"
#include "VRandom.h"
#include "VSTiSynthMain.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace TorvaRender {

namespace {

void SetError(std::string* error, std::string text)
{
    if (error) *error = std::move(text);
}

} // namespace

bool RenderResult::PairCarriedSignal(int pair) const
{
    const auto c = static_cast<size_t>(2 * pair);
    return c + 1 < channels.size() && (!channels[c].empty() || !channels[c + 1].empty());
}

// The host's buffers hold the largest block and no more: a render never
// passes the size it started with.
RenderLoop::RenderLoop(const RenderSettings& settings)
    : m_settings(settings), m_host(std::clamp(settings.blockSize, 1, TorvaTest::VST2TestHost::kMaxFrames))
{
    m_settings.blockSize = m_host.MaxFrames();
    m_largestBlock = m_settings.blockSize;
}

RenderLoop::~RenderLoop()
{
    if (m_started) m_host.Stop();
    if (m_linked)
    {
        m_host.Close();
        ExitMachOLibrary();
    }
    if (m_fixedSeed) VFoundation::VSeedSource::UseClock();
    // A loaded bundle's instance is closed by the host.
}

void RenderLoop::SetBlockSize(int frames)
{
    m_settings.blockSize = std::clamp(frames, 1, m_largestBlock);
}

bool RenderLoop::OpenLinked(std::string* error)
{
    InitMachOLibrary();
    // Every generator the instance seeds while it is made (the sequencer's,
    // the slots') draws from the fixed sequence, not the clock.
    if (m_settings.seed && !VFoundation::VSeedSource::IsFixed())
    {
        VFoundation::VSeedSource::FixBaseSeed(*m_settings.seed);
        m_fixedSeed = true;
    }
    AEffect* effect = VSTPluginMain(TorvaTest::VST2TestHost::Callback());
    if (!effect)
    {
        ExitMachOLibrary();
        SetError(error, "the instrument made no instance");
        return false;
    }
    m_host.Adopt(effect);
    m_linked = true;
    if (m_settings.seed) TorvaMathTools::SeedAudioThreadRandomNumbers(*m_settings.seed);
    m_host.Start(static_cast<float>(m_settings.sampleRate), m_settings.blockSize);
    m_started = true;
    return true;
}

bool RenderLoop::OpenBundle(const std::string& binary, std::string* error)
{
    if (!m_host.Load(binary, error)) return false;
    if (!m_host.Instantiate())
    {
        SetError(error, "the bundle made no instance");
        return false;
    }
    m_host.Start(static_cast<float>(m_settings.sampleRate), m_settings.blockSize);
    m_started = true;
    return true;
}

bool RenderLoop::SetState(const std::vector<unsigned char>& state, std::string* error)
{
    if (!m_host.Effect())
    {
        SetError(error, "no instance");
        return false;
    }
    if (m_host.SetChunk(state, false) == 0)
    {
        SetError(error, "the instrument refused the state");
        return false;
    }
    return true;
}

bool RenderLoop::SetStateFile(const std::string& path, std::string* error)
{
    // A folder opens as a file and throws at its first read.
    std::error_code code;
    std::ifstream in;
    if (std::filesystem::is_regular_file(path, code)) in.open(path, std::ios::binary);
    if (!in.is_open() || !in)
    {
        SetError(error, "cannot read the state file " + path);
        return false;
    }
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return SetState(bytes, error);
}

bool RenderLoop::SetPresetFile(const std::string& path, std::string* error)
{
    if (!m_linked || !m_host.Effect())
    {
        SetError(error, "a preset loads into the linked instrument only");
        return false;
    }
    if (!std::ifstream(path, std::ios::binary))
    {
        SetError(error, "cannot read the preset " + path);
        return false;
    }
    auto* torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_host.Effect()->object));
    if (!torva->Serialize(VFoundation::SString(path.c_str()), true, false))
    {
        SetError(error, "the instrument refused the preset " + path);
        return false;
    }
    return true;
}

void RenderLoop::UpdateTimeInfo(int64_t position)
{
    VstTimeInfo& info = m_host.TimeInfo();
    const double rate = m_settings.sampleRate;
    double samplePos = m_settings.stopped ? 0.0 : static_cast<double>(m_settings.start + position);
    const bool cycle = m_settings.cycleEnd > m_settings.cycleStart;
    if (cycle)
    {
        // Whole samples per pass, so every pass starts on the same sample.
        const double samplesPerQN = rate * 60.0 / m_settings.tempo;
        const double start = std::round(m_settings.cycleStart * samplesPerQN);
        const double end = std::round(m_settings.cycleEnd * samplesPerQN);
        if (samplePos >= end) samplePos = start + std::fmod(samplePos - start, end - start);
    }
    info.sampleRate = rate;
    info.samplePos = samplePos;
    info.tempo = m_settings.tempo;
    // Quarter notes: samplePos / (rate * 60 / tempo), in one rounding.
    info.ppqPos = samplePos * m_settings.tempo / (rate * 60.0);
    info.timeSigNumerator = m_settings.timeSigNumerator;
    info.timeSigDenominator = m_settings.timeSigDenominator;
    const double quartersPerBar = 4.0 * m_settings.timeSigNumerator / m_settings.timeSigDenominator;
    info.barStartPos = std::floor(info.ppqPos / quartersPerBar) * quartersPerBar;
    info.flags = kVstTempoValid | kVstTimeSigValid | kVstBarsValid;
    if (m_settings.positionValid) info.flags |= kVstPpqPosValid;
    if (!m_settings.stopped) info.flags |= kVstTransportPlaying;
    if (cycle)
    {
        info.cycleStartPos = m_settings.cycleStart;
        info.cycleEndPos = m_settings.cycleEnd;
        info.flags |= kVstCyclePosValid | kVstTransportCycleActive;
    }
}

namespace {

// Keeps every channel that carried a non-zero sample, in full.
class KeptChannels : public BlockSink
{
public:
    explicit KeptChannels(RenderResult& result) : m_result(result) {}
    bool Block(int64_t start, int32_t frames, const float* const* outputs, std::string*) override
    {
        const auto total = static_cast<size_t>(std::max<int64_t>(m_result.frames, 0));
        for (int c = 0; c < TorvaTest::VST2TestHost::kMaxChannels; ++c)
        {
            const float* out = outputs[c];
            std::vector<float>& kept = m_result.channels[static_cast<size_t>(c)];
            // A kept channel holds +0 where it is not copied.
            if (!out || (kept.empty() && IsSilent(out, frames))) continue;
            if (kept.empty()) kept.assign(total, 0.0f);
            std::copy(out, out + frames, kept.begin() + start);
        }
        return true;
    }

private:
    RenderResult& m_result;
};

} // namespace

bool RenderLoop::Render(RenderResult& result, std::string* error)
{
    result = RenderResult {};
    result.frames = m_settings.length;
    result.channels.assign(TorvaTest::VST2TestHost::kMaxChannels, {});
    KeptChannels kept(result);
    return Render(kept, result.midiOut, error);
}

bool RenderLoop::Render(BlockSink& sink, std::vector<MidiEvent>& midiOut, std::string* error)
{
    if (!m_host.Effect())
    {
        SetError(error, "no instance");
        return false;
    }
    const auto earlier = [](const MidiEvent& a, const MidiEvent& b) { return a.sample < b.sample; };
    // A file's events come in order: the check spares the merge's buffer.
    if (!std::is_sorted(m_events.begin(), m_events.end(), earlier))
        std::stable_sort(m_events.begin(), m_events.end(), earlier);

    const float* outputs[TorvaTest::VST2TestHost::kMaxChannels] = {};
    size_t next = 0;
    while (next < m_events.size() && m_events[next].sample < 0) ++next;
    m_host.ClearSent();
    for (int64_t start = 0; start < m_settings.length; start += m_settings.blockSize)
    {
        const auto frames = static_cast<int32_t>(std::min<int64_t>(m_settings.blockSize, m_settings.length - start));
        m_host.ClearEvents();
        for (; next < m_events.size() && m_events[next].sample < start + frames; ++next)
        {
            const MidiEvent& e = m_events[next];
            if (!m_host.AddMidiEvent(static_cast<int32_t>(e.sample - start), e.status, e.data1, e.data2))
            {
                SetError(error, "more than " + std::to_string(TorvaTest::VST2TestHost::kMaxEvents) +
                                    " events in the block at sample " + std::to_string(start));
                return false;
            }
        }
        UpdateTimeInfo(start);
        if (m_hold) m_hold->BlockStarts();
        if (m_guard) m_guard->BlockStarts();
        m_host.SendEvents();
        m_host.ProcessReplacing(frames);
        if (m_guard) m_guard->BlockEnded();
        if (m_hold) m_hold->BlockEnded();

        // The linked instrument tells which outputs it left other than +0:
        // the others are handed on as null, so no sink reads them.
        const Torva* torva =
            m_linked ? static_cast<const Torva*>(static_cast<AudioEffectX*>(m_host.Effect()->object)) : nullptr;
        const uint64_t written = torva ? torva->OutputsWritten() : ~uint64_t{0};
        for (int c = 0; c < TorvaTest::VST2TestHost::kMaxChannels; ++c)
            outputs[c] = (written >> c & 1u) != 0 ? m_host.Output(c) : nullptr;
        if (!sink.Block(start, frames, outputs, error)) return false;
        for (int i = 0; i < m_host.SentEventCount(); ++i)
        {
            const VstMidiEvent& sent = m_host.SentEvent(i);
            midiOut.push_back({start + sent.deltaFrames, static_cast<unsigned char>(sent.midiData[0]),
                               static_cast<unsigned char>(sent.midiData[1]),
                               static_cast<unsigned char>(sent.midiData[2])});
        }
        m_host.ClearSent();
    }
    return true;
}

} // namespace TorvaRender
