/*
 * Holds one browser entry: an icon, a colour, a path and a display name, with a cached flag for
 * whether the path is on disk. SetupItem fills an entry from code, Serialize from a node. Both
 * rely on SetName, which derives a missing name from the path, so the path must be in place first.
 */
#include "BrowserObject.h"

#include "SerializationNode.h"
#include "VFileManager.h"

#include <string>

using VFoundation::ESerializationMode;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VFileManager;

V_IMPLEMENT_CLASS(BrowserObject, VFoundation::VObject)

namespace {

// Unnamed: a named colour would store its name as the child's instance
// name, and the child could not be found again as "colour".
VCtrl::VColour Unnamed(const VCtrl::VColour& colour)
{
    // The cast to the SColour base leaves the name behind, so the new colour carries only the
    // colour value.
    return VCtrl::VColour(static_cast<const VCtrl::SColour&>(colour));
}

} // namespace

BrowserObject::BrowserObject(VFoundation::VClass* cls)
    : VObject(cls ? cls : TheClass()), m_colour(Unnamed(VCtrl::VColour::Transparent()))
{
}

BrowserObject::BrowserObject(const BrowserObject& other)
    : VObject(other),
      m_iconString(other.m_iconString),
      m_iconFont(other.m_iconFont),
      m_image(other.m_image),
      m_colour(other.m_colour),
      m_path(other.m_path),
      m_name(other.m_name),
      m_pathExists(other.m_pathExists)
{
}

BrowserObject& BrowserObject::operator=(const BrowserObject& other)
{
    if (this == &other) return *this;
    m_iconString = other.m_iconString;
    m_iconFont = other.m_iconFont;
    m_image = other.m_image;
    m_colour = other.m_colour;
    m_path = other.m_path;
    m_name = other.m_name;
    m_pathExists = other.m_pathExists;
    return *this;
}

BrowserObject::~BrowserObject() = default;

// Passes an empty name so that SetName derives one from the path just stored. The disk flag keeps
// its old value until ConfirmPath runs.
void BrowserObject::SetupItem(const SString& iconString, VCtrl::VFont* iconFont, const VCtrl::VColour& colour,
                              const SString& path)
{
    SetIconString(iconString, iconFont);
    m_path = path;
    SetColour(colour);
    SetName(SString());
}

void BrowserObject::SetColour(const VCtrl::VColour& colour)
{
    m_colour = Unnamed(colour);
}

void BrowserObject::SetName(const SString& name)
{
    if (!name.IsEmpty() && !name.IsStringAllWhiteSpace())
    {
        m_name = name;
        return;
    }
    std::string derived = m_path.GetLastPathComponent().StdString();
    // An extension follows a last "." that is not the final character.
    const size_t dot = derived.find_last_of('.');
    // "Snare.wav" becomes "Snare", while "Kit." and a folder called "Kit.v2" stay whole. The disk
    // is asked only when there is an extension to drop.
    if (dot != std::string::npos && dot + 1 < derived.size() && !VFileManager::DirectoryExistsAtPath(m_path))
        derived.erase(dot);
    // A file called ".wav" loses everything at dot 0, so the full path becomes its name.
    m_name = derived.empty() ? SString(m_path) : SString(derived);
}

void BrowserObject::SetIconString(const SString& iconString, VCtrl::VFont* iconFont)
{
    m_iconString = iconString;
    m_iconFont = iconFont;
}

void BrowserObject::ConfirmPath()
{
    m_pathExists = VFileManager::DirectoryExistsAtPath(m_path) || VFileManager::FileExistsAtPath(m_path);
}

void BrowserObject::Serialize(SerializationNode& node, ESerializationMode mode)
{
    node.SerializeChild(SString("colour"), m_colour, mode);
    node.SerializeChild(SString("path"), m_path, mode);
    node.SerializeChild(SString("name"), m_name, mode);
    // Loading may bring a named colour back in, so the name is stripped again.
    if (!VFoundation::IsStoring(mode)) m_colour = Unnamed(m_colour);
    if (m_name.IsEmpty()) SetName(SString());
    ConfirmPath();
}

// Icon and image are ignored, but the cached disk flag counts.
bool BrowserObject::operator==(const BrowserObject& other) const
{
    if (this == &other) return true;
    return m_colour == other.m_colour && m_path == other.m_path && m_name == other.m_name &&
           m_pathExists == other.m_pathExists;
}
