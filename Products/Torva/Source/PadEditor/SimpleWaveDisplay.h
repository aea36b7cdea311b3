#pragma once
// A plain, non-interactive waveform of a whole file: one lane per channel,
// stacked, with no markers. The waveform zoom bar shows one behind its
// handle. Made in code, never from a skin. Editor thread.

#include "AudioFile.h"
#include "CtrlLayoutBox.h"
#include "IWaveDisplayChannelDelegate.h"

class SimpleWaveDisplay : public VCtrl::CtrlLayoutBox, public IWaveDisplayChannelDelegate
{
public:
    V_DECLARE_CLASS(SimpleWaveDisplay)

    // Cache id of lane i: the display's own id followed by this.
    static constexpr const char kLaneCacheFormat[] = "c%d";

    // Disabled (drawn in full, not dimmed), lanes stacked with no gap and a
    // pixel either side.
    explicit SimpleWaveDisplay(VFoundation::VClass* cls = nullptr);
    ~SimpleWaveDisplay() override;

    // A new file replaces every lane (one per channel of its buffer, none
    // without a buffer); the same file again changes nothing.
    void SetAudioFile(const VFoundation::VObjectRef<AudioFile>& file);
    const VFoundation::VObjectRef<AudioFile>& GetAudioFile() const { return m_audioFile; }

    // Every lane recomputes at its next draw.
    virtual void UpdateDisplay();
    // The whole file over the display's width less one pixel either side;
    // 0 while there is nothing to show.
    double ConvertXToTime(int x) const override;
    int ConvertTimeToX(double seconds) const override;
    // No markers to shade.
    bool GetStartAndEndPositions(int& start, int& end, int& loopStart, int& loopEnd, bool& loopShown) override;
    // Start 0 and the file's length in seconds; false without a buffer.
    virtual bool GetDurationAndStartPosition(double& start, double& duration) const;

    // The lanes only: no panel fill or border of its own.
    void Draw(VCtrl::GraphicsContext& context) override;

private:
    // The range and the width the conversions divide by; false while either
    // is empty.
    bool GetConversionRange(double& start, double& duration, int& span) const;

    VFoundation::VObjectRef<AudioFile> m_audioFile;
};
