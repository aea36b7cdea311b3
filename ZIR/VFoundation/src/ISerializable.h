#pragma once

namespace VFoundation {

class SerializationNode;

// One operation stores and restores, so a class's store and restore code stay
// side by side.
class ISerializable
{
public:
    enum ESerializationMode : int
    {
        kSerializeRestore = 0,
        kSerializeStore = 1,
    };

    virtual ~ISerializable() = default;
    // Exactly kSerializeStore stores; every other value restores.
    virtual void Serialize(SerializationNode& node, ESerializationMode mode) = 0;
};

using ESerializationMode = ISerializable::ESerializationMode;

inline bool IsStoring(ESerializationMode mode) { return mode == ISerializable::kSerializeStore; }

} // namespace VFoundation
