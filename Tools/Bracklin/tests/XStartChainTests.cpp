// The real program's start-up chain under the test's Xvfb, against an https
// service of the test's own (its own authority, named to the program by
// VENDRASIL_SERVICE_CA_FILE), a Secret Service on a private bus holding the
// remembered password, and installed products of the test's making: the
// connection check, the login, the scan and the products page in that order
// by the service's request log, the program's log and the dialogs on the
// screen; working offline; and an installer in another process adding a
// product while the program runs. Screenshots of each step are kept.
#include <gtest/gtest.h>

#include "HTTPSServer.h"
#include "KeyChain.h"
#include "PlatformFolders.h"
#include "PlatformPreferences.h"
#include "ProductsFixture.h"
#include "SecretServiceSession.h"
#include "VRegistry.h"

// The X headers' macros last.
#include "BracklinProgramFixture.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using BracklinTest::SecretServiceSession;
using LauncherProbe::Launcher;
using LauncherProbe::WaitFor;

constexpr const char kUser[] = "ann.lee@example.com";
constexpr const char kPassword[] = "snare & kick 7";
constexpr const char kProduct[] = "Chain Kit";
constexpr const char kLateProduct[] = "Late Kit";
constexpr const char kLaterProduct[] = "Later Kit";
constexpr const char kScanBanner[] = "ENUMERATING INSTALLED PRODUCTS";
constexpr int kRootWidth = 1150;
constexpr int kRootHeight = 600;
constexpr uint32_t kDialogFill = 0x32353A; // every overlay dialog's backing

struct Rect
{
    int x, y, width, height;
};

