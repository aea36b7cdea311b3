/*
 * Builds small graphs and checks that the links between nodes and edges survive removal, copying,
 * storing and restoring. A live edge holds references to its two nodes, while a stored edge holds
 * numbers, which are positions in the node list. Storing therefore renumbers the nodes from 0, and
 * restoring turns the numbers back into references. Since a copied or restored graph consists of
 * new objects, most comparisons go through Shape, which reduces a graph to pairs of positions.
 * Tests on GraphTest start from the same three nodes and two edges, others build their own graph
 * or node tree by hand.
 */
#include "SerializationNode.h"
#include "VGraph.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace VFoundation;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace GraphTestClasses {

// A graph subclass, so that copies and restores can be seen to keep the class.
class TestGraph : public VGraph
{
public:
    V_DECLARE_CLASS(TestGraph)
    explicit TestGraph(VClass* cls = nullptr) : VGraph(cls ? cls : TestGraph::TheClass()) {}
};

// The node counterpart of TestGraph: a copied graph must hold nodes of this class again, not plain
// VGraphNode objects.
class TestGraphNode : public VGraphNode
{
public:
    V_DECLARE_CLASS(TestGraphNode)
    explicit TestGraphNode(VClass* cls = nullptr) : VGraphNode(cls ? cls : TestGraphNode::TheClass()) {}
};

V_IMPLEMENT_CLASS(TestGraph, VGraph)
V_IMPLEMENT_CLASS(TestGraphNode, VGraphNode)

} // namespace GraphTestClasses

namespace {

using GraphTestClasses::TestGraph;
using GraphTestClasses::TestGraphNode;

// Sets the ends first and then puts the edge straight into the graph's edge list. Nothing here
// checks that the nodes belong to the graph, which the test with the stray node relies on. The
// first node is the source, the second the destination.
VObjectRef<VGraphEdge> Join(VGraph& graph, const VObjectRef<VGraphNode>& a, const VObjectRef<VGraphNode>& b)
{
    VObjectRef<VGraphEdge> edge = VGraphEdge::NewTyped();
    edge->SetNodes(a, b);
    graph.GetEdges().AddObjectTyped(edge);
    return edge;
}

// The key is a new string object on every call, as it is in LabelOf, so the lookup only works if
// the map compares keys by their text.
void SetLabel(VGraphNode& node, const char* text)
{
    node.GetProperties().SetObjectForKey(VString::NewString("label"), VString::NewString(text));
}

// Each way to fail returns a text of its own, so a failed comparison tells whether the node, the
// label or the string type was missing.
std::string LabelOf(const VGraphNode* node)
{
    if (!node) return "<none>";
    auto& entries = node->GetProperties().entries;
    auto it = entries.find(VString::NewString("label"));
    if (it == entries.end()) return "<no label>";
    auto* text = dynamic_cast<const VString*>(it->second.get());
    return text ? text->StdString() : "<not a string>";
}

// Index of each edge's ends in the node list, -1 for none.
std::vector<std::pair<int, int>> Shape(const VGraph& graph)
{
    // Compares by identity, not by node number, so an edge that still pointed into the source
    // graph of a copy would give -1. A null node gives -1 as well.
    auto positionOf = [&](const VGraphNode* node) {
        for (uint64_t i = 0; i < graph.GetNodes().Count(); ++i)
            if (node && graph.GetNodes()[i].get() == node) return static_cast<int>(i);
        return -1;
    };
    std::vector<std::pair<int, int>> shape;
    for (const auto& edge : graph.GetEdges())
        shape.emplace_back(positionOf(edge->Node1().get()), positionOf(edge->Node2().get()));
    return shape;
}

// first, second, third; edges first->third and third->second.
class GraphTest : public ::testing::Test
{
protected:
    // The third node is the destination of the first edge and the source of the second, so its
    // removal must take both edges, while removing the second node takes just one. Shape gives {0,
    // 2}, {2, 1} for this graph.
    void SetUp() override
    {
        graph = VGraph::NewTyped();
        for (const char* label : {"first", "second", "third"})
        {
            VObjectRef<VGraphNode> node = VGraphNode::NewTyped();
            SetLabel(*node, label);
            graph->AddNode(node);
            n.push_back(node);
        }
        Join(*graph, n[0], n[2]);
        Join(*graph, n[2], n[1]);
    }

