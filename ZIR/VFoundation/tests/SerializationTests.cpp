/*
 * Checks that SerializationNode keeps attributes as text in a fixed form, finds child nodes by
 * name and class, and carries objects to child records and back. Two VObject classes with the same
 * fields serve as stored objects: storing writes their fields into a child node, and restoring
 * looks that node up by instance name and class and reads them back. Number checks run under a
 * German locale as well, through a guard that puts the old locale back. Several tests depend on
 * call order, because lookups build maps that later additions do not update.
 */
#include "SerializationNode.h"
#include "VObject.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <string>
#include <vector>

using namespace VFoundation;

namespace serialization_test {

// A small stored object: one number with a default and one text.
class SerializationTestPad : public VObject
{
public:
    V_DECLARE_CLASS(SerializationTestPad)

    explicit SerializationTestPad(VClass* cls = nullptr) : VObject(cls ? cls : TheClass()) {}

    // The 0 passed with the gain is its default, which lets RemoveDefaultAttributes() drop the
    // attribute from a record. The label goes through the same call in both directions, with only
    // the mode differing.
    void SerializeToData(SerializationNode& node) override
    {
        node.SetAttribute<int>("Gain", gain, 0);
        node.SerializeAttribute("Label", label, ISerializable::kSerializeStore);
    }
    void SerializeFromData(SerializationNode& node) override
    {
        // A missing "Gain" means the default was dropped, so this 0 must stay equal to the default
        // given when storing.
        gain = node.HasAttributeNamed("Gain") ? node.GetAttribute<int>("Gain") : 0;
        node.SerializeAttribute("Label", label, ISerializable::kSerializeRestore);
    }

    int gain = 0;
    SString label;
};

// The name given here, without the namespace, is the class name that a stored child record
// carries.
V_IMPLEMENT_CLASS(SerializationTestPad, VObject)

// Same shape, other class: must not find the pad's children.
class SerializationTestOther : public SerializationTestPad
{
public:
    // The constructor hands this class up through the pad's constructor, so the object identifies
    // as SerializationTestOther although it adds no fields.
    V_DECLARE_CLASS(SerializationTestOther)
    explicit SerializationTestOther(VClass* cls = nullptr) : SerializationTestPad(cls ? cls : TheClass()) {}
};

V_IMPLEMENT_CLASS(SerializationTestOther, SerializationTestPad)

} // namespace serialization_test

using serialization_test::SerializationTestOther;
using serialization_test::SerializationTestPad;

namespace {

// Switches the locale of the whole process for one scope. The destructor also runs when an ASSERT
// leaves the test early, so later tests do not inherit the change.
class ScopedLocale
{
public:
    // A null name only asks for the current locale. The answer is copied into a std::string
    // because the next setlocale() call may overwrite the returned buffer.
    explicit ScopedLocale(const char* name) : m_old(std::setlocale(LC_ALL, nullptr))
    {
        // When the locale is not installed, setlocale() returns null and changes nothing;
        // IsActive() lets the test notice that.
        m_active = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, m_old.c_str()); }
    bool IsActive() const { return m_active; }

private:
    std::string m_old;
    bool m_active = false;
};

std::string Text(const SerializationNode& node, const char* name)
{
    return node.GetAttributeAsString(name).StdString();
}

// Each attribute maps to a pair of its value and a pointer to its default, which is null when
// there is none. An absent attribute also gives false.
bool HasDefault(const SerializationNode& node, const char* name)
{
    const auto it = node.GetAttributes().find(SString(name));
    return it != node.GetAttributes().end() && it->second.second != nullptr;
}

