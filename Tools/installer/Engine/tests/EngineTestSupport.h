#pragma once
// Shared by the engine's tests: scripts written into the test's folder, the
// model dump without the built-in variables, and a host whose system version
// the test chooses.

#include "InstallScriptParser.h"
#include "PlatformHostFacts.h"
#include "ToolRunner.h"
#include "VHostArchitecture.h"

#include <string>

namespace EngineTests {

// The test's install root, as the test environment set it.
std::string InstallRoot();

// Writes "<name>" in the test's folder and returns its path.
std::string WriteScript(const std::string& name, const std::string& text);

// The dump of what the script added: the built-in variables left out.
std::string ScriptDump(const CInstallScriptParser& parser);

// Reports the given system version; every other fact is the machine's.
class SystemVersionFacts : public VFoundation::VHostFactsReader
{
public:
    explicit SystemVersionFacts(std::string version) : m_version(std::move(version)) {}
    CPU ReadCPU() const override { return Linux().ReadCPU(); }
    std::int32_t ProcessorCount() const override { return Linux().ProcessorCount(); }
    std::uint64_t ProcessorFrequencyHz() const override { return Linux().ProcessorFrequencyHz(); }
    std::string ProcessorName() const override { return Linux().ProcessorName(); }
    std::uint64_t PhysicalMemoryBytes() const override { return Linux().PhysicalMemoryBytes(); }
    std::string HostName() const override { return Linux().HostName(); }
    std::string UserName() const override { return Linux().UserName(); }
    std::string UserHome() const override { return Linux().UserHome(); }
    std::string SystemVersion() const override { return m_version; }
    std::string SystemDistribution() const override { return Linux().SystemDistribution(); }
    std::string Machine() const override { return Linux().Machine(); }
    std::string PreferredLanguage() const override { return Linux().PreferredLanguage(); }

private:
    std::string m_version;
};

// Puts a system version in place for its lifetime.
class ScopedSystemVersion
{
public:
    explicit ScopedSystemVersion(const std::string& version) : m_facts(version)
    {
        VFoundation::VHostArchitecture::SetFactsReader(&m_facts);
    }
    ~ScopedSystemVersion() { VFoundation::VHostArchitecture::SetFactsReader(nullptr); }

private:
    SystemVersionFacts m_facts;
};

} // namespace EngineTests
