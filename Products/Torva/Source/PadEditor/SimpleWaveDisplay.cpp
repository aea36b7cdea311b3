#include "SimpleWaveDisplay.h"

#include "CtrlStyle.h"
#include "VAudioBuffer.h"
#include "WaveDisplayChannel.h"

#include <cmath>
#include <limits>
#include <vector>

using VFoundation::SString;
using VFoundation::VObjectRef;

V_IMPLEMENT_CLASS(SimpleWaveDisplay, VCtrl::CtrlLayoutBox)

SimpleWaveDisplay::SimpleWaveDisplay(VFoundation::VClass* cls)
    : CtrlLayoutBox(VObjectRef<VCtrl::CtrlStyle>(), cls ? cls : TheClass())
{
    SetEnabled(false);
    // A disabled control is dimmed by default; this one is only inert.
    SetStyleAttribute(VCtrl::CtrlStyle::enumDisabledDrawMode, static_cast<unsigned char>(0));
    SetSpacing(0, 0, 0, 1, 1, true);
}

SimpleWaveDisplay::~SimpleWaveDisplay()
{
    // The lanes hold this display as their delegate.
    RemoveAllChildren();
}

void SimpleWaveDisplay::SetAudioFile(const VObjectRef<AudioFile>& file)
{
    if (file.get() == m_audioFile.get()) return;
    m_audioFile = file;
    RemoveAllChildren();
    const VObjectRef<VAudio::VAudioBuffer> buffer = m_audioFile ? m_audioFile->GetAudioBuffer() : nullptr;
    if (buffer)
    {
        const unsigned channels = buffer->GetChannelCount();
        const VObjectRef<VCtrl::CtrlStyle> style = GetStyle();
        const std::string uid = GetDrawingCacheUID().StdString();
        // One layout once every lane is in, not one per lane.
        PreventChildRectsBeingUpdated(true);
        for (unsigned i = 0; i < channels; ++i)
        {
            VObjectRef<WaveDisplayChannel> lane = VFoundation::MakeRef<WaveDisplayChannel>(this);
            lane->SetDynamicCtrl(true);
            lane->SetHideCenterLine(true);
            lane->Init(static_cast<int>(i), VCtrl::TRect<int>(0, 0, 10, 10), this);
            lane->SetEnabled(false);
            lane->SetStyle(style);
            lane->SetDrawingCacheUID(SString(uid + SString::WithFormat<16>(kLaneCacheFormat, static_cast<int>(i)).StdString()));
            lane->SetAudioFile(m_audioFile.get(), i);
        }
        PreventChildRectsBeingUpdated(false);
    }
    Invalidate();
}

void SimpleWaveDisplay::UpdateDisplay()
{
    // A lane's update may reach back into the tree: walk a copy.
    const ChildArray* children = GetChildCtrlArray();
    const std::vector<VObjectRef<VCtrl::Ctrl>> list =
        children ? std::vector<VObjectRef<VCtrl::Ctrl>>(children->begin(), children->end())
                 : std::vector<VObjectRef<VCtrl::Ctrl>>();
    for (const VObjectRef<VCtrl::Ctrl>& child : list)
        if (const VObjectRef<WaveDisplayChannel> lane = VFoundation::VObjectRefCast<WaveDisplayChannel>(child))
            lane->UpdateDisplay();
    Invalidate();
}

bool SimpleWaveDisplay::GetDurationAndStartPosition(double& start, double& duration) const
{
    if (!m_audioFile || !m_audioFile->GetAudioBuffer()) return false;
    const double rate = m_audioFile->GetSampleRate();
    start = 0.0;
    duration = rate > 0.0 ? static_cast<double>(m_audioFile->GetNumberOfFrames()) / rate : 0.0;
    return true;
}

bool SimpleWaveDisplay::GetConversionRange(double& start, double& duration, int& span) const
{
    if (!GetDurationAndStartPosition(start, duration)) return false;
    span = Width() - 2;
    // An empty file, or a display too narrow for a column, has no scale:
    // dividing by it would give infinities that no column can hold.
    return duration > 0.0 && span > 0;
}

double SimpleWaveDisplay::ConvertXToTime(int x) const
{
    double start = 0.0;
    double duration = 0.0;
    int span = 0;
    if (!GetConversionRange(start, duration, span)) return 0.0;
    return static_cast<double>(x - 1) * duration / static_cast<double>(span) + start;
}

int SimpleWaveDisplay::ConvertTimeToX(double seconds) const
{
    double start = 0.0;
    double duration = 0.0;
    int span = 0;
    if (!GetConversionRange(start, duration, span)) return 0;
    const double x = static_cast<double>(span) * (seconds - start) / duration + 1.0;
    // A time far outside the file pins to the int range instead of wrapping.
    if (!(x == x)) return 0;
    if (x >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (x <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

bool SimpleWaveDisplay::GetStartAndEndPositions(int&, int&, int&, int&, bool&)
{
    return false;
}

void SimpleWaveDisplay::Draw(VCtrl::GraphicsContext& context)
{
    Ctrl::Draw(context);
}
