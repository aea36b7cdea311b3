#include "InsertablePattern.h"

#include "SerializationNode.h"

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

InsertablePattern::~InsertablePattern() = default;

void InsertablePattern::SetSteps(const std::vector<bool>& steps)
{
    m_steps.assign(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(steps.size(), kMaxSteps)));
    m_image.reset();
}

void InsertablePattern::GenerateImage()
{
    if (m_image) return;
    const auto n = static_cast<unsigned>(m_steps.size());
    m_image = VFoundation::MakeRef<VCtrl::VImage>(n * kImageStepWidth, kImageHeight);
    // One pixel of space round each box keeps neighbouring hits apart.
    for (unsigned i = 0; i < n; ++i)
        if (m_steps[i]) m_image->FillRect(i * kImageStepWidth + 1, 1, kImageStepWidth - 2, kImageHeight - 2, kBoxColour);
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
    for (unsigned i = 0; i < kMaxSteps; ++i)
    {
        bool on = false;
        if (!node.GetAttributeIfExists(ElementName(i), on)) break;
        m_steps.push_back(on);
    }
}