// A screenshot of the program's window; the root control is its lowest
// 600 rows (the drawn menu bar sits above them).
class Shot
{
public:
    Shot(Display* display, Window window)
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display, window, &attributes)) return;
        m_width = attributes.width;
        m_height = attributes.height;
        m_surface.reset(TorvaTest::Screenshot(display, window, m_width, m_height));
        cairo_surface_flush(m_surface.get());
    }
    bool Valid() const { return m_surface && m_height >= kRootHeight; }
    int RootTop() const { return m_height - kRootHeight; }
    // A pixel of the root control, 0xRRGGBB; outside reads as 0.
    uint32_t At(int x, int y) const
    {
        y += RootTop();
        if (!Valid() || x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
        const unsigned char* data = cairo_image_surface_get_data(m_surface.get());
        const int stride = cairo_image_surface_get_stride(m_surface.get());
        return reinterpret_cast<const uint32_t*>(data + y * stride)[x] & 0xFFFFFF;
    }
    bool SameAs(const Shot& other, const Rect& r) const
    {
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                if (At(x, y) != other.At(x, y)) return false;
        return true;
    }
    // The overlay dialog at the top of the root, by its size: it slides in
    // from above and rests with its top border just out of sight.
    std::string Dialog() const
    {
        const int row = 5, centre = kRootWidth / 2;
        if (At(centre, row) != kDialogFill) return "";
        int left = centre, right = centre, bottom = row;
        while (At(left - 1, row) == kDialogFill) --left;
        while (At(right + 1, row) == kDialogFill) ++right;
        // Clear of the rounded bottom corners and of every control.
        while (At(left + 8, bottom + 1) == kDialogFill) ++bottom;
        const int width = right - left + 3, height = bottom + 3;
        struct Known
        {
            const char* name;
            int width, height;
        };
        for (const Known& known : {Known{"connection", 400, 180}, Known{"login", 440, 300}, Known{"scan", 500, 160},
                                  Known{"preferences", 460, 220}})
            if (std::abs(width - known.width) <= 2 && std::abs(height - known.height) <= 2) return known.name;
        return "dialog " + std::to_string(width) + "x" + std::to_string(height);
    }
    // Where the dialog's left border is (its top border is at -1).
    int DialogLeft() const
    {
        int left = kRootWidth / 2;
        while (At(left - 1, 5) == kDialogFill) --left;
        return left - 1;
    }
    bool Write(const std::string& path) const
    {
        return Valid() && cairo_surface_write_to_png(m_surface.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
    }

private:
    struct Destroy
    {
        void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
    };
    std::unique_ptr<cairo_surface_t, Destroy> m_surface;
    int m_width = 0;
    int m_height = 0;
};

// The footer's two labels, the toolbar's downloads tab and the right part of
// its updates button, in root coordinates (the dialogs never reach them).
const Rect kFooterStatus{12, kRootHeight - 30 + 6, 300, 18};
const Rect kFooterUser{488, kRootHeight - 30 + 6, 400, 18};
const Rect kDownloadsTab{16 + 132, 12, 128, 32};
const Rect kUpdatesButton{830, 9, 54, 26};
// Where the overlay dialogs show.
const Rect kDialogBand{300, 0, 550, 320};

class XServerStartChain : public BracklinTest::XServerBracklin
{
protected:
    void SetUp() override
    {
        XServerBracklin::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const std::string missing = SecretServiceSession::MissingPrograms();
        if (!missing.empty()) GTEST_SKIP() << "No Secret Service to test with: " << missing << " missing";
        m_secrets = &SecretServiceSession::Shared();
        ASSERT_TRUE(m_secrets->IsReady()) << "the test's session bus and keyring did not start";
        m_server = std::make_unique<TestTools::HTTPSServer>(BRACKLIN_TEST_SERVICE_SERVER);
        ASSERT_TRUE(m_server->IsRunning()) << "openssl or the Python https server did not start";
        setenv("VENDRASIL_SERVICE_URL", m_server->URL("/").c_str(), 1);
        setenv("VENDRASIL_SERVICE_CA_FILE", m_server->CAFile().c_str(), 1);

        // A first start: a preference tree without "WindowSize", the
        // remembered name with its password in the keyring, "AutoLogin" on.
        for (const char* domain : {"com.vendrasil.bracklin", "com.vendrasil.chaintest"})
            fs::remove(Preferences(domain));
        Set("vendrasil/bracklin/UserName", kUser);
        Set("vendrasil/bracklin/RememberMe", "True");
        Set("vendrasil/bracklin/AutoLogin", "True");
        m_secrets->Tool({"clear", "service", KeyChain::kServiceName});
        ASSERT_EQ(m_secrets->Tool({"store", "--label=Bracklin", "service", KeyChain::kServiceName, "account", kUser},
                                  kPassword),
                  0);
        Install(kProduct, "chainkit", "2.1.0");

        m_output = std::string(BRACKLIN_TEST_OUTPUT) + "/" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_output);
        namespace Platform = VFoundation::Platform;
        m_log = Platform::StateHomeFolder(Platform::SystemFolderFacts()) + "/Vendrasil/Vendrasil Bracklin.log";
        fs::remove(m_log);
    }
    void TearDown() override
    {
        unsetenv("VENDRASIL_SERVICE_URL");
        unsetenv("VENDRASIL_SERVICE_CA_FILE");
        if (m_secrets) m_secrets->Tool({"clear", "service", KeyChain::kServiceName});
        m_server.reset();
        XServerBracklin::TearDown();
    }

    static std::string Preferences(const char* domain)
    {
        return VFoundation::Platform::PreferenceFilePath(VFoundation::Platform::PreferenceScope::kCurrentUser, domain);
    }
    static void Set(const std::string& path, const std::string& value)
    {
        VFoundation::VRegistry::WriteStringForKeyAbsolute(path.c_str(), value.c_str(), true);
    }
    // A bundle under the test's HOME; its record and its installed-products
    // entry, as an installer writes them.
    static std::string Bundle(const std::string& slug, const std::string& version)
    {
        return BracklinTest::MakeBundle(BracklinTest::Home() + "/ChainProducts", slug + ".app", version);
    }
    static void Install(const std::string& name, const std::string& slug, const std::string& version)
    {
        const std::string record = "vendrasil/chaintest/" + slug;
        Set(record + "/binlocation_0", Bundle(slug, version));
        Set(std::string(Software::kInstalledProductsKey) + "/" + name, record);
    }

    void Hold(const char* step, bool held)
    {
        const std::string file = m_server->PortFile() + ".hold-" + step;
        if (held)
            TestTools::WriteText(file, "");
        else
            fs::remove(file);
    }
    std::string Requests() const { return TestTools::ReadText(m_server->PortFile() + ".requests"); }
    std::string Log() const { return fs::exists(m_log) ? TestTools::ReadText(m_log) : std::string(); }
    static size_t Count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }

    // Waits for this dialog (empty: none) to show in two shots in a row, so
    // that one in the middle of its slide does not count; none counts once
    // the top of the page stands still (a dialog fades as it leaves). Every
    // known dialog seen on the way (and none) is added to m_seen once.
    bool WaitForDialog(Window window, const std::string& wanted, double seconds = 60.0)
    {
        std::string last = "?";
        std::unique_ptr<Shot> previous;
        return WaitFor(
            [&] {
                auto shot = std::make_unique<Shot>(D(), window);
                const std::string now = shot->Dialog();
                bool settled = now == last;
                if (now.empty()) settled = settled && previous && shot->SameAs(*previous, kDialogBand);
                last = now;
                previous = std::move(shot);
                const bool known = now.compare(0, 7, "dialog ") != 0;
                if (settled && known && (m_seen.empty() || m_seen.back() != now)) m_seen.push_back(now);
                return settled && now == wanted;
            },
            seconds, 50000);
    }
    Shot Keep(Window window, const std::string& name)
    {
        Shot shot(D(), window);
        EXPECT_TRUE(shot.Write(m_output + "/" + name + ".png")) << name;
        return shot;
    }
    // An XTest click at a point of the program's root control.
    void ClickAt(Window window, const Shot& shot, int x, int y)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(D(), window, m_client->Root(), x, y + shot.RootTop(), &rootX, &rootY, &child);
        m_client->MoveTo(rootX, rootY);
        m_client->Sync();
        m_client->Click(1);
        m_client->Sync();
    }

    SecretServiceSession* m_secrets = nullptr;
    std::unique_ptr<TestTools::HTTPSServer> m_server;
    std::string m_output;
    std::string m_log;
    std::vector<std::string> m_seen;
};

