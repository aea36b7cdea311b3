/*
 * Keeps floats in one aligned block and does simple vector arithmetic on it. Every change of
 * length goes through SetLength, which clears the elements and allocates only when the capacity is
 * too small; the constructors and SetElements build on it. The static kernels work on a raw
 * pointer and a count, and member functions pass them the stored block. The x/y map writes two
 * such vectors as one child node per breakpoint and restores both to one common length.
 */
#include "VFloatVector.h"

#include "SerializationNode.h"
#include "VLog.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace VFoundation {

V_IMPLEMENT_CLASS(VFloatVector, VObject)
V_IMPLEMENT_CLASS(VFloatVectorMapXY, VObject)

namespace {

// Stored breakpoint counts above this are taken as damaged files, not as
// requests for gigabytes of zeros.
constexpr int kMaxRestoredCount = 1 << 24;

} // namespace

VFloatVector::VFloatVector(unsigned int n, VClass* cls)
    : VObject(cls ? cls : VFloatVector::TheClass()), data(nullptr), length(0), capacity(0)
{
    if (n)
        SetLength(n);
}

VFloatVector::VFloatVector(const VFloatVector& src, unsigned int start, unsigned int n, VClass* cls)
    : VObject(cls ? cls : VFloatVector::TheClass()), data(nullptr), length(0), capacity(0)
{
    SetElements(src, start, n);
}

VFloatVector::~VFloatVector()
{
    std::free(data);
    data = nullptr;
    length = 0;
    capacity = 0;
}

bool VFloatVector::SetLength(unsigned int n)
{
    // Shrinking keeps the capacity: after lengths 8 and then 3, a call with 6 reuses the block
    // without allocating.
    if (n <= capacity)
    {
        length = n;
        if (n)
            std::memset(data, 0, std::size_t(n) * sizeof(float));
        return true;
    }
    VObject__CheckIsNotForbiddenThreadID_Release();
    void* block = nullptr;
    if (posix_memalign(&block, 16, std::size_t(n) * sizeof(float)) != 0)
    {
        VLog::Trace("VFloatVector::SetLength - Err: no memory for %u elements\n", n);
        // The old block and its capacity stay, so a later call that fits them still succeeds.
        length = 0;
        return false;
    }
    std::memset(block, 0, std::size_t(n) * sizeof(float));
    std::free(data);
    data = static_cast<float*>(block);
    length = n;
    capacity = n;
    return true;
}

void VFloatVector::SetElements(const VFloatVector& src, unsigned int start, unsigned int n)
{
    // Testing start first keeps the unsigned subtraction from wrapping. With src of length 5,
    // start 3 and n 4, available and copied are both 2, and the last two elements stay at the 0
    // SetLength gave them.
    const unsigned int available = start < src.length ? src.length - start : 0;
    const unsigned int copied = n < available ? n : available;
    if (&src == this)
    {
        // Clearing would lose the source: take the part first.
        const VFloatVector part(src, start, n);
        SetElements(part, 0, n);
        return;
    }
    if (!SetLength(n))
        return;
    if (copied)
        std::memcpy(data, src.data + start, std::size_t(copied) * sizeof(float));
}

float VFloatVector::ElementAtIndex(unsigned int i) const
{
    return (data && i < length) ? data[i] : 0.0f;
}

void VFloatVector::SetElementAtIndexToValue(unsigned int i, float v)
{
    if (data && i < length)
        data[i] = v;
}

void VFloatVector::SetAllElementsToZero()
{
    if (data && length)
        std::memset(data, 0, std::size_t(length) * sizeof(float));
}

void VFloatVector::Normalize()
{
    // An empty or all-zero vector gives 0 here, so the threshold below also prevents a division by
    // zero.
    const float m = AbsMax(data, int(length));
    if (std::fabs(m) >= 1e-6f)
        sMul1(1.0f / m, data, int(length));
}

float VFloatVector::Max() const
{
    return Max(data, int(length));
}

