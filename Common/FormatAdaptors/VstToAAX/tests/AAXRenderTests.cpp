// The render callback: the real instrument sounds from a note packet and
// reads the host's transport; recording plug-ins show the block-size growth,
// both kinds of bypass and the event list's limit; the call itself runs
// under the real-time guard.
#include "AAXTestHost.h"
#include "RecordingPlugIn.h"
#include "ScopedRealtimeCheck.h"
#include "ToolRunner.h"
#include "VST2AAX.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace AAXPort;
using TorvaTest::AAXTestHost;
using TorvaTest::AAXTestInstance;

// static_cast checks nothing at run time, so this holds for instances whose host was described
// with the adaptor's own GetEffectDescriptions, as Instrument and Recording do.
VST2AAX_Parameters* Adaptor(const AAXTestInstance& instance)
{
    return static_cast<VST2AAX_Parameters*>(instance.Parameters());
}

// Failures are recorded with EXPECT, since a fatal ASSERT cannot leave a function that returns a
// value; the callers test the pointer themselves. The rate given here is the 44100 that the time
// info test reads back.
std::unique_ptr<AAXTestInstance> Instrument(AAXTestHost& host)
{
    std::string error;
    EXPECT_TRUE(host.Load(TORVA2_BINARY, &error)) << error;
    EXPECT_EQ(host.Describe(&VST2AAX_SetPlugInEntry, &GetEffectDescriptions), kSuccess);
    auto instance = host.NewInstance(44100.0f);
    EXPECT_NE(instance, nullptr);
    return instance;
}

// Main copies NextConfig when it makes a plug-in, so the store has to come before Describe and
// NewInstance. The config stays in force afterwards: a later host.NewInstance() gets the same one.
std::unique_ptr<AAXTestInstance> Recording(AAXTestHost& host, const RecordingTest::Config& config)
{
    RecordingTest::NextConfig() = config;
    EXPECT_EQ(host.Describe(&VST2AAX_SetPlugInEntry, &GetEffectDescriptions, &RecordingTest::Main), kSuccess);
    return host.NewInstance();
}

// The demo kit of the built bundle as a host chunk: its sample paths made
// absolute, since a chunk has no folder to resolve them from.
std::string DemoStateWithAbsolutePaths()
{
    // Two steps up from the binary and down again: Contents/MacOS/Name leads to
    // Contents/Resources/Demo.
    const std::string folder =
        std::filesystem::path(TORVA2_BINARY).parent_path().parent_path().string() + "/Resources/Demo";
    std::string text = TestTools::ReadText(folder + "/Demo.torva");
    const std::string relative = "[RELATIVE]Samples/";
    // The search resumes at the start of the text just put in, so the loop ends as long as the
    // folder's own path does not contain the marker.
    for (size_t at = text.find(relative); at != std::string::npos; at = text.find(relative, at))
        text.replace(at, relative.size(), folder + "/Samples/");
    return text;
}

TEST(AAXRender, ANotePacketMakesTheInstrumentSound)
{
    AAXTestHost host;
    auto instance = Instrument(host);
    ASSERT_NE(instance, nullptr);
    const std::string state = DemoStateWithAbsolutePaths();
    // Stops here when the demo text was not read or names no such sample; the loop below would
    // otherwise wait its full 20 s in silence.
    ASSERT_NE(state.find("Kick-1.wav"), std::string::npos);
    Chunk chunk;
    chunk.data.assign(state.begin(), state.end());
    ASSERT_EQ(instance->Parameters()->SetChunk(static_cast<uint32_t>(Adaptor(*instance)->Effect()->uniqueID), &chunk),
              kSuccess);

    // The samples load on the instrument's own threads: a kick every 20
    // blocks until one is heard, for up to 20 s.
    constexpr int32_t kFrames = 512;
    bool heard = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int block = 0; !heard && std::chrono::steady_clock::now() < until; ++block)
    {
        // Packets and outputs are both reset before the block, so a kick is not sent again by the
        // blocks after it, and sound found below comes from this Render.
        instance->ClearPackets();
        // A note-on for key 36 at velocity 110, in blocks 0, 20, 40 and so on: one sent before its
        // sample is loaded may stay silent, so a single note would not do.
        if (block % 20 == 0) instance->AddPacket(0, 0x90, 36, 110);
        instance->FillOutputs(0.0f);
        instance->Render(kFrames);
        heard = !instance->OutputsAreSilent(instance->OutputChannels(), kFrames);
        // No audio device paces this loop; the pause leaves the loading threads time to work.
        if (!heard) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(heard) << "the kick sounds on the instrument's outputs";
}

