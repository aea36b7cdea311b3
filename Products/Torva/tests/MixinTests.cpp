/*
 * Exercises one object built from four mixins: its mix state, aux sends, output location and
 * effect chain. State tests change it through setters, copies, swaps and restores, then compare
 * the getters or the stored attributes with hand-worked values. Audio tests feed it constant
 * blocks, so an expected sample is just a gain factor or a point on a ramp. The object keeps last
 * gain, last pan and smoothed send gains between calls, so the order of Set, Process and Reset
 * calls decides whether a block ramps or stays constant. The closing tests cover allocation and
 * locking, a round trip through an XML file, and reads from a second thread.
 */
#include "KitTestSupport.h"

#include "AudioOutputObject.h"
#include "AuxSendingObject.h"
#include "EffectChainUser.h"
#include "MixableObject.h"
#include "ScopedRealtimeCheck.h"
#include "SerializationNode.h"
#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <thread>

using VFoundation::ISerializable;
using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {
// Combines the mixins as a pad or engine would, so the tests need no real strip. The effect chain
// user takes a null pointer here, and its chain is still used for state and serialization.
class Mixer : public MixableObject, public AudioOutputObject, public AuxSendingObject, public EffectChainUser
{
public:
    Mixer() : EffectChainUser(nullptr) {}
};
} // namespace

TEST(Mixins, OutputLocationFollowsTheRootsRestoreRule)
{
    // A missing root attribute restores just as "true" does. "TRUE" acts like "false", so the
    // comparison is case-sensitive, and so is the lookup of names: "master" ends at kParent, as do
    // an unknown name and a missing one.
    struct Case
    {
        const char* restoreOutputs; // null: no attribute on the root
        const char* stored;         // null: no "OutputLocation"
        AudioOutputs::EAudioOutputs expected;
    } cases[] = {
        {nullptr, "Aux 2", static_cast<AudioOutputs::EAudioOutputs>(AudioOutputs::kAux1 + 1)},
        {"true", "Master", AudioOutputs::kMaster},
        {"false", "Master", AudioOutputs::kSubOutput32},
        {"TRUE", "Master", AudioOutputs::kSubOutput32},
        {nullptr, nullptr, AudioOutputs::kParent},
        {nullptr, "Aux 9", AudioOutputs::kParent},
        {nullptr, "master", AudioOutputs::kParent},
    };
    for (const Case& c : cases)
    {
        SerializationNode root("root", "", 1);
        if (c.restoreOutputs) root.SetAttribute(SString("RestoreOutputs"), c.restoreOutputs);
        // The attribute sits two levels above the pad, so the restore has to climb to the root and
        // not stop at the pad's direct parent.
        SerializationNode* engine = root.AddChildNode(SString("Engine"), SString("Engine0"), 1);
        SerializationNode* pad = engine->AddChildNode(SString("Pad"), SString("Pad0"), 1);
        if (c.stored) pad->SetAttribute(SString("OutputLocation"), c.stored);
        Mixer mixer;
        // No case stores this location, so finding it afterwards means the restore left the object
        // alone, which differs from falling back to kParent.
        mixer.SetOutputLocation(AudioOutputs::kSubOutput32);
        mixer.SerializeOutputState(*pad, ISerializable::kSerializeRestore);
        EXPECT_EQ(mixer.GetOutputLocation(), c.expected)
            << (c.restoreOutputs ? c.restoreOutputs : "-") << " " << (c.stored ? c.stored : "-");
    }
}

