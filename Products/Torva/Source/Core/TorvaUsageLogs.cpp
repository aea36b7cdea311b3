// Message logs: the three usage settings, the clean-up and upload of earlier
// runs' logs at set-up, the logger's convertor, and the shut-down that ends
// the upload and writes the summary.
#include "Torva.h"

#include "Application.h"
#include "DeallocationMessage.h"
#include "FileUploadJob.h"
#include "MessageType.h"
#include "Options.h"
#include "Paths.h"
#include "UsageLogFolder.h"
#include "VDate.h"
#include "VLog.h"
#include "VRegistry.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

using VFoundation::SString;
using VFoundation::VLog;

namespace {

// Clean-up, upload and the choice of this run's file all go through one UsageLogFolder built with
// this prefix and the marker below.
constexpr const char kLogFilePrefix[] = "Torva2_msglog_";
constexpr const char kUploadedMarker[] = ".uploaded";
constexpr const char kUploadPath[] = "/uploader_switch.php";
// Shared with the product manager, which reads the same machine.
constexpr const char kMachineIdentifierKey[] = "vendrasil/bracklin/guid";
// One day: 24 * 60 * 60 seconds. SetupLogging takes it off the present time to get the clean-up's
// cut-off.
constexpr int64_t kLogLifetimeSeconds = 86400;
constexpr unsigned kLoggerLineCapacity = 1000;
constexpr unsigned kUploadTraceLineLength = 255;

using MainMessage = VMessaging::TMessage<6, 3>;

// The convertor's memory of the last line: type and first index in one word.
uint64_t LineKey(uint32_t type, int32_t index0) noexcept
{
    // The index passes through uint32_t first, so a negative one does not spread its sign over the
    // type: type 5 with index -1 gives 0x00000005FFFFFFFF.
    return (static_cast<uint64_t>(type) << 32) | static_cast<uint32_t>(index0);
}

// Made once and then reused: an empty result creates a GUID and writes it back under the same key.
// The result of the write is not looked at, and the new identifier is returned either way.
SString MachineIdentifier()
{
    SString identifier;
    VFoundation::VRegistry::ReadStringForKeyAbsolute(kMachineIdentifierKey, identifier, true);
    if (identifier.IsEmpty())
    {
        identifier = VCryptography::VCrypto::CreateGUID();
        VFoundation::VRegistry::WriteStringForKeyAbsolute(kMachineIdentifierKey, identifier, true);
    }
    return identifier;
}

} // namespace

