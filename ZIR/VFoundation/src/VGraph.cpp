/*
 * Holds a graph as two lists, nodes and the edges joining them, and copies, edits and stores it.
 * Nodes are linked back to their graph; edges hold counted references to their two nodes plus the
 * nodes' numbers, which are snapshots and must be refreshed after a renumbering. These numbers
 * carry the edges through copying and loading: a copied graph finds its own nodes by number, while
 * a loaded one takes the stored numbers as list positions. Storing renumbers the live nodes and
 * edges from 0.
 */
#include "VGraph.h"

#include "SerializationNode.h"
#include "VLog.h"

#include <limits>
#include <memory>

namespace VFoundation {

V_IMPLEMENT_CLASS_WITH_HOOKS(VGraphNode, VCopyableObject)
V_IMPLEMENT_CLASS(VGraphEdge, VCopyableObject)
V_IMPLEMENT_CLASS_WITH_HOOKS(VGraph, VCopyableObject)

std::atomic<int32_t> VGraphNode::ms_masterGraphNodeID{1};
VString* VGraphNode::ms_keyNodeID = nullptr;
VString* VGraphNode::ms_keyScreenXY = nullptr;
VString* VGraphNode::ms_keyScreenMinimised = nullptr;
VString* VGraph::ms_keySliderX = nullptr;
VString* VGraph::ms_keySliderY = nullptr;

namespace {

// The key strings hold one count each until the process exits. Plain pointers
// and a constant-initialised releaser, so a record made during another file's
// static start-up cannot lose its keys to this file's initialisation.
struct GraphKeyRelease
{
    constexpr GraphKeyRelease() = default;
    ~GraphKeyRelease()
    {
        for (VString** key : {&VGraphNode::ms_keyNodeID, &VGraphNode::ms_keyScreenXY,
                              &VGraphNode::ms_keyScreenMinimised, &VGraph::ms_keySliderX, &VGraph::ms_keySliderY})
            Replace(*key, nullptr);
    }

