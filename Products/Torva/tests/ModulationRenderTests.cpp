// The modulation slots heard through the render host: a slot moving a
// layer's filter cutoff or gain in the rendered sound, restarted by pattern
// notes, and renders from one seed repeating sample for sample.
#include "Engine.h"
#include "Layer.h"
#include "Modulator.h"
#include "MultiTypeFilter.h"
#include "RenderTestSupport.h"
#include "Step.h"
#include "StepPattern.h"
#include "Track.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using TorvaTest::Sub;

constexpr int kWindow = 480; // 10 ms

class ModulationRender : public TorvaTest::RenderTest
{
protected:
    // A slot of that type at the loop's rate in slot k.
    Modulator& Slot(int k, Modulator::ModulatorType type)
    {
        VFoundation::VObjectRef<Modulator> slot = Modulator::AllocateModulator(type);
        slot->SetSampleRate(static_cast<float>(m_rate), static_cast<float>(m_rate), 1);
        Modulator& held = *slot;
        T().SetModulator(k, slot);
        return held;
    }

    // Pad 0 holding a 6 kHz square through a low-pass whose cutoff slot 0
    // opens, heard on sub output 1 from a live note at sample 0.
    void FilteredSquare()
    {
        std::vector<float> square(48000);
        for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 4) % 2 ? -0.5f : 0.5f;
        Layer& layer = AddLayer(0, 0, 0, Fixture("square.wav", square), Sub(1));
        layer.SetLayerParameter(Layer::FilterActive, 1.0f, Defines::ActualParameter);
        layer.SetLayerParameter(Layer::FilterAlgorithm, static_cast<float>(MultiTypeFilter::SVF) / 3.0f,
                                Defines::ActualParameter);
        layer.SetLayerParameter(Layer::FilterType, 0.0f, Defines::ActualParameter);
        layer.SetLayerParameter(Layer::FilterCutoff, 0.1f, Defines::ActualParameter);
        layer.SetLayerParameter(Layer::FilterCutoff, 0.8f, Defines::Slot1);
    }

    // Root mean square of sub output 1 over consecutive windows.
    static std::vector<double> Loudness(const TorvaRender::RenderResult& r)
    {
        const std::vector<float>& out = r.channels[2];
        std::vector<double> windows;
        for (size_t at = 0; at + kWindow <= out.size(); at += kWindow)
        {
            double sum = 0.0;
            for (size_t i = at; i < at + kWindow; ++i) sum += static_cast<double>(out[i]) * out[i];
            windows.push_back(std::sqrt(sum / kWindow));
        }
        return windows;
    }
};

TEST_F(ModulationRender, ASlotOpensALayersCutoffInTheRenderedSound)
{
    // A constant slot, shut and open.
    double level[2] = {};
    for (int open = 0; open < 2; ++open)
    {
        Open(9600);
        FilteredSquare();
        Slot(0, Modulator::kConstant).SetParameter(Modulator::kConstModConstant, 0, static_cast<float>(open));
        const std::vector<double> windows = Loudness(Render({TorvaTest::Note(0, 0)}));
        ASSERT_FALSE(windows.empty());
        level[open] = windows.back();
    }
    EXPECT_GT(level[0], 0.0) << "a little passes the shut filter";
    EXPECT_GT(level[1], 4.0 * level[0]) << "the open cutoff lets the square through";
}

TEST_F(ModulationRender, AnLFOSlotMovesTheCutoffUpAndDownAsItTurns)
{
    // The default LFO, synced: 4 cycles a second at 120 BPM. Half a second
    // holds two cycles: the loudness rises and falls twice.
    Open(24000);
    FilteredSquare();
    Slot(0, Modulator::kLFO);
    const std::vector<double> windows = Loudness(Render({TorvaTest::Note(0, 0)}));
    ASSERT_EQ(windows.size(), 50u);
    const auto [low, high] = std::minmax_element(windows.begin() + 2, windows.end());
    EXPECT_GT(*high, 3.0 * *low);
    const double middle = (*low + *high) / 2.0;
    int crossings = 0;
    for (size_t i = 3; i < windows.size(); ++i)
        if ((windows[i - 1] < middle) != (windows[i] < middle)) ++crossings;
    EXPECT_GE(crossings, 3);
    EXPECT_LE(crossings, 5);
}

