// The instrument and its window: loading it through the wrapper, the window
// made to the editor's size and placed within the visible frame, and what
// the window tells the shell.
#include "CPAStandalone.h"

#include "Application.h"
#include "CPluginWrapperLite.h"
#include "StandaloneScreen.h"
#include "VRegistry.h"
#include "VWindow.h"
#include "VendorCallRecords.h"
#include "VAppMenuBar.h"

#include <algorithm>
#include <dlfcn.h>

namespace {

// The VST 2 entry of the module the shell is linked into (the bundle).
CPAStandalone::PluginEntry OwnModuleEntry()
{
    Dl_info info {};
    // The address of a function linked into this module leads dladdr to the module's own file
    // name, so no path has to be configured.
    if (dladdr(reinterpret_cast<const void*>(&Impl_PostLoadInitialize), &info) == 0 || !info.dli_fname)
        return nullptr;
    // RTLD_NOLOAD yields a handle only to a module that is already loaded, so this cannot bring in
    // a second copy with its own statics.
    void* module = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!module) return nullptr;
    auto entry = reinterpret_cast<CPAStandalone::PluginEntry>(dlsym(module, "VSTPluginMain"));
    dlclose(module); // still held by whoever loaded it
    return entry;
}

} // namespace

bool CPAStandalone::LoadPlugin()
{
    // An entry set beforehand in ms_pluginEntry wins; the module's own is looked up only when
    // there is none.
    const PluginEntry entry = ms_pluginEntry ? ms_pluginEntry : OwnModuleEntry();
    if (!entry) return false;
    m_wrapper = std::make_unique<Vst2Standalone::CPluginWrapperLite>(entry);
    m_wrapper->Initialize(nullptr, this);
    if (!m_wrapper->LoadPlugin("static linked"))
    {
        // The other methods take a non-null m_wrapper to mean a loaded instrument, so a failed
        // load must not leave one behind.
        m_wrapper.reset();
        return false;
    }
    const int inputs = m_wrapper->GetNumInputs(), outputs = m_wrapper->GetNumOutputs();
    // One buffer for each input and output channel, so 2 in and 2 out give four. A negative count
    // is taken as zero, since it would otherwise reduce the sum or wrap in size_t. They are
    // allocated before streaming starts.
    m_channelBuffers.assign(size_t(std::max(0, inputs) + std::max(0, outputs)),
                            std::vector<float>(kChannelBufferFrames, 0.0f));
    m_wrapper->StartStreaming();
    return true;
}

void CPAStandalone::UnloadPlugin()
{
    // Makes a second call, or one after a failed load, do nothing.
    if (!m_wrapper) return;
    // Reverses LoadPlugin: streaming stops before the channel buffers are freed, and the
    // instrument is unloaded before its wrapper is destroyed.
    m_wrapper->StopStreaming();
    m_channelBuffers.clear();
    m_wrapper->UnloadPlugin();
    m_wrapper.reset();
}

bool CPAStandalone::CreatePluginEditor()
{
    if (!m_wrapper) return false;
    m_editorWidth = m_editorHeight = 0;
    m_wrapper->GetEditorSize(&m_editorWidth, &m_editorHeight);
    // Stays at -1 by -1 unless the instrument takes part in sizing and fills it in; the window
    // attributes below receive it either way.
    VendorWindowSize minimum {-1, -1};
    // An answer of exactly 1 decides two things: whether the instrument is asked for its minimum
    // size and whether the window is resizable.
    const bool takesPart = SendVendor(FourCC("pnew")) == 1;
    if (takesPart) SendVendor(FourCC("pwms"), &minimum);

    const VCtrl::VWindowAttributes attributes(
        VFoundation::SString(Application::GetModuleName()),
        takesPart ? VCtrl::VWindowAttributes::kResizableWindow : VCtrl::VWindowAttributes::kFixedWindow,
        VCtrl::TRect<int>(0, 0, m_editorWidth, m_editorHeight), VCtrl::VWindowAttributes::kFlagPlainContentView,
        VCtrl::TSize<int>(minimum.width, minimum.height));
    m_window = std::make_unique<VCtrl::VWindow>();
    m_window->SetWindowDelegate(this);
    if (!m_window->InitialiseWindow(attributes, true))
    {
        // Dropping the window lets the m_window tests elsewhere treat a failed creation as no
        // window.
        m_window.reset();
        return false;
    }
    Application::SetAppWindow(m_window->GetWindowHandle());

    const int savedX = m_settings ? m_settings->ReadIntegerForKey("windowX", kNoPosition) : kNoPosition;
    const int savedY = m_settings ? m_settings->ReadIntegerForKey("windowY", kNoPosition) : kNoPosition;
    // One missing coordinate is enough to ignore the other; without settings both are missing and
    // the window is centred.
    if (savedX == kNoPosition || savedY == kNoPosition)
    {
        m_window->CenterWindow();
        return true;
    }
    const VCtrl::TPoint<int> origin = PlaceWindow(savedX, savedY, StandaloneScreen::VisibleFrame(), m_editorWidth,
                                           m_editorHeight);
    m_window->SetOrigin(origin.x, origin.y);
    return true;
}

