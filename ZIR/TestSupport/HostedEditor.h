#pragma once
// A plug-in's editor opened by the dlopen host in an X window of the test's
// own connection, as a host opens it. Include it after gtest (the X headers
// define None).

#include "VST2Interface.h"
#include "VST2TestHost.h"

#include "HostWindowProbe.h"

namespace TorvaTest {

struct HostedEditor
{
    // The size the editor asked for; 0 x 0 when it gave none.
    int width = 0;
    int height = 0;
    // The host's top-level window at 0, 0, of that size.
    Window parent = 0;
    // The plug-in's one child window in it; 0 when none showed.
    Window child = 0;
};

// Asks the editor's size, makes the host's window, opens the editor in it
// and waits for the plug-in's window to show there.
inline HostedEditor OpenEditorWindow(VST2TestHost& host, XTestClient& client)
{
    HostedEditor editor;
    ERect* rect = nullptr;
    host.Dispatch(effEditGetRect, 0, 0, &rect);
    if (!rect) return editor;
    editor.width = rect->right - rect->left;
    editor.height = rect->bottom - rect->top;
    editor.parent = client.MakeWindow(0, 0, editor.width, editor.height);
    host.Dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(editor.parent));
    if (WaitFor([&] { return ChildWindows(client.GetDisplay(), editor.parent).size() == 1; }, client))
        editor.child = ChildWindows(client.GetDisplay(), editor.parent).front();
    return editor;
}

} // namespace TorvaTest