TEST_F(XServerStartChain, AFirstStartChecksLogsInByItselfScansAndShowsTheProductsInThatOrder)
{
    Hold("check", true);
    Hold("login", true);
    Launcher program(BRACKLIN_PROGRAM, {});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << "no window titled Bracklin";

    // The default size, centred, and the minimum the window manager is told.
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(D(), window, &attributes));
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(D(), window, m_client->Root(), 0, 0, &x, &y, &child);
    EXPECT_EQ(attributes.width, kRootWidth);
    EXPECT_GT(attributes.height, kRootHeight) << "no menu bar above the content";
    EXPECT_NEAR(x, (DisplayWidth(D(), DefaultScreen(D())) - attributes.width) / 2, 2);
    EXPECT_NEAR(y, (DisplayHeight(D(), DefaultScreen(D())) - attributes.height) / 2, 2);
    XSizeHints hints{};
    long supplied = 0;
    ASSERT_TRUE(XGetWMNormalHints(D(), window, &hints, &supplied));
    EXPECT_TRUE(hints.flags & PMinSize);
    EXPECT_EQ(hints.min_width, 900);
    EXPECT_EQ(hints.min_height, 580 + attributes.height - kRootHeight);

    // The check waits for its answer: nothing else has been asked or scanned.
    ASSERT_TRUE(WaitFor([&] { return Requests().find("GET /reg/CheckConnection.html") != std::string::npos; }, 60.0))
        << Requests();
    ASSERT_TRUE(WaitForDialog(window, "connection")) << (m_seen.empty() ? "-" : m_seen.back());
    const Shot checking = Keep(window, "1-connection-check");
    EXPECT_EQ(Count(Requests(), "/curl/login.php"), 0u) << Requests();
    EXPECT_EQ(Log().find(kScanBanner), std::string::npos);

    // Online: the login dialog logs in with the remembered name and the
    // keyring's password without a key pressed.
    Hold("check", false);
    ASSERT_TRUE(WaitFor([&] { return Requests().find("POST /curl/login.php") != std::string::npos; }, 60.0))
        << Requests();
    ASSERT_TRUE(WaitForDialog(window, "login")) << (m_seen.empty() ? "-" : m_seen.back());
    const Shot loggingIn = Keep(window, "2-login");
    EXPECT_EQ(Log().find(kScanBanner), std::string::npos) << "scanned before the login ended";
    EXPECT_FALSE(loggingIn.SameAs(checking, kFooterStatus)) << "the footer still says offline";
    EXPECT_FALSE(loggingIn.SameAs(checking, kUpdatesButton)) << "the updates button did not become enabled";
    EXPECT_TRUE(loggingIn.SameAs(checking, kDownloadsTab));

    // Signed in: the scan, then the products page with the product.
    Hold("login", false);
    ASSERT_TRUE(WaitFor([&] { return Log().find(kProduct) != std::string::npos; }, 60.0)) << Log();
    ASSERT_TRUE(WaitForDialog(window, "")) << (m_seen.empty() ? "-" : m_seen.back());
    const Shot products = Keep(window, "3-products");
    EXPECT_TRUE(products.SameAs(loggingIn, kFooterStatus)) << "the footer no longer says online";
    EXPECT_FALSE(products.SameAs(loggingIn, kFooterUser)) << "the footer does not show the signed-in user";
    EXPECT_TRUE(products.SameAs(loggingIn, kDownloadsTab));
    EXPECT_TRUE(products.SameAs(loggingIn, kUpdatesButton));

    const std::string requests = Requests();
    const size_t check = requests.find("GET /reg/CheckConnection.html");
    const size_t login = requests.find("POST /curl/login.php");
    const size_t details = requests.find("/curl/userinfo.php?qvsid=tok-chain-7e21");
    EXPECT_LT(check, login) << requests;
    EXPECT_LT(login, details) << requests;
    EXPECT_NE(details, std::string::npos) << requests;
    EXPECT_EQ(Count(requests, "/reg/CheckConnection.html"), 1u) << requests;
    EXPECT_EQ(Count(requests, "/curl/login.php"), 1u) << requests;
    EXPECT_EQ(Count(Log(), kScanBanner), 1u) << Log();
    // The scan may pass too quickly to be seen; the order may not change.
    std::vector<std::string> expected = {"connection", "login", "scan", ""};
    if (std::find(m_seen.begin(), m_seen.end(), "scan") == m_seen.end()) expected.erase(expected.begin() + 2);
    EXPECT_EQ(m_seen, expected);
    EXPECT_NE(Log().find("Trusting the certificate authority in \"" + m_server->CAFile() + "\""), std::string::npos)
        << Log();

    Close(window);
    EXPECT_EQ(program.Wait(40.0), 0);
}

