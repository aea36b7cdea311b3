#pragma once
// Scopes for the paired operations of a graphics context: the constructor
// (or Enter) does the first half, Exit or the destructor the second, once.
// They live on the stack of drawing code, on the main thread.

#include "GraphicsContext.h"

#include <memory>

namespace VCtrl {

class Ctrl;

class GraphicsContextState
{
public:
    explicit GraphicsContextState(GraphicsContext& context);
    GraphicsContextState(const GraphicsContextState&) = delete;
    GraphicsContextState& operator=(const GraphicsContextState&) = delete;
    virtual ~GraphicsContextState();

private:
    GraphicsContext* m_context;
    bool m_active = false;
    TPoint<int> m_savedOffset;
    TRect<int> m_savedLocalUpdateRect;
};

// Does nothing at all within 1e-6 of alpha 1.
class GraphicsLayerContext
{
public:
    GraphicsLayerContext(GraphicsContext& context, float alpha);
    GraphicsLayerContext(const GraphicsLayerContext&) = delete;
    GraphicsLayerContext& operator=(const GraphicsLayerContext&) = delete;
    virtual ~GraphicsLayerContext();

private:
    GraphicsContext* m_context;
    bool m_active = false;
    float m_alpha;
};

class ClipRectContext
{
public:
    // Integers unchanged, without pixel alignment.
    ClipRectContext(GraphicsContext& context, const TRect<int>& rect);
    ClipRectContext(GraphicsContext& context, const GraphicsRect& rect);
    ClipRectContext(const ClipRectContext&) = delete;
    ClipRectContext& operator=(const ClipRectContext&) = delete;
    virtual ~ClipRectContext();
    void Exit();

private:
    GraphicsContext* m_context;
    bool m_active = false;
    GraphicsRect m_rect;
};

// Clips to the control's own area, in its coordinates.
class ControlClipContext : public ClipRectContext
{
public:
    ControlClipContext(GraphicsContext& context, Ctrl* control);
};

// A path for the scope's drawing. Exit only marks the path: the context drops
// it at its next Uninitialize, so what was drawn with it stays valid.
class AutoGraphicsContextPath
{
public:
    explicit AutoGraphicsContextPath(GraphicsContext& context);
    AutoGraphicsContextPath(GraphicsContext& context, AutoGraphicsContextPath& source,
                            const GraphicsTransform& transform);
    AutoGraphicsContextPath(GraphicsContext& context, std::weak_ptr<GraphicsContextPath> source,
                            const GraphicsTransform& transform);
    AutoGraphicsContextPath(const AutoGraphicsContextPath&) = delete;
    AutoGraphicsContextPath& operator=(const AutoGraphicsContextPath&) = delete;
    virtual ~AutoGraphicsContextPath();
    void Exit();

    std::weak_ptr<GraphicsContextPath> m_path;

private:
    GraphicsContext* m_context;
    bool m_active = false;
};

// Entered only when the control's style asks for a shadow and a map is given.
class ShadowContext
{
public:
    ShadowContext(GraphicsContext& context, Ctrl* control, ShadowMap* map);
    ShadowContext(const ShadowContext&) = delete;
    ShadowContext& operator=(const ShadowContext&) = delete;
    virtual ~ShadowContext();
    void Exit();

private:
    GraphicsContext* m_context;
    bool m_active = false;
    ShadowMap* m_map;
};

// Moves the context onto a child for its drawing: its share of the update
// region, its origin, its clip and, below alpha 1, a layer. Exit puts back
// what Enter changed.
class ChildDrawContext
{
public:
    ChildDrawContext(GraphicsContext& context, Ctrl* child, Ctrl* parent);
    ChildDrawContext(const ChildDrawContext&) = delete;
    ChildDrawContext& operator=(const ChildDrawContext&) = delete;
    virtual ~ChildDrawContext();
    // False: the child has nothing to draw (unless forced) and nothing changed
    // but the saved absolute position.
    bool Enter(bool force);
    void Exit();

private:
    GraphicsContext* m_context;
    bool m_active = false;
    TPoint<int> m_savedOffset;
    TRect<int> m_savedLocalUpdateRect;
    Ctrl* m_child;
    Ctrl* m_parent;
    bool m_layer = false;
    TPoint<int> m_savedAbsPosition;
};

} // namespace VCtrl
