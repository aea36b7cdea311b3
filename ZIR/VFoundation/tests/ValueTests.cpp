/*
 * Tests SValue, a value that holds one of nine types, and VValue, the object form of it that can
 * be stored in a SerializationNode. The SValue tests cover conversion between types, who owns
 * strings and objects, and the ordering that lets values serve as map keys. The VValue tests send
 * values through an XML file and back, compare the exact text written, and check which classes a
 * restore may create. ValueTestPayload stands for an arbitrary registered object: its number shows
 * whether content survived, and its retain and created counts show what was held or made.
 */
#include "SerializationNode.h"
#include "SValue.h"
#include "VString.h"
#include "VValue.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace VFoundation;

namespace value_test {

// An object payload that stores itself and must come back by class name.
class ValueTestPayload : public VObject
{
public:
    V_DECLARE_CLASS(ValueTestPayload)
    explicit ValueTestPayload(VClass* cls = nullptr) : VObject(cls ? cls : TheClass()) {}
    void SerializeToData(SerializationNode& node) override { node.SetAttribute<int>("n", n); }
    void SerializeFromData(SerializationNode& node) override { n = node.GetAttribute<int>("n"); }
    // The class is compared first, because the cast is valid only when the other object really is
    // a payload.
    bool IsEqual(const VObject& other) const override
    {
        return other.Class() == Class() && static_cast<const ValueTestPayload&>(other).n == n;
    }
    // The only state of the payload; equality and serialization both rest on it.
    int n = 0;
};

// Supplies the class record that a restore looks up by name and whose created count the last test
// reads.
V_IMPLEMENT_CLASS(ValueTestPayload, VObject)

} // namespace value_test

using value_test::ValueTestPayload;

namespace {

// The text starts with a marker, so a conversion that writes nothing can be told from one that
// writes an empty string.
std::string TextOf(const SValue& value)
{
    SString text("untouched");
    value.ValueAsString(text);
    return text.StdString();
}

// Gives a value of string type. An SValue made from a VString pointer has object type instead, and
// the two convert and compare differently.
SValue StringValue(const char* text)
{
    SValue value;
    value.SetValueToString(SString(text));
    return value;
}

} // namespace