TEST_F(XServerStartChain, WorkingOfflineInTheConnectionDialogGoesStraightToTheScan)
{
    TestTools::WriteText(m_server->PortFile() + ".fail-check", "");
    Launcher program(BRACKLIN_PROGRAM, {});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << "no window titled Bracklin";
    ASSERT_TRUE(WaitForDialog(window, "connection")) << (m_seen.empty() ? "-" : m_seen.back());

    // The failed check offers its two buttons; "Offline" is the left one.
    constexpr uint32_t kButtonFill = 0x464A50;
    int left = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            Shot shot(D(), window);
            left = shot.DialogLeft();
            return shot.At(left + 194 + 4, 140 - 1 + 4) == kButtonFill;
        },
        60.0, 50000))
        << "the check's failure showed no buttons";
    const Shot failed = Keep(window, "1-connection-failed");
    ClickAt(window, failed, left + 194 + 45, 140 - 1 + 13);

    ASSERT_TRUE(WaitFor([&] { return Log().find(kProduct) != std::string::npos; }, 60.0)) << Log();
    ASSERT_TRUE(WaitForDialog(window, "")) << (m_seen.empty() ? "-" : m_seen.back());
    const Shot products = Keep(window, "2-products-offline");
    EXPECT_EQ(Count(Requests(), "/curl/login.php"), 0u) << Requests();
    EXPECT_EQ(std::find(m_seen.begin(), m_seen.end(), "login"), m_seen.end());
    EXPECT_EQ(Count(Log(), kScanBanner), 1u) << Log();
    // Offline: the same footer and updates button; the downloads tab, open
    // until the check ended, is disabled now.
    EXPECT_TRUE(products.SameAs(failed, kFooterStatus));
    EXPECT_TRUE(products.SameAs(failed, kFooterUser));
    EXPECT_TRUE(products.SameAs(failed, kUpdatesButton));
    EXPECT_FALSE(products.SameAs(failed, kDownloadsTab)) << "the downloads tab is still enabled offline";

    Close(window);
    EXPECT_EQ(program.Wait(40.0), 0);
}

// The installer: another process writes a product's record and its entry
// into the preference files under their lock, replacing each file whole.
// Arguments: the preference folder, the product's short name, its bundle's
// executable and its name.
constexpr const char kInstaller[] = R"PY(
import fcntl, os, sys
import xml.etree.ElementTree as tree
def write(path, key, value):
    with open(path + ".lock", "a") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.exists(path):
            document = tree.parse(path)
        else:
            root = tree.Element("root")
            tree.SubElement(root, "VRegistry", name=os.path.basename(path)[:-4])
            document = tree.ElementTree(root)
        entry = tree.SubElement(document.getroot().find("VRegistry"), "string", name=key)
        entry.set("value", value)
        document.write(path + ".new", encoding="UTF-8", xml_declaration=True)
        os.rename(path + ".new", path)
