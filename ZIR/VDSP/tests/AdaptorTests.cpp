// The node adaptor of an effect slot: one or two nodes on mono, stereo and
// sidechain audio, parameters by index, and a block path that neither
// allocates nor locks.

#include "AllocationCounter.h"
#include "DSPTestSupport.h"
#include "LockCounter.h"
#include "ScopedRealtimeCheck.h"
#include "VDSPNodeAdaptor.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

using namespace VDSP;
using namespace TorvaTest;
using VFoundation::MakeRef;

namespace {

// The ports are created before the node is handed over, so the adaptor never meets one without
// them.
template <class T>
VObjectRef<VDSPNode> MakeNode()
{
    auto node = MakeRef<T>();
    node->InitializePorts();
    return VFoundation::VObjectRefCast<VDSPNode>(node);
}

struct Buffers
{
    // Constant inputs of different sign and size make swapped or mixed channels visible. The
    // outputs start at 9, a value the tests do not expect from processing, so an unwritten output
    // shows.
    explicit Buffers(int n) : left(n, 0.5f), right(n, -0.25f), outL(n, 9.0f), outR(n, 9.0f) {}
    std::vector<float> left, right, outL, outR;
    const float* in[2] = {nullptr, nullptr};
    float* out[2] = {nullptr, nullptr};
    // The pointers refer to this object's own vectors, so Bind belongs on the final object and not
    // before a copy. Without a right input both outputs are still bound.
    void Bind(bool withRight = true)
    {
        in[0] = left.data();
        in[1] = withRight ? right.data() : nullptr;
        out[0] = outL.data();
        out[1] = outR.data();
    }
};

// The nodes handed back are released on return; a test that wants to inspect them calls SetEffect
// itself.
void Install(VDSPNodeAdaptor& adaptor, VObjectRef<VDSPNode> first, VObjectRef<VDSPNode> second, SongInfo* info)
{
    VObjectRef<VDSPNode> oldFirst, oldSecond;
    adaptor.SetEffect(first, second, oldFirst, oldSecond, info);
}

} // namespace

TEST(NodeAdaptor, StereoNodeReadsSilenceForAnAbsentInput)
{
    TestStream stream(32);
    VDSPNodeAdaptor adaptor;
    Install(adaptor, MakeNode<VTestGain>(), nullptr, &stream.info);
    Buffers b(32);
    b.Bind(false);
    adaptor.SetParameter(0, 1.0f); // +12 dB
    adaptor.ProcessStereo(b.in, b.out, &stream.info);
    // 12 dB is 10^(12/20) = 10^0.6, about 3.98, so 0.5 becomes about 1.99. Only the last sample is
    // compared, which leaves room for a gain that is still gliding earlier in the block.
    EXPECT_NEAR(b.outL[31], 0.5f * std::pow(10.0f, 0.6f), 1e-5f);
    // Zero and not the initial 9 proves that the right output was written, with silence.
    EXPECT_EQ(b.outR[0], 0.0f);
    EXPECT_EQ(b.outR[31], 0.0f);
    EXPECT_FALSE(adaptor.GetNode(0)->IsPoly());
}

TEST(NodeAdaptor, TwoMonoNodesTakeOneChannelEach)
{
    TestStream stream(16);
    VDSPNodeAdaptor adaptor;
    Install(adaptor, MakeNode<VTestOnePole>(), MakeNode<VTestOnePole>(), &stream.info);
    Buffers b(16);
    b.Bind();
    adaptor.ProcessStereo(b.in, b.out, &stream.info);
    EXPECT_GT(b.outL[15], 0.0f);
    EXPECT_LT(b.outR[15], 0.0f);
    // The right input is -0.5 times the left, and a linear filter with equal settings must keep
    // that ratio.
    EXPECT_NEAR(b.outR[15], -0.5f * b.outL[15], 1e-6f);
    adaptor.SetParameter(0, 0.75f);
    // The parameter was set once on the adaptor and is read from the second node, so a pair has to
    // be kept in step.
    EXPECT_FLOAT_EQ(adaptor.GetNode(1)->GetControlIn(0)->GetValue01(), 0.75f);
}

