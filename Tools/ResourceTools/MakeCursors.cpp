// Draws the editor's custom cursors into <folder> as PNG files, through the
// toolkit's Cairo context, and writes their hot spots to Cursors.hotspots in
// the form the toolkit's cursor loader reads.
//
//   TorvaMakeCursors <folder>
//
// Every cursor is a white shape with a black outline, so it shows on dark and
// light panels alike. Each cursor has its own drawing; later panels add
// theirs to the table.
#include "GraphicsContext.h"
#include "GraphicsContextQuartz.h"
#include "SColour.h"
#include "SerializationNode.h"
#include "VXMLFile.h"

#include <cairo.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using VCtrl::GraphicsContext;
using VCtrl::GraphicsPoint;
using VCtrl::SColour;
using VFoundation::SString;

constexpr int kSize = 24;

const SColour kFill(255, 255, 255, 255);
const SColour kOutline(0, 0, 0, 255);

// A vertical double arrow through the middle: the drag that changes a depth.
// Edges sit on half pixels so the one-pixel outline stays sharp.
void DrawDoubleArrow(GraphicsContext& context)
{
    const std::vector<GraphicsPoint> shape = {
        {12.0f, 1.5f}, {18.5f, 8.5f}, {14.5f, 8.5f}, {14.5f, 15.5f}, {18.5f, 15.5f}, {12.0f, 22.5f},
        {5.5f, 15.5f}, {9.5f, 15.5f}, {9.5f, 8.5f}, {5.5f, 8.5f}, {12.0f, 1.5f}};
    context.DrawPolyLineSolid(shape, kFill);
    context.DrawPolyLine(shape, kOutline, 1.0f, GraphicsContext::kLineStyleSolid);
}

// A dot beside the arrow: left for the primary depth, right for the secondary.
void DrawDot(GraphicsContext& context, float x)
{
    const VCtrl::GraphicsRect dot(x - 2.5f, 9.5f, 5.0f, 5.0f);
    context.DrawEllipseSolid(dot, kFill);
    context.DrawEllipse(dot, kOutline, 1.0f, GraphicsContext::kLineStyleSolid);
}

// A closed white shape with the black outline.
void Shape(GraphicsContext& context, std::vector<GraphicsPoint> points)
{
    points.push_back(points.front());
    context.DrawPolyLineSolid(points, kFill);
    context.DrawPolyLine(points, kOutline, 1.0f, GraphicsContext::kLineStyleSolid);
}

void DrawQuellixBoth(GraphicsContext& context)
{
    DrawDoubleArrow(context);
    DrawDot(context, 3.0f);
    DrawDot(context, 21.0f);
}

void DrawQuellixPrimary(GraphicsContext& context)
{
    DrawDoubleArrow(context);
    DrawDot(context, 3.0f);
}

void DrawQuellixSecondary(GraphicsContext& context)
{
    DrawDoubleArrow(context);
    DrawDot(context, 21.0f);
}

// A pen leaning right, its tip at the bottom left (the hot spot).
void DrawPenShape(GraphicsContext& context)
{
    Shape(context, {{1.5f, 22.5f}, {3.0f, 16.5f}, {16.5f, 3.0f}, {21.0f, 7.5f}, {7.5f, 21.0f}});
    context.DrawLine(GraphicsPoint(3.0f, 16.5f), GraphicsPoint(7.5f, 21.0f), kOutline, 1.0f,
                     GraphicsContext::kLineStyleSolid);
    context.DrawLine(GraphicsPoint(14.0f, 5.5f), GraphicsPoint(18.5f, 10.0f), kOutline, 1.0f,
                     GraphicsContext::kLineStyleSolid);
}

void DrawPen(GraphicsContext& context) { DrawPenShape(context); }