TEST(AAXRender, TheTransportNodeBecomesTheTimeInfoTheInstrumentReads)
{
    AAXTestHost host;
    auto instance = Instrument(host);
    ASSERT_NE(instance, nullptr);
    AEffect* effect = Adaptor(*instance)->Effect();
    // Fetched once, before the first render, and read after each one: the test relies on the
    // adaptor refilling the same struct in place.
    const auto* info = reinterpret_cast<const VstTimeInfo*>(audioMaster(effect, audioMasterGetTime, 0, 0, nullptr, 0.0f));
    ASSERT_NE(info, nullptr);

    // Held by reference, so the writes here and in the loop below reach the instance's transport
    // without being set again.
    Transport& transport = instance->Transport();
    transport.tempo = 97.5;
    transport.meterNumerator = 7;
    transport.meterDenominator = 8;
    transport.loopEnabled = true;
    transport.loopStartTick = 1920000;
    transport.loopEndTick = 3840000;
    transport.tickPosition = 960000;
    transport.nativeSampleLocation = 123456;
    instance->SetClock(987654321);

    struct Step
    {
        bool playing;
        bool changed;
    };
    // Stopped, start, playing on, stop, stopped: the changed flag only where
    // the playing state turns.
    const std::vector<Step> steps = {{false, false}, {true, true}, {true, false}, {false, true}, {false, false}};
    // The first row expects no change on the very first call, so the state before any render has
    // to count as stopped.
    for (size_t s = 0; s < steps.size(); ++s)
    {
        transport.playing = steps[s].playing;
        instance->Render(256);
        EXPECT_EQ((info->flags & kVstTransportChanged) != 0, steps[s].changed) << "call " << s;
        EXPECT_EQ((info->flags & kVstTransportPlaying) != 0, steps[s].playing) << "call " << s;
        // Compared with the whole mask, not with zero: a single missing bit out of the five fails.
        EXPECT_EQ(info->flags & 0x3700, 0x3700) << "always valid";
        EXPECT_TRUE(info->flags & kVstTransportCycleActive);
    }
    EXPECT_EQ(info->ppqPos, 1.0) << "960,000 ticks are one quarter note";
    EXPECT_EQ(info->tempo, 97.5);
    EXPECT_EQ(info->timeSigNumerator, 7);
    EXPECT_EQ(info->timeSigDenominator, 8);
    // 1,920,000 / 960,000 = 2.0 and 3,840,000 / 960,000 = 4.0. Both are exact in a double, so
    // plain equality will do.
    EXPECT_EQ(info->cycleStartPos, 2.0);
    EXPECT_EQ(info->cycleEndPos, 4.0);
    EXPECT_EQ(info->samplePos, 123456.0);
    EXPECT_EQ(info->sampleRate, 44100.0);
    EXPECT_EQ(info->nanoSeconds, 987654321.0);

    // No transport in a call: the fields keep their values.
    instance->HasTransport(false);
    // A new tempo that must not arrive: if the call still read the transport, 200 would replace
    // the 97.5 below.
    transport.tempo = 200.0;
    instance->Render(256);
    EXPECT_EQ(info->tempo, 97.5);
}

