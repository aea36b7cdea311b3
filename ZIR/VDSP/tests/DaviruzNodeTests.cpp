// The four classic reverb nodes over the reverb kit: what they send the kit
// and when (against a recording fake), the texts they make of its display,
// the floating-point environment of their block, their class records and
// catalogue entries, and a block through the real kit.
#include "EffectTestSupport.h"
#include "ScopedRealtimeCheck.h"
#include "VDSPDaviruz.h"
#include "VDSPNodeCatalogue.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstring>
#include <memory>
#include <vector>

using namespace VDSP;
using namespace TorvaTest;

namespace {

// One value per kind of kit call, with both display entries of the fake table sharing kDisplay.
// The order has to match the names array in operator<<, which is indexed by the enumerator.
enum class Kind
{
    kCreate,
    kDestroy,
    kCount,
    kSet,
    kWave,
    kProcess,
    kDisplay,
    kRead,
};

struct Call
{
    Kind kind;
    int index; // parameter index, model, sample count or channel count
    // What the call carried: a parameter value, a sample rate or a number to read back. A display
    // call without a value records -1, which no port value between 0 and 1 can equal; calls with
    // nothing to carry record 0.
    float value;
    int rounding;
};

// Rounding is left out so that expected calls can be written with 0 there; the one test that cares
// reads the field itself. Values compare exactly, so an expected value has to be built by the same
// float expression as the one set.
bool operator==(const Call& a, const Call& b)
{
    return a.kind == b.kind && a.index == b.index && a.value == b.value;
}

std::ostream& operator<<(std::ostream& out, const Call& c)
{
    const char* names[] = {"create", "destroy", "count", "set", "wave", "process", "display", "read"};
    return out << names[static_cast<int>(c.kind)] << "(" << c.index << ", " << c.value << ")";
}

// Records into a fixed table, so the audio path stays free of allocations.
struct Fake
{
    static constexpr int kMaxCalls = 512;
    static constexpr int kTexts = 9;
    Call calls[kMaxCalls] = {};
    int count = 0;
    // Totals per model, kept apart from the call list so that emptying the list between steps does
    // not lose them.
    int created[4] = {};
    int destroyed[4] = {};
    bool refuseCreate = false;
    char texts[kTexts][32] = {};

    void Record(Kind kind, int index, float value) noexcept
    {
        // The rounding mode is sampled here, inside the kit call, and so shows what the kit would
        // run under. Once 512 entries are held, further calls are dropped and not written past the
        // table.
        if (count < kMaxCalls) calls[count++] = Call{kind, index, value, std::fegetround()};
    }
    std::vector<Call> Calls() const { return std::vector<Call>(calls, calls + count); }
};

// The lambdas in the kit table capture nothing, so they reach the running test's Fake through this
// pointer. It is set from SetUp to TearDown, and nodes made in a test body have to be gone by
// then.
Fake* s_fake = nullptr;
// The address of an element serves as the kit handle and its content is the model, which is how
// ModelOf reads it back. Two instances of one model therefore share a handle and can be told apart
// only by the created and destroyed totals.
int s_models[4] = {0, 1, 2, 3};

int ModelOf(DaviruzZOQ_Handle h) { return *reinterpret_cast<int*>(h); }

const DaviruzKitCalls kFakeCalls = {
    [](int model) noexcept -> DaviruzZOQ_Handle {
        s_fake->Record(Kind::kCreate, model, 0.0f);
        if (s_fake->refuseCreate || model < 0 || model > 3) return nullptr;
        ++s_fake->created[model];
        return reinterpret_cast<DaviruzZOQ_Handle>(&s_models[model]);
    },
    [](DaviruzZOQ_Handle h) noexcept {
        s_fake->Record(Kind::kDestroy, ModelOf(h), 0.0f);
        ++s_fake->destroyed[ModelOf(h)];
    },
    [](DaviruzZOQ_Handle h) noexcept {
        s_fake->Record(Kind::kCount, ModelOf(h), 0.0f);
        const int counts[4] = {9, 8, 8, 6};
        return counts[ModelOf(h)];
    },
    [](DaviruzZOQ_Handle, int index, float value) noexcept { s_fake->Record(Kind::kSet, index, value); },
    [](DaviruzZOQ_Handle, float rate, int inputs, int outputs) noexcept {
        // Both channel counts go into one number: 2 in and 2 out become 22.
        s_fake->Record(Kind::kWave, inputs * 10 + outputs, rate);
    },
    [](DaviruzZOQ_Handle, float* const* out, const float* const* in, int count) noexcept {
        s_fake->Record(Kind::kProcess, count, 0.0f);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < count; ++i) out[c][i] = 0.5f * in[c][i];
    },
    [](DaviruzZOQ_Handle, int index, char* text, int length) noexcept {
        s_fake->Record(Kind::kDisplay, index, -1.0f);
        std::strncpy(text, s_fake->texts[index], static_cast<size_t>(length));
        // strncpy adds no terminator when the text fills the length: "5000.00" into 4 bytes copies
        // "5000", and this line turns it into "500". It needs a length of at least 1.
        text[length - 1] = '\0';
    },
    [](DaviruzZOQ_Handle, int index, float value, char* text, int length) noexcept {
        s_fake->Record(Kind::kDisplay, index, value);
        std::strncpy(text, s_fake->texts[index], static_cast<size_t>(length));
        text[length - 1] = '\0';
    },
    [](DaviruzZOQ_Handle, int index, double number) noexcept {
        s_fake->Record(Kind::kRead, index, static_cast<float>(number));
        // A fixed result other than 0 lets a test tell the kit's answer from the 0 a converter
        // returns when it makes no call.
        return 0.25f;
    },
};

