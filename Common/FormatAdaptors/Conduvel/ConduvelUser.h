#pragma once
// The base of the exchange-library clients: where the library lives, whether
// this client is connected to it, and the notice of its changes.
//
// This form loads nothing yet: connecting fails as it does when the bundle is
// absent, with an error text naming the path.

#include "SString.h"

#include <atomic>

class ConduvelUser
{
public:
    // Callback codes.
    enum ECallback : int
    {
        kProducersChanged = 0,
        kConnectionChanged = 2,
    };

    ConduvelUser();
    virtual ~ConduvelUser();
    ConduvelUser(const ConduvelUser&) = delete;
    ConduvelUser& operator=(const ConduvelUser&) = delete;

    // The library bundle in the maker's folder of the system application
    // support folder. Any thread.
    static VFoundation::SString GetConduvelLibraryPath();

    // False, with GetErrorText set, when the bundle or one of its functions
    // cannot be found. Editor thread.
    bool ConnectToCDVL(const VFoundation::SString& path);
    bool IsConnectedToCDVL() const noexcept { return m_connected.load(std::memory_order_acquire); }
    const VFoundation::SString& GetErrorText() const noexcept { return m_errorText; }

    // Called with kProducersChanged when the library's producer list changes
    // and kConnectionChanged when this client's connection changes, on the
    // thread that made the change.
    virtual void Callback(int code) { (void)code; }

protected:
    std::atomic<bool> m_connected{false};
    VFoundation::SString m_errorText;
};
