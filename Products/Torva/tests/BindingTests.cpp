/*
 * Checks what a binding stores, restores, copies, compares and computes, going only through its
 * public calls. The storage tests build a SerializationNode tree, two of them taking it through an
 * XML file on disk, and compare the stored text as well as the object restored from it. The later
 * tests call the type names, the stuffers and getters, and the smoother directly. The fixture
 * renames the flip-flop type before each test, and the expected text "Flip Flop" depends on that.
 * Tables of cases make their objects anew for each row, so a row can be added without disturbing
 * the others.
 */
#include "Binding.h"

#include "BindingTestSupport.h"
#include "MessageType.h"
#include "SerializationNode.h"
#include "ToolRunner.h"
#include "VValue.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

using TorvaTest::MakeBinding;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;
using VMessaging::Message;
using VMessaging::TMessage;

namespace {

using BindingTests = TorvaTest::BindingTest;

// Flattens the attributes into a map so that one comparison covers both directions: an attribute
// that should have been dropped fails the test just as a missing one does.
std::map<std::string, std::string> Attributes(const SerializationNode& node)
{
    std::map<std::string, std::string> out;
    for (const auto& [name, value] : node.GetAttributes()) out[name.CString()] = value.first.CString();
    return out;
}

// The text "<missing>" keeps a child that is not there apart from a child holding an empty text,
// which is what a binding without a stuffer is expected to store.
std::string ChildText(const SerializationNode& node, const char* instance, const char* attribute = "string")
{
    const SerializationNode* child = node.GetChildWithInstanceName(SString(instance));
    return child ? child->GetAttributeAsString(SString(attribute)).CString() : "<missing>";
}

// Stores the binding as the child "B" of a tree, saves it to a real file and
// loads the file back.
SerializationNode SaveAndLoad(Binding& binding, const char* file)
{
    SerializationNode root;
    root.AddChildNode(SString("B"), binding);
    // Both callers compare against attribute lists without defaults, so this has to be set before
    // the save.
    root.RemoveDefaultAttributes(true);
    const SString path(TestTools::TempPath(file).c_str());
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void. After a failed save or load the callers stop at their own null check on the child "B".
    EXPECT_TRUE(VFoundation::VXMLFile::Save(path, root));
    SerializationNode loaded;
    EXPECT_TRUE(VFoundation::VXMLFile::Load(path, loaded));
    return loaded;
}

} // namespace

