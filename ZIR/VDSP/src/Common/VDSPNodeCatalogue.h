#pragma once
// The catalogue of node classes that effect types are built from: for each
// effect type number, the node class and whether the type uses one node for
// both channels or one node per channel.

#include "VDSPNode.h"

#include <vector>

namespace VDSP {

class VDSPNodeCatalogue
{
public:
    struct Entry
    {
        int effectType = 0;
        VClass* nodeClass = nullptr;
        int nodeCount = 1; // 2: one node per channel
    };

    // Adds or replaces the entry of an effect type. Start-up only.
    static bool Register(int effectType, VClass* nodeClass, int nodeCount);
    template <class T>
    static bool Register(int effectType, int nodeCount = 1)
    {
        return Register(effectType, T::TheClass(), nodeCount);
    }

    static const Entry* Find(int effectType);
    static const std::vector<Entry>& Entries();

    // Builds the node or nodes of an effect type and initialises their ports,
    // first then second. Type 0 builds nothing and succeeds; an unknown type
    // fails with a trace line and leaves both references empty.
    static bool CreateNodes(int effectType, VObjectRef<VDSPNode>& first, VObjectRef<VDSPNode>& second);

    // Registers the node classes of this library's effects.
    static void RegisterLibraryNodes();
};

} // namespace VDSP