TEST(NodeAdaptor, StereoDoublesAsTheSidechainOfFourInputs)
{
    TestStream stream(8);
    VDSPNodeAdaptor single;
    Install(single, MakeNode<VTestSidechain>(), nullptr, &stream.info);
    Buffers b(8);
    b.Bind();
    single.ProcessStereo(b.in, b.out, &stream.info);
    // Each output is a multiple of its own channel's level: 5.5 from 0.5 on the left and -2.75
    // from -0.25 on the right.
    EXPECT_FLOAT_EQ(b.outL[0], 0.5f * 11);
    EXPECT_FLOAT_EQ(b.outR[7], -0.25f * 11);

    // Two nodes of two inputs each: left on both of the first, right on the second.
    VDSPNodeAdaptor pair;
    Install(pair, MakeNode<VTestRingMod>(), MakeNode<VTestRingMod>(), &stream.info);
    pair.ProcessStereo(b.in, b.out, &stream.info);
    // Each node multiplies its own channel by itself: 0.5 squared is 0.25 and -0.25 squared is
    // 0.0625. Left times right would give -0.125.
    EXPECT_FLOAT_EQ(b.outL[0], 0.25f);
    EXPECT_FLOAT_EQ(b.outR[0], 0.0625f);

    std::vector<float> mono(8, 0.0f);
    float* out[1] = {mono.data()};
    const float* in[1] = {b.left.data()};
    VDSPNodeAdaptor one;
    Install(one, MakeNode<VTestRingMod>(), nullptr, &stream.info);
    one.ProcessMono(in, out, &stream.info);
    EXPECT_FLOAT_EQ(mono[3], 0.25f) << "both inputs of a two-input node get the mono signal";

    // A four-input node used mono after a stereo block: its other inputs hear
    // silence, not the stereo block's buffers.
    single.ProcessMono(in, out, &stream.info);
    const VDSPNode::VDSPVoice* voice = single.GetNode(0)->GetVoice(0);
    // The voice reads the caller's buffer directly, with no copy in between. The pointers are
    // still those of the mono block just processed.
    EXPECT_EQ(voice->GetAudioInPtr(0), b.left.data());
    for (int k = 1; k < voice->GetAudioInCount(); ++k)
        EXPECT_EQ(voice->GetAudioInPtr(k), stream.info.silentBuffer) << "input " << k;
}

TEST(NodeAdaptor, ParametersByIndexAsNormalisedValuesAndTexts)
{
    TestStream stream(8);
    VDSPNodeAdaptor adaptor;
    SParameterInfo info;
    // Asked before any node is installed: the index becomes -1, the name stays empty and the value
    // reads 0.
    adaptor.GetParameterInformationForSpecifiedValue(0, info, 0.5f);
    EXPECT_EQ(info.parameterIndex, -1);
    EXPECT_TRUE(info.name.IsEmpty());
    EXPECT_EQ(adaptor.GetParameter(0), 0.0f);

    Install(adaptor, MakeNode<VTestOnePole>(), nullptr, &stream.info);
    adaptor.SetParameter(0, 0.5f);
    EXPECT_FLOAT_EQ(adaptor.GetParameter(0), 0.5f);
    EXPECT_EQ(adaptor.GetParameter(1), 0.0f);
    // The parameter still stands at 0.5; the text must describe the value passed in, which is the
    // top of the range.
    adaptor.GetParameterInformationForSpecifiedValue(0, info, 1.0f);
    EXPECT_EQ(info.parameterIndex, 0);
    EXPECT_EQ(info.name, "Cutoff");
    EXPECT_EQ(info.text, "18.00 kHz");
    EXPECT_NEAR(adaptor.ConvertStringToParameterValue01(0, "20 Hz"), 0.0f, 1e-6f);
    // An index beyond the parameters answers 0 instead of failing.
    EXPECT_EQ(adaptor.ConvertStringToParameterValue01(4, "20 Hz"), 0.0f);

    Buffers b(8);
    const float* in[1] = {b.left.data()};
    float* out[1] = {b.outL.data()};
    adaptor.ProcessMono(in, out, &stream.info);
    // The output parameter follows the last sample of the block, which is index 7 of 8.
    EXPECT_EQ(adaptor.GetOutParameter(0), b.outL[7]);
    EXPECT_EQ(adaptor.GetOutParameter(1), 0.0f);

    adaptor.GetNode(0)->GetControlIn(0)->SetValue(2.7f);
    // The value is cut towards zero: 2.7 gives 2 where rounding would give 3, and -1.5 gives -1
    // where a floor would give -2.
    EXPECT_EQ(adaptor.GetEnumParameter(0), 2);
    adaptor.GetNode(0)->GetControlIn(0)->SetValue(-1.5f);
    EXPECT_EQ(adaptor.GetEnumParameter(0), -1);
}