    VObjectRef<VGraph> graph;
    // Extra references to the nodes in list order. They keep a node alive after it leaves the
    // graph or the graph is gone.
    std::vector<VObjectRef<VGraphNode>> n;
};

using EdgeEnds = std::vector<std::pair<int, int>>;

TEST(GraphClassTest, RecordsAndNodeNumbering)
{
    for (VClass* cls : {VGraph::TheClass(), VGraphNode::TheClass(), VGraphEdge::TheClass()})
    {
        ASSERT_NE(cls, nullptr);
        // Looking a class up by its name must return the very same record, not an equal one.
        EXPECT_EQ(VClass::ClassForClassName(cls->Name()), cls);
        EXPECT_EQ(cls->Parent(), VObject::TheClass()) << cls->Name();
        EXPECT_EQ(cls->Version(), 1);
        EXPECT_TRUE(cls->NewInstance()) << cls->Name();
    }
    EXPECT_STREQ(VGraph::TheClass()->Name(), "VGraph");
    EXPECT_STREQ(VGraphNode::TheClass()->Name(), "VGraphNode");
    EXPECT_STREQ(VGraphEdge::TheClass()->Name(), "VGraphEdge");

    VObjectRef<VGraphNode> a = VGraphNode::NewTyped();
    VObjectRef<VGraphNode> b = VGraphNode::NewTyped();
    // Only the step from one node to the next is fixed. The start depends on how many nodes were
    // made before in this run, so it is only checked against a lower bound.
    EXPECT_EQ(b->GetNodeID(), a->GetNodeID() + 1);
    EXPECT_GE(a->GetNodeID(), 1);
    EXPECT_EQ(a->GetUserValue(), 0);
    EXPECT_EQ(a->GetGraph(), nullptr);

    ASSERT_NE(VGraphNode::ms_keyNodeID, nullptr);
    EXPECT_EQ(VGraphNode::ms_keyNodeID->StdString(), "nodeID");
    EXPECT_EQ(VGraphNode::ms_keyScreenXY->StdString(), "screen_XY");
    EXPECT_EQ(VGraphNode::ms_keyScreenMinimised->StdString(), "screen_minimised");
    ASSERT_NE(VGraph::ms_keySliderX, nullptr);
    EXPECT_EQ(VGraph::ms_keySliderX->StdString(), "sliderX");
    EXPECT_EQ(VGraph::ms_keySliderY->StdString(), "sliderY");

    VObjectRef<VGraphEdge> edge = VGraphEdge::NewTyped();
    // -1 stands for "no number" on a fresh edge, both for its own number and for its ends.
    EXPECT_EQ(edge->GetEdgeID(), -1);
    EXPECT_EQ(edge->GetSrcNodeID(), -1);
    EXPECT_EQ(edge->GetDstNodeID(), -1);
    EXPECT_FALSE(VGraph::NewTyped()->IsChanged());
}

TEST_F(GraphTest, BuildingAndRemovingNodes)
{
    // SetUp has already added nodes and edges; a new, empty graph reports no change.
    EXPECT_TRUE(graph->IsChanged());
    for (const auto& node : n) EXPECT_EQ(node->GetGraph(), graph.get());
    EXPECT_EQ(Shape(*graph), (EdgeEnds{{0, 2}, {2, 1}}));
    // The edge took over the node numbers when its ends were set, with no store needed.
    EXPECT_EQ(graph->GetEdges()[0]->GetSrcNodeID(), n[0]->GetNodeID());
    EXPECT_EQ(graph->GetEdges()[0]->GetDstNodeID(), n[2]->GetNodeID());

    EXPECT_FALSE(graph->AddNode(nullptr));
    EXPECT_FALSE(graph->RemoveNode(nullptr));
    EXPECT_EQ(graph->GetNodes().Count(), 3u);

    // The raw pointer is kept because the next line gives up this test's reference. The node may
    // then lose its last reference inside RemoveNode, while its edges are being dropped.
    VGraphNode* third = n[2].get();
    n[2].reset(); // the graph and the edges hold the last counts
    EXPECT_TRUE(graph->RemoveNode(third));
    ASSERT_EQ(graph->GetNodes().Count(), 2u);
    EXPECT_EQ(graph->GetNodes()[0], n[0]);
    EXPECT_EQ(graph->GetNodes()[1], n[1]);
    EXPECT_EQ(graph->GetEdges().Count(), 0u);
}

TEST_F(GraphTest, RemovedNodeForgetsTheGraph)
{
    EXPECT_TRUE(graph->RemoveNode(n[1].get()));
    EXPECT_EQ(n[1]->GetGraph(), nullptr);
    // Only first->third is left. With the second node gone, the third moves from position 2 to 1,
    // so the pair reads {0, 1}.
    EXPECT_EQ(Shape(*graph), (EdgeEnds{{0, 1}}));
    // Destroying the graph clears the back reference of nodes held elsewhere.
    graph.reset();
    // The test still holds this node, which would otherwise keep pointing at a destroyed graph.
    EXPECT_EQ(n[0]->GetGraph(), nullptr);
}

TEST_F(GraphTest, CopyRelinksEdgesToTheCopiedNodes)
{
    // A value other than the default 0, so that a copy which forgot it would be noticed.
    n[1]->SetUserValue(42);
    VObjectRef<VGraph> copy = graph->CopyGraph();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsChanged());
    ASSERT_EQ(copy->GetNodes().Count(), 3u);
    ASSERT_EQ(copy->GetEdges().Count(), 2u);
    for (uint64_t i = 0; i < 3; ++i)
    {
        const VGraphNode* original = graph->GetNodes()[i].get();
        const VGraphNode* copied = copy->GetNodes()[i].get();
        EXPECT_NE(copied, original);
        // A copied node keeps its number and does not take the next free one.
        EXPECT_EQ(copied->GetNodeID(), original->GetNodeID());
        EXPECT_EQ(copied->GetUserValue(), original->GetUserValue());
        EXPECT_EQ(LabelOf(copied), LabelOf(original));
        // The properties are copies, not shared.
        EXPECT_NE(&copied->GetProperties(), &original->GetProperties());
        // Each node has the label as its only property, so the first entry is that label. Its
        // value must be a new object too, not just the container around it.
        EXPECT_NE(copied->GetProperties().entries.begin()->second, original->GetProperties().entries.begin()->second);
    }
    for (uint64_t i = 0; i < 2; ++i) EXPECT_NE(copy->GetEdges()[i], graph->GetEdges()[i]);
    EXPECT_EQ(Shape(*copy), (EdgeEnds{{0, 2}, {2, 1}}));
    EXPECT_EQ(Shape(*graph), (EdgeEnds{{0, 2}, {2, 1}}));