TEST(SValueViews, EveryTypeConvertsToEveryView)
{
    VObjectRef<VString> name = VString::NewString("named");
    VObjectRef<ValueTestPayload> payload = ValueTestPayload::NewTyped();
    // Serves only as a valid address to point at.
    int anchor = 0;
    SValue pointer;
    pointer.SetValueToVoidPointer(&anchor);
    // Object type with no object in it. This is not the same as an unknown value: its text is ""
    // and not "<unknown>".
    SValue nullObject;
    nullObject.SetValueToObject(nullptr);

    struct Case
    {
        const char* what;
        SValue value;
        // The rule depends on the type. The chars 'F' and '0' are false but the zero char is true;
        // the strings "No", "OFF" and "0" are false but "" and "0.0" are true. The int -1 is
        // false, while for floats size counts and not sign: -2.7 and 0.000002 are true, 0.0000005
        // is false.
        bool asBool;
        // Numbers give the low byte of their int view, so 321, which is 0x141, gives 0x41. Bools
        // give 't' or 'f', strings their first character, or 0 when empty.
        char asChar;
        // Fractions are cut toward zero, so -2.7 gives -2 and "3.7" gives 3. A float of 1e20 stops
        // at the largest int, 2147483647, and NaN gives 0.
        int asInt;
        // Float rows widen the float itself, since the double nearest to -2.7 is a different
        // number from -2.7f.
        double asDouble;
        // A double is written with at most eight significant digits, so 1/3 reads "0.33333333". An
        // object that is a VString gives its text, another object its class name. A plain pointer
        // writes nothing, so the marker from TextOf stays.
        const char* asText;
    };
    const Case cases[] = {
        {"unknown", SValue(), false, 0, 0, 0.0, "<unknown>"},
        {"bool true", SValue(true), true, 't', 1, 1.0, "true"},
        {"bool false", SValue(false), false, 'f', 0, 0.0, "false"},
        {"char A", SValue('A'), true, 'A', 65, 65.0, "65"},
        {"char F", SValue('F'), false, 'F', 70, 70.0, "70"},
        {"char 0", SValue('0'), false, '0', 48, 48.0, "48"},
        {"char NUL", SValue('\0'), true, 0, 0, 0.0, "0"},
        {"char negative", SValue(static_cast<char>(-3)), true, -3, -3, -3.0, "-3"},
        {"int 321", SValue(321), true, 0x41, 321, 321.0, "321"},
        {"int -1", SValue(-1), false, -1, -1, -1.0, "-1"},
        {"float -2.7", SValue(-2.7f), true, -2, -2, static_cast<double>(-2.7f), "-2.7"},
        {"float tiny", SValue(0.0000005f), false, 0, 0, static_cast<double>(0.0000005f), "5e-07"},
        {"float small", SValue(0.000002f), true, 0, 0, static_cast<double>(0.000002f), "2e-06"},
        {"float huge", SValue(1e20f), true, static_cast<char>(0xFF), 2147483647, static_cast<double>(1e20f), "1e+20"},
        {"double 0.1", SValue(0.1), true, 0, 0, 0.1, "0.1"},
        {"double 1/3", SValue(1.0 / 3.0), true, 0, 0, 1.0 / 3.0, "0.33333333"},
        {"double NaN", SValue(std::nan("")), false, 0, 0, std::nan(""), "nan"},
        {"string No", StringValue("No"), false, 'N', 0, 0.0, "No"},
        {"string OFF", StringValue("OFF"), false, 'O', 0, 0.0, "OFF"},
        {"string 0", StringValue("0"), false, '0', 0, 0.0, "0"},
        {"string empty", StringValue(""), true, 0, 0, 0.0, ""},
        {"string 0.0", StringValue("0.0"), true, '0', 0, 0.0, "0.0"},
        {"string 2", StringValue("2"), true, '2', 2, 2.0, "2"},
        {"string 3.7", StringValue("3.7"), true, '3', 3, 3.7, "3.7"},
        {"object string", SValue(static_cast<VObject*>(name.get())), true, 0, 0, 0.0, "named"},
        {"object other", SValue(static_cast<VObject*>(payload.get())), true, 0, 0, 0.0, "ValueTestPayload"},
        {"object null", nullObject, false, 0, 0, 0.0, ""},
        {"pvoid", pointer, true, 0, 0, 0.0, "untouched"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.value.ValueAsBool(), c.asBool) << c.what;
        EXPECT_EQ(c.value.ValueAsChar(), c.asChar) << c.what;
        EXPECT_EQ(c.value.ValueAsInt(), c.asInt) << c.what;
        // NaN is not equal even to itself, so the ordinary comparison would fail on a correct
        // result.
        if (std::isnan(c.asDouble))
        {
            EXPECT_TRUE(std::isnan(c.value.ValueAsDouble())) << c.what;
        }
        else
        {
            EXPECT_DOUBLE_EQ(c.value.ValueAsDouble(), c.asDouble) << c.what;
            // Ties the float view to the double view, so the table needs no column of its own for
            // it.
            EXPECT_EQ(c.value.ValueAsFloat(), static_cast<float>(c.value.ValueAsDouble())) << c.what;
        }
        EXPECT_EQ(TextOf(c.value), c.asText) << c.what;
    }
    // The form that returns a string has no earlier text to keep, so a pointer gives "" here
    // although its table row expects the marker.
    EXPECT_EQ(pointer.ValueAsString().StdString(), "");
    EXPECT_EQ(SValue(name.get()).ValueAsObject(), name.get());
    EXPECT_EQ(SValue(5).ValueAsObject(), nullptr);
}

TEST(SValueCounts, StringsAreOwnedAndObjectsShared)
{
    SValue a = StringValue("first");
    SValue b;
    b = a;
    ASSERT_NE(a.ValueAsObject(), b.ValueAsObject()); // never one VString for two values
    a.SetValueToString("changed");
    EXPECT_EQ(TextOf(b), "first");
    // Remembers the address of the string that b owns, to tell overwriting it from making a new
    // one.
    VObject* ownString = b.ValueAsObject();
    b = a;
    EXPECT_EQ(b.ValueAsObject(), ownString); // reused, not replaced
    EXPECT_EQ(TextOf(b), "changed");

    VObjectRef<ValueTestPayload> payload = ValueTestPayload::NewTyped();
    EXPECT_EQ(payload->RetainCount(), 1);
    {
        // The value takes a reference of its own next to the one in payload, so the count goes
        // from 1 to 2.
        SValue holder(static_cast<VObject*>(payload.get()));
        EXPECT_EQ(payload->RetainCount(), 2);
        // Setting the object already held must come out even: one reference taken, one given up.
        holder.SetValueToObject(payload.get());
        EXPECT_EQ(payload->RetainCount(), 2);
        SValue copy(holder);
        EXPECT_EQ(copy.ValueAsObject(), payload.get());
        EXPECT_EQ(payload->RetainCount(), 3);
        // Changing to another type gives up the reference, so the count falls from 3 to 2.
        copy.SetValueToInt(4);
        EXPECT_EQ(payload->RetainCount(), 2);
        // Self-assignment must not release the object or count it twice.
        holder = holder;
        EXPECT_EQ(payload->RetainCount(), 2);
    }
    // By the end of the block copy holds an int, so only holder gives up a reference there: 2 goes
    // back to 1.
    EXPECT_EQ(payload->RetainCount(), 1);

    // Replacing a string by its own VString as an object keeps it alive.
    SValue self = StringValue("self");
    // The object being stored is the string being replaced. Releasing the old content before
    // retaining the new would destroy it in between.
    self.SetValueToObject(self.ValueAsMutableObject());
    EXPECT_EQ(self.GetValueType(), SValue::kValueObject);
    EXPECT_EQ(TextOf(self), "self");
}

