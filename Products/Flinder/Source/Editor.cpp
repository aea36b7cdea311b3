#include "Editor.h"

#include "Application.h"
#include "CStaticTimer.h"
#include "CocoaConvert.h"
#include "CtrlLabel.h"
#include "CtrlTextBox.h"
#include "EditorSkin.h"
#include "Flinder.h"
#include "SerializationNode.h"
#include "VMouse.h"
#include "VMouseCursor.h"
#include "VXMLFile.h"

#include <cstdio>

using VFoundation::SString;
using VFoundation::VString;

V_IMPLEMENT_CLASS_RECORD(Editor, SynthEditorBase, "Editor")
V_IMPLEMENT_CLASS_NO_FACTORY(Editor)
V_IMPLEMENT_CLASS_EMPTY_HOOKS(Editor)

Editor::Tick::Tick(Editor& editor) : m_editor(editor)
{
    ATC_Pause(); // until the first open
    StartTimerCallbacks();
}

Editor::Tick::~Tick()
{
    StopTimerCallbacks();
}

Editor::Editor(Flinder* flinder, bool, int)
    : SynthEditorBase(flinder, TheClass(), {}), m_flinder(flinder), m_tick(*this)
{
    // The base made the root with this editor as its scaling delegate.
    if (VCtrl::CtrlRoot* root = GetRootControl()) root->SetRect(0, 0, kWidth, kHeight);
    SetKeepsControlsOnClose(true);
}

Editor::~Editor()
{
    m_tick.ATC_Pause();
    if (VCtrl::CtrlRoot* root = GetRootControl()) root->RemoveAllChildren();
    ForgetControls();
}

bool Editor::Initialize()
{
    VCtrl::CtrlRoot* root = GetRootControl();
    if (!root) return false;
    root->RemoveAllChildren();
    ForgetControls();
    VFoundation::SerializationNode skin(SString("root"), SString(""), 1);
    const SString text(reinterpret_cast<const char*>(kEditorSkinText));
    if (!VFoundation::VXMLFile::LoadInMemory(text, skin, false))
    {
        std::fprintf(stderr, "Editor: the built-in skin cannot be read\n");
        return false;
    }
    root->InitializeSkinFromSerializationNode(skin, true, true, true, true);

    if (root->Connect(&m_nameBox, SString(kNameBoxName), [this](const VCtrl::CtrlEvent&) { NameCommitted(); },
                      kControlID))
        m_nameBox->SetValue(VString(ProducerName()));
    root->Connect(&m_statusLabel, SString(kStatusLabelName), kControlID, nullptr);
    if (root->Connect(&m_versionLabel, SString(kVersionLabelName), kControlID, nullptr) && m_flinder)
        m_versionLabel->SetValue(VString(m_flinder->GetVersionString(true, true)));
    // Without the library a typed name would go nowhere: say why and take the
    // box away. The tick never writes the label while not attached.
    if (!m_flinder || !m_flinder->IsConnectedToCDVL())
    {
        if (m_nameBox) m_nameBox->SetEnabled(false);
        if (m_statusLabel) m_statusLabel->SetValue(VString(kNoLibraryText));
    }
    m_lastCount = -1;
    m_initialized = true;
    return true;
}

bool Editor::open(void* parentView)
{
    if (!m_initialized) Initialize();
    Application::SetAppWindow(parentView);
    VCtrl::CtrlRoot* root = GetRootControl();
    if (root) root->SetRect(0, 0, kWidth, kHeight);
    // The base makes our X child window of the host's when a display is there.
    SynthEditorBase::open(parentView);
    if (root)
    {
        // Another view backend (an off-screen one) gets the root here.
        if (parentView && !root->GetHostView() && VCtrl::CocoaConvert::GetBackend())
        {
            VCtrl::CStaticTimer::PassLock passLock;
            root->InitializeWithNSView(parentView, {GetOffsetX(), GetOffsetY(), kWidth, kHeight});
        }
        root->SetOffset({0, GetOffsetY()});
        root->Invalidate();
    }
    VCtrl::VMouse::SetCursor(VCtrl::VMouseCursor::SystemCursor(VCtrl::VMouseCursor::kArrowCursor));
    update();
    m_tick.ATC_Resume();
    return true;
}

void Editor::close()
{
    m_tick.ATC_Pause();
    Application::SetAppWindow(nullptr);
    SynthEditorBase::close(); // the root leaves the window, the controls stay
}

void Editor::update()
{
    if (VCtrl::CtrlRoot* root = GetRootControl()) root->Invalidate();
}

bool Editor::getRect(ERect** rect)
{
    if (!rect) return false;
    *rect = &m_hostRect;
    return true;
}

void Editor::ShutdownEditor()
{
    if (IsWindowOpen() || getSystemWindow()) close();
    if (VCtrl::CtrlRoot* root = GetRootControl()) root->RemoveAllChildren();
    ForgetControls();
}

void Editor::ATC_Tick()
{
    if (!m_statusLabel || !m_flinder || !m_flinder->IsConnectedToCDVL()) return;
    const int32_t count = m_flinder->CountConnections();
    if (count == m_lastCount) return;
    m_lastCount = count;
    char text[64];
    if (count == 0)
        std::snprintf(text, sizeof text, "No connections");
    else
        std::snprintf(text, sizeof text, "%d connections", static_cast<int>(count));
    m_statusLabel->SetValue(VString(text));
}

void Editor::NameCommitted()
{
    if (!m_nameBox || !m_flinder || !m_flinder->HasProducer()) return;
    const SString typed = m_nameBox->GetText();
    m_flinder->SetName(typed.CString(), false);
    // The box agrees with the library, the saved state and every instrument's
    // list: a refused name (another sender has it) gives way to the old one.
    const SString held = ProducerName();
    if (held.StdString() != typed.StdString()) m_nameBox->SetValue(VString(held));
}

SString Editor::ProducerName() const
{
    char name[ConduvelUser::kNameBufferSize] = {};
    if (!m_flinder || !m_flinder->HasProducer() || !m_flinder->GetName(name)) return SString("");
    name[ConduvelUser::kNameBufferSize - 1] = '\0';
    return SString(name);
}

void Editor::ForgetControls()
{
    m_nameBox = nullptr;
    m_statusLabel = nullptr;
    m_versionLabel = nullptr;
    m_initialized = false;
}