TEST(NodeAdaptor, SetEffectHandsBackTheHeldNodesAndResetRunsVoiceZeroTwice)
{
    TestStream stream(8);
    VDSPNodeAdaptor adaptor;
    // This reference keeps the node alive through the swap and the removal, so the voice pointer
    // and the identity checks below stay valid.
    VObjectRef<VDSPNode> first = MakeNode<VTestOnePole>();
    Install(adaptor, first, nullptr, &stream.info);
    auto* voice = static_cast<VTestOnePole::Voice*>(first->GetVoice(0));
    // Counted after the installation, so any resets made by SetEffect do not disturb the
    // difference of two.
    const int before = voice->resets;
    adaptor.Reset();
    EXPECT_EQ(voice->resets, before + 2);

    VDSPNodeAdaptor other;
    adaptor.SwapNodes(other);
    EXPECT_FALSE(adaptor.GetNode(0));
    EXPECT_EQ(other.GetNode(0).get(), first.get());

    VObjectRef<VDSPNode> none, none2, oldFirst, oldSecond;
    // Two null references empty the slot. The old node comes back through the out parameters,
    // which leaves its release to the caller.
    other.SetEffect(none, none2, oldFirst, oldSecond, &stream.info);
    EXPECT_EQ(oldFirst.get(), first.get());
    EXPECT_FALSE(oldSecond);
    EXPECT_FALSE(other.GetNode(0));
    Buffers b(8);
    b.Bind();
    other.ProcessStereo(b.in, b.out, &stream.info);
    EXPECT_EQ(b.outL[0], 9.0f) << "without nodes the outputs are left alone";
}

TEST(NodeAdaptor, BlockPathAllocatesNothingAndTakesNoLock)
{
    TestStream stream(512);
    VDSPNodeAdaptor stereo, pair;
    Install(stereo, MakeNode<VTestGain>(), nullptr, &stream.info);
    Install(pair, MakeNode<VTestOnePole>(), MakeNode<VTestOnePole>(), &stream.info);
    Buffers b(512);
    // The missing right input brings the silence substitution under the check as well.
    b.Bind(false);
    SParameterInfo info;
    stereo.GetParameterInformationForSpecifiedValue(0, info, 0.5f); // first-use work outside the count

    {
        ScopedRealtimeCheck check("the adaptor's block path");
        for (int block = 0; block < 100; ++block)
        {
            // Switching between 32 and 512 samples would expose a buffer that is resized when the
            // length changes; both fit the 512 allocated above.
            stream.info.blockLength = block % 2 ? 512 : 32;
            stereo.SetParameter(0, static_cast<float>(block) / 100.0f);
            stereo.ProcessStereo(b.in, b.out, &stream.info);
            pair.ProcessStereo(b.in, b.out, &stream.info);
            pair.Process22(b.in, b.out, &stream.info);
            stereo.GetParameter(0);
            pair.GetOutParameter(0);
            VConvertTimeBeat::ConvertToUnits(0.5f, 1.0f, stream.info.secondsPerBeat);
        }
        stereo.Reset();
    }
}

// The guard itself: each forbidden kind of call in its scope fails the test.
TEST(RealtimeCheck, FailsOnAllocationFreeLockAndSystemCall)
{
    // The macro passes only if its statement yields exactly one non-fatal failure containing the
    // text. The check reports when its scope ends, so the inner braces close it before the delete,
    // which would otherwise count as a free.
    EXPECT_NONFATAL_FAILURE(
        {
            void* block = nullptr;
            {
                ScopedRealtimeCheck check("allocating code");
                block = ::operator new(8); // a direct call is never elided
            }
            ::operator delete(block);
        },
        "allocating code allocated 1 time(s)");
    // Here the allocation comes first, outside the check, so only the free is counted.
    EXPECT_NONFATAL_FAILURE(
        {
            void* block = ::operator new(8);
            ScopedRealtimeCheck check("freeing code");
            ::operator delete(block);
        },
        "freeing code freed 1 time(s)");
    // The skip leaves the test at this point; the allocation and free cases above have already
    // run.
    if (!ScopedLockCounter::CountsLocks()) GTEST_SKIP() << "locks and system calls are not counted under sanitizers";
    std::mutex mutex;
    // Unlocking is not counted as a second lock.
    EXPECT_NONFATAL_FAILURE(
        {
            ScopedRealtimeCheck check("locking code");
            mutex.lock();
            mutex.unlock();
        },
        "locking code took 1 lock(s)");
    // The expected text stops before the number, so the count of system calls is left open.
    EXPECT_NONFATAL_FAILURE(
        {
            ScopedRealtimeCheck check("sleeping code");
            std::this_thread::sleep_for(std::chrono::microseconds(1));
        },
        "sleeping code made");
    ScopedRealtimeCheck quiet("arithmetic");
    // Volatile keeps the compiler from removing the arithmetic that the check is meant to watch.
    volatile int x = 1;
    x = x + 1;
    EXPECT_TRUE(quiet.Clean());
}