    // Changing the copy leaves the source alone.
    copy->RemoveNode(copy->GetNodes()[2].get());
    EXPECT_EQ(graph->GetNodes().Count(), 3u);
    EXPECT_EQ(graph->GetEdges().Count(), 2u);
    // The source's nodes must still name the source as their graph, and not the copy.
    for (const auto& node : n) EXPECT_EQ(node->GetGraph(), graph.get());
}

TEST_F(GraphTest, CopyKeepsTheClassAndDropsUnmatchedEnds)
{
    VObjectRef<TestGraph> derived = TestGraph::NewTyped();
    VObjectRef<VGraphNode> a = TestGraphNode::NewTyped();
    VObjectRef<VGraphNode> stray = VGraphNode::NewTyped(); // not in the graph
    derived->AddNode(a);
    Join(*derived, a, stray);

    // Copied through the VObject interface, which knows nothing of graphs, so the class has to
    // come from the object itself.
    VObjectRef<VObject> copy = derived->Copy();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->Class(), TestGraph::TheClass());
    VObjectRef<VGraph> copied = VObjectRefCast<VGraph>(copy);
    ASSERT_EQ(copied->GetNodes().Count(), 1u);
    EXPECT_EQ(copied->GetNodes()[0]->Class(), TestGraphNode::TheClass());
    const VGraphEdge& edge = *copied->GetEdges()[0];
    EXPECT_EQ(edge.Node1(), copied->GetNodes()[0]);
    // The stray node has no counterpart in the copy, so this end is empty and its number -1. The
    // edge itself is kept, with its other end linked to the copied node.
    EXPECT_FALSE(edge.Node2());
    EXPECT_EQ(edge.GetDstNodeID(), -1);

    // Assigning a graph to itself changes nothing.
    *copied = *copied;
    // An assignment that cleared its target before reading the source would leave no nodes here.
    EXPECT_EQ(copied->GetNodes().Count(), 1u);
    EXPECT_EQ(copied->GetEdges()[0]->Node1(), copied->GetNodes()[0]);
}

