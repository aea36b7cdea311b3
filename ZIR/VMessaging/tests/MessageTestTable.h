#pragma once

#include "Message.h"

// A small message-type table of the tests' own; the instrument registers its
// real one at start-up.
inline void RegisterTestMessageTypes()
{
    static const char* const names[] = {"e_noMessage", "e_setEngineParameter", "e_updateEngineParameter",
                                        "e_loadKit", "e_lockSynthThread"};
    VMessaging::Message::SetMessageTypeNameTable(names, 5);
}
