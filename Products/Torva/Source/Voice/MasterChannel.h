#pragma once
// The master channel. Stand-in: its stream record and name.

#include "SString.h"
#include "VObject.h"

namespace VDSP {
class SongInfo;
}

class MasterChannel : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(MasterChannel)

    explicit MasterChannel(VDSP::SongInfo* songInfo = nullptr);
    ~MasterChannel() override;

    VDSP::SongInfo* GetSongInfo() const { return m_songInfo; }
    const VFoundation::SString& GetName() const { return m_name; }
    void SetName(const VFoundation::SString& name) { m_name = name; }

private:
    VDSP::SongInfo* m_songInfo;
    VFoundation::SString m_name;
};
