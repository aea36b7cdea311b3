#pragma once
// A layer waiting for a sample that a restore could not find: the path as
// stored, the layer (held), its two regions and its place. Open while it
// holds the layer. Loader and editor threads.

#include "AudioFileMarkers.h"
#include "SString.h"
#include "VObject.h"

#include <cstdint>

class Layer;

class AudioFileLoadRequest
{
public:
    AudioFileLoadRequest(const VFoundation::SString& path, VFoundation::VObjectRef<Layer> layer,
                         const AudioFileMarkers& sampleRegion, const AudioFileMarkers& loopRegion, bool copyLayer);
    AudioFileLoadRequest(const AudioFileLoadRequest& other);
    virtual AudioFileLoadRequest& operator=(const AudioFileLoadRequest& other);
    virtual ~AudioFileLoadRequest();

    const VFoundation::SString& GetPath() const { return m_path; }
    Layer* GetLayer() const { return m_layer.get(); }
    const AudioFileMarkers& GetSampleRegion() const { return m_sampleRegion; }
    const AudioFileMarkers& GetLoopRegion() const { return m_loopRegion; }
    uint32_t GetEngineIndex() const { return m_engineIndex; }
    uint32_t GetPadIndex() const { return m_padIndex; }
    uint32_t GetLayerIndex() const { return m_layerIndex; }
    bool GetCopyLayer() const { return m_copyLayer; }
    bool IsOpen() const { return static_cast<bool>(m_layer); }
    void Close();

    // By path, byte for byte.
    virtual bool operator==(const AudioFileLoadRequest& other) const
    {
        return m_path.StdString() == other.m_path.StdString();
    }
    virtual bool operator<(const AudioFileLoadRequest& other) const
    {
        return m_path.StdString() < other.m_path.StdString();
    }

private:
    VFoundation::SString m_path;
    VFoundation::VObjectRef<Layer> m_layer;
    AudioFileMarkers m_sampleRegion;
    AudioFileMarkers m_loopRegion;
    uint32_t m_engineIndex = 0;
    uint32_t m_padIndex = 0;
    uint32_t m_layerIndex = 0;
    bool m_copyLayer = false;
};
