#pragma once
// The waveform of the layer page: the waveform display bound to one layer of
// the current pad. It keeps the display's markers on the layer's, turns
// marker drags into layer messages with one undo entry per press, previews
// the layer's region on a right click in the waveform and names the markers
// in its tooltips. It keeps no copy of the model: every call reads the live
// layer through the delegate. Editor thread only.

#include "ICtrlToolTipProvider.h"
#include "IRedoProvider.h"
#include "IWaveDisplayListener.h"
#include "WaveDisplay.h"

#include <memory>

class Layer;

class LayerWaveDisplay : public WaveDisplay,
                         public IWaveDisplayListener,
                         public IRedoProvider,
                         public VCtrl::ICtrlToolTipProvider
{
public:
    V_DECLARE_CLASS(LayerWaveDisplay)

    static constexpr const char kAmpEnvVisibleKey[] = "AmpEnvVisible";
    static constexpr const char kFreeEnvVisibleKey[] = "FreeEnvVisible";
    static constexpr const char kLockDecayKey[] = "LockDecay";
    static constexpr const char kLockReleaseKey[] = "LockRelease";
    // Layer 8: the overlay of a disabled display.
    static constexpr int kLayerCount = 9;

    explicit LayerWaveDisplay(VFoundation::VClass* cls = nullptr);
    ~LayerWaveDisplay() override;

    // Which layer (0 .. 7) of the current pad; nothing is redrawn.
    virtual void SetLayer(unsigned int layer) { m_layerIndex = layer; }
    unsigned int GetLayerIndex() const { return m_layerIndex; }
    // The current pad's layer at the index; empty without a delegate or pad.
    VFoundation::VObjectRef<Layer> GetLayer() const;
    void UpdateDisplayOptions();
    void LayerEnvelopeChanged(int);

    // Copies the layer's markers (outside sampling mode; the loop ones only
    // in Looping mode); while a drag holds the mouse only the marker image
    // goes.
    void UpdateDisplay(bool recomputeLanes) override;
    void SetPlaybackPosition(double frame) override { WaveDisplay::SetPlaybackPosition(frame); }
    // Without a file, a buffer or a positive rate: false and 0, as the base.
    bool GetDurationAndStartPosition(double& start, double& duration) const override;

    void Draw(VCtrl::GraphicsContext& context) override;
    void DrawLayer(VCtrl::GraphicsContext& context, int layer) override;
    LayerStateInfo GetLayerStateInfo() const override;

    // --- IWaveDisplayListener: the base reports its marker drags here.
    bool OnDraggableElementChanged(WaveDisplay::EDraggableElements element, unsigned int frame) override;
    void OnZoneMouseButtonRightDown(const VCtrl::TPoint<int>& point, WaveDisplay::EZone zone, unsigned int frame,
                                    int modifiers) override;

    // The slicer's editor calls these five explicitly: their behaviour stays
    // in them.
    bool OnMouseLButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseLButtonUp(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseMove(const VCtrl::TPoint<int>& point, int modifiers) override;
    bool OnMouseExited() override;
    bool OnMouseRButtonDown(const VCtrl::TPoint<int>& point, int modifiers) override;
    void GetToolTipText(const VCtrl::CToolTipProviderRequest& request, VFoundation::VString& text,
                        VCtrl::TRect<int>& rect) override;

    // --- IRedoProvider: layer parameters and the four marker types.
    VFoundation::VObjectRef<UndoObject> GetRedoObject(const UndoObject& entry) override;

    // --- The envelope overlay (LayerWaveDisplayEnvelope.cpp).
    // Layer parameter index of an envelope's attack; its eight parameters
    // follow in the block's order.
    static constexpr int kAmpEnvelopeBase = 14;
    static constexpr int kFreeEnvelopeBase = 22;
    static constexpr int kEnvelopeBlockSize = 8;
    // The block of one envelope: attack, decay seconds, sustain, hold,
    // release seconds, the three curves. In the length-bound mode attack,
    // hold and release are parts of the region and the curves exponents;
    // eight zeros without a layer (or, length-bound, without a file).
    void GetEnvelopeParameters(float* out, bool amp) const;
    // The end times (seconds) of the shown envelopes (0 for a hidden one)
    // and the larger; all 0 without a delegate, a file or a shown envelope.
    void GetEnvelopeDurations(float& amp, float& free, double& longest) const;
    // The layer's start marker in seconds; 0 without a file, buffer or layer.
    double GetStartMarkerTime() const;
    // The waveform area's upper half (amplitude) and lower half (free) when
    // both are shown, the whole area for one, empty for a hidden one.
    VCtrl::TRect<int> GetEnvelopeRect(bool amp) const;
    // The outline's corners: six, or five in the length-bound mode (the
    // float is unused).
    void GetEnvelopeXYPositions(const float* block, int* x, int* y, const VCtrl::TRect<int>& rect, float) const;
    // The eight 10 x 10 handles from the corners; the length-bound mode
    // leaves 1, 2 and 6 as the caller gave them.
    void DetermineEnvelopeHandles(const float* block, const int* x, const int* y, VCtrl::TRect<int>* handles,
                                  const VCtrl::TRect<int>& rect, float) const;
    // Which of the eight handles are drawn and editable.
    void CanEnvelopeCurvesBeSeenAndEdited(const VCtrl::TRect<int>* handles, bool* shown) const;
    // The handles of one envelope in its rectangle (and which are shown).
    void GetEnvelopeHandles(bool amp, VCtrl::TRect<int>* handles, bool* shown) const;
    // Layer 6: the shown envelopes, amplitude first.
    void DrawEnvelope(VCtrl::GraphicsContext& context);
    void DrawAnEnvelope(VFoundation::VObjectRef<Layer>& layer, bool amp, VCtrl::TRect<int> rect,
                        VCtrl::GraphicsContext& context);
    void DrawAnEnvelopeLengthBound(VFoundation::VObjectRef<Layer>& layer, bool amp, VCtrl::TRect<int> rect,
                                   VCtrl::GraphicsContext& context);
    // The envelope (0 amplitude, 1 free) and handle under a point, -1 and
    // -1 for none; the amplitude envelope is tried first.
    virtual bool GetEnvelopeHandlesForMousePosition(const VCtrl::TPoint<int>& point, int& envelope, int& handle);
    // The handle of one envelope's eight under the point.
    bool DetermineEnvelopePointUnderMouse(int& handle, const VCtrl::TPoint<int>& point,
                                          const VCtrl::TRect<int>* handles) const;
    // The snapshot undo entry of a handle drag, by the edit scope.
    void DoSetupUndo(int modifiers, int handle, bool amp);
    // One drag step of the hovered handle; false only without a layer.
    bool HandleEnvelopeDrag(const VCtrl::TPoint<int>& point, int modifiers);
    // The dragged envelope's sustain from the point's height.
    void SendSustainChangeMessage(const VCtrl::TPoint<int>& point, const VCtrl::TRect<int>& rect);
    // "Amp Envelope Attack: 0.10 sec" and so on; empty without a hovered
    // handle, pad or layer.
    VFoundation::VString GetEnvelopeReadout() const;
    bool IsEnvelopeDragging() const { return m_envelopeDragging; }
    int GetHoveredEnvelope() const { return m_hoveredEnvelope; }
    double GetFrozenTimelineLength() const { return m_frozenTimelineLength; }

    // The envelope overlay's state.
    bool IsAmpEnvelopeShown() const { return m_ampEnvShown; }
    bool IsFreeEnvelopeShown() const { return m_freeEnvShown; }
    bool IsDecayLocked() const { return m_decayLocked; }
    bool IsHoldLocked() const { return m_holdLocked; }
    int GetHoveredHandle() const { return m_hoveredHandle; }

    // The message type and undo text of a marker; start for anything else.
    static uint32_t MessageTypeOf(WaveDisplay::EDraggableElements element);
    static const char* UndoDescriptionOf(WaveDisplay::EDraggableElements element);

protected:
    // The frame the layer at those indices holds for the marker (the end
    // ones exclusive); the display's own without that layer.
    unsigned int StoredFrameOf(WaveDisplay::EDraggableElements element, int engine, int pad, int layerIndex) const;
    // The undo entry of a marker press: one marker, or both of an option pair.
    void RecordMarkerUndo(WaveDisplay::EDraggableElements element, bool withPartner);
    // Layer 7: the crossfade curves and the loop points' modulation bars.
    void DrawLoopGraphics(VCtrl::GraphicsContext& context);
    float LoopPointValue(Layer& layer, int parameter) const;
    VFoundation::VObjectRef<UndoObject> MakeMarkerEntry(uint32_t type, int engine, int pad, int layer,
                                                        bool withPartner);
    // The decay or hold handle's lock menu; false when the hovered handle
    // has none.
    bool OpenLockMenu(const VCtrl::TPoint<int>& point);
    void ToggleLock(bool decay);
    // While modal: the strips the markers left and reached, or all of it
    // when a marker was shown or hidden.
    void InvalidateMovedMarkers(const uint32_t* before, const bool* shownBefore);
    bool AnEnvelopeIsShown() const { return m_ampEnvShown || m_freeEnvShown; }
    // The overlay's hit tests and drags need these and the point in the
    // waveform area.
    bool CanEditEnvelopesAt(const VCtrl::TPoint<int>& point) const;
    // Hover: stores a changed handle, drops the envelope image and redraws
    // the waveform area.
    void SetHover(int envelope, int handle);
    void DropEnvelopeImage();
    // Sends one envelope parameter's base value.
    void SendEnvelopeValue(int parameter, float value);

    unsigned int m_layerIndex = 0;
    VCtrl::SColour m_disabledOverlay;
    bool m_ampEnvShown = true;
    bool m_freeEnvShown = true;
    int m_hoveredEnvelope = -1;
    int m_hoveredHandle = -1;
    bool m_envelopeDragging = false;
    bool m_decayLocked = false;
    bool m_holdLocked = false;
    double m_frozenTimelineLength = -1.0;
    // What the lock menu's actions hold: empty once the display is gone,
    // since the shared menu may outlive it.
    std::shared_ptr<LayerWaveDisplay*> m_self;
};