TEST(AAXRender, ALongerBufferThanEverResizesThePlugInOnceAShorterOneNever)
{
    AAXTestHost host;
    auto instance = Recording(host, RecordingTest::Config {});
    ASSERT_NE(instance, nullptr);
    RecordingTest::PlugIn* plugIn = RecordingTest::Last();
    // 64 and 2048 must pass without a resize although the second is longer, so the size set at
    // creation has to cover 2048. The first 4096 exceeds it; the second 4096, 1024 and 3000 then
    // fit.
    const std::vector<int32_t> sizes = {64, 2048, 4096, 4096, 1024, 3000};
    std::vector<std::vector<int32_t>> before;
    for (int32_t frames : sizes)
    {
        // Drops what creation or the previous render recorded, so that calls[0] to calls[2] below
        // belong to this render.
        plugIn->calls.clear();
        instance->Render(frames);
        std::vector<int32_t> resizing;
        for (const RecordingTest::Call& c : plugIn->calls)
            if (c.opcode == effMainsChanged || c.opcode == effSetBlockSize) resizing.push_back(c.opcode);
        // 4096 comes up twice; two finished renders in before single out the first time, the one
        // that resizes.
        if (frames == 4096 && before.size() == 2)
        {
            EXPECT_EQ(resizing, (std::vector<int32_t> {effMainsChanged, effSetBlockSize, effMainsChanged}));
            // Exactly three calls in total: no other opcode is sent while resizing, and the
            // indexing below stays in range. The values show the order: off (0), new size, on
            // again (1).
            ASSERT_EQ(plugIn->calls.size(), 3u);
            EXPECT_EQ(plugIn->calls[0].value, 0);
            EXPECT_EQ(plugIn->calls[1].value, 4096);
            EXPECT_EQ(plugIn->calls[2].value, 1);
        }
        else
        {
            EXPECT_TRUE(resizing.empty()) << frames << " frames";
        }
        before.push_back(resizing);
    }
    // The resizing call processes its block too; none of the six is dropped.
    EXPECT_EQ(plugIn->processCalls, static_cast<int>(sizes.size()));
}

TEST(AAXRender, MIDIPacketsBecomeEventsAndMoreThan1024KeepTheFirst1024)
{
    AAXTestHost host;
    auto instance = Recording(host, RecordingTest::Config {});
    ASSERT_NE(instance, nullptr);
    RecordingTest::PlugIn* plugIn = RecordingTest::Last();
    // The last argument is what shows up as flags 1 in the event; the packet after it leaves it
    // out and gets 0.
    instance->AddPacket(5, 0x90, 60, 100, true);
    instance->AddPacket(7, 0xC3, 12, 0);
    instance->Render(64);
    ASSERT_EQ(plugIn->listSizes, std::vector<int32_t> {2});
    // Refers into received, so it must not be used after the clear further down.
    const VstMidiEvent& on = plugIn->received[0];
    EXPECT_EQ(on.type, kVstMidiType);
    EXPECT_EQ(on.byteSize, 32);
    EXPECT_EQ(on.deltaFrames, 5);
    EXPECT_EQ(on.flags, 1);
    EXPECT_EQ(on.noteLength, 0);
    EXPECT_EQ(on.noteOffset, 0);
    // midiData holds plain char; where that is signed, 0x90 reads as a negative number and would
    // not equal 0x90 without the cast.
    EXPECT_EQ(static_cast<unsigned char>(on.midiData[0]), 0x90);
    EXPECT_EQ(on.midiData[1], 60);
    EXPECT_EQ(on.midiData[2], 100);
    EXPECT_EQ(on.midiData[3], 0);
    const VstMidiEvent& program = plugIn->received[1];
    EXPECT_EQ(program.flags, 0);
    EXPECT_EQ(program.midiData[1], 12);
    EXPECT_EQ(program.midiData[2], 0) << "a two-byte packet leaves the rest zero";

    // 1,500 packets: the first 1,024 in one list; the next call starts empty.
    instance->ClearPackets();
    plugIn->received.clear();
    // p % 64 keeps the offsets inside the 64-frame block, and p % 128 keeps the key a valid data
    // byte.
    for (uint32_t p = 0; p < 1500; ++p) instance->AddPacket(p % 64, 0x90, static_cast<unsigned char>(p % 128), 1);
    instance->Render(64);
    ASSERT_EQ(plugIn->listSizes.size(), 2u);
    EXPECT_EQ(plugIn->listSizes[1], 1024);
    // Packet 1023 has key 1023 % 128 = 127. Had the newest 1,024 been kept instead, the last would
    // be packet 1499 with key 91.
    EXPECT_EQ(plugIn->received[1023].midiData[1], static_cast<char>(1023 % 128));
    instance->ClearPackets();
    instance->Render(64);
    EXPECT_EQ(plugIn->listSizes.size(), 2u) << "no packets, no list";

    // A plug-in that takes no events is handed none.
    RecordingTest::Config deaf;
    deaf.receivesEvents = false;
    AAXTestHost other;
    auto silent = Recording(other, deaf);
    ASSERT_NE(silent, nullptr);
    silent->AddPacket(0, 0x90, 60, 100);
    silent->Render(64);
    // Last() is now the plug-in of the second host; plugIn still points to the first one.
    EXPECT_EQ(RecordingTest::Last()->Count(effProcessEvents), 0);
    EXPECT_EQ(RecordingTest::Last()->processCalls, 1);
}