VCtrl::TPoint<int> CPAStandalone::PlaceWindow(int savedX, int savedY, const VCtrl::TRect<int>& frame, int editorWidth,
                                       int editorHeight)
{
    // Only the saved origin is compared with the far edge. In a frame 1920 wide from 0, with an
    // editor 800 wide, a saved x of 2500 becomes 1120 while 1900 is kept.
    int x = savedX <= frame.x + frame.width ? savedX : frame.x + frame.width - editorWidth;
    int y = savedY <= frame.y + frame.height ? savedY : frame.y + frame.height - editorHeight;
    if (x < 0) x = 0;
    // Comes last so that it also corrects the line for the far edge: an editor taller than the
    // frame would get a y above the frame's top, and its title bar with it.
    if (y < frame.y) y = frame.y;
    return {x, y};
}

VCtrl::TPoint<int> CPAStandalone::CentreOver(const VCtrl::TRect<int>& owner, int width, int height,
                                             const VCtrl::TRect<int>& frame)
{
    // An owner at x 100 and 800 wide, with a window 400 wide, gives 100 + 200 = 300.
    int x = owner.x + (owner.width - width) / 2;
    int y = owner.y + (owner.height - height) / 2;
    // A frame without area means there is nothing to clamp to, and the centred position stands.
    if (frame.width > 0 && frame.height > 0)
    {
        // The max is outermost, so a window wider than the frame starts at the frame's near edge
        // and overflows at the far one.
        x = std::max(frame.x, std::min(x, frame.x + frame.width - width));
        y = std::max(frame.y, std::min(y, frame.y + frame.height - height));
    }
    return {x, y};
}

VCtrl::TRect<int> CPAStandalone::PluginWindowFrame() const
{
    if (!m_window || !m_window->IsCreated()) return {};
    // Brings the window's stored position and size up to date before they are read below.
    m_window->UpdateSizeAndPosition();
    const VCtrl::TPoint<int> origin = m_window->GetOrigin();
    const VCtrl::TSize<int> content = m_window->GetContentSize();
    // The content size leaves out the drawn menu bar, so its height is added to cover the whole
    // window.
    const int bar = m_window->GetMenuBar() ? m_window->GetMenuBar()->Height() : 0;
    return {origin.x, origin.y, content.width, content.height + bar};
}

// The editor's host: the window's plain content. (A root control of the
// window's own would be ticked by the editor's timer thread as well.)
unsigned long CPAStandalone::EditorParentWindow() const
{
    return m_window ? m_window->GetWindowId() : 0;
}

void CPAStandalone::OpenPluginEditor()
{
    if (!m_wrapper || !m_window) return;
    // The answer is not used. The const_cast is there because the dispatcher takes a plain void
    // pointer.
    m_wrapper->CallPluginDispatcher(effCanDo, 0, 0, const_cast<char*>("hasCockosViewAsConfig"), 0.0f);
    m_wrapper->OpenEditor(m_window->GetContentView(), 0, 0);
    // The content begins below the drawn menu bar.
    if (const VCtrl::VAppMenuBar* bar = m_window->GetMenuBar())
        StandaloneScreen::MoveChildrenBelow(m_window->GetWindowId(), bar->WindowId(), bar->Height());
    // Sent after the editor is open, and only to an instrument that answers 1.
    if (SendVendor(FourCC("pnew")) == 1) SendVendor(FourCC("pwos"));
}

void CPAStandalone::ResizeWindow(int32_t width, int32_t height)
{
    if (m_window) m_window->SetSize(width, height);
}

void CPAStandalone::WindowDraw(VCtrl::VWindow*)
{
    if (m_wrapper) m_wrapper->Draw();
}

void CPAStandalone::WindowSized(const VCtrl::TSize<int>& size, VCtrl::VWindow*)
{
    // Any non-zero answer lets the size through here. Without a wrapper the answer is 0, so
    // nothing is reported.
    if (SendVendor(FourCC("pnew")) == 0) return;
    VendorWindowSize reported {size.width, size.height};
    SendVendor(FourCC("pwsc"), &reported);
}

void CPAStandalone::WindowMinimised(VCtrl::VWindow*)
{
    SendVendor(FourCC("pwmz"));
}

void CPAStandalone::WindowMaximised(VCtrl::VWindow*)
{
    if (!m_window) return;
    VendorWindowSize size {m_window->GetContentSize().width, m_window->GetContentSize().height};
    SendVendor(FourCC("pwmx"), &size);
}

bool CPAStandalone::WindowClosed(VCtrl::VWindow*)
{
    // Once the shell has stopped, a further close agrees at once, without writing the position or
    // asking again.
    if (m_stopped) return true;
    // Written before the question, so the position is stored even when quitting is refused; a
    // refusal returns false and leaves the event loop running.
    WriteWindowPosition();
    if (!ShouldQuit()) return false;
    VFoundation::ApplicationRunLoop::EndEventLoop();
    return true;
}
