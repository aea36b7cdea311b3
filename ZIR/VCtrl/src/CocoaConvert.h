#pragma once
// The seam between the toolkit and the host's views: a root makes, sizes,
// invalidates and destroys its host view only through these calls, which go
// to the installed backend (the X11 host layer, or a test's host view).
// Host rectangles are in host points with y growing upwards, as the root
// sends them; a backend converts to its own coordinates at its edge.
// Editor thread only.

#include "GraphicsRect.h"
#include "TRect.h"

#include "SString.h"

#include <string>
#include <vector>

namespace VCtrl {

class CtrlPopupEditBox;
class CtrlRoot;
class CtrlStyle;
class ICocoaMenuCallbackHandler;
class ICtrlListener;
class Torva2_MenuCallbackHandler;
class Torva2_MenuHandler;
class Torva2_VWindowController;
class VAppMenu;
class VWindow;

class CocoaConvert
{
public:
    class Backend
    {
    public:
        virtual ~Backend() = default;
        // A new host view for the root over the frame; null when none can be made.
        virtual void* CreateNSView(CtrlRoot* root, const TRect<int>& frame) = 0;
        virtual void DestroyNSView(void* view) = 0;
        virtual void AddSubview(void* parentView, void* view) = 0;
        virtual bool IsViewFlipped(void* view) const = 0;
        virtual void SetFrame(void* view, const TRect<int>& frame) = 0;
        virtual unsigned GetAutoresizingMask(void* view) const = 0;
        virtual void SetAutoresizingMask(void* view, unsigned mask) = 0;
        virtual void SetNeedsDisplay(void* view) = 0;
        virtual void SetNeedsDisplayInRect(void* view, const GraphicsRect& hostRect) = 0;
        // Starts a drag of the files out of the view; true once started.
        virtual bool DoDragOut(const std::vector<std::string>&, void*, const TPoint<int>&) { return false; }
    };

    // Not owned; null removes it. Without a backend no host view is made.
    static void SetBackend(Backend* backend);
    static Backend* GetBackend();

    static void* CreateNSView(CtrlRoot* root, const TRect<int>& frame);
    static void DestroyNSView(void* view);
    static void AddSubview(void* parentView, void* view);
    static bool IsViewFlipped(void* view);
    static void SetFrame(void* view, const TRect<int>& frame);
    static unsigned GetAutoresizingMask(void* view);
    static void SetAutoresizingMask(void* view, unsigned mask);
    static void SetNeedsDisplay(void* view);
    static void SetNeedsDisplayInRect(void* view, const GraphicsRect& hostRect);
    // False without a view or paths.
    static bool DoDragOut(const std::vector<std::string>& paths, void* view, const TPoint<int>& point);

    // Windows and menus (CocoaConvertWindows.cpp).
    static Torva2_VWindowController* CreateCocoaWindowHandler();
    static void DestroyCocoaWindowHandler(Torva2_VWindowController* controller);
    static void RegisterVWindowHandler(Torva2_VWindowController* controller, VWindow* window);
    static Torva2_MenuHandler* CreateCocoaMenuHandler(VWindow* window);
    static void RegisterMenuHandler(Torva2_MenuHandler* handler, VAppMenu* menu);
    // The Preferences submenu of the first (application) menu.
    static void RegisterMenuHandlerForPrefsMenu(Torva2_MenuHandler* handler);
    // Installs the application's delegate over the handler.
    static Torva2_MenuCallbackHandler* CreateCocoaMenuCallback(ICocoaMenuCallbackHandler* handler);
    static void DestroyCocoaMenuCallback(Torva2_MenuCallbackHandler* callback);
    // The one-line text fields over a root's host view (Torva2_EditBox.h).
    // A field crosses as an untyped pointer; calls with a null or unknown
    // field do nothing.
    static void* CreateNSTextField(CtrlRoot* root, const TRect<int>& rect, const CtrlStyle* style,
                                   CtrlPopupEditBox* popupBox, bool password);
    // The field leaves its view and goes; the view is drawn again.
    static void RemoveNSTextFieldFromParent(void* field, CtrlRoot* root);
    // Placed, styled, given its listener and text, then shown, editing, all selected.
    static void InitializeNSTextField(void* field, const TRect<int>& rect, const CtrlStyle* style,
                                      const VFoundation::SString& text, ICtrlListener* listener, bool unused);
    static void HideNSTextField(void* field);
    // The hidden flag: true for a field that exists and is hidden.
    static bool IsNSTextFieldVisible(void* field);
    static void SetNSTextFieldRect(void* field, const TRect<int>& rect);
    // A press at a root point: into the shown field (true), else the end of
    // its editing when it has the keyboard (false).
    static bool PressNSTextField(void* field, const TPoint<int>& point, int modifiers);
};

} // namespace VCtrl
