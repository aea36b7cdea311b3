/*
 * Turns elapsed milliseconds into eased progress and applies it to a control's rectangle or alpha.
 * Each advance runs in the same order: PreAdvance marks the start, IncrementLinearValue moves the
 * progress, the new value is applied, and PostAdvance reports the frame and then the end.
 * PostAdvance asks the virtual IsFinished, so a subclass decides when its end function runs. A
 * block passes the same milliseconds to its children and keeps a progress of its own over the
 * longest duration.
 */
#include "Animation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace VCtrl {

namespace {
// The tolerance for float comparisons of progress, eased values and alpha.
constexpr float kEpsilon = 0.000001f;
} // namespace

// --- AnimationNotifier ---------------------------------------------------------------

AnimationNotifier& AnimationNotifier::operator=(const AnimationNotifier& other)
{
    m_frameAdvance = other.m_frameAdvance;
    m_end = other.m_end;
    m_started = other.m_started;
    m_ended = other.m_ended;
    return *this;
}

void AnimationNotifier::NotifyStart(Animation const*)
{
    m_started = true;
}

void AnimationNotifier::NotifyEnd(Animation const* animation)
{
    if (!m_ended && m_end) m_end(animation);
    // Set even when there is no end function, so one given after the end does not run.
    m_ended = true;
}

void AnimationNotifier::NotifyFrameAdvance(Animation const* animation, float ms)
{
    if (m_frameAdvance) m_frameAdvance(animation, ms);
}

// --- Animation -------------------------------------------------------------------------

Animation::Animation(float durationMs, Curve curve)
    : m_curve(std::move(curve)), m_duration(durationMs), m_step(1.0f / durationMs)
{
}

// The target keeps its own callbacks and flags: one that has already ended does not call its end
// function again.
Animation& Animation::operator=(const Animation& other)
{
    m_curve = other.m_curve;
    m_duration = other.m_duration;
    m_step = other.m_step;
    m_progress = other.m_progress;
    return *this;
}

void Animation::PreAdvance(float)
{
    // The start is recognised by a progress still at 0, so this repeats after an advance of 0 ms;
    // setting the flag again changes nothing.
    if (std::fabs(m_progress) <= kEpsilon) NotifyStart(this);
}

// With a duration of 200 ms the step is 0.005, and an advance of 50 ms adds 0.25. The clamp keeps
// a late tick from passing 1 and a negative time from going below 0.
float Animation::IncrementLinearValue(float ms)
{
    // A step of 1/0 would give 0 * inf = NaN at an advance of 0 ms, and the
    // animation would never finish: it ends at its first advance instead.
    if (!(m_duration > 0.0f))
        m_progress = 1.0f;
    else
        m_progress = std::max(std::min(m_progress + m_step * ms, 1.0f), 0.0f);
    return GetEaseValue();
}

void Animation::PostAdvance(float ms)
{
    NotifyFrameAdvance(this, ms);
    if (IsFinished()) NotifyEnd(this);
}

void Animation::Advance(float ms)
{
    PreAdvance(ms);
    IncrementLinearValue(ms);
    PostAdvance(ms);
}

float Animation::GetEaseValue() const
{
    return m_curve ? m_curve(m_progress) : m_progress;
}

// The eased value decides, not the progress: with the Logarithmic curve a progress of 0.99 gives
// about 0.904 and is not finished.
bool Animation::IsFinished() const
{
    const float e = GetEaseValue();
    return e >= 1.0f || std::fabs(e - 1.0f) <= kEpsilon;
}

// --- CtrlBoundsAnimation -----------------------------------------------------------

CtrlBoundsAnimation::CtrlBoundsAnimation(Ctrl* control, const TRect<int>& target, float durationMs, Curve curve)
    : Animation(durationMs, std::move(curve)), m_target(target), m_start(control ? control->GetRect() : TRect<int>()),
      m_control(control)
{
}

CtrlBoundsAnimation& CtrlBoundsAnimation::operator=(const CtrlBoundsAnimation& other)
{
    Animation::operator=(other);
    m_target = other.m_target;
    m_start = other.m_start;
    m_control = other.m_control;
    return *this;
}