TEST_F(BindingTests, AnEmptyBindingStoresItsNamesAndDropsItsDefaults)
{
    Binding empty;
    SerializationNode loaded = SaveAndLoad(empty, "empty.xml");
    const SerializationNode* node = loaded.GetChildWithInstanceName(SString("B"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetClassName(), "Binding");
    // Min and Max are written even at their usual 0 and 1; the other attributes are left out while
    // they hold their defaults.
    const std::map<std::string, std::string> expected = {{"Min", "0"}, {"Max", "1"}};
    EXPECT_EQ(Attributes(*node), expected) << "MIDI, the indices and the four flags are defaults";
    EXPECT_EQ(ChildText(*node, "Path"), "None");
    EXPECT_EQ(ChildText(*node, "Name"), "Unbound");
    EXPECT_EQ(ChildText(*node, "Type"), "Continuous");
    EXPECT_EQ(ChildText(*node, "MessageStuffer"), "");
    EXPECT_EQ(ChildText(*node, "MessagePopper"), "");
    const SerializationNode* prototype = node->GetChildWithInstanceName(SString("MessagePrototype"));
    ASSERT_NE(prototype, nullptr);
    // The class name gives the shape of the message: TMessage_I6_V3 is TMessage<6,3>, with six
    // indices and three values.
    EXPECT_EQ(prototype->GetClassName(), "TMessage_I6_V3");
}

// Moves the attributes away from their defaults, apart from the minor index. That one is therefore
// absent from the stored list and must come back as -1.
TEST_F(BindingTests, StoresToAFileAndRestoresEqual)
{
    VObjectRef<Binding> binding =
        MakeBinding("Engine 1 | Pad 3 | Layer 1 | Effect 2", "Cutoff", MessageType::e_setFXParameter, {0, 2, 0, 1},
                    Binding::kFlipFlop, true);
    binding->GetMessagePrototype()->SetMessageValue(0, VFoundation::VValue(3));
    binding->SetStuffer(&Binding::StuffToValue2);
    binding->SetGetter(&Binding::GetValueFromValue2);
    // The range runs backwards, from 0.8 down to 0.1, and has to survive as it stands, neither
    // swapped nor clamped.
    binding->SetMin(0.8f);
    binding->SetMax(0.1f);
    binding->SetMIDI(false);
    binding->SetMajorIndex(12);
    binding->SetTargetMode(true);
    binding->SetEnterTargetMode(false);
    binding->SetEditorOnly(true);
    binding->SetNeedsIterp(false);
    SerializationNode loaded = SaveAndLoad(*binding, "full.xml");
    SerializationNode* node = loaded.GetChildWithInstanceName(SString("B"));
    ASSERT_NE(node, nullptr);
    // The numbers are the float values written with the digits of a double: 0.8f is really
    // 0.800000011920929, which reads back as exactly the same float.
    const std::map<std::string, std::string> expected = {
        {"Min", "0.800000011920929"}, {"Max", "0.1000000014901161"}, {"MIDI", "false"},
        {"MajorIndex", "12"},         {"TargetMode", "true"},        {"EnterTargetMode", "false"},
        {"EditorOnly", "true"},       {"NeedsIterp", "false"}};
    EXPECT_EQ(Attributes(*node), expected);
    EXPECT_EQ(ChildText(*node, "Type"), "Flip Flop");
    EXPECT_EQ(ChildText(*node, "MessageStuffer"), "Binding::StuffToValue2");
    EXPECT_EQ(ChildText(*node, "MessagePopper"), "Binding::GetValueFromValue2");

    // A new binding starts out continuous and with a TMessage<6,3>, so the flip-flop law and the
    // TMessage<4,4> checked below can only come from the node.
    Binding back;
    EXPECT_TRUE(back.Restore(*node));
    // Equality looks at neither the range, the law, the flags nor the message values, so this line
    // alone proves little and those are checked one by one below.
    EXPECT_TRUE(back == *binding);
    // The extra parentheses keep the comma of the template arguments from splitting the macro's
    // argument.
    EXPECT_EQ(back.GetMessagePrototype()->Class(), (TMessage<4, 4>::TheClass()));
    EXPECT_EQ(back.GetMessagePrototype()->GetMessageValue(0).ValueAsInt(), 3);
    EXPECT_EQ(back.GetBindingType(), Binding::kFlipFlop);
    EXPECT_EQ(back.GetStuffer(), &Binding::StuffToValue2);
    EXPECT_EQ(back.GetGetter(), &Binding::GetValueFromValue2);
    EXPECT_FLOAT_EQ(back.GetMin(), 0.8f);
    EXPECT_FLOAT_EQ(back.GetMax(), 0.1f);
    EXPECT_FALSE(back.IsMIDI());
    EXPECT_EQ(back.GetMajorIndex(), 12);
    EXPECT_EQ(back.GetMinorIndex(), -1);
    EXPECT_TRUE(back.IsTargetMode());
    EXPECT_FALSE(back.IsEnterTargetMode());
    EXPECT_TRUE(back.IsEditorOnly());
    EXPECT_FALSE(back.GetNeedsIterp());
}

// Restores a sparse node into a binding that already has settings. What is absent follows no
// single rule: some properties stay, others go back to a default, and none of it makes Restore
// return false.
TEST_F(BindingTests, RestoreKeepsWhatAFileDoesNotName)
{
    VObjectRef<Binding> binding = MakeBinding("P", "N", MessageType::e_setEngineParameter, {1});
    // These three values differ from the defaults 0, -1 and false, so the checks can tell a value
    // that was kept from one that was reset.
    binding->SetMin(0.25f);
    binding->SetMajorIndex(4);
    binding->SetTargetMode(true);
    SerializationNode node("Binding", "B");
    VFoundation::VString unknown("Binding::Nothing"), type("Latching");
    node.SerializeChild(SString("MessageStuffer"), unknown, VFoundation::ISerializable::kSerializeStore);
    // A known type next to the unknown stuffer name shows that the unknown name does not stop the
    // rest from being read.
    node.SerializeChild(SString("Type"), type, VFoundation::ISerializable::kSerializeStore);
    EXPECT_TRUE(binding->Restore(node));
    EXPECT_FLOAT_EQ(binding->GetMin(), 0.25f) << "a missing Min stays";
    EXPECT_EQ(binding->GetMajorIndex(), -1) << "a missing index becomes -1";
    EXPECT_FALSE(binding->IsTargetMode()) << "a missing flag takes its default";
    EXPECT_EQ(binding->GetStuffer(), &Binding::StuffToValue0) << "an unknown name keeps the function";
    EXPECT_EQ(binding->GetBindingType(), Binding::kLatching);
    EXPECT_EQ(binding->GetMessagePrototype()->GetMessageType(), 0u) << "no prototype child: a fresh message";
}

// A prototype read from a node has to pass on three counts: its class, the kind of its value and
// its message type. Failing one of them makes Restore return false and leaves a fresh message in
// place, while the other properties are still taken over.
TEST_F(BindingTests, RefusesPrototypesThatAFileMustNotMake)
{
    struct Case
    {
        const char* className;
        const char* typeName;
        const char* valueType;
        // Both the expected result of Restore and the switch between the two sets of checks at the
        // end of the loop.
        bool accepted;
    };
    // Three accepted rows come first. Then two rows name a class that is no message, three give a
    // value kind that is not a plain number or flag, and the last seven name message types a
    // stored binding may not carry.
    const Case cases[] = {
        {"TMessage_I6_V3", "e_setEngineParameter", "float", true},
        {"TMessage_I4_V4", "e_setFXParameter", "int", true},
        {"NoSuchMessage", "e_setEngineParameter", "bool", true}, // not registered: a TMessage<6,3>
        {"Binding", "e_setEngineParameter", "float", false},
        {"VString", "e_setEngineParameter", "float", false},
        {"TMessage_I6_V3", "e_setEngineParameter", "object", false},
        {"TMessage_I6_V3", "e_setEngineParameter", "string", false},
        {"TMessage_I6_V3", "e_setEngineParameter", "pvoid", false},
        {"TMessage_I6_V3", "e_lockSynthThread", "float", false},
        {"TMessage_I6_V3", "e_unlockSynthThread", "float", false},
        {"TMessage_I6_V3", "e_setEffect", "float", false},
        {"TMessage_I4_V4", "e_setAllFXParameters", "float", false},
        {"TMessage_I6_V3", "e_loadKit", "float", false},
        {"TMessage_I6_V3", "e_formatDisk", "float", false},
        {"TMessage_I6_V3", "e_totalNumberOfMessageTypes", "float", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.className) + " " + c.typeName + " " + c.valueType);
        SerializationNode node("Binding", "B");
        node.SetAttribute(SString("Min"), 0.3f);
        SerializationNode* prototype = node.AddChildNode(SString(c.className), SString("MessagePrototype"));
        VFoundation::VString type(c.typeName);
        prototype->SerializeChild(SString("Type"), type, VFoundation::ISerializable::kSerializeStore);
        // A fresh message has -1 here, so index 0 shows whether the stored prototype was used (4)
        // or thrown away (-1).
        prototype->SetAttribute(SString("Index0"), 4);
        SerializationNode* value = prototype->AddChildNode(SString("VValue"), SString("MessageValue0"));
        value->SetAttribute(SString("type"), c.valueType);
        value->SetAttribute(SString("value"), "1");
        // An object payload of a class that exists: refusing must not build it.
        value->AddChildNode(SString("Binding"), SString("value"));
        // Read after the node tree is complete and just before the local binding is made. The
        // count must then rise by exactly one, and any further rise means that the payload was
        // built as an object.
        const int32_t bindingsBefore = Binding::TheClass()->CreatedCount();

        Binding binding;
        EXPECT_EQ(binding.Restore(node), c.accepted);
        EXPECT_EQ(Binding::TheClass()->CreatedCount(), bindingsBefore + 1) << "only the binding itself";
        EXPECT_FLOAT_EQ(binding.GetMin(), 0.3f) << "the rest of the binding restores either way";
        Message* restored = binding.GetMessagePrototype();
        // A refusal must not leave the binding without a message.
        ASSERT_NE(restored, nullptr);
        if (c.accepted)
        {
            EXPECT_STREQ(Message::ConvertMessageTypeToString(restored->GetMessageType()).CString(), c.typeName);
            EXPECT_EQ(restored->GetMessageIndex(0), 4);
            // The node also has a child of class Binding under "value", but the declared type
            // decides, so the value must not turn into an object.
            EXPECT_NE(restored->GetMessageValue(0).GetValueType(), VFoundation::SValue::kValueObject);
        }
        else
        {
            // The replacement is the standard TMessage<6,3>, also for the refused row that asked
            // for a TMessage_I4_V4.
            EXPECT_EQ(restored->Class(), (TMessage<6, 3>::TheClass()));
            EXPECT_EQ(restored->GetMessageType(), 0u);
            EXPECT_EQ(restored->GetMessageIndex(0), -1);
        }
    }
}

