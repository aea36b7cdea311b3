/*
 * Turns a style's shadow attributes into data ready to paint: jittered offsets with a faint colour
 * for a drop shadow, or a three-stop gradient for an inner one. Update compares the style's values
 * with the stored ones and, on a change, calls the virtual PreComputeShadowData, where
 * InnerShadowMap builds its gradient instead of offsets. Drop shadows share a process-wide list of
 * recent offsets that has no lock, which ties the code to one thread. The end points of an inner
 * shadow also depend on a rect, so UpdateStartAndEndPoint has to run after Update.
 */
#include "ShadowMap.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <random>
#include <string>

namespace VCtrl {

namespace {

constexpr float kPi = 3.1415927f;
// Serves both as the smallest change that counts as a move and as the distance within which two
// offsets are duplicates.
constexpr float kEpsilon = 0.000001f;

// The shadow values of a style in one walk: the own value, else the first
// parent's in the order every lookup asks them (own table first, then each
// parent depth first), else the class default. Update runs on every draw of
// a shadowed control, so the six values share the walk.
class ShadowValues
{
public:
    enum Slot
    {
        // The order must match kIndices, which is indexed by these values; kSlots is the count and
        // stays last.
        kOpacity,
        kAngle,
        kSize,
        kDistance,
        kBlur,
        kStyle,
        kSlots
    };

    // Keeps a reference to the style and pointers to attributes held by it and its parents, so it
    // must be used up before any of them changes or goes away.
    explicit ShadowValues(const CtrlStyle& style) : m_style(style) { Collect(style); }

    // A value that is not finite reads as the class default: a style sheet is
    // user-editable, and a NaN would fail every comparison below.
    float Float(Slot slot) const
    {
        // A held value that is not finite goes straight to the class default; parents further
        // along are not asked again.
        if (m_found[slot])
        {
            const float value = m_found[slot]->GetFloatAttribute();
            if (std::isfinite(value)) return value;
        }
        const float given = Default(slot, &CtrlStyleAttribute::GetFloatAttribute);
        return std::isfinite(given) ? given : 0.0f;
    }
    ShadowMap::ShadowStyle Style() const
    {
        const unsigned char value =
            m_found[kStyle] ? m_found[kStyle]->GetEnumAttribute() : Default(kStyle, &CtrlStyleAttribute::GetEnumAttribute);
        // Any stored number other than Solid reads as Blurred, so no value outside the enumeration
        // gets into a map.
        return value == ShadowMap::Solid ? ShadowMap::Solid : ShadowMap::Blurred;
    }

private:
    static constexpr unsigned kIndices[kSlots] = {CtrlStyle::realShadowOpacity, CtrlStyle::realShadowAngle,
                                                  CtrlStyle::realShadowSize,    CtrlStyle::realShadowDistance,
                                                  CtrlStyle::realShadowBlur,    CtrlStyle::enumShadowStyle};

    template <class T>
    T Default(Slot slot, T (CtrlStyleAttribute::*getter)() const) const
    {
        CtrlStyleAttribute fallback;
        m_style.GetAttributeInformation(kIndices[slot], nullptr, &fallback);
        return (fallback.*getter)();
    }
    void Collect(const CtrlStyle& style)
    {
        // Filled slots are skipped, so the first holder wins. If the style holds a blur and its
        // first parent a blur and a size, the blur stays the style's own and the size comes from
        // the parent.
        for (int i = 0; i < kSlots; ++i)
            if (!m_found[i])
                if (const CtrlStyleAttribute* held = style.GetOwnAttribute(kIndices[i]))
                {
                    m_found[i] = held;
                    --m_missing;
                }
        // Parents never form a cycle: a style refuses such a parent.
        for (const CtrlStyle::StyleRef& parent : style.GetParentStyles())
        {
            // Tested before each parent, so the walk ends as soon as all six slots are filled.
            if (m_missing == 0) return;
            if (parent) Collect(*parent);
        }
    }