// A plus at the top left: the pen that also selects and deletes.
void DrawPlus(GraphicsContext& context, float cx, float cy)
{
    Shape(context, {{cx - 1.5f, cy - 4.5f},
                    {cx + 1.5f, cy - 4.5f},
                    {cx + 1.5f, cy - 1.5f},
                    {cx + 4.5f, cy - 1.5f},
                    {cx + 4.5f, cy + 1.5f},
                    {cx + 1.5f, cy + 1.5f},
                    {cx + 1.5f, cy + 4.5f},
                    {cx - 1.5f, cy + 4.5f},
                    {cx - 1.5f, cy + 1.5f},
                    {cx - 4.5f, cy + 1.5f},
                    {cx - 4.5f, cy - 1.5f},
                    {cx - 1.5f, cy - 1.5f}});
}

void DrawMulti(GraphicsContext& context)
{
    DrawPenShape(context);
    DrawPlus(context, 6.0f, 6.0f);
}

// An eraser block on its edge, its rubbing corner at the bottom left.
void DrawDelete(GraphicsContext& context)
{
    Shape(context, {{2.5f, 17.5f}, {14.5f, 5.5f}, {21.5f, 12.5f}, {9.5f, 23.5f}});
    // The band between the rubber and the sleeve.
    Shape(context, {{2.5f, 17.5f}, {7.5f, 12.5f}, {14.0f, 19.0f}, {9.5f, 23.5f}});
    context.DrawLine(GraphicsPoint(9.5f, 23.5f), GraphicsPoint(21.5f, 23.5f), kOutline, 1.0f,
                     GraphicsContext::kLineStyleSolid);
}

// The arrow, tip at the top left, beside a dashed marquee.
void DrawArrowShape(GraphicsContext& context)
{
    Shape(context, {{1.5f, 1.5f}, {1.5f, 16.5f}, {5.5f, 12.5f}, {8.5f, 18.5f}, {10.5f, 17.5f}, {7.5f, 11.5f},
                    {12.5f, 11.5f}});
}

void DrawSelection(GraphicsContext& context)
{
    DrawArrowShape(context);
    context.DrawRect(VCtrl::GraphicsRect(11.5f, 13.5f, 10.0f, 8.0f), kOutline, 1.0f, GraphicsContext::kLineStyleDashed);
}

// A no-entry sign centred on its hot spot.
void DrawNotAllowed(GraphicsContext& context)
{
    const VCtrl::GraphicsRect ring(2.5f, 2.5f, 19.0f, 19.0f);
    context.DrawEllipseSolid(ring, kFill);
    context.DrawEllipse(ring, kOutline, 1.0f, GraphicsContext::kLineStyleSolid);
    const VCtrl::GraphicsRect hole(5.5f, 5.5f, 13.0f, 13.0f);
    context.DrawEllipse(hole, kOutline, 1.0f, GraphicsContext::kLineStyleSolid);
    context.DrawLine(GraphicsPoint(7.0f, 17.0f), GraphicsPoint(17.0f, 7.0f), kOutline, 3.0f,
                     GraphicsContext::kLineStyleSolid);
}

// A thin bar with an arrow pointing right: the end of a note moves.
void DrawResizeRightThin(GraphicsContext& context)
{
    Shape(context, {{10.5f, 3.5f}, {13.5f, 3.5f}, {13.5f, 20.5f}, {10.5f, 20.5f}});
    Shape(context, {{14.5f, 10.5f}, {18.5f, 10.5f}, {18.5f, 7.5f}, {23.0f, 12.0f}, {18.5f, 16.5f}, {18.5f, 13.5f},
                    {14.5f, 13.5f}});
}

// An open hand, palm down, seen from above.
void DrawHandShape(GraphicsContext& context)
{
    Shape(context, {{6.5f, 10.5f},  {6.5f, 4.5f},   {8.5f, 3.5f},   {9.5f, 4.5f},   {9.5f, 2.5f},   {11.5f, 1.5f},
                    {13.5f, 2.5f},  {13.5f, 3.5f},  {15.5f, 2.5f},  {17.5f, 3.5f},  {17.5f, 5.5f},  {19.5f, 5.5f},
                    {20.5f, 7.0f},  {20.5f, 15.5f}, {17.5f, 21.5f}, {9.5f, 21.5f},  {3.5f, 15.5f},  {2.5f, 12.5f},
                    {3.5f, 11.0f},  {5.0f, 11.0f}});
    for (const float x : {9.5f, 13.5f, 17.5f})
        context.DrawLine(GraphicsPoint(x, 4.5f), GraphicsPoint(x, 11.5f), kOutline, 1.0f,
                         GraphicsContext::kLineStyleSolid);
}