TEST(SValueOrder, IsAStrictWeakOrderByTypeThenValue)
{
    VObjectRef<VString> objectA = VString::NewString("a");
    VObjectRef<VString> objectB = VString::NewString("b");
    int anchors[2] = {0, 0};
    // The list holds duplicates, two double NaNs and equal numbers of different types on purpose:
    // they are what exercises equivalence and the order between types.
    std::vector<SValue> values = {
        SValue(),        SValue(),          SValue(true),       SValue(false),  SValue('a'),
        SValue('b'),     SValue(1),         SValue(-1),         SValue(1.0f),   SValue(std::nanf("")),
        SValue(1.0),     SValue(-0.5),      SValue(std::nan("")), SValue(std::nan("")), StringValue("a"),
        StringValue("B"), StringValue("a"), SValue(static_cast<VObject*>(objectA.get())),
        SValue(static_cast<VObject*>(objectB.get())),
    };
    // Both addresses lie in one array, so the language defines their order.
    for (int& anchor : anchors)
    {
        values.emplace_back();
        values.back().SetValueToVoidPointer(&anchor);
    }

    // Two values are equivalent when neither is less, which is how std::map recognizes the same
    // key. It is not the same as ==, as the NaN checks below show.
    const auto equivalent = [](const SValue& x, const SValue& y) { return !(x < y) && !(y < x); };
    for (const SValue& a : values)
    {
        EXPECT_FALSE(a < a);
        for (const SValue& b : values)
        {
            EXPECT_FALSE(a < b && b < a);
            for (const SValue& c : values)
            {
                EXPECT_FALSE(a < b && b < c && !(a < c));
                // Plain < on doubles would fail here: NaN would be equivalent to both 1.0 and
                // -0.5, although those two are not equivalent to each other. NaN therefore needs a
                // fixed place, after the numbers.
                EXPECT_FALSE(equivalent(a, b) && equivalent(b, c) && !equivalent(a, c));
            }
        }
    }

    // Against the usual bool order, true comes before false.
    EXPECT_TRUE(SValue(true) < SValue(false));
    EXPECT_FALSE(SValue(false) < SValue(true));
    EXPECT_TRUE(SValue(1) < SValue(1.0f)); // int before float: types order first
    EXPECT_FALSE(SValue(1) == SValue(1.0f));
    EXPECT_TRUE(SValue(2.0) < SValue(std::nan("")));
    EXPECT_FALSE(SValue(std::nan("")) == SValue(std::nan("")));
    EXPECT_TRUE(SValue() == SValue());
    // Strings compare by character code, without folding case: 'B' is 66 and 'a' is 97.
    EXPECT_TRUE(StringValue("B") < StringValue("a"));
    EXPECT_TRUE(StringValue("x") == StringValue("x"));
    EXPECT_TRUE(SValue(static_cast<VObject*>(objectA.get())) == SValue(static_cast<VObject*>(objectA.get())));
    EXPECT_FALSE(SValue(static_cast<VObject*>(objectA.get())) == SValue(static_cast<VObject*>(objectB.get())));

    std::map<SValue, int> keyed;
    for (const SValue& value : values) ++keyed[value];
    EXPECT_EQ(keyed[SValue()], 2);
    // Two string values hold "a". The object whose text is also "a" has another type and so gets a
    // key of its own.
    EXPECT_EQ(keyed[StringValue("a")], 2);
    // Both double NaNs land on one key even though == calls them different; the float NaN is kept
    // apart by its type.
    EXPECT_EQ(keyed[SValue(std::nan(""))], 2);
}

