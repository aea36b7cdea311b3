// Mouse cursors without a Display: a cursor folder that Python writes (PNG
// and JPEG images, the hot-spot file, strays) read into the pool, the
// system cursors by type, and the platform-cursor factory that the X11 host
// layer fills, here a recording one.
#include "SerializationNode.h"
#include "ToolRunner.h"
#include "VCtrlLibrary.h"
#include "VMouseCursor.h"
#include "VObjectArray.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using VCtrl::VImage;
using VCtrl::VMouseCursor;
using VFoundation::SString;

namespace {

// Hands out numbered handles and remembers what each was made from.
class RecordingFactory : public VMouseCursor::IPlatformCursorFactory
{
public:
    struct Made
    {
        std::string theme; // system cursors
        unsigned width = 0; // image cursors
        int hotX = 0;
        int hotY = 0;
    };
    VMouseCursor::PlatformCursor MakeSystemCursor(VMouseCursor::eCursorType, const char* themeName) override
    {
        made[++m_next] = Made{themeName ? themeName : "", 0, 0, 0};
        return m_next;
    }
    VMouseCursor::PlatformCursor MakeImageCursor(const VImage& image, int hotX, int hotY) override
    {
        made[++m_next] = Made{"", image.GetWidth(), hotX, hotY};
        return m_next;
    }
    void FreeCursor(VMouseCursor::PlatformCursor cursor) override { freed.insert(cursor); }

    std::map<VMouseCursor::PlatformCursor, Made> made;
    std::set<VMouseCursor::PlatformCursor> freed;

private:
    VMouseCursor::PlatformCursor m_next = 0;
};

// Square images whose width tells them apart; the same base name twice.
const char kWriteFolder[] = R"PY(
import sys
from PIL import Image
d = sys.argv[1]
Image.new("RGBA", (8, 8), (255, 0, 0, 255)).save(d + "/arrow.png")
Image.new("RGBA", (12, 12), (0, 255, 0, 128)).save(d + "/grab.png")
Image.new("RGB", (10, 10), (0, 0, 255)).save(d + "/grab.jpg", quality=90)
Image.new("RGBA", (6, 6), (0, 0, 0, 255)).save(d + "/Knob.png")
)PY";

const char kHotspots[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<root>
 <VObjectArray_CursorHotspot name="Hotspots" count="4">
  <CursorHotspot x="5" y="7" cursorName="arrow"/>
  <CursorHotspot x="1" y="1" cursorName="knob"/>
  <CursorHotspot x="9" y="9" cursorName="ghost"/>
  <CursorHotspot x="3" y="4" cursorName="arrow"/>
  <VObject x="0" y="0" cursorName="grab"/>
 </VObjectArray_CursorHotspot>
</root>
)";

class MouseCursors : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        m_folder = TestTools::TempPath(std::string("cursors-") + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        VMouseCursor::SetPlatformCursorFactory(nullptr);
        VCtrl::UninitializeLibrary();
        std::filesystem::remove_all(m_folder);
    }
    void WriteFolder(bool withHotspots)
    {
        ASSERT_EQ(TestTools::RunPython("cursor-folder", kWriteFolder, {m_folder}), 0);
        if (withHotspots) TestTools::WriteText(m_folder + "/Cursors.hotspots", kHotspots);
        TestTools::WriteText(m_folder + "/notes.txt", "not an image");
        TestTools::WriteText(m_folder + "/broken.png", "not a PNG either");
        std::filesystem::create_directories(m_folder + "/sub.png");
    }
    static VMouseCursor* Get(const char* name) { return VMouseCursor::GetMouseCursor(SString(name)); }

    std::string m_folder;
};

