#pragma once
// One of the four global aux buses. Stand-in: its stream record, name, index,
// output, mixing part and effect chain.

#include "AudioOutputs.h"
#include "EffectChainUser.h"
#include "MixableObject.h"
#include "SString.h"
#include "VObject.h"

namespace VDSP {
class SongInfo;
}

class GlobalAux : public VFoundation::VObject, public MixableObject, public EffectChainUser
{
public:
    V_DECLARE_CLASS(GlobalAux)

    explicit GlobalAux(VDSP::SongInfo* songInfo = nullptr);
    ~GlobalAux() override;

    VDSP::SongInfo* GetSongInfo() const { return m_songInfo; }
    // Audio thread.
    void UpdateSongInfo(VDSP::SongInfo* songInfo) noexcept;
    void Panic() noexcept { GetEffectChain().Panic(); }
    // Back to a new instrument's mix. Audio thread.
    void DoReset() noexcept { ResetMixState(); }
    const VFoundation::SString& GetName() const { return m_name; }
    void SetName(const VFoundation::SString& name) { m_name = name; }
    void SetAuxIndex(int index) { m_auxIndex = index; }
    int GetAuxIndex() const { return m_auxIndex; }
    AudioOutputs::EAudioOutputs GetOutputLocation() const noexcept { return m_outputLocation; }
    void SetOutputLocation(AudioOutputs::EAudioOutputs location) noexcept { m_outputLocation = location; }

private:
    VDSP::SongInfo* m_songInfo;
    VFoundation::SString m_name;
    int m_auxIndex = 0;
    AudioOutputs::EAudioOutputs m_outputLocation = AudioOutputs::kMaster;
};
