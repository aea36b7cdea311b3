#pragma once
// A single-channel level display: a gradient bar on a cubic decibel scale, a
// peak line held and then falling back, a clip state shown in the peak line,
// and optional inset markings. Horizontal when wider than high. The timing
// runs on the user-interface tick (while in a root) and three stopwatches.
// Editor thread.

#include "CAutoTimerCallback.h"
#include "Ctrl.h"
#include "VStopWatch.h"

namespace VCtrl {

class CtrlLevelStripStyle : public CtrlStyle
{
public:
    V_DECLARE_CLASS(CtrlLevelStripStyle)
    enum Attributes : unsigned
    {
        intInnerInset = kNumBaseAttributes,
        colPeak,
        colClip,
        colMinDB,
        colMidDB,
        colMaxDB,
        optDrawInsetMarkings,
        kEnd
    };
    explicit CtrlLevelStripStyle(VFoundation::VClass* cls = nullptr);
    const char* GetAttributeInformation(unsigned index, Type* type = nullptr,
                                        CtrlStyleAttribute* defaultValue = nullptr) const override;
    // 32 to 39.
    void GetAttributeRange(unsigned& first, unsigned& end) const override;
};

class CtrlLevelStrip : public Ctrl, public CAutoTimerCallback
{
public:
    V_DECLARE_CLASS(CtrlLevelStrip)

    explicit CtrlLevelStrip(VClass* cls = nullptr);
    explicit CtrlLevelStrip(const VObjectRef<CtrlLevelStripStyle>& style, VClass* cls = nullptr);
    ~CtrlLevelStrip() override;
    static VObjectRef<CtrlStyle> GetClassStyle();
    VObjectRef<CtrlStyle> AllocateNewStyle() const override { return GetClassStyle(); }

    // The timings and the range; the decay rate follows a restore.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    void Draw(GraphicsContext& context) override;
    // Clip hold, peak hold, then the fall-back.
    void ATC_Tick() override;
    void ConnectedToRoot() override;
    void AboutToBeDisconnectedFromRoot() override;

    // The setters redraw and send nothing. A peak above the held one
    // restarts the peak-hold stopwatch; setting the clip state restarts the
    // clip-hold stopwatch.
    void SetLevel(float db);
    void SetPeak(float db);
    void SetClip(bool clip);
    float GetLevel() const { return m_level; }
    float GetPeak() const { return m_peak; }
    bool GetClip() const { return m_clip; }
    float GetDecayRate() const { return m_decayRate; }
    bool IsHorizontal() const { return Width() > Height(); }
    // The distance from the scale's start for a level: L · q³.
    float Distance(float db, float length) const;

    int m_peakHoldMs = 500;
    int m_decayMs = 300;
    int m_clipHoldMs = 2000;
    float m_minLevel = -48.0f;
    float m_maxLevel = 3.0f;

private:
    float m_level = -100.0f;
    float m_peak = -48.0f;
    bool m_clip = false;
    float m_decayRate = 5.5555553f;
    VFoundation::VStopWatch m_peakHoldWatch{true};
    VFoundation::VStopWatch m_decayWatch{true};
    VFoundation::VStopWatch m_clipHoldWatch{true};
};

} // namespace VCtrl
