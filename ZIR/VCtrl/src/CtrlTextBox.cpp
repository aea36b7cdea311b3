/*
 * Shows one line of text and lends its place to the root's popup edit box while that text is
 * changed. StartEdit goes through OpenEdit, which puts handlers on the box; a commit stores the
 * text, closes and then notifies, while a cancel closes and notifies only on request. m_editOpen
 * records that the box is in use for this control, and m_watchingRoot that the resize listener is
 * registered. Disabling, disconnecting, restoring and switching password mode end an open edit
 * first.
 */
#include "CtrlTextBox.h"

#include "CtrlPopupEditBox.h"
#include "CtrlRoot.h"
#include "CtrlStyle.h"
#include "GraphicsContext.h"
#include "GraphicsContextPath.h"
#include "SColour.h"
#include "ShadowMap.h"
#include "VColour.h"
#include "VMouse.h"
#include "VMouseCursor.h"

#include <cmath>
#include <string>

namespace VCtrl {

using VFoundation::SString;
using VFoundation::VString;

V_IMPLEMENT_CLASS(CtrlTextBox, Ctrl)

// A shadow, nothing else.
VObjectRef<CtrlStyle> CtrlTextBox::GetClassStyle()
{
    auto s = VFoundation::MakeRef<CtrlStyle>();
    s->SetAttribute(CtrlStyle::optDrawShadow, true);
    return s;
}

// --- Resized listener -------------------------------------------------------

CtrlTextBox::ResizedListener::ResizedListener(CtrlTextBox& owner) : CAutoTimerCallback(1), m_owner(owner)
{
    ATC_Pause();
}

CtrlTextBox::ResizedListener::~ResizedListener()
{
    // Runs while the owner's members are destroyed, when its Ctrl base is still whole, so the root
    // can still be asked for.
    if (CtrlRoot* root = m_owner.GetRoot()) root->RemoveListener(this);
}

void CtrlTextBox::ResizedListener::HandleControlEvent(const CtrlEvent& event)
{
    // Only the root's own event counts. The box lies at an absolute rectangle taken when the edit
    // opened, which a resize of the root can make stale.
    CtrlRoot* root = m_owner.GetRoot();
    if (root && event.GetSender() == root && event.GetEventID() == CtrlEvent::eRectChanged) m_owner.EndEdit();
}

void CtrlTextBox::ResizedListener::ATC_Tick()
{
    // Pausing first makes each start good for one tick.
    ATC_Pause();
    if (CtrlRoot* root = m_owner.GetRoot()) root->SetEditBoxRect(m_owner.IsPassword(), m_owner.AbsRect());
}

// --- The box ----------------------------------------------------------------

CtrlTextBox::CtrlTextBox(VClass* cls) : Ctrl(cls ? cls : TheClass()), m_resizedListener(*this) {}

// A virtual call from a destructor stops at this class: an EndEdit overridden in a derived class
// does not run here.
CtrlTextBox::~CtrlTextBox() { EndEdit(); }

void CtrlTextBox::Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode)
{
    // Has to come before the attributes are read: EndEdit uses m_password to choose the box it
    // hides, and a restore may change that flag. The defaults below match the member initialisers,
    // and the text itself is not among the keys.
    if (!VFoundation::IsStoring(mode)) EndEdit();
    VObject::Serialize(node, mode);
    node.SerializeAttribute(SString("optSingleClickEdit"), m_singleClickEdit, mode, true);
    node.SerializeAttribute(SString("optSendOnFocusLost"), m_sendOnFocusLost, mode, true);
    node.SerializeAttribute(SString("optIsEditable"), m_editable, mode, true);
    node.SerializeAttribute(SString("optIsPassword"), m_password, mode, false);
    node.SerializeAttribute(SString("optSupportsDnD"), m_supportsDnD, mode, true);
    node.SerializeAttribute(SString("placeholder"), m_placeholder, mode, SString());
}

void CtrlTextBox::SetValue(const VString& text)
{
    // An equal text keeps the cached images and costs no redraw. A caller whose listeners should
    // know notifies after this returns, as the commit and the drop do.
    if (text.StdString() == m_value.StdString()) return;
    ClearCachedImages();
    m_value = text;
    Invalidate();
}