TEST_F(BindingTests, ARangeThatIsNoNumberTakesItsDefault)
{
    // "1e999" is too large even for a double. "-4e38" fits a double but not a float, whose limit
    // is about 3.4e38, so the range has to be judged as a float.
    for (const char* text : {"nan", "inf", "-inf", "1e999", "-4e38"})
    {
        SCOPED_TRACE(text);
        SerializationNode node("Binding", "B");
        node.SetAttribute(SString("Min"), text);
        node.SetAttribute(SString("Max"), text);
        Binding binding;
        // Starting from 0.4 and 0.6 sets this apart from a missing attribute, which would leave
        // the old value: a text that is present but unusable gives 0 and 1.
        binding.SetMin(0.4f);
        binding.SetMax(0.6f);
        EXPECT_TRUE(binding.Restore(node));
        EXPECT_EQ(binding.GetMin(), 0.0f);
        EXPECT_EQ(binding.GetMax(), 1.0f);
    }
}

// The unknown type has no name of its own, so it is stored as an empty text, and an empty text
// must lead back to it. A new binding is continuous, so the last check shows that the restore
// really changed the type.
TEST_F(BindingTests, AnUnknownTypeStoresAnEmptyNameAndRestoresAsUnknownAgain)
{
    Binding binding;
    binding.SetBindingType(Binding::kNoBindingType);
    SerializationNode node("Binding", "B");
    binding.Serialize(node, VFoundation::ISerializable::kSerializeStore);
    EXPECT_EQ(ChildText(node, "Type"), "");
    Binding back;
    back.Restore(node);
    EXPECT_EQ(back.GetBindingType(), Binding::kNoBindingType);
}

