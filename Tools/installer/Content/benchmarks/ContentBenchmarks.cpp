// The content codecs' speed: frame coding and decoding (24-bit in 32,
// B = 64), a random-access container read, and the decoding job's own cost
// beside libFLAC's decode. Counters: allocations per frame, compression.
#include "AllocationCounter.h"
#include "VFileManager.h"
#include "VSound.h"
#include "VSoundIOFLAC.h"
#include "VSoundIOZOQLAC.h"
#include "ZOQLAC.h"
#include "ZOQLACDecompressJob.h"

#include <FLAC/stream_decoder.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace VAudio;
using VFoundation::MakeRef;

namespace {

// An unset or empty TMPDIR falls back to /tmp, so "random.zoqlac" becomes
// /tmp/zoqlac-bench-random.zoqlac there.
std::string TempPath(const std::string& name)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/zoqlac-bench-" + name;
}

// Drum-like content: hits every half second, each a noisy burst with a
// pitched body decaying over 200 ms, silence between, 24 bits in 32.
VObjectRef<VAudioBuffer> DrumContent(unsigned channels, unsigned frames, unsigned seed)
{
    // The seed alone decides the noise, so two calls with equal arguments build equal buffers; the
    // benchmarks for coding and decoding frames rely on this to work on the same content.
    VObjectRef<VAudioBuffer> buffer = VAudioBuffer::NewTyped();
    buffer->Init(VAudioBuffer::kAudioFormatInt, channels, frames, 44100, 32, true, 0, true);
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    int32_t* s = buffer->MutableChanDataAsInt32s(0);
    for (unsigned f = 0; f < frames; ++f)
    {
        // Time restarts every 22050 frames, half a second at 44100 Hz, which starts the next hit.
        const double t = double(f % 22050) / 44100.0;
        const double envelope = std::exp(-t * 25.0);
        const double body = std::sin(2.0 * M_PI * (60.0 + 120.0 * std::exp(-t * 40.0)) * t);
        for (unsigned c = 0; c < channels; ++c)
        {
            // The noise is drawn for each sample before the silence test below, so the random
            // sequence advances equally through loud and silent parts.
            double v = envelope * (0.7 * body + 0.3 * noise(random) * std::exp(-t * 60.0));
            // The envelope falls below 0.001 at t = ln(1000) / 25, about 0.276 s. From frame 12186
            // of each 22050 the samples are exact zeros instead of a faint tail.
            if (envelope < 0.001)
                v = 0.0;
            // Full scale is 8388607, the largest 24-bit value, and the clamp keeps noise peaks
            // inside it. The shift then leaves the lowest byte zero: 1.0 gives 0x7FFFFF00, and
            // -0.5 rounds to -4194304 and gives 0xC0000000. It runs on unsigned bits because a
            // left shift of a negative int is not defined in every C++ standard.
            const int32_t q = int32_t(std::lround(std::clamp(v, -1.0, 1.0) * 8388607.0));
            s[size_t(f) * channels + c] = int32_t(uint32_t(q) << 8);
        }
    }
    return buffer;
}

void BM_EncodeFrames(benchmark::State& state)
{
    const unsigned channels = 2, frames = 44100 * 4;
    VObjectRef<VAudioBuffer> buffer = DrumContent(channels, frames, 1);
    const int32_t* s = buffer->ChanDataAsInt32s(0);
    // Room for the worst case of every frame, plus one for the short last frame: 176400 frames are
    // 2756 blocks of 64 and a rest of 16.
    std::vector<uint8_t> out(ZOQLAC::MaxFrameBytes(64, channels) * (frames / 64 + 1));
    size_t coded = 0;
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        TorvaTest::AllocationCounter counter;
        // Reset on each pass, so the ratio below describes one pass over the content and not the
        // sum of all iterations.
        coded = 0;
        for (unsigned first = 0; first < frames; first += 64)
            coded += ZOQLAC::EncodeFrame(s + size_t(first) * channels, 64, std::min(64u, frames - first), channels,
                                         out.data() + coded, true);
        allocations += counter.Allocations();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * frames * channels);
    state.counters["allocs/frame"] = double(allocations) / double(state.iterations() * (frames / 64));
    // The size relative to packed 24-bit samples, here 176400 * 2 * 3 = 1058400 bytes: 529200
    // coded bytes would show as 0.5. Lower is better, and 1 means no gain.
    state.counters["coded/pcm24"] = double(coded) / double(frames * channels * 3);
}
BENCHMARK(BM_EncodeFrames)->Unit(benchmark::kMillisecond);