// Compares the stored text itself rather than values read back, since a reader could hide a
// changed format.
void CheckNumberTextForms()
{
    SerializationNode node;
    node.SetAttribute<int>("i", -12);
    node.SetAttribute<int>("imin", INT_MIN);
    node.SetAttribute<unsigned int>("u", 4000000000u);
    // The text expected for this value assumes an unsigned long of 64 bits.
    node.SetAttribute<unsigned long>("ul", ULONG_MAX);
    node.SetAttribute<short>("s", static_cast<short>(-7));
    node.SetAttribute<float>("half", 0.5f);
    // A float is widened to double and written with up to 16 significant digits, so 0.1f shows its
    // float error as 0.1000000014901161, while the double 0.1 below stays "0.1".
    node.SetAttribute<float>("tenth", 0.1f);
    // The last argument limits the digits to three, so 0.7937005 is stored as 0.794.
    node.SetAttribute<float>("three", 0.7937005f, FLT_MAX, 3);
    node.SetAttribute<double>("dtenth", 0.1);
    node.SetAttribute<double>("small", 1e-7);
    node.SetAttribute<double>("whole", 1234567.0);
    node.SetAttribute<double>("big", 1e300);
    node.SetAttribute<double>("neg", -2.25);
    node.SetAttribute<double>("third", 1.0 / 3.0);

    const std::pair<const char*, const char*> expected[] = {
        {"i", "-12"},
        {"imin", "-2147483648"},
        {"u", "4000000000"},
        {"ul", "18446744073709551615"},
        {"s", "-7"},
        {"half", "0.5"},
        {"tenth", "0.1000000014901161"},
        {"three", "0.794"},
        {"dtenth", "0.1"},
        {"small", "1e-07"},
        {"whole", "1234567"},
        {"big", "1e+300"},
        {"neg", "-2.25"},
        {"third", "0.3333333333333333"},
    };
    for (const auto& [name, text] : expected) EXPECT_EQ(Text(node, name), text) << name;
}

} // namespace

TEST(SerializationNodeAttributes, NumbersHaveFixedTextFormsInEveryLocale)
{
    CheckNumberTextForms();
    ScopedLocale german("de_DE.UTF-8");
    // Without this check a missing locale would let the second pass run under the old one and
    // prove nothing.
    ASSERT_TRUE(german.IsActive()) << "de_DE.UTF-8 is not installed";
    CheckNumberTextForms();
}

TEST(SerializationNodeAttributes, TextReadsAsNumberLikeStreamInputAndJunkIsZero)
{
    ScopedLocale german("de_DE.UTF-8"); // a decimal comma must not sneak in
    struct Case
    {
        const char* text;
        int asInt;
        double asDouble;
    };
    // Reading skips leading white space and stops at the first character that does not fit the
    // type: "2.5e3x" is 2 as an int and 2500 as a double. Integers out of range stick to the
    // nearest limit, and 1e-400 is too small for a double and becomes 0. The words "nan" and "inf"
    // are not numbers here.
    const Case cases[] = {
        {"42", 42, 42.0},       {" 42abc", 42, 42.0},      {"abc", 0, 0.0},         {"", 0, 0.0},
        {"   ", 0, 0.0},        {"+7", 7, 7.0},            {"-3", -3, -3.0},        {"2.5e3x", 2, 2500.0},
        {"0,5", 0, 0.0},        {"-0.75", 0, -0.75},       {"nan", 0, 0.0},         {"inf", 0, 0.0},
        {"99999999999", INT_MAX, 99999999999.0},           {"-99999999999", INT_MIN, -99999999999.0},
        {".5", 0, 0.5},         {"1e-400", 1, 0.0},
    };
    for (const Case& c : cases)
    {
        SerializationNode node;
        node.SetAttribute("v", c.text);
        EXPECT_EQ(node.GetAttribute<int>("v"), c.asInt) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(node.GetAttribute<double>("v"), c.asDouble) << '"' << c.text << '"';
    }

    SerializationNode node;
    // An absent attribute reads as zero, the same as text without a number.
    EXPECT_EQ(node.GetAttribute<int>("absent"), 0);
    node.SetAttribute("ul", "18446744073709551615");
    EXPECT_EQ(node.GetAttribute<unsigned long>("ul"), ULONG_MAX);
    node.SetAttribute("short", "40000");
    // The limit is that of the requested type: 40000 exceeds 32767, so a short gets SHRT_MAX
    // instead of a wrapped negative number.
    EXPECT_EQ(node.GetAttribute<short>("short"), SHRT_MAX);
    node.SetAttribute("huge", "1e39");
    // 1e39 is above the float range of about 3.4e38 and gives the largest finite float, not
    // infinity.
    EXPECT_EQ(node.GetAttribute<float>("huge"), FLT_MAX);
    // Written floats read back to the same value.
    node.SetAttribute<float>("f", 0.1f);
    // Exact equality is intended: the 16 digits written for 0.1f narrow back to the same float.
    EXPECT_EQ(node.GetAttribute<float>("f"), 0.1f);
    node.SetAttribute<double>("d", 0.1);
    EXPECT_EQ(node.GetAttribute<double>("d"), 0.1);
}

