#pragma once
// The standalone application's delegate: a terminate request (the Quit
// item, the main window's close, SIGTERM or SIGINT) asks the handler, and
// only a yes ends the loop. One at a time; editor thread, except the
// signals, which reach it through a self-pipe the loop checks.

namespace VCtrl {

class ICocoaMenuCallbackHandler;

class Torva2_MenuCallbackHandler
{
public:
    // Becomes the application's delegate and takes the quit signals.
    Torva2_MenuCallbackHandler();
    ~Torva2_MenuCallbackHandler();
    Torva2_MenuCallbackHandler(const Torva2_MenuCallbackHandler&) = delete;
    Torva2_MenuCallbackHandler& operator=(const Torva2_MenuCallbackHandler&) = delete;

    void setHandler(ICocoaMenuCallbackHandler* handler) { m_handler = handler; }
    ICocoaMenuCallbackHandler* getHandler() const { return m_handler; }

    // Asks ShouldQuit; a yes runs WillStopNow and ends the main loop. True
    // when the application stops.
    bool RequestTerminate();
    // The about item.
    void ShowAbout();

    // The delegate installed now, or null.
    static Torva2_MenuCallbackHandler* Current();

private:
    ICocoaMenuCallbackHandler* m_handler = nullptr;
    bool m_stopping = false;
};

} // namespace VCtrl