TEST(AAXRender, BypassWithThePlugInsOwnBypassAndWithout)
{
    // Filled in the first block and used again after it, so the first block has to run first.
    std::string bypass;
    // The plug-in bypasses itself: told on each change, and it still runs.
    {
        RecordingTest::Config config;
        config.canBypass = true;
        AAXTestHost host;
        auto instance = Recording(host, config);
        ASSERT_NE(instance, nullptr);
        RecordingTest::PlugIn* plugIn = RecordingTest::Last();
        instance->Parameters()->GetMasterBypassParameter(&bypass);
        // The second 1.0 changes nothing and must not be passed on: three updates, two notices.
        for (double value : {1.0, 1.0, 0.0})
        {
            instance->Parameters()->UpdateParameterNormalizedValue(bypass, value, UpdateSource::kHost);
            instance->Render(64);
        }
        std::vector<intptr_t> told;
        for (const RecordingTest::Call& c : plugIn->calls)
            if (c.opcode == effSetBypass) told.push_back(c.value);
        EXPECT_EQ(told, (std::vector<intptr_t> {1, 0}));
        EXPECT_EQ(plugIn->processCalls, 3);
    }
    // It cannot: inputs to the outputs of the same number, the rest silent,
    // no block, no events left over.
    RecordingTest::Config config;
    config.numInputs = 3;
    config.numOutputs = 6;
    AAXTestHost host;
    auto instance = Recording(host, config);
    ASSERT_NE(instance, nullptr);
    RecordingTest::PlugIn* plugIn = RecordingTest::Last();
    // With a shared buffer the bypass must leave channel 0 as it is; clearing the outputs before
    // copying would lose the input.
    instance->ShareInputAndOutput(1); // channel 0 processed in place
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 64; ++i) instance->Input(c)[i] = static_cast<float>(c + 1) + static_cast<float>(i) / 100.0f;
    // Starts at channel 1, since output 0 is input 0 and the fill would overwrite it. The index
    // runs to 64 inclusive: that extra sample shows whether the bypass writes past the block.
    for (int c = 1; c < 6; ++c)
        for (int i = 0; i <= 64; ++i) instance->Output(c)[i] = 9.0f;
    instance->Parameters()->UpdateParameterNormalizedValue(bypass, 1.0, UpdateSource::kHost);
    instance->AddPacket(0, 0x90, 60, 100);
    instance->Render(64);
    EXPECT_EQ(plugIn->processCalls, 0);
    EXPECT_EQ(plugIn->Count(effSetBypass), 0);
    // Exact equality is right here, as a copy does no arithmetic: channel 2 at frame 50 must still
    // be 3.5.
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(instance->Output(c)[i], static_cast<float>(c + 1) + static_cast<float>(i) / 100.0f) << c << "/" << i;
    for (int c = 3; c < 6; ++c)
        for (int i = 0; i < 64; ++i) ASSERT_EQ(instance->Output(c)[i], 0.0f) << c << "/" << i;
    EXPECT_EQ(instance->Output(3)[64], 9.0f) << "only the buffer's length";

    // Off again: the block runs, with this call's packets only.
    instance->ClearPackets();
    instance->AddPacket(1, 0x80, 60, 0);
    instance->Parameters()->UpdateParameterNormalizedValue(bypass, 0.0, UpdateSource::kHost);
    // Emptied so that the one entry expected below is this call's. A note kept from the bypassed
    // call would make the list 2 long.
    plugIn->listSizes.clear();
    instance->Render(64);
    EXPECT_EQ(plugIn->processCalls, 1);
    EXPECT_EQ(plugIn->listSizes, std::vector<int32_t> {1});
}

