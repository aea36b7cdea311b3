#include "Layer.h"
#include "ScopedRealtimeCheck.h"

#include <gtest/gtest.h>

#include <stdexcept>

using Q = Defines::QuellixSources;

namespace {
Layer MakeLayer()
{
    return Layer(0, 0, 0, nullptr, nullptr);
}
} // namespace

TEST(LayerParameters, SetterClampsAndTheModulationFlag)
{
    struct Case
    {
        Layer::LayerParameters parameter;
        float value;
        Q column;
        float stored;
        bool flag;
    } cases[] = {
        {Layer::FilterDrive, 1.5f, Defines::ActualParameter, 1.0f, false},
        {Layer::FilterDrive, -0.2f, Defines::ActualParameter, 0.0f, false},
        {Layer::FilterDrive, -1.5f, Defines::Velocity, -1.0f, true},
        {Layer::FilterDrive, 0.0000005f, Defines::Velocity, 0.0000005f, false},
        {Layer::FilterDrive, -0.000001f, Defines::Transport, -0.000001f, true},
        {Layer::TimestretchMode, 2.0f, Defines::Slot16, 1.0f, true},
    };
    for (const Case& c : cases)
    {
        Layer layer = MakeLayer();
        layer.SetLayerParameter(c.parameter, c.value, c.column);
        EXPECT_EQ(layer.GetLayerParameter(c.parameter, c.column), c.stored) << c.parameter << " " << c.value;
        EXPECT_EQ(layer.DoesParameterHaveModulation(c.parameter), c.flag) << c.parameter << " " << c.value;
        if (c.column != Defines::ActualParameter)
        {
            EXPECT_EQ(layer.DoAnyParameterHaveModulationFromSource(c.column), c.flag) << c.parameter << " " << c.value;
        }
    }

    Layer layer = MakeLayer();
    layer.SetLayerParameter(Layer::Octave, 0.3f, Defines::Velocity);
    layer.SetLayerParameter(Layer::Octave, 0.3f, Defines::Transport);
    EXPECT_EQ(layer.GetLayerParameterModulationBitField(Layer::Octave), (1u << 3) | (1u << 28));
    layer.SetLayerParameter(Layer::Octave, 0.0f, Defines::Velocity);
    layer.SetLayerParameter(Layer::Octave, 0.0f, Defines::Transport);
    EXPECT_FALSE(layer.DoesParameterHaveModulation(Layer::Octave));
    EXPECT_EQ(layer.GetLayerParameterModulationBitField(Layer::Octave), 0u);
    // The live row never moves.
    const float* row = layer.GetLayerParameterAndItsModulation(Layer::Octave);
    layer.SetLayerParameter(Layer::Octave, 0.75f, Defines::ActualParameter);
    EXPECT_EQ(row[0], 0.75f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(row) % 16, 0u);
}

TEST(LayerParameters, EffectiveValueIsLimitedOnlyWhenModulated)
{
    float sources[Defines::kNumberOfQuellixSources] = {};
    sources[Defines::ActualParameter] = 1.0f;
    sources[Defines::Velocity] = 1.0f;
    sources[Defines::Slot1] = 0.5f;
    struct Case
    {
        Layer::LayerParameters parameter;
        float base;
        Q column;
        float depth;
        float expected;
    } cases[] = {
        {Layer::AmpEnvHold, -1.0f, Defines::Velocity, 0.0f, -1.0f}, // the hold row's -1, as stored
        {Layer::AmpEnvHold, -1.0f, Defines::Velocity, 0.25f, 0.0f}, // modulated: limited
        {Layer::FilterCutoff, 0.9f, Defines::Velocity, 0.5f, 1.0f},
        {Layer::FilterCutoff, 0.9f, Defines::Velocity, -1.0f, 0.0f},
        {Layer::FilterCutoff, 0.4f, Defines::Slot1, 0.4f, 0.6f},
        {Layer::FilterCutoff, 0.4f, Defines::Random, 0.4f, 0.4f}, // a source at 0
    };
    for (const Case& c : cases)
    {
        Layer layer = MakeLayer();
        if (c.base >= 0.0f) layer.SetLayerParameter(c.parameter, c.base, Defines::ActualParameter);
        if (c.depth != 0.0f) layer.SetLayerParameter(c.parameter, c.depth, c.column);
        EXPECT_NEAR(layer.GetModulatedParameterValue(c.parameter, sources), c.expected, 1e-6f)
            << c.parameter << " " << c.depth;
    }
}

