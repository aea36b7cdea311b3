#pragma once
// Installed products on real files: entries of the installed-products tree
// and "binlocation_%d" values in the test's own preference files, bundles
// with an Info.plist of the test's making under the test's HOME, and the
// application log read back from the line a test marks.

#include "BracklinFixture.h"
#include "DialogFixture.h"
#include "LogFile.h"
#include "Software.h"
#include "VRegistry.h"

#include <optional>

namespace BracklinTest {

using VFoundation::SString;

// A bundle Name.ext at folder with its executable; the Info.plist carries
// version as "CFBundleVersion" (none: no such key), or is left out.
inline std::string MakeBundle(const std::string& folder, const std::string& name,
                              std::optional<std::string> version, bool withPlist = true)
{
    const std::string bundle = folder + "/" + name;
    const std::string executable = bundle + "/Contents/x86_64-linux/" + fs::path(name).stem().string();
    WriteAll(executable, "binary");
    if (withPlist)
    {
        std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                            " <key>CFBundleIdentifier</key><string>com.vendrasil.test</string>\n";
        if (version) plist += " <key>CFBundleVersion</key><string>" + *version + "</string>\n";
        plist += "</dict>\n</plist>\n";
        WriteAll(bundle + "/Contents/Info.plist", plist);
    }
    return executable;
}

inline int NextProductSerial()
{
    static int serial = 0;
    return ++serial;
}

// Over a plain bundle (BundleTest) or an off-screen root (DialogTest).
template <class Base> class ProductsTestOn : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        ClearTree();
        Software::ClearNameMap();
        fs::remove(Paths::GetNameMapUserPath().StdString());
        Bracklin::Initialize();
        // One count for every fixture: no test finds another's values.
        m_serial = NextProductSerial();
        m_bundles = Home() + "/ProductBundles/" + std::to_string(m_serial);
    }
    void TearDown() override
    {
        ClearTree();
        Software::ClearNameMap();
        fs::remove(Paths::GetNameMapUserPath().StdString());
        Base::TearDown();
    }

    static void ClearTree()
    {
        for (const auto& entry : VFoundation::VRegistry::EnumerateRegistryKey(Software::kInstalledProductsKey))
            VFoundation::VRegistry::DeleteValueAbsolute(SString(Software::kInstalledProductsKey) + "/" + entry.first,
                                                        true);
    }
    // A product entry with a registry path of this test's own (returned).
    std::string AddProduct(const std::string& name)
    {
        const std::string path = "vendrasil/producttest" + std::to_string(m_serial) + "/" + Slug(name);
        VFoundation::VRegistry::WriteStringForKeyAbsolute(
            (std::string(Software::kInstalledProductsKey) + "/" + name).c_str(), path.c_str(), true);
        return path;
    }
    static void SetBinLocation(const std::string& registryPath, int n, const std::string& file)
    {
        VFoundation::VRegistry::WriteStringForKeyAbsolute(
            (registryPath + "/binlocation_" + std::to_string(n)).c_str(), file.c_str(), true);
    }
    static std::string BinLocation(const std::string& registryPath, int n)
    {
        SString value;
        VFoundation::VRegistry::ReadStringForKeyAbsolute((registryPath + "/binlocation_" + std::to_string(n)).c_str(),
                                                         value, true);
        return value.StdString();
    }

    // The log from here on: LoggedSince() answers what was added after.
    void MarkLog()
    {
        Log().FlushLogFile();
        m_logMark = this->LogText().size();
    }
    std::string LoggedSince()
    {
        Log().FlushLogFile();
        return this->LogText().substr(m_logMark);
    }
    static LogFile& Log() { return *Bracklin::GetBracklin()->GetLogFile(); }

    // The user copy of the name map (a product name and its display name per
    // pair) with the given root version.
    static void WriteUserNameMap(const std::vector<std::pair<std::string, std::string>>& pairs, int version = 9)
    {
        std::string text = "<root version=\"" + std::to_string(version) + "\"><VDictionary>";
        for (const auto& [product, display] : pairs)
            text += "<VDictionaryPair><VString string=\"" + product + "\"/><VString string=\"" + display +
                    "\"/></VDictionaryPair>";
        WriteAll(Paths::GetNameMapUserPath().StdString(), text + "</VDictionary></root>");
    }

    std::string m_bundles;
    size_t m_logMark = 0;

private:
    // A registry path part of letters and digits only.
    static std::string Slug(const std::string& name)
    {
        std::string slug;
        for (char c : name)
            slug += std::isalnum(static_cast<unsigned char>(c)) ? char(std::tolower(c)) : 'x';
        return slug;
    }
    int m_serial = 0;
};

using ProductsTest = ProductsTestOn<BundleTest>;

} // namespace BracklinTest
