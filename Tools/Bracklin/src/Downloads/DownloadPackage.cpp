/*
 * Reads a package file into the list of addresses and local paths to fetch, and writes such a file
 * from its contents. Reading parses the XML into a node tree, checks the folder name, the
 * installer path and the web location, and refuses the whole package if one of them fails. Only
 * then does it walk the file entries, where a bad one is skipped and the rest stay. Both
 * directions use the same node names, so a name changed in the writer must change in the reader
 * too.
 */
#include "DownloadPackage.h"

#include "DownloadNames.h"
#include "SerializationNode.h"
#include "SystemDialog.h"
#include "VPath.h"
#include "VString.h"
#include "VURL.h"
#include "VXMLFile.h"

#include <fstream>
#include <sstream>

using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VPath;
using VFoundation::VString;

namespace {

bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7F;
}

using DownloadNames::Printable;

// A missing node gives an empty string rather than an error. The reader relies on this: an empty
// folder name is refused by the path rule, while an empty ExePathMac is allowed.
SString ReadString(const SerializationNode& root, const char* name)
{
    VString value;
    if (SerializationNode* child = root.GetChildWithClassAndInstanceName("VString", name))
        value.Serialize(*child, VFoundation::ISerializable::kSerializeRestore);
    return value;
}

void AddString(SerializationNode& root, const char* name, const SString& text)
{
    VString value(text);
    root.AddChildNode(SString(name), static_cast<VFoundation::VObject*>(&value));
}

bool ReadWholeFile(const SString& path, std::string& bytes)
{
    std::ifstream in(path.CString(), std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return true;
}

SString Joined(const SString& folder, const SString& component)
{
    SString path = folder;
    VPath::AppendPathComponent(path, component);
    return path;
}

} // namespace