void CtrlBoundsAnimation::Advance(float ms)
{
    PreAdvance(ms);
    const float v = IncrementLinearValue(ms);
    if (m_control)
    {
        const TRect<int> old = m_control->GetRect();
        // The floor goes towards minus infinity: at v = 0.25 a field going from 10 to 20 becomes
        // 12, while one going from 20 to 10 becomes 17.
        auto field = [v](int start, int target) {
            return start + static_cast<int>(std::trunc(std::floor(v * static_cast<float>(target - start))));
        };
        // An eased value within rounding of 1 counts as finished; its floor
        // would leave the control a pixel short of the target for good.
        const TRect<int> next = Animation::IsFinished()
                                    ? m_target
                                    : TRect<int>(field(m_start.x, m_target.x), field(m_start.y, m_target.y),
                                                 field(m_start.width, m_target.width),
                                                 field(m_start.height, m_target.height));
        m_control->SetRect(next);
        if (Ctrl* parent = m_control->GetParent())
        {
            // Both rectangles are invalidated in the parent, since the area the control has left
            // must be redrawn as well as the one it now covers.
            parent->Invalidate(old, nullptr);
            parent->Invalidate(next, nullptr);
        }
    }
    PostAdvance(ms);
}

bool CtrlBoundsAnimation::IsFinished() const
{
    return Animation::IsFinished() || !m_control || m_control->GetRect() == m_target;
}

// --- CtrlAlphaAnimation -------------------------------------------------------------

CtrlAlphaAnimation::CtrlAlphaAnimation(Ctrl* control, float targetAlpha, float durationMs, Curve curve)
    : Animation(durationMs, std::move(curve)), m_targetAlpha(targetAlpha), m_control(control)
{
}

CtrlAlphaAnimation& CtrlAlphaAnimation::operator=(const CtrlAlphaAnimation& other)
{
    Animation::operator=(other);
    m_startAlpha = other.m_startAlpha;
    m_targetAlpha = other.m_targetAlpha;
    m_control = other.m_control;
    return *this;
}

void CtrlAlphaAnimation::Advance(float ms)
{
    // This must come before PreAdvance, which sets m_started; after it the control's alpha would
    // never be read and the start would stay at 1.
    if (!m_started && m_control) m_startAlpha = m_control->GetAlpha();
    PreAdvance(ms);
    const float v = IncrementLinearValue(ms);
    if (m_control)
    {
        // From alpha 1 to 0.2, v = 0.5 gives 0.6.
        m_control->SetAlpha(m_startAlpha + (m_targetAlpha - m_startAlpha) * v);
        m_control->Invalidate();
    }
    PostAdvance(ms);
}

bool CtrlAlphaAnimation::IsFinished() const
{
    if (!m_control) return true;
    if (std::fabs(m_control->GetAlpha() - m_targetAlpha) <= kEpsilon) return true;
    return Animation::IsFinished();
}

// --- AnimationBlock -------------------------------------------------------------------

AnimationBlock::AnimationBlock() : Animation(0.001f, &AnimationCurves::Linear) {}

AnimationBlock& AnimationBlock::operator=(const AnimationBlock& other)
{
    Animation::operator=(other);
    m_children = other.m_children;
    return *this;
}

void AnimationBlock::AddAnimation(const std::shared_ptr<Animation>& child)
{
    if (!child) return;
    // Children of 100 and 300 ms give a block of 300 ms. Only the block's own progress goes back
    // to 0; children already in it keep theirs.
    const float duration = std::max(m_duration, child->GetDuration());
    if (!(duration > 0.0f)) throw std::invalid_argument("Animation time cannot be zero");
    m_duration = duration;
    m_step = 1.0f / duration;
    m_progress = 0.0f;
    m_children.push_back(child);
}

void AnimationBlock::Advance(float ms)
{
    PreAdvance(ms);
    // Children go before the block's own PostAdvance, so they have had this tick when the block's
    // end function runs. Finished ones are skipped and get no more frame callbacks.
    for (const std::shared_ptr<Animation>& child : m_children)
        if (!child->IsFinished()) child->Advance(ms);
    IncrementLinearValue(ms);
    PostAdvance(ms);
}

} // namespace VCtrl