void BM_DecodeFrames(benchmark::State& state)
{
    const unsigned channels = 2, frames = 44100 * 4;
    VObjectRef<VAudioBuffer> buffer = DrumContent(channels, frames, 1);
    VObjectRef<VData> coded = MakeRef<VData>();
    VObjectRef<ZOQLAC::FrameIndex> index = MakeRef<ZOQLAC::FrameIndex>();
    // Coded once before the loop, so the timing and the allocation count cover decoding only.
    ZOQLAC::EncodeFrames(*buffer, *coded, *index, 64);
    std::vector<int32_t> out(size_t(frames) * channels);
    uint64_t allocations = 0;
    for (auto _ : state)
    {
        TorvaTest::AllocationCounter counter;
        if (!ZOQLAC::DecodeFrames(coded->Bytes(), coded->Length(), out.data(), frames, channels))
            state.SkipWithError("decode failed");
        allocations += counter.Allocations();
        benchmark::DoNotOptimize(out.data());
    }
    // The comparison stands after the loop to stay out of the timing. It checks what the last pass
    // left in the output, bit for bit against the source samples.
    if (std::memcmp(out.data(), buffer->ChanDataAsInt32s(0), out.size() * 4) != 0)
        state.SkipWithError("decode differs");
    state.SetItemsProcessed(int64_t(state.iterations()) * frames * channels);
    state.counters["allocs/frame"] = double(allocations) / double(state.iterations() * (frames / 64));
}
BENCHMARK(BM_DecodeFrames)->Unit(benchmark::kMillisecond);

