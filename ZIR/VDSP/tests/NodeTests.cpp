// A node with its port collection and voices: declared, set up for a stream
// record, processed block by block, copied, stored and restored; and the
// catalogue that builds the nodes of an effect type.

#include "DSPTestSupport.h"
#include "SerializationNode.h"
#include "VDSPNodeCatalogue.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace VDSP;
using TorvaTest::TestStream;
using TorvaTest::VTestGain;
using TorvaTest::VTestOnePole;
using VFoundation::MakeRef;
using VFoundation::SerializationNode;

namespace TorvaTest {

// A node that states its ports by descriptors.
class VTestDescribed : public VDSPNodeTmpl<VTestDescribed>
{
public:
    // Each descriptor splits at its colons. In "Rate::2:1::8:ConvertInt" the test below reads back
    // the name Rate, the value 2 and the maximum 8; in the second text 50% becomes the value 0.5.
    // A null entry ends each list.
    V_DECLARE_CLASS(VTestDescribed)
    explicit VTestDescribed(VClass* cls = nullptr) : VDSPNodeTmpl<VTestDescribed>(cls) {}
    void GetPortDescriptors(const char* const*& ci, const char* const*& co, const char* const*& ai,
                            const char* const*& ao) override
    {
        static const char* const controls[] = {"Rate::2:1::8:ConvertInt", ":Depth:50%:0%:100%:ConvertPercentage", nullptr};
        static const char* const outs[] = {"Env", nullptr};
        static const char* const ins[] = {"In", nullptr};
        ci = controls;
        co = outs;
        ai = ins;
        // A null list in place of an empty one is allowed and gives a node with no audio outputs.
        ao = nullptr;
    }
    // The pointer leads into m_descriptor, so it holds only until a test assigns another text to
    // that member.
    const char* GetDescriptorString() const override { return m_descriptor.c_str(); }
    int Flags() const override { return m_flags; }

    class Voice : public VDSPVoiceTmpl<VTestDescribed>
    {
    public:
        void ProcessBuffer(SongInfo*) override { ++blocks; }
        int blocks{};
    };

    std::string m_descriptor = "Vendor/Group/A-Described";
    // Bit 1 allows mono and bit 2 allows poly, as the SetPoly checks further down show. The value
    // 3 allows both.
    int m_flags = 3;
};

V_IMPLEMENT_CLASS(VTestDescribed, VDSPNode)

} // namespace TorvaTest

using TorvaTest::VTestDescribed;

namespace {

// Ports must exist before the stream set-up, because the voices made there take pointers to the
// ports' values. The node keeps the address of stream.info, so the caller's stream has to outlive
// the node's use of it.
VObjectRef<VTestOnePole> PreparedOnePole(TestStream& stream)
{
    auto node = MakeRef<VTestOnePole>();
    node->InitializePorts();
    node->InitializeSongInfo(&stream.info, VDSPNode::kNodeMono);
    return node;
}

} // namespace

TEST(Node, DeclaredWithNoPortsThenPortsFromItsClass)
{
    auto node = MakeRef<VTestGain>();
    EXPECT_STREQ(node->ClassName(), "VTestGain");
    EXPECT_EQ(node->GetDisplayName(), "VTestGain");
    // A name that matches no port gives an id with type -1. That is every name until
    // InitializePorts has run.
    EXPECT_EQ(node->GetPortIDFromName("Gain").type, -1);
    EXPECT_EQ(node->GetVoiceCount(), 0);
    EXPECT_TRUE(node->IsKindOfClass(VDSPNode::TheClass()));

    // CreateVoice hands the voice to the caller and does not enter it in the node's own set: the
    // index 3 is kept as passed, and the voice count stays 0. Hence the unique_ptr.
    std::unique_ptr<VDSPNode::VDSPVoice> voice(node->CreateVoice(3));
    auto* typed = static_cast<VTestGain::Voice*>(voice.get());
    EXPECT_EQ(typed->GetNode(), node.get());
    EXPECT_EQ(typed->GetVoiceIndex(), 3);
    EXPECT_EQ(typed->m_antiDenormal, 1e-8f);
    EXPECT_EQ(typed->blocks, 0);
    EXPECT_EQ(node->GetVoiceCount(), 0);

    node->InitializePorts();
    EXPECT_EQ(node->GetPortIDFromName("Gain").type, kPortControlIn);
    EXPECT_EQ(node->GetPortIDFromName("OutR").index, 1);
    // An index past the last port of its kind gives null, so a caller has to test the result
    // before using it.
    EXPECT_EQ(node->GetPortFromPortID(VDSPPortID(kPortAudioIn, 2)), nullptr);
    EXPECT_EQ(node->GetNameFromPortID(VDSPPortID(kPortAudioOut, 0)), "OutL");
    node->SetDisplayNameFromDescriptorString();
    EXPECT_EQ(node->GetDisplayName(), "A-TestGain");
}