void DrawDrag(GraphicsContext& context) { DrawHandShape(context); }

void DrawDragCopy(GraphicsContext& context)
{
    DrawHandShape(context);
    DrawPlus(context, 18.0f, 18.0f);
}

// A bar with an arrow on each named side: the edge of a song part moves.
void DrawResizeRight(GraphicsContext& context)
{
    Shape(context, {{6.5f, 3.5f}, {9.5f, 3.5f}, {9.5f, 20.5f}, {6.5f, 20.5f}});
    Shape(context, {{10.5f, 10.5f}, {15.5f, 10.5f}, {15.5f, 6.5f}, {21.5f, 12.0f}, {15.5f, 17.5f}, {15.5f, 13.5f},
                    {10.5f, 13.5f}});
}

void DrawResizeLeft(GraphicsContext& context)
{
    Shape(context, {{14.5f, 3.5f}, {17.5f, 3.5f}, {17.5f, 20.5f}, {14.5f, 20.5f}});
    Shape(context, {{13.5f, 10.5f}, {8.5f, 10.5f}, {8.5f, 6.5f}, {2.5f, 12.0f}, {8.5f, 17.5f}, {8.5f, 13.5f},
                    {13.5f, 13.5f}});
}

// Arrows both ways about a bar: the phase of a song part moves.
void DrawResizeBiDir(GraphicsContext& context)
{
    Shape(context, {{10.5f, 3.5f}, {13.5f, 3.5f}, {13.5f, 20.5f}, {10.5f, 20.5f}});
    Shape(context, {{14.5f, 10.5f}, {17.5f, 10.5f}, {17.5f, 7.5f}, {22.0f, 12.0f}, {17.5f, 16.5f}, {17.5f, 13.5f},
                    {14.5f, 13.5f}});
    Shape(context, {{9.5f, 10.5f}, {6.5f, 10.5f}, {6.5f, 7.5f}, {2.0f, 12.0f}, {6.5f, 16.5f}, {6.5f, 13.5f},
                    {9.5f, 13.5f}});
}

// An arrow at the top left pulling a part's end along: a pattern dragged to
// the end of a song track.
void DrawDragPatternToEnd(GraphicsContext& context)
{
    Shape(context, {{1.5f, 1.5f}, {1.5f, 15.5f}, {5.0f, 12.0f}, {8.0f, 18.5f}, {10.5f, 17.5f}, {7.5f, 11.0f},
                    {12.5f, 11.0f}});
    Shape(context, {{12.5f, 16.5f}, {18.5f, 16.5f}, {18.5f, 13.5f}, {22.5f, 18.0f}, {18.5f, 22.5f}, {18.5f, 19.5f},
                    {12.5f, 19.5f}});
}

// A padlock, its body's centre the hot spot: the slice tool that locks.
void DrawPreview(GraphicsContext& context)
{
    const VCtrl::GraphicsRect shackle(7.5f, 3.5f, 9.0f, 12.0f);
    context.DrawEllipse(shackle, kOutline, 4.0f, GraphicsContext::kLineStyleSolid);
    context.DrawEllipse(shackle, kFill, 2.0f, GraphicsContext::kLineStyleSolid);
    const VCtrl::GraphicsRect body(4.5f, 10.5f, 15.0f, 11.0f);
    context.DrawRectSolid(body, kFill);
    context.DrawRect(body, kOutline, 1.0f, GraphicsContext::kLineStyleSolid);
    // The keyhole.
    context.DrawLine(GraphicsPoint(12.0f, 14.0f), GraphicsPoint(12.0f, 18.0f), kOutline, 2.0f,
                     GraphicsContext::kLineStyleSolid);
}