void CtrlTextBox::SetIsPassword(bool password)
{
    if (password == m_password) return;
    // m_password tells the root which edit box is meant, so the open one must be hidden before the
    // flag changes.
    EndEdit();
    ClearCachedImages();
    m_password = password;
    Invalidate();
}

void CtrlTextBox::SetPlaceholder(const SString& placeholder)
{
    if (placeholder.StdString() == m_placeholder.StdString()) return;
    ClearCachedImages();
    m_placeholder = placeholder;
    Invalidate();
}

bool CtrlTextBox::OnMouseLButtonDown(const TPoint<int>& point, int modifiers)
{
    if (!(m_editable && m_singleClickEdit)) return Ctrl::OnMouseLButtonDown(point, modifiers);
    StartEdit();
    Ctrl::OnMouseLButtonDown(point, modifiers);
    return true;
}

bool CtrlTextBox::OnMouseLButtonDblClick(const TPoint<int>& point, int modifiers)
{
    if (!(m_editable && !m_singleClickEdit)) return Ctrl::OnMouseLButtonDblClick(point, modifiers);
    StartEdit();
    Ctrl::OnMouseLButtonDblClick(point, modifiers);
    return true;
}

void CtrlTextBox::SetEnabled(bool enabled)
{
    if (enabled == IsEnabled()) return;
    if (!enabled) EndEdit();
    Ctrl::SetEnabled(enabled);
    Invalidate();
}

void CtrlTextBox::AboutToBeDisconnectedFromRoot()
{
    // EndEdit returns early without a root and would leave the box on screen, so it runs before
    // the base is told.
    EndEdit();
    Ctrl::AboutToBeDisconnectedFromRoot();
}

bool CtrlTextBox::SupportsToolTips() const
{
    const CtrlRoot* root = GetRoot();
    // The root's answer is true while its box exists and is hidden.
    return !root || !m_editOpen || root->IsPopupEditBoxVisible(m_password);
}

bool CtrlTextBox::OnDroppedObject(const TPoint<int>& point, int modifiers, VObject* object, ICtrlDragSource* source)
{
    // The exact class test is what makes the static_cast below valid.
    if (!object || !m_supportsDnD || !object->IsMemberOfClass(VString::TheClass()))
        return Ctrl::OnDroppedObject(point, modifiers, object, source);
    SetValue(*static_cast<VString*>(object));
    NotifyListeners(CtrlEvent::eValueChanged, point, modifiers);
    return true;
}

// --- Editing ----------------------------------------------------------------

void CtrlTextBox::StartEdit() { OpenEdit(AbsRect(), true); }

void CtrlTextBox::OpenEdit(const TRect<int>& absRect, bool watchRootResize)
{
    CtrlRoot* root = GetRoot();
    if (!root) return;
    root->SetToolTipText(VString(), this, false, static_cast<ICtrlToolTipProvider::EToolTipPosition>(4));
    // The order matters: fetching the box drops old handlers, so the new ones go on after it and
    // before ShowEditBox.
    CtrlPopupEditBox* box = root->GetPopupEditBox(m_password);
    // The box outlives no borrower: the handlers hold this control only
    // until the next fetch drops them.
    box->SetListener(CtrlEvent::eValueChanged, [this](const CtrlEvent& event) {
        // Keeps this control alive until the handler ends, since a listener told below may release
        // the last other reference.
        const VObjectRef<Ctrl> keep(this);
        SString typed;
        event.GetUserValue().ValueAsString(typed);
        // The text is stored and m_editOpen cleared before anyone is told, so listeners read the
        // new value, and an EndEdit from one of them finds nothing to close. Value changed goes
        // out even when the typed text equals the old.
        TakeCommittedText(VString(typed));
        m_editOpen = false;
        StopWatchingRoot();
        if (CtrlRoot* r = GetRoot()) r->HidePopupEditBox(m_password);
        Invalidate();
        NotifyListeners(CtrlEvent::eValueChanged);
    });
    box->SetListener(CtrlEvent::eFocusLost, [this](const CtrlEvent& event) {
        const VObjectRef<Ctrl> keep(this);
        // The same closing steps as a commit, but m_value stays as it was.
        m_editOpen = false;
        StopWatchingRoot();
        if (CtrlRoot* r = GetRoot()) r->HidePopupEditBox(m_password);
        Invalidate();
        if (m_notifiesCancel) NotifyListeners(CtrlEvent::eFocusLost, TPoint<int>(0, 0), event.GetModifiers());
    });
    box->SetListener(CtrlEvent::eChar, [this](const CtrlEvent& event) {
        // The copy names this control as sender, so listeners see the text box and not the shared
        // popup as the source.
        CtrlEvent copy(event);
        copy.SetSender(this);
        NotifyListeners(copy);
    });
    box->SetListener(CtrlEvent::eReserved3, [this](const CtrlEvent& event) {
        NotifyListeners(CtrlEvent::eReserved3, TPoint<int>(0, 0), event.GetModifiers());
    });
    // A second StartEdit during an open edit must not register the listener again.
    if (watchRootResize && !m_watchingRoot)
    {
        root->AddListener(&m_resizedListener, CtrlEvent::eRectChanged);
        m_watchingRoot = true;
    }
    m_editOpen = true;
    // The local reference keeps the style alive while the box is given its raw pointer.
    const VObjectRef<CtrlStyle> style = GetStyle();
    box->ShowEditBox(absRect, m_value, style.get(), nullptr, m_sendOnFocusLost);
}