TEST(Node, DescriptorsBuildDefaultPorts)
{
    auto node = MakeRef<VTestDescribed>();
    node->InitializePorts();
    ASSERT_EQ(node->GetControlInCount(), 2);
    VDSPPortControlIn* rate = node->GetControlIn(0);
    EXPECT_STREQ(rate->Name(), "Rate");
    EXPECT_EQ(rate->GetValue(), 2.0f);
    EXPECT_EQ(rate->GetMax(), 8.0f);
    // Compared by address: the converter named in the descriptor resolves to the one shared
    // instance, not to a new object for each port.
    EXPECT_EQ(rate->GetConvert(), VDSPPortArray::sc_int.get());
    EXPECT_FLOAT_EQ(node->GetControlIn(1)->GetValue(), 0.5f);
    EXPECT_EQ(node->GetControlOutCount(), 1);
    EXPECT_EQ(node->GetAudioInCount(), 1);
    EXPECT_EQ(node->GetAudioOutCount(), 0);

    // The display name is the part after the last slash, and a text without a slash is taken
    // whole.
    node->m_descriptor = "NoSlash";
    node->SetDisplayNameFromDescriptorString();
    EXPECT_EQ(node->GetDisplayName(), "NoSlash");
    node->m_descriptor = "";
    node->SetDisplayNameFromDescriptorString();
    EXPECT_EQ(node->GetDisplayName(), "");
}

TEST(Node, StreamSetUpBindsVoicesToPortsAndBuffers)
{
    TestStream stream(64);
    auto node = PreparedOnePole(stream);
    ASSERT_EQ(node->GetVoiceCount(), 1);
    auto* voice = static_cast<VTestOnePole::Voice*>(node->GetVoice(0));
    // The voice reads the port's value through this pointer, so a change to the port needs no
    // copying into a mono voice.
    EXPECT_EQ(voice->GetControlInPtr(0), node->GetControlIn(0)->GetValuePtr());
    // An unconnected input stays null, whereas an unconnected output gets a zeroed buffer to write
    // to. Index 63 is the last frame of the 64.
    EXPECT_EQ(voice->GetAudioInPtr(0), nullptr);
    ASSERT_NE(voice->GetAudioOutPtr(0), nullptr);
    EXPECT_EQ(voice->GetAudioOutPtr(0)[63], 0.0f);
    EXPECT_EQ(voice->invRate, 1.0f / 48000);
    EXPECT_EQ(voice->resets, 1);
    EXPECT_FALSE(node->IsPoly());

    // A mark left in the output buffer shows that a second set-up with the same record clears the
    // buffers and resets the voice, although it keeps the voice object.
    voice->GetAudioOutPtr(0)[5] = 9;
    node->InitializeSongInfo(&stream.info, VDSPNode::kNodeMono);
    EXPECT_EQ(node->GetVoice(0), voice) << "the same record keeps the voices";
    EXPECT_EQ(voice->GetAudioOutPtr(0)[5], 0.0f);
    EXPECT_EQ(voice->resets, 2);

    // Another record with four voices. The voice pointer from above is not used from here on,
    // since this set-up may replace the object behind it.
    TestStream poly(32, 44100, 4);
    node->InitializeSongInfo(&poly.info, VDSPNode::kNodePoly);
    EXPECT_EQ(node->GetVoiceCount(), 4);
    EXPECT_TRUE(node->GetControlIn(0)->IsPoly());
    node->SetPoly(false);
    EXPECT_EQ(node->GetVoiceCount(), 1);
    // Asking again for the mode already in force leaves the single voice in place.
    node->SetPoly(false);
    EXPECT_EQ(node->GetVoiceCount(), 1);

    auto monoOnly = MakeRef<VTestDescribed>();
    monoOnly->InitializePorts();
    monoOnly->m_flags = 1;
    monoOnly->InitializeSongInfo(&poly.info, VDSPNode::kNodeMono);
    // The flags win over the request: with 1 a call for poly leaves the node mono, and with 2 a
    // call for mono turns it poly.
    monoOnly->SetPoly(true);
    EXPECT_FALSE(monoOnly->IsPoly());
    monoOnly->m_flags = 2;
    monoOnly->SetPoly(false);
    EXPECT_TRUE(monoOnly->IsPoly());
}

