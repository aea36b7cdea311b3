// Draws the editor's custom cursors into <folder> as PNG files, through the
// toolkit's Cairo context, and writes their hot spots to Cursors.hotspots in
// the form the toolkit's cursor loader reads.
//
//   TorvaMakeCursors <folder>
//
// Every cursor is a white shape with a black outline, so it shows on dark and
// light panels alike. Later panels add their cursors to the table.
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

struct Cursor
{
    const char* name;
    int hotX;
    int hotY;
    bool left;
    bool right;
};

const Cursor kCursors[] = {
    {"QuellixBoth", 12, 12, true, true},
    {"QuellixPrimary", 12, 12, true, false},
    {"QuellixSecondary", 12, 12, false, true},
};

bool WriteCursor(const Cursor& cursor, const std::string& path)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    {
        VCtrl::GraphicsContextQuartz context;
        context.Initialize(cr, nullptr, VCtrl::TSize<int>(kSize, kSize), 1.0f);
        DrawDoubleArrow(context);
        if (cursor.left) DrawDot(context, 3.0f);
        if (cursor.right) DrawDot(context, 21.0f);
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
