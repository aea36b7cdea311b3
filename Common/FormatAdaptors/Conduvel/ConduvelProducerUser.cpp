/*
 * Keeps one producer in the Conduvel2 registry and passes stereo blocks to it from the audio
 * thread. The block size lives in this object, so it can be set before connecting and is announced
 * on each successful base connect. The audio calls check the handles and the function pointer
 * first and do nothing when one is null.
 */
#include "ConduvelProducerUser.h"

using VFoundation::SString;

ConduvelProducerUser::ConduvelProducerUser() = default;

ConduvelProducerUser::~ConduvelProducerUser()
{
    ConduvelProducerUser::DisconnectFromCDVL();
}

bool ConduvelProducerUser::ConnectToCDVL(const SString& path)
{
    if (!ConduvelUser::ConnectToCDVL(path) || !m_registry) return false;
    // Announced before the producer is created, so the library knows the size by then.
    if (m_cdvl.CDVL_SetBlockSize) m_cdvl.CDVL_SetBlockSize(m_registry, m_blockSize);
    if (m_cdvl.CDVL_CreateProducer)
    {
        m_object = m_cdvl.CDVL_CreateProducer(m_registry, &ForwardCallback, this);
        if (!m_object) m_errorText = SString("Failed to create producer\n");
    }
    return m_object != nullptr;
}

void ConduvelProducerUser::DisconnectFromCDVL()
{
    // The registry handle and the pointer are still needed, so this comes before the base call
    // clears them.
    if (m_registry && m_object && m_cdvl.CDVL_DestroyProducer) m_cdvl.CDVL_DestroyProducer(m_registry, m_object);
    m_object = nullptr;
    ConduvelUser::DisconnectFromCDVL();
}

void ConduvelProducerUser::SetBlockSize(uint32_t size)
{
    m_blockSize = size;
    if (m_registry && m_cdvl.CDVL_SetBlockSize) m_cdvl.CDVL_SetBlockSize(m_registry, size);
}

int32_t ConduvelProducerUser::CountConnections()
{
    if (!m_registry || !m_object || !m_cdvl.CDVL_CountConnections) return 0;
    return m_cdvl.CDVL_CountConnections(m_registry, m_object);
}

void ConduvelProducerUser::PushSamples(const float* left, const float* right, int32_t frames) noexcept
{
    if (!m_registry || !m_object || !m_cdvl.CDVL_PushSamples || frames <= 0) return;
    m_cdvl.CDVL_PushSamples(m_registry, m_object, left, right, frames);
}

void ConduvelProducerUser::ResyncConsumers() noexcept
{
    if (!m_registry || !m_object || !m_cdvl.CDVL_ResyncConsumers) return;
    m_cdvl.CDVL_ResyncConsumers(m_registry, m_object);
}
