#pragma once

// The description of an e-mail message and the operation that sends one;
// sending is not available on this platform.

#include "VFileInfo.h"
#include "VObjectArray.h"
#include "VString.h"

namespace VFoundation {

class VEmail
{
public:
    struct SEmailDescription
    {
        VString address;
        VString name;
        VString subject;
        VString body;
        VObjectArrayTmpl<VFileInfo> attachments;
        bool flag = false;
    };

    // Sends nothing and returns false.
    static bool SendEmail(const SEmailDescription& description);
};

} // namespace VFoundation