void CtrlTextBox::StopWatchingRoot()
{
    // May be called when nothing is registered. The flag is cleared even if the root can no longer
    // be reached.
    if (!m_watchingRoot) return;
    m_watchingRoot = false;
    if (CtrlRoot* root = GetRoot()) root->RemoveListener(&m_resizedListener);
}

void CtrlTextBox::EndEdit()
{
    StopWatchingRoot();
    CtrlRoot* root = GetRoot();
    if (!root) return;
    // Read and cleared before the box is hidden, so a nested call during the hiding returns early.
    const bool wasOpen = m_editOpen;
    m_editOpen = false;
    // Another box may have the shared box now; its edit is not ours to end.
    if (!wasOpen) return;
    root->HidePopupEditBox(m_password);
    VMouse::ShowCursor();
    VMouse::SetCursor(VMouseCursor::SystemCursor(static_cast<VMouseCursor::eCursorType>(0)));
    Invalidate();
}

// --- Drawing ----------------------------------------------------------------

void CtrlTextBox::Draw(GraphicsContext& context)
{
    DrawBackground(context);
    DrawText(context, nullptr);
}

void CtrlTextBox::DrawLayer(GraphicsContext& context, int layer)
{
    // The numbers follow the order in which GetLayerStateInfo adds its entries.
    if (layer == 0)
        DrawBackground(context);
    else
        DrawText(context, nullptr);
}

void CtrlTextBox::DrawBackground(GraphicsContext& context)
{
    DrawDefaultFill(context, CtrlStyle::colFill, CtrlStyle::colBorder, false);
    const VObjectRef<CtrlStyle> style = GetStyle();
    if (style && style->GetBoolAttribute(CtrlStyle::optDrawShadow)) DrawInnerShadow(*this, context);
}

