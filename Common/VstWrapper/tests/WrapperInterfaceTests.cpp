// The shell's operations on the recording effect, and on a wrapper without
// effect: loading and its failures, unloading and destruction, parameters,
// sample rate and block size, state, the editor and the forwarding calls.
#include "WrapperTestSupport.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using namespace WrapperTest;

TEST_F(RecordingWrapper, LoadPluginOpensTheEffectAndTakesItsShape)
{
    const int before = CPluginWrapperLite::InstanceCount();
    CPluginWrapperLite& wrapper = Load();
    EXPECT_EQ(CPluginWrapperLite::InstanceCount(), before + 1);
    ASSERT_NE(wrapper.Effect(), nullptr);
    // Exactly these two calls, in this order, make up a load; the sample rate and block size send
    // nothing until a caller sets them.
    EXPECT_EQ(Opcodes(), (std::vector<int32_t> {effOpen, effSetProgram}));
    EXPECT_EQ(Log().dispatches[1].value, 0) << "program 0";
    EXPECT_EQ(wrapper.PluginName(), "static linked");
    EXPECT_EQ(wrapper.GetVstID(), FourCC("Rcrd"));
    EXPECT_EQ(wrapper.GetNumInputs(), 2);
    EXPECT_EQ(wrapper.GetNumOutputs(), 4);
    // The width is the larger of inputs and outputs, here 4 from 2 and 4. It comes back both as
    // the result and through the pointer.
    int32_t width = 0;
    EXPECT_EQ(wrapper.GetBufferWidth(&width), 4);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(wrapper.GetNumParameters(), 8);
    EXPECT_TRUE(wrapper.IsSynth());
    EXPECT_TRUE(wrapper.UsesChunks());
    EXPECT_EQ(wrapper.GetInitialDelay(), 64);
    char name[kVstMaxEffectNameLen] = "x";
    wrapper.GetPluginName(name);
    EXPECT_STREQ(name, "Recorder");
    EXPECT_EQ(wrapper.GetPluginVersion(), 4321);
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(wrapper.IsParameterRefused(i));
}

TEST_F(RecordingWrapper, ShapesGiveTheBufferWidthAndTheFlags)
{
    struct Case
    {
        int32_t inputs, outputs, flags;
        int32_t width;
    };
    // One output alone still gives 2, so two channels is the least a buffer has; above that the
    // larger side counts, as 6 in and 2 out give 6.
    for (const Case& c : {Case {0, 1, 0, 2}, Case {2, 2, effFlagsIsSynth, 2}, Case {6, 2, 0, 6},
                          Case {2, 64, effFlagsProgramChunks, 64}})
    {
        SCOPED_TRACE(std::to_string(c.inputs) + " in, " + std::to_string(c.outputs) + " out");
        RecordingConfig config = DefaultConfig();
        config.numInputs = c.inputs;
        config.numOutputs = c.outputs;
        config.flags = c.flags;
        // The configuration is read inside the entry, so Reset has to come before Load.
        Reset(config);
        CPluginWrapperLite& wrapper = Load();
        EXPECT_EQ(wrapper.GetBufferWidth(nullptr), c.width);
        EXPECT_EQ(wrapper.IsSynth(), (c.flags & effFlagsIsSynth) != 0);
        EXPECT_EQ(wrapper.UsesChunks(), (c.flags & effFlagsProgramChunks) != 0);
        // Deleting a wrapper does not close its effect, so the unload comes first. Clearing
        // m_wrapper then leaves no deleted pointer behind for the next round or the fixture.
        wrapper.UnloadPlugin();
        delete m_wrapper;
        m_wrapper = nullptr;
    }
}

