/*
 * Shows dialogs as overlays kept in one static list, each tying together a layer, its panel, the
 * owner and a completion. Open builds and lists an overlay; the panel's answered hook then leads
 * to OnAnswered, which unlists it, takes its layer off the root and runs the completion. CloseAll
 * takes the same path but drops the completion. List order is stacking order, so the last overlay
 * of a root is its front dialog and the one given the keys. A separate list of window roots serves
 * alerts that have no owner.
 */
#include "InWindowDialogs.h"

#include "CtrlKeepAlive.h"
#include "CtrlRoot.h"
#include "FileDialogPanels.h"
#include "GraphicsContext.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace VCtrl {

using VFoundation::SString;

namespace {

// The dimmed layer over the whole root: it takes every press and the wheel
// so nothing under the dialog reacts, and keeps its panel centred.
class DialogLayer : public Ctrl
{
public:
    void Draw(GraphicsContext& context) override
    {
        context.DrawRectSolid(GetBounds(), SColour(16, 16, 18, 150));
        Ctrl::Draw(context);
    }
    void SetRect(const TRect<int>& rect) override
    {
        Ctrl::SetRect(rect);
        Centre();
    }
    void Centre()
    {
        Ctrl* panel = m_panel.get();
        // The panel is unset until Open has built it and again after TakeAway, so a SetRect at
        // either time moves nothing.
        if (!panel || panel->GetParent() != this) return;
        const TRect<int>& own = GetRect();
        const TRect<int>& size = panel->GetRect();
        // A panel 300 wide in a layer 800 wide sits at x 250. One larger than the layer is pinned
        // to 0, which keeps its top left corner in view.
        panel->SetPosition(std::max(0, (own.width - size.width) / 2), std::max(0, (own.height - size.height) / 2));
    }
    bool OnMouseLButtonDown(const TPoint<int>&, int) override { return true; }
    bool OnMouseLButtonUp(const TPoint<int>&, int) override { return true; }
    bool OnMouseRButtonDown(const TPoint<int>&, int) override { return true; }
    bool OnMouseRButtonUp(const TPoint<int>&, int) override { return true; }
    bool OnMouseLButtonDblClick(const TPoint<int>&, int) override { return true; }
    bool OnMouseWheel(const TPoint<int>&, float, int) override { return true; }
    VObjectRef<Ctrl> m_panel;
};

struct Overlay
{
    VObjectRef<DialogLayer> layer;
    VObjectRef<Ctrl> panel;
    VObjectRef<Ctrl> owner;
    std::function<void()> finish; // reads the panel's answer, runs the completion
};

// Shared pointers let OnAnswered and CloseAll keep an overlay alive after it has left the list.
std::vector<std::shared_ptr<Overlay>>& Overlays()
{
    static std::vector<std::shared_ptr<Overlay>> overlays; // editor thread
    return overlays;
}

void SetTakesKeys(Ctrl* panel, bool takes)
{
    if (auto* box = dynamic_cast<AlertPanel*>(panel)) box->SetTakesKeys(takes);
    else if (auto* browser = dynamic_cast<FileBrowserPanel*>(panel)) browser->SetTakesKeys(takes);
}

// Only the newest dialog of each root takes keys.
void PassKeys(const CtrlRoot* root)
{
    Ctrl* front = InWindowDialogs::Frontmost(root);
    for (const auto& overlay : Overlays())
        if (overlay->layer->GetRoot() == root) SetTakesKeys(overlay->panel.get(), overlay->panel.get() == front);
}

void TakeAway(Overlay& overlay)
{
    // Read before the layer leaves its parent, since it may not know its root afterwards and
    // PassKeys needs it.
    CtrlRoot* root = overlay.layer->GetRoot();
    if (Ctrl* parent = overlay.layer->GetParent())
    {
        parent->RemoveChild(overlay.layer.get());
        parent->Invalidate();
    }
    overlay.layer->RemoveAllChildren();
    overlay.layer->m_panel = nullptr;
    // The callers have already unlisted this overlay, so Frontmost finds the dialog beneath it and
    // that one gets the keys back.
    if (root) PassKeys(root);
}

// Drops the list's reference, perhaps the last one, so a caller that still needs the overlay must
// hold its own. The pointer is only compared, not followed.
void Remove(const Overlay* which)
{
    auto& overlays = Overlays();
    overlays.erase(std::remove_if(overlays.begin(), overlays.end(),
                                  [which](const std::shared_ptr<Overlay>& o) { return o.get() == which; }),
                   overlays.end());
}

// The layer goes first, then the completion runs with the owner still held:
// a completion may open the next dialog.
void OnAnswered(Overlay* which)
{
    // The hook passes a bare address, which is looked up in the list before any use: a second
    // answer from the same panel finds no entry and returns. The held reference then keeps the
    // panel and the owner alive until the completion has returned.
    std::shared_ptr<Overlay> held;
    for (const auto& overlay : Overlays())
        if (overlay.get() == which) held = overlay;
    if (!held) return;
    Remove(which);
    TakeAway(*held);
    std::function<void()> finish;
    finish.swap(held->finish);
    if (finish) finish();
}

// The layer over the owner's root with the panel built in it; null when the
// owner has no root.
std::shared_ptr<Overlay> Open(Ctrl* owner, const VObjectRef<Ctrl>& panel,
                              const std::function<void(DialogLayer&)>& build)
{
    CtrlRoot* root = owner ? owner->GetRoot() : nullptr;
    if (!root) return nullptr;
    auto overlay = std::make_shared<Overlay>();
    overlay->owner = VObjectRef<Ctrl>(owner);
    overlay->panel = panel;
    overlay->layer = VFoundation::MakeRef<DialogLayer>();
    overlay->layer->Init(0, TRect<int>(0, 0, root->Width(), root->Height()), root);
    overlay->layer->SetBoundsResizeMode(3);
    build(*overlay->layer);
    // Set only after the build, so the layer has to be centred by hand here.
    overlay->layer->m_panel = panel;
    overlay->layer->Centre();
    // Listed before PassKeys, which finds the front dialog through the list; the older dialogs of
    // this root lose the keys in the same pass.
    Overlays().push_back(overlay);
    PassKeys(root);
    root->Invalidate();
    return overlay;
}

} // namespace

