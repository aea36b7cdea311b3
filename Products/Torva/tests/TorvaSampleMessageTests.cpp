// Samples through the road: sox-made files loaded by the audio-file manager
// attached to layers, refreshed after a change on disk, previewed, and
// cleared by layer, pad, engine, everything or file, with locks respected and
// default names restored.
#include "AudioFileAllocationMessage.h"
#include "Engine.h"
#include "Sampler.h"
#include "TorvaKitMessageRoad.h"

#include <functional>

namespace {

using namespace TorvaTest;
using MT = MessageType::EMessageType;
using VFoundation::VObjectRef;

// PostAllocation sends one message and drains the port before it returns, so a test can look at
// layers, voices and notices straight after it. Own then gives the notices that are left once the
// routine ones are out.
class SampleMessages : public KitMessageRoadTest
{
protected:
    // An allocation message as the loading job posts it, with the region of
    // the file to play.
    void PostAllocation(uint32_t type, std::initializer_list<int32_t> indices, const VObjectRef<AudioFile>& file,
                        AudioFileMarkers region = {}, AudioFileMarkers second = {}, bool flag = false)
    {
        // The port hands out the message, and the lines below write to it, so a null one must stop
        // here. ASSERT_TRUE leaves just this helper: the calling test records the failure and runs
        // on.
        auto message = m_torva->GetMessagePort()->GetAllocatableMessageTyped<AudioFileAllocationMessage>();
        ASSERT_TRUE(message);
        message->SetMessageType(type);
        message->SetMessageIndicies(indices);
        message->SetAudioFile(file);
        // A region ending at 0 counts as not given and the message keeps the one it has; the layer
        // is then expected to play the whole file. The second region is written either way, even
        // when empty.
        if (region.GetEndSample() != 0) message->GetFileRegion() = region;
        message->GetSecondRegion() = second;
        // The flag travels as the message's single value. The preview test sees it come back as
        // previewStartLoops.
        message->SetMessageValues({VFoundation::VValue(flag)});
        ASSERT_TRUE(m_torva->GetMessagePort()->PostMessageToSynthDerived(message));
        Drain();
    }
    // The notices but the pattern-changed one every allocation ends with,
    // those of the mute and solo recalculation and the sampler's own.
    std::vector<Seen> Own()
    {
        // Removing the four routine kinds keeps the order of the others, so comparing with a list
        // checks the order of the notices as well as their content.
        std::vector<Seen> seen = Seens(Take());
        std::erase_if(seen, [](const Seen& s) {
            return std::get<0>(s) == MT::e_updatePattern || std::get<0>(s) == MT::e_updateEngineMuteSoloState ||
                   std::get<0>(s) == MT::e_samplerAutoTargetChanged ||
                   std::get<0>(s) == MT::e_updateMemoryUsage; // the cache's, as the test loads files
        });
        return seen;
    }
    bool Killed(const VObjectRef<AudioFile>& file)
    {
        const VoiceProbe::Calls& calls = Voices().GetCalls();
        // fileKills goes on counting when the array of killed files is full, so the loop stops at
        // the smaller of the two. False therefore means that the file is not among those recorded.
        for (int i = 0; i < std::min(calls.fileKills, VoiceProbe::Calls::kMaxFileKills); ++i)
            if (calls.killedFiles[i] == file.get()) return true;
        return false;
    }
};

TEST_F(SampleMessages, AttachingRespectsLocksAndNamesAnEmptyPad)
{
    // Engine 1 is current while every message below addresses engine 3. The expected notices carry
    // 1, so an engine number taken from the message would show up as a failure. Take drops what
    // the selection itself posted.
    m_torva->SelectEngine(1);
    Take();
    const auto kick = SoundFile("Kick", 1000);
    const auto snare = SoundFile("Snare", 800);
    const auto longName = SoundFile(std::string(70, 'x'), 500);
    // Each pad gets layers 0 and 1 without a file. Slot 2 has no layer at all, which the "an empty
    // slot" row relies on.
    for (int p : {4, 5, 6, 7, 8})
    {
        AddLayer(3, p, 0);
        AddLayer(3, p, 1);
    }
    PadAt(3, 6).SetLockState(true);
    LayerAt(3, 7, 0)->SetLockState(true);
    // The rows run in order on shared pads: the second needs the first to have named pad 4 "Kick",
    // or it could not show that a later sample leaves the name alone. A null padName stands for
    // the cut name.
    const struct
    {
        const char* name;
        int pad, layer;
        const VObjectRef<AudioFile>* file;
        AudioFileMarkers region;
        int slot;           // where the file lands; -1: nowhere
        const char* padName; // afterwards
        std::vector<Seen> notices;
    } rows[] = {
        {"an empty pad takes the file's name", 4, 0, &kick, {100, 900}, 0, "Kick",
         {{MT::e_updateLayer, 1, 4, 0, -1, 0}, {MT::e_updatePad, 1, 4, -1, -1, 0}}},
        {"a second sample leaves it", 4, 1, &snare, {}, 1, "Kick", {{MT::e_updateLayer, 1, 4, 1, -1, 0}}},
        {"layer -1 is layer 0, answered as -1", 5, -1, &snare, {}, 0, "Snare",
         {{MT::e_updateLayer, 1, 5, -1, -1, 0}, {MT::e_updatePad, 1, 5, -1, -1, 0}}},
        {"a locked pad", 6, 0, &kick, {}, -1, "Pad 7", {}},
        {"a locked layer", 7, 0, &kick, {}, -1, "Pad 8", {}},
        {"an empty slot", 7, 2, &kick, {}, -1, "Pad 8", {}},
        {"a name cut to 63", 8, 1, &longName, {}, 1, nullptr,
         {{MT::e_updateLayer, 1, 8, 1, -1, 0}, {MT::e_updatePad, 1, 8, -1, -1, 0}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        PostAllocation(MT::e_allocateSample, {3, row.pad, row.layer}, *row.file, row.region);
        EXPECT_EQ(Own(), row.notices) << "the notices name the current engine";
        for (int l = 0; l < 2; ++l)
        {
            // Only slots 0 and 1 are looked at, as these are the layers made above; slot 2 would
            // give nothing to dereference.
            const Layer& layer = *LayerAt(3, row.pad, l);
            if (l != row.slot)
            {
                // On pad 4 the second row finds layer 0 already filled by the first, so "not the
                // target" does not mean empty there. Pads 6, 7 and 8 have no such earlier row, so
                // a slot that was not hit must have no waveform.
                if (row.pad != 4 && row.pad != 5)
                {
                    EXPECT_FALSE(layer.IsWaveformValid()) << l;
                }
                continue;
            }
            EXPECT_EQ(layer.GetAudioFilePtr(), row.file->get());
            // The first row's region 100 to 900 must arrive in both the start/end and the loop
            // markers. With no region, both must span the whole file.
            const AudioFileMarkers expected = row.region.GetEndSample() ? row.region : AudioFileMarkers(row.file->get());
            EXPECT_EQ(layer.GetStartEndMarkers(), expected);
            EXPECT_EQ(layer.GetLoopMarkers(), expected);
        }
        const std::string cut(63, 'x');
        EXPECT_EQ(PadAt(3, row.pad).GetName(), row.padName ? row.padName : cut.c_str());
    }
}

TEST_F(SampleMessages, AReplacedFileRefreshesEveryLayerThatPlaysItAndThePreviewStarts)
{
    const auto loop = SoundFile("Loop", 1000);
    const auto other = SoundFile("Other", 1000);
    Layer& first = AddLayer(0, 1, 0, loop);
    Layer& second = AddLayer(2, 3, 4, loop);
    Layer& third = AddLayer(0, 1, 1, other);
    // An end of 5000 lies beyond these files of 1000 frames, so a refreshed layer gives itself
    // away: its end drops to 1000 while its start stays at 10.
    for (Layer* layer : {&first, &second, &third}) layer->GetStartEndMarkers().Initialize(10, 5000);
    // No indices are sent; the file alone decides which layers are refreshed. Both layers with the
    // loop answer, engine 0 before engine 2, though neither was named.
    PostAllocation(MT::e_audioReplaced, {}, loop);
    EXPECT_EQ(Own(), (std::vector<Seen>{{MT::e_updateLayer, 0, 1, 0, -1, -1}, {MT::e_updateLayer, 2, 3, 4, -1, -1}}));
    EXPECT_EQ(first.GetStartEndMarkers(), AudioFileMarkers(10, 1000)) << "clipped to the file";
    EXPECT_EQ(second.GetStartEndMarkers(), AudioFileMarkers(10, 1000));
    EXPECT_EQ(third.GetStartEndMarkers(), AudioFileMarkers(10, 5000)) << "another file's layer stays";
    EXPECT_TRUE(Killed(loop));
    EXPECT_FALSE(Killed(other));

    // The four region numbers all differ, so swapped regions or swapped ends would be noticed.
    PostAllocation(MT::e_previewVoice, {}, other, {20, 600}, {40, 300}, true);
    const VoiceProbe::Calls& calls = Voices().GetCalls();
    EXPECT_EQ(calls.previewStarts, 1);
    EXPECT_EQ(calls.previewFile, other.get());
    EXPECT_EQ(calls.previewRegion[0], 20u);
    EXPECT_EQ(calls.previewRegion[1], 600u);
    EXPECT_EQ(calls.previewSecondRegion[0], 40u);
    EXPECT_EQ(calls.previewSecondRegion[1], 300u);
    EXPECT_TRUE(calls.previewStartLoops);
}

class Clearing : public SampleMessages
{
protected:
    void SetUp() override
    {
        SampleMessages::SetUp();
        // The files are kept as members so that the tests can name them in messages after the
        // set-up.
        kick = SoundFile("Kick", 1000);
        hat = SoundFile("Hat", 1000);
        // Engines 0 and 1 alike: pad 4 named after its one sample, pad 5 two
        // samples, pad 6 locked, pad 7 with a locked layer.
        for (int e : {0, 1})
        {
            AddLayer(e, 4, 0, kick);
            // The pad's name has to equal the file's, since that match is what makes clearing
            // bring back the default name.
            PadAt(e, 4).SetName(VFoundation::VFixedString<64>("Kick"));
            AddLayer(e, 5, 0, hat);
            AddLayer(e, 5, 1, kick);
            AddLayer(e, 6, 0, hat);
            PadAt(e, 6).SetLockState(true);
            AddLayer(e, 7, 0, hat).SetLockState(true);
            AddLayer(e, 7, 1, hat);
        }
    }
    // False covers both a slot without a layer and a layer without a waveform; the null check
    // comes first because the second call needs a layer.
    bool Holds(int e, int p, int l) { return LayerAt(e, p, l) && LayerAt(e, p, l)->IsWaveformValid(); }
    VObjectRef<AudioFile> kick, hat;
};

TEST_F(Clearing, OneLayerAtATime)
{
    // The order of the rows matters. Pad 5 loses layer 1 while layer 0 still plays, then layer 0,
    // and the last row returns to layer 1 to find nothing left to clear.
    const struct
    {
        const char* name;
        uint32_t type;
        int pad, layer;
        bool cleared;
        std::vector<Seen> notices;
    } rows[] = {
        {"the pad named after the sample gets its default name", MT::e_deallocateSample, 4, 0, true,
         {{MT::e_updatePad, 0, 4, 0, -1, -1}}},
        {"a pad of two samples", MT::e_deallocateSample, 5, 1, true, {{MT::e_updateLayer, 0, 5, 1, -1, -1}}},
        {"clear answers for the layer and the pad", MT::e_clearLayer, 5, 0, true,
         {{MT::e_updateLayer, 0, 5, 0, -1, -1}, {MT::e_updateLayer, 0, 5, 0, -1, -1}, {MT::e_updatePad, 0, 5, -1, -1, -1}}},
        {"a locked pad", MT::e_deallocateSample, 6, 0, false, {}},
        {"a locked layer", MT::e_deallocateSample, 7, 0, false, {}},
        {"a layer without a sample (cleared above)", MT::e_deallocateSample, 5, 1, false, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The count runs on over all rows, so each row compares against its own starting value.
        const int kills = Voices().GetCalls().fileKills;
        Send(row.type, {0, row.pad, row.layer});
        Drain();
        EXPECT_EQ(Own(), row.notices);
        // Of the rows that clear nothing, the two locked ones address layer 0 and must still hold
        // their sample. The last addresses layer 1, which the second row emptied, so it must hold
        // none.
        EXPECT_EQ(Holds(0, row.pad, row.layer), !row.cleared && row.layer == 0);
        EXPECT_EQ(Voices().GetCalls().fileKills - kills, row.cleared ? 1 : 0);
    }
    EXPECT_TRUE(PadAt(0, 4).IsNameDefault());
    // Default names count from 1, so pad index 4 is "Pad 5".
    EXPECT_EQ(PadAt(0, 4).GetName(), "Pad 5");
    EXPECT_TRUE(Holds(1, 4, 0)) << "engine 1 is not touched";
}

TEST_F(Clearing, PadsEnginesEverythingAndOneFile)
{
    // The steps share one state and depend on their order: what the pad and file steps remove is
    // missing from the counts of the engine step.
    Sampler& sampler = *m_torva->GetSampler();
    // A pad: locked ones stay; the sampler's target on that pad number goes to layer 0.
    sampler.SetAutoSamplerTarget({2, 6, 3});
    // The target is on engine 2 and the message names engine 0, yet the target's layer goes from 3
    // to 0: the pad number 6 is enough.
    Send(MT::e_deallocatePadSamples, {0, 6});
    Drain();
    EXPECT_TRUE(Own().empty());
    EXPECT_TRUE(Holds(0, 6, 0));
    EXPECT_EQ(sampler.GetAutoSamplerTarget().layer, 0u) << "the check runs for a locked pad too";
    sampler.SetAutoSamplerTarget({2, 7, 3});
    Send(MT::e_deallocatePadSamples, {0, 5});
    Drain();
    // Two layers were cleared, but the pad answers once, with layer -1.
    EXPECT_EQ(Own(), (std::vector<Seen>{{MT::e_updatePad, 0, 5, -1, -1, -1}}));
    EXPECT_FALSE(Holds(0, 5, 0));
    EXPECT_FALSE(Holds(0, 5, 1));
    EXPECT_EQ(sampler.GetAutoSamplerTarget().layer, 3u) << "another pad's target stays";

    // One file, wherever it plays, and only that one; the file goes back.
    Send(MT::e_deallocateSpecifiedSample, {}, kick.get());
    Drain();
    const std::vector<Seen> byFile = Own();
    // Engine 0's pad 5 was emptied above, so the kick is left in three places. The two pads named
    // after it answer with a pad notice; engine 1's pad 5 keeps its hat and answers for the layer
    // only.
    EXPECT_EQ(byFile, (std::vector<Seen>{{MT::e_updatePad, 0, 4, 0, -1, -1}, {MT::e_updatePad, 1, 4, 0, -1, -1},
                                         {MT::e_updateLayer, 1, 5, 1, -1, -1}}));
    EXPECT_FALSE(Holds(1, 5, 1));
    EXPECT_TRUE(Holds(1, 5, 0)) << "the hat stays";

    // An engine: every unlocked pad, each answered; the locked pad's voices are left alone.
    const int kills = Voices().GetCalls().fileKills;
    Send(MT::e_deallocateEngineSamples, {1});
    Drain();
    const std::vector<Seen> engine = Own();
    // Every pad but locked pad 6 answers, those without samples included.
    EXPECT_EQ(engine.size(), 63u);
    EXPECT_EQ(std::count(engine.begin(), engine.end(), Seen{MT::e_updatePad, 1, 6, -1, -1, -1}), 0);
    EXPECT_FALSE(Holds(1, 5, 0));
    EXPECT_TRUE(Holds(1, 6, 0));
    // The same kind of locked layer refused e_deallocateSample in the test above; here only the
    // pad's lock counts.
    EXPECT_FALSE(Holds(1, 7, 0)) << "a pad clearing passes over a locked layer's lock";
    // The file step already took the kicks from pads 4 and 5, and pad 6 is locked, which leaves
    // layer 0 of pad 5 and layers 0 and 1 of pad 7.
    EXPECT_EQ(Voices().GetCalls().fileKills - kills, 3) << "pad 5's hat and pad 7's two layers";

    // Everything: one notice with the message's indices.
    Send(MT::e_deallocateAllSamples, {0, 2});
    Drain();
    // Pad 2 never held a sample; its number is there only because the message carried it.
    EXPECT_EQ(Own(), (std::vector<Seen>{{MT::e_updatePad, 0, 2, -1, -1, -1}}));
    EXPECT_TRUE(Holds(0, 6, 0));
    EXPECT_FALSE(Holds(0, 7, 1));
    EXPECT_TRUE(PadAt(0, 4).IsNameDefault());
}

} // namespace