    static void Replace(VString*& key, const char* text)
    {
        // The new text is in place before the old count is released, so a key can be set again by
        // a repeated InitializeClass; null text only releases.
        VString* old = key;
        key = text ? VString::NewString(text).Detach() : nullptr;
        if (old) old->Release();
    }
};

constinit GraphKeyRelease s_graphKeyRelease;

// Absent edge ends are read as this and stored without it.
constexpr int32_t kNoStoredNodeID = std::numeric_limits<int32_t>::max();

void SerializeNodeID(SerializationNode& node, const char* name, int32_t& value, ESerializationMode mode)
{
    if (IsStoring(mode))
    {
        static const SerializationNode::DefaultValue s_default =
            std::make_shared<const SString>(SerializationNode::IntegerText(kNoStoredNodeID));
        node.SetStringAttribute(name, SerializationNode::IntegerText(value), s_default);
        return;
    }
    value = node.HasAttributeNamed(name) ? node.GetAttribute<int32_t>(name) : kNoStoredNodeID;
}

} // namespace

// ---------------------------------------------------------------------------
// VGraphNode

void VGraphNode::InitializeClass()
{
    ms_masterGraphNodeID.store(1);
    GraphKeyRelease::Replace(ms_keyNodeID, "nodeID");
    GraphKeyRelease::Replace(ms_keyScreenXY, "screen_XY");
    GraphKeyRelease::Replace(ms_keyScreenMinimised, "screen_minimised");
}

// Leaves the keys alone: s_graphKeyRelease gives them up at exit.
void VGraphNode::UninitializeClass() {}

VGraphNode::VGraphNode(VClass* cls)
    : VCopyableObject(cls ? cls : VGraphNode::TheClass()),
      properties(MakeRef<VGraphPropertyDictionary>()),
      nodeID(ms_masterGraphNodeID.fetch_add(1))
{
}

VGraphNode::~VGraphNode() = default;

void VGraphNode::Serialize(SerializationNode& node, ESerializationMode mode)
{
    // The number is the node's list position, given again by the graph.
    node.SerializeChild("properties", *properties, mode);
}

VObjectRef<VObject> VGraphNode::Copy() const
{
    // Made through the class record, so a derived node is copied into its own class, but only the
    // three fields below are carried over. The link to a graph is not among them.
    VObjectRef<VGraphNode> copy = VObjectRefCast<VGraphNode>(Class()->NewInstance());
    if (!copy) return {};
    // Replaces the fresh number the constructor drew; VGraph's assignment relies on equal numbers
    // to rejoin the edges.
    copy->nodeID = nodeID;
    copy->userValue = userValue;
    copy->properties->DeepCopyContents(*properties);
    return copy;
}

// ---------------------------------------------------------------------------
// VGraphEdge

VGraphEdge::VGraphEdge(VClass* cls) : VCopyableObject(cls ? cls : VGraphEdge::TheClass()) {}

VGraphEdge::~VGraphEdge() = default;

VGraphEdge& VGraphEdge::operator=(const VGraphEdge& other)
{
    if (this != &other)
    {
        edgeID = other.edgeID;
        // The nodes are shared, not copied, so a copied edge still points at its source's nodes
        // until SetNodes changes them.
        node1 = other.node1;
        node2 = other.node2;
        UpdateNodeIDs();
    }
    return *this;
}

bool VGraphEdge::SetNodes(const VObjectRef<VGraphNode>& first, const VObjectRef<VGraphNode>& second)
{
    node1 = first;
    node2 = second;
    UpdateNodeIDs();
    return true;
}

void VGraphEdge::UpdateNodeIDs()
{
    // An end without a node gets -1. A later SetNodeID on a node does not reach these snapshots,
    // so UpdateEdgeNodeIDs has to follow a renumbering.
    srcNodeID = node1 ? node1->GetNodeID() : -1;
    dstNodeID = node2 ? node2->GetNodeID() : -1;
}

void VGraphEdge::Serialize(SerializationNode& node, ESerializationMode mode)
{
    // Loading fills in the numbers alone; node1 and node2 follow in VGraph::UpdateEdgesFromIDs.
    // Refreshing before that would overwrite the loaded numbers.
    if (IsStoring(mode)) UpdateNodeIDs();
    SerializeNodeID(node, "srcNode_ID", srcNodeID, mode);
    SerializeNodeID(node, "dstNode_ID", dstNodeID, mode);
}

VObjectRef<VObject> VGraphEdge::Copy() const
{
    VObjectRef<VGraphEdge> copy = VObjectRefCast<VGraphEdge>(Class()->NewInstance());
    if (!copy) return {};
    *copy = *this;
    return copy;
}

// ---------------------------------------------------------------------------
// VGraph

void VGraph::InitializeClass()
{
    GraphKeyRelease::Replace(ms_keySliderX, "sliderX");
    GraphKeyRelease::Replace(ms_keySliderY, "sliderY");
}

void VGraph::UninitializeClass() {}

VGraph::VGraph(VClass* cls)
    : VCopyableObject(cls ? cls : VGraph::TheClass()),
      nodes(MakeRef<NodeArray>(0)),
      edges(MakeRef<EdgeArray>(0)),
      properties(MakeRef<VGraphPropertyDictionary>())
{
}

VGraph::~VGraph()
{
    // Nodes held elsewhere outlive the graph, so their link back to it has to be cleared first.
    DetachAllNodes();
    nodes.reset();
    edges.reset();
    properties.reset();
}

void VGraph::DetachAllNodes()
{
    for (const auto& node : *nodes)
        if (node) node->SetGraph(nullptr);
}

VGraph& VGraph::operator=(const VGraph& other)
{
    if (this == &other) return *this;

    DetachAllNodes();
    nodes->DeepCopyContents(*other.nodes);
    edges->DeepCopyContents(*other.edges);
    for (const auto& node : *nodes)
        if (node) node->SetGraph(this);

    // The copied edges still hold the other graph's nodes; join them to the
    // copies that carry the same numbers.
    auto findNode = [this](int32_t id) -> VObjectRef<VGraphNode> {
        // Takes the first match, so numbers have to be unique within the graph. An edge from 7 to
        // 9 is joined to this graph's copies numbered 7 and 9; without a match that end becomes
        // empty.
        for (const auto& node : *nodes)
            if (node && node->GetNodeID() == id) return node;
        return {};
    };
    for (const auto& edge : *edges)
    {
        if (!edge) continue;
        edge->SetNodes(findNode(edge->GetSrcNodeID()), findNode(edge->GetDstNodeID()));
    }
    SetChanged(true);
    return *this;
}

VObjectRef<VGraph> VGraph::CopyGraph() const
{
    VObjectRef<VGraph> copy = VObjectRefCast<VGraph>(Class()->NewInstance());
    if (!copy) return {};
    *copy = *this;
    return copy;
}

VObjectRef<VObject> VGraph::Copy() const
{
    return CopyGraph();
}

bool VGraph::AddNode(const VObjectRef<VGraphNode>& node)
{
    if (!node) return false;
    if (!nodes->AddObjectTyped(node)) return false;
    node->SetGraph(this);
    SetChanged(true);
    return true;
}

bool VGraph::RemoveNode(VGraphNode* node)
{
    if (!node) return false;
    const VObjectRef<VGraphNode> keep(node); // the list may hold its last count
    // Runs from the end so that a removal shifts only entries already visited: three edges are
    // tested as 2, 1, 0. Each edge touching the node goes, so none keeps it as an end.
    for (uint64_t i = edges->Count(); i-- > 0;)
    {
        const auto& edge = edges->ObjectAtIndex(i);
        if (edge && (edge->Node1().get() == node || edge->Node2().get() == node)) edges->RemoveObjectAtIndex(i);
    }
    node->SetGraph(nullptr);
    nodes->RemoveObject(node);
    SetChanged(true);
    return true;
}

void VGraph::AssignUniqueIDsToAllNodes(int32_t first)
{
    int32_t id = first;
    for (const auto& node : *nodes)
    {
        if (!node)
        {
            VLog::Trace("VGraph::SerializeAsXML - node expected to be VGraphNode: %s\n", "nullptr");
            continue;
        }
        // A null entry uses up no number, so numbers counted from 0 equal list positions while the
        // list holds no null.
        node->SetNodeID(id++);
    }
}

void VGraph::AssignUniqueIDsToAllEdges(int32_t first)
{
    int32_t id = first;
    for (const auto& edge : *edges)
        if (edge) edge->SetEdgeID(id++);
}

void VGraph::UpdateEdgeNodeIDs()
{
    for (const auto& edge : *edges)
        if (edge) edge->UpdateNodeIDs();
}

void VGraph::UpdateEdgesFromIDs()
{
    const uint64_t count = nodes->Count();
    auto nodeAt = [&](int32_t position) -> VObjectRef<VGraphNode> {
        // With three nodes only 0 to 2 are found; -1 and 2147483647, which both stand for a
        // missing end, give an empty reference.
        if (position < 0 || static_cast<uint64_t>(position) >= count) return {};
        return nodes->ObjectAtIndex(static_cast<uint64_t>(position));
    };
    for (const auto& edge : *edges)
    {
        if (!edge) continue;
        // Both numbers are read before SetNodes replaces them with those of the nodes found.
        edge->SetNodes(nodeAt(edge->GetSrcNodeID()), nodeAt(edge->GetDstNodeID()));
    }
}

void VGraph::Serialize(SerializationNode& node, ESerializationMode mode)
{
    const bool storing = IsStoring(mode);
    node.SerializeChild("properties", *properties, mode);
    if (storing)
    {
        // Nodes are stored by list position; the edges refer to those positions.
        AssignUniqueIDsToAllNodes(0);
        AssignUniqueIDsToAllEdges(0);
        // Has to follow the node numbering, or the edges would still hold the numbers from before
        // it.
        UpdateEdgeNodeIDs();
    }
    else
    {
        // The old nodes lose their link to this graph while the list can still reach them.
        DetachAllNodes();
        nodes->RemoveAllObjects();
        edges->RemoveAllObjects();
    }
    node.SerializeChild("nodes", *nodes, mode);
    node.SerializeChild("edges", *edges, mode);
    if (!storing)
    {
        for (const auto& entry : *nodes)
            if (entry) entry->SetGraph(this);
        // Loaded nodes still carry numbers drawn by their constructor. They must be renumbered
        // before UpdateEdgesFromIDs, because SetNodes copies each node's number into the edge: an
        // edge stored as 0 to 2 then keeps 0 and 2.
        AssignUniqueIDsToAllNodes(0);
        AssignUniqueIDsToAllEdges(0);
        UpdateEdgesFromIDs();
    }
}

} // namespace VFoundation
