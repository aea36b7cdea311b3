#pragma once
// Bracklin's panels over an off-screen root with the shipped language, real
// products (bundles and preference entries of the test's own), and a
// recording main window and window delegate.

#include "BracklinWindow.h"
#include "GUIHelper.h"
#include "Language.h"
#include "ProductsFixture.h"
#include "VWindowDelegate.h"

#include <optional>
#include <string>
#include <vector>

namespace BracklinTest {

// Counts the multiple-versions requests that reach it.
class RecordingWindow : public BracklinWindow
{
public:
    void ShowMultipleVersionsDialog() override { ++shown; }
    int shown = 0;
};

// Every window command, in order.
class RecordingDelegate : public VCtrl::VWindowDelegate
{
public:
    void WindowCommand(int command, VCtrl::VWindow*) override { commands.push_back(command); }
    std::vector<int> commands;
};

class PanelTest : public ProductsTestOn<DialogTest>
{
protected:
    void SetUp() override
    {
        ProductsTestOn<DialogTest>::SetUp();
        m_language = Language::NewTyped();
        m_language->InitializeLanguage();
        GUIHelper::ms_language = m_language.get();
    }
    void TearDown() override
    {
        BracklinWindow::ms_appWindow = nullptr;
        GUIHelper::ms_language = nullptr;
        m_language = nullptr;
        ProductsTestOn<DialogTest>::TearDown();
    }

    // A scanned product with one program file per version (nullopt: a
    // bundle without a version).
    Software Product(const std::string& name, const std::vector<std::optional<std::string>>& versions)
    {
        const std::string registryPath = AddProduct(name);
        for (size_t i = 0; i < versions.size(); ++i)
            SetBinLocation(registryPath, int(i),
                           MakeBundle(m_bundles + "/" + name + std::to_string(i), name + ".vst", versions[i]));
        Software product;
        product.UpdateFromRegistryPath(SString(name.c_str()), SString(registryPath.c_str()));
        product.UpdateStatusWithBinScan(nullptr);
        return product;
    }

    static void SetOnline(bool online) { Bracklin::GetBracklin()->online = online; }

    VFoundation::VObjectRef<Language> m_language;
};

} // namespace BracklinTest