TEST_F(MouseCursors, AFolderGivesOneCursorPerImageBaseNameWithItsHotspot)
{
    EXPECT_EQ(Get("arrow"), nullptr) << "nothing before a folder is loaded";
    WriteFolder(true);
    RecordingFactory factory;
    VMouseCursor::SetPlatformCursorFactory(&factory);
    ASSERT_TRUE(VMouseCursor::LoadCursors(SString(m_folder), SString("Cursors.hotspots")));

    struct Expected
    {
        const char* name;
        unsigned width; // which file made it
        int x;
        int y;
    };
    // The first record of a name applies; "knob" is not "Knob"; grab.jpg
    // lists before grab.png; the VObject record is not a hot spot.
    const Expected expected[] = {{"arrow", 8, 5, 7}, {"Knob", 6, 2, 2}, {"grab", 10, 2, 2}};
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.name);
        VMouseCursor* cursor = Get(e.name);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(cursor->GetHotspotX(), e.x);
        EXPECT_EQ(cursor->GetHotspotY(), e.y);
        ASSERT_TRUE(cursor->HasPlatformCursor());
        const RecordingFactory::Made& made = factory.made.at(cursor->GetPlatformCursor());
        EXPECT_EQ(made.width, e.width);
        EXPECT_EQ(made.hotX, e.x);
        EXPECT_EQ(made.hotY, e.y);
        EXPECT_EQ(VMouseCursor::GetMouseCursorName(cursor).StdString(), e.name);
    }
    EXPECT_EQ(factory.made.size(), 3u) << "the strays, the broken file and the folder make none";
    for (const char* none : {"knob", "ghost", "notes", "broken", "sub", "Cursors", "grab.png"})
        EXPECT_EQ(Get(none), nullptr) << none;

    // Loading again changes nothing and makes no platform cursor.
    VMouseCursor* arrow = Get("arrow");
    ASSERT_TRUE(VMouseCursor::LoadCursors(SString(m_folder), SString("Cursors.hotspots")));
    EXPECT_EQ(Get("arrow"), arrow);
    EXPECT_EQ(factory.made.size(), 3u);

    // The pool goes with the library; its cursors free what they made.
    VCtrl::UninitializeLibrary();
    EXPECT_EQ(factory.freed.size(), 3u);
    EXPECT_EQ(Get("arrow"), nullptr);
    VCtrl::InitializeLibrary();
}

TEST_F(MouseCursors, WithoutAHotspotFileOrAFactoryCursorsStillExist)
{
    WriteFolder(false);
    ASSERT_TRUE(VMouseCursor::LoadCursors(SString(m_folder), SString("Cursors.hotspots")));
    for (const char* name : {"arrow", "grab", "Knob"})
    {
        VMouseCursor* cursor = Get(name);
        ASSERT_NE(cursor, nullptr) << name;
        EXPECT_EQ(cursor->GetHotspotX(), 2);
        EXPECT_EQ(cursor->GetHotspotY(), 2);
        EXPECT_FALSE(cursor->HasPlatformCursor()) << "no Display, no platform cursor";
    }
    // A folder that is not there adds nothing and is no failure.
    EXPECT_TRUE(VMouseCursor::LoadCursors(SString(m_folder + "/missing"), SString("Cursors.hotspots")));
    EXPECT_EQ(VMouseCursor::GetMouseCursorName(nullptr).StdString(), "");
    EXPECT_FALSE(VMouseCursor::CursorFromImage(nullptr, 1, 1));
    const auto image = VFoundation::MakeRef<VImage>(4u, 4u);
    const auto made = VMouseCursor::CursorFromImage(image.get(), 1, 3);
    ASSERT_TRUE(made);
    EXPECT_EQ(VMouseCursor::GetMouseCursorName(made.get()).StdString(), "") << "not pooled";
}

