#pragma once
// The parts a pad and a layer share: lock, mix, output routing, aux sends and
// effect chain, copied or exchanged together. Audio thread safe when
// `allocate` is false.

template <class T>
void CopyMixingPartsFrom(T& self, const T& other, bool allocate)
{
    self.CopyLockFrom(other);
    self.CopyMixFrom(other);
    self.CopyOutputsFrom(other);
    self.CopyAuxSendsFrom(other);
    self.GetEffectChain().CopyFrom(other.GetEffectChain(), allocate);
}

template <class T>
void SwapMixingPartsWith(T& self, T& other, bool allocate)
{
    self.SwapLockWith(other);
    self.SwapMixWith(other);
    self.SwapOutputsWith(other);
    self.SwapAuxSendsWith(other);
    self.GetEffectChain().SwapWith(other.GetEffectChain(), allocate);
}