void BM_RandomAccessRead8192(benchmark::State& state)
{
    const unsigned channels = 2, frames = 44100 * 30;
    VObjectRef<VAudioBuffer> buffer = DrumContent(channels, frames, 2);
    const std::string path = TempPath("random.zoqlac");
    VSoundIOZOQLAC io;
    // The write must succeed before the open, which reads back the file just written; the
    // short-circuit skips the open after a failed write.
    if (!io.Write(*buffer, path.c_str(), 64) || !io.Open(path.c_str()))
    {
        state.SkipWithError("container not written");
        return;
    }
    std::vector<int32_t> out(size_t(8192) * channels);
    std::mt19937 random(3);
    // Whole steps only: 1323000 / 8192 gives 161, so the last start is 160 * 8192 = 1310720 and
    // its read ends at 1318912, inside the content. Every read can therefore deliver its full 8192
    // frames, and a shorter one counts as a failure.
    const uint32_t steps = frames / 8192;
    for (auto _ : state)
    {
        const uint32_t start = (random() % steps) * 8192;
        if (io.ReadInt32s(start, 8192, out.data(), nullptr) != 8192)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(out.data());
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_RandomAccessRead8192)->Unit(benchmark::kMicrosecond);

// 500 stereo content files of 2 s each, coded once.
const std::vector<VObjectRef<VData>>& ContentStreams()
{
    // Built by whichever benchmark asks first and shared by the later ones. Callers fetch the
    // streams before their timed loop, so this long set-up is never measured.
    static const std::vector<VObjectRef<VData>> streams = [] {
        std::vector<VObjectRef<VData>> result;
        const std::string path = TempPath("content.flac");
        for (unsigned i = 0; i < 500; ++i)
        {
            VObjectRef<VAudioBuffer> buffer = DrumContent(2, 88200, i);
            // Back to 24-bit values for the 24-bit stream.
            int32_t* s = buffer->MutableChanDataAsInt32s(0);
            // The arithmetic shift undoes the one in DrumContent and keeps the sign: 0x7FFFFF00
            // becomes 0x7FFFFF.
            for (size_t k = 0; k < size_t(88200) * 2; ++k)
                s[k] >>= 8;
            VObjectRef<VAudioBuffer> packed = VAudioBuffer::NewTyped();
            packed->Init(VAudioBuffer::kAudioFormatInt, 2, 88200, 44100, 24, true, 0, true);
            uint8_t* p = reinterpret_cast<uint8_t*>(packed->MutableChanDataAsInt8s(0));
            // Copies the low three bytes of each value, which on a little-endian machine are the
            // whole 24-bit sample.
            for (size_t k = 0; k < size_t(88200) * 2; ++k)
                std::memcpy(p + 3 * k, &s[k], 3);
            VSound sound;
            sound.SetAudioBuffer(packed);
            VSoundIOFLAC flac;
            flac.SaveToFile(path.c_str(), sound, VAudioBuffer::kAudioFormatInt, 24);
            // The next round saves to the same path, so the bytes are fetched before it starts.
            result.push_back(VFoundation::VFileManager::ContentsAtPath(path.c_str()));
        }
        std::remove(path.c_str());
        return result;
    }();
    return streams;
}

// The client data of one libFLAC decode. The data pointer is borrowed, and the position never
// passes the data's length.
struct MemoryStream
{
    const VData* data;
    size_t at;
};

FLAC__StreamDecoderReadStatus ReadMemory(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* client)
{
    MemoryStream& m = *static_cast<MemoryStream*>(client);
    // The remainder cannot wrap, since the position grows only by what was copied here. Once it is
    // zero, the zero count is reported as the end of the stream.
    const size_t n = std::min<size_t>(*bytes, m.data->Length() - m.at);
    std::memcpy(buffer, m.data->Bytes() + m.at, n);
    m.at += n;
    *bytes = n;
    return n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

FLAC__StreamDecoderWriteStatus Discard(const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
{
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void Metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata*, void*) {}
void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

// libFLAC alone: every stream decoded from memory, the samples dropped.
void BM_PureLibFLACDecode500(benchmark::State& state)
{
    const auto& streams = ContentStreams();
    for (auto _ : state)
        for (const auto& stream : streams)
        {
            // Each stream gets its own decoder and position, as a decode through VSoundIOFLAC
            // does, so decoder set-up counts in both figures.
            MemoryStream m{stream.get(), 0};
            FLAC__StreamDecoder* d = FLAC__stream_decoder_new();
            FLAC__stream_decoder_init_stream(d, ReadMemory, nullptr, nullptr, nullptr, nullptr, Discard, Metadata,
                                             Error, &m);
            FLAC__stream_decoder_process_until_end_of_stream(d);
            FLAC__stream_decoder_finish(d);
            FLAC__stream_decoder_delete(d);
        }
}
BENCHMARK(BM_PureLibFLACDecode500)->Unit(benchmark::kMillisecond);

// The job's decode: the metadata pass, the work buffer sized from it and
// the decode into it, as DoJob runs them before it writes.
void BM_JobDecode500(benchmark::State& state)
{
    const auto& streams = ContentStreams();
    for (auto _ : state)
        for (const auto& stream : streams)
        {
            VSoundIOFLAC flac;
            VSoundIOFLAC::StreamInfo info;
            // This runs one decoder over the metadata, and DecodeFromData below starts a second
            // from the first byte. The cost of both, and of a new buffer per stream, is part of
            // the figure.
            flac.ReadStreamInfo(stream, info);
            VObjectRef<VAudioBuffer> buffer = VAudioBuffer::NewTyped();
            buffer->Init(VAudioBuffer::kAudioFormatInt, info.channels, unsigned(info.totalSamples),
                         float(info.sampleRate), 32, true, 0, false);
            if (!flac.DecodeFromData(stream, buffer, 0))
                state.SkipWithError("decode failed");
        }
}
BENCHMARK(BM_JobDecode500)->Unit(benchmark::kMillisecond);

// The decode alone into one reused buffer: what remains beside libFLAC is
// the copy of the samples.
void BM_DecodeOnly500(benchmark::State& state)
{
    const auto& streams = ContentStreams();
    VObjectRef<VAudioBuffer> buffer = VAudioBuffer::NewTyped();
    // Shaped like the content, 2 channels of 88200 frames, so a stream fills it exactly. Each
    // decode starts at frame 0 and overwrites the one before.
    buffer->Init(VAudioBuffer::kAudioFormatInt, 2, 88200, 44100, 32, true, 0, false);
    for (auto _ : state)
        for (const auto& stream : streams)
        {
            VSoundIOFLAC flac;
            if (!flac.DecodeFromData(stream, buffer, 0))
                state.SkipWithError("decode failed");
        }
}
BENCHMARK(BM_DecodeOnly500)->Unit(benchmark::kMillisecond);

// The whole job, file to WAV file, for the record.
void BM_WholeJob500(benchmark::State& state)
{
    const auto& streams = ContentStreams();
    std::vector<std::string> sources;
    for (size_t i = 0; i < streams.size(); ++i)
    {
        // The sources are written before the timed loop; reading them back is part of the job and
        // is measured.
        sources.push_back(TempPath("content" + std::to_string(i) + ".zoqca"));
        streams[i]->WriteToFileAtPath(sources.back().c_str());
    }
    for (auto _ : state)
        for (const std::string& source : sources)
        {
            VObjectRef<ZOQLACDecompressJob> job = MakeRef<ZOQLACDecompressJob>();
            // All jobs share one output path, so the outputs do not pile up over the iterations.
            job->SetPaths(source.c_str(), TempPath("out.zoqca").c_str(), false);
            if (!job->DoJob())
                state.SkipWithError("job failed");
        }
    for (const std::string& source : sources)
        std::remove(source.c_str());
    std::remove(TempPath("out.wav").c_str());
}
BENCHMARK(BM_WholeJob500)->Unit(benchmark::kMillisecond);

} // namespace
