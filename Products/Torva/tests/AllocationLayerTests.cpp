// A file becomes a new layer: the pad name, the settings it inherits, its
// region and the locks that keep a pad or a layer as it is. The calls run on
// the test thread as a load job's body would; the audio side applies them.
#include "AllocationTestSupport.h"

#include "Options.h"
#include "OptionKeys.h"

namespace AllocTest {
namespace {

class NewLayer : public HubTest
{
protected:
    void Allocate(const VObjectRef<AudioFile>& file, const AudioFileMarkers& region, int pad, int layer,
                  bool force = false, bool keep = false)
    {
        Hub().DoAllocateAudioFile(file, region, 0, pad, layer, true, force, keep, true);
    }
};

TEST_F(NewLayer, NamesAnEmptyPadAfterTheFileAndCutsTheRegionToTheFile)
{
    VObjectRef<AudioFile> kick = Loaded(Sound("Kick.wav", 1000));
    ASSERT_TRUE(kick);
    StartAudio();
    const struct
    {
        const char* name;
        AudioFileMarkers region;
        AudioFileMarkers expected;
    } rows[] = {
        {"inside", {100, 600}, {100, 600}},
        {"end past the file", {200, 5000}, {200, 1000}},
        {"start past the file too", {3000, 5000}, {1000, 1000}},
    };
    int layers = 0;
    for (const auto& row : rows)
    {
        Allocate(kick, row.region, 4, 0);
        ASSERT_TRUE(WaitForSynth(MT::e_setLayer, ++layers)) << row.name;
        const Layer* layer = m_torva->GetLayerPtr(0, 4, 0);
        ASSERT_TRUE(layer) << row.name;
        EXPECT_EQ(layer->GetAudioFilePtr(), kick.get()) << row.name;
        EXPECT_EQ(layer->GetStartEndMarkers(), row.expected) << row.name;
        EXPECT_EQ(layer->GetLoopMarkers(), row.expected) << row.name;
        EXPECT_EQ(PadName(0, 4), "P5 Kick") << row.name;
    }
}

TEST_F(NewLayer, APadNamedByTheUserOrHoldingTwoSamplesKeepsItsName)
{
    VObjectRef<AudioFile> kick = Loaded(Sound("Kick.wav", 800));
    VObjectRef<AudioFile> snare = Loaded(Sound("Snare.wav", 800));
    VObjectRef<AudioFile> hat = Loaded(Sound("Hat.wav", 800));
    using Name = VFoundation::VFixedString<64>;
    // Pad 1: named after the one sample it holds. Pad 2: the user's name.
    // Pad 3: named after a sample, but holding two. Pad 5: the same, forced.
    PutLayer(0, 1, 0, snare);
    PadAt(0, 1).SetName(Name("P2 Snare"));
    PutLayer(0, 2, 0, snare);
    PadAt(0, 2).SetName(Name("Big Room"));
    for (int pad : {3, 5})
    {
        PutLayer(0, pad, 0, snare);
        PutLayer(0, pad, 1, hat);
        PadAt(0, pad).SetName(Name((std::string("P") + std::to_string(pad + 1) + " Snare").c_str()));
    }
    StartAudio();
    const struct
    {
        int pad;
        bool force;
        const char* expected;
    } rows[] = {
        {1, false, "P2 Kick"},
        {2, false, "Big Room"},
        {3, false, "P4 Snare"},
        {5, true, "P6 Kick"},
    };
    int layers = 0;
    for (const auto& row : rows)
    {
        Allocate(kick, AudioFileMarkers(kick.get()), row.pad, 2, row.force);
        // The snapshot is taken before the layer reaches the model.
        const bool named = std::string(row.expected).find("Kick") != std::string::npos;
        EXPECT_EQ(NewestUndo(), std::make_pair(std::string("Loaded Kick"), std::string(named ? "Pad" : "Layer")))
            << "pad " << row.pad;
        ASSERT_TRUE(WaitForSynth(MT::e_setLayer, ++layers));
        EXPECT_EQ(PadName(0, row.pad), row.expected) << "pad " << row.pad;
    }
    EXPECT_EQ(m_torva->Count(MT::e_setPadName), 2);
}

TEST_F(NewLayer, InheritsTheOldLayersSettingsUnlessTheOptionClearsThem)
{
    VObjectRef<AudioFile> kick = Loaded(Sound("Kick.wav", 800));
    for (int pad : {0, 1, 2})
        PutLayer(0, pad, 0, kick)->SetLayerParameter(Layer::Gain, 0.25f, Defines::QuellixSources(0));
    const float fresh = Layer::GetDefaultLayerParameter(Layer::Gain, Defines::QuellixSources(0));
    ASSERT_NE(fresh, 0.25f);
    StartAudio();
    const struct
    {
        bool clearOption;
        bool keep;
        float expected;
    } rows[] = {
        {false, false, 0.25f},
        {true, false, fresh},
        {true, true, 0.25f},
    };
    int pad = 0;
    for (const auto& row : rows)
    {
        Options::WriteBoolean(SString(OptionKeys::kOptionKeyAllocatorResetLayerOnLoad), row.clearOption);
        VMessaging::TMessage<6, 3> changed;
        changed.SetMessageType(MT::e_registryOptionsChanged);
        Hub().HandleMessage(&changed);
        Allocate(kick, AudioFileMarkers(kick.get()), pad, 0, false, row.keep);
        ASSERT_TRUE(WaitForSynth(MT::e_setLayer, pad + 1));
        EXPECT_FLOAT_EQ(m_torva->GetLayerPtr(0, pad, 0)->GetLayerParameter(Layer::Gain, Defines::QuellixSources(0)),
                        row.expected)
            << "clear " << row.clearOption << " keep " << row.keep;
        ++pad;
    }
}

TEST_F(NewLayer, ALockedPadOrLayerGetsNothing)
{
    VObjectRef<AudioFile> kick = Loaded(Sound("Kick.wav", 800));
    VObjectRef<AudioFile> snare = Loaded(Sound("Snare.wav", 800));
    PutLayer(0, 6, 0, snare);
    PadAt(0, 6).Lock();
    PutLayer(0, 7, 0, snare)->Lock();
    StartAudio();
    Allocate(kick, AudioFileMarkers(kick.get()), 6, 0);
    Allocate(kick, AudioFileMarkers(kick.get()), 7, 0);
    // A third, unlocked, shows when the audio side has handled the two before it.
    Allocate(kick, AudioFileMarkers(kick.get()), 8, 0);
    ASSERT_TRUE(WaitForSynth(MT::e_setLayer, 1));
    EXPECT_EQ(m_torva->Count(MT::e_setLayer), 1);
    EXPECT_EQ(m_torva->Count(MT::e_setPadName), 1);
    EXPECT_EQ(UndoSteps(), 1) << "nor an undo entry for the locked ones";
    EXPECT_EQ(m_torva->GetLayerPtr(0, 6, 0)->GetAudioFilePtr(), snare.get());
    EXPECT_EQ(m_torva->GetLayerPtr(0, 7, 0)->GetAudioFilePtr(), snare.get());
}

// Clearing one layer: only a layer that is there and not locked, on a pad
// that is not locked, is asked to drop its sample.
TEST_F(NewLayer, ClearingALayerSparesLockedAndMissingOnes)
{
    VObjectRef<AudioFile> snare = Loaded(Sound("Snare.wav", 800));
    PutLayer(0, 6, 0, snare);
    PadAt(0, 6).Lock();
    PutLayer(0, 7, 0, snare)->Lock();
    PutLayer(0, 8, 1, snare);
    StartAudio();
    Hub().DoClearLayer(0, 6, 0); // its pad is locked
    Hub().DoClearLayer(0, 7, 0); // the layer is locked
    Hub().DoClearLayer(0, 9, 0); // no layer there
    Hub().DoClearLayer(0, 8, 1); // posted after the others: handled after them
    ASSERT_TRUE(WaitForSynth(MT::e_deallocateSample, 1));
    EXPECT_EQ(m_torva->Count(MT::e_deallocateSample), 1);
    EXPECT_FALSE(m_torva->GetLayerPtr(0, 8, 1) && m_torva->GetLayerPtr(0, 8, 1)->GetAudioFilePtr());
    EXPECT_EQ(m_torva->GetLayerPtr(0, 6, 0)->GetAudioFilePtr(), snare.get());
    EXPECT_EQ(m_torva->GetLayerPtr(0, 7, 0)->GetAudioFilePtr(), snare.get());
}

TEST_F(NewLayer, NoFileNoMessage)
{
    StartAudio();
    Hub().DoAllocateAudioFile({}, AudioFileMarkers(0, 100), 0, 0, 0, true, true, false, true);
    VObjectRef<AudioFile> kick = Loaded(Sound("Kick.wav", 800));
    Hub().DoAllocateAudioFile(kick, AudioFileMarkers(kick.get()), 0, 1, 0, false, false, false, false);
    ASSERT_TRUE(WaitForSynth(MT::e_setLayer, 1));
    EXPECT_EQ(m_torva->Count(MT::e_setLayer), 1) << "the empty reference posted nothing";
    EXPECT_EQ(m_torva->Count(MT::e_setPadName), 0) << "no name asked for";
    EXPECT_EQ(UndoSteps(), 0) << "no undo asked for";
}

} // namespace
} // namespace AllocTest
