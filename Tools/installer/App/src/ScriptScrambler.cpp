/*
 * Shifts the bytes of a script up or down by one fixed offset, in memory or from file to file.
 * Both directions go through Shifted, and the file routines share Transform, which reads the whole
 * source before it touches the destination.
 */
#include "ScriptScrambler.h"

#include "VFileManager.h"

#include <fstream>
#include <sys/stat.h>

using VFoundation::SString;

namespace {

std::string Shifted(const std::string& text, int by)
{
    std::string out(text);
    // The cast back to uint8_t wraps the sum: 0xFA + 0x0A gives 0x04, and 0x04 - 0x0A gives 0xFA
    // again.
    for (char& byte : out) byte = static_cast<char>(static_cast<uint8_t>(static_cast<uint8_t>(byte) + by));
    return out;
}

bool Transform(const SString& source, const SString& destination, int by)
{
    std::string bytes;
    // Must come before the destination is opened, because opening truncates it: source and
    // destination may then be the same file.
    if (!ReadWholeFile(source, bytes)) return false;
    const std::string transformed = Shifted(bytes, by);
    // Written as a text: a byte that became zero ends it.
    const size_t end = transformed.find('\0');
    std::ofstream out;
    VFoundation::VFileManager::OpenUTF8_ofstream(out, destination, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out.is_open()) return false;
    out.write(transformed.data(), static_cast<std::streamsize>(end == std::string::npos ? transformed.size() : end));
    out.put('\n');
    out.flush();
    // The flush pushes buffered bytes out first, so a full disk can show here; close may still
    // fail, hence the second test.
    const bool written = bool(out);
    out.close();
    return written && !out.fail();
}

} // namespace

bool ReadWholeFile(const SString& path, std::string& bytes)
{
    // Only a regular file has a length to trust: a folder's "end" may lie
    // anywhere.
    struct stat st {};
    if (stat(path.CString(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in;
    VFoundation::VFileManager::OpenUTF8_ifstream(in, path, std::ios::in | std::ios::binary);
    if (!in.is_open()) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    // A folder or a stream whose end cannot be found gives no length.
    if (!in || length < 0) return false;
    in.seekg(0, std::ios::beg);
    bytes.assign(static_cast<size_t>(length), '\0');
    in.read(bytes.data(), length);
    // A file that shrank after its length was taken reads short and fails, with bytes already
    // changed. An empty file succeeds with no bytes.
    return in.gcount() == length;
}

std::string ScrambleScriptText(const std::string& text)
{
    return Shifted(text, kScriptScrambleOffset);
}

std::string UnscrambleScriptText(const std::string& text)
{
    return Shifted(text, -int(kScriptScrambleOffset));
}

bool ScrambleScriptFile(const SString& source, const SString& destination)
{
    return Transform(source, destination, kScriptScrambleOffset);
}

bool UnscrambleScriptFile(const SString& source, const SString& destination)
{
    return Transform(source, destination, -int(kScriptScrambleOffset));
}
