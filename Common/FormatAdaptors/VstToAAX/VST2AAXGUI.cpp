// The plug-in's own editor in the host's view: opened, sized, idled, drawn
// and closed on the host's calls.
#include "VST2AAX.h"

using namespace AAXPort;

namespace {

// A null effect answers 0, so Draw and TimerWakeup do nothing once Uninitialize has cleared
// m_effect.
intptr_t Dispatch(AEffect* effect, int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                  float opt = 0.0f)
{
    return effect ? effect->dispatcher(effect, opcode, index, value, ptr, opt) : 0;
}

} // namespace

// The host gives a corner and a size, VST 2 wants four edges: top 10, left 20, height 200 and
// width 300 become bottom 210 and right 320. ERect edges are 16-bit, so the sums must fit that
// range.
ERect VST2AAX_HostRectToVST(const Rect& rectangle)
{
    ERect vst {};
    vst.top = static_cast<int16_t>(rectangle.top);
    vst.left = static_cast<int16_t>(rectangle.left);
    vst.bottom = static_cast<int16_t>(rectangle.top + rectangle.height);
    vst.right = static_cast<int16_t>(rectangle.left + rectangle.width);
    return vst;
}

EffectGUI* VST2AAX_GUI::Create() { return new VST2AAX_GUI(); }

VST2AAX_GUI::~VST2AAX_GUI()
{
    // The editor closes before the reference goes: the plug-in instance belongs to the parameters
    // object and may be closed with it.
    if (m_viewContainer)
    {
        m_viewContainer = nullptr;
        CloseEditor();
    }
    if (m_parameters)
    {
        if (m_parameters->GUI() == this) m_parameters->SetGUI(nullptr);
        m_parameters->ReleaseReference();
        m_parameters = nullptr;
    }
}

Result VST2AAX_GUI::Initialize(IGUIHost* host)
{
    if (!host) return kNotInitialized;
    auto* parameters = dynamic_cast<VST2AAX_Parameters*>(host->QueryEffectParameters());
    if (!parameters) return kNullObject;
    // A repeated Initialize gives up the former reference first. m_effect is only borrowed; the
    // reference taken next keeps it alive.
    if (m_parameters) Uninitialize();
    parameters->AddReference();
    m_parameters = parameters;
    m_effect = parameters->Effect();
    m_parameters->SetGUI(this);
    return kSuccess;
}

Result VST2AAX_GUI::Uninitialize()
{
    SetViewContainer(nullptr);
    if (m_parameters)
    {
        if (m_parameters->GUI() == this) m_parameters->SetGUI(nullptr);
        m_parameters->ReleaseReference();
        m_parameters = nullptr;
    }
    m_effect = nullptr;
    return kSuccess;
}

void VST2AAX_GUI::CloseEditor()
{
    // A set m_view marks an editor opened by CreateEffectView, so effEditClose goes out once per
    // open.
    if (m_view)
    {
        Dispatch(m_effect, effEditClose);
        m_view = nullptr;
    }
}

Result VST2AAX_GUI::SetViewContainer(IViewContainer* container)
{
    // The editor leaves the old view before it opens in the new one.
    if (m_viewContainer)
    {
        // Cleared before the close, so a resize the plug-in asks for while closing finds no
        // container in DoResize.
        m_viewContainer = nullptr;
        CloseEditor();
    }
    if (container)
    {
        m_viewContainer = container;
        CreateViewContainer();
    }
    return kSuccess;
}

void VST2AAX_GUI::CreateViewContainer()
{
    // Another container type is kept, but no editor opens in it.
    if (m_viewContainer && m_viewContainer->GetType() == kViewContainerTypeX11Window && m_viewContainer->GetPtr())
        CreateEffectView(m_viewContainer->GetPtr());
}

void VST2AAX_GUI::CreateEffectView(void* view)
{
    if (!m_effect) return;
    m_view = view;
    Dispatch(m_effect, effEditOpen, 0, 0, view);
}

Result VST2AAX_GUI::GetViewSize(ViewSize* size) const
{
    if (!m_effect || !size) return kNullObject;
    ERect* rectangle = nullptr;
    // The plug-in fills in a pointer to a rectangle of its own, which is read here and not freed.
    Dispatch(m_effect, effEditGetRect, 0, 0, &rectangle);
    if (!rectangle) return kNullObject;
    size->horz = static_cast<float>(rectangle->right - rectangle->left);
    size->vert = static_cast<float>(rectangle->bottom - rectangle->top);
    return kSuccess;
}

// Reached from audioMasterSizeWindow; the size is asked anew from the plug-in, not taken from the
// callback's arguments.
void VST2AAX_GUI::DoResize()
{
    ViewSize size {};
    if (GetViewSize(&size) == kSuccess && m_viewContainer) m_viewContainer->SetViewSize(size);
}

Result VST2AAX_GUI::Draw(const Rect* rectangle)
{
    if (!rectangle) return kSuccess;
    ERect vst = VST2AAX_HostRectToVST(*rectangle);
    Dispatch(m_effect, effEditDraw, 0, 0, &vst);
    return kSuccess;
}

Result VST2AAX_GUI::TimerWakeup()
{
    Dispatch(m_effect, effEditIdle);
    return kSuccess;
}

Result VST2AAX_GUI::SetControlHighlightInfo(const std::string& id, bool highlighted, int32_t colour)
{
    // Highlight and colour share one float: colour 3 gives 259 when highlighted and 3 when not, so
    // the two stay separable for colours 0 to 255. An identifier that is not found is no error.
    int32_t index = -1;
    if (!m_parameters || m_parameters->GetParameterIndex(id, &index) != kSuccess) return kSuccess;
    if (m_effect)
        Dispatch(m_effect, effVendorSpecific, static_cast<int32_t>(FourCharCode("v2a0")), index, nullptr,
                 (highlighted ? 256.0f : 0.0f) + static_cast<float>(colour));
    return kSuccess;
}