TEST(AAXRender, OneCallRunsEveryContextFirstToLast)
{
    AAXTestHost host;
    auto a = Recording(host, RecordingTest::Config {});
    RecordingTest::PlugIn* first = RecordingTest::Last();
    // Made with the config that Recording stored. The first pointer stays valid, because Made
    // keeps earlier plug-ins in place.
    auto b = host.NewInstance();
    RecordingTest::PlugIn* second = RecordingTest::Last();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(first, second);
    AAXTestInstance::RenderAll({a.get(), b.get()}, 32);
    EXPECT_EQ(first->processCalls, 1);
    EXPECT_EQ(second->processCalls, 1);
}

TEST(AAXRender, TheRenderCallbackWithNoneAndWith1024PacketsIsRealTimeSafe)
{
    AAXTestHost host;
    auto instance = Instrument(host);
    ASSERT_NE(instance, nullptr);
    instance->Render(512); // the first call settles the instrument's lazy state
    instance->Transport().playing = true;
    {
        TorvaTest::ScopedRealtimeCheck check("a render call without packets");
        for (int i = 0; i < 20; ++i)
        {
            // Integer arithmetic: 491,520,000 / 22,050 gives 22,291 ticks a block. 22,050 frames
            // to a quarter note is 120 beats a minute at 44,100 Hz.
            instance->Transport().tickPosition += 512 * 960000 / 22050;
            instance->Render(512);
        }
    }
    // The list is filled outside the guarded scopes, so the test host's own work on it is not
    // checked; 1,024 is the most one event list takes.
    instance->ClearPackets();
    for (uint32_t p = 0; p < 1024; ++p)
        instance->AddPacket(p % 512, (p % 2) ? 0x80 : 0x90, static_cast<unsigned char>(36 + p % 16), 100);
    {
        TorvaTest::ScopedRealtimeCheck check("a render call with 1,024 packets");
        for (int i = 0; i < 4; ++i) instance->Render(512);
    }
}

} // namespace

namespace {

// The host's main thread flips the bypass while its audio thread renders:
// the render call reads the switch the main thread writes (TSan watches).
TEST(AAXRender, TheBypassFlipsOnTheMainThreadWhileTheAudioThreadRenders)
{
    AAXTestHost host;
    auto instance = Recording(host, RecordingTest::Config {});
    ASSERT_NE(instance, nullptr);
    // The default config has no bypass of its own, so a bypassed call leaves processCalls alone.
    RecordingTest::PlugIn* plugIn = RecordingTest::Last();
    std::string bypass;
    instance->Parameters()->GetMasterBypassParameter(&bypass);
    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    // No ASSERT may return between here and the join: destroying a thread that is still joinable
    // ends the process.
    std::thread audio([&] {
        while (!done.load(std::memory_order_acquire))
        {
            instance->Render(32);
            blocks.fetch_add(1, std::memory_order_relaxed);
        }
    });
    // Goes on until both are met, 20,000 flips and 100 blocks, so a slow start of the audio thread
    // cannot leave the flips without renders beside them.
    for (int i = 0; i < 20000 || blocks.load() < 100; ++i)
        instance->Parameters()->UpdateParameterNormalizedValue(bypass, (i % 2) ? 1.0 : 0.0, UpdateSource::kHost);
    done.store(true, std::memory_order_release);
    // processCalls is a plain int written by the audio thread; the join is what makes reading it
    // below free of a race.
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    EXPECT_LE(plugIn->processCalls, blocks.load()) << "bypassed calls skip the block";
}

} // namespace
