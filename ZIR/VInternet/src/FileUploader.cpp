#include "FileUploader.h"

#include "VException.h"
#include "VFileManager.h"

#include <cinttypes>
#include <cstdio>

namespace VInternet {

using VFoundation::SString;
using VFoundation::VCriticalSection;
using VFoundation::VCriticalSectionScopeTmpl;

FileUploader::~FileUploader()
{
    CloseFile();
}

void FileUploader::CloseFile()
{
    if (m_file.IsOpen()) m_file.Close();
}

bool FileUploader::UploadDataInBlocksInit(const SString& localPath, const SString& url)
{
    m_bytesSent = 0;
    m_localPath = localPath;
    VFoundation::VFileManager::MakePathUseHostSeparator(m_localPath);
    m_url = url;
    if (!VFoundation::VFileManager::FileExistsAtPath(m_localPath)) return false;
    if (!m_file.OpenForReading(m_localPath))
    {
        LogString("Could not open file to upload at path:");
        LogSString(m_localPath);
        SetErrorText("Failed to open disk file");
        SetStatus(kStatusFileError);
        return false;
    }
    m_fileLength = m_file.GetLength();
    if (m_fileLength > kMaximumFileLength)
    {
        LogString("File too large");
        LogSString(m_localPath);
        SetStatus(kStatusHostOrMultiError);
        CloseFile();
        return false;
    }
    SetSeekFunction(&FileUploader::SeekDataCallback);
    return InitMultiBlockUpload(m_url, static_cast<curl_off_t>(m_fileLength), &FileUploader::ReadDataCallback,
                                &FileUploader::WriteDataCallback);
}

size_t FileUploader::ReadDataCallback(char* buffer, size_t size, size_t count, void* uploader)
{
    return uploader ? static_cast<FileUploader*>(uploader)->ReadData(buffer, size, count) : 0;
}

size_t FileUploader::WriteDataCallback(char* buffer, size_t size, size_t count, void* uploader)
{
    return uploader ? static_cast<FileUploader*>(uploader)->WriteData(buffer, size, count) : 0;
}

int FileUploader::SeekDataCallback(void* uploader, curl_off_t offset, int origin)
{
    auto* self = static_cast<FileUploader*>(uploader);
    if (!self || origin != SEEK_SET || offset != 0) return CURL_SEEKFUNC_CANTSEEK;
    VCriticalSectionScopeTmpl<VCriticalSection> scope(self->ReadGuard());
    if (!self->m_file.IsOpen() || std::fseek(self->m_file.GetStream(), 0, SEEK_SET) != 0) return CURL_SEEKFUNC_FAIL;
    self->m_bytesSent = 0;
    return CURL_SEEKFUNC_OK;
}

size_t FileUploader::ReadData(char* buffer, size_t size, size_t count)
{
    VCriticalSectionScopeTmpl<VCriticalSection> scope(ReadGuard());
    if (IsAbortRequested())
    {
        CloseFile();
        return CURL_READFUNC_ABORT;
    }
    if (m_bytesSent == m_fileLength) return 0;
    if (m_file.IsOpen())
    {
        const unsigned long read = m_file.ReadBytes(buffer, static_cast<unsigned long>(size * count));
        m_bytesSent += read;
        return read;
    }
    LogString("File was not open during ReadData call:");
    LogSString(m_localPath);
    SetErrorText("Closed file in ReadData");
    SetStatus(kStatusFileError);
    return CURL_READFUNC_ABORT;
}

size_t FileUploader::WriteData(const char* buffer, size_t size, size_t count)
{
    if (IsAbortRequested()) return 0;
    const size_t n = size * count;
    if (m_response.Length() + n > kMaximumResponseLength)
    {
        LogString("Server answer longer than 1048576 bytes");
        return 0;
    }
    try
    {
        m_response.AppendData(buffer, n);
    }
    catch (const VFoundation::VException& exception)
    {
        LogString("Caught VException whilst doing data download");
        LogString(exception.Text().CString());
        return 0;
    }
    catch (...)
    {
        LogString("Caught unknown exception whilst doing data download");
        return 0;
    }
    return n;
}

bool FileUploader::UploadDataInBlocksNextBlock(bool& done)
{
    if (DoNextBlockInMultiBlockOperation(done)) return true;
    VCriticalSectionScopeTmpl<VCriticalSection> scope(ReadGuard());
    CloseFile();
    return false;
}

bool FileUploader::UploadDataInBlocksFinalize()
{
    {
        VCriticalSectionScopeTmpl<VCriticalSection> scope(ReadGuard());
        CloseFile();
    }
    if (!CheckFinalStatusOfMultiBlockOperation()) return false;
    char line[160];
    if (m_bytesSent < m_fileLength)
    {
        std::snprintf(line, sizeof line, "Data only uploaded %" PRIu64 " of %" PRIu64 " bytes", m_bytesSent,
                      m_fileLength);
        LogString(line);
        SetStatus(kStatusIncomplete);
        return false;
    }
    const std::string logged = "Uploaded file and wrote to --> " + EffectiveURL();
    LogString(logged.c_str());
    SetStatus(IsAbortRequested() ? kStatusAborted : kStatusCompleted);
    return true;
}

} // namespace VInternet