// SetBackend hands back the backend it replaces, which the destructor reinstates. Nested instances
// must therefore be destroyed in reverse order of creation.
InWindowDialogs::InWindowDialogs() : m_previous(FileDialog::SetBackend(this)) {}

InWindowDialogs::~InWindowDialogs()
{
    FileDialog::SetBackend(m_previous);
}

void InWindowDialogs::ShowAlert(const char*, const char* text, const std::vector<SString>&)
{
    FileDialog::WriteUnshownText(text);
}

// The blocking form cannot wait for an answer, so it writes the text out and returns the
// cancelling button at once.
int InWindowDialogs::AskQuestion(const char*, const char* text, const std::vector<SString>& buttons)
{
    FileDialog::WriteUnshownText(text);
    return FileDialog::CancellingButton(buttons);
}

bool InWindowDialogs::RunFilePanel(const FileDialog::PanelRequest&, std::vector<SString>& chosen)
{
    chosen.clear();
    return false;
}

void InWindowDialogs::AskQuestionThen(Ctrl* owner, const char* title, const char* text,
                                      const std::vector<SString>& buttons, Answered done)
{
    ShowBox(owner, title, text, buttons, std::move(done));
}

void InWindowDialogs::RunFilePanelThen(Ctrl* owner, const FileDialog::PanelRequest& request, PanelAnswered done)
{
    ShowFilePanel(owner, request, std::move(done));
}

void InWindowDialogs::ShowAlertThen(Ctrl* owner, const char* title, const char* text,
                                    const std::vector<SString>& buttons, std::function<void()> done)
{
    // An alert has one outcome for its caller, so the index of the pressed button is dropped.
    ShowBox(owner, title, text, buttons, [done = std::move(done)](int) {
        if (done) done();
    });
}

void InWindowDialogs::ShowBox(Ctrl* owner, const char* title, const char* text, const std::vector<SString>& buttons,
                              Answered done)
{
    VObjectRef<AlertPanel> panel = VFoundation::MakeRef<AlertPanel>();
    const SString heading(title ? title : "");
    const SString body(text ? text : "");
    std::shared_ptr<Overlay> overlay = Open(owner, panel, [&](DialogLayer& layer) {
        panel->Build(layer, heading, body, buttons);
    });
    // The completion has not been moved yet at this point, so it can still be called directly,
    // before ShowBox returns.
    if (!overlay)
    {
        FileDialog::WriteUnshownText(body.CString());
        if (done) done(FileDialog::CancellingButton(buttons));
        return;
    }
    AlertPanel* box = panel.get();
    // The bare panel pointer stays good because the overlay also holds the panel, and OnAnswered
    // holds the overlay while this runs. The answer is read only then, not when the box opens.
    overlay->finish = [box, done = std::move(done)] {
        if (done) done(box->Answer());
    };
    Overlay* which = overlay.get();
    // The hook captures an address and not a shared pointer: the overlay holds the panel and the
    // panel holds the hook, so a shared pointer would close a cycle and keep all three alive.
    panel->SetAnsweredHook([which] { OnAnswered(which); });
}