class DaviruzNode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_fake = &m_fake;
        SetDaviruzKitCalls(&kFakeCalls);
    }
    void TearDown() override
    {
        // The fake table is taken out before s_fake is cleared, so no installed entry can run with
        // a null pointer.
        SetDaviruzKitCalls(nullptr);
        s_fake = nullptr;
    }

    // The calls of the last step only.
    std::vector<Call> Take()
    {
        std::vector<Call> calls = m_fake.Calls();
        // Only the length goes back to 0, so texts, totals and refuseCreate carry on into the next
        // step.
        m_fake.count = 0;
        return calls;
    }

    Fake m_fake;
};

Call Set(int index, float value) { return Call{Kind::kSet, index, value, 0}; }
Call Process(int frames) { return Call{Kind::kProcess, frames, 0.0f, 0}; }

const int kCounts[4] = {9, 8, 8, 6};

StereoSignal Block(int n) { return StereoSignal{SeededNoise(n, 1), SeededNoise(n, 2)}; }

} // namespace

TEST_F(DaviruzNode, PrepareStreamSendsThePlaceholdersThenTheRate)
{
    for (int model = 0; model < 4; ++model)
    {
        SCOPED_TRACE(model);
        auto runner = std::make_unique<EffectRunner>(39 + model, 48000.0f, 256);
        std::vector<Call> expected = {{Kind::kCreate, model, 0.0f, 0}, {Kind::kCount, model, 0.0f, 0}};
        // Parameter 2 starts at 0, the rest at 0.5, and the list stops at the model's count: model
        // 3 gets indexes 0 to 5 only.
        for (int i = 0; i < kCounts[model]; ++i) expected.push_back(Set(i, i == 2 ? 0.0f : 0.5f));
        expected.push_back(Call{Kind::kWave, 22, 48000.0f, 0});
        EXPECT_EQ(Take(), expected);

        // The first block sends what differs from the placeholders: of the
        // defaults only Diffusion's 0.15.
        runner->Process(Block(256).left, Block(256).right);
        EXPECT_EQ(Take(), (std::vector<Call>{Set(3, 0.15f), Process(256)}));
        runner->Process(Block(256).left, Block(256).right);
        EXPECT_EQ(Take(), (std::vector<Call>{Process(256)}));
        runner.reset();
        EXPECT_EQ(Take(), (std::vector<Call>{{Kind::kDestroy, model, 0.0f, 0}}));
    }
}

