/*
 * Maps points through a chain of simple steps, each a plain value that carries its type and the
 * parameters of every type, of which Apply reads only its own. Rotate and Scale append a step and
 * return the chain, so calls can be strung together. Nothing is folded into a matrix, so a reader
 * can map points here or walk the step list and replay it.
 */
#pragma once
// An ordered list of rotations, scalings and translations about centre
// points, for transformed paths and images. Angles in radians.

#include "GraphicsRect.h"

#include <cmath>
#include <vector>

namespace VCtrl {

class GraphicsAffineTransform
{
public:
    enum TransformType : int
    {
        kTransformNone = 0,
        kTransformRotation = 1,
        kTransformScaling = 2,
        kTransformTranslation = 3,
    };

    GraphicsAffineTransform() = default;
    GraphicsAffineTransform(int type, float rotation, const GraphicsSize& scaling, const GraphicsPoint& offset,
                            const GraphicsPoint& centre)
        : m_type(type), m_rotation(rotation), m_scaling(scaling), m_offset(offset), m_centre(centre)
    {
    }
    virtual ~GraphicsAffineTransform() = default;
    GraphicsAffineTransform(const GraphicsAffineTransform&) = default;
    GraphicsAffineTransform& operator=(const GraphicsAffineTransform&) = default;

    int GetTransformType() const { return m_type; }
    float GetRotationInRadians() const { return m_rotation; }
    const GraphicsSize& GetScaling() const { return m_scaling; }
    const GraphicsPoint& GetOffset() const { return m_offset; }
    const GraphicsPoint& GetCenterPoint() const { return m_centre; }

    // The step applied to one point; unknown types have no effect.
    GraphicsPoint Apply(const GraphicsPoint& p) const
    {
        switch (m_type)
        {
        case kTransformRotation:
        {
            // A quarter turn about (1, 1) takes (2, 1) to (1, 2): dx is 1, dy is 0, c is about 0
            // and s is 1. Where y grows downwards, a positive angle therefore turns clockwise.
            const float c = std::cos(m_rotation);
            const float s = std::sin(m_rotation);
            const float dx = p.x - m_centre.x;
            const float dy = p.y - m_centre.y;
            return {m_centre.x + dx * c - dy * s, m_centre.y + dx * s + dy * c};
        }
        case kTransformScaling:
            // The centre stays fixed and each axis has its own factor: about (10, 10) with factors
            // (2, 1), the point (13, 14) goes to (16, 14).
            return {m_centre.x + (p.x - m_centre.x) * m_scaling.width, m_centre.y + (p.y - m_centre.y) * m_scaling.height};
        case kTransformTranslation: return {p.x + m_offset.x, p.y + m_offset.y};
        default: return p;
        }
    }

private:
    int m_type = kTransformNone;
    float m_rotation = 0.0f;
    GraphicsSize m_scaling{1.0f, 1.0f};
    GraphicsPoint m_offset;
    GraphicsPoint m_centre;
};

class GraphicsTransform
{
public:
    GraphicsTransform() = default;
    virtual ~GraphicsTransform() = default;
    GraphicsTransform(const GraphicsTransform&) = default;
    GraphicsTransform& operator=(const GraphicsTransform&) = default;

    GraphicsTransform& Rotate(float radians, const GraphicsPoint& centre)
    {
        m_steps.emplace_back(GraphicsAffineTransform::kTransformRotation, radians, GraphicsSize(1.0f, 1.0f),
                             GraphicsPoint(), centre);
        return *this;
    }
    GraphicsTransform& Scale(const GraphicsSize& factors, const GraphicsPoint& centre)
    {
        m_steps.emplace_back(GraphicsAffineTransform::kTransformScaling, 0.0f, factors, GraphicsPoint(), centre);
        return *this;
    }
    // Adding a step may reallocate the list, so references to its elements must not be kept across
    // Rotate or Scale.
    const std::vector<GraphicsAffineTransform>& GetTransformList() const { return m_steps; }

    // The steps in list order: each acts on the result of the ones before.
    GraphicsPoint Apply(GraphicsPoint p) const
    {
        // Order matters: doubling about (0, 0) and then a half turn about (1, 0) takes (1, 0) to
        // (2, 0) and on to (0, 0), while the reverse order gives (2, 0).
        for (const GraphicsAffineTransform& step : m_steps) p = step.Apply(p);
        return p;
    }

private:
    std::vector<GraphicsAffineTransform> m_steps;
};

} // namespace VCtrl
