// The raised uninstaller as a real program on the test's Xvfb: a product the
// real installer put into the test's install root, with the uninstaller's
// bundle beside it, is removed by clicks on Uninstall, OK and Done, and the
// program ends with status 0.
#include "DorvaneRunner.h"
#include "GoldenImage.h"
#include "VImage.h"

// The X headers' macros last.
#include "InstallRootXTest.h"

#include <cairo.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using LauncherProbe::Launcher;
using LauncherProbe::WaitFor;

class XServerQuillet : public InstallRootX::InstallRootXTest
{
protected:
    XServerQuillet() : InstallRootXTest("quillet-x") {}

    void ExpectPicture(Window window, const char* name)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        cairo_surface_t* shot = TorvaTest::Screenshot(m_client->GetDisplay(), window, 500, 148);
        // Opaque pixels, as the goldens read back.
        cairo_surface_t* opaque = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 500, 148);
        cairo_t* cr = cairo_create(opaque);
        cairo_set_source_surface(cr, shot, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(shot);
        VCtrl::VImage image;
        image.InitalizeImage(opaque, VFoundation::SString(name));
        EXPECT_TRUE(VCtrl::TestSupport::MatchesGolden(image, TORVA_UNINSTALLER_GOLDEN_DIR, name, 8));
    }
};

TEST_F(XServerQuillet, UninstallOkAndDoneRemoveTheInstalledProductAndEndWithStatusZero)
{
    const std::string login = Login();
    ASSERT_FALSE(login.empty());

    // The installer's folder: its program, the content and the uninstaller
    // bundle under the name the product gives it.
    const fs::path base = m_dir / "Products";
    const std::string dorvane = DorvaneTest::MakeBundle(base, "Torva2 Installer", DORVANE_PROGRAM);
    DorvaneTest::WriteAll(base / "Content/Kits/Acoustic.txt", "kit");
    DorvaneTest::WriteAll(base / "Content/ReadMe.txt", "read me");
    const fs::path built = fs::path(QUILLET_PROGRAM).parent_path().parent_path();
    const fs::path shipped = base / "Uninstaller/Torva2 Uninstaller.app/Contents";
    fs::create_directories(shipped / "x86_64-linux");
    fs::copy(built / "Info.plist", shipped / "Info.plist");
    fs::copy(built / "Resources", shipped / "Resources", fs::copy_options::recursive);
    fs::copy_file(QUILLET_PROGRAM, shipped / "x86_64-linux/Quillet");

    const fs::path product = m_dir / "root/usr/share/Vendrasil/Torva2";
    DorvaneTest::WriteAll(base / "Installer/Torva2.kro",
                          "{Dorvane}\n{Variables}\nTARGET, " + product.string() +
                              "\n{GlobalSetup}\nAPPLICATION_NAME, Torva2\nAPPLICATION_LOGPATH, " + product.string() +
                              "\n{Pages}\nInstallProcessView, slides\nCompletionView, Complete\n{MainInstall}\n"
                              "{Section},0, Core, Core files, Required\n"
                              "CopyDirectory, $CWD_FOLDER$/Content, $TARGET$, [recursive]\n"
                              "CopyDirectory, $CWD_FOLDER$/Uninstaller, $TARGET$, [recursive]\n");
    {
        Launcher installer(dorvane, {"-rootmode", "-uid", login});
        const Window window = WaitForWindow("Torva2 Installer");
        ASSERT_NE(window, 0u);
        const fs::path record = product / "Torva2_uninstaller.tuv";
        ASSERT_TRUE(WaitFor([&] { return fs::exists(record) && fs::exists(product / "Kits/Acoustic.txt"); }, 40.0));
        // Done shares its place with Abort: a click before the install's end
        // would ask whether to abort.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        int status = -1;
        for (int attempt = 0; attempt < 40 && status == -1; ++attempt)
        {
            ClickAt(window, 615, 400);
            status = installer.Wait(1.0);
        }
        ASSERT_EQ(status, 0);
    }
    const fs::path quillet = product / "Torva2 Uninstaller.app/Contents/x86_64-linux/Quillet";
    ASSERT_TRUE(fs::exists(quillet));
    fs::permissions(quillet, fs::perms(0755), fs::perm_options::add);

    Launcher uninstaller(quillet.string(), {"-rootmode", "-uid", login});
    const Window window = WaitForWindow("Torva2 Uninstaller");
    ASSERT_NE(window, 0u) << "no window titled \"Torva2 Uninstaller\"";
    XWindowAttributes attributes {};
    ASSERT_TRUE(XGetWindowAttributes(m_client->GetDisplay(), window, &attributes));
    EXPECT_EQ(attributes.width, 500);
    EXPECT_EQ(attributes.height, 148);
    ExpectPicture(window, "uninstaller-confirm.png");

    // Uninstall, then OK in the question (its rightmost button).
    ClickAt(window, 410 + 37, 115 + 11);
    const Window question = WaitForWindow("Confirm");
    ASSERT_NE(question, 0u);
    XWindowAttributes box {};
    ASSERT_TRUE(XGetWindowAttributes(m_client->GetDisplay(), question, &box));
    ClickAt(question, box.width - 20 - 40, box.height - 20 - 12);

    ASSERT_TRUE(WaitFor([&] { return !fs::exists(product / "Kits/Acoustic.txt"); }, 40.0));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ExpectPicture(window, "uninstaller-done.png");
    int status = -1;
    for (int attempt = 0; attempt < 40 && status == -1; ++attempt)
    {
        ClickAt(window, 410 + 37, 115 + 11);
        status = uninstaller.Wait(1.0);
    }
    EXPECT_EQ(status, 0);
    // What the installer made goes; its log and the record stay, and so
    // does the folder that holds them.
    std::set<std::string> left;
    for (const auto& item : fs::recursive_directory_iterator(product))
        left.insert(item.path().lexically_relative(product).string());
    EXPECT_EQ(left, (std::set<std::string> {"Torva2_installLog.log", "Torva2_uninstaller.tuv"}));
}

} // namespace
