#pragma once
// The object form of a colour, and the toolkit's standard transparent colour.

#include "SColour.h"
#include "VObject.h"

#include <atomic>

namespace VCtrl {

class VColour : public VFoundation::VObject, public SColour
{
public:
    V_DECLARE_CLASS(VColour)

    // Opaque black, as created by class name.
    VColour();
    explicit VColour(const SColour& colour);
    VColour(int red, int green, int blue, int alpha);
    VColour(const VColour& other);
    VColour& operator=(const VColour& other);
    ~VColour() override;

    // Stored as the attribute "colour" in the "r, g, b, a" form.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    bool IsEqual(const VFoundation::VObject& other) const override;

    // The shared standard colour (0, 0, 0, 0), not a copy. Any thread (pads
    // are built on loading jobs too).
    static const VColour& Transparent();

private:
    static std::atomic<VColour*> ms_transparent;
};

} // namespace VCtrl