// Reads the options, then prepares the log folder if summary or detail is wanted, then starts the
// logger if any of the three is on and there is a message port. The switches on the port come
// last, when the logger, its buckets and the convertor are ready.
void Torva::SetupLogging()
{
    const SString url = Options::ReadString("UsageUrl", "");
    const std::string levels = Options::ReadString("UsageLevel", "").StdString();
    std::string verboseText = Options::ReadString("UsagePostVerbose", "").StdString();
    // tolower is undefined for negative values other than EOF, hence the step through unsigned
    // char for bytes from 0x80 up.
    for (char& c : verboseText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool verbose = verboseText == "yes" || verboseText == "y" || verboseText == "true";
    bool summary = false, detail = false, runtime = false;
    // Cuts the list at its commas. "summary,detail" has 14 characters: the first item ends at 7,
    // the second runs from 8 to 14, and start = 15 ends the loop. Items must match exactly, so
    // capitals or a blank after the comma make an item unknown, and unknown items are ignored.
    for (size_t start = 0; start <= levels.size();)
    {
        size_t end = levels.find(',', start);
        if (end == std::string::npos) end = levels.size();
        const std::string item = levels.substr(start, end - start);
        summary = summary || item == "summary";
        detail = detail || item == "detail";
        runtime = runtime || item == "runtime";
        start = end + 1;
    }
    m_usageSummary.store(summary, std::memory_order_relaxed);
    m_usageDetail.store(detail, std::memory_order_relaxed);
    m_usageRuntime.store(runtime, std::memory_order_relaxed);

    if (summary || detail)
    {
        // The folder is this user's alone (0700): nobody else can plant a
        // name in it for the upload to send.
        const SString folder = Paths::GetMessageLogPath();
        if (folder.IsEmpty() || !Paths::ConstructFolderAsRequired(folder))
        {
            VLog::Trace("Failed to create message log folder\n");
            return;
        }
        const UsageLogFolder logs(folder, kLogFilePrefix, kUploadedMarker);
        // Old logs go before the upload job is made, and this run's own file is chosen only after
        // it has been posted.
        logs.DeleteOldUsageLogs(VFoundation::VDate(VFoundation::VDate::Now().Seconds() - kLogLifetimeSeconds));
        if (!url.IsEmpty())
        {
            if (UsageLogFolder::IsPermittedUploadAddress(url))
            {
                StartupJobServerIfNeeded(m_usageLogServer, "UsageLogUpload", 5, 0);
                const SString uploadURL(url.StdString() + kUploadPath);
                m_usageUploadJob =
                    logs.PostUsageLogsToServer(*m_usageLogServer, this, uploadURL, verbose, m_usageUploadClaims);
            }
            else
                VLog::Trace("Usage logs are not uploaded: UsageUrl must be an https address\n");
        }
        m_messageLogPath = logs.ChooseLogFile(detail, m_messageLogClaims);
    }

    // Runtime counts alone get here without any folder or log file.
    if (!(runtime || summary || detail) || !m_messagePort) return;
    const uint32_t vendorVersion = static_cast<uint32_t>(getVendorVersion());
    char version[48];
    std::snprintf(version, sizeof version, "%d.%d.%d.%d", static_cast<int>((vendorVersion >> 24) & 255),
                  static_cast<int>((vendorVersion >> 16) & 255), static_cast<int>((vendorVersion >> 8) & 255),
                  static_cast<int>(vendorVersion & 255));
    VMessaging::MessageLogger::LogHeaderClient client;
    client.user = MachineIdentifier();
    client.product = "Torva2";
    client.productVersion = version;
    VMessaging::MessageLogger& logger = m_messagePort->Logger();
    // Without detail the logger gets an empty path in place of the log file, even if one was
    // chosen above for the summary's name.
    if (!logger.StartLogging(detail ? m_messageLogPath : SString(), kLoggerLineCapacity, client))
    {
        VLog::Trace("Failed to start logging thread\n");
        return;
    }
    m_messageLoggerStarted = true;

    // The buckets are made before the switches go on: the convertor reads
    // them from other threads and they never change after.
    MessageLogSummary& counts = logger.GetSummary();
    for (uint32_t i = 0; i < MessageType::kNumberOfMessageTypeStrings - 1; ++i)
        counts.CreateBucket(i, MessageType::kMessageTypeStrings[i]);
    // Bucket 0 also holds the counts for other message classes, one sub-bucket per subclass, keyed
    // by the address of its class object. ConvertMessageToTextMessageForLogging looks them up by
    // the same address.
    if (MessageLogSummary::Bucket* classes = counts.GetBucket(0))
    {
        VFoundation::VClass* const base = VMessaging::Message::TheClass();
        const size_t count = VFoundation::VClass::ClassesCount();
        for (size_t i = 0; i < count; ++i)
        {
            VFoundation::VClass* cls = VFoundation::VClass::ClassAtIndex(static_cast<int>(i));
            if (cls && cls != base && cls->IsSubClassOfClass(base))
                classes->AddSubBucket(reinterpret_cast<uintptr_t>(cls), cls->Name());
        }
    }
    logger.SetLoggingTextConvertor(this);
    m_messagePort->logPostsToSynth = true;
    m_messagePort->logEditorMessages = true;
}

// The order matters: the upload is aborted and its server stopped before the job and its claims
// are let go, and the logger is stopped before the summary is written from its counts.
void Torva::ShutdownLogging()
{
    if (m_usageLogServer)
    {
        m_usageLogServer->KillAllJobs();
        // The job server only raises the flag; the running upload itself must
        // hear it, or a stalled server would hold the worker (and us) here.
        if (m_usageUploadJob) m_usageUploadJob->AbortJob();
        m_usageLogServer->StopServer();
        m_usageLogServer.reset();
    }
    m_usageUploadJob.reset();
    UsageLogFolder::ReleaseClaims(m_usageUploadClaims);
    if (m_messagePort)
    {
        m_messagePort->logPostsToSynth = false;
        m_messagePort->logEditorMessages = false;
        m_messagePort->Logger().StopLogging();
    }
    // Only beside a log file of this run: without one the name would be a
    // relative path in the host's working folder.
    if (m_usageSummary.load(std::memory_order_relaxed) && m_messageLoggerStarted && !m_messageLogPath.IsEmpty())
    {
        // Puts the summary beside the log: "run.txt" in a folder gives "run.summary.txt". The dot
        // counts only after the last slash, so a dot in a folder's name does not cut the path, and
        // a file without an extension gets ".summary.txt" added.
        std::string path = m_messageLogPath.StdString();
        const size_t dot = path.rfind('.');
        if (dot != std::string::npos && dot > path.rfind('/')) path.resize(dot + 1);
        else path += '.';
        path += "summary.txt";
        // The port needs no test here, since m_messageLoggerStarted is set only after SetupLogging
        // has found one.
        const VMessaging::MessageLogger& logger = m_messagePort->Logger();
        logger.GetHeader().WriteToFile(SString(path), "summary");
        m_messagePort->Logger().GetSummary().WriteToFile(SString(path), false);
    }
    UsageLogFolder::ReleaseClaims(m_messageLogClaims);
    // With the flag down, a second call writes no summary.
    m_messageLoggerStarted = false;
}

// Counts the message and, if detail is on, gives the text for its line. False means that no line
// is wanted, not that something failed; the counting has been done by then, so messages left out
// of the log still appear in the summary.
bool Torva::ConvertMessageToTextMessageForLogging(VMessaging::Message* message, SString& text)
{
    if (!message || !m_messagePort) return false;
    const bool mainClass = message->IsMemberOfClass(MainMessage::TheClass());
    const uint32_t type = message->GetMessageType();
    if (m_usageSummary.load(std::memory_order_relaxed) || m_usageRuntime.load(std::memory_order_relaxed))
    {
        MessageLogSummary& counts = m_messagePort->Logger().GetSummary();
        if (mainClass)
            counts.IncrementBucket(type);
        else if (MessageLogSummary::Bucket* classes = counts.GetBucket(0))
            classes->IncrementBucket(reinterpret_cast<uintptr_t>(message->Class()));
    }
    if (!m_usageDetail.load(std::memory_order_relaxed)) return false;
    if (message->IsKindOfClass(DeallocationMessage::TheClass())) return false;
    if (!mainClass)
    {
        text = message->ClassName();
        return true;
    }
    // One exchange both tests and records the last line, so two threads
    // logging at once never see half of each other's message.
    const uint64_t key = LineKey(type, message->GetMessageIndex(0));
    // A run of parameter changes for one engine gives a single line: the second message with the
    // same type and first index is dropped. Any other message of the main class stores its own
    // key, so the next parameter change is written again.
    if (type == MessageType::e_setEngineParameter)
    {
        if (m_lastLoggedMessage.exchange(key, std::memory_order_relaxed) == key) return false;
    }
    else
        m_lastLoggedMessage.store(key, std::memory_order_relaxed);
    // A type beyond the name table is written as its number; ten digits are the most a 32-bit
    // value needs.
    if (type < MessageType::kNumberOfMessageTypeStrings)
        text = MessageType::kMessageTypeStrings[type];
    else
    {
        char number[16];
        std::snprintf(number, sizeof number, "%u", type);
        text = number;
    }
    return true;
}

// Runs for the upload because SetupLogging passes this object along with the job. Jobs of another
// kind fail the cast and are ignored. The claims are released here and in JobAborted, and
// ShutdownLogging releases the same set for an upload that reached neither.
void Torva::JobCompleted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    auto* upload = dynamic_cast<VInternet::MultiFileUploadJob*>(job);
    if (!upload) return;
    VLog::TraceNoExpand("Usage logs uploaded:\n");
    TraceUploadJobOutput(*upload, kUploadTraceLineLength);
    UsageLogFolder::ReleaseClaims(m_usageUploadClaims);
}

