#pragma once
// The sender's editor: a root of 300 x 100 with no controls yet (the name
// box, the connection count and the version come with the real editor).

#include "SynthEditorBase.h"

class Flinder;

class Editor : public SynthEditorBase
{
public:
    V_DECLARE_CLASS(Editor)

    static constexpr int kWidth = 300;
    static constexpr int kHeight = 100;

    // Attaches itself to the plug-in. Main thread.
    explicit Editor(Flinder* flinder);
    ~Editor() override;

    Flinder* GetFlinder() const noexcept { return m_flinder; }

private:
    Flinder* m_flinder;
};
