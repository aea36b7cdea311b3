#pragma once
// Remembered passwords on Linux: items of the desktop's Secret Service,
// reached through libsecret. An item is found by its two attributes, the
// service and the account; its secret is the password's bytes. There is no
// file fallback: without a session bus or a Secret Service nothing is
// stored and nothing is found.
//
// Every call blocks on the session bus; none is meant for the audio thread.
// Any other thread.

#include <string>

namespace VFoundation {

namespace Platform {

// Whether a session bus is named at all (DBUS_SESSION_BUS_ADDRESS, or the
// bus socket in XDG_RUNTIME_DIR). Without one no call asks D-Bus anything,
// so nothing starts a bus of its own.
bool HasSessionBus();

// Stores the secret for the pair, replacing the secret of an item that
// already has both attributes (never a second item). False when there is
// no service or it refused; the text of the failure, which never holds the
// secret, goes to error.
bool StoreSecret(const std::string& service, const std::string& account, const std::string& secret,
                 std::string* error = nullptr);
// True with the secret when an item has both attributes.
bool LookUpSecret(const std::string& service, const std::string& account, std::string& secret,
                  std::string* error = nullptr);
bool HasSecret(const std::string& service, const std::string& account);
// Removes the pair's items; true when one went.
bool ClearSecret(const std::string& service, const std::string& account);

} // namespace Platform

} // namespace VFoundation
