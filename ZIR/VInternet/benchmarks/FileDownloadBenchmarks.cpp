// The CRC-32 against zlib's, the SHA-256 check of a 1 GiB file, and how soon
// a resumed 1 GiB download starts transferring after Init.
#include "Crc32.h"
#include "FileDownloader.h"
#include "PlatformHTTP.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
const bool g_curl = VFoundation::Platform::HTTPGlobalInit();
constexpr uint64_t kGiB = uint64_t(1) << 30;

// The fixed seed gives the same bytes on each call, so both CRC benchmarks work on identical
// input.
std::vector<unsigned char> RandomBuffer(size_t n)
{
    std::mt19937 generator(5);
    std::vector<unsigned char> bytes(n);
    for (auto& b : bytes) b = static_cast<unsigned char>(generator());
    return bytes;
}

// Makes a new folder per call, which the caller removes. mkdtemp writes the unique name over the
// X's, so the pattern has to be a writable string; an unset or empty TMPDIR falls back to /tmp.
fs::path Scratch()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/download-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// Seeks to the last byte and writes just that one, so a file system with holes stores almost
// nothing while reads return zeros for the full length. The size must be at least 1, as size - 1
// is the seek position.
void MakeSparse(const fs::path& path, uint64_t size)
{
    std::ofstream out(path, std::ios::binary);
    out.seekp(static_cast<std::streamoff>(size - 1));
    out.put('\0');
}

void BM_Crc32(benchmark::State& state)
{
    const auto bytes = RandomBuffer(64u << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(VInternet::Crc32::crc32_8bytes(bytes.data(), bytes.size(), 0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_Crc32)->Unit(benchmark::kMillisecond);

// The same 64 MiB buffer and the same throughput counter as BM_Crc32, so the two rates compare
// directly.
void BM_ZlibCrc32(benchmark::State& state)
{
    const auto bytes = RandomBuffer(64u << 20);
    for (auto _ : state)
        benchmark::DoNotOptimize(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ZlibCrc32)->Unit(benchmark::kMillisecond);

void BM_SHA256OfFile1GiB(benchmark::State& state)
{
    const fs::path folder = Scratch();
    const fs::path file = folder / "big";
    MakeSparse(file, kGiB);
    for (auto _ : state) benchmark::DoNotOptimize(VInternet::FileDownloader::SHA256OfFile(file.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kGiB));
    fs::remove_all(folder);
}
BENCHMARK(BM_SHA256OfFile1GiB)->Unit(benchmark::kMillisecond)->Iterations(3);

// Answers HEAD with the size and date of a 1 GiB resource and a ranged GET
// with 206 and zeros, without making the body first.
class RangeServer
{
public:
    RangeServer()
    {
        m_socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        // The port stays 0, which makes bind pick a free one; getsockname then reads it back for
        // URL.
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Listening starts before the thread does, so a client may connect as soon as the
        // constructor returns, even if Serve has not reached accept yet.
        listen(m_socket, 8);
        m_thread = std::thread([this] { Serve(); });
    }
    // The shutdown wakes a thread blocked in accept, which then fails and lets Serve return. The
    // join comes last in the body, so the thread is gone before the members it reads are
    // destroyed.
    ~RangeServer()
    {
        m_stop = true;
        shutdown(m_socket, SHUT_RDWR);
        close(m_socket);
        m_thread.join();
    }
    std::string URL() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/big"; }

private:
    // Handles one connection at a time and closes it after one answer, matching the Connection:
    // close header it sends.
    void Serve()
    {
        std::vector<char> zeros(1 << 16, 0);
        while (!m_stop)
        {
            const int client = accept(m_socket, nullptr, nullptr);
            if (client < 0) return;
            std::string request;
            char buffer[4096];
            // A request may arrive in several pieces, so reading goes on until the blank line that
            // ends the headers, or until the peer closes or fails.
            while (request.find("\r\n\r\n") == std::string::npos)
            {
                const ssize_t n = recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<size_t>(n));
            }
            const bool head = request.compare(0, 4, "HEAD") == 0;
            uint64_t from = 0;
            const size_t range = request.find("Range: bytes=");
            // 13 is the length of "Range: bytes=", so parsing starts at the first digit and stops
            // at the hyphen: "Range: bytes=536870912-" gives 536870912. Without a range, from
            // stays 0 and the answer is a plain 200.
            if (range != std::string::npos) from = std::strtoull(request.c_str() + range + 13, nullptr, 10);
            std::string answer = from ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
            // For from = 536870912 the length is 536870912 and the range reads
            // 536870912-1073741823/1073741824; the end is inclusive, hence kGiB - 1.
            answer += "Content-Length: " + std::to_string(kGiB - from) + "\r\n";
            if (from)
                answer += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(kGiB - 1) + "/" +
                          std::to_string(kGiB) + "\r\n";
            answer += "Last-Modified: Wed, 21 Oct 2015 07:28:00 GMT\r\nConnection: close\r\n\r\n";
            // MSG_NOSIGNAL turns a write to a connection the client has closed into an error
            // return; the default SIGPIPE would end the benchmark process.
            send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
            // Enough for the client's first block; the rest is never wanted.
            if (!head) send(client, zeros.data(), zeros.size(), MSG_NOSIGNAL);
            close(client);
        }
    }

    int m_socket = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void BM_ResumeFromTheMiddleStartsTransfer(benchmark::State& state)
{
    RangeServer server;
    const fs::path folder = Scratch();
    const fs::path destination = folder / "big.bin";
    // As Unix seconds, 1445412480 is 21 Oct 2015 07:28:00 GMT, the Last-Modified the server sends.
    // The part's path is built from that date, so the two must change together.
    const fs::path part = VInternet::FileDownloader::ConstructTempPath(
                              destination.c_str(), VFoundation::VDate(int64_t(1445412480)))
                              .CString();
    MakeSparse(part, kGiB / 2);
    for (auto _ : state)
    {
        // The previous pass may have added bytes to the part; cutting it back to half makes each
        // pass resume from the same offset.
        fs::resize_file(part, kGiB / 2);
        VInternet::FileDownloader downloader;
        const auto start = std::chrono::steady_clock::now();
        if (!downloader.DownloadDataInBlocksInit(server.URL().c_str(), destination.c_str(),
                                                 static_cast<const VInternet::FileChecks*>(nullptr)))
        {
            state.SkipWithError("Init failed");
            break;
        }
        bool finished = false;
        // The first change in the part's byte count marks the start of the transfer, so the loop
        // does not wait for the remaining half.
        while (downloader.GetPartBytes() == kGiB / 2 && !finished)
            if (!downloader.DownloadDataInBlocksNextBlock(finished)) break;
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Only Init and the blocks up to the first new bytes are reported; resizing the part and
        // aborting the download stay outside the time.
        state.SetIterationTime(seconds);
        downloader.Abort();
        downloader.CloseTempFileIfOpen();
    }
    fs::remove_all(folder);
}
BENCHMARK(BM_ResumeFromTheMiddleStartsTransfer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
