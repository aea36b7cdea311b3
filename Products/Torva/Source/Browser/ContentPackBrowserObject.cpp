/*
 * Fills a content pack's entry from two files in the pack's folder: its icon and its info file,
 * which holds the content tag. Both are checked for kind and size before they are decoded or
 * parsed, and a refused file leaves the field empty with a line in the log. The path the object
 * already holds leads to both files, so it must be set before an update, and restoring from a node
 * does not replace it.
 */
#include "ContentPackBrowserObject.h"

#include "SerializationNode.h"
#include "VFileManager.h"
#include "VLog.h"
#include "VPath.h"
#include "VXMLFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using VFoundation::ESerializationMode;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VLog;

V_IMPLEMENT_CLASS(ContentPackBrowserObject, BrowserObject)

namespace {

// Reads a regular file of at most `limit` bytes (a link is followed: packs
// are often linked in). False when it is missing, no regular file, larger,
// or cannot be read.
bool ReadBoundedFile(const std::string& path, uint64_t limit, std::string& bytes)
{
    // O_NONBLOCK keeps the open from hanging when the name turns out to be a pipe with no writer.
    // The kind of file is tested only afterwards, on the open descriptor, so the test and the
    // reading concern the same file.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= limit;
    if (ok)
    {
        bytes.clear();
        char buffer[16384];
        for (;;)
        {
            const ssize_t n = read(fd, buffer, sizeof buffer);
            // A read interrupted by a signal is simply tried again. Any other error fails the
            // whole file.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0)
            {
                ok = false;
                break;
            }
            if (n == 0) break;
            bytes.append(buffer, static_cast<size_t>(n));
            // The file grew while it was read.
            if (bytes.size() > limit)
            {
                ok = false;
                break;
            }
        }
    }
    // Reached on success and on failure alike, so the descriptor is closed once on every path
    // after the open. After a failure the caller must not use bytes, which may hold a part of the
    // file.
    close(fd);
    return ok;
}

uint32_t BigEndian32(const unsigned char* p)
{
    // The bytes 0, 0, 1, 0 give 256. Each byte is widened before its shift, so the top one does
    // not run into the sign bit of an int.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The picture's size from the PNG header, before anything is decoded: a
// small file may claim a huge picture.
bool ReadPNGSize(const std::string& path, uint32_t& width, uint32_t& height)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    // These 24 bytes are the 8 of the signature, 4 of the chunk's length, 4 of its type, then
    // width and height with 4 each. A shorter file is refused.
    unsigned char header[24];
    const ssize_t n = read(fd, header, sizeof header);
    close(fd);
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (n != static_cast<ssize_t>(sizeof header)) return false;
    for (int i = 0; i < 8; ++i)
        if (header[i] != kSignature[i]) return false;
    if (header[12] != 'I' || header[13] != 'H' || header[14] != 'D' || header[15] != 'R') return false;
    width = BigEndian32(header + 16);
    height = BigEndian32(header + 20);
    return true;
}

// Goes from the cheap tests to the dearer one: kind and byte size from stat, then the header. A
// side of zero is refused as well as one over the limit.
bool IsAcceptableIcon(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (static_cast<uint64_t>(st.st_size) > ContentPackBrowserObject::kMaximumIconBytes) return false;
    uint32_t width = 0, height = 0;
    if (!ReadPNGSize(path, width, height)) return false;
    return width > 0 && height > 0 && width <= ContentPackBrowserObject::kMaximumIconSide &&
           height <= ContentPackBrowserObject::kMaximumIconSide;
}

} // namespace

ContentPackBrowserObject::ContentPackBrowserObject(VFoundation::VClass* cls) : BrowserObject(cls ? cls : TheClass()) {}

ContentPackBrowserObject::ContentPackBrowserObject(const ContentPackBrowserObject& other)
    : BrowserObject(other), m_contentTag(other.m_contentTag)
{
}

ContentPackBrowserObject& ContentPackBrowserObject::operator=(const ContentPackBrowserObject& other)
{
    BrowserObject::operator=(other);
    m_contentTag = other.m_contentTag;
    return *this;
}