TEST_F(GraphTest, StoresNodePositionsAndRestoresTheShape)
{
    SerializationNode root;
    graph->Serialize(root, ISerializable::kSerializeStore);

    ASSERT_EQ(root.GetChildCount(), 3u);
    EXPECT_EQ(root.GetChildAtIndex(0)->GetInstanceName().StdString(), "properties");
    SerializationNode* nodes = root.GetChildWithClassAndInstanceName("VObjectArray_VGraphNode", "nodes");
    SerializationNode* edges = root.GetChildWithClassAndInstanceName("VObjectArray_VGraphEdge", "edges");
    ASSERT_NE(nodes, nullptr);
    ASSERT_NE(edges, nullptr);
    ASSERT_EQ(nodes->GetChildCount(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(nodes->GetChildAtIndex(i)->GetClassName().StdString(), "VGraphNode");
        // Storing changes the live graph: its nodes now carry their positions 0, 1 and 2 in place
        // of the numbers they were created with.
        EXPECT_EQ(graph->GetNodes()[i]->GetNodeID(), static_cast<int32_t>(i));
    }
    ASSERT_EQ(edges->GetChildCount(), 2u);
    // Source and destination for each edge as stored text: first->third becomes 0 and 2,
    // third->second becomes 2 and 1.
    const char* expected[2][2] = {{"0", "2"}, {"2", "1"}};
    for (size_t i = 0; i < 2; ++i)
    {
        const SerializationNode* edge = edges->GetChildAtIndex(i);
        EXPECT_EQ(edge->GetClassName().StdString(), "VGraphEdge");
        EXPECT_EQ(edge->GetAttributeAsString("srcNode_ID").StdString(), expected[i][0]);
        EXPECT_EQ(edge->GetAttributeAsString("dstNode_ID").StdString(), expected[i][1]);
        EXPECT_EQ(graph->GetEdges()[i]->GetEdgeID(), static_cast<int32_t>(i));
    }

    // Restoring replaces whatever the graph held.
    VObjectRef<VGraph> restored = VGraph::NewTyped();
    // This node must be gone afterwards, so the count below is 3 and not 4.
    restored->AddNode(VGraphNode::NewTyped());
    restored->Serialize(root, ISerializable::kSerializeRestore);
    ASSERT_EQ(restored->GetNodes().Count(), 3u);
    for (uint64_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(restored->GetNodes()[i]->GetNodeID(), static_cast<int32_t>(i));
        EXPECT_EQ(restored->GetNodes()[i]->GetGraph(), restored.get());
    }
    EXPECT_EQ(Shape(*restored), (EdgeEnds{{0, 2}, {2, 1}}));
    // The edge's own number is not among the stored attributes, so after a restore it comes from
    // its place in the list.
    EXPECT_EQ(restored->GetEdges()[1]->GetEdgeID(), 1);
    EXPECT_EQ(restored->GetEdges()[1]->GetSrcNodeID(), 2);
}

TEST_F(GraphTest, SavesToAndLoadsFromAnXMLFile)
{
    const char* base = std::getenv("TORVA_TEST_ROOT");
    const std::filesystem::path path = std::filesystem::path(base ? base : "/tmp") / "graph.xml";

    SerializationNode root;
    // Stored as a child named "graph"; the restore below has to ask for the same name.
    root.SerializeChild("graph", *graph, ISerializable::kSerializeStore);
    ASSERT_TRUE(VXMLFile::Save(SString(path.string().c_str()), root));

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("<VGraph"), std::string::npos) << text.str();
    // The 2 can only come from the second edge, whose source is the third node.
    EXPECT_NE(text.str().find("srcNode_ID=\"2\""), std::string::npos) << text.str();

    SerializationNode loaded;
    ASSERT_TRUE(VXMLFile::Load(SString(path.string().c_str()), loaded));
    VObjectRef<VGraph> restored = VGraph::NewTyped();
    ASSERT_TRUE(loaded.SerializeChild("graph", *restored, ISerializable::kSerializeRestore));
    ASSERT_EQ(restored->GetNodes().Count(), 3u);
    EXPECT_EQ(Shape(*restored), (EdgeEnds{{0, 2}, {2, 1}}));
}

