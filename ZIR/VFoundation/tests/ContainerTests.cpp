/*
 * Exercises the reference-counted containers: object wrappers, dictionaries, named-object
 * registries, tree nodes, swapping and plain arrays. Many checks read RetainCount to tell sharing
 * from copying: a local reference counts 1, and a container adds one for each slot that holds the
 * object. Tests that compare counts therefore depend on which local references are still alive at
 * that point. The class records and the registry of named objects are static state, so tests that
 * use the registry clear it before and after, and a record that is to be adopted must exist before
 * its wrapper class is first asked for.
 */
#include "NamedObject.h"
#include "SerializationNode.h"
#include "SwapVariables.h"
#include "TreeNode.h"
#include "VArray1.h"
#include "VDictionary.h"
#include "VFixedString.h"
#include "VObjectWrapper.h"
#include "VString.h"
#include "VValue.h"

#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

using namespace VFoundation;

// Outside any namespace so that its type name is the plain "12EffectParams".
struct EffectParams
{
    // Defaults other than zero, so that a wrapper which only clears its memory is told apart from
    // one that constructs the value.
    int slot = 3;
    float amount = 0.5f;
};

namespace {

// ---------------------------------------------------------------------------
// Object wrappers

TEST(ObjectWrapper, RecordIsNamedAfterTheTypeAndDefaultMakesTheValue)
{
    VObjectRef<VObject> made = VObjectWrapper<EffectParams>::New();
    ASSERT_TRUE(made);
    // typeid names are mangled here as the length of the name and the name itself: "EffectParams"
    // has 12 characters.
    EXPECT_STREQ(made->ClassName(), "VObjectWrapper_12EffectParams");
    EXPECT_EQ(VClass::ClassForClassName("VObjectWrapper_12EffectParams"), VObjectWrapper<EffectParams>::TheClass());
    EXPECT_EQ(VObjectWrapper<EffectParams>::TheClass()->Parent(), VObject::TheClass());

    auto typed = VObjectRefCast<VObjectWrapper<EffectParams>>(made);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->value.slot, 3);
    EXPECT_EQ(typed->value.amount, 0.5f);

    using Selection = std::pair<int32_t, uint64_t>;
    auto selection = VObjectWrapper<Selection>::NewTyped();
    // The pair has no initialisers of its own, so zeros show that the wrapper value-initialises
    // what it holds.
    EXPECT_EQ(selection->value, Selection(0, 0));
    // Both are wrappers, but the cast tells them apart by the wrapped type and gives null.
    EXPECT_FALSE(VObjectRefCast<VObjectWrapper<Selection>>(made));
}

// Used by one test alone: its wrapper class must not have been asked for before that test
// registers a record.
struct AdoptedPayload
{
    int x = 0;
};