TEST(SerializationNodeAttributes, BooleansAreExactlyTrueOrFalse)
{
    SerializationNode node;
    node.SetAttribute("yes", true);
    // The third argument is the default and is stored as text beside the value.
    node.SetAttribute("no", false, true);
    EXPECT_EQ(Text(node, "yes"), "true");
    EXPECT_FALSE(HasDefault(node, "yes"));
    EXPECT_EQ(Text(node, "no"), "false");
    EXPECT_EQ(node.GetAttributes().at(SString("no")).second->StdString(), "true");

    // Only the exact text "true" is true. Everything else in this list still exists as an
    // attribute, so the call reports success and writes false; value starts as true to prove that
    // the write happened.
    for (const char* text : {"TRUE", "1", "", "True", "yes"})
    {
        node.SetAttribute("b", text);
        bool value = true;
        EXPECT_TRUE(node.GetAttributeIfExists<bool>("b", value));
        EXPECT_FALSE(value) << text;
    }
    node.SetAttribute("b", "true");
    bool value = false;
    EXPECT_TRUE(node.GetAttributeIfExists<bool>("b", value));
    EXPECT_TRUE(value);

    // When the attribute is absent, the variable keeps its old value and the return value is the
    // only sign.
    bool untouched = true;
    EXPECT_FALSE(node.GetAttributeIfExists<bool>("absent", untouched));
    EXPECT_TRUE(untouched);
    bool restored = false;
    // Restoring an absent attribute writes the default given by the caller, here true.
    node.SerializeAttribute("absent", restored, ISerializable::kSerializeRestore, true);
    EXPECT_TRUE(restored);
}

TEST(SerializationNodeAttributes, DefaultsDecideWhatRemoveDefaultAttributesDrops)
{
    SerializationNode root;
    // INT_MAX as the default means "no default", and so does NaN for the double below. Both
    // attributes therefore survive the removal later on.
    root.SetAttribute<int>("NoDefault", 5, INT_MAX);
    root.SetAttribute<int>("AtDefault", 5, 5);
    root.SetAttribute<int>("OffDefault", 6, 5);
    root.SetAttribute<double>("NanDefault", 1.0, std::nan(""));
    root.SetAttribute("Reset", "x", "x");
    root.SetAttribute("Reset", "x"); // setting without a default drops the old one
    // Empty text equal to an empty default counts as being at its default and can be dropped like
    // a number.
    SString empty;
    root.SerializeAttribute("EmptyText", empty, ISerializable::kSerializeStore, SString(""));
    SerializationNode* child = root.AddChildNode("Pad", "", 1);
    child->SetAttribute<float>("Level", 1.0f, 1.0f);

    EXPECT_FALSE(HasDefault(root, "NoDefault"));
    EXPECT_FALSE(HasDefault(root, "NanDefault"));
    EXPECT_TRUE(HasDefault(root, "AtDefault"));

    // False limits the removal to this node, so the child's "Level" stays until the call with
    // true. An attribute goes when its value equals its default: 5 with default 5 is dropped, 6
    // with default 5 stays.
    root.RemoveDefaultAttributes(false);
    EXPECT_FALSE(root.HasAttributeNamed("AtDefault"));
    EXPECT_FALSE(root.HasAttributeNamed("EmptyText"));
    EXPECT_TRUE(root.HasAttributeNamed("NoDefault"));
    EXPECT_TRUE(root.HasAttributeNamed("OffDefault"));
    EXPECT_TRUE(root.HasAttributeNamed("NanDefault"));
    EXPECT_TRUE(root.HasAttributeNamed("Reset"));
    EXPECT_TRUE(child->HasAttributeNamed("Level"));
    root.RemoveDefaultAttributes(true);
    EXPECT_FALSE(child->HasAttributeNamed("Level"));

    // Readers restore defaults themselves; GetAttribute never uses them.
    EXPECT_EQ(root.GetAttribute<int>("AtDefault"), 0);
    // "EmptyText" was dropped above, so restoring ignores the old content and takes the caller's
    // "fallback".
    SString restored("stale");
    root.SerializeAttribute("EmptyText", restored, ISerializable::kSerializeRestore, SString("fallback"));
    EXPECT_EQ(restored.StdString(), "fallback");
    // For an absent name the getter returns a reference to the fallback argument itself, not a
    // copy, so the fallback must outlive the use of the result.
    EXPECT_EQ(&root.GetAttributeAsString("absent", restored), &restored);
}