bool IsSafeRelativePackagePath(const std::string& path)
{
    if (path.empty()) return false;
    size_t start = 0;
    // Walks the components between slashes. "bin/app" yields "bin" and "app" and passes; "/bin"
    // starts with an empty component and "bin/" ends with one, so both are refused.
    for (;;)
    {
        const size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == "..") return false;
        for (char c : part)
            if (c == '\\' || IsControl(static_cast<unsigned char>(c))) return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

bool IsAcceptedWebLocation(const std::string& location)
{
    for (char c : location)
        if (IsControl(static_cast<unsigned char>(c)) || c == ' ' || c == '\\') return false;
    if (location.compare(0, 8, "https://") == 0) return location.size() > 8 && location[8] != '/';
    static const std::string loopback = "http://127.0.0.1";
    return location.compare(0, loopback.size(), loopback) == 0 &&
           (location.size() == loopback.size() || location[loopback.size()] == ':' ||
            location[loopback.size()] == '/');
}

std::string PackageFailedAlertText(const SString& packagePath)
{
    return "The download file\n\n" + VPath::GetLastPathComponent(packagePath).StdString() +
           "\n\nhas failed to open.\nThis most likely indicates that it has become corrupted.\nPlease try to "
           "download this file again, or contact Vendrasil technical support";
}

void ShowPackageFailedAlert(const SString& packagePath, const char* localizedTitle)
{
    SystemDialog::ShowAlertDialog(localizedTitle, PackageFailedAlertText(packagePath).c_str());
}

bool ReadDownloadPackage(const SString& path, const SString& destinationFolder, DownloadPackage& package,
                         const PackageLog& log)
{
    package = DownloadPackage();
    const auto say = [&log](const std::string& line) {
        // The log is optional: an empty function object would throw when called.
        if (log) log(line.c_str());
    };
    SerializationNode root("root", "");
    if (!VFoundation::VXMLFile::Load(path, root)) return false;

    const SString webLocation = ReadString(root, "WebLocation");
    const SString description = ReadString(root, "UserDescription");
    const SString folderName = ReadString(root, "DownloadFolderName");
    const SString exePathMac = ReadString(root, "ExePathMac");
    // Read for older tools' sake; never used here.
    (void)ReadString(root, "ExePathW64");
    (void)ReadString(root, "ExePathW32");
    // The folder name must be one single component. "a/b" passes the path rule, so the slash is
    // looked for separately.
    if (!IsSafeRelativePackagePath(folderName.StdString()) || folderName.StdString().find('/') != std::string::npos)
    {
        say("Refusing a package whose folder name is unsafe --> " + Printable(folderName.StdString()));
        return false;
    }
    if (!exePathMac.IsEmpty() && !IsSafeRelativePackagePath(exePathMac.StdString()))
    {
        say("Refusing a package whose installer path is unsafe --> " + Printable(exePathMac.StdString()));
        return false;
    }
    if (!IsAcceptedWebLocation(webLocation.StdString()))
    {
        say("Refusing a package whose web location is not https --> " + Printable(webLocation.StdString()));
        return false;
    }

    // Filled aside and moved out at the very end, so that a failure further down still leaves the
    // caller's package empty.
    DownloadPackage result;
    const SString folder = Joined(destinationFolder, folderName);
    say(" =============== New files being added =============== ");
    if (SerializationNode* list = root.GetChildWithClassAndInstanceName("VObjectArray", "Structures"))
    {
        for (size_t i = 0; i < list->GetChildCount(); ++i)
        {
            SerializationNode* child = list->GetChildAtIndex(i);
            // Children of another class are passed over without a log line.
            if (!child || child->GetClassName() != "FileStructure") continue;
            FileStructure entry;
            entry.Serialize(*child, VFoundation::ISerializable::kSerializeRestore);
            const std::string& relative = entry.GetFilePath().StdString();
            if (!IsSafeRelativePackagePath(relative) || !entry.IsValid())
            {
                say("Leaving out a package entry with an unsafe path or check value --> " + Printable(relative));
                continue;
            }
            SString encoded;
            // Only the address takes the encoded path; the file on disk keeps the plain one.
            VInternet::VURL::EncodeRawURL(entry.GetFilePath(), encoded);
            DownloadPackageFile file;
            file.url = webLocation + "/" + encoded;
            file.localPath = Joined(folder, entry.GetFilePath());
            file.checks = entry.GetChecks();
            say(file.url.StdString() + " -> " + file.localPath.StdString());
            result.files.push_back(file);
        }
    }
    // Without the attribute the total stays 0, and text that is no number also gives 0.
    SString sizeText;
    if (root.GetAttributeAsStringIfExists("DownloadSize", sizeText))
        result.totalSize = std::strtoll(sizeText.CString(), nullptr, 10);
    result.source = path;
    result.description = description;
    result.packageFolder = folder;
    // A package that names no installer has its folder here instead.
    result.executablePath = exePathMac.IsEmpty() ? folder : Joined(folder, exePathMac);
    // The name comes from the package file, not from its contents: "Suite.qvfdownload" gives
    // "Suite".
    SString name = VPath::GetLastPathComponent(path);
    VPath::DeletePathExtension(name);
    result.packageName = name;
    // The raw bytes are kept so that DownloadPanel::VerifyForRun can later compare the file on
    // disk with what was read here. If they cannot be read, the package counts as failed.
    if (!ReadWholeFile(path, result.packageBytes)) return false;
    package = std::move(result);
    return true;
}

bool WriteDownloadPackage(const SString& path, const DownloadPackageContents& contents)
{
    SerializationNode root("root", "");
    AddString(root, "ExePathW64", contents.exePathW64);
    AddString(root, "ExePathW32", contents.exePathW32);
    AddString(root, "ExePathMac", contents.exePathMac);
    AddString(root, "WebLocation", contents.webLocation);
    AddString(root, "UserDescription", contents.userDescription);
    AddString(root, "DownloadFolderName", contents.downloadFolderName);
    SerializationNode* list = root.AddChildNode("VObjectArray", "Structures");
    list->SetAttribute("count", static_cast<uint64_t>(contents.files.size()));
    // Null references in the list are skipped.
    for (const auto& file : contents.files)
        if (file) list->AddChildNode(SString(), static_cast<VFoundation::VObject*>(file.get()));
    root.SetAttribute("DownloadSize", contents.downloadSize);
    return VFoundation::VXMLFile::Save(path, root);
}
