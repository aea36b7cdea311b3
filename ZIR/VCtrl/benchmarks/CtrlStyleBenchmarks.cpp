// Styles on their hot paths: a colour found in the third parent (asked on
// every draw) and a sheet's worth of styles written and read back (part of
// the editor's skin loading).
#include "CtrlStyle.h"
#include "SerializationNode.h"
#include "VColour.h"
#include "VCtrlLibrary.h"
#include "VXMLFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using VCtrl::CtrlStyle;
using VCtrl::SColour;
using VFoundation::SerializationNode;
using VFoundation::SString;
using StyleRef = VFoundation::VObjectRef<CtrlStyle>;

namespace {

// The style itself gets no value of its own, so the lookup has to go on to its parents.
void BM_ColourFoundInTheThirdParent(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        StyleRef style = VFoundation::MakeRef<CtrlStyle>();
        for (int i = 0; i < 3; ++i)
        {
            StyleRef parent = VFoundation::MakeRef<CtrlStyle>();
            // All three parents hold a border width, so none of them is empty, but colText is set
            // in the last one alone (i == 2). The search therefore meets styles that have values,
            // yet not the one asked for.
            parent->SetAttribute(CtrlStyle::realBorderWidth, 2.0f);
            if (i == 2) parent->SetAttribute(CtrlStyle::colText, SColour(1, 2, 3, 255));
            style->AddParentStyle(parent);
        }
        for (auto _ : state) benchmark::DoNotOptimize(style->GetColourAttribute(CtrlStyle::colText));
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_ColourFoundInTheThirdParent);

// 200 named styles as a sheet holds them: a parent, a few colours, numbers
// and enumerations each.
std::vector<StyleRef> MakeStyles()
{
    std::vector<StyleRef> styles;
    for (int i = 0; i < 200; ++i)
    {
        StyleRef style = VFoundation::MakeRef<CtrlStyle>();
        style->SetObjectName(SString(("Style" + std::to_string(i)).c_str()));
        // Each style has the one before it as its parent, because back() is read before the new
        // style is pushed. Style0 hangs from the application style, Style1 from Style0, and
        // Style199 ends a chain of 200.
        style->AddParentStyle(i > 0 ? styles.back() : CtrlStyle::GetApplicationStyle());
        // With i below 200 the remainder is i itself, so the fill colours of two styles differ.
        // The border and text colours vary in the same way, each in another channel.
        style->SetAttribute(CtrlStyle::colFill, SColour(i % 256, 20, 30, 255));
        style->SetAttribute(CtrlStyle::colBorder, SColour(40, i % 256, 60, 255));
        style->SetAttribute(CtrlStyle::colText, SColour(70, 80, i % 256, 255));
        style->SetAttribute(CtrlStyle::realCornerRounding, 0.5f * static_cast<float>(i % 8));
        style->SetAttribute(CtrlStyle::realBorderWidth, 2.0f);
        style->SetAttribute(CtrlStyle::optDrawShadow, i % 2 == 0);
        style->SetAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(i % 3));
        // The benchmark library may call a benchmark function several times while it looks for an
        // iteration count, so the same 200 names can be registered again. Replacing lets a later
        // round put its own styles in place.
        CtrlStyle::RegisterObject(style, CtrlStyle::kNameClashReplace);
        styles.push_back(style);
    }
    return styles;
}

// The process id keeps two runs at the same time from writing to each other's sheet.
std::string SheetPath()
{
    return "/tmp/w-style-bench-" + std::to_string(::getpid()) + ".style";
}

// An iteration covers both halves of a save: turning 200 styles into nodes and writing the file.
// Making the styles is left out.
void BM_Write200Styles(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        const std::vector<StyleRef> styles = MakeStyles();
        const std::string path = SheetPath();
        for (auto _ : state)
        {
            // A fresh root for each iteration, as otherwise the tree would grow by 200 children
            // each time and the later saves would cost more.
            SerializationNode root("root");
            for (const StyleRef& style : styles) root.AddChildNode(style->GetObjectName(), *style);
            benchmark::DoNotOptimize(VFoundation::VXMLFile::Save(SString(path.c_str()), root));
        }
        std::remove(path.c_str());
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_Write200Styles)->Unit(benchmark::kMillisecond);

// An iteration loads the file, restores a new style from each node and registers it. The sheet is
// written once beforehand from the same kind of styles that the write benchmark uses.
void BM_Read200Styles(benchmark::State& state)
{
    VCtrl::InitializeLibrary();
    {
        const std::vector<StyleRef> styles = MakeStyles();
        const std::string path = SheetPath();
        {
            // This block frees the tree used for writing before the timing starts.
            SerializationNode root("root");
            for (const StyleRef& style : styles) root.AddChildNode(style->GetObjectName(), *style);
            VFoundation::VXMLFile::Save(SString(path.c_str()), root);
        }
        for (auto _ : state)
        {
            SerializationNode root("root");
            VFoundation::VXMLFile::Load(SString(path.c_str()), root);
            for (size_t i = 0; i < root.GetChildCount(); ++i)
            {
                StyleRef style = VFoundation::MakeRef<CtrlStyle>();
                style->Serialize(*root.GetChildAtIndex(i), VFoundation::ISerializable::kSerializeRestore);
                // The styles from MakeStyles are still held here and were registered under the
                // sheet's names, so this loop works against names already in use, the case for
                // which the clash mode is passed.
                CtrlStyle::RegisterObject(style, CtrlStyle::kNameClashCopyContents);
            }
        }
        // The sheet has to outlive the loop, since each iteration loads it anew.
        std::remove(path.c_str());
    }
    VCtrl::UninitializeLibrary();
}
BENCHMARK(BM_Read200Styles)->Unit(benchmark::kMillisecond);

} // namespace
