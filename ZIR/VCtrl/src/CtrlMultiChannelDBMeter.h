#pragma once
// Levels of any number of channels side by side: bars on a decibel (or
// linear) scale in three colour zones, a peak mark held and then falling, a
// clip indicator latched per channel and an optional scale of lines and
// labels. Vertical when at least as high as wide. The owner feeds one vector
// of linear amplitudes per editor tick to Update; the meter smooths them.
// Editor thread.

#include "Ctrl.h"

#include <vector>

namespace VCtrl {

class CtrlMultiChannelDBMeterStyle : public CtrlStyle
{
public:
    V_DECLARE_CLASS(CtrlMultiChannelDBMeterStyle)
    enum Attributes : unsigned
    {
        intMarkingSize = kNumBaseAttributes,
        intClipDimension,
        intChannelSpacing,
        colChannelBack,
        colPeak,
        colClip,
        colClipArea,
        colMinDB,
        colMidDB,
        colMaxDB,
        colMarkingText,
        colMarkingLines,
        optHideMarkingText,
        kEnd
    };
    explicit CtrlMultiChannelDBMeterStyle(VFoundation::VClass* cls = nullptr);
    const char* GetAttributeInformation(unsigned index, Type* type = nullptr,
                                        CtrlStyleAttribute* defaultValue = nullptr) const override;
    // 32 to 45.
    void GetAttributeRange(unsigned& first, unsigned& end) const override;
};

class CtrlMultiChannelDBMeter : public Ctrl
{
public:
    V_DECLARE_CLASS(CtrlMultiChannelDBMeter)

    struct MeterInfo
    {
        float level = -90.0f; // dB clamped to min..max, or the linear amplitude
        float envelope = -90.0f; // the smoothed linear amplitude
        float peak = -90.0f; // in display units
        bool clip = false; // latched
        int holdCount = 0; // updates left before the peak falls
    };

    // The fraction of the distance to the input left after one update.
    static constexpr float kAttack = 4.6415809e-34f;
    static constexpr float kRelease = 0.81491274f;
    static constexpr int kPeakHoldUpdates = 30;
    static constexpr float kPeakFall = 0.6f;

    explicit CtrlMultiChannelDBMeter(VClass* cls = nullptr);
    static VObjectRef<CtrlStyle> GetClassStyle();
    VObjectRef<CtrlStyle> AllocateNewStyle() const override { return GetClassStyle(); }

    // "optIsLinear", "realMinLevel", "realMaxLevel".
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;
    // Clears the clip flags, then the base.
    bool OnMouseLButtonDown(const TPoint<int>& point, int modifiers) override;
    // The background layer, then the bars.
    void Draw(GraphicsContext& context) override;
    void DrawLayer(GraphicsContext& context, int layer) override;
    // The background keyed by size and channel count; the bars drawn anew.
    LayerStateInfo GetLayerStateInfo() const override;
    VFoundation::SString GetLayerStateInfoPrefix() const;

    // One linear amplitude per channel (the sign ignored); the channel count
    // follows the vector's length. Invalidates only when something moved.
    void Update(const std::vector<float>& levels);
    // Invalidates only when a flag was set.
    void ClearClip();
    // A pixel along the meter for decibels (or a fraction when normalised).
    float DecibelsToPosition(float value, bool normalised) const;

    void DrawVerticalBackground(GraphicsContext& context);
    void DrawHorizontalBackground(GraphicsContext& context);
    void DrawVerticalMeters(GraphicsContext& context);
    void DrawHorizontalMeters(GraphicsContext& context);

    // A linear level to a fader position (0.8 is 0 dB) and back.
    static float LevelToValue(float level);
    static float ValueToLevel(float value);

    const std::vector<MeterInfo>& GetChannels() const { return m_channels; }
    bool IsVertical() const { return Height() >= Width(); }
    bool IsLinear() const { return m_linear; }
    void SetLinear(bool linear) { m_linear = linear; }
    float GetMinLevel() const { return m_minLevel; }
    float GetMaxLevel() const { return m_maxLevel; }
    void SetLevelRange(float minLevel, float maxLevel)
    {
        m_minLevel = minLevel;
        m_maxLevel = maxLevel;
    }
    float GetAttackCoefficient() const { return m_attack; }
    float GetReleaseCoefficient() const { return m_release; }

private:
    struct Layout
    {
        float strip = 0.0f; // the label strip's size, 0 when the text is hidden
        bool hideText = false;
        GraphicsRect area; // the meter area
        float cell = 0.0f; // a column's width or a row's height
        float spacing = 0.0f;
        float clip = 0.0f;
    };
    Layout ComputeLayout(bool vertical) const;
    void DrawBackground(GraphicsContext& context, bool vertical);
    void DrawScale(GraphicsContext& context, const Layout& layout, bool vertical);

    std::vector<MeterInfo> m_channels;
    float m_attack = -1.0f;
    float m_release = -1.0f;
    bool m_linear = false;
    float m_minLevel = -90.0f;
    float m_maxLevel = 0.0f;
};

} // namespace VCtrl
