#pragma once
// The tree through which every persistent object is stored and restored: a
// node has a class name, an instance name, a version, named text attributes
// (each with an optional default) and an ordered list of children. The tree
// knows nothing of files; VXMLFile renders it as XML.

#include "ISerializable.h"
#include "SString.h"
#include "TreeNode.h"
#include "VObject.h"

#include <concepts>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace VFoundation {

class SerializationNode : public TreeNode<SerializationNode*>
{
public:
    using Base = TreeNode<SerializationNode*>;
    using ChildPtr = std::shared_ptr<Base>;
    // The default of an attribute: shared, empty when the attribute has none.
    using DefaultValue = std::shared_ptr<const SString>;
    using Attribute = std::pair<SString, DefaultValue>; // value, default
    using AttributeMap = std::map<SString, Attribute>;

    explicit SerializationNode(const SString& className = "root", const SString& instanceName = "",
                               unsigned int version = 1);
    // Shares the children of `other`; the lookup maps of the copy start empty.
    SerializationNode(const SerializationNode& other);
    SerializationNode& operator=(const SerializationNode&) = delete;
    ~SerializationNode() override;

    const SString& GetClassName() const { return m_className; }
    const SString& GetInstanceName() const { return m_instanceName; }
    unsigned int GetVersion() const { return m_version; }
    void SetInstanceName(const SString& instanceName) { m_instanceName = instanceName; }
    void SetVersion(unsigned int version) { m_version = version; }

    SerializationNode* GetParentNode() const;
    size_t GetChildCount() const { return children.size(); }
    SerializationNode* GetChildAtIndex(size_t i) const;
    const AttributeMap& GetAttributes() const { return m_attributes; }

    // ---- Children

    SerializationNode* AddChildNode(const SString& className, const SString& instanceName,
                                    unsigned int version = 1);
    // Named after the object's class; the object stores itself into the child.
    SerializationNode* AddChildNode(const SString& instanceName, VObject* object);
    SerializationNode* AddChildNode(const SString& instanceName, VObject& object);

    // One container child holding the non-empty elements as children prefix0,
    // prefix1, ... (empty elements leave no gap in the numbering).
    template <class T = void, class Sequence>
        requires requires(const Sequence& s) { (*std::begin(s)).get(); }
    SerializationNode* AddChildNode(const Sequence& objects, const SString& className,
                                    const SString& instanceName, const SString& prefix)
    {
        SerializationNode* container = AddChildNode(className, instanceName, 1);
        unsigned int counter = 0;
        for (const auto& element : objects)
        {
            VObject* object = element.get();
            if (!object) continue;
            container->AddChildNode(IndexedName(prefix, counter++), object);
        }
        return container;
    }

    bool RestoreChildNode(const SString& className, const SString& instanceName, ISerializable& object);
    bool RestoreChildNode(const SString& instanceName, VObject* object);
    bool RestoreChildNode(const SString& instanceName, VObject& object);

    // Restores the elements written by the container form of AddChildNode and
    // inserts them, in order, at `position`.
    template <class T = void, class Iterator, class Sequence>
    bool RestoreChildNode(Sequence& objects, Iterator position, const SString& className,
                          const SString& instanceName, const SString& prefix)
    {
        using Element = std::conditional_t<std::is_void_v<T>,
                                           typename Sequence::value_type::element_type, T>;
        SerializationNode* container = GetChildWithClassAndInstanceName(className, instanceName);
        if (!container) return false;
        auto where = position;
        for (unsigned int i = 0;; ++i)
        {
            SerializationNode* child = container->GetChildWithInstanceName(IndexedName(prefix, i));
            if (!child) break;
            VObjectRef<Element> element = Element::NewTyped();
            if (element) element->Serialize(*child, ISerializable::kSerializeRestore);
            where = objects.insert(where, element);
            ++where;
        }
        return true;
    }

    // Creates an object of `cls` and restores it from the first child named
    // after the class with the instance name.
    bool CreateAndRestoreChildNode(const SString& instanceName, VObjectRef<VObject>& result, VClass* cls);
    // The same, but only when `cls` is `expectedKind` or derives from it: a
    // class named by a file must not get constructed unless the caller wants
    // that kind of object.
    bool CreateAndRestoreChildNode(const SString& instanceName, VObjectRef<VObject>& result, VClass* cls,
                                   const VClass* expectedKind);

    bool SerializeChild(const SString& className, const SString& instanceName, ISerializable& object,
                        ESerializationMode mode);
    bool SerializeChild(const SString& instanceName, VObject* object, ESerializationMode mode);
    bool SerializeChild(const SString& instanceName, VObject& object, ESerializationMode mode);

    // These use the lookup maps, which are caches built on first use (see
    // BuildNameNodeMap); children added afterwards stay invisible to them.
    bool HasChildWithInstanceName(const SString& instanceName) const;
    bool HasChildWithClassAndInstanceName(const SString& className, const SString& instanceName) const;
    SerializationNode* GetChildWithClassName(const SString& className) const;
    // Every child of exactly that class, in child order; owned by this node.
    std::vector<SerializationNode*> GetChildrenWithClassName(const SString& className) const;
    SerializationNode* GetChildWithInstanceName(const SString& instanceName) const;
    // Scans the children: always sees every child.
    SerializationNode* GetChildWithClassAndInstanceName(const SString& className,
                                                        const SString& instanceName) const;

    void BuildNameNodeMap() const;
    void BuildClassNodeMap() const;

    // ---- Attributes (every value is stored as text)

