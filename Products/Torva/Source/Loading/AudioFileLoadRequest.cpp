/*
 * Copies the layer's engine, pad and layer indices at construction, so a request can still be
 * matched by its place after Close has dropped the layer.
 */
#include "AudioFileLoadRequest.h"

#include "Layer.h"

AudioFileLoadRequest::AudioFileLoadRequest(const VFoundation::SString& path, VFoundation::VObjectRef<Layer> layer,
                                           const AudioFileMarkers& sampleRegion, const AudioFileMarkers& loopRegion,
                                           bool copyLayer)
    : m_path(path)
    , m_layer(std::move(layer))
    , m_sampleRegion(sampleRegion)
    , m_loopRegion(loopRegion)
    , m_copyLayer(copyLayer)
{
    // Without a layer the three indices stay 0 and the request counts as closed from the start.
    if (!m_layer) return;
    m_engineIndex = m_layer->GetEngineIndex();
    m_padIndex = m_layer->GetPadIndex();
    m_layerIndex = m_layer->GetLayerIndex();
}

AudioFileLoadRequest::AudioFileLoadRequest(const AudioFileLoadRequest& other) = default;
AudioFileLoadRequest& AudioFileLoadRequest::operator=(const AudioFileLoadRequest& other) = default;
AudioFileLoadRequest::~AudioFileLoadRequest() = default;

void AudioFileLoadRequest::Close()
{
    m_layer = {};
}
