#pragma once
// One instrument made in process with its editor open from the built
// bundle's skins and styles, no window: shared by the editor's benchmarks
// (the library starts once a process).
#include "Application.h"
#include "Editor.h"
#include "QuietStart.h"
#include "RootControl.h"
#include "Torva.h"

namespace TorvaBench {

class HeadlessEditor
{
public:
    HeadlessEditor()
    {
        TorvaBench::UsePrivateFolders("/tmp/torva-bench-editor");
        // The built bundle's folders: the real skins and styles.
        Application::SetModuleGlobalString(Application::kGlobalStringApplicationPath,
                                           TORVA2_BUNDLE "/Contents/x86_64-linux/Torva2.so");
        m_effect = TorvaBench::Quietly([] {
            InitializeSynthInfo();
            ISynthInfo::Get()->InitializeSynth(2400);
            return ISynthInfo::Get()->NewSynth(&TorvaBench::Host)->getAeffect();
        });
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_effect->object));
        m_effect->dispatcher(m_effect, effEditOpen, 0, 0, &m_window, 0.0f);
        for (int i = 0; i < 10; ++i) m_torva->GetEditor()->ATC_Tick();
    }
    static HeadlessEditor& Shared()
    {
        static HeadlessEditor* editor = new HeadlessEditor; // kept: the library starts once
        return *editor;
    }
    Torva& Instrument() { return *m_torva; }
    Editor& GetEditor() { return *m_torva->GetEditor(); }
    RootControl& Root() { return *m_torva->GetEditor()->GetRoot(); }

private:
    AEffect* m_effect = nullptr;
    Torva* m_torva = nullptr;
    int m_window = 0;
};

} // namespace TorvaBench
