// Mouse cursors without a Display: a cursor folder that Python writes (PNG
// and JPEG images, the hot-spot file, strays) read into the pool, the
// system cursors by type, and the platform-cursor factory, here a recording
// one. Then on an Xvfb: the X11 factory's cursors shown on a real window.
#include "XServerTest.h"

#include "SerializationNode.h"
#include "ToolRunner.h"
#include "VCtrlLibrary.h"
#include "VMouseCursor.h"
#include "VObjectArray.h"
#include "VXMLFile.h"
#include "X11Cursor.h"
#include "X11CursorFactory.h"
#include "X11Display.h"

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

// As the platform without a Display: it makes no cursor. Installed for the
// tests off the display, so none of them opens the process's one connection
// before the display's test has its server.
class NoCursorFactory : public VMouseCursor::IPlatformCursorFactory
{
public:
    VMouseCursor::PlatformCursor MakeSystemCursor(VMouseCursor::eCursorType, const char*) override { return 0; }
    VMouseCursor::PlatformCursor MakeImageCursor(const VImage&, int, int) override { return 0; }
    void FreeCursor(VMouseCursor::PlatformCursor) override {}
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

// The system cursors live for the process; a test that makes them through
// its own factory starts from none.
void ForgetSystemCursors()
{
    for (auto* reference :
         {&VMouseCursor::sysArrowCursor, &VMouseCursor::sysBusyCursor, &VMouseCursor::sysHandCursor,
          &VMouseCursor::sysUpDownCursor, &VMouseCursor::sysLeftRightCursor, &VMouseCursor::sysIBeamCursor,
          &VMouseCursor::sysResizeCursor, &VMouseCursor::sysCrossHairsCursor, &VMouseCursor::sysPlusCursor,
          &VMouseCursor::sysResizeNWSECursor, &VMouseCursor::sysNotAllowedCursor})
        *reference = nullptr;
}

class MouseCursors : public testing::Test
{
protected:
    void SetUp() override
    {
        VCtrl::InitializeLibrary();
        ForgetSystemCursors();
        VMouseCursor::SetPlatformCursorFactory(&m_noCursors);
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
    NoCursorFactory m_noCursors;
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

TEST_F(MouseCursors, WithoutAHotspotFileOrPlatformCursorsCursorsStillExist)
{
    WriteFolder(false);
    ASSERT_TRUE(VMouseCursor::LoadCursors(SString(m_folder), SString("Cursors.hotspots")));
    for (const char* name : {"arrow", "grab", "Knob"})
    {
        VMouseCursor* cursor = Get(name);
        ASSERT_NE(cursor, nullptr) << name;
        EXPECT_EQ(cursor->GetHotspotX(), 2);
        EXPECT_EQ(cursor->GetHotspotY(), 2);
        EXPECT_FALSE(cursor->HasPlatformCursor()) << "as without a Display";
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
        ASSERT_TRUE(cursor->HasPlatformCursor());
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

// --- On a display ---------------------------------------------------------------

namespace X11 = VFoundation::Platform::X11;

// Straight RGBA as PIL writes it: opaque blue in the top-left corner, the
// rest half-covering red; the hot spot file puts the hot spot at (4, 3).
const char kWriteShownFolder[] = R"PY(
import sys
from PIL import Image
d = sys.argv[1]
image = Image.new("RGBA", (6, 5), (255, 0, 0, 128))
image.putpixel((0, 0), (0, 0, 255, 255))
image.save(d + "/grab.png")
)PY";

class XServerMouseCursors : public TorvaTest::XServerTest
{
protected:
    void SetUp() override
    {
        TorvaTest::XServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        VCtrl::InitializeLibrary();
        ForgetSystemCursors();
        // Back to the default factory.
        VMouseCursor::SetPlatformCursorFactory(nullptr);
        m_client = std::make_unique<TorvaTest::XTestClient>();
        ASSERT_NE(m_client->GetDisplay(), nullptr);
        m_window = m_client->MakeWindow(20, 20, 100, 80);
        m_client->MoveTo(60, 50);
        m_client->Sync();
        m_folder = TestTools::TempPath("shown-cursors-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override
    {
        ForgetSystemCursors();
        if (VCtrl::IsLibraryInitialized()) VCtrl::UninitializeLibrary();
        if (!m_folder.empty()) std::filesystem::remove_all(m_folder);
    }
    // As the host cursor shows one: its platform cursor defined on the window.
    TorvaTest::ShownCursor Show(const VMouseCursor* cursor)
    {
        return TorvaTest::DefineAndReadCursor(m_client->GetDisplay(), m_window, cursor->GetPlatformCursor());
    }

    std::unique_ptr<TorvaTest::XTestClient> m_client;
    Window m_window = None;
    std::string m_folder;
};

TEST_F(XServerMouseCursors, SystemAndFolderCursorsAreRealXCursorsTheWindowShows)
{
    ASSERT_NE(X11::SharedDisplay(), nullptr);
    VCtrl::X11CursorFactory* factory = VCtrl::X11CursorFactory::ForSharedDisplay();
    ASSERT_NE(factory, nullptr);
    const size_t liveBefore = factory->LiveCursors();

    // The first cursor asked for installs the X11 factory; every type gets a
    // cursor of its own that the window really shows.
    std::vector<TorvaTest::ShownCursor> shown;
    std::set<VMouseCursor::PlatformCursor> handles;
    for (int type = 0; type < VMouseCursor::kNumCursorTypes; ++type)
    {
        SCOPED_TRACE(type);
        VMouseCursor* cursor = VMouseCursor::SystemCursor(static_cast<VMouseCursor::eCursorType>(type));
        ASSERT_NE(cursor, nullptr);
        EXPECT_EQ(VMouseCursor::PlatformCursorFactory(), factory);
        ASSERT_TRUE(cursor->HasPlatformCursor());
        EXPECT_TRUE(handles.insert(cursor->GetPlatformCursor()).second);
        X11::ErrorTrap trap;
        shown.push_back(Show(cursor));
        EXPECT_FALSE(trap.Failed()) << "a real X cursor";
        EXPECT_GT(shown.back().width, 0);
    }
    EXPECT_EQ(factory->LiveCursors(), liveBefore + 11);
    // Arrow and busy are one picture, so are the three crosshairs; the
    // window showed each of the eleven cursors in turn.
    std::set<unsigned long> serials;
    for (const TorvaTest::ShownCursor& one : shown) serials.insert(one.serial);
    EXPECT_EQ(serials.size(), 11u);
    EXPECT_EQ(shown[0].pixels, shown[1].pixels);
    EXPECT_EQ(shown[6].pixels, shown[7].pixels);
    EXPECT_EQ(shown[7].pixels, shown[8].pixels);
    EXPECT_NE(shown[0].pixels, shown[7].pixels);

    // A folder cursor shows the file's pixels, premultiplied, at its hot spot.
    ASSERT_EQ(TestTools::RunPython("shown-cursor-folder", kWriteShownFolder, {m_folder}), 0);
    TestTools::WriteText(m_folder + "/Cursors.hotspots", R"(<?xml version="1.0" encoding="UTF-8"?>
<root><VObjectArray_CursorHotspot name="Hotspots" count="1"><CursorHotspot x="4" y="3" cursorName="grab"/></VObjectArray_CursorHotspot></root>
)");
    ASSERT_TRUE(VMouseCursor::LoadCursors(SString(m_folder), SString("Cursors.hotspots")));
    VMouseCursor* grab = VMouseCursor::GetMouseCursor(SString("grab"));
    ASSERT_NE(grab, nullptr);
    ASSERT_TRUE(grab->HasPlatformCursor());
    const TorvaTest::ShownCursor folderShown = Show(grab);
    EXPECT_EQ(folderShown.width, 6);
    EXPECT_EQ(folderShown.height, 5);
    EXPECT_EQ(folderShown.hotX, 4);
    EXPECT_EQ(folderShown.hotY, 3);
    std::vector<uint32_t> expected(30, 0x80800000u);
    expected[0] = 0xFF0000FFu;
    EXPECT_EQ(folderShown.pixels, expected);
    EXPECT_EQ(factory->LiveCursors(), liveBefore + 12);

    // It frees only what it made: a handle of another maker is left alone
    // (freeing it would fail on the server).
    {
        X11::ErrorTrap trap;
        factory->FreeCursor(0x7654321u);
        EXPECT_FALSE(trap.Failed());
    }
    // The pool goes with the library, the system cursors with their
    // references; each frees its X cursor.
    VCtrl::UninitializeLibrary();
    EXPECT_EQ(factory->LiveCursors(), liveBefore + 11);
    ForgetSystemCursors();
    EXPECT_EQ(factory->LiveCursors(), liveBefore);
}

} // namespace
