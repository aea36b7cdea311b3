#pragma once
// A pattern template: a name and up to 128 step flags that the pattern
// editor inserts into one track, with a preview strip drawn on request.
// Copies share the preview. Editor thread.

#include "SelfSerializableObject.h"
#include "VFixedString.h"
#include "VImage.h"

#include <vector>

class InsertablePattern : public SelfSerializableObject
{
public:
    V_DECLARE_CLASS(InsertablePattern)

    static constexpr unsigned kMaxSteps = 128;
    // The preview: this many pixels per step across, this many down; the
    // cells stand kImageCellPitch apart, so neighbours share an edge.
    static constexpr unsigned kImageStepWidth = 11;
    static constexpr unsigned kImageCellPitch = 10;
    static constexpr unsigned kImageHeight = 8;

    InsertablePattern();
    // The name and the steps are copied, the preview is shared.
    InsertablePattern(const InsertablePattern& other);
    InsertablePattern& operator=(const InsertablePattern& other);
    ~InsertablePattern() override;

    const VFoundation::VFixedString<64>& GetName() const noexcept { return m_name; }
    void SetName(const VFoundation::VFixedString<64>& name) noexcept { m_name = name; }
    // One flag per step, on for a hit; held to 128 steps.
    const std::vector<bool>& GetSteps() const noexcept { return m_steps; }
    void SetSteps(const std::vector<bool>& steps);
    // Empty until GenerateImage.
    const VFoundation::VObjectRef<VCtrl::VImage>& GetImage() const noexcept { return m_image; }
    // Draws the preview once, in the standard control border colour: an
    // outlined cell per step and a filled box inside each on step's cell.
    // Needs the graphics system; an empty template gets an empty image.
    void GenerateImage();

    // Version 2: child "PatternName", "Element0", "Element1", ... "true"
    // for a step that is on; reading stops at the first missing element or
    // at 128.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

private:
    VFoundation::VFixedString<64> m_name;
    std::vector<bool> m_steps;
    VFoundation::VObjectRef<VCtrl::VImage> m_image;
};
