#pragma once
// Shared fixtures of the kit-model tests: layers with audio held in memory,
// stored trees and their XML text.

#include "AudioFile.h"
#include "Engine.h"
#include "Layer.h"
#include "Pad.h"
#include "SerializationNode.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace KitTest {

// A mono file of silence that exists only in memory.
inline VFoundation::VObjectRef<AudioFile> MemoryAudioFile(unsigned frames = 1000, float rate = 44100.0f,
                                                          const char* path = "/memory/Test Sample.wav")
{
    auto sound = VFoundation::MakeRef<VAudio::VSound>();
    sound->Init(VAudio::VAudioBuffer::kAudioFormatFloat, 32, frames, 1, rate);
    auto file = AudioFile::NewTyped();
    file->SetSource(VFoundation::SString(path), std::move(sound));
    return file;
}

// A layer in the slot, holding audio when valid.
inline Layer& AddLayer(Pad& pad, unsigned slot, bool valid = true)
{
    auto layer = VFoundation::MakeRef<Layer>(pad.GetEngineIndex(), pad.GetPadIndex(), slot, nullptr, nullptr);
    if (valid) layer->SetAudioFile(MemoryAudioFile(), true);
    VFoundation::VObjectRef<Layer> old;
    pad.SwapLayer(slot, layer, old);
    return *pad.GetLayerPtr(slot);
}

// The object stored as the one child of a root, with defaults removed.
template <class T>
std::unique_ptr<VFoundation::SerializationNode> Store(T& object, const char* instance)
{
    auto root = std::make_unique<VFoundation::SerializationNode>("root", "", 1);
    root->AddChildNode(VFoundation::SString(instance), object);
    root->RemoveDefaultAttributes(true);
    return root;
}

// The XML text of a tree, through a real file.
inline std::string XmlText(VFoundation::SerializationNode& root, const std::string& path)
{
    EXPECT_TRUE(VFoundation::VXMLFile::Save(VFoundation::SString(path), root));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline VFoundation::SerializationNode* Child(VFoundation::SerializationNode& root, const char* instance)
{
    return root.GetChildWithInstanceName(VFoundation::SString(instance));
}

} // namespace KitTest