TEST_F(DaviruzNode, OnlyMovedValuesBelowTheCountReachTheKit)
{
    for (int model = 0; model < 4; ++model)
    {
        SCOPED_TRACE(model);
        EffectRunner runner(39 + model, 44100.0f, 64);
        runner.Process(Block(64).left, Block(64).right);
        // Drops the start-up calls and the first block's Diffusion update, so the next list holds
        // only what the steps below cause.
        Take();

        // Floats just above 0.5 lie about 6e-8 apart, so the port value really changes here and
        // the missing call comes from the threshold, not from rounding.
        runner.Set(VDSPDaviruzBase::kTime, 0.5f + 5e-7f); // below 1e-6: not sent
        runner.Process(Block(64).left, Block(64).right);
        EXPECT_EQ(Take(), (std::vector<Call>{Process(64)}));

        runner.Set(VDSPDaviruzBase::kTime, 0.5f + 2e-6f);
        runner.Set(VDSPDaviruzBase::kSize, 0.9f);
        runner.Set(VDSPDaviruzBase::kSpread, 0.8f);
        runner.Set(VDSPDaviruzBase::kShape, 0.7f);
        runner.Process(Block(64).left, Block(64).right);
        std::vector<Call> expected = {Set(1, 0.5f + 2e-6f)};
        // Size, Spread and Shape are indexes 6, 7 and 8: model 0 takes all three, models 1 and 2
        // the first two, model 3 none, though the ports were moved on all of them.
        if (kCounts[model] > 6) expected.push_back(Set(6, 0.9f));
        if (kCounts[model] > 7) expected.push_back(Set(7, 0.8f));
        if (kCounts[model] > 8) expected.push_back(Set(8, 0.7f));
        expected.push_back(Process(64));
        EXPECT_EQ(Take(), expected);

        // A slot reset leaves the kit alone.
        runner.Reset();
        EXPECT_TRUE(Take().empty());
    }
}

TEST_F(DaviruzNode, KitTextsBecomePortTexts)
{
    struct Case
    {
        int port;
        const char* kitText;
        const char* shown;
        int size;
    };
    // For Low and High a kit number above 6 counts as Hz and is divided by 1000, so 300.00 becomes
    // 0.30 kHz, while one up to 6 counts as kHz already and keeps its digits. Time and Predelay
    // just gain the unit.
    const Case cases[] = {
        {VDSPDaviruzBase::kTime, "2.50", "2.50 s", 32},
        {VDSPDaviruzBase::kPredelay, "0.10", "0.10 s", 32},
        {VDSPDaviruzBase::kLow, "5.00", "5.00 kHz", 32},
        {VDSPDaviruzBase::kLow, "300.00", "0.30 kHz", 32},
        {VDSPDaviruzBase::kLow, "6.00", "6.00 kHz", 32},
        {VDSPDaviruzBase::kHigh, "5000.00", "5.00 kHz", 32},
        {VDSPDaviruzBase::kHigh, "20000.00", "20.00 kHz", 32},
        // A text that is not one number goes through as it is.
        {VDSPDaviruzBase::kLow, "off", "off", 32},
        {VDSPDaviruzBase::kHigh, "12 Hz", "12 Hz", 32},
        {VDSPDaviruzBase::kHigh, "", "", 32},
        // The caller's length bounds the text.
        {VDSPDaviruzBase::kHigh, "5000.00", "5.0", 4},
        {VDSPDaviruzBase::kTime, "12.30", "12.30 ", 7},
    };
    EffectRunner runner(39);
    Take();
    for (const Case& c : cases)
    {
        std::strcpy(m_fake.texts[c.port], c.kitText);
        char text[32];
        std::memset(text, 'x', sizeof text);
        // The kit shows the value asked about, not its current one.
        runner.Node().GetControlIn(c.port)->ConvertToText(0.123f, text, c.size);
        EXPECT_STREQ(text, c.shown) << c.kitText;
        EXPECT_EQ(Take(), (std::vector<Call>{{Kind::kDisplay, c.port, 0.123f, 0}}));
    }

    // Typed texts: the leading number in the unit shown, handed to the kit's
    // law in the kit's own unit.
    struct Typed
    {
        int port;
        const char* text;
        float number; // what reaches the kit, or -1 for no call
        float value;
    };
    // Low and High texts are turned back to Hz unless the result would be 6 or less: 0.30 kHz is
    // 300, but 0.005 kHz would be 5, a number the display shows as 5.00 kHz, so 0.005 itself is
    // sent.
    const Typed typed[] = {
        {VDSPDaviruzBase::kTime, "3 s", 3.0f, 0.25f},
        {VDSPDaviruzBase::kPredelay, " 0.05 s", 0.05f, 0.25f},
        {VDSPDaviruzBase::kLow, "0.30 kHz", 300.0f, 0.25f},
        {VDSPDaviruzBase::kLow, "0.005 kHz", 0.005f, 0.25f}, // a kit number up to 6 was shown as it is
        {VDSPDaviruzBase::kHigh, "5.00 kHz", 5000.0f, 0.25f},
        {VDSPDaviruzBase::kTime, "long", -1.0f, 0.0f},
        {VDSPDaviruzBase::kTime, "", -1.0f, 0.0f},
    };
    for (const Typed& t : typed)
    {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(runner.Node().GetControlIn(t.port)->ConvertFromText(t.text), t.value);
        const std::vector<Call> calls = Take();
        if (t.number < 0.0f)
        {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].kind, Kind::kRead);
        EXPECT_EQ(calls[0].index, t.port);
        EXPECT_FLOAT_EQ(calls[0].value, t.number);
    }
}

