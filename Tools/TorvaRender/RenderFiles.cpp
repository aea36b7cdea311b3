// The render host's files: event lists, standard MIDI files, and the float
// WAVs and MIDI-out log it writes.
#include "RenderLoop.h"

#include "PositiveZero.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace TorvaRender {

namespace {

bool Fail(std::string* error, std::string text)
{
    if (error) *error = std::move(text);
    return false;
}

struct Reader
{
    const std::vector<unsigned char>& bytes;
    size_t at = 0;
    size_t end = 0;

    bool Has(size_t n) const { return at <= end && end - at >= n; }
    uint32_t Big(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | bytes[at++];
        return v;
    }
    // A variable-length quantity of at most four bytes.
    bool VarLen(uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i)
        {
            if (!Has(1)) return false;
            const unsigned char b = bytes[at++];
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) return true;
        }
        return false;
    }
};

struct TickEvent
{
    uint64_t tick;
    int track;
    size_t order;
    MidiEvent event;
};

} // namespace

bool ReadEventsFile(const std::string& path, std::vector<MidiEvent>& events, std::string* error)
{
    std::ifstream in(path);
    if (!in) return Fail(error, "cannot read the events file " + path);
    events.clear();
    std::string line;
    for (int number = 1; std::getline(in, line); ++number)
    {
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream fields(line);
        long long sample = 0;
        int status = 0, data1 = 0, data2 = 0;
        std::string rest;
        if (!(fields >> sample >> status >> data1 >> data2) || (fields >> rest) || sample < 0 || status < 0x80 ||
            status > 0xFF || data1 < 0 || data1 > 0x7F || data2 < 0 || data2 > 0x7F)
            return Fail(error, path + ":" + std::to_string(number) + ": expected \"sample status data1 data2\"");
        events.push_back({sample, static_cast<unsigned char>(status), static_cast<unsigned char>(data1),
                          static_cast<unsigned char>(data2)});
    }
    return true;
}