TEST(ObjectWrapper, AdoptsARegisteredRecordOfTheSameName)
{
    // The type lives in an unnamed namespace, which changes its mangled name, so the name is taken
    // from typeid and not spelled out.
    const std::string name = std::string("VObjectWrapper_") + typeid(AdoptedPayload).name();
    // The registry owns the record from here on.
    VClass* existing = new VClass(name.c_str(), VObject::TheClass(), nullptr, 1, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(VObjectWrapper<AdoptedPayload>::TheClass(), existing);
}

TEST(ObjectWrapper, SerializeLeavesTheNodeUntouched)
{
    auto wrapper = VObjectWrapper<EffectParams>::NewTyped();
    wrapper->value.slot = 9;
    // Restoring must not pick up the "slot" attribute either: the value stays 9 and does not
    // become 1.
    for (auto mode : {ISerializable::kSerializeStore, ISerializable::kSerializeRestore})
    {
        SerializationNode node("Wrapper", "w");
        node.SetAttribute(SString("slot"), "1");
        wrapper->Serialize(node, mode);
        EXPECT_EQ(node.GetAttributes().size(), 1u);
        EXPECT_EQ(node.GetChildCount(), 0u);
        EXPECT_EQ(wrapper->value.slot, 9);
    }
}

// ---------------------------------------------------------------------------
// Dictionaries

using StringDictionary = VDictionary<VString, VCopyableObject>;

// A new object with each call, so equal texts still have different addresses.
VObjectRef<VString> Str(const char* text) { return MakeRef<VString>(text); }

std::string Text(const VObjectRef<VCopyableObject>& object)
{
    // Casts by class record; an object that is not a string gives a marker text, which makes the
    // comparison fail readably.
    auto s = VObjectRefCast<VString>(VObjectRef<VObject>(object));
    return s ? s->CString() : "<not a string>";
}

TEST(Dictionary, EqualKeysKeepTheFirstObjectAndKeysSortByContents)
{
    StringDictionary dict;
    // The template has no class record of its own and reports that of its base.
    EXPECT_STREQ(dict.ClassName(), "VObject");
    dict.SetObjectForKey(Str("b"), Str("first"));
    dict.SetObjectForKey(Str("b"), Str("second")); // a different key object with the same text
    dict.SetObjectForKey(Str("a"), Str("x"));
    dict.SetObjectForKey(Str("C"), Str("y"));
    ASSERT_EQ(dict.entries.size(), 3u);
    std::vector<std::string> keys;
    for (const auto& [key, object] : dict.entries) keys.push_back(key->CString());
    // Plain character order puts capitals first: 'C' is 67, 'a' is 97.
    EXPECT_EQ(keys, (std::vector<std::string>{"C", "a", "b"}));
    EXPECT_EQ(Text(dict.entries.find(Str("b"))->second), "first");
}

TEST(Dictionary, ValueKeysSortByTheirValues)
{
    VDictionary<VValue, VString> fields;
    fields.SetObjectForKey(MakeRef<VValue>(20), Str("twenty"));
    fields.SetObjectForKey(MakeRef<VValue>(3), Str("three"));
    fields.SetObjectForKey(MakeRef<VValue>(3), Str("again"));
    ASSERT_EQ(fields.entries.size(), 2u);
    // 3 comes before 20 as a number; compared as text, "20" would come first. The second object
    // for key 3 was dropped, as with string keys.
    EXPECT_STREQ(fields.entries.begin()->second->CString(), "three");
    EXPECT_STREQ(std::next(fields.entries.begin())->second->CString(), "twenty");
}

TEST(Dictionary, DeepCopyKeepsPresentKeysAndCopiesTheRest)
{
    StringDictionary source;
    auto sharedValue = Str("v1");
    source.SetObjectForKey(Str("k1"), sharedValue);
    source.SetObjectForKey(Str("k2"), Str("v2"));

    StringDictionary target;
    target.SetObjectForKey(Str("k1"), Str("mine"));
    // Adds k2, which the target lacks, and leaves its own k1 alone.
    target.DeepCopyContents(source);

    ASSERT_EQ(target.entries.size(), 2u);
    EXPECT_EQ(Text(target.entries.find(Str("k1"))->second), "mine");
    const auto& copied = target.entries.find(Str("k2"));
    EXPECT_EQ(Text(copied->second), "v2");
    // Equal text at another address: both object and key were copied, not shared.
    EXPECT_NE(copied->second.get(), source.entries.find(Str("k2"))->second.get());
    EXPECT_NE(copied->first.get(), source.entries.find(Str("k2"))->first.get());
    EXPECT_EQ(sharedValue->RetainCount(), 2); // not shared with the target
}

TEST(Dictionary, CopySharesKeysAndObjectsAndDestroyReleasesThem)
{
    auto key = Str("k");
    auto value = Str("old");
    auto dict = std::make_unique<StringDictionary>();
    dict->SetObjectForKey(key, value);
    EXPECT_EQ(value->RetainCount(), 2);

    VObjectRef<VObject> copyObject = dict->Copy();
    ASSERT_TRUE(copyObject);
    EXPECT_STREQ(copyObject->ClassName(), "VObject");
    // The copy reports plain VObject as its class, so its name cannot identify it as a dictionary
    // and the type is stated here.
    auto* copy = static_cast<StringDictionary*>(copyObject.get());
    ASSERT_EQ(copy->entries.size(), 1u);
    EXPECT_EQ(copy->entries.begin()->first.get(), key.get());
    // Changing the string through the copy has to show in the original, as both dictionaries hold
    // the same object.
    auto shared = VObjectRefCast<VString>(VObjectRef<VObject>(copy->entries.begin()->second));
    static_cast<SString&>(*shared) = "new";
    // Dropped before the count is read. The 3 that remain are the local reference, the dictionary
    // and its copy.
    shared.reset();
    EXPECT_STREQ(value->CString(), "new");
    EXPECT_EQ(value->RetainCount(), 3);

    dict.reset();
    copyObject.reset();
    EXPECT_EQ(value->RetainCount(), 1);
    EXPECT_EQ(key->RetainCount(), 1);
}

} // namespace

