/*
 * Carries out a script line that puts text into a file. The constructor splits the arguments into
 * path, text and mode and throws on a wrong count, so Execute can rely on all three being set.
 * Execute needs the parser first, then checks the path, expands the text, creates the parent
 * folder if needed, and opens, writes and closes the file. The log row is written after the close,
 * so it reports the outcome of the whole sequence.
 */
#include "WriteFileInstruction.h"

#include "FileInstructionHelpers.h"
#include "InstructionSupport.h"
#include "VException.h"
#include "VFileManager.h"
#include "VPath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace InstructionSupport;
using VFoundation::SString;

V_IMPLEMENT_CLASS(CWriteFileInstruction, IInstallerInstruction)

namespace {

// Opens a regular file for writing without following a link at the path. A
// new file is 0644 whatever the umask; an existing one keeps its mode.
int OpenForWriting(const std::string& path, bool overwrite)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no reader.
    const int flags = O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (overwrite ? O_TRUNC : O_APPEND);
    // O_EXCL tells a new file from an existing one, so the mode is set only on a file made here.
    int file = open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
    if (file >= 0)
    {
        // open() applies the umask: with 077 the requested 0644 would come out as 0600.
        if (fchmod(file, 0644) != 0)
        {
            close(file);
            return -1;
        }
        return file;
    }
    if (errno != EEXIST) return -1;
    // Checked before anything is emptied: only a regular file is written.
    file = open(path.c_str(), (flags & ~O_TRUNC) | O_NOCTTY);
    if (file < 0) return -1;
    struct stat status {};
    // The order matters: ftruncate runs only once fstat has shown a regular file.
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || (overwrite && ftruncate(file, 0) != 0))
    {
        close(file);
        return -1;
    }
    return file;
}

bool WriteAll(int file, const std::string& text)
{
    for (size_t done = 0; done < text.size();)
    {
        // A write may take less than asked: if 4 of 10 bytes go out, the next call starts at
        // offset 4 with 6 left. Empty text skips the loop and succeeds.
        const ssize_t put = write(file, text.data() + done, text.size() - done);
        if (put < 0)
        {
            if (errno == EINTR) continue;
            return false;
        }
        done += size_t(put);
    }
    return true;
}

} // namespace

CWriteFileInstruction::CWriteFileInstruction() : IInstallerInstruction(TheClass()) {}

CWriteFileInstruction::CWriteFileInstruction(const SString& arguments, VFoundation::VClass* cls)
    : IInstallerInstruction(cls ? cls : TheClass())
{
    const std::vector<std::string> parts = SplitArguments(arguments.StdString());
    // Two fields leave the mode out, which is just as fatal.
    if (parts.size() < 3)
        throw VFoundation::VException(1, this,
                                      "There are not enough arguments for the write file operation to proceed");
    if (parts.size() > 3)
        throw VFoundation::VException(1, this, "There are too many arguments for the write file operation to proceed");
    m_path = parts[0];
    m_text = parts[1];
    m_writeMode = parts[2];
}

CWriteFileInstruction::~CWriteFileInstruction() = default;

bool CWriteFileInstruction::Execute()
{
    if (!m_parser) throw VFoundation::VException(1, this, "Parser is NULL. Cannot continue without the parser");
    std::string path = m_path;
    if (!FileInstructionHelpers::CheckPaths(*this, "WriteFile", {{&path, PathUse::Change}}))
    {
        AddProgress(1);
        return false;
    }
    const std::string text = ExpandText(m_parser, m_text);
    const std::string folder = VFoundation::VPath::GetDirectoryComponent(path.c_str()).StdString();
    if (!folder.empty() && !VFoundation::VFileManager::DirectoryExistsAtPath(folder.c_str()) &&
        !CreateFolder(folder, 0755))
    {
        WriteRow(m_log, Format("Failed to construct folder %s", folder.c_str()), false);
        return false;
    }
    const int file = OpenForWriting(path, m_writeMode == "Overwrite" || m_writeMode == "overwrite");
    bool written = file >= 0;
    if (written)
    {
        written = WriteAll(file, text);
        // close() comes first in the expression so that it runs even after a failed write; its own
        // error also counts as failure.
        written = close(file) == 0 && written;
    }
    WriteRow(m_log, Format("WriteFile. Path=%s, value=%s", path.c_str(), text.c_str()), written);
    AddProgress(1);
    return written;
}