TEST_F(DaviruzNode, WithoutAKitInstanceNothingIsCalled)
{
    // Set before the runner exists, because the create call comes while it is being built.
    m_fake.refuseCreate = true;
    EffectRunner runner(40);
    EXPECT_EQ(Take(), (std::vector<Call>{{Kind::kCreate, 1, 0.0f, 0}}));
    runner.Process(Block(512).left, Block(512).right);
    char text[16] = "x";
    runner.Node().GetControlIn(VDSPDaviruzBase::kTime)->ConvertToText(0.5f, text, sizeof text);
    // The buffer started as x, so the empty string shows that the converter wrote a terminator
    // even without a kit.
    EXPECT_STREQ(text, "");
    EXPECT_EQ(runner.Node().GetControlIn(VDSPDaviruzBase::kTime)->ConvertFromText("3 s"), 0.0f);
    EXPECT_TRUE(Take().empty());
}

TEST_F(DaviruzNode, BlockRunsRoundingToNearestAndRestoresTheCaller)
{
    EffectRunner runner(41, 44100.0f, 32);
    auto& voice = runner.VoiceOf<VDSPDaviruzBase::Voice>();
    Take();
    std::vector<float> in(32, 0.25f), outL(32, 9.0f), outR(32, 9.0f);
    voice.SetAudioIn(0, in.data());
    voice.SetAudioIn(1, in.data());
    voice.SetAudioOut(0, outL.data());
    voice.SetAudioOut(1, outR.data());

    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO})
    {
        ASSERT_EQ(std::fesetround(mode), 0);
        {
            // The braces end the check right after the call, leaving the assertions and the vector
            // copy in Take, which allocates, outside it.
            ScopedRealtimeCheck check("reverb node block");
            voice.ProcessBuffer(&runner.Info());
        }
        EXPECT_EQ(std::fegetround(), mode) << "the caller's mode is back";
        // Without a stream record the call leaves early, and still restores.
        voice.ProcessBuffer(nullptr);
        EXPECT_EQ(std::fegetround(), mode);
        // Back to nearest before the remaining assertions, so that the test's own float work does
        // not run under a changed mode and a failed ASSERT does not leave one behind.
        std::fesetround(FE_TONEAREST);
        const std::vector<Call> calls = Take();
        ASSERT_FALSE(calls.empty());
        // The first pass also sends Diffusion before processing, so only the last call is
        // compared; the null-record call must have added nothing after it.
        EXPECT_EQ(calls.back(), Process(32));
        EXPECT_EQ(calls.back().rounding, FE_TONEAREST) << "inside the call";
    }
    // The fake halves its input, 0.25 to 0.125, and the outputs started at 9, so the result came
    // through the kit.
    EXPECT_EQ(outL[31], 0.125f);

    // A disconnected buffer skips the kit for that block.
    voice.SetAudioIn(1, nullptr);
    voice.ProcessBuffer(&runner.Info());
    voice.SetAudioIn(1, in.data());
    voice.SetAudioOut(0, nullptr);
    voice.ProcessBuffer(&runner.Info());
    EXPECT_TRUE(Take().empty());
}

