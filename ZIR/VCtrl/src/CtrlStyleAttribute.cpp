/*
 * Keeps one style value as a type tag plus one field per type, and turns it into node text or a
 * child element and back. The setter called last decides the tag, and the tag alone decides which
 * field comparison and Store look at. Restore ends in the same setters, so a read that fails
 * leaves the earlier tag and value in place. Enum values pass through the caller's mapping both
 * ways, so the node holds the text of a choice and not its number.
 */
#include "CtrlStyleAttribute.h"

#include "CtrlStyle.h"
#include "SerializationNode.h"

#include <limits>

using VCtrl::CtrlStyle;
using VCtrl::SColour;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::VFont;
using VCtrl::VImage;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObject;
using VFoundation::VObjectRef;

CtrlStyleAttribute::CtrlStyleAttribute() = default;

CtrlStyleAttribute::~CtrlStyleAttribute() = default;

void CtrlStyleAttribute::SetAttribute(int value)
{
    m_type = kInt;
    m_int = value;
}

void CtrlStyleAttribute::SetAttribute(unsigned char value)
{
    m_type = kEnum;
    m_enum = value;
}

void CtrlStyleAttribute::SetAttribute(bool value)
{
    m_type = kBool;
    m_bool = value;
}

void CtrlStyleAttribute::SetAttribute(float value)
{
    m_type = kReal;
    m_real = value;
}

void CtrlStyleAttribute::SetAttribute(const TRect<int>& value)
{
    m_type = kRect;
    // The storage is made at the first set and overwritten afterwards, so its address stays the
    // same and a reference taken from GetRectAttribute after that shows later values too.
    if (!m_rect) m_rect = std::make_unique<TRect<int>>();
    *m_rect = value;
}

void CtrlStyleAttribute::SetAttribute(const TPoint<int>& value)
{
    m_type = kPoint;
    if (!m_point) m_point = std::make_unique<TPoint<int>>();
    *m_point = value;
}

void CtrlStyleAttribute::SetAttribute(const SColour& value)
{
    m_type = kColour;
    if (!m_colour) m_colour = std::make_unique<SColour>();
    m_colour->iSetRGBA(value.iRed(), value.iGreen(), value.iBlue(), value.iAlpha());
}

void CtrlStyleAttribute::SetAttribute(const VObjectRef<VImage>& value)
{
    m_type = kImage;
    // Only the reference assignment is skipped for an object already held; the tag has changed
    // either way. A null reference empties the field but leaves the type as image, and Store then
    // writes nothing.
    if (m_image.get() != value.get()) m_image = value;
}

void CtrlStyleAttribute::SetAttribute(const VObjectRef<VFont>& value)
{
    m_type = kFont;
    if (m_font.get() != value.get()) m_font = value;
}

void CtrlStyleAttribute::SetAttribute(const VObjectRef<VObject>& value)
{
    m_type = kObject;
    if (m_object.get() != value.get()) m_object = value;
}

const TRect<int>& CtrlStyleAttribute::GetRectAttribute() const
{
    // The getter returns a reference, so the fallback has to be an object that outlives the call;
    // a temporary rect would dangle.
    return m_rect ? *m_rect : CtrlStyle::ms_nullRect;
}

const TPoint<int>& CtrlStyleAttribute::GetPointAttribute() const
{
    return m_point ? *m_point : CtrlStyle::ms_nullPoint;
}

const SColour& CtrlStyleAttribute::GetColourAttribute() const
{
    return m_colour ? *m_colour : CtrlStyle::ms_nullColour;
}

// Fields left over from an earlier type play no part. Each attribute owns its rect, point and
// colour storage and cannot be copied, so two attributes that both hold the rect 0, 0, 5, 5
// compare unequal, while an attribute equals itself by the first test.
bool CtrlStyleAttribute::operator==(const CtrlStyleAttribute& other) const
{
    if (this == &other) return true;
    if (m_type != other.m_type) return false;
    switch (m_type)
    {
    case kInt: return m_int == other.m_int;
    case kEnum: return m_enum == other.m_enum;
    case kBool: return m_bool == other.m_bool;
    // Exact comparison without a tolerance, so a value that was rounded on its way through text
    // can count as different.
    case kReal: return m_real == other.m_real;
    // Identity: the same storage or object, or none on both sides.
    case kRect: return m_rect.get() == other.m_rect.get();
    case kPoint: return m_point.get() == other.m_point.get();
    case kColour: return m_colour.get() == other.m_colour.get();
    case kImage: return m_image.get() == other.m_image.get();
    case kFont: return m_font.get() == other.m_font.get();
    case kObject: return m_object.get() == other.m_object.get();
    }
    return false;
}

