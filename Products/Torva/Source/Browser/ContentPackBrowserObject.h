#pragma once
// The entry of a content pack: a browser entry with the tag its maker wrote
// into the pack's "Info.xml", and the pack's "Icon.png" as its image. Both
// files are the pack maker's, so each is read only within its bounds.
// Editor thread.

#include "BrowserObject.h"

#include <cstdint>

class ContentPackBrowserObject : public BrowserObject
{
public:
    V_DECLARE_CLASS(ContentPackBrowserObject)

    static constexpr const char kContentPackIconName[] = "Icon.png";
    static constexpr const char kContentPackInfoName[] = "Info.xml";
    static constexpr uint64_t kMaximumInfoBytes = 256 * 1024;
    static constexpr uint64_t kMaximumIconBytes = 2 * 1024 * 1024;
    static constexpr uint32_t kMaximumIconSide = 1024;

    explicit ContentPackBrowserObject(VFoundation::VClass* cls = nullptr);
    ContentPackBrowserObject(const ContentPackBrowserObject& other);
    ContentPackBrowserObject& operator=(const ContentPackBrowserObject& other);
    ~ContentPackBrowserObject() override;

    // Reloads the image from "Icon.png" when the pack has one (a refused or
    // broken icon leaves no image), then reads the tag from "Info.xml" unless
    // a tag is set (a refused or broken file leaves the tag empty). The exists
    // flag is not touched.
    void UpdateAndConfirmImageAndTag();

    // The entry's children, then "contentTag" and "name" once more. A path set
    // before restoring is kept.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    const VFoundation::VString& GetContentTag() const { return m_contentTag; }
    void SetContentTag(const VFoundation::SString& tag) { m_contentTag = tag; }

private:
    void UpdateImage();
    void UpdateTag();

    VFoundation::VString m_contentTag;
};