TEST(SValueTypes, NamesMatchExactly)
{
    // The position of a name is also its ValueType number, so the list has to follow the order of
    // the enum, and the loop bound its length.
    const char* names[] = {"unknown", "bool", "char", "int", "float", "double", "string", "object", "pvoid"};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(SValue::TypeForTypeName(names[i]), i);
        EXPECT_STREQ(SValue::TypeNameForType(static_cast<SValue::ValueType>(i)), names[i]);
    }
    // Near misses and null fall back to the unknown type instead of being matched loosely.
    EXPECT_EQ(SValue::TypeForTypeName("Int"), SValue::kValueUnknown);
    EXPECT_EQ(SValue::TypeForTypeName("integer"), SValue::kValueUnknown);
    EXPECT_EQ(SValue::TypeForTypeName(nullptr), SValue::kValueUnknown);
}

TEST(VValueObjects, CopyAndEqualityKeepTheClass)
{
    VValue five(5);
    EXPECT_STREQ(five.ClassName(), "VValue");
    VObjectRef<VObject> copy = five.Copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Class(), VValue::TheClass());
    EXPECT_TRUE(five.IsEqual(*copy));
    // Both would read as "5", but the other object is not a VValue.
    EXPECT_FALSE(five.IsEqual(*VString::NewString("5")));
    EXPECT_TRUE(five == VValue(5));
    EXPECT_FALSE(five == VValue(5.0));
    VValue assigned;
    assigned = five;
    // A VValue on the stack starts with a count of 0, and the assignment must bring over the value
    // without touching that count.
    EXPECT_EQ(assigned.RetainCount(), 0);
    EXPECT_EQ(assigned.ValueAsInt(), 5);
    VObjectRef<VObject> made = VValue::TheClass()->NewInstance();
    ASSERT_TRUE(made);
    EXPECT_EQ(VObjectRefCast<VValue>(made)->GetValueType(), SValue::kValueUnknown);
}

class VValueFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The directory for the scratch file comes from the environment, or is /tmp when the
        // variable is not set.
        const char* root = std::getenv("TORVA_TEST_ROOT");
        m_path = (std::filesystem::path(root ? root : "/tmp") / "values.xml").string();
    }
    // The class limit is static and would carry over into later tests. Clearing it here also
    // covers a test that an ASSERT ended early.
    void TearDown() override { VValue::SetRestorableObjectClass(nullptr); }

    // Saves the value as child "v" of a tree, loads the file and restores a
    // fresh value from it.
    VObjectRef<VValue> RoundTrip(VValue& value)
    {
        SerializationNode root;
        root.AddChildNode("v", value);
        root.RemoveDefaultAttributes(true);
        // The fatal ASSERT macros return without a value, so a function that returns a reference
        // has to use EXPECT. Callers check the result themselves.
        EXPECT_TRUE(VXMLFile::Save(SString(m_path.c_str()), root));
        SerializationNode loaded;
        EXPECT_TRUE(VXMLFile::Load(SString(m_path.c_str()), loaded));
        VObjectRef<VObject> restored;
        EXPECT_TRUE(loaded.CreateAndRestoreChildNode("v", restored, VClass::ClassForClassName("VValue")));
        return VObjectRefCast<VValue>(restored);
    }

    std::string m_path;
};

TEST_F(VValueFileTest, EveryTypeRoundTripsThroughXml)
{
    VObjectRef<ValueTestPayload> payload = ValueTestPayload::NewTyped();
    payload->n = 42;
    int anchor = 0;
    std::vector<VValue> values;
    values.emplace_back();
    values.emplace_back(true);
    values.emplace_back(false);
    values.emplace_back(static_cast<char>(-100));
    values.emplace_back(-123456);
    values.emplace_back(0.1f);
    // Too small for a float, where it would become zero, so it comes back intact only if it is
    // stored and read as a double.
    values.emplace_back(-1.0e-300);
    values.emplace_back(SValue("text with \"quotes\" & <tags>\n"));
    values.emplace_back(static_cast<VObject*>(payload.get()));
    // The temporary reference to the new string ends with this statement; from then on the
    // reference held by the value keeps it alive.
    values.emplace_back(static_cast<VObject*>(VString::NewString("inner").get()));
    values.emplace_back();
    values.back().SetValueToVoidPointer(&anchor);

    for (VValue& value : values)
    {
        // Adds the text of the value to each failure in this round, as the checks themselves do
        // not say which value they concern.
        SCOPED_TRACE(TextOf(value));
        VObjectRef<VValue> restored = RoundTrip(value);
        ASSERT_TRUE(restored);
        EXPECT_EQ(restored->GetValueType(), value.GetValueType());
        if (value.GetValueType() == SValue::kValuePVoid)
        {
            EXPECT_EQ(restored->ValueAsVoidPointer(), nullptr); // an address means nothing in a file
            continue;
        }
        // For an object the restored value holds a new instance, so this equality has to go by
        // content, such as n being 42, and not by address.
        EXPECT_TRUE(*restored == value);
        if (value.GetValueType() == SValue::kValueObject)
        {
            EXPECT_NE(restored->ValueAsObject(), value.ValueAsObject()); // a new object
            EXPECT_EQ(restored->ValueAsObject()->Class(), value.ValueAsObject()->Class());
        }
    }
}

