/*
 * Keeps the spacing, direction and lock settings of a panel that arranges its children, and calls
 * UpdateChildRects when a setting or the set of children changes. CanUpdateChildRects says whether
 * a layout may run, and GetMetrics bundles the settings for it. Callers that add many children can
 * lock the positions first and release them afterwards.
 */
#include "CtrlContainer.h"

#include "VColour.h"

namespace VCtrl {

V_IMPLEMENT_CLASS(CtrlContainer, CtrlPanel)

using VFoundation::SString;

namespace {

constexpr uint32_t kDefaultSpacing = 2;

// On restore a missing attribute sets the value to 2; it does not keep what the container had
// before.
void SerializeSpacing(VFoundation::SerializationNode& node, const char* name, uint32_t& value,
                      VFoundation::ESerializationMode mode)
{
    const SString key(name);
    if (mode == VFoundation::ISerializable::kSerializeStore)
        node.SetAttribute(key, value, kDefaultSpacing);
    else
        value = node.HasAttributeNamed(key) ? node.GetAttribute<uint32_t>(key) : kDefaultSpacing;
}

} // namespace

CtrlContainer::~CtrlContainer() = default;

VObjectRef<CtrlStyle> CtrlContainer::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::optDrawBorder, false);
    s->SetAttribute(CtrlStyle::optDrawShadow, false);
    s->SetAttribute(CtrlStyle::colBorder, SColour(VColour::Transparent()));
    return s;
}

void CtrlContainer::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    node.SerializeAttribute(SString("optIsVertical"), m_vertical, mode, true);
    node.SerializeAttribute(SString("optLayoutFromTop"), m_layoutFromTop, mode, true);
    SerializeSpacing(node, "intIntraSpacing", m_intraSpacing, mode);
    SerializeSpacing(node, "intTopSpacing", m_topSpacing, mode);
    SerializeSpacing(node, "intBottomSpacing", m_bottomSpacing, mode);
    SerializeSpacing(node, "intLeftSpacing", m_leftSpacing, mode);
    SerializeSpacing(node, "intRightSpacing", m_rightSpacing, mode);
    node.SerializeAttribute(SString("optChildPositionsAreLocked"), m_childPositionsLocked, mode, false);
    VObject::Serialize(node, mode);
    // Runs last, so the layout sees all the restored settings. Storing changes nothing and needs
    // none.
    if (mode == VFoundation::ISerializable::kSerializeRestore) UpdateChildRects();
}

bool CtrlContainer::Init(int id, const TRect<int>& rect, Ctrl* parent, ICtrlListener* listener)
{
    if (!CtrlPanel::Init(id, rect, parent, listener)) return false;
    UpdateChildRects();
    return true;
}

bool CtrlContainer::AddChildToArrayOnly(Ctrl* child)
{
    // The base goes first, so the layout already counts the new child; a refused child causes no
    // layout.
    if (!CtrlPanel::AddChildToArrayOnly(child)) return false;
    UpdateChildRects();
    return true;
}

bool CtrlContainer::RemoveChildFromArrayOnly(Ctrl* child)
{
    if (!CtrlPanel::RemoveChildFromArrayOnly(child)) return false;
    UpdateChildRects();
    return true;
}

// A layout is requested after each value, so the earlier ones mix new and old settings and the
// last one sees the full set.
void CtrlContainer::SetSpacing(unsigned intra, unsigned top, unsigned bottom, unsigned left, unsigned right,
                               bool vertical)
{
    m_intraSpacing = intra;
    UpdateChildRects();
    m_topSpacing = top;
    UpdateChildRects();
    m_bottomSpacing = bottom;
    UpdateChildRects();
    m_leftSpacing = left;
    UpdateChildRects();
    m_rightSpacing = right;
    UpdateChildRects();
    m_vertical = vertical;
    UpdateChildRects();
}

void CtrlContainer::SetIntraSpacing(unsigned spacing)
{
    m_intraSpacing = spacing;
    UpdateChildRects();
}

void CtrlContainer::SetTopSpacing(unsigned spacing)
{
    m_topSpacing = spacing;
    UpdateChildRects();
}

void CtrlContainer::SetShouldLayoutFromTop(bool fromTop)
{
    m_layoutFromTop = fromTop;
    UpdateChildRects();
}

// Releasing a held lock lays out at once to catch up on what was held back. The flag is cleared
// first because CanUpdateChildRects tests it. Locks do not nest: one release ends any number of
// them, and a release without a lock does nothing.
void CtrlContainer::PreventChildRectsBeingUpdated(bool prevent)
{
    if (m_childPositionsLocked && !prevent)
    {
        m_childPositionsLocked = false;
        UpdateChildRects();
        return;
    }
    m_childPositionsLocked = prevent;
}

bool CtrlContainer::CanUpdateChildRects() const
{
    return !m_childPositionsLocked && ChildCtrlCount() > 0;
}

CtrlContainer::Metrics CtrlContainer::GetMetrics() const
{
    // The counts become signed, so a layout can subtract spacing from a small rect without
    // wrapping. The order must match the members of Metrics.
    return {static_cast<int>(ChildCtrlCount()),
            static_cast<int>(m_intraSpacing),
            static_cast<int>(m_topSpacing),
            static_cast<int>(m_bottomSpacing),
            static_cast<int>(m_leftSpacing),
            static_cast<int>(m_rightSpacing),
            m_vertical,
            m_layoutFromTop};
}

} // namespace VCtrl