    void SetStringAttribute(const SString& name, const SString& value, DefaultValue defaultValue);
    // A null default means no default.
    void SetAttribute(const SString& name, const char* value, const char* defaultValue = nullptr);
    void SetAttribute(const SString& name, const SString& value, const char* defaultValue = nullptr);

    template <std::same_as<bool> B>
    void SetAttribute(const SString& name, B value)
    {
        SetStringAttribute(name, BoolText(value), nullptr);
    }
    template <std::same_as<bool> B>
    void SetAttribute(const SString& name, B value, std::type_identity_t<B> defaultValue)
    {
        SetStringAttribute(name, BoolText(value), std::make_shared<const SString>(BoolText(defaultValue)));
    }

    // Integers: decimal. The type's largest value as default means no default.
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    void SetAttribute(const SString& name, T value,
                      std::type_identity_t<T> defaultValue = std::numeric_limits<T>::max())
    {
        SetStringAttribute(name, IntegerText(value),
                           defaultValue == std::numeric_limits<T>::max()
                               ? nullptr
                               : std::make_shared<const SString>(IntegerText(defaultValue)));
    }

    // Floating point: general notation with `precision` significant digits (a
    // float is widened first). The largest finite value or a NaN as default
    // means no default.
    template <std::floating_point T>
    void SetAttribute(const SString& name, T value,
                      std::type_identity_t<T> defaultValue = std::numeric_limits<T>::max(),
                      unsigned int precision = 16)
    {
        const bool noDefault = defaultValue == std::numeric_limits<T>::max() || defaultValue != defaultValue;
        SetStringAttribute(name, FloatText(static_cast<double>(value), precision),
                           noDefault ? nullptr
                                     : std::make_shared<const SString>(
                                           FloatText(static_cast<double>(defaultValue), precision)));
    }

    // The text read as a number the way formatted stream input reads it; 0 when
    // absent or not a number (never the default).
    template <class T>
        requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>)
    T GetAttribute(const SString& name) const
    {
        const SString& text = GetAttributeAsString(name);
        if constexpr (std::is_floating_point_v<T>)
        {
            if constexpr (std::is_same_v<T, float>)
                return ReadFloat(text);
            else
                return static_cast<T>(ReadDouble(text));
        }
        else if constexpr (std::is_signed_v<T>)
        {
            return static_cast<T>(ReadSigned(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
        }
        else
        {
            return static_cast<T>(ReadUnsigned(text, std::numeric_limits<T>::max()));
        }
    }

    // Present: `value` becomes whether the text is exactly "true"; absent:
    // `value` stays and the result is false.
    template <std::same_as<bool> B>
    bool GetAttributeIfExists(const SString& name, B& value) const
    {
        return GetBoolAttributeIfExists(name, value);
    }

    const SString& GetAttributeAsString(const SString& name) const;
    const SString& GetStringAttribute(const SString& name) const { return GetAttributeAsString(name); }
    const SString& GetAttributeAsString(const SString& name, const SString& fallback) const;
    bool GetAttributeAsStringIfExists(const SString& name, SString& value) const;
    bool HasAttributeNamed(const SString& name) const;

    bool SerializeAttribute(const SString& name, SString& value, ESerializationMode mode);
    void SerializeAttribute(const SString& name, SString& value, ESerializationMode mode,
                            const SString& defaultValue);
    bool SerializeAttribute(const SString& name, bool& value, ESerializationMode mode);
    void SerializeAttribute(const SString& name, bool& value, ESerializationMode mode, bool defaultValue);

    // Drops every attribute whose value equals its default.
    void RemoveDefaultAttributes(bool recursive);

    // ---- Loading

    // Adds an attribute read from a file, without default, taking over the
    // texts; false, and nothing changes, when the name is there already.
    // Cheapest when names arrive in order.
    bool AddLoadedAttribute(SString&& name, SString&& value);
    // Takes over the instance name, version, attributes (replacing those of
    // the same name) and children (appended after ours) of `loaded`, which is
    // left empty. When memory runs out this node stays as it was.
    void AdoptLoadedContent(SerializationNode& loaded);

    // ---- Text forms shared with other stored formats

    static SString BoolText(bool value) { return SString(value ? "true" : "false"); }
    static SString IntegerText(long long value);
    static SString IntegerText(unsigned long long value);
    template <class T>
        requires(std::is_integral_v<T> && !std::is_same_v<T, bool>)
    static SString IntegerText(T value)
    {
        if constexpr (std::is_signed_v<T>)
            return IntegerText(static_cast<long long>(value));
        else
            return IntegerText(static_cast<unsigned long long>(value));
    }
    static SString FloatText(double value, unsigned int precision = 16);
    // Out-of-range numbers give the nearest representable limit.
    static long long ReadSigned(const SString& text, long long minimum, long long maximum);
    static unsigned long long ReadUnsigned(const SString& text, unsigned long long maximum);
    static double ReadDouble(const SString& text);
    static float ReadFloat(const SString& text);

private:
    static SString IndexedName(const SString& prefix, unsigned int i);
    static SerializationNode* NodeOf(const ChildPtr& child) { return child ? child->payload : nullptr; }
    bool GetBoolAttributeIfExists(const SString& name, bool& value) const;
    SerializationNode* FindChild(const SString& className, const SString& instanceName) const;

    AttributeMap m_attributes;
    SString m_className;
    SString m_instanceName;
    unsigned int m_version;
    mutable std::map<SString, ChildPtr> m_nameNodeMap;
    mutable std::map<SString, std::vector<ChildPtr>> m_classNodeMap;
};

} // namespace VFoundation