// A vertical gradient from the top edge to the bottom over the outline,
// rounded as the style rounds the control's corners.
void CtrlTextBox::DrawInnerShadow(const Ctrl& control, GraphicsContext& context)
{
    const VObjectRef<CtrlStyle> style = control.GetStyle();
    if (!style) return;
    InnerShadowMap shadow;
    shadow.Update(style.get());
    // The handle is weak: locking it may give nothing, and then no shadow is drawn. A map that was
    // obtained must reach SetNeedsDeletion at the end, so a return added in between would skip
    // that.
    const GraphicsContext::MapHandle handle = context.CreateGradientMap();
    const std::shared_ptr<GradientMap> map = handle.lock();
    if (!map) return;
    map->SetGradientStopPoints(shadow.GetGradient());
    const TRect<int> bounds(0, 0, control.Width(), control.Height());
    shadow.UpdateStartAndEndPoint(bounds);
    const float r = std::fabs(CtrlStyle::GetRounding(&control, 0.0f));
    bool corners[4] = {};
    CtrlStyle::GetRoundingOptions(&control, corners);
    const bool any = corners[0] || corners[1] || corners[2] || corners[3];
    const bool all = corners[0] && corners[1] && corners[2] && corners[3];
    const float x = 0.0f, y = 0.0f, w = static_cast<float>(bounds.width), h = static_cast<float>(bounds.height);
    // Start and end share one x, so the gradient runs straight down, and halving an odd width as
    // an integer, 101 to 50, makes no difference to it.
    if (r < 1e-6f || !any)
    {
        const float mid = static_cast<float>(bounds.width / 2);
        context.DrawRectLinearFill(GraphicsRect(x, y, w, h), GraphicsPoint(mid, y), GraphicsPoint(mid, y + h), handle);
    }
    else
    {
        const GraphicsRect outline = control.GetBoundsAsGraphicsRect(false);
        const GraphicsPoint start(x + 0.5f * w, y);
        const GraphicsPoint end(x + 0.5f * w, y + h);
        if (all)
        {
            context.DrawRoundedRectLinearFill(outline, r, start, end, handle);
        }
        else
        {
            // Only a mix of round and square corners needs a path. It is destroyed whether or not
            // it could be locked.
            const GraphicsContext::PathHandle pathHandle = context.CreateGraphicsPath();
            if (const std::shared_ptr<GraphicsContextPath> path = pathHandle.lock())
            {
                path->AddRoundedRect(outline, r, corners);
                context.DrawPathLinearFill(pathHandle, start, end, handle);
            }
            context.Destroy(pathHandle);
        }
    }
    map->SetNeedsDeletion();
}

SString CtrlTextBox::GetDrawText(SColour& colour, GraphicsContext& context) const
{
    // Tested first, so an empty password box draws nothing instead of its placeholder. One bullet
    // stands for one byte of the value, so a character of two bytes shows as two.
    if (m_password)
    {
        std::string bullets;
        for (size_t i = m_value.StdString().size(); i > 0; --i) bullets.append("\xE2\x80\xA2");
        return SString(bullets);
    }
    if (!m_value.StdString().empty()) return CtrlStyle::ShortenStringUsingTextAttributes(this, m_value, context, -1.0f);
    if (!m_placeholder.StdString().empty())
    {
        // The colour belongs to the caller and is changed in this branch alone, so DrawText has to
        // call this function before it uses the colour.
        colour = colour.GetLighterCopy(0.75f).GetAlphaCopy(0.6f);
        return m_placeholder;
    }
    return SString();
}

void CtrlTextBox::DrawText(GraphicsContext& context, const GraphicsRect* rect)
{
    SColour colour = CtrlStyle::GetColour(this, CtrlStyle::colText, SColour(VColour::StandardControlText()));
    const SString text = GetDrawText(colour, context);
    if (text.StdString().empty()) return;
    const GraphicsRect area = rect ? *rect : CtrlStyle::ComputeTextRect(this, GetBoundsAsGraphicsRect(true));
    const auto h = static_cast<GraphicsContext::eStringHorizontalAlignment>(
        CtrlStyle::GetHorizontalTextAlignment(this, GraphicsContext::kAlignHCenter));
    const auto v = static_cast<GraphicsContext::eStringVerticalAlignment>(
        CtrlStyle::GetVerticalTextAlignment(this, GraphicsContext::kAlignVCenter));
    context.DrawText(area, text, colour, CtrlStyle::GetFont(this, CtrlStyle::font), h, v);
}

Ctrl::LayerStateInfo CtrlTextBox::GetLayerStateInfo() const
{
    const std::string description = GetDefaultLayerStateInfoDescription().StdString();
    if (description.empty()) return {};
    // The key follows what is drawn. Eight bytes of password give pword_8, shared by other
    // passwords of that length, which draw the same bullets.
    std::string key;
    if (m_password)
        key = "pword_" + std::to_string(m_value.StdString().size());
    else if (!m_value.StdString().empty())
        key = m_value.StdString();
    else
        key = m_placeholder.StdString();
    const TRect<int> bounds(0, 0, Width(), Height());
    LayerStateInfo layers;
    layers.emplace_back(SString(description), bounds);
    layers.emplace_back(SString(description + kCachedDrawStringTitle + key), bounds);
    return layers;
}

} // namespace VCtrl
