#pragma once
// The editor side of the VST 2 interface: the host asks for the editor's
// rectangle, opens it inside its own window (on Linux an X11 window id passed
// as the pointer), lets it idle and closes it. Main thread only.

#include "VST2Interface.h"

class AudioEffectX;

class AEffEditor
{
public:
    explicit AEffEditor(AudioEffectX* effect) : m_effect(effect) {}
    virtual ~AEffEditor() = default;
    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    // Points rect at the editor's rectangle; false and null when there is none.
    virtual bool getRect(ERect** rect);
    // Keeps the host's window; true when the editor shows in it.
    virtual bool open(void* systemWindow);
    virtual void close() { m_systemWindow = nullptr; }
    virtual void idle() {}

    AudioEffectX* getEffect() const { return m_effect; }
    void* getSystemWindow() const { return m_systemWindow; }

protected:
    AudioEffectX* m_effect;
    void* m_systemWindow = nullptr;
};