TEST(Mixins, StateClampsCopiesAndStoredForm)
{
    Mixer a, b;
    a.SetGain(1.5f);
    EXPECT_EQ(a.GetGain(), 1.0f);
    a.SetGain(-0.2f);
    EXPECT_EQ(a.GetGain(), 0.0f);
    a.SetPan(2.0f);
    EXPECT_EQ(a.GetPan(), 1.0f);
    // This is the mute imposed from outside, separate from the object's own mute. That is why no
    // "Mute" attribute survives in the stored node further down, although this object is
    // effectively muted.
    a.SetEffectivelyMutedStatus(true);
    EXPECT_TRUE(a.IsEffectivelyMuted());
    b.CopyMixFrom(a);
    EXPECT_TRUE(b.IsEffectivelyMuted());
    b.SetSoloStatus(true);
    // Being soloed while effectively muted is reported as 2, a state of its own.
    EXPECT_EQ(b.GetEffectiveMuteStatus(), 2);
    a.SetAuxSend(0, 0.5f, Defines::ActualParameter);
    // A base level is not modulation: it lives in column 0, which has no bit in the field.
    EXPECT_EQ(a.GetAuxSendModulationBitField(0), 0u);
    // Clamped to -1, as the stored attribute shows below. The base level then given to send 4 must
    // not disturb the field of send 3, which keeps just the Transport bit.
    a.SetAuxSend(3, -2.0f, Defines::Transport);
    a.SetAuxSend(4, 1.0f, Defines::ActualParameter);
    EXPECT_EQ(a.GetAuxSendModulationBitField(3), 1u << 28);
    // Takes the chain out of its default state, so there is something to store and to see again
    // after the restore.
    a.GetEffectChain().SetActive(false);

    SerializationNode node("Pad", "Pad0", 1);
    a.SerializeMixState(node, ISerializable::kSerializeStore);
    a.SerializeAuxSends(node, ISerializable::kSerializeStore);
    a.SerializeEffectChain(node, ISerializable::kSerializeStore);
    // Drops attributes that equal their defaults, so the unset AuxSend1 disappears. Gain stays
    // although it is "0", because the default gain is not zero.
    node.RemoveDefaultAttributes(true);
    EXPECT_EQ(node.GetAttributeAsString(SString("AuxSend0")).StdString(), "0.5");
    EXPECT_EQ(node.GetAttributeAsString(SString("AuxSend3_Transport")).StdString(), "-1");
    EXPECT_FALSE(node.HasAttributeNamed(SString("AuxSend1")));
    EXPECT_EQ(node.GetAttributeAsString(SString("Gain")).StdString(), "0");
    EXPECT_FALSE(node.HasAttributeNamed(SString("Mute")));

    Mixer c;
    // A leftover value that the restore has to replace: the source chain's mix was never changed,
    // so 1 must come back and not 0.3.
    c.GetEffectChain().SetChainMix(0.3f);
    c.SerializeMixState(node, ISerializable::kSerializeRestore);
    c.SerializeAuxSends(node, ISerializable::kSerializeRestore);
    c.SerializeEffectChain(node, ISerializable::kSerializeRestore);
    EXPECT_EQ(c.GetGain(), 0.0f);
    EXPECT_EQ(c.GetPan(), 1.0f);
    EXPECT_EQ(c.GetAuxSend(3, Defines::Transport), -1.0f);
    EXPECT_FALSE(c.GetEffectChain().IsActive());
    EXPECT_EQ(c.GetEffectChain().GetChainMix(), 1.0f);
    // No chain child: the chain is cleared.
    SerializationNode bare("Pad", "Pad0", 1);
    c.SerializeEffectChain(bare, ISerializable::kSerializeRestore);
    EXPECT_TRUE(c.GetEffectChain().IsInDefaultState());
}

