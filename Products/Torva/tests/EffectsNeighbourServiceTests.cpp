// What the effect editors rely on from their neighbours, one row per
// service on the real instrument; a failing row names the folder that owns it.

#include "TorvaTestSupport.h"

#include "Binding.h"
#include "CtrlPopupButton.h"
#include "CtrlQuellixKnob.h"
#include "Effect.h"
#include "EffectChain.h"
#include "Message.h"
#include "Envelope.h"
#include "Layer.h"
#include "Modulator.h"

#include <clocale>
#include <cmath>

namespace TorvaTest {
namespace {

class EffectsNeighbourServices : public InstrumentTest
{
};

// Source/Effects: the value texts of every parameter of every type read
// back as the value they show, in the C locale.
TEST_F(EffectsNeighbourServices, EffectsValueTextsRoundTripAndDefaultsAreTheValuesAfterSetEffect)
{
    ASSERT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    Torva* torva = MakeInstrument();
    VDSP::SongInfo* info = torva->GetSongInfo();
    for (int t = 1; t < Effect::kNumberOfEffectTypes; ++t)
    {
        const auto type = static_cast<Effect::EEffectType>(t);
        SCOPED_TRACE(Effect::EffectTypeToString(type));
        Effect effect(info);
        effect.SetEffect(type, info, true);
        for (int i = 0; i < effect.GetNumberOfParameters(); ++i)
        {
            SCOPED_TRACE(Effect::GetParameterNameForEffect(type, i));
            EXPECT_FLOAT_EQ(effect.GetDefaultValue(i), effect.GetParameter(static_cast<unsigned>(i), Defines::ActualParameter));
            for (float value : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
            {
                VFoundation::SString text;
                effect.GetStringParameter(i, text, value);
                ASSERT_FALSE(text.IsEmpty()) << value;
                // Read back, shown, read again: the same value (a shown
                // "1000.00 ms" may come back as "1.00 s").
                const float read = effect.StringToValue01(i, text.CString());
                VFoundation::SString again;
                effect.GetStringParameter(i, again, read);
                EXPECT_NEAR(effect.StringToValue01(i, again.CString()), read, 1e-4f)
                    << "the text of " << value << ": " << text.CString() << " then " << again.CString();
            }
        }
    }
    CloseInstrument();
}

// Source/Effects: the depth bits of every row, and the live value of an empty slot.
TEST_F(EffectsNeighbourServices, EffectsModulationBitsAndAnEmptySlotsLiveValue)
{
    Torva* torva = MakeInstrument();
    VDSP::SongInfo* info = torva->GetSongInfo();
    Effect effect(info);
    effect.SetEffect(Effect::kDelay, info, true);
    for (int row = -3; row <= 11; ++row) EXPECT_EQ(effect.GetParameterModulationBitField(row), 0u) << row;
    effect.SetParameter(0.3f, 1, Defines::Slot3);
    effect.SetParameter(-0.2f, 1, Defines::Macro1);
    EXPECT_EQ(effect.GetParameterModulationBitField(1), (1u << Defines::Slot3) | (1u << Defines::Macro1));
    EXPECT_EQ(effect.GetParameterModulationBitField(0), 0u);

    EffectChain chain(info);
    // The chain's documented answer for an empty position; the panel's tick
    // is never asked for one (it is only shown for an occupied slot).
    EXPECT_FLOAT_EQ(chain.GetQuellixValue(2, 1), 0.0f);
    EXPECT_FLOAT_EQ(chain.GetQuellixValue(-1, 1), 0.0f);
    CloseInstrument();
}

// Source/ControlMapping: the stuffers and readers of values 0, 1 and 2.
TEST_F(EffectsNeighbourServices, BindingStuffersAndReadersMeetInTheirValue)
{
    struct Row
    {
        Binding::Stuffer stuff;
        Binding::Getter get;
        unsigned value;
    };
    const Row rows[] = {{&Binding::StuffToValue0, &Binding::GetValueFromValue0, 0},
                        {&Binding::StuffToValue1, &Binding::GetValueFromValue1, 1},
                        {&Binding::StuffToValue2, &Binding::GetValueFromValue2, 2}};
    for (const Row& row : rows)
    {
        VFoundation::VObjectRef<VMessaging::TMessage<4, 4>> message = VMessaging::TMessage<4, 4>::NewTyped();
        row.stuff(0.375f, message.get());
        EXPECT_FLOAT_EQ(message->GetMessageValue(row.value).ValueAsFloat(), 0.375f) << row.value;
        EXPECT_FLOAT_EQ(row.get(message.get()), 0.375f) << row.value;
    }
}

// ZIR/VCtrl: the popup's normalised value and the knob's parts.
TEST(EffectsNeighbourToolkit, PopupValueIsIndexOverItemsLessOneAndTheKnobNamesItsParts)
{
    VCtrl::CtrlPopupButton popup;
    popup.AddItem(VFoundation::SString("only"));
    EXPECT_FLOAT_EQ(popup.FloatValue(), 0.0f) << "under two items";
    for (const char* title : {"b", "c", "d", "e"}) popup.AddItem(VFoundation::SString(title));
    popup.SetValue(3);
    EXPECT_FLOAT_EQ(popup.FloatValue(), 0.75f);

    EXPECT_EQ(VCtrl::QuellixBase::ePartPrimary, 666);
    EXPECT_EQ(VCtrl::QuellixBase::ePartDepth, 667);
    EXPECT_EQ(VCtrl::QuellixBase::ePartBoth, 668);
    EXPECT_EQ(VCtrl::QuellixBase::eDragSecondary, 2) << "the depth drag";
    VCtrl::CtrlQuellixKnob knob;
    knob.SetValue(0.4f, VCtrl::QuellixBase::ePartPrimary);
    knob.SetValue(0.2f, VCtrl::QuellixBase::ePartDepth);
    EXPECT_FLOAT_EQ(knob.FloatValue(VCtrl::QuellixBase::ePartPrimary), 0.4f);
    EXPECT_FLOAT_EQ(knob.FloatValue(VCtrl::QuellixBase::ePartDepth), 0.2f);
}

// Source/Voice/Modulation: what the modulation editors bind their controls
// to, for every type: names, counts, defaults in range, the value boxes'
// texts read back as their values, and one cycle of the plot in 0..1.
TEST_F(EffectsNeighbourServices, ModulatorParametersConvertAndEveryTypeDrawsOneCycleInRange)
{
    const int counts[] = {5, 6, 5, 5, 23, 4, 2, 3};
    Torva* torva = MakeInstrument();
    for (int type = 0; type < Modulator::kNumberOfModulatorTypes; ++type)
    {
        SCOPED_TRACE(Modulator::ToString(type));
        ASSERT_EQ(Modulator::GetNumberOfParametersForSource(type), counts[type]);
        for (int i = 0; i < counts[type]; ++i)
        {
            SCOPED_TRACE(i);
            const VFoundation::SString name(Modulator::GetParameterName(type, i));
            EXPECT_FALSE(name.IsEmpty());
            const float fallback = Modulator::GetDefaultParameterValue(type, i);
            EXPECT_GE(fallback, 0.0f);
            EXPECT_LE(fallback, 1.0f);
            const ConversionFunctions conversion = Modulator::GetParameterConversionFunction(type, i);
            EXPECT_EQ(conversion.GetDescription(), name);
            for (float value : {0.0f, 0.5f, 1.0f})
            {
                const VFoundation::SString text = conversion.GetString(value, false);
                const float back = conversion.ConvertTextToValue(ConversionFunctions::EditedText(text, VFoundation::SString()));
                EXPECT_EQ(conversion.GetString(back, false).StdString(), text.StdString());
            }
        }
        // A processed slot (its last values set) draws one cycle of 200 points.
        VFoundation::VObjectRef<Modulator> slot = Modulator::AllocateModulator(static_cast<Modulator::ModulatorType>(type));
        ASSERT_TRUE(slot);
        float block[64];
        slot->Process(block, 64, *torva, 120.0f);
        std::vector<float> curve(200, 0.0f);
        slot->GetVisualization(curve.data(), static_cast<int>(curve.size()));
        for (float v : curve)
        {
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 1.0f);
        }
    }
    // The LFO's cycle is one cycle: it ends where it started.
    VFoundation::VObjectRef<Modulator> lfo = Modulator::AllocateModulator(Modulator::kLFO);
    float block[64];
    lfo->Process(block, 64, *torva, 120.0f);
    std::vector<float> curve(201, 0.0f);
    lfo->GetVisualization(curve.data(), 201);
    EXPECT_NEAR(curve.front(), curve.back(), 0.05f);
    EXPECT_GT(*std::max_element(curve.begin(), curve.end()) - *std::min_element(curve.begin(), curve.end()), 0.5f);
}

// Source/Voice: the envelope picture of a real layer's eight base values.
TEST_F(EffectsNeighbourServices, TheEnvelopePictureOfALayerRisesFallsAndStaysInRange)
{
    Torva* torva = MakeInstrument();
    Layer layer(0, 0, 0, torva, nullptr);
    float parameters[8];
    for (int i = 0; i < 8; ++i)
        parameters[i] = layer.GetLayerParameter(static_cast<Layer::LayerParameters>(Layer::AmpEnvAttack + i),
                                                Defines::ActualParameter);
    std::vector<float> picture(150, 0.0f);
    Envelope::GetVisualization(picture, 150, parameters);
    for (float v : picture)
    {
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
    }
    EXPECT_GT(*std::max_element(picture.begin(), picture.end()), 0.9f) << "the attack reaches the top";
    EXPECT_LT(picture.back(), 0.1f) << "the release ends it";
}

} // namespace
} // namespace TorvaTest
