#pragma once
// One audio channel of a file drawn as a filled band between the lowest and
// the highest sample of each pixel column. The lane asks its display which
// time each column stands for and where the markers are; it computes its
// columns once and keeps them until its size, file, mode or the view
// changes (the recompute happens at the next draw), and draws only the
// columns of the update rectangle. It takes no part in mouse handling.
// Editor thread; the buffer is read while the points are computed.

#include "AudioFile.h"
#include "Ctrl.h"
#include "GraphicsRect.h"
#include "IWaveDisplayChannelDelegate.h"

#include <vector>

namespace VAudio {
class VAudioBuffer;
}

class WaveDisplayChannel : public VCtrl::Ctrl
{
public:
    V_DECLARE_CLASS(WaveDisplayChannel)

    // Samples read per column past the exact range: at most steps + 1.
    static constexpr int kStepLimit = 20;
    // A full-scale sample stops this many pixels from the lane's edge.
    static constexpr int kEdgeMargin = 3;

    // delegate: not owned, outlives the lane; null when made by class name
    // (such a lane computes and draws nothing). Constructed disabled, so the
    // display keeps the mouse.
    explicit WaveDisplayChannel(IWaveDisplayChannelDelegate* delegate = nullptr, VFoundation::VClass* cls = nullptr);
    ~WaveDisplayChannel() override;

    // Holds the file and shows its channel; the points are recomputed at the
    // next draw.
    virtual void SetAudioFile(AudioFile* file, unsigned int channel);
    // After every change of the visible range.
    virtual void UpdateDisplay();
    // One mirrored sample per column, drawn at normal resolution.
    virtual void SetSamplingMode(bool sampling);
    // The plain overview leaves the centre line out; the editor's lanes
    // always draw it.
    void SetHideCenterLine(bool hide);
    bool IsCenterLineHidden() const { return m_hideCenterLine; }

    using Ctrl::SetRect;
    // Empties the points (their storage stays) for the next draw to
    // recompute at the new size.
    void SetRect(int x, int y, int width, int height) override;

    // Layer 0 only.
    void Draw(VCtrl::GraphicsContext& context) override;
    void DrawLayer(VCtrl::GraphicsContext& context, int layer) override;
    // One layer over the lane keyed by its cache key, size and the file's
    // path; none without a key or a file.
    LayerStateInfo GetLayerStateInfo() const override;
    bool WantsRetinaGraphics() const override { return !m_samplingMode && m_highResolution; }

    bool OnMouseLButtonDown(const VCtrl::TPoint<int>&, int) override { return false; }
    bool OnMouseLButtonUp(const VCtrl::TPoint<int>&, int) override { return false; }
    bool OnMouseMove(const VCtrl::TPoint<int>&, int) override { return false; }
    bool OnMouseLButtonDblClick(const VCtrl::TPoint<int>&, int) override { return false; }
    bool OnMouseWheel(const VCtrl::TPoint<int>&, float, int) override { return false; }

    // Both point vectors become point-count zero points (storage reused).
    void AllocateSamplePoints();
    // Column i (1 .. point count) spans the delegate's times of columns
    // i - 1 and i; positive samples lie above the centre.
    void ComputeDataPositions();
    // The extremes of count frames from first: exact below steps frames,
    // otherwise steps + 1 evenly spaced reads (short peaks between them do
    // not show). Frames outside the buffer read 0; the outputs stay as
    // they were without a buffer or with no steps.
    static void GetNormalizedSampleMinMaxOverRangeStepped(const VAudio::VAudioBuffer* buffer, int channel, int first,
                                                          int count, double& minimum, double& maximum, int steps);

    IWaveDisplayChannelDelegate* GetDelegate() const { return m_delegate; }
    const VFoundation::VObjectRef<AudioFile>& GetAudioFile() const { return m_audioFile; }
    int GetChannelIndex() const { return m_channelIndex; }
    bool IsInSamplingMode() const { return m_samplingMode; }
    bool NeedsRecompute() const { return m_needsRecompute; }
    int GetPointCount() const { return m_pointCount; }
    const std::vector<VCtrl::GraphicsPoint>& GetMinimumPoints() const { return m_minimumPoints; }
    const std::vector<VCtrl::GraphicsPoint>& GetMaximumPoints() const { return m_maximumPoints; }

private:
    void MarkForRecompute();

    IWaveDisplayChannelDelegate* m_delegate = nullptr;
    VFoundation::VObjectRef<AudioFile> m_audioFile;
    int m_channelIndex = 0;
    bool m_samplingMode = false;
    std::vector<VCtrl::GraphicsPoint> m_minimumPoints;
    std::vector<VCtrl::GraphicsPoint> m_maximumPoints;
    int m_pointCount = 0;
    bool m_needsRecompute = true;
    bool m_hideCenterLine = false;
    bool m_highResolution = true;
    // One column's quadrilateral, reused so a redraw allocates nothing.
    std::vector<VCtrl::GraphicsPoint> m_quad;
};