// The send's modulation bit field and its "set" bit are kept by the writers
// of its row: they always match a scan of the row.
TEST(Mixins, SendBitFieldFollowsEveryWriterOfTheRow)
{
    // Rebuilds the field from the cells. Column 0 is skipped as the base level, and depths with a
    // magnitude below 1e-6 count as none.
    auto scan = [](const Mixer& m, unsigned send) {
        uint32_t bits = 0;
        for (int c = 1; c < Defines::kNumberOfQuellixSources; ++c)
            if (std::fabs(m.GetAuxSend(send, static_cast<Defines::QuellixSources>(c))) >= 1e-6f) bits |= 1u << c;
        return bits;
    };
    // Unlike the scan above, this includes column 0 and compares with exact zero, so a base level
    // alone marks the send as set.
    auto set = [](const Mixer& m, unsigned send) {
        for (int c = 0; c < Defines::kNumberOfQuellixSources; ++c)
            if (m.GetAuxSend(send, static_cast<Defines::QuellixSources>(c)) != 0.0f) return true;
        return false;
    };
    // Compares both cached fields with the cells for all sends. The shift binds tighter than the
    // mask, so bit number "send" is the one tested.
    auto matches = [&](const Mixer& m) {
        for (unsigned send = 0; send < AuxSendingObject::kNumberOfAuxSends; ++send)
            if (m.GetAuxSendModulationBitField(send) != scan(m, send) ||
                ((m.GetSetAuxSends() >> send & 1u) != 0) != set(m, send))
                return false;
        return true;
    };
    Mixer a, b;
    a.SetAuxSend(1, 0.5f, static_cast<Defines::QuellixSources>(3));
    a.SetAuxSend(2, -0.25f, Defines::Transport);
    EXPECT_EQ(a.GetAuxSendModulationBitField(1), 1u << 3) << "a depth";
    EXPECT_TRUE(matches(a));
    a.SetAuxSend(1, 0.0f, static_cast<Defines::QuellixSources>(3));
    EXPECT_EQ(a.GetAuxSendModulationBitField(1), 0u) << "a depth taken back";
    // Send 1 lost its single depth and with it its set bit. Send 2 still holds -0.25, which leaves
    // 1 << 2 = 4.
    EXPECT_EQ(a.GetSetAuxSends(), 1u << 2);
    a.SetAuxSend(0, 0.3f, Defines::ActualParameter);
    EXPECT_EQ(a.GetSetAuxSends(), (1u << 0) | (1u << 2)) << "a base level";
    a.SetAuxSend(0, 0.0f, Defines::ActualParameter);
    EXPECT_TRUE(matches(a)) << "a base level taken back";

    a.SetAuxSend(0, 0.7f, static_cast<Defines::QuellixSources>(5));
    b.CopyAuxSendsFrom(a);
    EXPECT_TRUE(matches(b)) << "copy";
    EXPECT_EQ(b.GetAuxSendModulationBitField(0), 1u << 5);

    Mixer c;
    c.SetAuxSend(3, 1.0f, static_cast<Defines::QuellixSources>(7));
    // Both sides are checked afterwards, since a swap must carry the cached bits along with the
    // rows in both directions: bit 7 of send 3 goes to b, bit 5 of send 0 to c.
    c.SwapAuxSendsWith(b);
    EXPECT_TRUE(matches(b) && matches(c)) << "swap";
    EXPECT_EQ(b.GetAuxSendModulationBitField(3), 1u << 7);
    EXPECT_EQ(c.GetAuxSendModulationBitField(0), 1u << 5);

    SerializationNode node("Pad", "Pad0", 1);
    c.SerializeAuxSends(node, ISerializable::kSerializeStore);
    Mixer d;
    // A depth the stored object does not have. The restore must clear the cell and its bit, not
    // merely add what the node contains.
    d.SetAuxSend(1, 0.4f, static_cast<Defines::QuellixSources>(9));
    d.SerializeAuxSends(node, ISerializable::kSerializeRestore);
    EXPECT_TRUE(matches(d)) << "restore";
    EXPECT_EQ(d.GetAuxSendModulationBitField(0), 1u << 5);
    EXPECT_EQ(d.GetAuxSendModulationBitField(1), 0u);

    d.ResetAuxSends();
    EXPECT_TRUE(matches(d)) << "reset";
    EXPECT_EQ(d.GetAuxSendModulationBitField(0), 0u);
}

namespace {
constexpr int kBlock = 32;

// The gain law at centre pan: 0.5 gives 2 * 0.125 = 0.25 and 1 gives 2. Unity falls at the cube
// root of one half, about 0.794.
float Amp(float g)
{
    return 2.0f * g * g * g;
}
} // namespace