TEST(SerializationNodeAttributes, AttributesAreOrderedByteByByte)
{
    SerializationNode node;
    // Upper-case letters have smaller byte values than lower-case ones, so "B" comes before "al",
    // and a shorter name comes before a longer one that starts with it.
    for (const char* name : {"beta", "Alpha", "al", "alpha", "B"}) node.SetAttribute(name, "1");
    std::vector<std::string> names;
    for (const auto& entry : node.GetAttributes()) names.push_back(entry.first.StdString());
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "B", "al", "alpha", "beta"}));
}

TEST(SerializationNodeChildren, LookupMapsAreCachesAndScansSeeEverything)
{
    SerializationNode empty;
    EXPECT_FALSE(empty.HasChildWithInstanceName(""));
    EXPECT_EQ(empty.GetChildWithClassName("A"), nullptr);
    EXPECT_EQ(empty.GetChildWithClassAndInstanceName("A", ""), nullptr);

    // Two children share the instance name "pad" and differ in class, which is where the lookups
    // below part ways.
    SerializationNode root;
    SerializationNode* a = root.AddChildNode("A", "pad", 1);
    SerializationNode* b = root.AddChildNode("B", "pad", 2);
    EXPECT_EQ(a->GetParentNode(), &root);
    EXPECT_EQ(b->GetVersion(), 2u);
    EXPECT_FALSE(root.HasChildWithClassAndInstanceName("B", "pad")); // only the first "pad" counts
    EXPECT_TRUE(root.HasChildWithClassAndInstanceName("A", "pad"));
    // This lookup examines the children one by one and finds the second "pad", although the Has
    // check above denied the same pair.
    EXPECT_EQ(root.GetChildWithClassAndInstanceName("B", "pad"), b);
    EXPECT_EQ(root.GetChildWithInstanceName("pad"), a);
    EXPECT_EQ(root.GetChildWithClassName("B"), b);

    // Both maps were built above: later children stay invisible to them...
    SerializationNode* late = root.AddChildNode("C", "late", 1);
    // A child added after the first lookup needs the explicit rebuild below before it can be found
    // by name or by class alone.
    EXPECT_EQ(root.GetChildWithInstanceName("late"), nullptr);
    EXPECT_FALSE(root.HasChildWithInstanceName("late"));
    EXPECT_EQ(root.GetChildWithClassName("C"), nullptr);
    // ...but not to the scans.
    EXPECT_EQ(root.GetChildWithClassAndInstanceName("C", "late"), late);
    root.BuildNameNodeMap();
    root.BuildClassNodeMap();
    EXPECT_EQ(root.GetChildWithInstanceName("late"), late);
    EXPECT_EQ(root.GetChildWithClassName("C"), late);

    // A map built while the node had no children is rebuilt on the next lookup.
    SerializationNode fresh;
    // The miss comes before the first child is added; that empty map must not hide the child from
    // the next lookup.
    EXPECT_EQ(fresh.GetChildWithInstanceName("x"), nullptr);
    SerializationNode* x = fresh.AddChildNode("X", "x", 1);
    EXPECT_EQ(fresh.GetChildWithInstanceName("x"), x);
}