// Relies on the rename made by the fixture: "Flip Flop" is found and the former "FlipFlop" no
// longer is. Case and a leading space count as differences.
TEST_F(BindingTests, TypeNamesMatchExactlyWithFlipFlopRenamed)
{
    struct Case
    {
        const char* name;
        Binding::BindingType type;
    };
    const Case cases[] = {
        {"Continuous", Binding::kContinuous}, {"Momentary", Binding::kMomentary}, {"Latching", Binding::kLatching},
        {"Trigger", Binding::kTrigger},       {"Gated", Binding::kGated},         {"Flip Flop", Binding::kFlipFlop},
        {"FlipFlop", Binding::kNoBindingType}, {"continuous", Binding::kNoBindingType},
        {" Gated", Binding::kNoBindingType},   {"", Binding::kNoBindingType},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Binding::StringToBindingType(SString(c.name)), c.type) << '"' << c.name << '"';
        // Several texts lead to the unknown type, so only the known types can be turned back into
        // the text they came from.
        if (c.type != Binding::kNoBindingType)
        {
            EXPECT_STREQ(Binding::ToString(c.type).CString(), c.name);
        }
    }
    EXPECT_STREQ(Binding::ToString(Binding::kNoBindingType).CString(), "");
    // A number outside the named types is answered like the unknown type, with an empty text.
    EXPECT_STREQ(Binding::ToString(static_cast<Binding::BindingType>(-1)).CString(), "");
    Binding::ReplaceBindingType(static_cast<Binding::BindingType>(9), SString("Nine")); // ignored
    EXPECT_EQ(Binding::StringToBindingType(SString("Nine")), Binding::kNoBindingType);
}