// ---------------------------------------------------------------------------
// Named objects

namespace ContainerTestTypes {

class NamedColour : public VObject, public NamedObject<NamedColour>
{
public:
    V_DECLARE_CLASS(NamedColour)
    explicit NamedColour(uint32_t rgb_ = 0, VClass* cls = nullptr) : VObject(cls ? cls : TheClass()), rgb(rgb_) {}
    // Assigns the name part and the colour and leaves the VObject base alone. The copy-contents
    // rule for name clashes is tested through the colour that this carries over.
    NamedColour& operator=(const NamedColour& other)
    {
        NamedObject<NamedColour>::operator=(other);
        rgb = other.rgb;
        return *this;
    }
    uint32_t rgb;
};

V_IMPLEMENT_CLASS(NamedColour, VObject)

} // namespace ContainerTestTypes

using ContainerTestTypes::NamedColour;

namespace {

VObjectRef<NamedColour> Colour(const char* name, uint32_t rgb)
{
    auto c = MakeRef<NamedColour>(rgb);
    // A null name leaves the object without a name; an empty string does set one, and both cases
    // are tested.
    if (name) c->SetObjectName(name);
    return c;
}

// The registry is static and would otherwise carry objects from one test into the next.
class NamedObjectTest : public ::testing::Test
{
protected:
    void SetUp() override { NamedColour::DestroyRegistry(); }
    void TearDown() override { NamedColour::DestroyRegistry(); }
    // Valid once something has been registered: before that the pointer is null.
    static NamedColour::Registry& Registry() { return *NamedColour::ms_namedObjects; }
};

TEST_F(NamedObjectTest, UnnamedObjectsAreNotRegistered)
{
    EXPECT_EQ(NamedColour::GetAllRegisteredObjects().Count(), 0u);
    NamedColour::RegisterObject(Colour(nullptr, 1), NamedColour::kNameClashReplace);
    NamedColour::RegisterObject(Colour("", 1), NamedColour::kNameClashReplace);
    // Neither asking for the list nor offering unnamed objects may create the registry.
    EXPECT_EQ(NamedColour::ms_namedObjects, nullptr);
    EXPECT_EQ(Colour(nullptr, 1)->GetObjectName(), "");
}

TEST_F(NamedObjectTest, NameClashRules)
{
    struct Case
    {
        int behaviour;
        bool firstStays;
        uint32_t registeredRgb;
    };
    // Replace puts the second object in; copying keeps the first object but gives it the second
    // one's colour. The 7 matches neither of these rules, and then the first object stays
    // unchanged.
    for (const Case& c : {Case{NamedColour::kNameClashReplace, false, 0x222222},
                          Case{NamedColour::kNameClashCopyContents, true, 0x222222}, Case{7, true, 0x111111}})
    {
        SCOPED_TRACE(c.behaviour);
        NamedColour::DestroyRegistry();
        auto first = Colour("red", 0x111111);
        auto second = Colour("red", 0x222222);
        NamedColour::RegisterObject(first, NamedColour::kNameClashReplace);
        NamedColour::RegisterObject(second, static_cast<NamedColour::NameClashBehaviour>(c.behaviour));
        ASSERT_EQ(Registry().size(), 1u);
        NamedColour* registered = Registry().begin()->second.get();
        EXPECT_EQ(registered == first.get(), c.firstStays);
        EXPECT_EQ(registered->rgb, c.registeredRgb);
        EXPECT_EQ(registered->GetObjectName(), "red");
    }
}

TEST_F(NamedObjectTest, RenamedObjectStaysUnderOldNameAndUnregisterRemovesByName)
{
    auto a = Colour("alpha", 1);
    auto b = Colour("beta", 2);
    // Registered in reverse, so the order found below comes from the names and not from the calls.
    NamedColour::RegisterObject(b, NamedColour::kNameClashReplace);
    NamedColour::RegisterObject(a, NamedColour::kNameClashReplace);

    {
        // The array holds references of its own; the scope drops them before the retain count of b
        // is checked.
        auto all = NamedColour::GetAllRegisteredObjects();
        ASSERT_EQ(all.Count(), 2u);
        EXPECT_EQ(all[0].get(), a.get());
        EXPECT_EQ(all[1].get(), b.get());
    }

    VObjectRef<VString> nameObject = a->name;
    a->SetObjectName("gamma");
    EXPECT_EQ(a->name.get(), nameObject.get()); // the name object takes the new text
    EXPECT_EQ(Registry().count(SString("alpha")), 1u);
    EXPECT_EQ(Registry().count(SString("gamma")), 0u);

    // An object that carries a registered name removes that entry, whoever holds it.
    auto impostor = Colour("beta", 3);
    NamedColour::UnregisterObject(impostor);
    EXPECT_EQ(Registry().count(SString("beta")), 0u);
    // The registry's reference is gone and the local one remains, although a different object was
    // passed in.
    EXPECT_EQ(b->RetainCount(), 1);
}

// ---------------------------------------------------------------------------
// Tree nodes

struct Payload
{
    // Counts destructions through a pointer that copies share, so a destroyed temporary would
    // count as well. A null pointer turns the counting off.
    Payload(std::string name_, int* destroyed_) : name(std::move(name_)), destroyed(destroyed_) {}
    Payload(const Payload&) = default;
    ~Payload()
    {
        if (destroyed) ++*destroyed;
    }
    std::string name;
    int* destroyed;
};

TEST(TreeNode, ChildrenKnowTheirParentAndDieWithTheRoot)
{
    int destroyed = 0;
    std::shared_ptr<TreeNode<Payload>> survivor;
    {
        TreeNode<Payload> root("root", &destroyed);
        EXPECT_EQ(root.parent, nullptr);
        // Builds the payload from the arguments. A temporary payload here would raise the count
        // above the 2 expected at the end.
        TreeNode<Payload>* a = root.AddNewChild("a", &destroyed);
        // Goes through a temporary payload and a copy, so it is given no counter.
        TreeNode<Payload>* b = root.AddNewChild(Payload("b", nullptr));
        TreeNode<Payload>* a1 = a->AddNewChild("a1", &destroyed);
        EXPECT_EQ(a->parent, &root);
        EXPECT_EQ(b->parent, &root);
        EXPECT_EQ(a1->parent, a);
        ASSERT_EQ(root.children.size(), 2u);
        EXPECT_EQ(root.children[0].get(), a);
        EXPECT_EQ(root.children[1]->payload.name, "b");
        // A second owner for a1, which keeps the node alive after its parent is gone.
        survivor = a->children[0];
    }
    EXPECT_EQ(destroyed, 2); // root and a; a1 is still shared
    ASSERT_TRUE(survivor);
    // The link to the dead parent was cleared, so the survivor does not point at freed memory.
    EXPECT_EQ(survivor->parent, nullptr);
    survivor.reset();
    EXPECT_EQ(destroyed, 3);
}

// ---------------------------------------------------------------------------
// Swapping

TEST(SwapVariables, ExchangesReferencesAndFixedStrings)
{
    auto x = Str("x");
    auto y = Str("y");
    VObjectRef<VString> rx = x;
    VObjectRef<VString> ry = y;
    SwapVariables(rx, ry);
    EXPECT_EQ(rx.get(), y.get());
    EXPECT_EQ(ry.get(), x.get());
    // One local reference and one swapped one: exchanging must leave the counts as they were.
    EXPECT_EQ(x->RetainCount(), 2);
    EXPECT_EQ(y->RetainCount(), 2);

    VFixedString<64> one("first");
    // 64 includes the terminator, so of the 80 characters 63 are kept.
    VFixedString<64> two(std::string(80, 'z').c_str());
    SwapVariables(one, two);
    EXPECT_EQ(std::string(one.CString()), std::string(63, 'z'));
    EXPECT_STREQ(two.CString(), "first");
}

// ---------------------------------------------------------------------------
// Plain arrays

TEST(PlainArray, ReportsTheBaseClassRecord)
{
    VArray1<float> floats;
    VArray1<int> ints;
    // Array types share the record of their base and do not register one per element type.
    EXPECT_STREQ(floats.ClassName(), "VArrayBase");
    EXPECT_EQ(ints.Class(), VArrayBase::TheClass());
    EXPECT_EQ(VArrayBase::TheClass()->Parent(), VObject::TheClass());
    // The base record cannot make an object, so New gives null.
    EXPECT_FALSE(VArrayBase::New());
    EXPECT_EQ(floats.data, nullptr);
    // An empty array is already marked as owner although it has no storage yet.
    EXPECT_EQ(floats.flags, uint32_t(VArray1<float>::kArrayOwnsStorage));
}

TEST(PlainArray, ExpandDoublesFromSixteenOrGrowsByTheAmountKeepingElements)
{
    VArray1<int> a;
    // The append idiom of the users.
    for (int i = 0; i < 20; ++i)
    {
        if (a.size == a.capacity)
        {
            // An argument of 0 picks the growth itself: 16 slots from nothing, then 32 when the
            // seventeenth element arrives.
            ASSERT_TRUE(a.Expand(0));
        }
        a.data[a.size++] = i * 10;
        if (i == 0)
        {
            EXPECT_EQ(a.capacity, 16);
        }
    }
    EXPECT_EQ(a.capacity, 32);
    // A given amount is added exactly: 32 + 5 = 37.
    ASSERT_TRUE(a.Expand(5));
    EXPECT_EQ(a.capacity, 37);
    EXPECT_EQ(a.size, 20);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(a.data[i], i * 10);
    // Slots past the size are cleared, not left with random contents.
    for (int i = 20; i < 37; ++i) EXPECT_EQ(a.data[i], 0);
}

TEST(PlainArray, InitReusesStorageOfTheSameSizeAndKind)
{
    VArray1<float> a;
    a.init(64, 1.0f);
    float* first = a.data;
    ASSERT_NE(first, nullptr);

    {
        TorvaTest::AllocationCounter counter;
        // Same count and same kind of storage: the elements are overwritten in place without
        // allocating.
        a.init(64, 2.0f);
        EXPECT_EQ(counter.Allocations(), 0u);
    }
    EXPECT_EQ(a.data, first);
    EXPECT_EQ(a.data[63], 2.0f);

    // Storage from init() does not serve an aligned request, so the kind changes here and the flag
    // records it.
    a.init_aligned(64, 3.0f);
    EXPECT_EQ(a.flags, uint32_t(VArray1<float>::kArrayOwnsStorage | VArray1<float>::kArrayAligned));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data) % 16, 0u);
    {
        TorvaTest::AllocationCounter counter;
        a.init_aligned(64, 4.0f);
        EXPECT_EQ(counter.Allocations(), 0u);
    }
    {
        TorvaTest::AllocationCounter counter;
        a.init(64, 5.0f);
        EXPECT_EQ(counter.Allocations(), 1u); // aligned storage does not serve an unaligned request
    }
    EXPECT_EQ(a.flags, uint32_t(VArray1<float>::kArrayOwnsStorage));
    EXPECT_EQ(a.size, 64);
    EXPECT_EQ(a.capacity, 64);
    EXPECT_EQ(a.data[0], 5.0f);

    // A count of zero releases the storage and does not keep an empty block.
    a.init(0, 0.0f);
    EXPECT_EQ(a.data, nullptr);
    EXPECT_EQ(a.size, 0);
}

