#include "CtrlTreeView.h"

namespace VCtrl {

template <>
VObjectRef<CtrlStyle> CtrlCellNode<VFoundation::VString>::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::optDrawShadow, false);
    s->SetAttribute(CtrlStyle::enumTextHorizontalAlign, static_cast<unsigned char>(GraphicsContext::kAlignLeft));
    return s;
}

// The string instance is compiled here once; its class style stands in the
// class-style table.
template class CtrlCellNode<VFoundation::VString>;
template class CtrlTreeColumn<VFoundation::VString>;
template class CtrlTreeView<VFoundation::VString>;

} // namespace VCtrl
