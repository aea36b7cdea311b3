/*
 * Checks messages with six indices and three values: their fresh state, list setters, comparison,
 * copying, and storing to a node or an XML file. The store tests fill one message, serialize it,
 * restore into a fresh one and compare the two. The type-name table is set through a static call,
 * so the tests that need names register it themselves and do not depend on the order in which
 * tests run. Equality leaves out the values, so restored values are checked one by one.
 */
#include "Message.h"
#include "MessageTestTable.h"
#include "SerializationNode.h"

#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

using namespace VMessaging;
using VFoundation::SerializationNode;

namespace messagetest {

using MainMessage = TMessage<6, 3>;

// An application message class that carries an object besides its indices.
class ObjectMessage : public TMessage<6, 3>
{
public:
    // A subclass hands its own VClass to the constructor; with null the object reports
    // ObjectMessage instead of the template it derives from.
    V_DECLARE_CLASS(ObjectMessage)
    explicit ObjectMessage(VClass* cls = nullptr) : TMessage<6, 3>(cls ? cls : ObjectMessage::TheClass()) {}
};
// The parent is given by its alias because the comma in TMessage<6, 3> would split it into two
// macro arguments.
V_IMPLEMENT_CLASS(ObjectMessage, MainMessage)

} // namespace messagetest

using messagetest::ObjectMessage;
using Main = TMessage<6, 3>;

TEST(Messages, NewMessageAndClassNames)
{
    Main m;
    EXPECT_EQ(m.GetMessageType(), 0u);
    // -1 marks an index that is not set.
    for (unsigned long i = 0; i < 6; ++i) EXPECT_EQ(m.GetMessageIndex(i), -1);
    for (unsigned long i = 0; i < 3; ++i) EXPECT_EQ(m.GetMessageValue(i).GetValueType(), VFoundation::SValue::kValueUnknown);
    EXPECT_STREQ(m.ClassName(), "TMessage_I6_V3");
    // The extra parentheses keep the template's comma inside one macro argument.
    EXPECT_STREQ((TMessage<4, 4>::TheClass()->Name()), "TMessage_I4_V4");
    EXPECT_STREQ((TMessage<1, 4>::TheClass()->Name()), "TMessage_I1_V4");
    EXPECT_EQ(Main::TheClass()->Parent(), Message::TheClass());
    // The base class cannot be instantiated through its VClass, while the sized template can.
    EXPECT_FALSE(Message::TheClass()->NewInstance());
    EXPECT_TRUE(Main::TheClass()->NewInstance());
}