void InWindowDialogs::ShowFilePanel(Ctrl* owner, const FileDialog::PanelRequest& request, PanelAnswered done)
{
    VObjectRef<FileBrowserPanel> panel = VFoundation::MakeRef<FileBrowserPanel>();
    std::shared_ptr<Overlay> overlay = Open(owner, panel, [&](DialogLayer& layer) { panel->Build(layer, request); });
    if (!overlay)
    {
        if (done) done(false, {});
        return;
    }
    FileBrowserPanel* browser = panel.get();
    overlay->finish = [browser, done = std::move(done)] {
        // Success needs both state 1 and at least one chosen entry; state 1 with an empty list is
        // reported as false.
        if (done) done(browser->State() == 1 && !browser->Chosen().empty(), browser->Chosen());
    };
    Overlay* which = overlay.get();
    panel->SetAnsweredHook([which] { OnAnswered(which); });
    // The name field edits at once, as in a dialog window of its own.
    if (FileNameField* field = panel->NameField()) field->BeginEditing();
}

void InWindowDialogs::CloseAll(CtrlRoot* root)
{
    // Gathered first because Remove erases from the list this loop walks; the copies also keep
    // each overlay alive through its teardown.
    std::vector<std::shared_ptr<Overlay>> closing;
    for (const auto& overlay : Overlays())
    {
        CtrlRoot* own = overlay->layer->GetRoot();
        // A layer that has lost its root is swept up too, whichever root is closing.
        if (own == root || !own) closing.push_back(overlay);
    }
    for (const auto& overlay : closing)
    {
        Remove(overlay.get());
        // Completion and hooks are cleared before the layer is taken down, so nothing that happens
        // during the teardown can count as an answer.
        overlay->finish = nullptr;
        if (auto* box = dynamic_cast<AlertPanel*>(overlay->panel.get())) box->SetAnsweredHook({});
        if (auto* browser = dynamic_cast<FileBrowserPanel*>(overlay->panel.get()))
        {
            browser->SetAnsweredHook({});
            // The root's edit box stays with the root: it leaves the field now.
            if (FileNameField* field = browser->NameField()) field->EndEditing();
        }
        TakeAway(*overlay);
    }
}

size_t InWindowDialogs::OpenCount(const CtrlRoot* root)
{
    return static_cast<size_t>(std::count_if(Overlays().begin(), Overlays().end(), [root](const auto& overlay) {
        return overlay->layer->GetRoot() == root;
    }));
}

namespace {
std::vector<VObjectRef<CtrlRoot>>& WindowRoots()
{
    static std::vector<VObjectRef<CtrlRoot>> roots; // their thread
    return roots;
}
// The thread of the latest WindowOpened, and the list's length. Both are atomic so that any thread
// can check them before touching the list itself, which has no lock.
std::atomic<std::thread::id> g_windowThread{};
std::atomic<size_t> g_windowCount{0};
} // namespace

void InWindowDialogs::WindowOpened(CtrlRoot* root)
{
    if (!root) return;
    // Removing the root first avoids duplicates and makes a reopened one the newest: opening A, B
    // and A again leaves B, A.
    WindowClosed(root);
    WindowRoots().emplace_back(root);
    g_windowThread.store(std::this_thread::get_id());
    g_windowCount.store(WindowRoots().size());
}

void InWindowDialogs::WindowClosed(CtrlRoot* root)
{
    // Off the windows' thread this returns with the list untouched.
    if (g_windowCount.load() == 0 || g_windowThread.load() != std::this_thread::get_id()) return;
    auto& roots = WindowRoots();
    roots.erase(std::remove_if(roots.begin(), roots.end(), [root](const auto& r) { return r.get() == root; }),
                roots.end());
    g_windowCount.store(roots.size());
}

CtrlRoot* InWindowDialogs::AlertRoot()
{
    if (g_windowCount.load() == 0 || g_windowThread.load() != std::this_thread::get_id()) return nullptr;
    return WindowRoots().empty() ? nullptr : WindowRoots().back().get();
}

Ctrl* InWindowDialogs::Frontmost(const CtrlRoot* root)
{
    // Walked from the back, so the newest overlay of this root wins even when later entries belong
    // to other roots.
    for (auto it = Overlays().rbegin(); it != Overlays().rend(); ++it)
        if ((*it)->layer->GetRoot() == root) return (*it)->panel.get();
    return nullptr;
}

} // namespace VCtrl