TEST(LayerParameters, RemoveAllModulationAndDefaults)
{
    Layer layer = MakeLayer();
    layer.SetLayerParameter(Layer::Gain, 0.1f, Defines::ActualParameter);
    layer.SetLayerParameter(Layer::AmpEnvHold, 0.4f, Defines::ActualParameter);
    layer.SetLayerParameter(Layer::Gain, 0.5f, Defines::Slot3);
    layer.SetLayerParameter(Layer::FreeEnvHold, -0.5f, Defines::Slot3);
    layer.SetLayerParameter(Layer::Pan, 0.5f, Defines::Macro1);

    layer.RemoveAllModulation(Defines::ActualParameter);
    EXPECT_EQ(layer.GetLayerParameter(Layer::Gain, Defines::ActualParameter), 0.7937005f);
    EXPECT_EQ(layer.GetLayerParameter(Layer::AmpEnvHold, Defines::ActualParameter), -1.0f);
    EXPECT_EQ(layer.GetLayerParameter(Layer::Gain, Defines::Slot3), 0.5f);

    layer.RemoveAllModulation(Defines::Slot3);
    EXPECT_EQ(layer.GetLayerParameter(Layer::Gain, Defines::Slot3), 0.0f);
    EXPECT_EQ(layer.GetLayerParameter(Layer::FreeEnvHold, Defines::Slot3), 0.0f);
    EXPECT_EQ(layer.GetLayerParameter(Layer::Pan, Defines::Macro1), 0.5f);
    EXPECT_FALSE(layer.DoAnyParameterHaveModulationFromSource(Defines::Slot3));
    EXPECT_TRUE(layer.DoesParameterHaveModulation(Layer::Gain)); // the cache is left as it was
    layer.UpdateAllHasModulation();
    EXPECT_FALSE(layer.DoesParameterHaveModulation(Layer::Gain));
    EXPECT_TRUE(layer.DoesParameterHaveModulation(Layer::Pan));
    layer.ResetState(false);
    EXPECT_FALSE(layer.DoesParameterHaveModulation(Layer::Pan));
    EXPECT_EQ(layer.GetLayerParameter(Layer::Pan, Defines::Macro1), 0.0f);

    struct Default
    {
        int parameter;
        Q column;
        float value;
    } defaults[] = {
        {Layer::Gain, Defines::ActualParameter, 0.7937005f},   {Layer::VoiceGain, Defines::ActualParameter, 0.7937005f},
        {Layer::PreDelay, Defines::ActualParameter, 0.0f},     {Layer::FilterCutoff, Defines::ActualParameter, 1.0f},
        {Layer::FilterDrive, Defines::ActualParameter, 0.3f},  {Layer::FilterAlgorithm, Defines::ActualParameter, 0.3f},
        {Layer::AmpEnvDecay, Defines::ActualParameter, 0.02f}, {Layer::AmpEnvHold, Defines::ActualParameter, -1.0f},
        {Layer::FreeEnvRelease, Defines::ActualParameter, 0.001f},
        {Layer::FreeEnvHold, Defines::ActualParameter, -1.0f}, {Layer::XFadeLoopCurve, Defines::ActualParameter, 0.5f},
        {Layer::TimestretchAmount, Defines::ActualParameter, 0.5f},
        {Layer::TimestretchMode, Defines::ActualParameter, 0.0f},
        {Layer::FilterCutoff, Defines::Velocity, 0.0f},       {42, Defines::ActualParameter, 0.0f},
    };
    for (const Default& d : defaults)
        EXPECT_EQ(Layer::GetDefaultLayerParameter(static_cast<Layer::LayerParameters>(d.parameter), d.column), d.value)
            << d.parameter;
    Layer fresh = MakeLayer();
    for (const Default& d : defaults)
        EXPECT_EQ(fresh.GetLayerParameter(static_cast<Layer::LayerParameters>(d.parameter), d.column), d.value)
            << d.parameter;
}

TEST(LayerParameters, NamesAfterClassInitialisation)
{
    struct Case
    {
        Layer::LayerParameters parameter;
        const char* name;
    } cases[] = {
        {Layer::Gain, "LayerGain"},        {Layer::Pan, "LayerPan"},          {Layer::VoiceGain, "VoiceGain"},
        {Layer::PreDelay, "PreDelayTime"}, {Layer::FilterCutoff, "Cutoff"},   {Layer::FilterResonance, "Resonance"},
        {Layer::FilterType, "FilterType"}, {Layer::AmpEnvHold, "AmpEnvHold"}, {Layer::TimestretchMode, "TimestretchMode"},
    };
    for (const Case& c : cases) EXPECT_EQ(Layer::ToString(c.parameter), c.name);
    EXPECT_THROW(Layer::ToString(Layer::kNumberOfLayerParameters), std::out_of_range);
    EXPECT_STREQ(Defines::ToString(Defines::ChannelPress), "ChannelPress");
}

TEST(LayerParameters, AudioThreadOperationsAllocateNothing)
{
    Layer layer = MakeLayer();
    float sources[Defines::kNumberOfQuellixSources] = {1.0f, 0.5f, 0.5f, 0.5f, 0.5f};
    float sum = 0.0f;
    {
        TorvaTest::ScopedRealtimeCheck check("layer parameter rows");
        for (int p = 0; p < Layer::kNumberOfLayerParameters; ++p)
            layer.SetLayerParameter(static_cast<Layer::LayerParameters>(p), 0.2f, Defines::AmpEnvelope);
        for (int p = 0; p < Layer::kNumberOfLayerParameters; ++p)
            sum += layer.GetModulatedParameterValue(static_cast<Layer::LayerParameters>(p), sources);
        sum += layer.DoAnyParameterHaveModulationFromSource(Defines::FreeEnvelope) ? 1.0f : 0.0f;
        layer.RemoveAllModulation(Defines::AmpEnvelope);
        layer.UpdateAllHasModulation();
        sum += static_cast<float>(layer.GetLayerParameterModulationBitField(Layer::Gain));
    }
    EXPECT_GT(sum, 0.0f);
}