TEST(Messages, IndexAndValueListsChangeAllOrNothing)
{
    Main m;
    m.SetMessageIndicies({1, 2, 3, 4, 5, 6});
    // A shorter index list is accepted and clears the rest: slots 0 and 1 become 7 and 8, and
    // slots 2 to 5 go from 3, 4, 5, 6 back to -1.
    m.SetMessageIndicies({7, 8});
    EXPECT_EQ(m.GetMessageIndex(0), 7);
    EXPECT_EQ(m.GetMessageIndex(1), 8);
    for (unsigned long i = 2; i < 6; ++i) EXPECT_EQ(m.GetMessageIndex(i), -1);
    // Seven entries for six slots: the whole list is refused, so slot 0 stays 7 and does not
    // become 1.
    m.SetMessageIndicies({1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(m.GetMessageIndex(0), 7);

    m.SetMessageValues({VValue(1.5), VValue(2), VValue(true)});
    // Unlike indices, values past the end of a shorter list stay: slot 1 still holds 2.
    m.SetMessageValues({VValue(9)});
    EXPECT_EQ(m.GetMessageValue(0).ValueAsInt(), 9);
    EXPECT_EQ(m.GetMessageValue(1).ValueAsInt(), 2);
    // Four values for three slots are refused as a whole, and an empty list changes nothing
    // either.
    m.SetMessageValues({VValue(1), VValue(2), VValue(3), VValue(4)});
    EXPECT_EQ(m.GetMessageValue(0).ValueAsInt(), 9);
    m.SetMessageValues({});
    EXPECT_EQ(m.GetMessageValue(0).ValueAsInt(), 9);

    m.SetMessageType(12);
    m.SetAsAutomationMessage(true);
    m.Initialize(); // a pooled message keeps its values
    EXPECT_EQ(m.GetMessageType(), 0u);
    EXPECT_FALSE(m.IsAutomationMessage());
    EXPECT_EQ(m.GetMessageIndex(0), -1);
    EXPECT_EQ(m.GetMessageValue(0).ValueAsInt(), 9);
}

TEST(Messages, EqualityMatchingAndCopies)
{
    Main a, b;
    a.SetMessageType(5);
    b.SetMessageType(5);
    a.SetMessageIndicies({1, 2});
    b.SetMessageIndicies({1, 2});
    // The values differ on purpose, to show that neither == nor matching looks at them.
    a.SetMessageValues({VValue(1)});
    b.SetMessageValues({VValue(2)});
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.MatchesOtherMessage(b));
    // One differing index is enough to break equality.
    b.SetMessageIndex(5, 0);
    EXPECT_FALSE(a == b);

    Main copy;
    // Set before the assignment, so that the check below can tell whether the assignment touched
    // the flag.
    copy.SetAsAutomationMessage(true);
    copy = a;
    EXPECT_EQ(copy.GetMessageType(), 5u);
    EXPECT_EQ(copy.GetMessageIndex(1), 2);
    EXPECT_EQ(copy.GetMessageValue(0).ValueAsInt(), 1);
    EXPECT_TRUE(copy.IsAutomationMessage()); // not copied

    // The sizes are the same as in a, yet the class differs, and that alone stops the copy.
    ObjectMessage derived;
    derived.CopyFrom(a); // another class: nothing happens
    EXPECT_EQ(derived.GetMessageType(), 0u);
    EXPECT_EQ(derived.GetMessageIndex(0), -1);
    EXPECT_STREQ(derived.ClassName(), "ObjectMessage");
}

TEST(Messages, StoreAndRestoreWithTypeNames)
{
    RegisterTestMessageTypes();
    Main m;
    m.SetMessageType(2);
    m.SetMessageIndicies({3, -1, 7});
    m.SetMessageValues({VValue(0.25), VValue(VFoundation::SValue("kick")), VValue(4)});
    SerializationNode node("TMessage_I6_V3");
    m.Serialize(node, VFoundation::ISerializable::kSerializeStore);
    // Each index is stored under its own numbered attribute, unset ones included.
    EXPECT_EQ(node.GetAttributeAsString("Index0"), VFoundation::SString("3"));
    EXPECT_EQ(node.GetAttributeAsString("Index1"), VFoundation::SString("-1"));

    Main back;
    back.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
    // This covers type and indices only; the values need the checks that follow.
    EXPECT_TRUE(back == m);
    EXPECT_EQ(back.GetMessageType(), 2u);
    EXPECT_DOUBLE_EQ(back.GetMessageValue(0).ValueAsDouble(), 0.25);
    EXPECT_STREQ(back.GetMessageValue(1).ValueAsString().CString(), "kick");
    EXPECT_EQ(back.GetMessageValue(2).ValueAsInt(), 4);

    EXPECT_STREQ(Message::ConvertMessageTypeToString(1).CString(), "e_setEngineParameter");
    EXPECT_EQ(Message::ConvertStringToMessageType(VString("e_updateEngineParameter")), 2u);
    // An unknown name gives type 0, the same number as the table's first entry, while a number
    // past the five names gives an empty string.
    EXPECT_EQ(Message::ConvertStringToMessageType(VString("no such")), 0u);
    EXPECT_TRUE(Message::ConvertMessageTypeToString(999).IsEmpty());
}

TEST(Messages, OlderIndexLayoutRestores)
{
    SerializationNode node("TMessage_I6_V3");
    // With no numbered attributes in the node, EngineIndex fills index 0 and PadIndex index 1.
    node.SetAttribute("EngineIndex", 2);
    node.SetAttribute("PadIndex", 17);
    Main m;
    m.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(m.GetMessageIndex(0), 2);
    EXPECT_EQ(m.GetMessageIndex(1), 17);
    for (unsigned long i = 2; i < 6; ++i) EXPECT_EQ(m.GetMessageIndex(i), -1);
}

TEST(Messages, RoundTripThroughAnXMLFileWithTheTypeByName)
{
    RegisterTestMessageTypes();
    Main m;
    m.SetMessageType(3);
    m.SetMessageIndicies({1, 2, 3, 4, 5, 6});
    m.SetMessageValues({VValue(0.5f), VValue(7), VValue(false)});
    SerializationNode root;
    SerializationNode* child = root.AddChildNode("TMessage_I6_V3", "prototype");
    m.Serialize(*child, VFoundation::ISerializable::kSerializeStore);
    // The environment variable has to name a writable directory; std::string cannot be built from
    // a null pointer.
    const std::string path = std::string(std::getenv("TORVA_TEST_ROOT")) + "/message.xml";
    ASSERT_TRUE(VFoundation::VXMLFile::Save(path.c_str(), root));

    // Reads the raw text, since the round trip alone would also succeed with the type stored as a
    // number.
    std::ifstream in(path);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("e_loadKit"), std::string::npos) << text; // the type by name, not number

    SerializationNode loaded;
    ASSERT_TRUE(VFoundation::VXMLFile::Load(path.c_str(), loaded));
    SerializationNode* back = loaded.GetChildWithClassAndInstanceName("TMessage_I6_V3", "prototype");
    ASSERT_NE(back, nullptr);
    Main restored;
    restored.Serialize(*back, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_TRUE(restored == m);
    EXPECT_FLOAT_EQ(restored.GetMessageValue(0).ValueAsFloat(), 0.5f);
    EXPECT_EQ(restored.GetMessageValue(1).ValueAsInt(), 7);
    EXPECT_FALSE(restored.GetMessageValue(2).ValueAsBool());
    // The value's kind must survive the text form too, not just its content.
    EXPECT_EQ(restored.GetMessageValue(2).GetValueType(), VFoundation::SValue::kValueBool);
}