TEST_F(DaviruzNode, FourClassesOverOneBase)
{
    struct Case
    {
        int type;
        const char* className;
        const char* descriptor;
        VClass* cls;
    };
    const Case cases[] = {
        {39, "VDSPDaviruzHall", "Vavidadu/FX/A-Daviruz-Hall", VDSPDaviruzHall::TheClass()},
        {40, "VDSPDaviruzPlate", "Vavidadu/FX/A-Daviruz-Plate", VDSPDaviruzPlate::TheClass()},
        {41, "VDSPDaviruzRoom", "Vavidadu/FX/A-Daviruz-Room", VDSPDaviruzRoom::TheClass()},
        {42, "VDSPDaviruzInverse", "Vavidadu/FX/A-Daviruz-Inverse", VDSPDaviruzInverse::TheClass()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        const int model = c.type - 39;
        const VDSPNodeCatalogue::Entry* entry = VDSPNodeCatalogue::Find(c.type);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->nodeClass, c.cls);
        EXPECT_EQ(entry->nodeCount, 1);
        EXPECT_TRUE(c.cls->IsSubClassOfClass(VDSPDaviruzBase::TheClass()));
        {
            VObjectRef<VDSPNode> first, second;
            ASSERT_TRUE(VDSPNodeCatalogue::CreateNodes(c.type, first, second));
            EXPECT_FALSE(second);
            const char* percent = "VConvertPercentage";
            const char* kit = "VDaviruzConvertParam";
            ExpectPortTable(*first, c.className, c.descriptor,
                            {{"Mix", 0.5f, 0.0f, 1.0f, percent},
                             {"Time", 0.5f, 0.001f, 1.0f, kit},
                             {"Predelay", 0.0f, 0.0f, 1.0f, kit},
                             {"Diffusion", 0.15f, 0.0f, 1.0f, percent},
                             {"Low", 0.5f, 0.0f, 1.0f, kit},
                             {"High", 0.5f, 0.0f, 1.0f, kit},
                             {"Size", 0.5f, 0.0f, 1.0f, percent},
                             {"Spread", 0.5f, 0.0f, 1.0f, percent},
                             {"Shape", 0.5f, 0.0f, 1.0f, percent}},
                            {"In1", "In2"}, {"Out1", "Out2"});
            auto* node = static_cast<VDSPDaviruzBase*>(first.get());
            EXPECT_EQ(node->GetModel(), model);
            for (int i = 0; i < VDSPDaviruzBase::kPortCount; ++i) EXPECT_EQ(node->GetConverter(i).GetIndex(), i);

            // A copy is a node of the same class with a kit instance of its own.
            VObjectRef<VDSPNode> copy = VFoundation::VObjectRefCast<VDSPNode>(first->Copy());
            ASSERT_TRUE(copy);
            EXPECT_EQ(copy->Class(), c.cls);
            EXPECT_NE(static_cast<VDSPDaviruzBase*>(copy.get())->GetKitHandle(), nullptr);
            // The fake hands the same address to both instances, so the total of 2, not the
            // handle, proves the copy made its own.
            EXPECT_EQ(m_fake.created[model], 2);
            EXPECT_EQ(m_fake.destroyed[model], 0);
        }
        // Both references have left their scope by now; had the copy shared or lost an instance,
        // this total would differ from 2.
        EXPECT_EQ(m_fake.destroyed[model], 2) << "each instance destroyed exactly once";
    }

    // The base has its own record and descriptor and makes no kit instance.
    Take();
    VObjectRef<VDSPDaviruzBase> base = VFoundation::MakeRef<VDSPDaviruzBase>();
    EXPECT_STREQ(base->ClassName(), "VDSPDaviruzBase");
    EXPECT_STREQ(base->GetDescriptorString(), "Overloud/FX/A-Daviruz-Base");
    EXPECT_EQ(base->GetKitHandle(), nullptr);
    EXPECT_TRUE(Take().empty());
}