// A null image, font or object, or an enum without a mapping, leaves the node untouched. The index
// matters to enums alone, where it tells the mapping which attribute is meant.
void CtrlStyleAttribute::Store(SerializationNode& node, const SString& key, unsigned index,
                               ICtrlStyleEnumMapping* mapping) const
{
    switch (m_type)
    {
    case kInt:
        node.SetAttribute(key, m_int, std::numeric_limits<int32_t>::max());
        break;
    case kReal:
        node.SetAttribute(key, m_real, std::numeric_limits<float>::max(), 16);
        break;
    case kBool:
        node.SetAttribute(key, SerializationNode::BoolText(m_bool));
        break;
    case kRect:
        node.SetAttribute(key, SString(GetRectAttribute().GetAsString()));
        break;
    case kPoint:
        node.SetAttribute(key, SString(GetPointAttribute().GetAsString()));
        break;
    case kColour:
        node.SetAttribute(key, GetColourAttribute().GetAsString(true));
        break;
    case kImage:
        if (m_image)
        {
            // Images inside the resource folder are written relative to it.
            // Only a whole folder name counts: "/res" is no prefix of "/resources/a.png".
            std::string path = m_image->GetName().StdString();
            std::string folder = VImage::DefaultImageResourcePath().StdString();
            if (!folder.empty())
            {
                // The slash is added before the comparison and cut off together with the folder.
                // With the folder "/app/res", the path "/app/res/ui/a.png" is stored as
                // "ui/a.png", without a leading slash.
                if (folder.back() != '/') folder += '/';
                // Searching backwards from position 0 can match only at the start, so a folder
                // name found deeper in the path is not cut.
                if (path.rfind(folder, 0) == 0) path.erase(0, folder.size());
            }
            node.SetAttribute(key, SString(path.c_str()));
        }
        break;
    case kFont:
        // Restore looks for this child by the class name "VFont" and the same key.
        if (m_font) node.AddChildNode(key, m_font.get());
        break;
    case kObject:
        if (m_object) node.AddChildNode(key, m_object.get());
        break;
    case kEnum:
        if (mapping)
        {
            // The mapping takes the value by non-const reference, and this method is const, so it
            // gets a copy.
            unsigned char value = m_enum;
            VFoundation::VString text;
            mapping->GetEnumAndStringMapping(index, value, text, true, false);
            node.SetAttribute(key, SString(text));
        }
        break;
    }
}

bool CtrlStyleAttribute::Restore(SerializationNode& node, const SString& key, ECtrlStyleAttributeType type,
                                 unsigned index, ICtrlStyleEnumMapping* mapping)
{
    // Fonts and objects come first because they may be child elements; the attribute test further
    // down would reject them.
    if (type == kFont)
    {
        SString name;
        if (node.GetAttributeAsStringIfExists(SString(kNamedFontKey), name))
        {
            // Once the fixed key is present its answer is final: an empty or unregistered name
            // fails here, and neither the attribute's own key nor the child element is tried.
            if (name.IsEmpty() || !VFont::ms_namedObjects) return false;
            const auto found = VFont::ms_namedObjects->find(name);
            if (found == VFont::ms_namedObjects->end() || !found->second) return false;
            SetAttribute(found->second);
            return true;
        }
        // A font attribute of a subclass may name a registered font under
        // its own key, as a sheet names colours.
        if (key != SString(kNamedFontKey) && node.GetAttributeAsStringIfExists(key, name) && !name.IsEmpty() &&
            VFont::ms_namedObjects)
        {
            const auto found = VFont::ms_namedObjects->find(name);
            if (found != VFont::ms_namedObjects->end() && found->second)
            {
                SetAttribute(found->second);
                return true;
            }
        }
        // Also reached when the name under the attribute's own key is not registered, so a font
        // described in a child element still counts.
        SerializationNode* child = node.GetChildWithClassAndInstanceName(SString("VFont"), key);
        if (!child) return false;
        // The child is read into a new font, so a font already held here and perhaps shared with
        // others keeps its settings.
        VObjectRef<VFont> font = VFont::NewTyped();
        if (!font) return false;
        font->Serialize(*child, VFoundation::ISerializable::kSerializeRestore);
        SetAttribute(font);
        return true;
    }
    if (type == kObject)
    {
        SerializationNode* child = node.GetChildWithClassAndInstanceName(SString("VObject"), key);
        if (!child) return false;
        VObjectRef<VObject> object = VObject::TheClass()->NewInstance();
        if (!object) return false;
        object->Serialize(*child, VFoundation::ISerializable::kSerializeRestore);
        SetAttribute(object);
        return true;
    }

    SString text;
    // For int and real this is only the test for presence; the typed read follows. Without it a
    // missing key could not be told from a stored value.
    if (!node.GetAttributeAsStringIfExists(key, text)) return false;
    switch (type)
    {
    case kInt:
        SetAttribute(node.GetAttribute<int>(key));
        return true;
    case kReal:
        SetAttribute(node.GetAttribute<float>(key));
        return true;
    case kBool:
        // Text that does not equal "true" gives false and still counts as restored.
        SetAttribute(text == SString("true"));
        return true;
    case kRect:
    {
        TRect<int> rect;
        rect.SetWithString(text);
        SetAttribute(rect);
        return true;
    }
    case kPoint:
    {
        TPoint<int> point;
        point.SetWithString(text);
        SetAttribute(point);
        return true;
    }
    case kColour:
        // A registered colour's name takes its value (SColour's first rule).
        SetAttribute(SColour(text));
        return true;
    case kImage:
    {
        VObjectRef<VImage> image = VImage::LoadImage(text);
        // Returning before the setter keeps the earlier value when nothing could be loaded.
        if (!image) return false;
        SetAttribute(image);
        return true;
    }
    case kEnum:
    {
        // Choice 0 is the fallback: it is set, and reported as restored, when there is no mapping
        // or no choice has this text.
        unsigned char value = 0;
        if (mapping)
        {
            VFoundation::VString choice(text);
            mapping->GetEnumAndStringMapping(index, value, choice, false, false);
        }
        SetAttribute(value);
        return true;
    }
    // Both types have returned above; the cases only complete the switch.
    case kFont:
    case kObject:
        break;
    }
    return false;
}
