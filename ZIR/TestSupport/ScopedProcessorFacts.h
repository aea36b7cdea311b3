#pragma once
// Processor facts of a test's choosing: while one is in scope the host facts
// report the facts reader in place before it, except for the processor record,
// which the test edits (an instruction set turned off, say). The processor
// table is read again on entry and, from the previous reader, on exit.

#include "PlatformHostFacts.h"
#include "VHostArchitecture.h"

#include <cstdint>
#include <string>

namespace TorvaTest {

class ScopedProcessorFacts : public VFoundation::VHostFactsReader
{
public:
    template <class Edit>
    explicit ScopedProcessorFacts(Edit edit)
        : m_previous(VFoundation::VHostArchitecture::FactsReader()), m_cpu(m_previous.ReadCPU())
    {
        edit(m_cpu);
        VFoundation::VHostArchitecture::SetFactsReader(this);
        VFoundation::VHostArchitecture::VCPUInfo::InitializeClass();
    }

    ~ScopedProcessorFacts() override
    {
        VFoundation::VHostArchitecture::SetFactsReader(&m_previous == &Linux() ? nullptr : &m_previous);
        VFoundation::VHostArchitecture::VCPUInfo::InitializeClass();
    }

    ScopedProcessorFacts(const ScopedProcessorFacts&) = delete;
    ScopedProcessorFacts& operator=(const ScopedProcessorFacts&) = delete;

    CPU ReadCPU() const override { return m_cpu; }
    std::int32_t ProcessorCount() const override { return m_previous.ProcessorCount(); }
    std::uint64_t ProcessorFrequencyHz() const override { return m_previous.ProcessorFrequencyHz(); }
    std::string ProcessorName() const override { return m_previous.ProcessorName(); }
    std::uint64_t PhysicalMemoryBytes() const override { return m_previous.PhysicalMemoryBytes(); }
    std::string HostName() const override { return m_previous.HostName(); }
    std::string UserName() const override { return m_previous.UserName(); }
    std::string UserHome() const override { return m_previous.UserHome(); }
    std::string SystemVersion() const override { return m_previous.SystemVersion(); }
    std::string SystemDistribution() const override { return m_previous.SystemDistribution(); }
    std::string Machine() const override { return m_previous.Machine(); }
    std::string PreferredLanguage() const override { return m_previous.PreferredLanguage(); }

private:
    const VFoundation::VHostFactsReader& m_previous;
    CPU m_cpu;
};

} // namespace TorvaTest