TEST_F(VValueFileTest, StoredFormIsTypeAndValue)
{
    SerializationNode root;
    VValue five(5);
    root.AddChildNode("v", five);
    // An unknown value is written with its type alone, without a value attribute.
    VValue nothing;
    root.AddChildNode("u", nothing);
    VValue wrapped(static_cast<VObject*>(VString::NewString("in").get()));
    root.AddChildNode("o", wrapped);
    root.RemoveDefaultAttributes(true);
    ASSERT_TRUE(VXMLFile::Save(SString(m_path.c_str()), root));
    std::string text;
    {
        // Binary mode shows the line ends as they were written.
        FILE* file = std::fopen(m_path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        char buffer[512];
        // The expected text is much shorter than the buffer. Longer output would be cut at 512
        // bytes and still fail the comparison.
        const size_t n = std::fread(buffer, 1, sizeof buffer, file);
        std::fclose(file);
        text.assign(buffer, n);
    }
    // Compared byte for byte, so indentation, attribute order and the space before "/>" are part
    // of the format. Simple values sit in an attribute, while an object becomes a child element
    // named "value" under its own class.
    EXPECT_EQ(text, R"(<root>
    <VValue name="v" type="int" value="5" />
    <VValue name="u" type="unknown" />
    <VValue name="o" type="object">
        <VString name="value" string="in" />
    </VValue>
</root>
)");

    SerializationNode node("VValue");
    node.SetAttribute("type", "Int");
    node.SetAttribute("value", "5");
    VValue wrongCase(7);
    // Type names are case-sensitive when read as well, so "Int" turns the value into an unknown
    // one; it neither becomes 5 nor stays 7.
    wrongCase.Serialize(node, ISerializable::kSerializeRestore);
    EXPECT_EQ(wrongCase.GetValueType(), SValue::kValueUnknown);
}

TEST_F(VValueFileTest, FilesCannotMakeObjectsOfUnwantedClasses)
{
    VObjectRef<ValueTestPayload> payload = ValueTestPayload::NewTyped();
    VValue value(static_cast<VObject*>(payload.get()));
    SerializationNode stored;
    value.Serialize(stored, ISerializable::kSerializeStore);

    // From here on a restore may create only VString objects; the payload derives from VObject
    // directly and falls outside that.
    VValue::SetRestorableObjectClass(VString::TheClass());
    const int32_t created = ValueTestPayload::TheClass()->CreatedCount();
    VValue restored;
    restored.Serialize(stored, ISerializable::kSerializeRestore);
    // The count must not move at all, so an instance that is created, checked and then thrown away
    // would fail here.
    EXPECT_EQ(ValueTestPayload::TheClass()->CreatedCount(), created);
    EXPECT_EQ(restored.GetValueType(), SValue::kValueObject);
    // The refused object leaves an empty value of object type, unlike the unknown class name
    // below, where the earlier object stays.
    EXPECT_EQ(restored.ValueAsObject(), nullptr);

    // An unregistered class name leaves the payload as it was.
    SerializationNode unknownClass("VValue");
    unknownClass.SetAttribute("type", "object");
    unknownClass.AddChildNode("NoSuchClassAnywhere", "value", 1);
    VValue keeps(static_cast<VObject*>(payload.get()));
    keeps.Serialize(unknownClass, ISerializable::kSerializeRestore);
    EXPECT_EQ(keeps.ValueAsObject(), payload.get());

    // Null lifts the limit, and the same stored node now yields an object, so the refusal above
    // came from the limit and not from the data.
    VValue::SetRestorableObjectClass(nullptr);
    restored.Serialize(stored, ISerializable::kSerializeRestore);
    ASSERT_NE(restored.ValueAsObject(), nullptr);
    EXPECT_TRUE(restored.ValueAsObject()->IsEqual(*payload));
}
