#include "VColour.h"

#include "SerializationNode.h"

using VFoundation::SerializationNode;
using VFoundation::SString;

namespace VCtrl {

V_IMPLEMENT_CLASS_RECORD(VColour, VFoundation::VObject, "VColour")
V_IMPLEMENT_CLASS_FACTORY(VColour)

std::atomic<VColour*> VColour::ms_transparent{nullptr};

void VColour::InitializeClass()
{
    // The record exists already (the hook runs inside TheClass), so the
    // colour can be made here. Two first users race through the exchange.
    if (ms_transparent.load(std::memory_order_acquire)) return;
    VColour* colour = new VColour(0, 0, 0, 0);
    colour->Retain();
    VColour* expected = nullptr;
    if (!ms_transparent.compare_exchange_strong(expected, colour, std::memory_order_acq_rel)) colour->Release();
}

void VColour::UninitializeClass()
{
    if (VColour* colour = ms_transparent.exchange(nullptr, std::memory_order_acq_rel)) colour->Release();
}

VColour::VColour() : VObject(TheClass()), SColour() {}

VColour::VColour(const SColour& colour) : VObject(TheClass()), SColour(colour) {}

VColour::VColour(int red, int green, int blue, int alpha) : VObject(TheClass()), SColour(red, green, blue, alpha) {}

VColour::VColour(const VColour& other) : VObject(TheClass()), SColour(other) {}

VColour& VColour::operator=(const VColour& other)
{
    SColour::operator=(other);
    return *this;
}

VColour::~VColour() = default;

void VColour::Serialize(SerializationNode& node, VFoundation::ESerializationMode mode)
{
    if (VFoundation::IsStoring(mode))
    {
        node.SetAttribute(SString("colour"), GetAsString(true));
        return;
    }
    SString text;
    if (node.GetAttributeAsStringIfExists(SString("colour"), text)) SetWithString(text);
}

bool VColour::IsEqual(const VFoundation::VObject& other) const
{
    if (!other.IsKindOfClass(TheClass())) return false;
    return static_cast<const SColour&>(*this) == static_cast<const SColour&>(static_cast<const VColour&>(other));
}

const VColour& VColour::Transparent()
{
    TheClass();
    VColour* colour = ms_transparent.load(std::memory_order_acquire);
    if (!colour)
    {
        InitializeClass(); // after an uninitialise, on the next use
        colour = ms_transparent.load(std::memory_order_acquire);
    }
    return *colour;
}

} // namespace VCtrl
