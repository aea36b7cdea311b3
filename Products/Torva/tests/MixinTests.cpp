#include "AudioOutputObject.h"
#include "AuxSendingObject.h"
#include "EffectChainUser.h"
#include "MixableObject.h"
#include "SerializationNode.h"

#include <gtest/gtest.h>

using VFoundation::ISerializable;
using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {
class Mixer : public MixableObject, public AudioOutputObject, public AuxSendingObject, public EffectChainUser
{
public:
    Mixer() : EffectChainUser(nullptr) {}
};
} // namespace

TEST(Mixins, OutputLocationFollowsTheRootsRestoreRule)
{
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
        SerializationNode* engine = root.AddChildNode(SString("Engine"), SString("Engine0"), 1);
        SerializationNode* pad = engine->AddChildNode(SString("Pad"), SString("Pad0"), 1);
        if (c.stored) pad->SetAttribute(SString("OutputLocation"), c.stored);
        Mixer mixer;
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
    a.SetEffectivelyMutedStatus(true);
    EXPECT_TRUE(a.IsEffectivelyMuted());
    b.CopyMixFrom(a);
    EXPECT_TRUE(b.IsEffectivelyMuted());
    b.SetSoloStatus(true);
    EXPECT_EQ(b.GetEffectiveMuteStatus(), 2);
    a.SetAuxSend(0, 0.5f, Defines::ActualParameter);
    EXPECT_EQ(a.GetAuxSendModulationBitField(0), 0u);
    a.SetAuxSend(3, -2.0f, Defines::Transport);
    a.SetAuxSend(4, 1.0f, Defines::ActualParameter);
    EXPECT_EQ(a.GetAuxSendModulationBitField(3), 1u << 28);
    a.GetEffectChain().SetActive(false);

    SerializationNode node("Pad", "Pad0", 1);
    a.SerializeMixState(node, ISerializable::kSerializeStore);
    a.SerializeAuxSends(node, ISerializable::kSerializeStore);
    a.SerializeEffectChain(node, ISerializable::kSerializeStore);
    node.RemoveDefaultAttributes(true);
    EXPECT_EQ(node.GetAttributeAsString(SString("AuxSend0")).StdString(), "0.5");
    EXPECT_EQ(node.GetAttributeAsString(SString("AuxSend3_Transport")).StdString(), "-1");
    EXPECT_FALSE(node.HasAttributeNamed(SString("AuxSend1")));
    EXPECT_EQ(node.GetAttributeAsString(SString("Gain")).StdString(), "0");
    EXPECT_FALSE(node.HasAttributeNamed(SString("Mute")));

    Mixer c;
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
