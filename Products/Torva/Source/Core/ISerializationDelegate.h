#pragma once
// Saving and loading the whole state and the content files, as the editor's
// menus and the browser ask for them. Each answers true on success. Editor
// thread.

#include "SString.h"

class ISerializationDelegate
{
public:
    virtual ~ISerializationDelegate() = default;
    // The whole state to (restore false) or from a file.
    virtual bool Serialize(const VFoundation::SString& path, bool restore, bool isChunk) = 0;
    // Both do nothing.
    virtual void SaveCurrentStateAsDefaults() = 0;
    virtual void RevertToSystemDefaults() = 0;
    virtual bool SerializeCurrentState(const VFoundation::SString& path) = 0;
    virtual bool SerializeCurrentEngine(const VFoundation::SString& path) = 0;
    virtual bool SerializeCurrentKit(const VFoundation::SString& path) = 0;
    virtual bool SerializeCurrentPad(const VFoundation::SString& path) = 0;
    virtual bool SerializeCurrentPatternBank(const VFoundation::SString& path) = 0;
    virtual bool SerializeCurrentPattern(const VFoundation::SString& path) = 0;
    virtual bool SerializePatternAsMIDI(const VFoundation::SString& path, int engine, int pattern) = 0;
    virtual bool SerializeBindingMap(const VFoundation::SString& path, bool load) = 0;
};
