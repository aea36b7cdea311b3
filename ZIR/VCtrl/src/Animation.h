#pragma once
// Timed, eased changes of a control's rectangle or alpha, advanced by the root
// control on every user-interface tick with the milliseconds since its last
// run. Editor thread.

#include "AnimationCurves.h"
#include "Ctrl.h"

#include <functional>
#include <list>
#include <memory>

namespace VCtrl {

class Animation;

// The owner's callbacks: the end function runs once, at the advance that
// finishes the animation.
class AnimationNotifier
{
public:
    using FrameAdvanceFunction = std::function<void(Animation const*, float ms)>;
    using EndFunction = std::function<void(Animation const*)>;

    AnimationNotifier() = default;
    AnimationNotifier(const AnimationNotifier&) = default;
    virtual ~AnimationNotifier() = default;
    AnimationNotifier& operator=(const AnimationNotifier& other);

    void SetFrameAdvanceFunction(FrameAdvanceFunction function) { m_frameAdvance = std::move(function); }
    void SetEndFunction(EndFunction function) { m_end = std::move(function); }

    void NotifyStart(Animation const* animation);
    void NotifyEnd(Animation const* animation);
    void NotifyFrameAdvance(Animation const* animation, float ms);
    bool IsStarted() const { return m_started; }
    bool IsEnded() const { return m_ended; }

protected:
    bool m_started = false;
    bool m_ended = false;
    FrameAdvanceFunction m_frameAdvance;
    EndFunction m_end;
};

// A linear progress from 0 to 1 over a duration in milliseconds, mapped
// through an easing curve (none: the progress itself).
class Animation : public AnimationNotifier
{
public:
    using Curve = std::function<float(float)>;

    explicit Animation(float durationMs, Curve curve = &AnimationCurves::Linear);
    Animation(const Animation&) = default;
    // Copies the curve, duration, step and progress, not the notifier part.
    Animation& operator=(const Animation& other);

    virtual void Advance(float ms);
    virtual bool IsFinished() const;

    void PreAdvance(float ms);
    // Moves the progress by the step and returns the eased value. A duration
    // of 0 or less reaches the end at the first advance.
    float IncrementLinearValue(float ms);
    void PostAdvance(float ms);
    float GetEaseValue() const;
    float GetProgress() const { return m_progress; }
    float GetDuration() const { return m_duration; }

protected:
    Curve m_curve;
    float m_duration;
    float m_step;
    float m_progress = 0.0f;
};

// From the control's rectangle when made to the target; each field moves by
// the floor of the eased value times its difference.
class CtrlBoundsAnimation : public Animation
{
public:
    CtrlBoundsAnimation(Ctrl* control, const TRect<int>& target, float durationMs,
                        Curve curve = &AnimationCurves::Linear);
    CtrlBoundsAnimation(const CtrlBoundsAnimation&) = default;
    CtrlBoundsAnimation& operator=(const CtrlBoundsAnimation& other);

    void Advance(float ms) override;
    bool IsFinished() const override;
    Ctrl* GetControl() const { return m_control.get(); }
    const TRect<int>& GetTargetRect() const { return m_target; }
    const TRect<int>& GetStartRect() const { return m_start; }

private:
    TRect<int> m_target;
    TRect<int> m_start;
    VFoundation::VObjectRef<Ctrl> m_control;
};

// To the target alpha from the control's alpha at the first advance. The
// target comes before the duration.
class CtrlAlphaAnimation : public Animation
{
public:
    CtrlAlphaAnimation(Ctrl* control, float targetAlpha, float durationMs, Curve curve = &AnimationCurves::Linear);
    CtrlAlphaAnimation(const CtrlAlphaAnimation&) = default;
    CtrlAlphaAnimation& operator=(const CtrlAlphaAnimation& other);

    void Advance(float ms) override;
    bool IsFinished() const override;

private:
    float m_startAlpha = 1.0f;
    float m_targetAlpha;
    VFoundation::VObjectRef<Ctrl> m_control;
};

// Several animations as one, lasting as long as its longest child; adding a
// child restarts it.
class AnimationBlock : public Animation
{
public:
    AnimationBlock();
    AnimationBlock(const AnimationBlock&) = default;
    AnimationBlock& operator=(const AnimationBlock& other);

    // Throws std::invalid_argument when the resulting duration is not positive.
    void AddAnimation(const std::shared_ptr<Animation>& child);
    void Advance(float ms) override;
    const std::list<std::shared_ptr<Animation>>& Children() const { return m_children; }

private:
    std::list<std::shared_ptr<Animation>> m_children;
};

} // namespace VCtrl
