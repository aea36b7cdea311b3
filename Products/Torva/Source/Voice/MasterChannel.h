#pragma once
// The master channel. Stand-in: its stream record, name, mixing part and
// effect chain.

#include "EffectChainUser.h"
#include "MixableObject.h"
#include "SString.h"
#include "VObject.h"

namespace VDSP {
class SongInfo;
}

class MasterChannel : public VFoundation::VObject, public MixableObject, public EffectChainUser
{
public:
    V_DECLARE_CLASS(MasterChannel)

    explicit MasterChannel(VDSP::SongInfo* songInfo = nullptr);
    ~MasterChannel() override;

    VDSP::SongInfo* GetSongInfo() const { return m_songInfo; }
    // Audio thread.
    void UpdateSongInfo(VDSP::SongInfo* songInfo) noexcept;
    void Panic() noexcept { GetEffectChain().Panic(); }
    // Back to a new instrument's mix. Audio thread.
    void DoReset() noexcept { ResetMixState(); }
    const VFoundation::SString& GetName() const { return m_name; }
    void SetName(const VFoundation::SString& name) { m_name = name; }

private:
    VDSP::SongInfo* m_songInfo;
    VFoundation::SString m_name;
};
