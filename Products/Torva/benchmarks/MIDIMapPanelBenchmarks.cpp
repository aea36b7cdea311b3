// The Mapping page on an instance made in process with the build's resource
// pack, its editor open: a whole rebuild of the table over 100 and 1,000 bindings, and the
// per-tick follow of incoming controllers when nothing arrived.
#include "Binding.h"
#include "BindingMap.h"
#include "Editor.h"
#include "ISynthInfo.h"
#include "MIDIMapPanel.h"
#include "MessageType.h"
#include "QuietStart.h"
#include "SynthInfo.h"
#include "Torva.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using VFoundation::VObjectRef;

class MappingInstance
{
public:
    MappingInstance()
    {
        TorvaBench::UsePrivateFolders("/tmp/torva-mapping-bench");
        TorvaBench::UseBuiltResourcePack("/tmp/torva-mapping-bundle");
        TorvaBench::Quietly([] {
            TorvaBench::StartLibrary();
            return 0;
        });
        m_effect = ISynthInfo::Get()->NewSynth(&TorvaBench::Host)->getAeffect();
        m_torva = static_cast<Torva*>(static_cast<AudioEffectX*>(m_effect->object));
        // With a window the housekeeping thread rests: nothing but this
        // thread reaches the editor's panels.
        int window = 0;
        m_effect->dispatcher(m_effect, effEditOpen, 0, 0, &window, 0.0f);
        m_panel = m_torva->GetEditor()->GetControls().mappingPanel.get();
    }
    static MappingInstance& Shared()
    {
        static MappingInstance* instance = new MappingInstance; // kept: the library starts once
        return *instance;
    }
    // The map holds that many controller bindings and the panel copies of them.
    MIDIMapPanel& WithBindings(int count)
    {
        if (count == m_count) return *m_panel;
        BindingMap* map = m_torva->GetBindingMap();
        m_torva->SendMessageToSynth(MessageType::e_removeAllBindings, -1, -1, -1, -1, -1, -1, VFoundation::SValue(0),
                                    VFoundation::SValue(0), VFoundation::SValue(0));
        m_torva->ProcessMessages();
        for (int i = 0; i < count; ++i)
        {
            const std::string name = "knob" + std::to_string(i);
            const VObjectRef<Binding> binding(new Binding(Binding::Text("Bench"), Binding::Text(name.c_str()),
                                                          Binding::kContinuous, MessageType::e_setFXMix, false,
                                                          &Binding::StuffToValue0, &Binding::GetValueFromValue0, 0.0f,
                                                          1.0f, true));
            // A full queue or pool: let both sides catch up, then again.
            for (int attempt = 0; attempt < 100; ++attempt)
            {
                if (map->PostMIDICCBinding(static_cast<unsigned>(i / 128 % 16), static_cast<unsigned>(i % 128), binding))
                    break;
                m_torva->ProcessMessages();
                m_torva->RunEditorTick();
            }
            if (i % 50 == 49) m_torva->ProcessMessages();
        }
        m_torva->ProcessMessages();
        m_panel->SetDelegate(m_torva);
        m_count = count;
        return *m_panel;
    }

private:
    AEffect* m_effect = nullptr;
    Torva* m_torva = nullptr;
    MIDIMapPanel* m_panel = nullptr; // the editor's own page
    int m_count = -1;
};

void BM_UpdateTable(benchmark::State& state)
{
    MIDIMapPanel& panel = MappingInstance::Shared().WithBindings(static_cast<int>(state.range(0)));
    if (panel.GetBindingCopies().size() != static_cast<size_t>(state.range(0))) state.SkipWithError("bindings missing");
    for (auto _ : state) panel.UpdateTable();
}
BENCHMARK(BM_UpdateTable)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FollowTickWithNothingNew(benchmark::State& state)
{
    MIDIMapPanel& panel = MappingInstance::Shared().WithBindings(100);
    for (auto _ : state) panel.ATC_Tick();
}
BENCHMARK(BM_FollowTickWithNothingNew);

} // namespace