    const CtrlStyle& m_style;
    const CtrlStyleAttribute* m_found[kSlots] = {};
    int m_missing = kSlots;
};

bool Moved(float a, float b)
{
    // Written as a negation so that a NaN difference counts as a move; a plain >= test would call
    // it unchanged.
    return !(std::fabs(a - b) < kEpsilon);
}

// Huge values saturate instead of overflowing the integer.
int SaturatedInt(double value)
{
    // std::clamp lets a NaN through, and converting that to int is undefined. Both int limits are
    // exact in a double, so the clamped value fits.
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

float SaturatedFloat(double value)
{
    return static_cast<float>(std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

} // namespace

ShadowMap& ShadowMap::operator=(const ShadowMap& other)
{
    if (this == &other) return *this;
    m_baseColour = other.m_baseColour;
    m_opacity = other.m_opacity;
    m_angle = other.m_angle;
    m_size = other.m_size;
    m_distance = other.m_distance;
    m_blur = other.m_blur;
    m_style = other.m_style;
    m_direction = other.m_direction;
    m_offset = other.m_offset;
    m_translations = other.m_translations;
    m_shadowColour = other.m_shadowColour;
    m_colourGiven = other.m_colourGiven;
    // A virtual call: on an InnerShadowMap it rebuilds the gradient from the values just copied,
    // so they must be stored first.
    if (!m_colourGiven) PreComputeShadowColour();
    return *this;
}

bool ShadowMap::Update(const CtrlStyle* style)
{
    if (!style) return false;
    const ShadowValues values(*style);
    const float size = values.Float(ShadowValues::kSize);
    const float distance = values.Float(ShadowValues::kDistance);
    const float blur = values.Float(ShadowValues::kBlur);
    const float angle = values.Float(ShadowValues::kAngle);
    const float opacity = values.Float(ShadowValues::kOpacity);
    // Has to be worked out before the members below are overwritten.
    const bool changed = Moved(opacity, m_opacity) || Moved(angle, m_angle) || Moved(size, m_size) ||
                         Moved(distance, m_distance) || Moved(blur, m_blur);
    m_size = size;
    m_distance = distance;
    m_blur = blur;
    m_angle = angle;
    m_opacity = opacity;
    m_style = values.Style();
    if (!changed) return false;
    // A moved value ends the hold of data given through SetShadowData: its colour and translations
    // are replaced. Without a move they stay.
    m_colourGiven = false;
    PreComputeShadowData();
    return true;
}

void ShadowMap::ComputeDirectionAndOffset()
{
    const float a = m_angle * kPi / 180.0f;
    // Angle 0 gives (0, -1) and angle 90 about (1, 0), so at 90 a distance of 5 makes an offset of
    // about (5, 0).
    m_direction = {std::sin(a), -std::cos(a)};
    m_offset = {m_direction.first * m_distance, m_direction.second * m_distance};
}

namespace {

// The translations depend on the blur and the offset only, and every draw of
// a shadowed fill makes its map anew: the last few are kept (editor thread).
struct KnownTranslations
{
    float blur;
    float dx;
    float dy;
    std::vector<GraphicsPoint> translations;
};
constexpr size_t kKnownTranslations = 16;

std::vector<KnownTranslations>& TheKnownTranslations()
{
    static std::vector<KnownTranslations> known;
    return known;
}

size_t g_translationComputations = 0;

} // namespace

size_t ShadowMap::GetTranslationComputations()
{
    return g_translationComputations;
}

void ShadowMap::PreComputeShadowData()
{
    ComputeDirectionAndOffset();
    std::vector<KnownTranslations>& known = TheKnownTranslations();
    // Exact comparison is enough: equal inputs give equal floats, and a near miss only costs one
    // more computation.
    for (const KnownTranslations& entry : known)
        if (entry.blur == m_blur && entry.dx == m_offset.first && entry.dy == m_offset.second)
        {
            m_translations = entry.translations;
            PreComputeShadowColour();
            return;
        }
    ComputeTranslations();
    // Drops the entry added first, not the one unused for longest, as a hit does not move its
    // entry.
    if (known.size() >= kKnownTranslations) known.erase(known.begin());
    known.push_back({m_blur, m_offset.first, m_offset.second, m_translations});
    // Needed after a reused entry too, because opacity and style set the colour but are not part
    // of the key.
    PreComputeShadowColour();
}

void ShadowMap::ComputeTranslations()
{
    ++g_translationComputations;
    // A style sheet is user-editable: a blur above 2 counts as 2 here, so a
    // huge one cannot make the editor thread grow the list without bound.
    const int rings = std::clamp(static_cast<int>(std::floor(10.0f * std::min(m_blur, 2.0f))), 1, kMaximumRings);
    m_translations.clear();
    // Four points per ring: a blur of 0.5 gives 5 rings and 20 points, a blur of 0 still gives one
    // ring, and 2 or more gives 20 rings and 80 points before duplicates go.
    m_translations.reserve(static_cast<size_t>(rings) * 4);
    // Anew each time, so equal values always give equal translations.
    std::mt19937 engine(5489u);
    // Local like the engine, since a normal distribution may keep a spare value between draws. The
    // order of the draws below is part of the result: changing it moves the points.
    std::normal_distribution<float> normal(0.5f, 0.5f);

    // In double, so that a blur near the float limit stays finite.
    const double r = 5.0 * m_blur;
    const double limit = 19.0 * m_blur + 1.0;
    // Not std::clamp, whose bounds must not cross: a blur below about -0.05 makes limit negative,
    // and this form then simply yields limit.
    const auto withinLimit = [limit](double v) { return std::min(std::max(v, -limit), limit); };
    float base[4] = {0.0f, 90.0f, 180.0f, 270.0f};
    float step = 45.0f;
    for (int ring = 0; ring < rings; ++ring)
    {
        float jitter[4];
        double horizontal[4];
        double vertical[4];
        for (float& j : jitter) j = std::clamp(normal(engine), -5.0f, 5.0f);
        // Each point gets separate horizontal and vertical radii. With a blur of 0.5, r is 2.5 and
        // a draw at the mean of 0.5 gives a radius of 3.
        for (double& h : horizontal) h = withinLimit(normal(engine)) + r;
        for (double& v : vertical) v = withinLimit(normal(engine)) + r;
        for (int i = 0; i < 4; ++i)
        {
            const double t = static_cast<double>((base[i] + jitter[i]) * kPi / 180.0f);
            m_translations.emplace_back(SaturatedFloat(m_offset.first + std::sin(t) * horizontal[i]),
                                        SaturatedFloat(m_offset.second + std::cos(t) * vertical[i]));
        }
        // Turns the next ring by a shrinking step, 45, then 33.75 degrees and so on, so the first
        // point's base angle runs 0, 45, 78.75 and the rings do not stack on the same four
        // directions.
        for (float& b : base) b += step;
        step *= 0.75f;
    }

    // std::unique looks at neighbours only, so the points must be sorted first. The sort also
    // decides which point comes to the front, the one a Solid shadow is painted at.
    std::sort(m_translations.begin(), m_translations.end(), [](const GraphicsPoint& a, const GraphicsPoint& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    m_translations.erase(std::unique(m_translations.begin(), m_translations.end(),
                                     [](const GraphicsPoint& kept, const GraphicsPoint& next) {
                                         return std::fabs(kept.x - next.x) <= kEpsilon &&
                                                std::fabs(kept.y - next.y) <= kEpsilon;
                                     }),
                         m_translations.end());
}

void ShadowMap::PreComputeShadowColour()
{
    m_shadowColour = m_baseColour;
    // Blurred stays very faint because its layers add up over many offsets. At opacity 1, Solid
    // gets alpha 127 and Blurred 9; at 0.5 they get 63 and 1.
    const float alpha = m_style == Solid ? m_opacity * 0.499f + 0.001f
                                         : m_opacity * m_opacity * m_opacity * 0.0365f + 0.001f;
    m_shadowColour.fSetAlpha(alpha);
}

TRect<int> ShadowMap::GetRectForShadowing(const CtrlStyle* style, const TRect<int>& rect)
{
    if (!style || !style->GetBoolAttribute(CtrlStyle::optDrawShadow)) return rect;
    const ShadowValues values(*style);
    const float a = values.Float(ShadowValues::kAngle) * kPi / 180.0f;
    const float d = values.Float(ShadowValues::kDistance);
    const float s = values.Float(ShadowValues::kSize) * 0.1f;
    const float u = values.Float(ShadowValues::kBlur) * 5.0f;
    const float x = static_cast<float>(rect.x);
    const float y = static_cast<float>(rect.y);
    // For a 100 by 50 rect at (0, 0) with angle 0, distance 10, size 20 and blur 1, s is 2 and u
    // is 5: the shadow is 104 by 54 at (3, -7), and the union is 107 by 57 at (0, -7).
    const int left = SaturatedInt(std::floor(std::sin(a) * d + u + x - s));
    const int top = SaturatedInt(std::floor(u - std::cos(a) * d + y - s));
    const int width = SaturatedInt(std::ceil(static_cast<float>(rect.width) + 2.0f * s));
    const int height = SaturatedInt(std::ceil(static_cast<float>(rect.height) + 2.0f * s));

    // The union, in 64 bits so that far edges cannot wrap.
    const int64_t unionLeft = std::min<int64_t>(rect.x, left);
    const int64_t unionTop = std::min<int64_t>(rect.y, top);
    const int64_t right = std::max<int64_t>(int64_t{rect.x} + rect.width, int64_t{left} + width);
    const int64_t bottom = std::max<int64_t>(int64_t{rect.y} + rect.height, int64_t{top} + height);
    // The left and top edges are the smaller of two ints and so fit; the extents can exceed an int
    // and saturate, and negative ones become 0.
    return {static_cast<int>(unionLeft), static_cast<int>(unionTop),
            SaturatedInt(static_cast<double>(std::max<int64_t>(0, right - unionLeft))),
            SaturatedInt(static_cast<double>(std::max<int64_t>(0, bottom - unionTop)))};
}

void ShadowMap::SetShadowData(const std::vector<GraphicsPoint>& translations, float size, ShadowStyle style,
                              const SColour& colour)
{
    m_translations = translations;
    m_size = size;
    m_style = style;
    m_shadowColour = colour;
    // Makes assignment copy the given colour instead of deriving it from the opacity.
    m_colourGiven = true;
}

std::map<int, VFoundation::SString> ShadowMap::CreateShadowStyleMap()
{
    std::map<int, VFoundation::SString> names;
    // The position in the list is the enumerator's value, so the order must follow ShadowStyle.
    const std::string list = "Blurred, Solid";
    int value = 0;
    std::string name;
    // Runs one step past the last character so that the final name is stored without a trailing
    // comma.
    for (size_t i = 0; i <= list.size(); ++i)
    {
        if (i == list.size() || list[i] == ',')
        {
            names[value++] = VFoundation::SString(name);
            name.clear();
        }
        else if (!std::isspace(static_cast<unsigned char>(list[i]))) name += list[i];
    }
    return names;
}

VFoundation::SString ShadowMap::ToString(ShadowStyle style)
{
    // Built on first use, kept for the life of the process.
    static const std::map<int, VFoundation::SString> names = CreateShadowStyleMap();
    const auto found = names.find(static_cast<int>(style));
    // A value without a name gives an empty text.
    return found != names.end() ? found->second : VFoundation::SString();
}

// --- Inner shadow ---------------------------------------------------------------

InnerShadowMap& InnerShadowMap::operator=(const InnerShadowMap& other)
{
    if (this == &other) return *this;
    ShadowMap::operator=(other);
    // Copied after the base assignment, which may have rebuilt the gradient, so that the result
    // matches the source in either case.
    m_gradient = other.m_gradient;
    m_startPoint = other.m_startPoint;
    m_endPoint = other.m_endPoint;
    return *this;
}

void InnerShadowMap::PreComputeShadowData()
{
    m_gradient.clear();
    ComputeDirectionAndOffset();
    m_shadowColour = m_baseColour;
    // Opacity 1 gives alpha 76 here and 38 at the middle stop. With a blur of 1 the stops lie at
    // 0, 0.15 and 0.3.
    m_shadowColour.fSetAlpha(m_opacity * 0.3f);
    SColour half = m_shadowColour;
    half.iSetAlpha(m_shadowColour.iAlpha() / 2);
    m_gradient.emplace_back(0.0f, m_shadowColour);
    m_gradient.emplace_back(m_blur * 0.15f, half);
    // Fully transparent black, without the named colours (maps are computed
    // also while the toolkit is not started).
    m_gradient.emplace_back(m_blur * 0.3f, SColour(0, 0, 0, 0));
}

void InnerShadowMap::PreComputeShadowColour()
{
    // Colour and gradient are built together, so both are redone. This cannot recurse, because
    // PreComputeShadowData sets the colour itself.
    PreComputeShadowData();
}

void InnerShadowMap::UpdateStartAndEndPoint(const TRect<int>& rect)
{
    // Uses the direction left by the last computation; while that is still (0, 0), both points are
    // the rect's centre.
    m_startPoint = ComputePointForVector(m_direction, rect);
    m_endPoint = ComputePointForVector({-m_direction.first, -m_direction.second}, rect);
}

GraphicsPoint InnerShadowMap::ComputePointForVector(const std::pair<float, float>& vector, const TRect<int>& rect)
{
    const float vx = vector.first;
    const float vy = vector.second;
    const float cx = static_cast<float>(rect.x + rect.width / 2);
    const float cy = static_cast<float>(rect.y + rect.height / 2);
    // Distances along the vector to the left, right, top and bottom edges. For a 100 by 50 rect at
    // (0, 0) and the vector (0, -1) they are -infinity, infinity, 25 and -25; the smallest that is
    // not negative, 25, leads from (50, 25) to (50, 0).
    float distances[4] = {-cx / vx, (static_cast<float>(rect.x + rect.width) - cx) / vx, -cy / vy,
                          (static_cast<float>(rect.y + rect.height) - cy) / vy};
    // A zero component divides to an infinity or, for 0 / 0, NaN: a NaN is
    // no distance at all.
    for (float& t : distances)
        if (std::isnan(t)) t = INFINITY;
    // NaNs have to be replaced before this, as they break the ordering std::sort relies on.
    std::sort(std::begin(distances), std::end(distances));
    float t = distances[0];
    for (const float candidate : distances)
        if (candidate >= 0.0f)
        {
            t = candidate;
            break;
        }
    // An infinite distance times a zero component would be NaN; 0 gives the centre instead.
    if (!std::isfinite(t)) t = 0.0f;
    return {cx + t * vx, cy + t * vy};
}

} // namespace VCtrl