TEST_F(ModulationRender, APatternNoteOfATriggeringPadRestartsItsSlotAlsoOnAMutedTrack)
{
    // 300 BPM, sixteenths: 2400 samples a step. Pad 0's muted track plays
    // every step; slot 3, an envelope it triggers, is pad 1's gain, which
    // falls by almost half over a step and jumps back at the next.
    constexpr int kStep = 2400;
    TorvaRender::RenderSettings settings = Settings(6 * kStep);
    settings.tempo = 300.0;
    Open(settings);
    StepPattern& pattern = *T().GetPatternPtr(0, 0);
    pattern.AllocateAllTracks(16);
    Track& track = *T().GetTrackPtr(0, 0, 0);
    for (int k = 0; k < 16; ++k) track.GetStep(k)->SetStepOn();
    track.SetMuteStatus(true);
    AddLayer(0, 0, 0, Impulse(), Sub(2));
    Modulator& envelope = Slot(3, Modulator::kADEnvelope);
    envelope.SetParameter(Modulator::kADAttack, 0, 0.0f);
    envelope.SetParameter(Modulator::kADDecay, 0, 0.05f);
    envelope.SetTriggerPad(0, 0, true);
    Layer& held = AddLayer(0, 1, 0, Wav(48000, 0.5f), Sub(1));
    held.SetLayerParameter(Layer::Gain, 0.0f, Defines::ActualParameter);
    held.SetLayerParameter(Layer::Gain, 1.0f, Defines::Slot4);
    const TorvaRender::RenderResult r = Render({TorvaTest::Note(0, 1)});
    EXPECT_TRUE(r.channels[4].empty()) << "the muted track is not heard";
    for (int k = 1; k < 6; ++k)
    {
        const int64_t step = k * kStep;
        const float before = TorvaTest::Peak(r, 2, step - 40, step - 8);
        const float after = TorvaTest::Peak(r, 2, step + 300, step + 340);
        EXPECT_GT(after, 1.5f * before) << "step " << k << " restarts the envelope";
    }
}

TEST_F(ModulationRender, TwoRendersFromOneSeedAreIdenticalAndAnotherSeedIsNot)
{
    auto render = [this](uint32_t seed) {
        TorvaRender::RenderSettings settings = Settings(9600, 100);
        settings.seed = seed;
        Open(settings);
        FilteredSquare();
        // Sample and hold on the cutoff, the LFO's noise shape on the pan.
        Modulator& hold = Slot(0, Modulator::kSampleAndHold);
        hold.SetParameter(Modulator::kSAndHRate, 0, 0.9f);
        Modulator& noise = Slot(1, Modulator::kLFO);
        noise.SetParameter(Modulator::kLFOShape, 0, 1.0f);
        T().GetPadPtr(0, 0)->GetLayerPtr(0)->SetLayerParameter(Layer::Pan, 1.0f, Defines::Slot2);
        return Render({TorvaTest::Note(0, 0)});
    };
    const TorvaRender::RenderResult first = render(11);
    const TorvaRender::RenderResult second = render(11);
    const TorvaRender::RenderResult other = render(12);
    ASSERT_FALSE(first.channels[2].empty());
    ASSERT_FALSE(first.channels[3].empty());
    for (int c : {2, 3})
    {
        ASSERT_EQ(first.channels[c].size(), second.channels[c].size());
        EXPECT_EQ(std::memcmp(first.channels[c].data(), second.channels[c].data(), first.channels[c].size() * 4), 0)
            << "channel " << c << ": the same seed, the same samples";
    }
    EXPECT_NE(first.channels[2], other.channels[2]) << "another seed, other draws";
}

} // namespace
