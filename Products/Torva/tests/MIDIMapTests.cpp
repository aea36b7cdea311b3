/*
 * Checks the default MIDI layout, the note numbers worked out for pads and patterns, and how one
 * map item is stored and restored. ExpectedEntry restates the layout as plain rules, and the first
 * test compares its result field by field with the map for every channel and note. The item test
 * goes through a saved file first, then restores from a node built by hand that holds just two
 * attributes. Each test builds its own objects, so they can run in any order.
 */
#include "MIDIMap.h"

#include "SerializationNode.h"
#include "ToolRunner.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {

// The initial values describe an entry that no rule touches, such as channel 10, note 100. The
// data points have no field here because they are expected to be zero everywhere.
struct Expected
{
    int32_t type = 0, command = 0, engine = -1, pad = -1, pattern = -1, scene = -1;
};

// The default layout, written from its rules note by note.
Expected ExpectedEntry(unsigned channel, unsigned note)
{
    Expected e;
    const int n = static_cast<int>(note);
    if (channel <= 8)
    {
        // The engine is set before the note is looked at, so channel 3, note 0 has type 0 but
        // still engine 3.
        e.engine = channel == 8 ? -666 : static_cast<int>(channel);
        if (n >= 12 && n <= 35) e.type = 2, e.pattern = n - 12;
        if (n >= 36 && n <= 99) e.type = 1, e.pad = n - 36;
        if (n == 102) e.type = 4, e.command = 3;
        if (n == 104) e.type = 4, e.command = 4;
    }
    else if (channel == 9)
    {
        // Every note is used here, as 8 engines of 16 pads: note 37 gives engine 2, pad 5.
        e.type = 1, e.engine = n / 16, e.pad = n % 16;
    }
    else if (channel == 10 && n < 96)
    {
        e.type = 3, e.scene = n;
    }
    else if (channel == 15)
    {
        // Unlike on channel 8, the engine is set inside the ranges, so notes outside them keep -1.
        if (n >= 12 && n <= 35) e.type = 2, e.engine = -666, e.pattern = n - 12;
        if (n >= 36 && n <= 51) e.type = 1, e.engine = -666, e.pad = n - 36;
        // The scene is the note number itself, not an offset from 52.
        if (n >= 52 && n <= 67) e.type = 3, e.scene = n;
    }
    return e;
}

} // namespace

TEST(MIDIMap, DefaultLayoutMatchesItsRulesOnEveryChannelAndNote)
{
    const MIDIMap map;
    for (unsigned channel = 0; channel < 16; ++channel)
        for (unsigned note = 0; note < 128; ++note)
        {
            SCOPED_TRACE("channel " + std::to_string(channel) + " note " + std::to_string(note));
            const MIDIMapItem* item = map.GetMidiMapItem(channel, note);
            ASSERT_NE(item, nullptr);
            const Expected e = ExpectedEntry(channel, note);
            EXPECT_EQ(item->Type, e.type);
            EXPECT_EQ(item->Command, e.command);
            EXPECT_EQ(item->Engine, e.engine);
            EXPECT_EQ(item->Pad, e.pad);
            EXPECT_EQ(item->Pattern, e.pattern);
            EXPECT_EQ(item->Scene, e.scene);
            // The OR is zero only when all three data points are zero.
            EXPECT_EQ(item->DataPoint0 | item->DataPoint1 | item->DataPoint2, 0);
        }
    // The first channel and first note past the end give null, and so does -1 converted to
    // unsigned.
    EXPECT_EQ(map.GetMidiMapItem(16, 0), nullptr);
    EXPECT_EQ(map.GetMidiMapItem(0, 128), nullptr);
    EXPECT_EQ(map.GetMidiMapItem(0xffffffffu, 36), nullptr);
}

TEST(MIDIMap, PadAndPatternNotesIgnoreTheEngineAndTheEntries)
{
    const MIDIMap map;
    // The engine comes first and the pad second, despite the order in the name: pad 63 gives 36 +
    // 63 = 99.
    EXPECT_EQ(map.GetMIDINoteForPadAndEngine(3, 0), 36u);
    EXPECT_EQ(map.GetMIDINoteForPadAndEngine(0, 63), 99u);
    EXPECT_EQ(map.GetMIDINoteForPatternAndEngine(0, 23), 35u);
    EXPECT_EQ(map.GetMIDINoteForPatternAndEngine(7, 0), 12u);
    EXPECT_FALSE(MIDIMap::New().get() == nullptr);
    EXPECT_STREQ(MIDIMap::TheClass()->Parent()->Name(), "SelfSerializableObject");
}

TEST(MIDIMapItem, StoresExactlyItsSevenAttributesAndRestoresOnlyThosePresent)
{
    MIDIMapItem item;
    item.Type = MIDIMapItem::kPad;
    item.Command = 5;
    item.Engine = 2;
    item.Pad = 7;
    SerializationNode root;
    SerializationNode* node = root.AddChildNode(SString("Item"), item);
    // Saved and read back through a real file: nothing is dropped as a default.
    const std::string path = TestTools::TempPath("midimapitem.xml");
    root.RemoveDefaultAttributes(true);
    ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(path.c_str()), root));
    SerializationNode loaded;
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path.c_str()), loaded));
    SerializationNode* back = loaded.GetChildWithInstanceName(SString("Item"));
    ASSERT_NE(back, nullptr);
    std::map<std::string, std::string> attributes;
    for (const auto& [name, value] : back->GetAttributes()) attributes[name.CString()] = value.first.CString();
    // The whole map is compared, so an extra attribute fails as well as a missing one. Type and
    // Command were set above and must not appear.
    const std::map<std::string, std::string> expected = {{"Engine", "2"},     {"Pad", "7"},         {"Pattern", "-1"},
                                                         {"Scene", "-1"},     {"DataPoint0", "0"}, {"DataPoint1", "0"},
                                                         {"DataPoint2", "0"}};
    EXPECT_EQ(attributes, expected);
    EXPECT_EQ(node->GetChildCount(), 0u);

    MIDIMapItem restored;
    // Scene and Type get values other than their defaults, so a restore that reset absent fields
    // would show.
    restored.Scene = 42;
    restored.Type = 3;
    SerializationNode partial("MIDIMapItem", "Item");
    partial.SetAttribute(SString("Engine"), 5);
    partial.SetAttribute(SString("DataPoint2"), 9);
    restored.Serialize(partial, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(restored.Engine, 5);
    EXPECT_EQ(restored.DataPoint2, 9);
    EXPECT_EQ(restored.Scene, 42) << "a missing attribute keeps the field";
    EXPECT_EQ(restored.Pad, -1);
    EXPECT_EQ(restored.Type, 3) << "the type is not stored";
}
