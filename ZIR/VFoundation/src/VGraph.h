#pragma once
// A small general graph: an ordered list of nodes and an ordered list of edges,
// each edge joining a first and a second node. Graph and nodes carry named
// properties. Stored trees name nodes by their list position, which the edges
// refer to.

#include "VDictionary.h"
#include "VObject.h"
#include "VObjectArray.h"
#include "VString.h"

#include <atomic>
#include <cstdint>

namespace VFoundation {

class VGraph;

using VGraphPropertyDictionary = VDictionary<VString, VCopyableObject>;

class VGraphNode : public VCopyableObject
{
public:
    V_DECLARE_CLASS(VGraphNode)

    // Takes the next number of the process-wide node counter.
    explicit VGraphNode(VClass* cls = nullptr);
    ~VGraphNode() override;
    VGraphNode(const VGraphNode&) = delete;
    VGraphNode& operator=(const VGraphNode&) = delete;

    void Serialize(SerializationNode& node, ESerializationMode mode) override;
    // A new node of this class with the same number, user value and a deep copy
    // of the properties; it belongs to no graph.
    VObjectRef<VObject> Copy() const override;
    virtual void SetGraph(VGraph* owner) { graph = owner; }
    virtual void SetNodeID(int32_t id) { nodeID = id; }

    int32_t GetNodeID() const { return nodeID; }
    int32_t GetUserValue() const { return userValue; }
    void SetUserValue(int32_t value) { userValue = value; }
    VGraph* GetGraph() const { return graph; }
    VGraphPropertyDictionary& GetProperties() const { return *properties; }

    static std::atomic<int32_t> ms_masterGraphNodeID;
    static VString* ms_keyNodeID;
    static VString* ms_keyScreenXY;
    static VString* ms_keyScreenMinimised;

protected:
    VObjectRef<VGraphPropertyDictionary> properties;
    int32_t nodeID;
    int32_t userValue = 0;
    VGraph* graph = nullptr; // back reference only: the graph owns the node
};

class VGraphEdge : public VCopyableObject
{
public:
    V_DECLARE_CLASS(VGraphEdge)

    explicit VGraphEdge(VClass* cls = nullptr);
    ~VGraphEdge() override;
    VGraphEdge(const VGraphEdge&) = delete;
    // Takes the edge number and both nodes, then records the nodes' numbers.
    VGraphEdge& operator=(const VGraphEdge& other);

    void Serialize(SerializationNode& node, ESerializationMode mode) override;
    VObjectRef<VObject> Copy() const override;

    // Records the numbers of the new nodes (-1 for none).
    bool SetNodes(const VObjectRef<VGraphNode>& first, const VObjectRef<VGraphNode>& second);
    const VObjectRef<VGraphNode>& Node1() const { return node1; }
    const VObjectRef<VGraphNode>& Node2() const { return node2; }
    void SetEdgeID(int32_t id) { edgeID = id; }
    int32_t GetEdgeID() const { return edgeID; }
    void UpdateNodeIDs();
    int32_t GetSrcNodeID() const { return srcNodeID; }
    int32_t GetDstNodeID() const { return dstNodeID; }

protected:
    VObjectRef<VGraphNode> node1;
    VObjectRef<VGraphNode> node2;
    int32_t edgeID = -1;
    int32_t srcNodeID = -1;
    int32_t dstNodeID = -1;
};

class VGraph : public VCopyableObject
{
public:
    V_DECLARE_CLASS(VGraph)

    using NodeArray = VObjectArrayTmpl<VGraphNode>;
    using EdgeArray = VObjectArrayTmpl<VGraphEdge>;

    explicit VGraph(VClass* cls = nullptr);
    ~VGraph() override;
    VGraph(const VGraph&) = delete;
    // Deep copy: copied edges join the copied nodes of the same numbers.
    VGraph& operator=(const VGraph& other);

    void Serialize(SerializationNode& node, ESerializationMode mode) override;
    VObjectRef<VObject> Copy() const override;
    virtual bool AddNode(const VObjectRef<VGraphNode>& node);
    // Also removes every edge that touches the node.
    virtual bool RemoveNode(VGraphNode* node);
    virtual void SetChanged(bool value) { changed = value; }
    virtual void Update() {}

    VObjectRef<VGraph> CopyGraph() const;
    void AssignUniqueIDsToAllNodes(int32_t first);
    void AssignUniqueIDsToAllEdges(int32_t first);
    void UpdateEdgeNodeIDs();
    void UpdateEdgesFromIDs();

    // Edges are added to and read from the list directly.
    NodeArray& GetNodes() const { return *nodes; }
    EdgeArray& GetEdges() const { return *edges; }
    bool IsChanged() const { return changed; }
    VGraphPropertyDictionary& GetProperties() const { return *properties; }

    static VString* ms_keySliderX;
    static VString* ms_keySliderY;

protected:
    void DetachAllNodes();

    VObjectRef<NodeArray> nodes;
    VObjectRef<EdgeArray> edges;
    bool changed = false;
    VObjectRef<VGraphPropertyDictionary> properties;
};

} // namespace VFoundation
