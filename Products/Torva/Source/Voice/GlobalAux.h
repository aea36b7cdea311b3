#pragma once
// One of the four global aux buses: gain, pan, mute and solo, where its result
// goes, its six-slot effect chain, the pre-fade switch of the sends into it
// and the name the user gave it. The main object owns the four for its whole
// life and processes them on the audio thread after all voices; editor timers
// read gain, mute, solo and the pre-fade switch without locks.

#include "AudioOutputObject.h"
#include "EffectChainUser.h"
#include "MixableObject.h"
#include "VFixedString.h"
#include "VObject.h"

#include <atomic>

namespace VDSP {
class SongInfo;
}

class GlobalAux : public VFoundation::VObject, public MixableObject, public AudioOutputObject, public EffectChainUser
{
public:
    V_DECLARE_CLASS(GlobalAux)

    static constexpr unsigned kStoredVersion = 2;
    static constexpr const char kPreFadeAttributeName[] = "IsPreFade";
    static constexpr const char kNameAttributeName[] = "AuxName";

    // The pre-fade switch starts as "AuxesArePreFade" says; the name is empty.
    // The class factory makes no bus: buses are built only here. Main thread.
    explicit GlobalAux(VDSP::SongInfo* songInfo, VFoundation::VClass* cls = nullptr);
    ~GlobalAux() override;

    // The chain's identity (0, index, -1). Once, after construction.
    void SetAuxIndex(int index) noexcept;
    int GetAuxIndex() const noexcept { return m_auxIndex; }

    VDSP::SongInfo* GetSongInfo() const noexcept { return m_songInfo; }
    // Hands the record to the chain. Audio thread.
    void UpdateSongInfo(VDSP::SongInfo* songInfo) noexcept;
    // Silences the chain's effects at once. Audio thread.
    void Panic() noexcept { GetEffectChain().Panic(); }

    // Any thread.
    bool IsPreFade() const noexcept { return m_preFade.load(std::memory_order_relaxed); }
    // Audio thread.
    void SetPreFade(bool preFade) noexcept { m_preFade.store(preFade, std::memory_order_relaxed); }

    // Changes on the audio thread only; the editor hears of each change.
    const VFoundation::VFixedString<64>& GetName() const noexcept { return m_name; }
    // Keeps the first 63 bytes. Audio thread.
    void SetName(const char* name) noexcept { m_name.SetText(name); }

    // Mix state, routing and the chain's state; the pre-fade switch and the
    // name stay. Audio thread when the chain's slots hold no nodes to free;
    // the instrument reset calls it.
    virtual void DoReset();

    // "Gain", "Pan", "Mute", "Solo", "OutputLocation", the chain, "IsPreFade"
    // and "AuxName" (only when not empty). Editor and job threads.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

protected:
    // A restore, copy, swap or reset may move mute and solo.
    void MixingPartEdited() noexcept override;
    // The shared part of the bus and the master: version, mix, output, chain.
    void SerializeBus(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode);

private:
    VDSP::SongInfo* m_songInfo;
    std::atomic<bool> m_preFade;
    VFoundation::VFixedString<64> m_name;
    int m_auxIndex = 0;
};
