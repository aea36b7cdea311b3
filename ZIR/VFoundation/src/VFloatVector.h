#pragma once

// A growable float array as a counted object, and a pair of them as x/y
// breakpoints. The storage is 16-byte aligned so it can go straight to the
// vector kernels on their aligned paths.

#include "VObject.h"

#include <cstdint>

namespace VFoundation {

class SerializationNode;

class VFloatVector : public VObject
{
public:
    V_DECLARE_CLASS(VFloatVector)

    // n zeroed elements; none (and no storage) for 0.
    explicit VFloatVector(unsigned int n = 0, VClass* cls = nullptr);
    VFloatVector(const VFloatVector& src, unsigned int start, unsigned int n, VClass* cls = nullptr);
    ~VFloatVector() override;

    VFloatVector(const VFloatVector&) = delete;
    VFloatVector& operator=(const VFloatVector&) = delete;

    // Length n, every element 0; the storage is kept when n fits. False only
    // when larger storage cannot be had (the vector is then left empty).
    bool SetLength(unsigned int n);
    // Length n holding src[start .. start+n-1]; positions beyond src's length
    // read as 0.
    void SetElements(const VFloatVector& src, unsigned int start, unsigned int n);

    float ElementAtIndex(unsigned int i) const;
    void SetElementAtIndexToValue(unsigned int i, float v);
    void SetAllElementsToZero();
    // Largest magnitude to 1; values all below 1e-6 stay as they are.
    void Normalize();
    float Max() const;
    // First index of the maximum; 4294967295 when there is none.
    unsigned int ArgMax() const;
    // out[i] = element i+1 - element i, as far as out is long.
    void VectorDiff(VFloatVector& out) const;

    float* GetData() { return data; }
    const float* GetData() const { return data; }
    unsigned int GetLength() const { return length; }
    unsigned int GetCapacity() const { return capacity; }

    static void sMul1(float k, float* p, int n);
    static float AbsMax(const float* p, int n);
    static float Max(const float* p, int n);

private:
    float* data;
    std::uint32_t length;
    std::uint32_t capacity;
};

class VFloatVectorMapXY : public VObject
{
public:
    V_DECLARE_CLASS(VFloatVectorMapXY)

    explicit VFloatVectorMapXY(VClass* cls = nullptr);
    ~VFloatVectorMapXY() override;

    void SerializeToData(SerializationNode& node) override;
    void SerializeFromData(SerializationNode& node) override;

    // Both always hold the same number of breakpoints.
    VFloatVector xVector;
    VFloatVector yVector;
};

} // namespace VFoundation
