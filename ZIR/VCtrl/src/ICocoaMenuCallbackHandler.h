#pragma once
// What the standalone application answers to the application's requests.

namespace VCtrl {

class ICocoaMenuCallbackHandler
{
public:
    virtual ~ICocoaMenuCallbackHandler() = default;
    // False keeps the application running.
    virtual bool ShouldQuit() = 0;
    virtual void ShowAbout() = 0;
    // The last call before the loop ends.
    virtual void WillStopNow() = 0;
};

} // namespace VCtrl