// A copy refers to the same message object as its source and also takes over the last value and
// the state of the smoother. Equality covers the path, the name and the prototype's type and
// indices.
TEST_F(BindingTests, CopiesShareThePrototypeAndEqualityIgnoresRangeAndValues)
{
    VObjectRef<Binding> a = MakeBinding("Engine 1 | Pad 1", "Volume", MessageType::e_setEngineParameter, {0, 1});
    a->SetLastValue(0.7f);
    a->GetInterpolator().Initialize(true);
    // Leaves a target still to be reached, so that the copy has an active smoother to show.
    a->GetInterpolator().Set(0.5f);
    Binding copy(*a);
    EXPECT_EQ(copy.GetMessagePrototype(), a->GetMessagePrototype());
    EXPECT_FLOAT_EQ(copy.GetLastValue(), 0.7f);
    EXPECT_TRUE(copy.GetInterpolator().IsActive());
    Binding assigned;
    assigned = *a;
    EXPECT_EQ(assigned.GetMessagePrototype(), a->GetMessagePrototype());
    EXPECT_TRUE(assigned == *a);

    struct Case
    {
        const char* what;
        std::function<void(Binding&)> change;
        bool equal;
    };
    // The cases that alter the message first copy it into a new one. The prototype is shared with
    // a, so a change made in place would reach both sides and the comparison would always say
    // equal.
    const std::vector<Case> cases = {
        {"range", [](Binding& b) { b.SetMin(0.3f), b.SetMax(0.2f); }, true},
        {"law and flags", [](Binding& b) { b.SetBindingType(Binding::kGated), b.SetEditorOnly(true); }, true},
        {"a fixed value",
         [](Binding& b) {
             VObjectRef<Message> p = VFoundation::VObjectRefCast<Message>(TMessage<6, 3>::NewTyped());
             p->CopyFrom(*b.GetMessagePrototype());
             p->SetMessageValue(1, VFoundation::VValue(9));
             b.SetMessagePrototype(p);
         },
         true},
        {"the name", [](Binding& b) { b.SetName("Volume2"); }, false},
        {"the path", [](Binding& b) { b.SetPath("Engine 1 | Pad 2"); }, false},
        {"an index",
         [](Binding& b) {
             VObjectRef<Message> p = VFoundation::VObjectRefCast<Message>(TMessage<6, 3>::NewTyped());
             p->CopyFrom(*b.GetMessagePrototype());
             p->SetMessageIndex(5, 2);
             b.SetMessagePrototype(p);
         },
         false},
        {"the message type",
         [](Binding& b) {
             VObjectRef<Message> p = VFoundation::VObjectRefCast<Message>(TMessage<6, 3>::NewTyped());
             p->CopyFrom(*b.GetMessagePrototype());
             p->SetMessageType(MessageType::e_setFXMix);
             b.SetMessagePrototype(p);
         },
         false},
        {"no prototype", [](Binding& b) { b.SetMessagePrototype(VObjectRef<Message>()); }, false},
    };
    for (const Case& c : cases)
    {
        Binding other(*a);
        c.change(other);
        // Compared in both orders, which also puts the binding without a prototype once on the
        // left and once on the right.
        EXPECT_EQ(other == *a, c.equal) << c.what;
        EXPECT_EQ(*a == other, c.equal) << c.what;
    }
}