TEST(GraphRestoreTest, EdgeNumbersOutsideTheNodeListJoinNothing)
{
    SerializationNode root("VGraph", "graph");
    SerializationNode* nodes = root.AddChildNode("VObjectArray_VGraphNode", "nodes");
    // Three empty entries are enough for three nodes, which makes 0, 1 and 2 the valid positions.
    for (int i = 0; i < 3; ++i) nodes->AddChildNode("VGraphNode", "");
    nodes->AddChildNode("VGraphEdge", ""); // another kind: dropped
    SerializationNode* edges = root.AddChildNode("VObjectArray_VGraphEdge", "edges");
    // One edge to restore: the stored texts for its ends, the positions Shape should report, and
    // the node numbers the edge should hold afterwards.
    struct Case
    {
        const char* src; // null: attribute absent
        const char* dst;
        int first, second;
        int32_t srcID, dstID;
    };
    // A number that matches no node is not kept: 5 comes back as -1. With three nodes, "3" is the
    // first position past the end; it would find a node if the entry of the other kind had been
    // kept. An absent attribute gives -1, unlike unreadable text, which gives 0 and so joins the
    // first node.
    const Case cases[] = {
        {"5", "1", -1, 1, -1, 1},
        {"0", "-1", 0, -1, 0, -1},
        {nullptr, "2", -1, 2, -1, 2},
        {"x", "3", 0, -1, 0, -1}, // unreadable text reads as 0
    };
    for (const Case& c : cases)
    {
        SerializationNode* edge = edges->AddChildNode("VGraphEdge", "");
        if (c.src) edge->SetAttribute("srcNode_ID", c.src);
        edge->SetAttribute("dstNode_ID", c.dst);
    }

    VObjectRef<VGraph> graph = VGraph::NewTyped();
    graph->Serialize(root, ISerializable::kSerializeRestore);
    ASSERT_EQ(graph->GetNodes().Count(), 3u);
    // An edge with an end that joins nothing still stays in the list.
    ASSERT_EQ(graph->GetEdges().Count(), std::size(cases));
    EdgeEnds expected;
    for (const Case& c : cases) expected.emplace_back(c.first, c.second);
    EXPECT_EQ(Shape(*graph), expected);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(graph->GetEdges()[i]->GetSrcNodeID(), cases[i].srcID) << i;
        EXPECT_EQ(graph->GetEdges()[i]->GetDstNodeID(), cases[i].dstID) << i;
    }
}

TEST(GraphRestoreTest, EmptyNodeEntriesAreReportedAndSkipped)
{
    VObjectRef<VGraph> graph = VGraph::NewTyped();
    VObjectRef<VGraphNode> a = VGraphNode::NewTyped();
    VObjectRef<VGraphNode> b = VGraphNode::NewTyped();
    graph->AddNode(a);
    // Put straight into the list, since AddNode refuses a null node.
    graph->GetNodes().AddObject(VObjectRef<VObject>());
    graph->AddNode(b);

    CaptureStderr();
    graph->AssignUniqueIDsToAllNodes(7);
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("VGraph::SerializeAsXML - node expected to be VGraphNode: nullptr\n"), std::string::npos)
        << err;
    // Numbering starts at the given 7, and the empty entry uses up no number, so the next node
    // gets 8 and not 9.
    EXPECT_EQ(a->GetNodeID(), 7);
    EXPECT_EQ(b->GetNodeID(), 8);
}

TEST(GraphEdgeTest, CopyAndEdgeStorage)
{
    VObjectRef<VGraphNode> a = VGraphNode::NewTyped();
    VObjectRef<VGraphNode> b = VGraphNode::NewTyped();
    VObjectRef<VGraphEdge> edge = VGraphEdge::NewTyped();
    EXPECT_TRUE(edge->SetNodes(a, b));
    edge->SetEdgeID(4);
    // The edge recorded b's number when its ends were set. Renumbering b afterwards doesn't reach
    // the edge, so the old number is kept here to compare with.
    const int32_t before = b->GetNodeID();
    b->SetNodeID(99);

    VObjectRef<VGraphEdge> copy = VObjectRefCast<VGraphEdge>(edge->Copy());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, edge);
    EXPECT_EQ(copy->Node1(), a);
    EXPECT_EQ(copy->Node2(), b);
    EXPECT_EQ(copy->GetEdgeID(), 4);
    EXPECT_EQ(copy->GetDstNodeID(), 99); // taken again from the node
    EXPECT_EQ(edge->GetDstNodeID(), before); // not yet recorded again

    // Storing records the numbers from the nodes first; the edge number is not stored.
    SerializationNode stored("VGraphEdge", "");
    edge->Serialize(stored, ISerializable::kSerializeStore);
    EXPECT_EQ(stored.GetAttributeAsString("dstNode_ID").StdString(), "99");
    // Just the source and destination numbers, which is why the edge number 4 set above can't come
    // back from storage.
    EXPECT_EQ(stored.GetAttributes().size(), 2u);
    EXPECT_EQ(edge->GetDstNodeID(), 99);

    // An end without a node is stored as -1.
    VObjectRef<VGraphEdge> loose = VGraphEdge::NewTyped();
    loose->SetNodes(a, nullptr);
    SerializationNode looseNode("VGraphEdge", "");
    loose->Serialize(looseNode, ISerializable::kSerializeStore);
    // The -1 must still be there after default attributes have been removed.
    looseNode.RemoveDefaultAttributes(false);
    EXPECT_EQ(looseNode.GetAttributeAsString("dstNode_ID").StdString(), "-1");
}

} // namespace