TEST(SerializationNodeChildren, ObjectsStoreAndRestoreUnderTheirClassName)
{
    SerializationTestPad pad;
    pad.gain = 7;
    pad.label = "Kick";
    SerializationNode root;
    // A null object adds no child and returns null, so the pad stored next is still at index 0.
    EXPECT_EQ(root.AddChildNode("p", nullptr), nullptr);
    EXPECT_TRUE(root.SerializeChild("p", pad, ISerializable::kSerializeStore));
    SerializationNode* child = root.GetChildAtIndex(0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetClassName().StdString(), "SerializationTestPad");
    EXPECT_EQ(child->GetInstanceName().StdString(), "p");
    EXPECT_EQ(Text(*child, "Gain"), "7");

    SerializationTestPad restored;
    // Uses the pointer form, while the store above passed the object by reference; both address
    // the same record.
    EXPECT_TRUE(root.SerializeChild("p", &restored, ISerializable::kSerializeRestore));
    EXPECT_EQ(restored.gain, 7);
    EXPECT_EQ(restored.label.StdString(), "Kick");

    SerializationTestOther other;
    other.gain = 3;
    EXPECT_FALSE(root.RestoreChildNode("p", other)); // the class is part of the key
    // A failed restore must leave the object alone, so the gain is still 3 and not the stored 7.
    EXPECT_EQ(other.gain, 3);
    EXPECT_FALSE(root.RestoreChildNode("missing", restored));
    // The cast gives the null a type so that the pointer form is chosen; it returns false even
    // though a record named "p" exists.
    EXPECT_FALSE(root.SerializeChild("p", static_cast<VObject*>(nullptr), ISerializable::kSerializeRestore));
    // Any mode other than store restores.
    SerializationTestPad viaOddMode;
    EXPECT_TRUE(root.SerializeChild("p", viaOddMode, static_cast<ESerializationMode>(7)));
    EXPECT_EQ(viaOddMode.gain, 7);
}

TEST(SerializationNodeChildren, CreateAndRestoreOnlyMakesWantedClasses)
{
    SerializationTestPad pad;
    pad.gain = 9;
    SerializationNode root;
    // Both records are named "slot", so only the class passed later decides which one is used.
    root.AddChildNode("slot", pad);
    SerializationTestOther other;
    root.AddChildNode("slot", other);

    // The result starts out holding a live object, which makes visible whether a failed call
    // replaced it.
    VObjectRef<VObject> keep = MakeRef<SerializationTestPad>();
    VObjectRef<VObject> result = keep;
    // With a null class nothing is created and the result keeps its object; a name without a
    // record behaves the same.
    EXPECT_FALSE(root.CreateAndRestoreChildNode("slot", result, nullptr));
    EXPECT_EQ(result.get(), keep.get());
    EXPECT_FALSE(root.CreateAndRestoreChildNode("nothing", result, SerializationTestPad::TheClass()));
    EXPECT_EQ(result.get(), keep.get());

    ASSERT_TRUE(root.CreateAndRestoreChildNode("slot", result, SerializationTestPad::TheClass()));
    ASSERT_TRUE(result);
    // Success puts a newly created object in the result instead of restoring into the one it
    // already held.
    EXPECT_NE(result.get(), keep.get());
    EXPECT_EQ(static_cast<SerializationTestPad*>(result.get())->gain, 9);

    // A class of an unwanted kind is never constructed.
    const int32_t created = SerializationTestPad::TheClass()->CreatedCount();
    VObjectRef<VObject> refused = keep;
    // The first class selects the record and the second is the kind the object must be. A pad is
    // not a SerializationTestOther, so the call fails, and the unchanged creation count shows that
    // no pad was built and thrown away.
    EXPECT_FALSE(root.CreateAndRestoreChildNode("slot", refused, SerializationTestPad::TheClass(),
                                                SerializationTestOther::TheClass()));
    EXPECT_EQ(SerializationTestPad::TheClass()->CreatedCount(), created);
    EXPECT_EQ(refused.get(), keep.get());
    // The kind test accepts derived classes: SerializationTestOther derives from the pad, so its
    // record satisfies a demand for pads.
    EXPECT_TRUE(root.CreateAndRestoreChildNode("slot", refused, SerializationTestOther::TheClass(),
                                               SerializationTestPad::TheClass()));
    EXPECT_TRUE(refused->IsMemberOfClass(SerializationTestOther::TheClass()));

    // A record without a factory leaves the result empty.
    SerializationNode objects;
    objects.AddChildNode("VObject", "x", 1);
    VObjectRef<VObject> none = keep;
    EXPECT_FALSE(objects.CreateAndRestoreChildNode("x", none, VObject::TheClass()));
    // This failure clears the result, unlike those above, so a caller cannot count on the old
    // object surviving a false return.
    EXPECT_FALSE(none);
}