TEST(Node, ProcessesBlockByBlockThroughItsVoices)
{
    TestStream stream(16);
    auto node = PreparedOnePole(stream);
    // A constant 1 makes the filter climb steadily from 0 towards 1. The output starts at -1, a
    // value the filter cannot give here, so a frame left unwritten fails the check on out[0].
    std::vector<float> in(16, 1.0f), out(16, -1.0f);
    VDSPNode::VDSPVoice* voice = node->GetVoice(0);
    // The voice now works on the test's own vectors, which must stay alive and unresized until the
    // last ProcessBuffer call.
    voice->SetAudioIn(0, in.data());
    voice->SetAudioOut(0, out.data());
    // VoiceInfo carries a list of voice indexes and its length; here that is voice 0 alone.
    const int indices[1] = {0};
    node->ProcessBuffer(&stream.info, VoiceInfo{indices, 1});
    EXPECT_GT(out[0], 0.0f);
    EXPECT_GT(out[15], out[0]);
    EXPECT_LT(out[15], 1.0f);
    const float first = out[15];
    node->GetControlIn(0)->SetValue01(1.0f); // a higher cutoff takes effect at the next block
    node->ProcessBuffer(&stream.info, VoiceInfo{indices, 1});
    EXPECT_NEAR(out[15], 1.0f, 1e-4f);
    // The control output holds the last sample of the block.
    EXPECT_EQ(*voice->GetControlOutPtr(0), out[15]);
    // The filter state carries over from block to block, so the first frame of the second block
    // already lies above the last frame of the first.
    EXPECT_GT(out[0], first);
    node->Reset();
    EXPECT_EQ(static_cast<VTestOnePole::Voice*>(voice)->state, 0.0f);
}

TEST(Node, CopiesPortsNamesAndVoices)
{
    // Copied before any stream set-up, a node passes on its ports and names but has no voices to
    // pass on.
    auto bare = MakeRef<VTestOnePole>();
    bare->InitializePorts();
    bare->tag = 7;
    bare->SetDisplayIdentifier(VString("slot 3"));
    auto bareCopy = VFoundation::VObjectRefCast<VTestOnePole>(bare->Copy());
    ASSERT_TRUE(bareCopy);
    EXPECT_EQ(bareCopy->GetVoiceCount(), 0);
    EXPECT_EQ(bareCopy->tag, 7);
    EXPECT_EQ(bareCopy->GetDisplayIdentifier(), "slot 3");
    EXPECT_EQ(bareCopy->GetControlIn(0)->GetValue(), bare->GetControlIn(0)->GetValue());
    // The copy owns ports of its own, and their parent is the copy. Shared ports would let a
    // change in one node move the other.
    EXPECT_NE(bareCopy->GetControlIn(0), bare->GetControlIn(0));
    EXPECT_EQ(bareCopy->GetControlIn(0)->GetParent(), bareCopy.get());

    TestStream stream(32);
    auto prepared = PreparedOnePole(stream);
    prepared->GetControlIn(0)->SetValue01(0.25f);
    auto copy = VFoundation::VObjectRefCast<VTestOnePole>(prepared->Copy());
    ASSERT_EQ(copy->GetVoiceCount(), 1);
    auto* voice = static_cast<VTestOnePole::Voice*>(copy->GetVoice(0));
    EXPECT_EQ(voice->GetNode(), copy.get());
    // The copied voice has to be bound again to the copy's ports. A pointer carried over as it was
    // would still read the original's value.
    EXPECT_EQ(voice->GetControlInPtr(0), copy->GetControlIn(0)->GetValuePtr());
    EXPECT_FLOAT_EQ(copy->GetControlIn(0)->GetValue01(), 0.25f);
    // The stream record is shared by address, not duplicated, so it must outlive both nodes.
    EXPECT_EQ(copy->GetSongInfo(), &stream.info);
}