TEST(Mixins, ConstantGainAndPanLaws)
{
    // Pan works as a balance on top of the gain: the left factor is 2 - 2 * pan and the right one
    // 2 * pan, both capped at 1. Pan 0.25 therefore leaves the left at 1 and halves the right.
    struct Case
    {
        float gain, pan, left, right;
    } cases[] = {
        {MixableObject::kDefaultGain, 0.5f, 1.0f, 1.0f}, // a new object plays at unity
        {1.0f, 0.5f, 2.0f, 2.0f},
        {0.5f, 0.5f, 0.25f, 0.25f},
        {0.0f, 0.5f, 0.0f, 0.0f},
        {MixableObject::kDefaultGain, 0.25f, 1.0f, 0.5f},
        {MixableObject::kDefaultGain, 0.0f, 1.0f, 0.0f},
        {1.0f, 1.0f, 0.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        Mixer m;
        m.SetGain(c.gain);
        m.SetPan(c.pan);
        // Brings the last gain and pan up to the current ones. Without these two calls the block
        // would ramp from the values of a new object, and its first sample would miss the expected
        // constant.
        m.ResetLastGain();
        m.ResetLastPan();
        float mono[kBlock], l[kBlock], r[kBlock];
        std::fill_n(mono, kBlock, 0.5f);
        m.ProcessLinearGain(l, r, mono, kBlock);
        float sl[kBlock], sr[kBlock];
        // Opposite signs on the two sides would expose channels that are swapped or mixed in the
        // in-place form.
        std::fill_n(sl, kBlock, 0.5f);
        std::fill_n(sr, kBlock, -0.5f);
        m.ProcessLinearGain(sl, sr, kBlock);
        for (int i : {0, kBlock - 1})
        {
            EXPECT_NEAR(l[i], 0.5f * c.left, 1e-6f) << c.gain << " " << c.pan;
            EXPECT_NEAR(r[i], 0.5f * c.right, 1e-6f) << c.gain << " " << c.pan;
            EXPECT_NEAR(sl[i], 0.5f * c.left, 1e-6f) << c.gain << " " << c.pan;
            EXPECT_NEAR(sr[i], -0.5f * c.right, 1e-6f) << c.gain << " " << c.pan;
        }
    }
}

TEST(Mixins, StereoGainSkipsTheBlockAtUnity)
{
    // A signalling NaN turns quiet when multiplied, even by 1: an untouched
    // block keeps its bits.
    const uint32_t signalling = 0x7fa00000u;
    float l[kBlock], r[kBlock];
    std::fill_n(l, kBlock, std::bit_cast<float>(signalling));
    std::fill_n(r, kBlock, std::bit_cast<float>(signalling));
    Mixer m;
    m.ProcessLinearGain(l, r, kBlock);
    // Compared as bits, because a NaN never equals itself as a float.
    EXPECT_EQ(std::bit_cast<uint32_t>(l[0]), signalling);
    EXPECT_EQ(std::bit_cast<uint32_t>(r[kBlock - 1]), signalling);
    // Not at unity, the same block is multiplied.
    m.SetPan(0.25f);
    // Removes the pan ramp, so the right side is multiplied by a plain 0.5 from its first sample.
    m.ResetLastPan();
    m.ProcessLinearGain(l, r, kBlock);
    EXPECT_NE(std::bit_cast<uint32_t>(r[0]), signalling);
}

TEST(Mixins, GainRampStartsFromTheLastValuesAndNeverMovesThem)
{
    Mixer m;
    const float g0 = m.GetGain();
    m.SetGain(0.0f);
    float mono[kBlock], l[kBlock], r[kBlock];
    std::fill_n(mono, kBlock, 1.0f);
    for (int pass = 0; pass < 2; ++pass) // without the resets the ramp repeats
    {
        // The ramp is linear in the gain setting, before the cube law. Sample i uses g0 * (1 - i /
        // 32), so the first sample still has the old gain and the last has g0 / 32: the target
        // itself is not reached within the block.
        m.ProcessLinearGain(l, r, mono, kBlock);
        EXPECT_NEAR(l[0], Amp(g0), 1e-6f);
        EXPECT_NEAR(r[kBlock - 1], Amp(g0 / kBlock), 1e-6f);
        for (int i = 1; i < kBlock; ++i) EXPECT_LT(l[i], l[i - 1]);
    }
    // A pan ramp in the stereo form, together with the gain's.
    m.SetPan(1.0f);
    float sl[kBlock], sr[kBlock];
    std::fill_n(sl, kBlock, 1.0f);
    std::fill_n(sr, kBlock, 1.0f);
    m.ProcessLinearGain(sl, sr, kBlock);
    EXPECT_NEAR(sl[0], Amp(g0), 1e-6f);
    // Pan and gain at sample 31 of the ramp: p = 0.5 + 0.5 * 31 / 32 = 0.984375, which leaves a
    // left factor of 0.03125. The right factor is capped at 1, so there the gain alone counts.
    const float p = 0.5f + 0.5f * (kBlock - 1) / kBlock, g = g0 / kBlock;
    EXPECT_NEAR(sl[kBlock - 1], (2.0f - 2.0f * p) * Amp(g), 1e-6f);
    EXPECT_NEAR(sr[kBlock - 1], Amp(g), 1e-6f);

    // After the resets the ramp has no distance left, so the whole block is at gain 0, first
    // sample included.
    m.ResetLastGain();
    m.ResetLastPan();
    m.ProcessLinearGain(l, r, mono, kBlock);
    EXPECT_EQ(l[0], 0.0f);
    EXPECT_EQ(r[kBlock - 1], 0.0f);
    // n = 0 writes nothing.
    l[0] = 7.0f;
    m.ProcessLinearGain(l, r, mono, 0);
    EXPECT_EQ(l[0], 7.0f);
}

TEST(Mixins, AuxSendRemembersItsSmoothingGain)
{
    Mixer m;
    float inL[kBlock], inR[kBlock], busL[kBlock], busR[kBlock], sL[kBlock], sR[kBlock];
    std::fill_n(inL, kBlock, 1.0f);
    std::fill_n(inR, kBlock, -1.0f);
    std::fill_n(busL, kBlock, 0.25f);
    std::fill_n(busR, kBlock, 0.25f);
    const float step = 1.0f / kBlock;
    m.ProcessAuxSend(1, inL, inR, busL, busR, sL, sR, 1.0f, kBlock, step);
    // The send adds to what the bus already holds, and the smoothing gain moves before it is used.
    // The first sample is therefore one step up from 0, unlike the strip's gain ramp, which starts
    // on the old value.
    EXPECT_NEAR(busL[0], 0.25f + step, 1e-6f);
    EXPECT_NEAR(busL[kBlock - 1], 1.25f, 1e-5f);
    EXPECT_NEAR(busR[kBlock - 1], -0.75f, 1e-5f);
    EXPECT_NEAR(m.GetAuxSendSmoothedGain(1), 1.0f, 1e-5f);
    EXPECT_EQ(m.GetAuxSendSmoothedGain(0), 0.0f);

    // Level 0: nothing reaches the bus and the gain stays where it was.
    std::fill_n(busL, kBlock, 0.0f);
    m.ProcessAuxSend(1, inL, inR, busL, busR, sL, sR, 0.0f, kBlock, step);
    EXPECT_EQ(busL[0], 0.0f);
    EXPECT_NEAR(m.GetAuxSendSmoothedGain(1), 1.0f, 1e-5f);
    // 0.5 ramps down from the remembered 1, not up from 0.
    m.ProcessAuxSend(1, inL, inR, busL, busR, sL, sR, 0.5f, kBlock, step);
    EXPECT_NEAR(busL[0], 1.0f - 0.5f * step, 1e-5f);
    EXPECT_NEAR(busL[kBlock - 1], 0.5f, 1e-5f);
    // At the target the constant path holds it.
    m.ProcessAuxSend(1, inL, inR, busL, busR, sL, sR, 0.5f, kBlock, step);
    // The bus was not cleared in between, so the second block adds a flat 0.5 to the ramp left
    // there: 0.984375 + 0.5 = 1.484375 at the start and 0.5 + 0.5 at the end.
    EXPECT_NEAR(busL[0], 1.0f - 0.5f * step + 0.5f, 1e-5f);
    EXPECT_NEAR(busL[kBlock - 1], 1.0f, 1e-5f);

    // Copies move the rows only; a reset clears the smoothing gains.
    Mixer other;
    other.CopyAuxSendsFrom(m);
    EXPECT_EQ(other.GetAuxSendSmoothedGain(1), 0.0f);
    m.ResetAuxSends();
    EXPECT_EQ(m.GetAuxSendSmoothedGain(1), 0.0f);
}

TEST(Mixins, ProcessingAllocatesAndLocksNothing)
{
    Mixer m;
    float a[kBlock] = {}, b[kBlock] = {}, c[kBlock] = {}, d[kBlock] = {}, e[kBlock] = {}, f[kBlock] = {};
    // Created after the object and the buffers, so their construction is outside the check while
    // the setters are inside it. The calls below cover both the ramping and the constant path of
    // the strip and of the send.
    TorvaTest::ScopedRealtimeCheck check("mixin processing");
    m.SetGain(0.2f);
    m.SetPan(0.9f);
    m.ProcessLinearGain(a, b, c, kBlock);
    m.ProcessLinearGain(a, b, kBlock);
    m.ResetLastGain();
    m.ResetLastPan();
    m.ProcessLinearGain(a, b, c, kBlock);
    m.ProcessLinearGain(a, b, kBlock);
    m.ProcessAuxSend(2, a, b, c, d, e, f, 0.7f, kBlock, 1.0f / kBlock);
    m.ProcessAuxSend(2, a, b, c, d, e, f, 0.7f, kBlock, 1.0f / kBlock);
}

TEST(Mixins, StoredFormThroughARealFile)
{
    Mixer a;
    // The values are binary fractions with short decimal forms, so they survive the trip through
    // text and can be compared exactly below.
    a.SetGain(0.25f);
    a.SetPan(0.75f);
    a.SetSoloStatus(true);
    a.SetAuxSend(2, 0.5f, Defines::ActualParameter);
    a.SetAuxSend(2, -0.25f, Defines::ModWheel);
    a.SetOutputLocation(AudioOutputs::kMaster);
    SerializationNode root("root", "", 1);
    SerializationNode* node = root.AddChildNode(SString("Pad"), SString("Pad0"), 1);
    a.SerializeMixState(*node, ISerializable::kSerializeStore);
    a.SerializeAuxSends(*node, ISerializable::kSerializeStore);
    a.SerializeOutputState(*node, ISerializable::kSerializeStore);
    root.RemoveDefaultAttributes(true);
    const std::string path = TestTools::TempPath("mix.xml");
    const std::string text = KitTest::XmlText(root, path);
    for (const char* expected : {"Gain=\"0.25\"", "Pan=\"0.75\"", "Solo=\"true\"", "AuxSend2=\"0.5\"",
                                 "AuxSend2_ModWheel=\"-0.25\"", "OutputLocation=\"Master\""})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    for (const char* dropped : {"Mute=", "AuxSend0=", "AuxSend2_Velocity="})
        EXPECT_EQ(text.find(dropped), std::string::npos) << dropped << "\n" << text;

    SerializationNode loaded("root", "", 1);
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path.c_str()), loaded));
    Mixer b;
    // Not part of the stored form. The restore brings solo back and leaves this as it was, which
    // together give the 2 expected below.
    b.SetEffectivelyMutedStatus(true);
    SerializationNode& pad = *KitTest::Child(loaded, "Pad0");
    b.SerializeMixState(pad, ISerializable::kSerializeRestore);
    b.SerializeAuxSends(pad, ISerializable::kSerializeRestore);
    b.SerializeOutputState(pad, ISerializable::kSerializeRestore);
    EXPECT_EQ(b.GetGain(), 0.25f);
    EXPECT_EQ(b.GetPan(), 0.75f);
    EXPECT_TRUE(b.IsSoloed());
    EXPECT_EQ(b.GetEffectiveMuteStatus(), 2);
    EXPECT_EQ(b.GetAuxSend(2, Defines::ModWheel), -0.25f);
    EXPECT_EQ(b.GetOutputLocation(), AudioOutputs::kMaster);
}