TEST_F(MouseCursors, SystemCursorsAreMadeOncePerTypeFromTheTheme)
{
    // The first system cursors of this process: made through the factory.
    RecordingFactory factory;
    VMouseCursor::SetPlatformCursorFactory(&factory);
    const char* const themes[] = {"left_ptr",  "left_ptr",  "hand1",     "sb_v_double_arrow",   "sb_h_double_arrow",
                                  "xterm",     "crosshair", "crosshair", "crosshair",           "bottom_right_corner",
                                  "crossed_circle"};
    std::set<VMouseCursor*> distinct;
    for (int type = 0; type < VMouseCursor::kNumCursorTypes; ++type)
    {
        SCOPED_TRACE(type);
        const auto t = static_cast<VMouseCursor::eCursorType>(type);
        EXPECT_STREQ(VMouseCursor::SystemCursorThemeName(t), themes[type]);
        VMouseCursor* cursor = VMouseCursor::SystemCursor(t);
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(VMouseCursor::SystemCursor(t), cursor) << "the same object on every call";
        distinct.insert(cursor);
        EXPECT_EQ(VMouseCursor::GetMouseCursorName(cursor).StdString(), "");
        ASSERT_TRUE(cursor->HasPlatformCursor()) << "no other test of this program asks for system cursors";
        EXPECT_EQ(factory.made.at(cursor->GetPlatformCursor()).theme, themes[type]);
    }
    EXPECT_EQ(distinct.size(), 11u) << "6, 7 and 8 are three objects showing one crosshair";
    EXPECT_EQ(VMouseCursor::SystemCursor(static_cast<VMouseCursor::eCursorType>(11)), nullptr);
    EXPECT_EQ(VMouseCursor::SystemCursor(static_cast<VMouseCursor::eCursorType>(-1)), nullptr);
    EXPECT_EQ(VMouseCursor::SystemCursorThemeName(static_cast<VMouseCursor::eCursorType>(11)), nullptr);

    // A cursor is freed only by the factory that made it.
    RecordingFactory other;
    {
        const auto image = VFoundation::MakeRef<VImage>(4u, 4u);
        auto made = VMouseCursor::CursorFromImage(image.get(), 0, 0);
        VMouseCursor::SetPlatformCursorFactory(&other);
        made = nullptr;
    }
    EXPECT_TRUE(factory.freed.empty());
    EXPECT_TRUE(other.freed.empty());
}

TEST_F(MouseCursors, HotspotsStoreAndRestoreThroughTheTypedArray)
{
    using Array = VFoundation::VObjectArrayTmpl<VMouseCursor::CursorHotspot>;
    EXPECT_STREQ(Array::TheClass()->Name(), "VObjectArray_CursorHotspot");
    Array hotspots;
    auto first = VMouseCursor::CursorHotspot::NewTyped();
    EXPECT_EQ(first->x, 2);
    EXPECT_EQ(first->y, 2);
    first->x = 11;
    first->y = -3;
    first->cursorName = SString("drag");
    hotspots.AddObjectTyped(first);
    hotspots.AddObjectTyped(VMouseCursor::CursorHotspot::NewTyped());

    VFoundation::SerializationNode root("root");
    root.SerializeChild(SString("Hotspots"), hotspots, VFoundation::ISerializable::kSerializeStore);
    root.RemoveDefaultAttributes(true);
    const std::string path = m_folder + "/Written.hotspots";
    ASSERT_TRUE(VFoundation::VXMLFile::Save(SString(path), root));
    const std::string text = TestTools::ReadText(path);
    EXPECT_NE(text.find("count=\"2\""), std::string::npos) << text;
    EXPECT_NE(text.find("cursorName=\"\""), std::string::npos) << "the name is always written: " << text;

    VFoundation::SerializationNode read("root");
    ASSERT_TRUE(VFoundation::VXMLFile::Load(SString(path), read));
    Array back;
    ASSERT_TRUE(read.RestoreChildNode(SString("Hotspots"), back));
    ASSERT_EQ(back.Count(), 2u);
    EXPECT_EQ(back[0]->x, 11);
    EXPECT_EQ(back[0]->y, -3);
    EXPECT_EQ(back[0]->cursorName.StdString(), "drag");

    // A record without numbers reads 0, 0.
    VFoundation::SerializationNode bare("CursorHotspot");
    bare.SetAttribute(SString("cursorName"), SString("x"));
    VMouseCursor::CursorHotspot restored;
    restored.Serialize(bare, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(restored.x, 0);
    EXPECT_EQ(restored.y, 0);
}

} // namespace
