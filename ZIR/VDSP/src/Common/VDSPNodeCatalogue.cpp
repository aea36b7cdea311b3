/*
 * Maps effect type numbers to node classes and builds nodes from that table. RegisterLibraryNodes
 * fills it through Register, and CreateNodes looks a type up, instantiates its class once or twice
 * and initialises the ports. The nodes come back without a stream record, which
 * VDSPNodeAdaptor::SetEffect gives them later. The table has no locking, so registration has to
 * finish before other threads look anything up.
 */
#include "VDSPNodeCatalogue.h"

#include "VAmpS.h"
#include "VAudioFreeze.h"
#include "VAudioShaperS.h"
#include "VBitCrusherS.h"
#include "VChorusOstra.h"
#include "VChorusS.h"
#include "VCompressorFastS.h"
#include "VCompressorSSLMixbusS.h"
#include "VCompressorUrei1176S.h"
#include "VDSPBloom.h"
#include "VDSPDaviruz.h"
#include "VDSPDrumDynamics.h"
#include "VDSPLimiter.h"
#include "VDSPMaul.h"
#include "VDSPMault.h"
#include "VDSPSingleMault.h"
#include "VDSPVendrasilReverb.h"
#include "VDelayStereo.h"
#include "VDirtyDAC.h"
#include "VEQSSLESeriesS.h"
#include "VEnhancer.h"
#include "VFilterAutoS.h"
#include "VFilterComb.h"
#include "VFilterEQ2S.h"
#include "VFilterJuno106.h"
#include "VFilterMS20.h"
#include "VFilterMoog4.h"
#include "VFilterMoogProdigy.h"
#include "VFilterPhaser8.h"
#include "VFilterSH101.h"
#include "VFilterTB303.h"
#include "VFilterVexo.h"
#include "VFiltersSSLChanS.h"
#include "VFlangerS.h"
#include "VFreqShifterS.h"
#include "VHiLoBalanceS.h"
#include "VLog.h"
#include "VNoiseGateS.h"
#include "VPhaseArray.h"
#include "VReverbS.h"
#include "VRingModAnalogS.h"
#include "VRingModS.h"
#include "VStereoMixer.h"

namespace VDSP {

namespace {

std::vector<VDSPNodeCatalogue::Entry>& Table()
{
    // A function-local static is built on the first call, so registration works even from another
    // static initialiser, whatever the order.
    static std::vector<VDSPNodeCatalogue::Entry> s_entries;
    return s_entries;
}

VObjectRef<VDSPNode> NewNode(VClass* cls)
{
    return cls ? VFoundation::VObjectRefCast<VDSPNode>(cls->NewInstance()) : VObjectRef<VDSPNode>();
}

} // namespace

// Type 0 is refused because CreateNodes reserves it for no effect. The class must derive from
// VDSPNode because NewNode casts the new instance to that type.
bool VDSPNodeCatalogue::Register(int effectType, VClass* nodeClass, int nodeCount)
{
    if (effectType <= 0 || !nodeClass || !nodeClass->IsSubClassOfClass(VDSPNode::TheClass()) || nodeCount < 1 ||
        nodeCount > 2)
    {
        VFoundation::VLog::Trace("VDSPNodeCatalogue::Register: refused effect type %d\n", effectType);
        return false;
    }
    // Replacing in place keeps one entry per type, so the first match in Find is the only one.
    for (Entry& entry : Table())
    {
        if (entry.effectType == effectType)
        {
            entry.nodeClass = nodeClass;
            entry.nodeCount = nodeCount;
            return true;
        }
    }
    // Growing the vector can move its entries, which invalidates pointers obtained earlier from
    // Find.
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
    // Both references are cleared before the lookup, so the caller's earlier nodes are let go even
    // when the type turns out to be unknown.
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
    // The result is all or nothing: if the second instance fails, the first is dropped too.
    if (!first || (entry->nodeCount == 2 && !second))
    {
        VFoundation::VLog::Trace("VDSPNodeCatalogue::CreateNodes: cannot make %s\n", entry->nodeClass->Name());
        first.reset();
        second.reset();
        return false;
    }
    // Ports are set up after construction because a virtual call from the VDSPNode constructor
    // would not reach the derived class's override.
    first->InitializePorts();
    if (second) second->InitializePorts();
    return true;
}

// The number is the lookup key, so the order of the lines does not matter, but reusing a number
// silently replaces the earlier entry.
void VDSPNodeCatalogue::RegisterLibraryNodes()
{
    // The effect node classes add their lines here as they land.
    Register<VAmpS>(1, 1);
    Register<VStereoMixer>(2, 1);
    // Types 3 and 4 share one class, so CreateNodes builds the same kind of node for both.
    Register<VEQSSLESeriesS>(3, 1);
    Register<VEQSSLESeriesS>(4, 1);
    Register<VFilterEQ2S>(5, 1);
    Register<VHiLoBalanceS>(6, 1);
    Register<VEnhancer>(7, 1);
    Register<VCompressorUrei1176S>(8, 1);
    Register<VCompressorSSLMixbusS>(9, 1);
    Register<VCompressorFastS>(10, 1);
    Register<VNoiseGateS>(11, 1);
    Register<VDSPDrumDynamics>(13, 1);
    Register<VDSPLimiter>(14, 1);
    Register<VDelayStereo>(15, 1);
    Register<VFlangerS>(16, 1);
    Register<VChorusS>(17, 1);
    // A count of 2 makes CreateNodes(18) return two separate VFilterPhaser8 nodes. The adaptor
    // runs the first on channel 0 and the second on channel 1.
    Register<VFilterPhaser8>(18, 2);
    Register<VAudioShaperS>(19, 1);
    Register<VDSPSingleMault>(20, 1);
    Register<VDSPMault>(21, 1);
    Register<VDSPMaul>(22, 1);
    Register<VBitCrusherS>(23, 1);
    Register<VRingModS>(24, 1);
    Register<VFreqShifterS>(25, 1);
    Register<VChorusOstra>(26, 1);
    Register<VPhaseArray>(27, 1);
    Register<VFiltersSSLChanS>(28, 1);
    Register<VFilterAutoS>(29, 1);
    Register<VFilterComb>(30, 2);
    Register<VFilterTB303>(31, 2);
    Register<VFilterJuno106>(32, 2);
    Register<VFilterMoog4>(33, 2);
    Register<VFilterMS20>(34, 2);
    Register<VFilterMoogProdigy>(35, 2);
    Register<VFilterSH101>(36, 2);
    // Unlike the filters just above, this one is a single node serving both channels.
    Register<VFilterVexo>(37, 1);
    Register<VAudioFreeze>(38, 2);
    Register<VDSPDaviruzHall>(39, 1);
    Register<VDSPDaviruzPlate>(40, 1);
    Register<VDSPDaviruzRoom>(41, 1);
    Register<VDSPDaviruzInverse>(42, 1);
    Register<VReverbS>(43, 1);
    Register<VDSPVendrasilReverb>(44, 1);
    Register<VDSPBloom>(45, 1);
    Register<VDirtyDAC>(46, 1);
    Register<VRingModAnalogS>(47, 1);
}

} // namespace VDSP
