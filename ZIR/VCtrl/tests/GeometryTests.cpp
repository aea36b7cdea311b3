// The geometry values: their text forms both ways, pixel alignment,
// transforms in list order, and the value objects' serialized forms.
#include "GraphicsRect.h"
#include "GraphicsTransform.h"
#include "SerializationNode.h"
#include "VRect.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <numbers>

using VCtrl::GraphicsPoint;
using VCtrl::GraphicsRect;
using VCtrl::GraphicsSize;
using VCtrl::TPoint;
using VCtrl::TRect;
using VCtrl::TSize;
using VFoundation::SerializationNode;
using VFoundation::SString;

namespace {

// The three types read the same text by different rules. The rectangle can split at letters as
// well as commas, so "x10 y20 w300 h40" gives four fields. Points and sizes split at commas only,
// after dropping blanks and their own label letters.
TEST(GeometryText, RectanglesPointsAndSizesReadTheirTextForms)
{
    const struct
    {
        const char* text;
        TRect<int> rect;
        // For a point, x and y are dropped as labels but w and h are not. "x10 y20 w300 h40"
        // becomes "1020w300h40", one field that stops at the w and reads 1020. In "w: 640, h: 480"
        // both fields begin with a letter and read 0.
        TPoint<int> point;
        // In all three types a field reads its leading digits, so "12px" is 12. A field that is
        // empty, missing or starts with a minus sign reads 0, a value too large stops at INT_MAX,
        // and extra fields are ignored.
        TSize<int> size;
    } cases[] = {
        {"10, 20, 300, 40", {10, 20, 300, 40}, {10, 20}, {10, 20}},
        {"[10,20,300,40]", {10, 20, 300, 40}, {10, 20}, {10, 20}},
        {"x10 y20 w300 h40", {10, 20, 300, 40}, {1020, 0}, {0, 0}},
        // Letters and commas together: a letter after a comma is a label only.
        {"x: 10, y: 20, w: 300, h: 40", {10, 20, 300, 40}, {10, 20}, {0, 0}},
        {"10 y20, w300", {10, 20, 300, 0}, {1020, 0}, {10, 300}},
        {"(5, 7)", {5, 7, 0, 0}, {5, 7}, {5, 7}},
        {"x: 5, y: 7", {5, 7, 0, 0}, {5, 7}, {0, 0}},
        // Blanks go before the split.
        {"x:5 y:7", {5, 7, 0, 0}, {57, 0}, {0, 0}},
        {"w: 640, h: 480", {640, 480, 0, 0}, {0, 0}, {640, 480}},
        {"640,480", {640, 480, 0, 0}, {640, 480}, {640, 480}},
        // x is kept for sizes: one field that stops at the x.
        {"640x480", {640480, 0, 0, 0}, {640480, 0}, {640, 0}},
        {"-5, 3", {0, 3, 0, 0}, {0, 3}, {0, 3}},
        {"", {0, 0, 0, 0}, {0, 0}, {0, 0}},
        {"1,2,3,4,5", {1, 2, 3, 4}, {1, 2}, {1, 2}},
        {"12px, +7, abc, 99999999999", {12, 7, 0, INT_MAX}, {12, 7}, {12, 7}},
        {"1,,3,", {1, 0, 3, 0}, {1, 0}, {1, 0}},
        {" 1\t,\n2 ,\r3\v,\f4 ", {1, 2, 3, 4}, {1, 2}, {1, 2}},
        {"-99999999999, -, 5-3", {0, 0, 5, 0}, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases)
    {
        // The values start at 9 so that a field the text does not supply must be overwritten with
        // 0; one left untouched would show.
        TRect<int> rect(9, 9, 9, 9);
        TPoint<int> point(9, 9);
        TSize<int> size(9, 9);
        rect.SetWithString(SString(c.text));
        point.SetWithString(SString(c.text));
        size.SetWithString(SString(c.text));
        EXPECT_EQ(rect, c.rect) << '"' << c.text << '"';
        EXPECT_EQ(point, c.point) << '"' << c.text << '"';
        EXPECT_EQ(size, c.size) << '"' << c.text << '"';
    }
}

TEST(GeometryText, WrittenFormsReadBackExceptForNegativeValues)
{
    EXPECT_EQ(TRect<int>(10, 20, 300, 40).GetAsString().StdString(), "10, 20, 300, 40");
    EXPECT_EQ(TPoint<int>(4, -2).GetAsString().StdString(), "4, -2");
    EXPECT_EQ(TSize<int>(640, 480).GetAsString().StdString(), "640, 480");
    // The extremes matter because INT_MIN has no positive counterpart in an int, so a writer that
    // negated the number first would overflow.
    EXPECT_EQ(TRect<int>(INT_MIN, 0, INT_MAX, 1).GetAsString().StdString(), "-2147483648, 0, 2147483647, 1");

    TRect<int> back;
    back.SetWithString(TRect<int>(10, 20, 300, 40).GetAsString());
    EXPECT_EQ(back, TRect<int>(10, 20, 300, 40));
    back.SetWithString(TRect<int>(-10, 20, 300, 40).GetAsString());
    EXPECT_EQ(back, TRect<int>(0, 20, 300, 40)) << "a negative value is lost on the way back";
}

TEST(GeometryValues, IntersectionAndUnion)
{
    // The arguments are position and size, not two corners. The second rectangle spans 5 to 15 on
    // both axes and meets 0 to 10 in 5 to 10, hence the size of 5.
    EXPECT_EQ(TRect<int>(0, 0, 10, 10).Intersection({5, 5, 10, 10}), TRect<int>(5, 5, 5, 5));
    // The result is the all-zero rectangle and not one of zero width placed at x 10.
    EXPECT_EQ(TRect<int>(0, 0, 10, 10).Intersection({10, 0, 5, 5}), TRect<int>()) << "touching edges do not overlap";
    // The edges run from x 0 to 25 and from y -5 to 10, which gives a width of 25 and a height of
    // 15.
    EXPECT_EQ(TRect<int>(0, 0, 10, 10).Union({20, -5, 5, 5}), TRect<int>(0, -5, 25, 15));
}

TEST(GraphicsRect, PixelAlignMovesEdgesOntoPixelCentres)
{
    const struct
    {
        // An off-centre left edge moves to its whole part plus 0.5, and the right edge then to its
        // whole part minus 0.5. Edges 10 and 30 become 10.5 and 29.5, so the width drops from 20
        // to 19. The whole part is cut toward zero, which is why -10.5 moves to -9.5.
        GraphicsRect in;
        // The size can turn negative: an empty rectangle comes out at -1 by -1, so callers cannot
        // rely on a size of 0 or more after aligning. In the fourth row the right edge 30.75 moves
        // to 30 - 0.75 = 29.25, leaving 29.25 - 10.5 = 18.75.
        GraphicsRect out;
    } cases[] = {
        {{10, 10, 20, 20}, {10.5f, 10.5f, 19, 19}},
        {{10.5f, 10.5f, 20, 20}, {10.5f, 10.5f, 20, 20}}, // already on centres: unchanged
        {{-10.5f, 0, 5, 5}, {-9.5f, 0.5f, 4, 4}}, // the fraction of -10.5 is -0.5: off-centre
        {{10.5f, 3, 20.25f, 4}, {10.5f, 3.5f, 18.75f, 3}}, // left on a centre, right not: ri - rf
        {{0, 0, 0, 0}, {0.5f, 0.5f, -1, -1}},
        {{1.25f, 2.75f, 3, 3}, {1.5f, 2.5f, 2, 2}},
    };
    for (const auto& c : cases)
    {
        // Aligning changes the rectangle in place, so it works on a copy and the messages below
        // can still print the input.
        GraphicsRect r = c.in;
        r.PixelAlign();
        EXPECT_FLOAT_EQ(r.x, c.out.x) << c.in.x << ", " << c.in.y << ", " << c.in.width << ", " << c.in.height;
        EXPECT_FLOAT_EQ(r.y, c.out.y) << c.in.x << ", " << c.in.y;
        EXPECT_FLOAT_EQ(r.width, c.out.width) << c.in.x << ", " << c.in.y;
        EXPECT_FLOAT_EQ(r.height, c.out.height) << c.in.x << ", " << c.in.y;
    }
}

TEST(GraphicsTransform, StepsApplyInListOrderInRadians)
{
    const GraphicsPoint centre(10, 10);
    VCtrl::GraphicsTransform t;
    t.Rotate(std::numbers::pi_v<float> / 2, centre).Scale(GraphicsSize(2, 3), centre);
    ASSERT_EQ(t.GetTransformList().size(), 2u);
    // A step carries a value for every part, and the parts its type does not use stay neutral:
    // scale 1 for a rotation, angle 0 and no offset for a scaling.
    const auto& rotation = t.GetTransformList()[0];
    EXPECT_EQ(rotation.GetTransformType(), VCtrl::GraphicsAffineTransform::kTransformRotation);
    EXPECT_EQ(rotation.GetScaling(), GraphicsSize(1, 1));
    EXPECT_EQ(rotation.GetCenterPoint(), centre);
    const auto& scaling = t.GetTransformList()[1];
    EXPECT_EQ(scaling.GetTransformType(), VCtrl::GraphicsAffineTransform::kTransformScaling);
    EXPECT_EQ(scaling.GetRotationInRadians(), 0.0f);
    EXPECT_EQ(scaling.GetOffset(), GraphicsPoint());

    // (20, 10) turns a quarter about the centre to (10, 20), then scales to (10, 40).
    const GraphicsPoint p = t.Apply(GraphicsPoint(20, 10));
    // A float holds pi / 2 only approximately, so the turned point is compared within a tolerance
    // instead of exactly.
    EXPECT_NEAR(p.x, 10.0f, 1e-4f);
    EXPECT_NEAR(p.y, 40.0f, 1e-4f);
    // The other order lands elsewhere: (20, 10) scales to (30, 10), turns to (10, 30).
    VCtrl::GraphicsTransform other;
    other.Scale(GraphicsSize(2, 3), centre).Rotate(std::numbers::pi_v<float> / 2, centre);
    const GraphicsPoint q = other.Apply(GraphicsPoint(20, 10));
    EXPECT_NEAR(q.x, 10.0f, 1e-4f);
    EXPECT_NEAR(q.y, 30.0f, 1e-4f);

    const VCtrl::GraphicsAffineTransform fresh;
    EXPECT_EQ(fresh.GetTransformType(), VCtrl::GraphicsAffineTransform::kTransformNone);
    EXPECT_EQ(fresh.GetScaling(), GraphicsSize(1, 1));
    // A step of type 3 just adds its offset: (1, 1) plus (5, -2) is (6, -1).
    const VCtrl::GraphicsAffineTransform move(3, 0, {1, 1}, {5, -2}, {});
    EXPECT_EQ(move.Apply({1, 1}), GraphicsPoint(6, -1));
    // Angle, scale and offset are all set to values that would move the point, so getting (1, 1)
    // back shows that the type alone decides whether they are used.
    const VCtrl::GraphicsAffineTransform unknown(9, 1, {2, 2}, {5, 5}, {});
    EXPECT_EQ(unknown.Apply({1, 1}), GraphicsPoint(1, 1)) << "other types are ignored";
}

TEST(GeometryObjects, StoreAndRestoreWithAbsentAttributesReadAsEachClassSays)
{
    SerializationNode node;
    VCtrl::VRect rect(1, -2, 30, 40);
    rect.Serialize(node, VFoundation::ISerializable::kSerializeStore);
    EXPECT_EQ(node.GetAttributeAsString(SString("x")).StdString(), "1");
    EXPECT_EQ(node.GetAttributeAsString(SString("y")).StdString(), "-2");
    EXPECT_EQ(node.GetAttributeAsString(SString("w")).StdString(), "30");
    EXPECT_EQ(node.GetAttributeAsString(SString("h")).StdString(), "40");
    VCtrl::VRect read;
    read.Serialize(node, VFoundation::ISerializable::kSerializeRestore);
    // The y of -2 survives because it is stored as an attribute of its own; the comma-separated
    // text form would have read it back as 0. The cast to the base type selects the plain
    // comparison of values.
    EXPECT_EQ(static_cast<const TRect<int>&>(read), TRect<int>(1, -2, 30, 40));

    SerializationNode empty;
    // The rectangle still holds 1, -2, 30, 40 from the restore above, so zeros here mean that
    // absent attributes overwrite old values.
    read.Serialize(empty, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(static_cast<const TRect<int>&>(read), TRect<int>()) << "absent rect attributes read 0";

    VCtrl::VPoint point(TPoint<int>(4, 5));
    point.Serialize(empty, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(static_cast<const TPoint<int>&>(point), TPoint<int>(4, 5)) << "a point keeps what is absent";
    SerializationNode onlyY;
    onlyY.SetAttribute(SString("y"), 9);
    point.Serialize(onlyY, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(static_cast<const TPoint<int>&>(point), TPoint<int>(4, 9));

    VCtrl::VSize size(TSize<int>(6, 7));
    SerializationNode sizeNode;
    size.Serialize(sizeNode, VFoundation::ISerializable::kSerializeStore);
    EXPECT_EQ(sizeNode.GetAttributeAsString(SString("width")).StdString(), "6");
    SerializationNode onlyWidth;
    // Only the width is present, so 6 becomes 11 and the height stays 7. Sizes store under
    // "width", whereas rectangles use "w", so the two forms cannot be exchanged.
    onlyWidth.SetAttribute(SString("width"), 11);
    size.Serialize(onlyWidth, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(static_cast<const TSize<int>&>(size), TSize<int>(11, 7));

    // The source is a temporary that is gone after this statement, so the copy must be an object
    // of its own.
    auto copy = VFoundation::VObjectRefCast<VCtrl::VRect>(VCtrl::VRect(1, 2, 3, 4).Copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(static_cast<const TRect<int>&>(*copy), TRect<int>(1, 2, 3, 4));
    EXPECT_EQ(copy->Class(), VCtrl::VRect::TheClass());
    // Making an object by class name works only while the class is registered as exactly "VRect",
    // so renaming it breaks this lookup.
    auto made = VFoundation::VObjectRefCast<VCtrl::VRect>(VFoundation::VClass::ClassForClassName("VRect")->NewInstance());
    ASSERT_TRUE(made);
    EXPECT_EQ(static_cast<const TRect<int>&>(*made), TRect<int>());
}

} // namespace