// Paths and names hold 63 characters at most. A longer text is cut without an error, both in the
// constructor and in SetName.
TEST_F(BindingTests, TheConstructorOfTargetsAndTheCutOfLongTexts)
{
    const std::string longPath(80, 'p');
    // The caller gives only a message type and the constructor makes the TMessage<6,3> itself. Of
    // the flags passed, true makes the binding editor-only and the final false turns off the
    // enter-target mode, which is otherwise on.
    Binding binding(Binding::Text(longPath.c_str()), Binding::Text("Graph"), Binding::kTrigger,
                    MessageType::e_setInstoMIDIGraphValue, true, &Binding::StuffToValue1, &Binding::GetValueFromValue1,
                    0.1f, 0.9f, false);
    EXPECT_EQ(std::string(binding.GetPath().CString()), longPath.substr(0, 63));
    EXPECT_EQ(binding.GetMessagePrototype()->GetMessageType(), MessageType::e_setInstoMIDIGraphValue);
    EXPECT_EQ(binding.GetMessagePrototype()->Class(), (TMessage<6, 3>::TheClass()));
    EXPECT_TRUE(binding.IsEditorOnly());
    EXPECT_FALSE(binding.IsEnterTargetMode());
    EXPECT_FALSE(binding.IsTargetMode());
    EXPECT_TRUE(binding.GetNeedsIterp());
    EXPECT_TRUE(binding.IsMIDI());
    EXPECT_EQ(binding.GetMajorIndex(), -1);
    binding.SetName(longPath.c_str());
    EXPECT_EQ(binding.GetName().GetLength(), 63u);
}

// Each stuffer has a getter for the same place in the message, and a value written by one must be
// read back by the other.
TEST_F(BindingTests, StuffersAndGettersWriteAndReadTheirValue)
{
    struct Case
    {
        Binding::Stuffer stuffer;
        Binding::Getter getter;
        float in;
        // The place among the message's values that the stuffer is expected to write.
        unsigned position;
        float out;
    };
    // The bool pair rounds at one half with the half included: 0.49 reads back as 0, while 0.5 and
    // 0.9 read back as 1.
    const Case cases[] = {
        {&Binding::StuffToValue0, &Binding::GetValueFromValue0, 0.25f, 0, 0.25f},
        {&Binding::StuffToValue1, &Binding::GetValueFromValue1, 0.5f, 1, 0.5f},
        {&Binding::StuffToValue2, &Binding::GetValueFromValue2, 0.75f, 2, 0.75f},
        {&Binding::StuffToValue0AsBool, &Binding::GetValueFromValue0AsBool, 0.49f, 0, 0.0f},
        {&Binding::StuffToValue0AsBool, &Binding::GetValueFromValue0AsBool, 0.5f, 0, 1.0f},
        {&Binding::StuffToValue0AsBool, &Binding::GetValueFromValue0AsBool, 0.9f, 0, 1.0f},
    };
    // Run on both message shapes. With TMessage<6,3> position 2 is the last value there is.
    for (const Case& c : cases)
        for (bool effect : {false, true})
        {
            VObjectRef<Message> message =
                effect ? VFoundation::VObjectRefCast<Message>(TMessage<4, 4>::NewTyped())
                       : VFoundation::VObjectRefCast<Message>(TMessage<6, 3>::NewTyped());
            c.stuffer(c.in, message.get());
            EXPECT_EQ(c.getter(message.get()), c.out) << Binding::StufferName(c.stuffer) << " " << c.in;
            EXPECT_EQ(message->GetMessageValue(c.position).GetValueType(),
                      c.stuffer == &Binding::StuffToValue0AsBool ? VFoundation::SValue::kValueBool
                                                                 : VFoundation::SValue::kValueFloat);
            // Without a message the stuffer does nothing and the getter answers 0.
            c.stuffer(c.in, nullptr);
            EXPECT_EQ(c.getter(nullptr), 0.0f);
            // Files hold these functions by name, so a name has to lead back to the very same
            // function.
            EXPECT_EQ(Binding::StufferForName(Binding::StufferName(c.stuffer)), c.stuffer);
            EXPECT_EQ(Binding::GetterForName(Binding::GetterName(c.getter)), c.getter);
        }
    EXPECT_EQ(Binding::StufferName(nullptr), nullptr);
    EXPECT_EQ(Binding::GetterForName("Binding::GetValueFromValue3"), nullptr);
}