void Torva::JobAborted(VFoundation::VJobServer*, VFoundation::VJob* job)
{
    auto* upload = dynamic_cast<VInternet::MultiFileUploadJob*>(job);
    if (!upload) return;
    VLog::TraceNoExpand("Error: Usage logs failed to post\n");
    TraceUploadJobOutput(*upload, kUploadTraceLineLength);
    UsageLogFolder::ReleaseClaims(m_usageUploadClaims);
}

// Writes the job's log line by line, each cut to the maximum: of 300 bytes, 255 are kept and "..."
// follows. A null string counts as an empty line.
void Torva::TraceUploadJobOutput(VInternet::MultiFileUploadJob& job, unsigned maximum)
{
    VLog::TraceNoExpand("Usage log upload output:\n");
    VFoundation::JobLog::Lines lines;
    job.GetLog().GetLogStrings(lines, VFoundation::JobLog::kLogTypeAll, true);
    std::string out;
    for (const auto& line : lines)
    {
        const char* text = line.first ? line.first->CString() : "";
        const size_t length = std::strlen(text);
        out.clear();
        for (size_t i = 0; i < length && i < maximum; ++i)
        {
            // Signed: bytes from 0x80 up count as below the blank too.
            const signed char c = static_cast<signed char>(text[i]);
            // Tabs and other control characters become '|', and so does each byte of a multi-byte
            // character: 0xC3 is -61 here, so a two-byte letter shows as "||".
            out += c < ' ' ? '|' : static_cast<char>(c);
        }
        if (length > maximum) out += "...";
        out += '\n';
        VLog::TraceNoExpand(out.c_str());
    }
    VLog::TraceNoExpand("End of usage log upload output\n");
}
