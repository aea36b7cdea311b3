// Containers and the auto-size box: the layout settings, when a container
// lays out again (counted), how it reads and writes them, and where the box
// puts its children in each direction and order.
#include "Ctrl.h"
#include "CtrlAutoSizeBox.h"
#include "CtrlContainer.h"
#include "SerializationNode.h"
#include "VCtrlLibrary.h"

#include <gtest/gtest.h>

#include <vector>

using VCtrl::Ctrl;
using VCtrl::CtrlAutoSizeBox;
using VCtrl::CtrlContainer;
using VCtrl::CtrlStyle;
using VCtrl::TRect;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

namespace {

constexpr auto kRestore = VFoundation::ISerializable::kSerializeRestore;
constexpr auto kStore = VFoundation::ISerializable::kSerializeStore;

class CountingContainer : public CtrlContainer
{
public:
    void UpdateChildRects() override { ++layouts; }
    int layouts = 0;
};

class Layout : public testing::Test
{
protected:
    void SetUp() override { VCtrl::InitializeLibrary(); }
    void TearDown() override { VCtrl::UninitializeLibrary(); }
};

TEST_F(Layout, ANewContainerIsVerticalFromTheTopWithSpacingsOfTwoAndUnlocked)
{
    auto c = VFoundation::MakeRef<CtrlContainer>();
    EXPECT_TRUE(c->IsVertical());
    EXPECT_TRUE(c->ShouldLayoutFromTop());
    EXPECT_FALSE(c->AreChildPositionsLocked());
    for (unsigned spacing : {c->GetIntraSpacing(), c->GetTopSpacing(), c->GetBottomSpacing(), c->GetLeftSpacing(),
                             c->GetRightSpacing()})
        EXPECT_EQ(spacing, 2u);
    EXPECT_FALSE(c->CanUpdateChildRects()) << "no children";

    // The shared container look: no border, no shadow, a transparent border.
    const VObjectRef<CtrlStyle> style = c->GetEffectiveStyle();
    EXPECT_FALSE(style->GetBoolAttribute(CtrlStyle::optDrawBorder));
    EXPECT_FALSE(style->GetBoolAttribute(CtrlStyle::optDrawShadow));
    EXPECT_EQ(style->GetColourAttribute(CtrlStyle::colBorder).iAlpha(), 0);
    EXPECT_EQ(CtrlStyle::GetClassStyle(CtrlAutoSizeBox::TheClass()).get(), style.get()) << "one style, shared";
    EXPECT_TRUE(CtrlStyle::GetClassStyle(VCtrl::CtrlPanel::TheClass())->GetBoolAttribute(CtrlStyle::optDrawBorder));
}

TEST_F(Layout, EverySetterLaysOutAfterEachValueItStores)
{
    auto c = VFoundation::MakeRef<CountingContainer>();
    c->SetSpacing(1, 3, 4, 5, 6, false);
    EXPECT_EQ(c->layouts, 6);
    EXPECT_EQ(c->GetIntraSpacing(), 1u);
    EXPECT_EQ(c->GetTopSpacing(), 3u);
    EXPECT_EQ(c->GetBottomSpacing(), 4u);
    EXPECT_EQ(c->GetLeftSpacing(), 5u);
    EXPECT_EQ(c->GetRightSpacing(), 6u);
    EXPECT_FALSE(c->IsVertical());
    c->SetIntraSpacing(7);
    c->SetTopSpacing(8);
    c->SetShouldLayoutFromTop(false);
    EXPECT_EQ(c->layouts, 9);

    // Init, adding and removing a child: one layout each; a refused removal none.
    auto parent = Ctrl::NewTyped();
    EXPECT_TRUE(c->Init(1, {0, 0, 50, 50}, parent.get()));
    EXPECT_EQ(c->layouts, 10);
    auto child = Ctrl::NewTyped();
    EXPECT_TRUE(c->AddChild(child.get()));
    EXPECT_EQ(c->layouts, 11);
    EXPECT_TRUE(c->CanUpdateChildRects());
    EXPECT_TRUE(c->RemoveChild(child.get()));
    EXPECT_EQ(c->layouts, 12);
    EXPECT_FALSE(c->RemoveChildFromArrayOnly(child.get()));
    EXPECT_EQ(c->layouts, 12);
}

TEST_F(Layout, LiftingTheLockLaysOutOnceAndNothingElseAboutTheLockDoes)
{
    auto c = VFoundation::MakeRef<CountingContainer>();
    auto child = Ctrl::NewTyped();
    c->AddChild(child.get());
    c->layouts = 0;
    c->PreventChildRectsBeingUpdated(false);
    EXPECT_EQ(c->layouts, 0) << "not locked";
    c->PreventChildRectsBeingUpdated(true);
    EXPECT_EQ(c->layouts, 0);
    EXPECT_FALSE(c->CanUpdateChildRects());
    c->PreventChildRectsBeingUpdated(true);
    c->PreventChildRectsBeingUpdated(false);
    EXPECT_EQ(c->layouts, 1);
    EXPECT_TRUE(c->CanUpdateChildRects());
}

TEST_F(Layout, ReadingSetsAMissingSpacingToTwoAndLaysOutOnceAfterTheChildren)
{
    auto c = VFoundation::MakeRef<CountingContainer>();
    c->SetSpacing(9, 9, 9, 9, 9, false);
    c->PreventChildRectsBeingUpdated(true);
    c->layouts = 0;
    SerializationNode node(SString("CtrlContainer"), SString("box"));
    node.SetAttribute(SString("rect"), "0, 0, 40, 40");
    node.SetAttribute(SString("intLeftSpacing"), "7");
    node.SetAttribute(SString("optIsVertical"), "true");
    node.AddChildNode(SString("Ctrl"), SString("a"))->SetAttribute(SString("rect"), "0, 0, 5, 5");
    c->Serialize(node, kRestore);
    EXPECT_EQ(c->GetIntraSpacing(), 2u);
    EXPECT_EQ(c->GetTopSpacing(), 2u);
    EXPECT_EQ(c->GetBottomSpacing(), 2u);
    EXPECT_EQ(c->GetLeftSpacing(), 7u);
    EXPECT_EQ(c->GetRightSpacing(), 2u);
    EXPECT_TRUE(c->IsVertical());
    EXPECT_FALSE(c->AreChildPositionsLocked()) << "a missing lock reads as its default";
    EXPECT_EQ(c->ChildCtrlCount(), 1u);
    EXPECT_EQ(c->layouts, 2) << "one for the child added, one at the end of reading";

    // Written back, only what differs from the defaults stays.
    c->SetSpacing(2, 2, 2, 2, 2, false);
    c->SetShouldLayoutFromTop(false);
    SerializationNode out(SString("CtrlContainer"), SString("box"));
    c->Serialize(out, kStore);
    out.RemoveDefaultAttributes(false);
    EXPECT_EQ(out.GetAttributeAsString(SString("optIsVertical")).StdString(), "false");
    EXPECT_EQ(out.GetAttributeAsString(SString("optLayoutFromTop")).StdString(), "false");
    for (const char* key : {"intIntraSpacing", "intTopSpacing", "intBottomSpacing", "intLeftSpacing",
                            "intRightSpacing", "optChildPositionsAreLocked"})
        EXPECT_FALSE(out.HasAttributeNamed(SString(key))) << key;
}

// --- The auto-size box --------------------------------------------------------------

struct BoxCase
{
    const char* name;
    bool vertical, fromTop;
    unsigned dimension, spacing, margin;
    TRect<int> before;
    int children; // -1 marks a null entry in the middle of three
    TRect<int> after;
    std::vector<TRect<int>> placed;
};

TEST_F(Layout, TheBoxStacksItsChildrenAndSizesItselfToThem)
{
    const BoxCase cases[] = {
        {"vertical", true, true, 20, 2, 2, {5, 6, 100, 10}, 3, {5, 6, 100, 68},
         {{2, 2, 96, 20}, {2, 24, 96, 20}, {2, 46, 96, 20}}},
        {"vertical, reversed", true, false, 20, 2, 2, {5, 6, 100, 10}, 3, {5, 6, 100, 68},
         {{2, 46, 96, 20}, {2, 24, 96, 20}, {2, 2, 96, 20}}},
        {"horizontal", false, true, 50, 0, 0, {0, 0, 10, 30}, 2, {0, 0, 100, 30}, {{0, 0, 50, 30}, {50, 0, 50, 30}}},
        {"horizontal, reversed", false, false, 50, 0, 0, {0, 0, 10, 30}, 2, {0, 0, 100, 30},
         {{50, 0, 50, 30}, {0, 0, 50, 30}}},
        // The null entry is counted in the size and takes no place of its own.
        {"null entry", true, true, 20, 2, 2, {0, 0, 100, 10}, -1, {0, 0, 100, 68}, {{2, 2, 96, 20}, {2, 24, 96, 20}}},
        {"null entry, reversed", true, false, 20, 2, 2, {0, 0, 100, 10}, -1, {0, 0, 100, 68},
         {{2, 46, 96, 20}, {2, 24, 96, 20}}},
        {"empty", true, true, 20, 2, 2, {3, 4, 100, 10}, 0, {3, 4, 100, 10}, {}},
    };
    for (const BoxCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto box = CtrlAutoSizeBox::NewTyped();
        box->SetRect(c.before);
        std::vector<VObjectRef<Ctrl>> children;
        const int n = c.children < 0 ? 2 : c.children;
        box->PreventChildRectsBeingUpdated(true);
        for (int i = 0; i < n; ++i)
        {
            children.push_back(Ctrl::NewTyped());
            box->AddChild(children.back().get());
            if (c.children < 0 && i == 0) box->GetMutableChildCtrlArray()->AddObjectTyped(VObjectRef<Ctrl>());
        }
        box->SetSpacing(c.dimension, c.spacing, c.margin, c.margin, c.margin, c.margin, c.vertical);
        box->SetShouldLayoutFromTop(c.fromTop);
        EXPECT_EQ(box->GetRect(), c.before) << "locked: nothing moves";
        box->PreventChildRectsBeingUpdated(false);
        EXPECT_EQ(box->GetRect(), c.after);
        ASSERT_EQ(children.size(), c.placed.size());
        for (size_t i = 0; i < children.size(); ++i) EXPECT_EQ(children[i]->GetRect(), c.placed[i]) << i;
        if (c.children < 0) box->GetMutableChildCtrlArray()->RemoveObjectAtIndex(1);
    }
}

TEST_F(Layout, TheFirstLayoutOfANewBoxUsesItsSizeBeforeTheLayout)
{
    // A box 10 high grows to hold one row; the row is as wide as the box was.
    auto box = CtrlAutoSizeBox::NewTyped();
    box->SetRect(0, 0, 80, 10);
    auto child = Ctrl::NewTyped();
    box->AddChild(child.get());
    EXPECT_EQ(box->GetChildDimension(), 50u);
    EXPECT_EQ(child->GetRect(), TRect<int>(2, 2, 76, 50));
    EXPECT_EQ(box->GetRect(), TRect<int>(0, 0, 80, 54));
    box->SetChildDimension(10);
    EXPECT_EQ(box->GetRect(), TRect<int>(0, 0, 80, 14));
}

TEST_F(Layout, ASkinWithoutTheChildDimensionGivesFiftyFromTheNextLayoutOn)
{
    auto box = CtrlAutoSizeBox::NewTyped();
    box->SetChildDimension(20);
    SerializationNode node(SString("CtrlAutoSizeBox"), SString("box"));
    node.SetAttribute(SString("rect"), "0, 0, 40, 10");
    node.SetAttribute(SString("intIntraSpacing"), "0");
    node.AddChildNode(SString("Ctrl"), SString("a"))->SetAttribute(SString("rect"), "0, 0, 5, 5");
    box->Serialize(node, kRestore);
    EXPECT_EQ(box->GetChildDimension(), 50u);
    EXPECT_EQ(box->GetRect().height, 2 + 2 + 20) << "laid out while the old dimension held";
    box->UpdateChildRects();
    EXPECT_EQ(box->GetRect().height, 2 + 2 + 50);

    node.SetAttribute(SString("intChildDimension"), "12");
    box->Serialize(node, kRestore);
    EXPECT_EQ(box->GetChildDimension(), 12u);
    SerializationNode out(SString("CtrlAutoSizeBox"), SString("box"));
    box->SetChildDimension(50);
    box->Serialize(out, kStore);
    out.RemoveDefaultAttributes(false);
    EXPECT_FALSE(out.HasAttributeNamed(SString("intChildDimension")));
}

} // namespace
