#pragma once
// One typed style value, and the text form of each type in a style sheet:
// one codec that every style class stores and restores its attributes with.
// Rect, point, colour, image, font and object compare by identity, so a style
// writes a set one even when it equals the default. Editor thread.

#include "SColour.h"
#include "TRect.h"
#include "VFont.h"
#include "VImage.h"
#include "VObject.h"
#include "VString.h"

#include <memory>

namespace VFoundation {
class SerializationNode;
}

// A style class's choices of its enumerated attributes.
class ICtrlStyleEnumMapping
{
public:
    virtual ~ICtrlStyleEnumMapping() = default;
    // countOnly: the number of choices of the index. valueToText: the text of
    // the value. Otherwise value becomes the choice whose text equals the text
    // exactly (unchanged when none does).
    virtual unsigned GetEnumAndStringMapping(unsigned index, unsigned char& value, VFoundation::VString& text,
                                             bool valueToText, bool countOnly) = 0;
};

class CtrlStyleAttribute
{
public:
    enum ECtrlStyleAttributeType : int32_t
    {
        kInt = 0,
        kReal = 1,
        kBool = 2,
        kRect = 3,
        kPoint = 4,
        kColour = 5,
        kImage = 6,
        kFont = 7,
        kObject = 8,
        kEnum = 9,
    };

    // Type int, value 0, no rect, point or colour, empty references.
    CtrlStyleAttribute();
    virtual ~CtrlStyleAttribute();
    CtrlStyleAttribute(const CtrlStyleAttribute&) = delete;
    CtrlStyleAttribute& operator=(const CtrlStyleAttribute&) = delete;

    // Each sets the type and that type's value; the other fields (and any
    // rect, point or colour storage) stay.
    void SetAttribute(int value);
    void SetAttribute(unsigned char value);
    void SetAttribute(bool value);
    void SetAttribute(float value);
    void SetAttribute(const VCtrl::TRect<int>& value);
    void SetAttribute(const VCtrl::TPoint<int>& value);
    void SetAttribute(const VCtrl::SColour& value);
    void SetAttribute(const VFoundation::VObjectRef<VCtrl::VImage>& value);
    void SetAttribute(const VFoundation::VObjectRef<VCtrl::VFont>& value);
    void SetAttribute(const VFoundation::VObjectRef<VFoundation::VObject>& value);

    // None checks the type.
    ECtrlStyleAttributeType GetType() const { return m_type; }
    int GetIntAttribute() const { return m_int; }
    unsigned char GetEnumAttribute() const { return m_enum; }
    bool GetBoolAttribute() const { return m_bool; }
    float GetFloatAttribute() const { return m_real; }
    // The held value, or the style's shared empty one when never set.
    const VCtrl::TRect<int>& GetRectAttribute() const;
    const VCtrl::TPoint<int>& GetPointAttribute() const;
    const VCtrl::SColour& GetColourAttribute() const;
    const VFoundation::VObjectRef<VCtrl::VImage>& GetImageAttribute() const { return m_image; }
    const VFoundation::VObjectRef<VCtrl::VFont>& GetFontAttribute() const { return m_font; }
    const VFoundation::VObjectRef<VFoundation::VObject>& GetObjectAttribute() const { return m_object; }

    bool operator==(const CtrlStyleAttribute& other) const;
    bool operator!=(const CtrlStyleAttribute& other) const { return !(*this == other); }

    // Writes the value under key in its type's text form (fonts and objects as
    // a child element named by the key). The mapping serves enums.
    void Store(VFoundation::SerializationNode& node, const VFoundation::SString& key, unsigned index,
               ICtrlStyleEnumMapping* mapping) const;
    // Reads a value of that type from key; false, and nothing set, when the
    // node has none (an image that loads nothing, a font name not registered).
    bool Restore(VFoundation::SerializationNode& node, const VFoundation::SString& key,
                 ECtrlStyleAttributeType type, unsigned index, ICtrlStyleEnumMapping* mapping);

    // The fixed key a named font is read from, for every font-typed index.
    static constexpr const char kNamedFontKey[] = "font";

private:
    ECtrlStyleAttributeType m_type = kInt;
    int32_t m_int = 0;
    unsigned char m_enum = 0;
    bool m_bool = false;
    float m_real = 0.0f;
    std::unique_ptr<VCtrl::TRect<int>> m_rect;
    std::unique_ptr<VCtrl::TPoint<int>> m_point;
    std::unique_ptr<VCtrl::SColour> m_colour;
    VFoundation::VObjectRef<VCtrl::VImage> m_image;
    VFoundation::VObjectRef<VCtrl::VFont> m_font;
    VFoundation::VObjectRef<VFoundation::VObject> m_object;
};