// Through the real kit: each type rings on after its input, and a slot reset
// does not cut the tail.
TEST(DaviruzNodeKit, EachTypeRingsOnThroughAReset)
{
    for (int type = 39; type <= 42; ++type)
    {
        SCOPED_TRACE(type);
        EffectRunner runner(type);
        runner.Set(VDSPDaviruzBase::kMix, 1.0f);
        runner.Set(VDSPDaviruzBase::kTime, 0.2f);
        const Signal burst = Concatenate(SeededNoise(4410, 3), Constant(4410 * 9, 0.0f));
        const StereoSignal first = runner.Process(burst, burst);
        runner.Reset();
        const Signal silence = Constant(2048, 0.0f);
        const StereoSignal after = runner.Process(silence, silence);
        EXPECT_GT(Rms(first.left.data(), static_cast<int>(first.left.size())), 1e-3);
        // The input of this run is all zeros, so whatever peaks here was still held in the kit
        // after the reset.
        EXPECT_GT(Peak(after.left.data(), 2048) + Peak(after.right.data(), 2048), 1e-4);
        EXPECT_EQ(CountSubnormals(first.left) + CountSubnormals(after.right), 0);
    }
}

// Through the real kit, for every model: each converted port shows the value
// asked about whatever the kit holds now, and its text reads back as that
// value to within the text's last digit.
TEST(DaviruzNodeKit, PortTextsShowTheValueAskedAboutAndReadBack)
{
    struct Case
    {
        int port;
        float value;
        const char* text;
        float step; // the value a last digit of the text spans
    };
    // The steps follow from each port's curve. Time fits 0.3 + 12v seconds, so 0.15 gives 2.10 and
    // 0.01 s spans 0.01/12 of the value; Predelay fits 0.5v, giving 0.02. Low runs geometrically
    // from 0.02 to 1.00 kHz, with 0.14 in the middle, so a digit spans far more of the value at
    // the bottom than at the top and its steps shrink from 0.2 to 0.01.
    const Case cases[] = {
        {VDSPDaviruzBase::kTime, 0.001f, "0.31 s", 0.01f / 12},
        {VDSPDaviruzBase::kTime, 0.15f, "2.10 s", 0.01f / 12},
        {VDSPDaviruzBase::kTime, 0.3f, "3.90 s", 0.01f / 12},
        {VDSPDaviruzBase::kTime, 0.5f, "6.30 s", 0.01f / 12},
        {VDSPDaviruzBase::kTime, 1.0f, "12.30 s", 0.01f / 12},
        {VDSPDaviruzBase::kPredelay, 0.0f, "0.00 s", 0.02f},
        {VDSPDaviruzBase::kPredelay, 0.1f, "0.05 s", 0.02f},
        {VDSPDaviruzBase::kPredelay, 0.36f, "0.18 s", 0.02f},
        {VDSPDaviruzBase::kPredelay, 1.0f, "0.50 s", 0.02f},
        {VDSPDaviruzBase::kLow, 0.0f, "0.02 kHz", 0.2f},
        {VDSPDaviruzBase::kLow, 0.5f, "0.14 kHz", 0.05f},
        {VDSPDaviruzBase::kLow, 1.0f, "1.00 kHz", 0.01f},
        {VDSPDaviruzBase::kHigh, 0.0f, "1.00 kHz", 0.01f},
        {VDSPDaviruzBase::kHigh, 0.5f, "4.47 kHz", 0.01f},
        {VDSPDaviruzBase::kHigh, 1.0f, "20.00 kHz", 0.01f},
    };
    for (int type = 39; type <= 42; ++type)
    {
        SCOPED_TRACE(type);
        EffectRunner runner(type);
        // The kit's own values moved away from those asked about.
        for (int port : {VDSPDaviruzBase::kTime, VDSPDaviruzBase::kPredelay, VDSPDaviruzBase::kLow,
                         VDSPDaviruzBase::kHigh})
            runner.Set(port, 0.8f);
        // Set only moves the ports; processing a block is what sends the new values on to the kit.
        runner.Process(Block(256).left, Block(256).right);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(c.text);
            const VDSPPortControlIn& port = *runner.Node().GetControlIn(c.port);
            char text[32] = "untouched";
            port.ConvertToText(c.value, text, sizeof text);
            EXPECT_STREQ(text, c.text);
            const float back = port.ConvertFromText(c.text);
            // A text is rounded to its last digit, so the value read back may be off by up to half
            // the span of that digit.
            EXPECT_NEAR(back, c.value, c.step / 2);
            port.ConvertToText(back, text, sizeof text);
            EXPECT_STREQ(text, c.text) << "shows back exactly";
        }
    }
}
