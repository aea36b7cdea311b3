#pragma once
// Drives the one or two nodes of an effect slot: sets them up for the stream
// record, feeds them mono, stereo or sidechain blocks, and presents the first
// node's control inputs as normalised parameters by index.

#include "VDSPNode.h"
#include "VFixedString.h"

namespace VDSP {

struct SParameterInfo
{
    VFoundation::VFixedString<64> name;
    VFoundation::VFixedString<64> text;
    int parameterIndex = -1;
    float value = 0.0f;
    bool flag = false;

    void Initialize();
};

class VDSPNodeAdaptor : public VObject
{
public:
    V_DECLARE_CLASS(VDSPNodeAdaptor)

    explicit VDSPNodeAdaptor(VClass* cls = nullptr);
    VDSPNodeAdaptor(const VDSPNodeAdaptor&) = delete;
    VDSPNodeAdaptor& operator=(const VDSPNodeAdaptor&) = delete;
    ~VDSPNodeAdaptor() override;

    // Hands the held nodes back through the previous-node references, then
    // installs and sets up the new ones as mono nodes. Set-up only.
    void SetEffect(VObjectRef<VDSPNode>& first, VObjectRef<VDSPNode>& second, VObjectRef<VDSPNode>& previousFirst,
                   VObjectRef<VDSPNode>& previousSecond, SongInfo* info);
    // After every change of the record's rate or block sizes. Set-up only.
    void InitializeSongInfo(SongInfo* info);
    void SwapNodes(VDSPNodeAdaptor& other);
    VObjectRef<VDSPNode> GetNode(int which) const;
    void Reset();

    // Per block; every buffer holds the record's current block length.
    void ProcessStereo(const float* const* in, float* const* out, SongInfo* info);
    void Process42(const float* const* in, float* const* out, SongInfo* info);
    void Process22(const float* const* in, float* const* out, SongInfo* info);
    void ProcessMono(const float* const* in, float* const* out, SongInfo* info);

    void SetParameter(int index, float value01);
    float GetParameter(int index) const;
    int GetEnumParameter(int index) const;
    void GetParameterInformationForSpecifiedValue(int index, SParameterInfo& info, float value01) const;
    float ConvertStringToParameterValue01(int index, const char* text) const;
    float GetOutParameter(int index) const;

private:
    int CountAudioInputs() const;

    VObjectRef<VDSPNode> m_first;
    VObjectRef<VDSPNode> m_second;
};

} // namespace VDSP
