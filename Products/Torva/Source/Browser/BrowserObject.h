#pragma once
// One entry of a browser category (a content pack, a place, a drive, a
// favourite folder, a saved search, a shortlist): a path with a display name,
// an icon glyph in the browser's icon font or an image, a colour label and
// whether the path still exists. Only the colour, path and name are stored;
// the owner rebuilds the rest. Editor thread.

#include "SString.h"
#include "VColour.h"
#include "VFont.h"
#include "VImage.h"
#include "VObject.h"
#include "VString.h"

class BrowserObject : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(BrowserObject)

    explicit BrowserObject(VFoundation::VClass* cls = nullptr);
    // Every field; the image is shared, not duplicated.
    BrowserObject(const BrowserObject& other);
    BrowserObject& operator=(const BrowserObject& other);
    ~BrowserObject() override;

    // Glyph, font, colour and path; the name is then derived from the path.
    // The exists flag and the image stay as they are.
    void SetupItem(const VFoundation::SString& iconString, VCtrl::VFont* iconFont, const VCtrl::VColour& colour,
                   const VFoundation::SString& path);
    void SetPath(const VFoundation::SString& path) { m_path = path; }
    void SetColour(const VCtrl::VColour& colour);
    // A text that is empty or all white space names the entry after its path:
    // the last component, without its extension unless the path is an
    // existing folder, or the whole path when that leaves nothing.
    void SetName(const VFoundation::SString& name);
    void SetIconString(const VFoundation::SString& iconString, VCtrl::VFont* iconFont);
    // Exists: a folder or a file is at the path.
    void ConfirmPath();

    // "colour", "path", "name"; an empty stored name is derived, and the
    // exists flag is confirmed, both ways.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // The same object, or equal colour, path, name and exists flag (icon,
    // font and image play no part).
    virtual bool operator==(const BrowserObject& other) const;
    bool operator!=(const BrowserObject& other) const { return !(*this == other); }

    const VFoundation::SString& GetIconString() const { return m_iconString; }
    VCtrl::VFont* GetIconFont() const { return m_iconFont.get(); }
    const VFoundation::VObjectRef<VCtrl::VImage>& GetImage() const { return m_image; }
    const VCtrl::VColour& GetColour() const { return m_colour; }
    const VFoundation::VString& GetPath() const { return m_path; }
    const VFoundation::VString& GetName() const { return m_name; }
    bool GetPathExists() const { return m_pathExists; }

protected:
    VFoundation::SString m_iconString;
    // Held counted: an entry a panel keeps may outlive the controller that made the font.
    VFoundation::VObjectRef<VCtrl::VFont> m_iconFont;
    VFoundation::VObjectRef<VCtrl::VImage> m_image;
    VCtrl::VColour m_colour;
    VFoundation::VString m_path;
    VFoundation::VString m_name;
    bool m_pathExists = true;
};
