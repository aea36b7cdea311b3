#pragma once
// The render host's loop: one instance of the instrument, either linked into
// this program or loaded from the bundle with dlopen, driven the way a host
// drives it (open, rate, block size, resume, the state chunk, then per block
// the events and processReplacing with the time info answered from the host
// callback). The host callback and block driving are the test host's.
// Main thread; one loop at a time, as the test host allows.

#include "VST2TestHost.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace TorvaRender {

struct MidiEvent
{
    int64_t sample; // absolute, from the start of the render
    unsigned char status;
    unsigned char data1;
    unsigned char data2;
};

struct RenderSettings
{
    int sampleRate = 44100;
    int blockSize = 256;  // 1 .. 4096
    int64_t length = 44100; // frames
    double tempo = 120.0;
    int timeSigNumerator = 4;
    int timeSigDenominator = 4;
    bool stopped = false;
    // A host cycle in quarter notes, active when its end is after its start:
    // the host reports it and takes its position back to the cycle start at
    // the first block that begins past the end, as hosts that do not split
    // blocks at their loop point do.
    double cycleStart = 0.0;
    double cycleEnd = 0.0;
    // False: the host reports no position, so the instrument keeps its own.
    bool positionValid = true;
    // The song position of the first frame, in frames.
    int64_t start = 0;
    // Restarts the audio thread's random draws and fixes the seeds the
    // instance draws while it is made (linked instrument only: the bundle's
    // generators are its own).
    std::optional<uint32_t> seed;
};

struct RenderResult
{
    int64_t frames = 0;
    // 64 channels; a channel that never carried a non-zero sample stays empty.
    std::vector<std::vector<float>> channels;
    std::vector<MidiEvent> midiOut;

    bool PairCarriedSignal(int pair) const;
};

// Takes each rendered block's 64 outputs as the loop goes, so a long render
// need not be held in full; a null output holds +0 over the block. False
// stops the render with the sink's reason.
class BlockSink
{
public:
    virtual ~BlockSink() = default;
    virtual bool Block(int64_t start, int32_t frames, const float* const* outputs, std::string* error) = 0;
};

// Brackets each block's processEvents and processReplacing: a test arms its
// real-time guard there, on the thread the host drives the audio from.
class BlockGuard
{
public:
    virtual ~BlockGuard() = default;
    virtual void BlockStarts() noexcept = 0;
    virtual void BlockEnded() noexcept = 0;
};

class RenderLoop
{
public:
    explicit RenderLoop(const RenderSettings& settings);
    ~RenderLoop();
    RenderLoop(const RenderLoop&) = delete;
    RenderLoop& operator=(const RenderLoop&) = delete;

    // The instrument linked into this program, through its own entry.
    bool OpenLinked(std::string* error);
    // The bundle's binary through dlopen.
    bool OpenBundle(const std::string& binary, std::string* error);

    // The whole state, handed over as the host chunk; false with a reason.
    bool SetState(const std::vector<unsigned char>& state, std::string* error);
    bool SetStateFile(const std::string& path, std::string* error);
    // The whole state loaded from its file as the instrument loads a preset,
    // so sample paths stored relative to the file resolve from its folder (a
    // host chunk has no folder). Linked instrument only.
    bool SetPresetFile(const std::string& path, std::string* error);
    // Sorted by sample (stable) before rendering.
    void SetEvents(std::vector<MidiEvent> events) { m_events = std::move(events); }
    // Between two renders, as a host may change them: the song position the
    // next render starts from (relocating while the transport keeps running),
    // the transport, the length and the block size (1 up to the size the
    // instance was started with).
    void SetStart(int64_t frame) { m_settings.start = frame; }
    void SetStopped(bool stopped) { m_settings.stopped = stopped; }
    void SetLength(int64_t frames) { m_settings.length = frames; }
    void SetBlockSize(int frames);
    // Null for none; not owned.
    void SetBlockGuard(BlockGuard* guard) { m_guard = guard; }
    // Brackets each block around the guard's bracket: a hold the host takes
    // for the block and gives back after it. Null for none; not owned.
    void SetBlockHold(BlockGuard* hold) { m_hold = hold; }

    // Renders settings.length frames; false with a reason (more events in one
    // block than the host can carry, no instance).
    bool Render(RenderResult& result, std::string* error);
    // The same render handed block by block to the sink; the MIDI-out events
    // are appended to midiOut.
    bool Render(BlockSink& sink, std::vector<MidiEvent>& midiOut, std::string* error);

    TorvaTest::VST2TestHost& Host() { return m_host; }

private:
    void UpdateTimeInfo(int64_t position);

    RenderSettings m_settings;
    TorvaTest::VST2TestHost m_host;
    std::vector<MidiEvent> m_events;
    BlockGuard* m_guard = nullptr;
    BlockGuard* m_hold = nullptr;
    bool m_linked = false;
    bool m_started = false;
    int m_largestBlock = 1;
    bool m_fixedSeed = false;
};

// Lines "sample status data1 data2" in decimal; blank lines and lines
// starting with '#' are skipped.
bool ReadEventsFile(const std::string& path, std::vector<MidiEvent>& events, std::string* error);
// A standard MIDI file (formats 0 and 1, ticks per quarter note): tick times
// go through the file's tempo map exactly and are rounded up to the next
// whole frame. Channel messages only; meta and system exclusive events are
// read past.
bool ReadMidiFile(const std::string& path, int sampleRate, std::vector<MidiEvent>& events, std::string* error);
bool ReadMidiBytes(const std::vector<unsigned char>& bytes, int sampleRate, std::vector<MidiEvent>& events,
                   std::string* error);

// One 32-bit float stereo WAV per output pair that carried signal,
// "out-1-2.wav" for channels 1 and 2 and so on, and "midi-out.txt" with every
// MIDI-out event as "sample status data1 data2". The folder is created.
bool WriteOutputs(const RenderResult& result, int sampleRate, const std::string& folder, std::string* error);

// What WriteOutputs writes, written while the render runs: a pair's file is
// opened at its first non-zero sample, its frames before that written as
// silence, and nothing is held but a write buffer a pair. Finish writes what
// is held and the MIDI-out log.
class OutputFiles : public BlockSink
{
public:
    // The frames a pair's file takes in one write (1 MB): a long render's
    // writes cost the kernel less in large pieces.
    static constexpr size_t kBufferFrames = 131072;

    OutputFiles(int sampleRate, int64_t frames, std::string folder);
    ~OutputFiles() override;
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // Makes the folder; false with the reason.
    bool Open(std::string* error);
    bool Block(int64_t start, int32_t frames, const float* const* outputs, std::string* error) override;
    bool Finish(const std::vector<MidiEvent>& midiOut, std::string* error);
    // Removes the files written so far (a render that failed).
    void Discard();

private:
    struct Pair;
    int m_sampleRate;
    int64_t m_frames;
    std::string m_folder;
    std::vector<Pair> m_pairs;
};
std::string PairFileName(int pair);
// True when every sample compares equal to 0 (+0 or -0).
bool IsSilent(const float* samples, int32_t frames);

} // namespace TorvaRender