folder, slug, executable, name = sys.argv[1:5]
write(os.path.join(folder, "com.vendrasil.chaintest.xml"), slug + ".binlocation_0", executable)
write(os.path.join(folder, "com.vendrasil.bracklin.xml"), "installedproducts." + name, "vendrasil/chaintest/" + slug)
)PY";

TEST_F(XServerStartChain, AProductAnotherProcessInstallsIsListedWithinTheWatchPeriodOnceNoDialogShows)
{
    const std::string folder = fs::path(Preferences("com.vendrasil.bracklin")).parent_path().string();
    auto install = [&](const std::string& slug, const char* name) {
        return TestTools::RunPython("installer", kInstaller, {folder, slug, Bundle(slug, "1.0.3"), name});
    };
    auto listed = [&](const char* name) { return Log().find(name) != std::string::npos; };
    Launcher program(BRACKLIN_PROGRAM, {});
    const Window window = WaitForWindow();
    ASSERT_NE(window, 0u) << "no window titled Bracklin";
    ASSERT_TRUE(WaitFor([&] { return listed(kProduct); }, 60.0)) << Log();
    ASSERT_TRUE(WaitForDialog(window, "")) << (m_seen.empty() ? "-" : m_seen.back());
    const Shot before = Keep(window, "1-products");
    ASSERT_EQ(Count(Log(), kScanBanner), 1u) << Log();

    const auto installed = LauncherProbe::Clock::now();
    ASSERT_EQ(install("latekit", kLateProduct), 0);
    ASSERT_TRUE(WaitFor([&] { return listed(kLateProduct); }, 60.0)) << Log();
    const double seconds = std::chrono::duration<double>(LauncherProbe::Clock::now() - installed).count();
    // Within the 10 s period, with room for a loaded machine's ticks.
    EXPECT_LT(seconds, 10.0 + 5.0);
    ASSERT_TRUE(WaitForDialog(window, "")) << (m_seen.empty() ? "-" : m_seen.back());
    const Shot after = Keep(window, "2-products-with-the-late-one");
    EXPECT_EQ(Count(Log(), kScanBanner), 2u) << Log();
    const Rect page{0, 44, kRootWidth, kRootHeight - 44 - 30};
    EXPECT_FALSE(after.SameAs(before, page)) << "the page lists nothing new";

    // The preferences (its shortcut, Control and comma) show over the page:
    // a product installed meanwhile waits for them to go, a whole period and
    // more, then the scan runs at once.
    const Shot at = Keep(window, "3-before-the-preferences");
    ClickAt(window, at, kRootWidth / 2, kRootHeight - 200);
    XSetInputFocus(D(), PointerRoot, RevertToParent, CurrentTime);
    m_client->Key(XK_Control_L, true);
    m_client->Tap(XK_comma);
    m_client->Key(XK_Control_L, false);
    ASSERT_TRUE(WaitForDialog(window, "preferences")) << (m_seen.empty() ? "-" : m_seen.back());
    ASSERT_EQ(install("laterkit", kLaterProduct), 0);
    EXPECT_FALSE(WaitFor([&] { return Count(Log(), kScanBanner) > 2; }, 10.0 + 3.0)) << "scanned under a dialog";
    const Shot waiting = Keep(window, "4-preferences-while-a-product-waits");
    EXPECT_EQ(waiting.Dialog(), "preferences");
    ClickAt(window, waiting, waiting.DialogLeft() + 344 + 46, -1 + 178 + 13);
    const auto closed = LauncherProbe::Clock::now();
    ASSERT_TRUE(WaitFor([&] { return listed(kLaterProduct); }, 60.0)) << Log();
    EXPECT_LT(std::chrono::duration<double>(LauncherProbe::Clock::now() - closed).count(), 5.0)
        << "the scan waited for the next look instead of running once the dialog had gone";
    ASSERT_TRUE(WaitForDialog(window, "")) << (m_seen.empty() ? "-" : m_seen.back());
    EXPECT_FALSE(Keep(window, "5-products-with-the-later-one").SameAs(after, page)) << "the page lists nothing new";
    EXPECT_EQ(Count(Log(), kScanBanner), 3u) << Log();

    Close(window);
    EXPECT_EQ(program.Wait(40.0), 0);
}

} // namespace