// The audio thread sets the strip while editor timers read it.
TEST(Mixins, EditorReadsWhileTheAudioThreadSets)
{
    Mixer m;
    std::atomic<bool> done{false};
    std::thread audio([&] {
        float l[kBlock] = {}, r[kBlock] = {};
        // The last values are reset after the processing, so a block ramps from the previous
        // pass's gain and pan to the new ones while the other thread reads.
        for (int i = 0; i < 20000; ++i)
        {
            m.SetGain(static_cast<float>(i % 10) / 10.0f);
            m.SetPan(static_cast<float>(i % 7) / 7.0f);
            m.ProcessLinearGain(l, r, kBlock);
            m.ResetLastGain();
            m.ResetLastPan();
            m.InvertMuteStatus();
            m.SetAuxSend(static_cast<unsigned>(i % 4), 0.1f, Defines::Slot2);
        }
        done = true;
    });
    // Each term is zero or positive, so the final check holds for any interleaving, even if the
    // loop never runs. Summing keeps the reads in use.
    float seen = 0.0f;
    while (!done)
        seen += m.GetGain() + m.GetPan() + (m.IsMuted() ? 1.0f : 0.0f) + m.GetAuxSend(1, Defines::Slot2) +
                static_cast<float>(m.GetAuxSendModulationBitField(3));
    audio.join();
    EXPECT_GE(seen, 0.0f);
}
