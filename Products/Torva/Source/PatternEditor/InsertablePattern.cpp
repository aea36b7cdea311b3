/*
 * Holds a template's step flags and derives the preview strip from them. The image is a cache:
 * changing or loading the flags drops it, and GenerateImage draws it again when next asked.
 * Storing writes one numbered attribute per step and no count, so loading finds the end by the
 * first number that is missing.
 */
#include "InsertablePattern.h"

#include "GraphicsContext.h"
#include "OffscreenGraphicsContext.h"
#include "SerializationNode.h"
#include "VColour.h"

#include <algorithm>
#include <cstdio>

V_IMPLEMENT_CLASS(InsertablePattern, SelfSerializableObject)

namespace {

constexpr unsigned kSavedVersion = 2;

VFoundation::SString ElementName(unsigned index)
{
    char name[24];
    std::snprintf(name, sizeof name, "Element%u", index);
    return VFoundation::SString(name);
}

} // namespace

InsertablePattern::InsertablePattern() : SelfSerializableObject(TheClass()) {}

InsertablePattern::InsertablePattern(const InsertablePattern& other)
    : SelfSerializableObject(other), m_name(other.m_name), m_steps(other.m_steps), m_image(other.m_image)
{
}

// Sharing the image needs no deep copy: a later SetSteps on either object drops only that object's
// reference.
InsertablePattern& InsertablePattern::operator=(const InsertablePattern& other)
{
    if (this == &other) return *this;
    m_name = other.m_name;
    m_steps = other.m_steps;
    m_image = other.m_image;
    return *this;
}

InsertablePattern::~InsertablePattern() = default;

void InsertablePattern::SetSteps(const std::vector<bool>& steps)
{
    // The count is cut before the end iterator is formed, so a shorter list is not read past its
    // end: 200 flags give 128, 5 give 5.
    m_steps.assign(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(steps.size(), kMaxSteps)));
    m_image.reset();
}

void InsertablePattern::GenerateImage()
{
    if (m_image) return;
    const auto n = static_cast<unsigned>(m_steps.size());
    if (n == 0)
    {
        // Even the zero-width image is a non-null reference, so the test at the top also stops
        // repeated work for an empty template.
        m_image = VFoundation::MakeRef<VCtrl::VImage>(0u, kImageHeight);
        return;
    }
    const unsigned width = n * kImageStepWidth;
    VCtrl::OffscreenGraphicsContext offscreen;
    // A failed start leaves m_image empty, so a later call tries again.
    if (!offscreen.StartDrawing(width, kImageHeight, 1.0f, 0, 0)) return;
    VCtrl::GraphicsContext& context = *offscreen.GetGraphicsContext();
    const VCtrl::TRect<int> all(0, 0, static_cast<int>(width), static_cast<int>(kImageHeight));
    context.SetAbsoluteUpdateRect(all);
    context.SetLocalUpdateRect(all);
    const VCtrl::SColour colour(VCtrl::VColour::StandardControlBorder());
    for (unsigned i = 0; i < n; ++i)
    {
        const int x = static_cast<int>(i * kImageCellPitch);
        context.DrawRect(x, 0, static_cast<int>(kImageStepWidth), static_cast<int>(kImageHeight), colour, 1.0f,
                         VCtrl::GraphicsContext::kLineStyleSolid);
        // Two pixels stay clear on every side: 11 - 2 - 7 across and 8 - 2 - 4 down.
        if (m_steps[i]) context.DrawRectSolid(x + 2, 2, 7, 4, colour);
    }
    if (offscreen.StopDrawing()) m_image = offscreen.GetImage();
}

void InsertablePattern::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    const VFoundation::SString nameChild("PatternName");
    if (VFoundation::IsStoring(mode))
    {
        node.SetVersion(kSavedVersion);
        node.AddChildNode(nameChild, m_name);
        for (unsigned i = 0; i < m_steps.size(); ++i) node.SetAttribute(ElementName(i), static_cast<bool>(m_steps[i]));
        return;
    }
    node.RestoreChildNode(nameChild, m_name);
    m_steps.clear();
    m_image.reset();
    // A gap ends the list: with Element0, Element1 and Element3 present, two steps are loaded.
    for (unsigned i = 0; i < kMaxSteps; ++i)
    {
        bool on = false;
        if (!node.GetAttributeIfExists(ElementName(i), on)) break;
        m_steps.push_back(on);
    }
}