bool ReadMidiFile(const std::string& path, int sampleRate, std::vector<MidiEvent>& events, std::string* error)
{
    // Sized from its end: a folder opens as a file, and throws at its first read.
    std::error_code code;
    if (!std::filesystem::is_regular_file(path, code)) return Fail(error, "cannot read the MIDI file " + path);
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return Fail(error, "cannot read the MIDI file " + path);
    const std::streamoff size = in.tellg();
    in.seekg(0);
    if (size < 0 || !in) return Fail(error, "cannot read the MIDI file " + path);
    std::vector<unsigned char> bytes(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return Fail(error, "cannot read the MIDI file " + path);
    return ReadMidiBytes(bytes, sampleRate, events, error);
}

bool ReadMidiBytes(const std::vector<unsigned char>& bytes, int sampleRate, std::vector<MidiEvent>& events,
                   std::string* error)
{
    events.clear();
    Reader r {bytes, 0, bytes.size()};
    if (!r.Has(14) || std::memcmp(bytes.data(), "MThd", 4) != 0) return Fail(error, "not a standard MIDI file");
    r.at = 4;
    const uint32_t headerLength = r.Big(4);
    if (headerLength < 6 || !r.Has(headerLength)) return Fail(error, "the MIDI file's header is truncated");
    const size_t afterHeader = r.at + headerLength;
    r.Big(2); // format: tracks are merged by time whatever it says
    const uint32_t trackCount = r.Big(2);
    const uint32_t division = r.Big(2);
    if (division & 0x8000) return Fail(error, "SMPTE-timed MIDI files are not supported");
    if (division == 0) return Fail(error, "the MIDI file's division is 0");
    r.at = afterHeader;

    std::vector<TickEvent> timed;
    timed.reserve(bytes.size() / 3); // a channel event takes at least three bytes with its delta
    std::vector<std::pair<uint64_t, uint32_t>> tempos; // tick, microseconds per quarter note
    for (uint32_t t = 0; t < trackCount; ++t)
    {
        if (!r.Has(8)) return Fail(error, "the MIDI file has fewer tracks than its header says");
        const bool isTrack = std::memcmp(bytes.data() + r.at, "MTrk", 4) == 0;
        r.at += 4;
        const uint32_t length = r.Big(4);
        if (!r.Has(length)) return Fail(error, "a track of the MIDI file is truncated");
        const size_t trackEnd = r.at + length;
        if (!isTrack)
        {
            r.at = trackEnd; // an unknown chunk
            --t;
            continue;
        }
        Reader tr {bytes, r.at, trackEnd};
        uint64_t tick = 0;
        unsigned char running = 0;
        while (tr.at < tr.end)
        {
            uint32_t delta = 0;
            if (!tr.VarLen(delta) || !tr.Has(1)) return Fail(error, "a track event of the MIDI file is truncated");
            tick += delta;
            unsigned char status = bytes[tr.at];
            if (status & 0x80)
                ++tr.at;
            else if (running)
                status = running;
            else
                return Fail(error, "a track of the MIDI file starts with running status");
            if (status == 0xFF)
            {
                uint32_t size = 0;
                if (!tr.Has(1)) return Fail(error, "a meta event of the MIDI file is truncated");
                const unsigned char type = bytes[tr.at++];
                if (!tr.VarLen(size) || !tr.Has(size)) return Fail(error, "a meta event of the MIDI file is truncated");
                if (type == 0x51 && size == 3)
                {
                    const uint32_t micros = tr.Big(3);
                    if (micros == 0) return Fail(error, "a tempo of 0 in the MIDI file");
                    tempos.emplace_back(tick, micros);
                }
                else
                    tr.at += size;
                if (type == 0x2F) break;
                continue;
            }
            if (status == 0xF0 || status == 0xF7)
            {
                uint32_t size = 0;
                if (!tr.VarLen(size) || !tr.Has(size)) return Fail(error, "a system exclusive event is truncated");
                tr.at += size;
                running = 0;
                continue;
            }
            if (status >= 0xF0) return Fail(error, "a system message inside a track of the MIDI file");
            running = status;
            const int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            if (!tr.Has(static_cast<size_t>(dataBytes))) return Fail(error, "a channel event of the MIDI file is truncated");
            const unsigned char d1 = bytes[tr.at++] & 0x7F;
            const unsigned char d2 = dataBytes == 2 ? bytes[tr.at++] & 0x7F : 0;
            timed.push_back({tick, static_cast<int>(t), timed.size(), {0, status, d1, d2}});
        }
        r.at = trackEnd;
    }

    std::stable_sort(tempos.begin(), tempos.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // (tick, order) is unique, so an unstable sort gives the one order.
    std::sort(timed.begin(), timed.end(), [](const TickEvent& a, const TickEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    events.reserve(timed.size());
    // Exactly: microseconds x division summed in integers, then one rounding
    // up to the frame: frames = ceil(sum x rate / (division x 10^6)).
    using Wide = unsigned __int128;
    size_t nextTempo = 0;
    uint64_t segmentTick = 0;
    uint32_t micros = 500000; // 120 BPM until the first tempo
    Wide elapsed = 0;          // microseconds x division
    const Wide denominator = static_cast<Wide>(division) * 1000000u;
    for (const TickEvent& e : timed)
    {
        while (nextTempo < tempos.size() && tempos[nextTempo].first <= e.tick)
        {
            elapsed += static_cast<Wide>(tempos[nextTempo].first - segmentTick) * micros;
            segmentTick = tempos[nextTempo].first;
            micros = tempos[nextTempo].second;
            ++nextTempo;
        }
        const Wide at = (elapsed + static_cast<Wide>(e.tick - segmentTick) * micros) * static_cast<unsigned>(sampleRate);
        MidiEvent out = e.event;
        out.sample = static_cast<int64_t>((at + denominator - 1) / denominator);
        events.push_back(out);
    }
    return true;
}

std::string PairFileName(int pair)
{
    return "out-" + std::to_string(2 * pair + 1) + "-" + std::to_string(2 * pair + 2) + ".wav";
}

namespace {

void PutLE(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string FloatWavHeader(int64_t frames, int sampleRate)
{
    const auto dataBytes = static_cast<uint32_t>(frames * 8);
    std::string header = "RIFF";
    PutLE(header, 4 + 26 + 12 + 8 + dataBytes, 4);
    header += "WAVEfmt ";
    PutLE(header, 18, 4);
    PutLE(header, 3, 2); // IEEE float
    PutLE(header, 2, 2);
    PutLE(header, static_cast<uint32_t>(sampleRate), 4);
    PutLE(header, static_cast<uint32_t>(sampleRate) * 8, 4);
    PutLE(header, 8, 2);
    PutLE(header, 32, 2);
    PutLE(header, 0, 2);
    header += "fact";
    PutLE(header, 4, 4);
    PutLE(header, static_cast<uint32_t>(frames), 4);
    header += "data";
    PutLE(header, dataBytes, 4);
    return header;
}

bool WriteFloatWav(const std::string& path, const std::vector<float>& left, const std::vector<float>& right,
                   int64_t frames, int sampleRate)
{
    const std::string header = FloatWavHeader(frames, sampleRate);
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    std::vector<float> frame(2);
    for (int64_t i = 0; i < frames; ++i)
    {
        const auto at = static_cast<size_t>(i);
        frame[0] = left.empty() ? 0.0f : left[at];
        frame[1] = right.empty() ? 0.0f : right[at];
        out.write(reinterpret_cast<const char*>(frame.data()), 8); // little-endian floats on this platform
    }
    return static_cast<bool>(out.flush());
}

bool WriteMidiOut(const std::vector<MidiEvent>& midiOut, const std::string& folder, std::string* error)
{
    std::ofstream log(folder + "/midi-out.txt");
    for (const MidiEvent& e : midiOut)
        log << e.sample << ' ' << int(e.status) << ' ' << int(e.data1) << ' ' << int(e.data2) << '\n';
    if (!log.flush()) return Fail(error, "cannot write " + folder + "/midi-out.txt");
    return true;
}

bool MakeFolder(const std::string& folder, std::string* error)
{
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) return Fail(error, "cannot make the folder " + folder + ": " + code.message());
    return true;
}

} // namespace

bool WriteOutputs(const RenderResult& result, int sampleRate, const std::string& folder, std::string* error)
{
    if (!MakeFolder(folder, error)) return false;
    for (int pair = 0; 2 * pair + 1 < static_cast<int>(result.channels.size()); ++pair)
    {
        if (!result.PairCarriedSignal(pair)) continue;
        const std::string path = folder + "/" + PairFileName(pair);
        if (!WriteFloatWav(path, result.channels[static_cast<size_t>(2 * pair)],
                           result.channels[static_cast<size_t>(2 * pair + 1)], result.frames, sampleRate))
            return Fail(error, "cannot write " + path);
    }
    return WriteMidiOut(result.midiOut, folder, error);
}

namespace {

// A null channel has carried nothing: +0, whatever -0s it holds.
template <bool kLeft, bool kRight>
void Interleave(float* out, const float* left, const float* right, size_t frames)
{
    for (size_t f = 0; f < frames; ++f)
    {
        out[2 * f] = kLeft ? left[f] : 0.0f;
        out[2 * f + 1] = kRight ? right[f] : 0.0f;
    }
}

// One output file written through its descriptor: the frames go out in the
// buffer's large writes, with no stream's buffer copying them again.
class RawFile
{
public:
    RawFile() = default;
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
    ~RawFile() { Close(); }

    bool Open(const std::string& path)
    {
        Close();
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        m_good = m_fd >= 0;
        return m_good;
    }
    bool IsOpen() const { return m_fd >= 0; }
    // The file's final size known ahead: its blocks taken at once, not as
    // each write reaches them. Its size stays what is written; a file system
    // that cannot reserve writes as it would have.
    void Reserve(int64_t bytes)
    {
        if (m_fd >= 0 && bytes > 0) (void)::fallocate(m_fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes));
    }
    bool Write(const void* data, size_t bytes)
    {
        const char* at = static_cast<const char*>(data);
        while (m_good && bytes > 0)
        {
            const ssize_t n = ::write(m_fd, at, bytes);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
            {
                m_good = false;
                break;
            }
            at += n;
            bytes -= static_cast<size_t>(n);
        }
        return m_good;
    }
    bool Good() const { return m_good; }
    bool Close()
    {
        if (m_fd < 0) return m_good;
        if (::close(m_fd) != 0) m_good = false;
        m_fd = -1;
        return m_good;
    }

private:
    int m_fd = -1;
    bool m_good = false;
};

// Interleaved frames not yet written: one write a buffer, not one a block.
class PendingFrames
{
public:
    static constexpr size_t kFrames = OutputFiles::kBufferFrames;

    // Appends the frames, writing each time the buffer fills; a null channel
    // is silence.
    bool Append(RawFile& file, const float* left, const float* right, int64_t frames)
    {
        // Left unset: every sample is written before the buffer goes out.
        if (!m_samples) m_samples.reset(new float[2 * kFrames]);
        while (frames > 0)
        {
            const auto n = static_cast<size_t>(std::min<int64_t>(frames, static_cast<int64_t>(kFrames - m_used / 2)));
            float* out = m_samples.get() + m_used;
            if (left && right) Interleave<true, true>(out, left, right, n);
            else if (left) Interleave<true, false>(out, left, right, n);
            else if (right) Interleave<false, true>(out, left, right, n);
            else Interleave<false, false>(out, left, right, n);
            if (left) left += n;
            if (right) right += n;
            m_used += 2 * n;
            frames -= static_cast<int64_t>(n);
            if (m_used == 2 * kFrames && !Flush(file)) return false;
        }
        return true;
    }
    bool Flush(RawFile& file)
    {
        // Little-endian floats on this platform.
        const bool written = m_used == 0 || file.Write(m_samples.get(), 4 * m_used);
        m_used = 0;
        return written;
    }
    void Clear() { m_used = 0; }

private:
    std::unique_ptr<float[]> m_samples;
    size_t m_used = 0;
};

} // namespace

struct OutputFiles::Pair
{
    RawFile file;
    std::string path;
    // A channel is silence (+0) until its first block with a non-zero sample.
    bool carried[2] = {false, false};
    PendingFrames pending;
};

bool IsSilent(const float* samples, int32_t frames)
{
    // No early exit, and the compare's all-ones mask ORed as a word, so the
    // loop vectorises to a compare and an OR; a compare, not the bits, so it
    // agrees with s != 0 under any denormal mode the instrument leaves set.
    uint32_t carried = 0;
#pragma GCC unroll 8
    for (int32_t i = 0; i < frames; ++i) carried |= -static_cast<uint32_t>(samples[i] != 0.0f);
    return carried == 0;
}

OutputFiles::OutputFiles(int sampleRate, int64_t frames, std::string folder)
    : m_sampleRate(sampleRate), m_frames(std::max<int64_t>(frames, 0)), m_folder(std::move(folder)),
      m_pairs(TorvaTest::VST2TestHost::kMaxChannels / 2)
{
}

OutputFiles::~OutputFiles()
{
    for (Pair& pair : m_pairs)
        if (pair.file.IsOpen()) pair.pending.Flush(pair.file);
}

bool OutputFiles::Open(std::string* error)
{
    return MakeFolder(m_folder, error);
}

bool OutputFiles::Block(int64_t start, int32_t frames, const float* const* outputs, std::string* error)
{
    // The channels that have carried nothing yet are most of them, and all
    // +0 in most blocks: one pass over all their bits, with every load in
    // flight at once, and the compare only when some bit is set.
    int waiting[TorvaTest::VST2TestHost::kMaxChannels];
    const float* looked[TorvaTest::VST2TestHost::kMaxChannels] = {};
    int count = 0;
    for (size_t p = 0; p < m_pairs.size(); ++p)
        for (int c = 0; c < 2; ++c)
            if (!m_pairs[p].carried[c])
            {
                waiting[count] = static_cast<int>(2 * p) + c;
                looked[count++] = outputs[2 * p + static_cast<size_t>(c)];
            }
    const auto n = static_cast<unsigned>(std::max(frames, 0));
    if (AllPositiveZero(looked, count, n)) count = 0;
    // +0 by its bits compares equal to 0 under any denormal mode, so the
    // channels before the first with a bit set stay silent.
    int k = 0;
    while (k < count && (!looked[k] || IsPositiveZero(looked[k], n))) ++k;
    for (; k < count; ++k)
        m_pairs[static_cast<size_t>(waiting[k] / 2)].carried[waiting[k] % 2] =
            looked[k] && !IsSilent(looked[k], frames);
    for (size_t p = 0; p < m_pairs.size(); ++p)
    {
        Pair& pair = m_pairs[p];
        const float* in[2] = {outputs[2 * p], outputs[2 * p + 1]};
        if (!pair.carried[0] && !pair.carried[1]) continue;
        if (pair.path.empty())
        {
            pair.path = m_folder + "/" + PairFileName(static_cast<int>(p));
            const std::string header = FloatWavHeader(m_frames, m_sampleRate);
            if (pair.file.Open(pair.path)) pair.file.Reserve(static_cast<int64_t>(header.size()) + 8 * m_frames);
            pair.file.Write(header.data(), header.size());
            // The frames before its first signal.
            pair.pending.Append(pair.file, nullptr, nullptr, start);
        }
        if (!pair.file.Good() || !pair.pending.Append(pair.file, pair.carried[0] ? in[0] : nullptr,
                                               pair.carried[1] ? in[1] : nullptr, frames))
            return Fail(error, "cannot write " + pair.path);
    }
    return true;
}

bool OutputFiles::Finish(const std::vector<MidiEvent>& midiOut, std::string* error)
{
    for (Pair& pair : m_pairs)
        if (pair.file.IsOpen() && (!pair.pending.Flush(pair.file) || !pair.file.Close()))
            return Fail(error, "cannot write " + pair.path);
    return WriteMidiOut(midiOut, m_folder, error);
}

void OutputFiles::Discard()
{
    for (Pair& pair : m_pairs)
        if (pair.file.IsOpen() || !pair.path.empty())
        {
            pair.pending.Clear();
            pair.file.Close();
            std::error_code ignored;
            std::filesystem::remove(pair.path, ignored);
        }
}

} // namespace TorvaRender