// The smoother against its recurrence: 1/32 of the distance per step, exactly
// on the target once the distance is 1e-4 or less.
TEST_F(BindingTests, TheSmootherFollowsItsRecurrenceAndLandsExactly)
{
    struct Case
    {
        float from, to;
        int landingStep; // the step that returns the target exactly
    };
    // The landing step follows from the distance left after n steps, which is the starting
    // distance times (31/32)^n. From 1 it drops to 1e-4 after about 290.1 steps, so step 291
    // lands; from 0.4 it takes about 261.2, so 262. The last row starts only 0.00005 away and
    // lands at once.
    const Case cases[] = {{0.0f, 1.0f, 291}, {0.5f, 0.9f, 262}, {1.0f, 0.0f, 291}, {0.3f, 0.30005f, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        BindingInterpolator smoother;
        smoother.Initialize(true);
        // A new smoother already stands at 0. For another start the reset value has to be fetched
        // once with Process, after which the smoother rests there.
        if (c.from != 0.0f)
        {
            smoother.Reset(c.from);
            EXPECT_EQ(smoother.Process(), c.from);
        }
        smoother.Set(c.to);
        ASSERT_TRUE(smoother.IsActive());
        float reference = c.from;
        int step = 0;
        while (smoother.IsActive())
        {
            ++step;
            // Stops the loop if the smoother never comes to rest.
            ASSERT_LT(step, 1000);
            const float value = smoother.Process();
            // Repeats the calculation in float and in the same order of operations, which is what
            // allows an exact comparison below.
            if (std::fabs(reference - c.to) > 9.99999975e-05f) reference = reference + (c.to - reference) * 0.03125f;
            const bool landed = std::fabs(reference - c.to) <= 9.99999975e-05f;
            // The step that comes within the limit already returns the target itself and not the
            // nearly equal value that was calculated.
            EXPECT_EQ(value, landed ? c.to : reference) << "step " << step;
            EXPECT_EQ(smoother.IsActive(), !landed);
        }
        EXPECT_EQ(step, c.landingStep);
    }
    BindingInterpolator smoother;
    smoother.Initialize(true);
    smoother.Set(1.0f);
    EXPECT_EQ(smoother.Process(), 0.03125f);
    // The second step adds 1/32 of the remaining 0.96875, which is 0.0302734375, to the first
    // 0.03125.
    EXPECT_EQ(smoother.Process(), 0.0615234375f);
}

TEST_F(BindingTests, SetResetAndWhoGetsSmoothing)
{
    BindingInterpolator smoother;
    smoother.Initialize(true);
    smoother.Set(9.0e-7f);
    EXPECT_FALSE(smoother.IsActive()) << "within 1e-6 of the current value";
    // Just outside the dead band of 1e-6, so this target is accepted.
    smoother.Set(2.0e-6f);
    EXPECT_TRUE(smoother.IsActive());
    smoother.Reset(0.0f);
    EXPECT_TRUE(smoother.IsActive()) << "a reset always delivers once";
    EXPECT_EQ(smoother.Process(), 0.0f);
    EXPECT_FALSE(smoother.IsActive());
    smoother.Initialize(false);
    smoother.Set(0.7f);
    // With smoothing off the whole way from 0 to 0.7 is made in a single step.
    EXPECT_EQ(smoother.Process(), 0.7f) << "no smoothing: at once";
    EXPECT_FALSE(smoother.IsActive());

    struct Case
    {
        Binding::BindingType type;
        bool editorOnly, needsIterp, smoothing;
    };
    // Smoothing needs all three: a continuous law, a binding that is not editor-only, and the
    // interpolation flag. Each row after the first breaks one of them.
    const Case cases[] = {
        {Binding::kContinuous, false, true, true}, {Binding::kContinuous, true, true, false},
        {Binding::kContinuous, false, false, false}, {Binding::kMomentary, false, true, false},
        {Binding::kFlipFlop, false, true, false},
    };
    for (const Case& c : cases)
    {
        Binding binding;
        binding.SetBindingType(c.type);
        binding.SetEditorOnly(c.editorOnly);
        binding.SetNeedsIterp(c.needsIterp);
        // Leaves a value waiting to be delivered, so the checks show that InitialiseInterpolator
        // clears it and goes back to 0.
        binding.GetInterpolator().Reset(0.4f);
        binding.InitialiseInterpolator();
        EXPECT_EQ(binding.GetInterpolator().IsSmoothing(), c.smoothing) << c.type << c.editorOnly << c.needsIterp;
        EXPECT_FALSE(binding.GetInterpolator().IsActive());
        EXPECT_EQ(binding.GetInterpolator().GetCurrent(), 0.0f);
    }
}
