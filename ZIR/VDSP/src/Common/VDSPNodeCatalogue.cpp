#include "VDSPNodeCatalogue.h"

#include "VDSPDrumDynamics.h"
#include "VDirtyDAC.h"
#include "VLog.h"
#include "VNoiseGateS.h"
#include "VRingModAnalogS.h"
#include "VRingModS.h"

namespace VDSP {

namespace {

std::vector<VDSPNodeCatalogue::Entry>& Table()
{
    static std::vector<VDSPNodeCatalogue::Entry> s_entries;
    return s_entries;
}

VObjectRef<VDSPNode> NewNode(VClass* cls)
{
    return cls ? VFoundation::VObjectRefCast<VDSPNode>(cls->NewInstance()) : VObjectRef<VDSPNode>();
}

} // namespace

bool VDSPNodeCatalogue::Register(int effectType, VClass* nodeClass, int nodeCount)
{
    if (effectType <= 0 || !nodeClass || !nodeClass->IsSubClassOfClass(VDSPNode::TheClass()) || nodeCount < 1 ||
        nodeCount > 2)
    {
        VFoundation::VLog::Trace("VDSPNodeCatalogue::Register: refused effect type %d\n", effectType);
        return false;
    }
    for (Entry& entry : Table())
    {
        if (entry.effectType == effectType)
        {
            entry.nodeClass = nodeClass;
            entry.nodeCount = nodeCount;
            return true;
        }
    }
    Table().push_back(Entry{effectType, nodeClass, nodeCount});
    return true;
}

const VDSPNodeCatalogue::Entry* VDSPNodeCatalogue::Find(int effectType)
{
    for (const Entry& entry : Table())
        if (entry.effectType == effectType) return &entry;
    return nullptr;
}

const std::vector<VDSPNodeCatalogue::Entry>& VDSPNodeCatalogue::Entries() { return Table(); }

bool VDSPNodeCatalogue::CreateNodes(int effectType, VObjectRef<VDSPNode>& first, VObjectRef<VDSPNode>& second)
{
    first.reset();
    second.reset();
    if (effectType == 0) return true;
    const Entry* entry = Find(effectType);
    if (!entry)
    {
        VFoundation::VLog::Trace("VDSPNodeCatalogue::CreateNodes: no node class for effect type %d\n", effectType);
        return false;
    }
    first = NewNode(entry->nodeClass);
    if (entry->nodeCount == 2) second = NewNode(entry->nodeClass);
    if (!first || (entry->nodeCount == 2 && !second))
    {
        VFoundation::VLog::Trace("VDSPNodeCatalogue::CreateNodes: cannot make %s\n", entry->nodeClass->Name());
        first.reset();
        second.reset();
        return false;
    }
    first->InitializePorts();
    if (second) second->InitializePorts();
    return true;
}

void VDSPNodeCatalogue::RegisterLibraryNodes()
{
    // The effect node classes add their lines here as they land.
    Register<VNoiseGateS>(11, 1);
    Register<VDSPDrumDynamics>(13, 1);
    Register<VRingModS>(24, 1);
    Register<VDirtyDAC>(46, 1);
    Register<VRingModAnalogS>(47, 1);
}

} // namespace VDSP