TEST(Node, StoresAndRestoresThroughAnXMLFile)
{
    TestStream stream(32);
    auto node = PreparedOnePole(stream);
    // The port holds log2(hertz) - 1, so 2500 Hz is about 10.29. The stored text for it is "2.50
    // kHz", which loses nothing at two decimals.
    node->GetControlIn(0)->SetValue(std::log2(2500.0f) - 1);
    node->SetDisplayName(VString("Warm"));
    // The largest 32-bit int stands for no id.
    node->SetNodeID(2147483647);

    SerializationNode root;
    root.AddChildNode("filter", node.get());
    SerializationNode* child = root.GetChildAtIndex(0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetClassName(), "VTestOnePole");
    EXPECT_EQ(child->GetStringAttribute("poly"), "false");
    const std::string path = std::string(std::getenv("TMPDIR")) + "/node.xml";
    root.RemoveDefaultAttributes(true);
    ASSERT_TRUE(VFoundation::VXMLFile::Save(path.c_str(), root));

    SerializationNode loaded;
    ASSERT_TRUE(VFoundation::VXMLFile::Load(path.c_str(), loaded));
    // The lookup needs both the class name and the instance name given to AddChildNode above.
    SerializationNode* stored = loaded.GetChildWithClassAndInstanceName("VTestOnePole", "filter");
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->HasAttributeNamed("ID")) << "the none id is left out";

    // The object is made from its class name alone, as a loader would do it. InitializePorts is
    // not called, yet the node has its control input after the restore.
    auto restored = VFoundation::VObjectRefCast<VTestOnePole>(
        VFoundation::VClass::ClassForClassName("VTestOnePole")->NewInstance());
    ASSERT_TRUE(restored);
    restored->SetNodeID(5);
    restored->Serialize(*stored, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(restored->GetControlInCount(), 1);
    // Restoring only keeps the text. UpdateValuesFromStrings turns it into a number and then drops
    // it, so the value may not be relied on between the two calls.
    EXPECT_STREQ(restored->GetControlIn(0)->GetValStr(), "2.50 kHz");
    restored->UpdateValuesFromStrings();
    EXPECT_EQ(restored->GetControlIn(0)->GetValStr(), nullptr);
    EXPECT_NEAR(restored->GetControlIn(0)->GetValue(), node->GetControlIn(0)->GetValue(), 1e-5f);
    EXPECT_NEAR(restored->GetControlIn(0)->GetMax(), node->GetControlIn(0)->GetMax(), 1e-5f);
    EXPECT_EQ(restored->GetDisplayName(), "Warm");
    EXPECT_EQ(restored->GetNodeID(), 5) << "the id is not read back";
    EXPECT_FALSE(restored->IsPoly());

    // A tree whose names match nothing changes nothing.
    SerializationNode foreign("VTestOnePole", "x");
    SerializationNode* inputs = foreign.AddChildNode("VObjectArray_VDSPPortControlIn", "control_in");
    SerializationNode* port = inputs->AddChildNode("VDSPPortControlIn", "");
    port->SetAttribute("name", "Resonance");
    port->SetAttribute("uval", "3");
    const float before = restored->GetControlIn(0)->GetValue();
    restored->Serialize(foreign, VFoundation::ISerializable::kSerializeRestore);
    // Run again so that a text left behind by the foreign tree would show up as a changed value.
    restored->UpdateValuesFromStrings();
    EXPECT_EQ(restored->GetControlIn(0)->GetValue(), before);
    EXPECT_EQ(restored->GetControlInCount(), 1) << "a node with ports keeps one set";
}

TEST(NodeCatalogue, BuildsTheNodesOfAnEffectType)
{
    ASSERT_TRUE(VDSPNodeCatalogue::Register<VTestGain>(901));
    ASSERT_TRUE(VDSPNodeCatalogue::Register<VTestOnePole>(902, 2));
    // VString is not a node class, so the catalogue refuses it and reports false.
    EXPECT_FALSE(VDSPNodeCatalogue::Register(903, VString::TheClass(), 1));

    VObjectRef<VDSPNode> first, second;
    ASSERT_TRUE(VDSPNodeCatalogue::CreateNodes(901, first, second));
    EXPECT_STREQ(first->ClassName(), "VTestGain");
    EXPECT_FALSE(second);
    EXPECT_EQ(first->GetControlInCount(), 1) << "ports are initialised";

    // The references still hold the node from type 901. CreateNodes replaces what they hold, and a
    // count of 2 yields two separate objects.
    ASSERT_TRUE(VDSPNodeCatalogue::CreateNodes(902, first, second));
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(second->GetAudioInCount(), 1);

    // Type 0 succeeds with no nodes, while an unknown type fails. Both leave the first reference
    // empty, so only the return value tells them apart.
    EXPECT_TRUE(VDSPNodeCatalogue::CreateNodes(0, first, second));
    EXPECT_FALSE(first);
    EXPECT_FALSE(VDSPNodeCatalogue::CreateNodes(999, first, second));
    EXPECT_FALSE(first);
    // Casting an empty reference gives an empty reference.
    EXPECT_FALSE(VFoundation::VObjectRefCast<VDSPNode>(VObjectRef<VTestGain>()));
}