// The arrow pulling a card with a waveform on it: a slice dragged out.
void DrawDragAudio(GraphicsContext& context)
{
    DrawArrowShape(context);
    const VCtrl::GraphicsRect card(10.5f, 12.5f, 12.0f, 10.0f);
    context.DrawRectSolid(card, kFill);
    context.DrawRect(card, kOutline, 1.0f, GraphicsContext::kLineStyleSolid);
    const std::vector<GraphicsPoint> wave = {{11.5f, 17.5f}, {13.0f, 14.5f}, {14.5f, 20.5f}, {16.5f, 15.0f},
                                             {18.5f, 19.5f}, {20.0f, 16.5f}, {21.5f, 17.5f}};
    context.DrawPolyLine(wave, kOutline, 1.0f, GraphicsContext::kLineStyleSolid);
}

struct Cursor
{
    const char* name;
    int hotX;
    int hotY;
    void (*draw)(GraphicsContext&);
};

const Cursor kCursors[] = {
    {"QuellixBoth", 12, 12, &DrawQuellixBoth},
    {"QuellixPrimary", 12, 12, &DrawQuellixPrimary},
    {"QuellixSecondary", 12, 12, &DrawQuellixSecondary},
    {"Pen", 2, 22, &DrawPen},
    {"Delete", 3, 18, &DrawDelete},
    {"Selection", 2, 2, &DrawSelection},
    {"Multi", 2, 22, &DrawMulti},
    {"NotAllowed", 12, 12, &DrawNotAllowed},
    {"ResizeRightThin", 12, 12, &DrawResizeRightThin},
    {"Drag", 12, 12, &DrawDrag},
    {"DragCopy", 12, 12, &DrawDragCopy},
    {"DragPatternToEnd", 1, 1, &DrawDragPatternToEnd},
    {"ResizeRight", 12, 12, &DrawResizeRight},
    {"ResizeLeft", 12, 12, &DrawResizeLeft},
    {"ResizeBiDir", 12, 12, &DrawResizeBiDir},
    {"Preview", 12, 15, &DrawPreview},
    {"DragAudio", 2, 2, &DrawDragAudio},
};

bool WriteCursor(const Cursor& cursor, const std::string& path)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    {
        VCtrl::GraphicsContextQuartz context;
        context.Initialize(cr, nullptr, VCtrl::TSize<int>(kSize, kSize), 1.0f);
        cursor.draw(context);
        context.Uninitialize();
    }
    cairo_surface_flush(surface);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return written;
}

bool WriteHotspots(const std::string& path)
{
    VFoundation::SerializationNode root(SString("root"), SString(), 1);
    VFoundation::SerializationNode* list =
        root.AddChildNode(SString("VObjectArray_CursorHotspot"), SString("Hotspots"), 1);
    list->SetAttribute(SString("count"), static_cast<int>(std::size(kCursors)));
    for (const Cursor& cursor : kCursors)
    {
        VFoundation::SerializationNode* entry = list->AddChildNode(SString("CursorHotspot"), SString(), 1);
        entry->SetAttribute(SString("x"), cursor.hotX);
        entry->SetAttribute(SString("y"), cursor.hotY);
        entry->SetAttribute(SString("cursorName"), SString(cursor.name));
    }
    return VFoundation::VXMLFile::Save(SString(path.c_str()), root);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <cursor folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        std::fprintf(stderr, "TorvaMakeCursors: cannot make %s: %s\n", argv[1], error.message().c_str());
        return 1;
    }
    for (const Cursor& cursor : kCursors)
        if (!WriteCursor(cursor, (folder / (std::string(cursor.name) + ".png")).string()))
        {
            std::fprintf(stderr, "TorvaMakeCursors: cannot write %s\n", cursor.name);
            return 1;
        }
    if (!WriteHotspots((folder / "Cursors.hotspots").string()))
    {
        std::fprintf(stderr, "TorvaMakeCursors: cannot write Cursors.hotspots\n");
        return 1;
    }
    return 0;
}