// Every operation of a wrapper that holds no effect answers nothing and
// sends nothing.
void ExpectNothingWithoutEffect(CPluginWrapperLite& wrapper)
{
    EXPECT_EQ(wrapper.Effect(), nullptr);
    // -1 is no real size, so it shows that a failed call leaves the caller's value as it was.
    int32_t width = -1, height = -1;
    EXPECT_FALSE(wrapper.GetEditorSize(&width, &height));
    EXPECT_EQ(width, -1);
    int window = 0;
    EXPECT_FALSE(wrapper.OpenEditor(&window, 5, 5));
    EXPECT_FALSE(wrapper.IsEditorOpen());
    EXPECT_FALSE(wrapper.CloseEditor());
    EXPECT_EQ(wrapper.GetNumParameters(), 0);
    EXPECT_EQ(wrapper.GetParameter(0), 0.0f);
    wrapper.SetParameter(0, 0.5f);
    // The text getters differ from the size: they must empty the buffer, so a caller does not show
    // text left from an earlier call. "stale" is put back before each one because the getter
    // before has cleared it.
    char text[64] = "stale";
    wrapper.GetParameterName(0, text);
    EXPECT_STREQ(text, "");
    std::strcpy(text, "stale");
    wrapper.GetParameterUnits(0, text);
    EXPECT_STREQ(text, "");
    std::strcpy(text, "stale");
    wrapper.GetParameterString(0, text);
    EXPECT_STREQ(text, "");
    std::strcpy(text, "stale");
    wrapper.GetPluginName(text);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(wrapper.GetPluginVersion(), 0);
    EXPECT_FALSE(wrapper.ParameterIsSwitch(0));
    EXPECT_FALSE(wrapper.StartStreaming());
    EXPECT_FALSE(wrapper.StopStreaming());
    int32_t size = -1;
    EXPECT_FALSE(wrapper.GetStateSize(&size));
    void* buffer = nullptr;
    EXPECT_EQ(wrapper.SaveState(&buffer, 0), 0);
    EXPECT_EQ(buffer, nullptr);
    const char state[] = "abc";
    EXPECT_FALSE(wrapper.RestoreState(state, 3));
    EXPECT_FALSE(wrapper.IsSynth());
    EXPECT_FALSE(wrapper.UsesChunks());
    EXPECT_EQ(wrapper.GetInitialDelay(), 0);
    EXPECT_EQ(wrapper.GetVstID(), 0);
    // A loaded effect answers 4321 here, so 0 shows the call got no further than the wrapper.
    EXPECT_EQ(wrapper.CallPluginDispatcher(effGetVendorVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(wrapper.CallDispatcherFP_NoContext(effGetVendorVersion, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(wrapper.CallGetParamFP(0), 0.0f);
    wrapper.CallSetParamFP(0, 0.5f);
    // Blocks and events do nothing either.
    wrapper.DoMidi(0x90, 60, 100, 0, 0);
    float channel[4] = {};
    float* channels[4] = {channel, channel, channel, channel};
    wrapper.ProcessData(channels, 4, nullptr);
    wrapper.SetSampleRate(48000.0f);
    wrapper.SetBlockSize(64);
    EXPECT_EQ(wrapper.SampleRate(), 48000) << "kept for the effect loaded later";
    EXPECT_EQ(wrapper.GetBlockSize(), 64);
    EXPECT_TRUE(wrapper.UnloadPlugin());
}

TEST_F(RecordingWrapper, FailingEntriesLoadNothingAndEveryOperationAnswersNothing)
{
    struct Case
    {
        const char* what;
        int32_t result;
    };
    for (const Case& c : {Case {"a null effect", kRecordingEntryNull},
                          Case {"an effect without dispatcher", kRecordingEntryNoDispatcher},
                          Case {"a wrong magic", kRecordingEntryWrongMagic}})
    {
        SCOPED_TRACE(c.what);
        RecordingConfig config = DefaultConfig();
        config.entryResult = c.result;
        // One host call from inside the entry gives proof that the entry ran: without it a wrapper
        // that never called the entry would pass the same checks.
        config.entryCallCount = 1;
        config.entryCalls[0] = audioMasterVersion;
        Reset(config);
        CPluginWrapperLite wrapper(m_library->entry);
        wrapper.Initialize(nullptr, &m_callback);
        EXPECT_FALSE(wrapper.LoadPlugin("static linked"));
        EXPECT_EQ(Log().hostAnswerCount, 1) << "the entry ran";
        // In the wrong magic case the dispatcher is the real one and would log, so 0 means the
        // magic is tested before any call. With a null dispatcher, a call would crash.
        EXPECT_EQ(Log().dispatchCount, 0) << "nothing was sent to what came back";
        ExpectNothingWithoutEffect(wrapper);
        EXPECT_EQ(Log().dispatchCount, 0);
    }
    CPluginWrapperLite noEntry(nullptr);
    EXPECT_FALSE(noEntry.LoadPlugin("static linked"));
    CPluginWrapperLite neverLoaded(m_library->entry);
    ExpectNothingWithoutEffect(neverLoaded);
    EXPECT_EQ(Log().dispatchCount, 0);
}

TEST_F(RecordingWrapper, UnloadClosesTheEditorThenTheEffectAndDestructionSendsNoClose)
{
    CPluginWrapperLite& wrapper = Load();
    int window = 0;
    ASSERT_TRUE(wrapper.OpenEditor(&window, 0, 0));
    // Taken after the editor opened, so Opcodes(from) holds the unload alone. The editor has to
    // close first, since effClose deletes the instance and nothing can be sent to it afterwards.
    const int from = Log().dispatchCount;
    EXPECT_TRUE(wrapper.UnloadPlugin());
    EXPECT_EQ(Opcodes(from), (std::vector<int32_t> {effEditClose, effClose}));
    EXPECT_EQ(wrapper.Effect(), nullptr);
    EXPECT_FALSE(wrapper.IsEditorOpen());
    EXPECT_EQ(Log().liveInstances, 0);
    EXPECT_TRUE(wrapper.UnloadPlugin());
    EXPECT_EQ(Log().dispatchCount, from + 2) << "a second unload sends nothing";

    // Destruction closes an open editor only.
    auto* second = new CPluginWrapperLite(m_library->entry);
    ASSERT_TRUE(second->LoadPlugin("static linked"));
    AEffect* effect = second->Effect();
    ASSERT_TRUE(second->OpenEditor(&window, 0, 0));
    const int open = Log().dispatchCount;
    const int instances = CPluginWrapperLite::InstanceCount();
    second->Release();
    EXPECT_EQ(CPluginWrapperLite::InstanceCount(), instances - 1);
    EXPECT_EQ(Opcodes(open), (std::vector<int32_t> {effEditClose}));
    EXPECT_EQ(Log().liveInstances, 1) << "the effect outlives the wrapper";
    // The test closes the effect itself, clearing reserved1 first, now that the wrapper is gone.
    // That brings liveInstances back to 0, which the count of 1 after the two loads below depends
    // on.
    effect->reserved1 = 0;
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);

    // A second load closes the first effect instead of leaking it.
    CPluginWrapperLite third(m_library->entry);
    ASSERT_TRUE(third.LoadPlugin("first"));
    ASSERT_TRUE(third.LoadPlugin("second"));
    EXPECT_EQ(Log().liveInstances, 1);
    EXPECT_EQ(third.PluginName(), "second");
    third.UnloadPlugin();
}

TEST_F(RecordingWrapper, ParametersForwardAndEqualValuesAreNotWrittenAgain)
{
    CPluginWrapperLite& wrapper = Load();
    wrapper.SetParameter(2, 0.25f);
    EXPECT_EQ(wrapper.GetParameter(2), 0.25f);
    wrapper.SetParameter(2, 0.25f);
    wrapper.SetParameter(-1, 0.5f);
    // With 8 parameters the valid indexes are 0 to 7, so 8 is the first one past the end. The
    // recording effect logs any index it is given, so the count of 1 proves the wrapper held both
    // bad ones back.
    wrapper.SetParameter(8, 0.5f);
    ASSERT_EQ(Log().setParameterCount, 1) << "equal values and bad indexes are skipped";
    // Parameter 3 ends up NaN in the effect, and NaN compares unequal even to itself. The count
    // goes from 1 to 3 with these two writes, then to 4 with the 0, so a NaN cannot block later
    // values.
    wrapper.SetParameter(3, std::nanf(""));
    wrapper.SetParameter(3, std::nanf(""));
    EXPECT_EQ(Log().setParameterCount, 3) << "a NaN is never equal, so it is written each time";
    wrapper.SetParameter(3, 0.0f);
    EXPECT_EQ(Log().setParameterCount, 4) << "after a NaN any value differs";
    EXPECT_EQ(wrapper.GetParameter(8), 0.0f);
    EXPECT_EQ(wrapper.GetParameter(-1), 0.0f);

    char text[64];
    wrapper.GetParameterName(5, text);
    EXPECT_STREQ(text, "Par5");
    wrapper.GetParameterUnits(5, text);
    EXPECT_STREQ(text, "dB");
    wrapper.GetParameterString(2, text);
    EXPECT_STREQ(text, "0.250");
    const int from = Log().dispatchCount;
    std::strcpy(text, "stale");
    wrapper.GetParameterName(8, text);
    EXPECT_STREQ(text, "") << "cleared even for a bad index";
    EXPECT_EQ(Log().dispatchCount, from);
    EXPECT_FALSE(wrapper.ParameterIsSwitch(2));
    EXPECT_TRUE(wrapper.ParameterIsSwitch(3));
    // The effect calls odd parameters switches and would say yes to 9. The no comes from the
    // wrapper's range check, and the last dispatch still being index 3 confirms that 9 was not
    // sent.
    EXPECT_FALSE(wrapper.ParameterIsSwitch(9));
    EXPECT_EQ(Log().dispatches[Log().dispatchCount - 1].opcode, effGetParameterProperties);
    EXPECT_EQ(Log().dispatches[Log().dispatchCount - 1].index, 3);
}

TEST_F(RecordingWrapper, SampleRateAndBlockSizeRestartStreamingAroundTheChange)
{
    CPluginWrapperLite& wrapper = Load();
    struct Case
    {
        float rate;
        int32_t stored;
    };
    // 15000 and 200000 themselves are still kept, while 14999, 384000 and NaN fall back to 44100.
    // Good rates between the bad ones make sure a fallback really replaces the previous value:
    // 8000 after 48000 must give 44100.
    for (const Case& c : {Case {48000.0f, 48000}, Case {8000.0f, 44100}, Case {384000.0f, 44100},
                          Case {15000.0f, 15000}, Case {200000.0f, 200000}, Case {14999.0f, 44100},
                          Case {std::nanf(""), 44100}, Case {96000.0f, 96000}})
    {
        SCOPED_TRACE(c.rate);
        const int from = Log().dispatchCount;
        wrapper.SetSampleRate(c.rate);
        // Streaming goes off, the rate changes, streaming comes back on. An assertion that stops
        // the test is used because the lines below index these three records.
        ASSERT_EQ(Opcodes(from), (std::vector<int32_t> {effMainsChanged, effSetSampleRate, effMainsChanged}));
        EXPECT_EQ(Log().dispatches[from].index, 0);
        EXPECT_EQ(Log().dispatches[from].value, 0);
        // The effect is told the corrected rate, not the one asked for: 8000 arrives as 44100.
        EXPECT_EQ(Log().dispatches[from + 1].opt, static_cast<float>(c.stored));
        EXPECT_EQ(Log().dispatches[from + 2].index, 1);
        EXPECT_EQ(Log().dispatches[from + 2].value, 1);
        EXPECT_EQ(wrapper.SampleRate(), c.stored);
        EXPECT_EQ(wrapper.OwnTimeInfo().sampleRate, c.stored);
        EXPECT_EQ(Ask(audioMasterGetSampleRate), c.stored);
    }

    EXPECT_EQ(wrapper.GetBlockSize(), 0);
    for (int32_t size : {512, 64})
    {
        const int from = Log().dispatchCount;
        wrapper.SetBlockSize(size);
        ASSERT_EQ(Opcodes(from), (std::vector<int32_t> {effMainsChanged, effSetBlockSize, effMainsChanged}));
        EXPECT_EQ(Log().dispatches[from + 1].index, size);
        EXPECT_EQ(Log().dispatches[from + 1].value, size);
        EXPECT_EQ(wrapper.GetBlockSize(), size);
        // Four spare channels of the new size, writable end to end.
        for (int c = 0; c < 4; ++c)
        {
            ASSERT_NE(wrapper.DummyBuffers()[c], nullptr);
            wrapper.DummyBuffers()[c][size - 1] = 1.0f;
        }
    }
}

TEST_F(RecordingWrapper, StateIsCopiedOutAndGivenBackAsTheEffectsChunk)
{
    CPluginWrapperLite& wrapper = Load();
    // The length is given because the effect's chunk includes the closing zero; built from the
    // literal alone the string would have 14 characters instead of 15.
    const std::string initial("recorded state", sizeof "recorded state");
    int32_t size = 0;
    ASSERT_TRUE(wrapper.GetStateSize(&size));
    EXPECT_EQ(size, static_cast<int32_t>(initial.size()));

    void* made = nullptr;
    // A null pointer and size 0 ask the wrapper to allocate. The caller then owns the buffer and
    // releases it with free, not delete.
    ASSERT_EQ(wrapper.SaveState(&made, 0), size);
    ASSERT_NE(made, nullptr) << "a buffer is made for the caller";
    EXPECT_EQ(std::memcmp(made, initial.data(), initial.size()), 0);
    std::free(made);

    char small[4] = {'k', 'e', 'e', 'p'};
    void* into = small;
    // 4 bytes cannot hold the 15 of the state, and the call answers 0 instead of copying the part
    // that fits.
    EXPECT_EQ(wrapper.SaveState(&into, sizeof small), 0) << "too small: nothing written";
    EXPECT_EQ(std::memcmp(small, "keep", 4), 0);

    std::vector<unsigned char> state(3000);
    // The pattern runs through all 256 byte values, zeros included (index 0 and 256), so a copy
    // that stopped at a zero, as with text, would show.
    for (size_t i = 0; i < state.size(); ++i) state[i] = static_cast<unsigned char>(i * 31);
    const int from = Log().dispatchCount;
    EXPECT_TRUE(wrapper.RestoreState(state.data(), static_cast<int32_t>(state.size())));
    ASSERT_EQ(Opcodes(from), (std::vector<int32_t> {effSetChunk}));
    EXPECT_EQ(Log().dispatches[from].index, 0);
    EXPECT_EQ(Log().dispatches[from].value, 3000);
    std::vector<unsigned char> back(3000);
    into = back.data();
    EXPECT_EQ(wrapper.SaveState(&into, 3000), 3000);
    EXPECT_EQ(back, state);

    EXPECT_FALSE(wrapper.RestoreState(state.data(), 0));
    EXPECT_FALSE(wrapper.RestoreState(nullptr, 10));
    EXPECT_FALSE(wrapper.RestoreState(state.data(), -4));
    // The 2 are the effSetChunk of the good restore and the one effGetChunk of the save; the three
    // calls with no data add none.
    EXPECT_EQ(Log().dispatchCount, from + 2) << "no chunk call without data";
}

TEST_F(RecordingWrapper, RefusedChunksAndEditorsAreReportedAsSuch)
{
    RecordingConfig config = DefaultConfig();
    config.refusedCount = 2;
    // Refused opcodes answer 0, which for effSetChunk means not taken and for effGetChunk an empty
    // chunk. SaveState must not turn the latter into an allocated buffer.
    config.refused[0] = effSetChunk;
    config.refused[1] = effGetChunk;
    config.hasEditorRect = 0;
    Reset(config);
    CPluginWrapperLite& wrapper = Load();
    const unsigned char state[] = {1, 2, 3};
    EXPECT_FALSE(wrapper.RestoreState(state, 3)) << "the effect's refusal is not a success";
    void* buffer = nullptr;
    EXPECT_EQ(wrapper.SaveState(&buffer, 0), 0);
    EXPECT_EQ(buffer, nullptr);
    int32_t width = -1, height = -1;
    EXPECT_FALSE(wrapper.GetEditorSize(&width, &height)) << "no rectangle";
    int window = 0;
    // A missing rectangle does not keep the editor from opening. The callback is still told a
    // size, 0 by 0, as none is known.
    EXPECT_TRUE(wrapper.OpenEditor(&window, 0, 0));
    ASSERT_EQ(m_callback.Of("resize").size(), 1u);
    EXPECT_EQ(m_callback.Of("resize")[0].a, 0);
    EXPECT_EQ(m_callback.Of("resize")[0].b, 0);
}

TEST_F(RecordingWrapper, EditorOpensOnceWithItsOffsetsAndReportsItsSize)
{
    CPluginWrapperLite& wrapper = Load();
    int32_t width = 0, height = 0;
    EXPECT_FALSE(wrapper.GetEditorSize(&width, nullptr));
    ASSERT_TRUE(wrapper.GetEditorSize(&width, &height));
    EXPECT_EQ(width, 600);
    EXPECT_EQ(height, 400);

    struct Case
    {
        int32_t x, y;
        std::vector<int32_t> vendorCodes;
        std::vector<float> offsets;
    };
    // A vendor call goes out only for an offset that is not zero, X before Y. The case 30, 40
    // therefore expects the rectangle, two vendor calls and the open, four calls in all.
    const Case cases[] = {
        {0, 0, {}, {}},
        {12, 0, {FourCC("OffX")}, {12.0f}},
        {0, -7, {FourCC("OffY")}, {-7.0f}},
        {30, 40, {FourCC("OffX"), FourCC("OffY")}, {30.0f, 40.0f}},
    };
    int window = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        // Cleared so that the resize counts below, 1 and then 2, belong to this case alone.
        m_callback.m_calls.clear();
        const int from = Log().dispatchCount;
        ASSERT_TRUE(wrapper.OpenEditor(&window, c.x, c.y));
        std::vector<int32_t> expected = {effEditGetRect};
        for (size_t i = 0; i < c.vendorCodes.size(); ++i) expected.push_back(effVendorSpecific);
        expected.push_back(effEditOpen);
        ASSERT_EQ(Opcodes(from), expected);
        for (size_t i = 0; i < c.vendorCodes.size(); ++i)
        {
            const RecordedDispatch& call = Log().dispatches[from + 1 + static_cast<int>(i)];
            EXPECT_EQ(call.index, FourCC("VNDR"));
            EXPECT_EQ(call.value, c.vendorCodes[i]);
            EXPECT_EQ(call.opt, c.offsets[i]);
        }
        EXPECT_EQ(Log().dispatches[Log().dispatchCount - 1].ptr, &window) << "the parent window";
        ASSERT_EQ(m_callback.Of("resize").size(), 1u);
        EXPECT_EQ(m_callback.Of("resize")[0].a, 600);
        EXPECT_EQ(m_callback.Of("resize")[0].b, 400);
        EXPECT_TRUE(wrapper.IsEditorOpen());

        // Opening again only reports the size again.
        const int open = Log().dispatchCount;
        ASSERT_TRUE(wrapper.OpenEditor(&window, c.x, c.y));
        EXPECT_EQ(Log().dispatchCount, open);
        EXPECT_EQ(m_callback.Of("resize").size(), 2u);

        EXPECT_TRUE(wrapper.CloseEditor());
        // Closing a closed editor still answers true, yet only the first call reaches the effect.
        EXPECT_TRUE(wrapper.CloseEditor());
        EXPECT_EQ(Opcodes(open), (std::vector<int32_t> {effEditClose})) << "closed once";
        EXPECT_FALSE(wrapper.IsEditorOpen());
    }
    EXPECT_EQ(wrapper.EditorRect().right, 600);
    EXPECT_EQ(wrapper.EditorRect().bottom, 400);
}

TEST_F(RecordingWrapper, DispatcherCallsAndPrivateCallsForward)
{
    CPluginWrapperLite& wrapper = Load();
    int record = 0;
    const int from = Log().dispatchCount;
    EXPECT_EQ(wrapper.CallPluginDispatcher(effGetVendorVersion, 0, 0, nullptr, 0.0f), 4321);
    // 0 is also what a wrapper without an effect answers, so the result says little here; the
    // logged index, value, pointer and opt are what show that the call arrived unchanged.
    EXPECT_EQ(wrapper.CallDispatcherFP(effVendorSpecific, FourCC("VNDR"), FourCC("pmcq"), &record, 0.5f), 0);
    EXPECT_EQ(wrapper.CallDispatcherFP_NoContext(effGetVendorVersion, 0, 0, nullptr, 0.0f), 4321);
    ASSERT_EQ(Opcodes(from), (std::vector<int32_t> {effGetVendorVersion, effVendorSpecific, effGetVendorVersion}));
    const RecordedDispatch& vendor = Log().dispatches[from + 1];
    EXPECT_EQ(vendor.index, FourCC("VNDR"));
    EXPECT_EQ(vendor.value, FourCC("pmcq"));
    EXPECT_EQ(vendor.ptr, &record);
    EXPECT_EQ(vendor.opt, 0.5f);
    wrapper.CallSetParamFP(6, 0.75f);
    EXPECT_EQ(wrapper.CallGetParamFP(6), 0.75f);

    // The operations a full host would serve and this one leaves alone.
    const int quiet = Log().dispatchCount;
    wrapper.Idle();
    wrapper.Mouse(10, 20);
    wrapper.Draw();
    wrapper.UpdateParamName(1);
    wrapper.UpdateAllParamNames();
    wrapper.RebuildProgramsTable();
    EXPECT_EQ(Log().dispatchCount, quiet);
    EXPECT_TRUE(m_callback.m_calls.empty());
    EXPECT_EQ(wrapper.GetTimeInfo(), &wrapper.OwnTimeInfo());
    EXPECT_TRUE(wrapper.StartStreaming());
    EXPECT_TRUE(wrapper.StopStreaming());
    // The last two records are the start and the stop, told apart by value 1 for on and 0 for off.
    EXPECT_EQ(Log().dispatches[Log().dispatchCount - 2].value, 1);
    EXPECT_EQ(Log().dispatches[Log().dispatchCount - 1].value, 0);
}

} // namespace
