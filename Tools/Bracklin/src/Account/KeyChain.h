#pragma once
// Remembered passwords: one Secret Service item per account of the service
// "Vendrasil Bracklin". Without a session bus or a Secret Service nothing is
// stored or found; there is never a file in its place. Any thread but the
// audio thread; every call may wait on the session bus.

#include "SString.h"

class KeyChain
{
public:
    static constexpr const char kServiceName[] = "Vendrasil Bracklin";

    KeyChain() = delete;

    // Nothing to prepare; true.
    static bool SetupCryptoClient();
    static bool AddPassword(const VFoundation::SString& account, const VFoundation::SString& password);
    static bool IsPasswordInKeyChain(const VFoundation::SString& account);
    // False when there is no item (out unchanged); an empty stored password
    // also leaves out unchanged. The text ends at its first zero byte.
    static bool GetPassword(const VFoundation::SString& account, VFoundation::SString& password);
    // Replaces the secret of the one item; false when there is none.
    static bool ChangePassword(const VFoundation::SString& account, const VFoundation::SString& password);

    // Why the last refused call was refused (never holds a secret).
    static VFoundation::SString LastError();
};
