/*
 * Passes lines to the application's log file, dropping them when there is no application object or
 * log file.
 */
#include "ProductLog.h"

#include "Bracklin.h"
#include "LogFile.h"

namespace ProductLog {

void Line(const char* text)
{
    if (!Bracklin::Exists()) return;
    if (LogFile* log = Bracklin::GetBracklin()->GetLogFile()) log->AddStringToLogFile(text);
}

void Banner(const char* titleLine)
{
    static const char kRule[] = "+-------------------------------------------------------------+";
    // 63 visible characters and the terminating zero.
    static_assert(sizeof(kRule) == 64);
    Line(kRule);
    Line(titleLine);
    Line(kRule);
}

} // namespace ProductLog
