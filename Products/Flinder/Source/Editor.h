#pragma once
// The sender's editor: a fixed panel of 300 x 100 built from the skin inside
// the plug-in, with the producer's name in a text box, the number of
// connected instruments and the plug-in's version. The controls are built at
// the first open and kept across close and open. Editor (host main) thread.

#include "CAutoTimerCallback.h"
#include "SynthEditorBase.h"

class Flinder;

namespace VCtrl {
class CtrlLabel;
class CtrlTextBox;
} // namespace VCtrl

class Editor : public SynthEditorBase
{
public:
    V_DECLARE_CLASS(Editor)

    static constexpr int kWidth = 300;
    static constexpr int kHeight = 100;
    static constexpr int kControlID = 6000;
    static constexpr const char* kNameBoxName = "Name";
    static constexpr const char* kStatusLabelName = "Status";
    static constexpr const char* kVersionLabelName = "Version";
    // The status label's text while the exchange library is missing.
    static constexpr const char* kNoLibraryText = "Exchange library missing";

    // Attaches itself to the plug-in; the flag and the number are not used.
    explicit Editor(Flinder* flinder, bool flag = false, int number = 0);
    ~Editor() override;

    // Builds the controls from the skin into an emptied root; false when the
    // skin cannot be read (the root stays empty).
    bool Initialize();
    bool IsInitialized() const { return m_initialized; }

    // The host's window (an X window id): builds the controls on the first
    // open only, shows the root in it and starts the tick.
    bool open(void* parentView) override;
    void close() override;
    void update();
    bool getRect(ERect** rect) override;
    // Before the plug-in releases the editor: the window goes, the controls too.
    void ShutdownEditor();

    // Every 1/30 s while open: the status label follows the connection count,
    // written only when the count changed.
    void ATC_Tick();

    Flinder* GetFlinder() const noexcept { return m_flinder; }
    VCtrl::CtrlTextBox* GetNameBox() const { return m_nameBox; }
    VCtrl::CtrlLabel* GetStatusLabel() const { return m_statusLabel; }
    VCtrl::CtrlLabel* GetVersionLabel() const { return m_versionLabel; }
    bool IsTicking() const { return !m_tick.ATC_IsPaused(); }

private:
    class Tick : public VCtrl::CAutoTimerCallback
    {
    public:
        explicit Tick(Editor& editor);
        ~Tick() override;
        void ATC_Tick() override { m_editor.ATC_Tick(); }

    private:
        Editor& m_editor;
    };

    // A committed name renames the producer; the box then shows the name the
    // library holds, which stays the old one when the library refused.
    void NameCommitted();
    // The producer's name, empty without a producer.
    VFoundation::SString ProducerName() const;
    void ForgetControls();

    Flinder* m_flinder;
    Tick m_tick;
    bool m_initialized = false;
    VCtrl::CtrlTextBox* m_nameBox = nullptr;
    VCtrl::CtrlLabel* m_statusLabel = nullptr;
    VCtrl::CtrlLabel* m_versionLabel = nullptr;
    int32_t m_lastCount = -1;
    ERect m_hostRect{0, 0, kHeight, kWidth};
};