unsigned int VFloatVector::ArgMax() const
{
    // Tested here because Max would log an error and answer 0 for an empty vector.
    if (!data || length == 0)
        return 0xFFFFFFFFu;
    const float m = Max();
    for (unsigned int i = 0; i < length; ++i)
        if (data[i] == m)
            return i;
    // Reached when the first element is NaN: Max keeps it, since no comparison with it holds, and
    // it equals nothing in the loop.
    return 0xFFFFFFFFu;
}

void VFloatVector::VectorDiff(VFloatVector& out) const
{
    if (length < 2 || !out.data)
        return;
    // For {1, 4, 9} this writes {3, 5}; elements of out past the last difference keep their
    // values.
    for (unsigned int i = 0; i + 1 < length && i < out.length; ++i)
        out.data[i] = data[i + 1] - data[i];
}

void VFloatVector::sMul1(float k, float* p, int n)
{
    for (int i = 0; i < n; ++i)
        p[i] = p[i] * k;
}

float VFloatVector::AbsMax(const float* p, int n)
{
    // Both start at 0, so hi never goes negative and lo never positive: {-3, 2} gives hi 2, lo -3
    // and the result 3. A NaN fails both comparisons and is passed over.
    float hi = 0.0f, lo = 0.0f;
    for (int i = 0; i < n; ++i)
    {
        if (p[i] > hi)
            hi = p[i];
        if (p[i] < lo)
            lo = p[i];
    }
    return hi > -lo ? hi : -lo;
}

float VFloatVector::Max(const float* p, int n)
{
    if (!p || n == 0)
    {
        VLog::Trace("VFloatVector::Max - Err: bad param\n");
        return 0.0f;
    }
    // Starts from the first element, so an all-negative input keeps its own
    // (negative) maximum.
    float m = p[0];
    for (int i = 1; i < n; ++i)
        if (p[i] > m)
            m = p[i];
    return m;
}

// ---------------------------------------------------------------------------

VFloatVectorMapXY::VFloatVectorMapXY(VClass* cls) : VObject(cls ? cls : VFloatVectorMapXY::TheClass()) {}

VFloatVectorMapXY::~VFloatVectorMapXY() = default;

void VFloatVectorMapXY::SerializeToData(SerializationNode& node)
{
    const unsigned int count = xVector.GetLength();
    node.SetAttribute("count", count);
    for (unsigned int i = 0; i < count; ++i)
    {
        SerializationNode* element = node.AddChildNode("element", "", 1);
        element->SetAttribute("x", xVector.ElementAtIndex(i));
        element->SetAttribute("y", yVector.ElementAtIndex(i));
    }
}

void VFloatVectorMapXY::SerializeFromData(SerializationNode& node)
{
    if (!node.HasAttributeNamed("count"))
    {
        xVector.SetLength(0);
        yVector.SetLength(0);
        return;
    }
    int count = node.GetAttribute<int>("count");
    if (count < 0)
        count = 0;
    if (count > kMaxRestoredCount)
    {
        VLog::Trace("VFloatVectorMapXY - Err: stored count %d is too large\n", count);
        count = 0;
    }
    // If either vector cannot get its storage, both are emptied so that their lengths stay equal.
    if (!xVector.SetLength(unsigned(count)) || !yVector.SetLength(unsigned(count)))
    {
        xVector.SetLength(0);
        yVector.SetLength(0);
        return;
    }
    for (std::size_t i = 0; i < node.GetChildCount(); ++i)
    {
        const SerializationNode* child = node.GetChildAtIndex(i);
        if (!child)
            continue;
        // Children past the count are ignored, and breakpoints without a child keep the 0 from
        // SetLength.
        if (i < xVector.GetLength())
            xVector.SetElementAtIndexToValue(unsigned(i), child->GetAttribute<float>("x"));
        if (i < yVector.GetLength())
            yVector.SetElementAtIndexToValue(unsigned(i), child->GetAttribute<float>("y"));
    }
}

} // namespace VFoundation