ContentPackBrowserObject::~ContentPackBrowserObject() = default;

// The image is looked at on every call, the tag only while it is empty or all white space. A tag
// already set is kept even if the info file has changed.
void ContentPackBrowserObject::UpdateAndConfirmImageAndTag()
{
    UpdateImage();
    if (!m_contentTag.IsEmpty() && !m_contentTag.IsStringAllWhiteSpace()) return;
    UpdateTag();
}

void ContentPackBrowserObject::UpdateImage()
{
    SString iconPath = m_path;
    VFoundation::VPath::AppendPathComponent(iconPath, SString(kContentPackIconName));
    if (!VFoundation::VFileManager::FileExistsAtPath(iconPath)) return;
    // The toolkit may pick a resolution variant of the file: that is the one checked.
    const SString chosen = VCtrl::VImage::GetFilenameAtScaling(VCtrl::VImage::ms_scalingFactor, iconPath);
    // Cleared before the checks, so a refused icon leaves no picture. A missing icon file returned
    // earlier and leaves the present image as it was.
    m_image = nullptr;
    if (!IsAcceptableIcon(chosen.StdString()))
    {
        VLog::Trace("%s, Refused the icon %s: no PNG of at most %u x %u pixels and %llu bytes\n",
                    "UpdateAndConfirmImageAndTag", chosen.CString(), kMaximumIconSide, kMaximumIconSide,
                    static_cast<unsigned long long>(kMaximumIconBytes));
        return;
    }
    m_image = VCtrl::VImage::LoadImage(m_path, SString(kContentPackIconName));
    // The loaded picture is measured again, since the header check was a separate read of the
    // file.
    if (!m_image || m_image->GetWidth() > kMaximumIconSide || m_image->GetHeight() > kMaximumIconSide)
    {
        m_image = nullptr;
        VLog::Trace("%s, Failed to load the icon %s\n", "UpdateAndConfirmImageAndTag", chosen.CString());
    }
}

void ContentPackBrowserObject::UpdateTag()
{
    SString infoPath = m_path;
    VFoundation::VPath::AppendPathComponent(infoPath, SString(kContentPackInfoName));
    if (!VFoundation::VFileManager::FileExistsAtPath(infoPath)) return;
    // From here on a failure leaves the tag empty, so the next call of UpdateAndConfirmImageAndTag
    // tries the file again.
    m_contentTag = SString();
    std::string bytes;
    if (!ReadBoundedFile(infoPath.StdString(), kMaximumInfoBytes, bytes))
    {
        VLog::Trace("%s, Refused %s: no readable file of at most %llu bytes\n", "UpdateAndConfirmImageAndTag",
                    infoPath.CString(), static_cast<unsigned long long>(kMaximumInfoBytes));
        return;
    }
    SerializationNode root(SString("root"), SString(""), 1);
    if (!VFoundation::VXMLFile::LoadFromText(bytes.data(), bytes.size(), root))
    {
        VLog::Trace("%s, Failed to read %s\n", "UpdateAndConfirmImageAndTag", infoPath.CString());
        return;
    }
    SerializationNode* child = root.GetChildWithClassAndInstanceName(SString("ContentPackBrowserObject"), SString(""));
    if (!child) return;
    // The file is restored into a temporary object and only the tag is taken over. Its name and
    // other fields do not touch this entry.
    ContentPackBrowserObject info;
    info.Serialize(*child, VFoundation::ISerializable::kSerializeRestore);
    m_contentTag = info.m_contentTag;
}

void ContentPackBrowserObject::Serialize(SerializationNode& node, ESerializationMode mode)
{
    const SString remembered = m_path;
    BrowserObject::Serialize(node, mode);
    // Restoring may bring in a path stored elsewhere, so one that was set beforehand is put back.
    // An object with an empty path takes the stored one.
    if (m_path != remembered && !remembered.IsEmpty()) m_path = remembered;
    node.SerializeChild(SString("contentTag"), m_contentTag, mode);
    node.SerializeChild(SString("name"), m_name, mode);
}