TEST(PlainArray, ReserveKeepsStorageOnlyForTheSameCount)
{
    auto held = Str("held");
    VArray1<VObjectRef<VString>> a;
    a.init(4, held);
    // One local reference plus four slots.
    EXPECT_EQ(held->RetainCount(), 5);
    VObjectRef<VString>* storage = a.data;

    // The same count keeps the storage and its old contents; only the size goes back to 0. A
    // caller that fills the slots replaces the old references one by one.
    a.reserve(4);
    EXPECT_EQ(a.size, 0);
    EXPECT_EQ(a.data, storage);
    EXPECT_EQ(held->RetainCount(), 5); // the old slots still count until replaced

    // Another count, even a smaller one, means new storage: the four old slots are released and
    // the three new ones start out null.
    a.reserve(3);
    EXPECT_EQ(held->RetainCount(), 1);
    EXPECT_EQ(a.size, 0);
    EXPECT_EQ(a.capacity, 3);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(a.data[i]);
}

TEST(PlainArray, AssigningFromAViewSharesTheStorage)
{
    float outside[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // A view is an array whose flags lack the ownership bit, so its destructor leaves the storage
    // to whoever owns it.
    VArray1<float> view;
    view.data = outside;
    view.size = 8;
    view.capacity = 0;
    view.flags = 0;
    {
        VArray1<float> target;
        target.init(3, 9.0f);
        // The target gives up its own three elements and takes over pointer, size, capacity and
        // flags as they are. The viewed storage must therefore outlive both arrays.
        target = view;
        EXPECT_EQ(target.data, outside);
        EXPECT_EQ(target.size, 8);
        EXPECT_EQ(target.capacity, 0);
        EXPECT_EQ(target.flags, 0u);
    } // must not free the viewed storage
    EXPECT_EQ(outside[7], 8.0f);

    // Growing a view makes an owned copy and leaves the viewed storage alone.
    ASSERT_TRUE(view.Expand(0));
    EXPECT_NE(view.data, outside);
    // The capacity of 0 makes this a first growth, to 16, and the 8 elements are carried over.
    EXPECT_EQ(view.capacity, 16);
    EXPECT_EQ(view.data[7], 8.0f);
    EXPECT_TRUE(view.flags & VArray1<float>::kArrayOwnsStorage);
}

TEST(PlainArray, AssigningFromAnOwnerCopiesAndCountsReferences)
{
    auto x = Str("x");
    VArray1<VObjectRef<VString>> source;
    // The second argument asks for aligned storage, a property the copy has to take over as well.
    source.internal_init(2, true);
    source.data[1] = x;
    VArray1<VObjectRef<VString>> target;
    target = source;
    EXPECT_EQ(target.size, 2);
    EXPECT_NE(target.data, source.data);
    EXPECT_TRUE(target.flags & VArray1<VObjectRef<VString>>::kArrayAligned);
    EXPECT_EQ(target.data[1].get(), x.get());
    // The local reference, the source slot and the target slot.
    EXPECT_EQ(x->RetainCount(), 3);
    // Releasing the old contents before copying would destroy the source here, so self-assignment
    // must change nothing.
    target = target;
    EXPECT_EQ(x->RetainCount(), 3);
}

TEST(PlainArray, DestroyingReleasesEverySlotUpToCapacity)
{
    auto x = Str("x");
    {
        VArray1<VObjectRef<VString>> a;
        a.reserve(4);
        a.data[3] = x; // beyond size, still counted
        ASSERT_TRUE(a.Expand(0)); // the growth copies only [0, size) and drops the rest
        EXPECT_EQ(x->RetainCount(), 1);
        // Slot 7 exists only after the growth from 4. The size stays 0, so the final count of 1
        // shows that destruction goes by capacity.
        a.data[7] = x;
        EXPECT_EQ(a.size, 0);
        EXPECT_EQ(x->RetainCount(), 2);
    }
    EXPECT_EQ(x->RetainCount(), 1);
}

} // namespace