TEST(SerializationNodeChildren, SequencesStoreNonEmptyElementsAndRestoreInOrder)
{
    std::vector<VObjectRef<SerializationTestPad>> pads;
    // A 0 in this list stands for an empty reference in the middle of the sequence.
    for (int gain : {1, 0, 2})
    {
        if (gain == 0)
        {
            pads.emplace_back();
            continue;
        }
        pads.push_back(SerializationTestPad::NewTyped());
        pads.back()->gain = gain;
    }
    SerializationNode root;
    // The elements become children of one container node, named by the prefix and a running
    // number. The number counts stored elements, not positions: the empty slot is skipped, so the
    // third entry becomes "Slice1" and the gap is not recorded.
    SerializationNode* container = root.AddChildNode(pads, "Slices", "s", "Slice");
    ASSERT_EQ(container->GetChildCount(), 2u);
    EXPECT_EQ(container->GetChildAtIndex(0)->GetInstanceName().StdString(), "Slice0");
    EXPECT_EQ(container->GetChildAtIndex(1)->GetInstanceName().StdString(), "Slice1");

    std::vector<VObjectRef<SerializationTestPad>> restored;
    restored.push_back(SerializationTestPad::NewTyped());
    restored.push_back(SerializationTestPad::NewTyped());
    restored[0]->gain = 100;
    restored[1]->gain = 200;
    // Restored elements are inserted before the given position and replace nothing: 1 and 2 land
    // between 100 and 200.
    EXPECT_TRUE(root.RestoreChildNode<SerializationTestPad>(restored, restored.begin() + 1, "Slices", "s", "Slice"));
    std::vector<int> gains;
    for (const auto& pad : restored) gains.push_back(pad->gain);
    EXPECT_EQ(gains, (std::vector<int>{100, 1, 2, 200}));

    std::vector<VObjectRef<SerializationTestPad>> untouched;
    // Without a container of that instance name the call fails and the vector stays empty.
    EXPECT_FALSE(root.RestoreChildNode(untouched, untouched.begin(), "Slices", "other", "Slice"));
    EXPECT_TRUE(untouched.empty());
}

TEST(SerializationNodeChildren, CopySharesChildren)
{
    SerializationNode root("root", "", 4);
    root.SetAttribute("a", "1", "0");
    SerializationNode* child = root.AddChildNode("Pad", "p", 1);
    EXPECT_EQ(root.GetChildWithInstanceName("p"), child);
    {
        // The copy lives in its own scope, so the checks after it also show that the shared child
        // survives the end of the copy.
        SerializationNode copy(root);
        EXPECT_EQ(copy.GetVersion(), 4u);
        EXPECT_EQ(Text(copy, "a"), "1");
        EXPECT_TRUE(HasDefault(copy, "a"));
        // Children are shared, so a change made through the copy appears in the original's child.
        // Attributes belong to each node, which is why "onlyCopy" never reaches the root.
        copy.GetChildWithInstanceName("p")->SetAttribute("seen", "yes");
        copy.SetAttribute("onlyCopy", "1");
    }
    EXPECT_EQ(Text(*child, "seen"), "yes");
    EXPECT_FALSE(root.HasAttributeNamed("onlyCopy"));

    // Children outliving their parent through a copy no longer point at it.
    auto owner = std::make_unique<SerializationNode>();
    owner->AddChildNode("Pad", "q", 1);
    // This copy shares the child and keeps it alive when the owner is destroyed on the next line.
    // The child's parent pointer must then be null, or it would point to freed memory.
    SerializationNode survivor(*owner);
    owner.reset();
    EXPECT_EQ(survivor.GetChildAtIndex(0)->GetParentNode(), nullptr);
}
