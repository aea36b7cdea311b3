#pragma once
// The message road over the real kit: layers holding sound files that sox
// wrote and the instance's audio-file manager loaded, selections set as the
// editor sets them, and the notices read back as (type, indices, value 0).

#include "AudioFileManager.h"
#include "Layer.h"
#include "LayerTestSupport.h"
#include "Pad.h"
#include "TorvaMessageRoad.h"
#include "VoiceManager.h"

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace TorvaTest {

// One notice: its type, its first four indices and value 0.
using Seen = std::tuple<uint32_t, int, int, int, int, double>;

class KitMessageRoadTest : public MessageRoadTest
{
protected:
    void SetUp() override
    {
        MessageRoadTest::SetUp();
        VAudio::InitializeLibrary();
    }

    // A sine of that many frames, written by sox once per test and loaded
    // through the instance's audio-file manager.
    VFoundation::VObjectRef<AudioFile> SoundFile(const std::string& name, int frames)
    {
        auto& file = m_files[name];
        if (file) return file;
        const std::string path = LayerTest::MakeSine(name + ".wav", std::to_string(frames) + "s");
        std::string error;
        file = m_torva->GetAudioFileManager()->LoadSample(VFoundation::SString(path.c_str()), true, false, error);
        EXPECT_TRUE(file) << error;
        return file;
    }
    // A new layer in the slot, with the file when one is given.
    Layer& AddLayer(int engine, int pad, int slot, const VFoundation::VObjectRef<AudioFile>& file = {})
    {
        Pad& owner = PadAt(engine, pad);
        auto layer = VFoundation::MakeRef<Layer>(static_cast<unsigned>(engine), static_cast<unsigned>(pad),
                                                 static_cast<unsigned>(slot), m_torva, m_torva->GetSongInfo());
        if (file) layer->SetAudioFile(file, true);
        VFoundation::VObjectRef<Layer> old;
        owner.SwapLayer(static_cast<unsigned>(slot), layer, old);
        return *owner.GetLayerPtr(static_cast<unsigned>(slot));
    }
    Pad& PadAt(int engine, int pad) { return *m_torva->GetPadPtr(engine, pad); }
    Layer* LayerAt(int engine, int pad, int slot) { return m_torva->GetLayerPtr(engine, pad, slot); }
    // The pads whose bits are set, the anchor first of them unless given.
    void SelectPads(int engine, uint64_t pads, int anchor)
    {
        m_torva->SetPadSelections(engine, SelectionPair{anchor, pads});
        Take();
    }
    void SelectLayers(int engine, int pad, uint64_t layers, int anchor)
    {
        m_torva->SetLayerSelections(engine, pad, SelectionPair{anchor, layers});
        Take();
    }
    VoiceProbe& Voices() { return m_probe; }

    static std::vector<Seen> Seens(const RoadRecorder& taken)
    {
        std::vector<Seen> seen;
        for (int i = 0; i < taken.notices.Count(); ++i)
        {
            const SeenMessage& m = taken.notices.At(i);
            seen.emplace_back(m.type, m.index[0], m.index[1], m.index[2], m.index[3], m.value[0]);
        }
        return seen;
    }
    static bool HandedBack(const RoadRecorder& taken, const VFoundation::VObject* object)
    {
        return std::find(taken.handedBack.begin(), taken.handedBack.end(), object) != taken.handedBack.end();
    }

    std::map<std::string, VFoundation::VObjectRef<AudioFile>> m_files;
};

} // namespace TorvaTest
