#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace TestTools {

namespace {

// Waits for the socket to become readable while the server is not stopping;
// false on stop.
template <class StopFn>
bool WaitReadable(int socket, StopFn stopping)
{
    for (;;)
    {
        if (stopping()) return false;
        pollfd entry{socket, POLLIN, 0};
        // The 20 ms limit bounds how long a stop can go unnoticed. A hang-up also counts as
        // readable here; the recv that follows reports it.
        const int ready = ::poll(&entry, 1, 20);
        if (ready > 0) return true;
        if (ready < 0 && errno != EINTR) return false;
    }
}

bool SendAll(int socket, const char* data, size_t size)
{
    while (size > 0)
    {
        // send may take just part of the data, hence the loop. MSG_NOSIGNAL turns a client's
        // hang-up into an error return; otherwise SIGPIPE could end the whole test program.
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

const char* Reason(int status)
{
    switch (status)
    {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

} // namespace

// Names match without regard to case. A repeated header gives its values in order of arrival, and
// an absent one gives an empty list.
std::vector<std::string> LoopbackServer::Request::Header(const std::string& name) const
{
    std::vector<std::string> values;
    for (const auto& header : headers)
        if (header.first.size() == name.size() && ::strcasecmp(header.first.c_str(), name.c_str()) == 0)
            values.push_back(header.second);
    return values;
}

LoopbackServer::LoopbackServer()
{
    m_listenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname reads back below.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listenSocket < 0 || ::bind(m_listenSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listenSocket, 16) != 0 ||
        ::getsockname(m_listenSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    // Started last, because the thread uses the listening socket at once. After a failed setup no
    // thread runs.
    m_thread = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer()
{
    Stop();
}

// The thread is joined before the socket is closed, since it may still be polling that descriptor.
// A second call does nothing harmful: the thread is no longer joinable and the socket is -1, so
// the destructor can follow an explicit Stop().
void LoopbackServer::Stop()
{
    m_stop.store(true);
    if (m_thread.joinable()) m_thread.join();
    if (m_listenSocket >= 0) ::close(m_listenSocket);
    m_listenSocket = -1;
}

std::string LoopbackServer::URL(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void LoopbackServer::AddReply(const Reply& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies.push_back(reply);
}

// Returns a copy, so the caller can read it while the server thread goes on recording.
std::vector<LoopbackServer::Request> LoopbackServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

size_t LoopbackServer::CountRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

void LoopbackServer::SetReplyForPath(const std::string& path, const Reply& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_pathReplies)
        if (entry.first == path)
        {
            entry.second = reply;
            return;
        }
    m_pathReplies.emplace_back(path, reply);
}

// A reply tied to the path wins and leaves the queue untouched. Otherwise the queue is used up
// except for its last entry, which repeats: with A and B queued, three requests get A, B and B.
// With nothing prepared the answer is a default Reply.
LoopbackServer::Reply LoopbackServer::NextReply(const std::string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& entry : m_pathReplies)
        if (entry.first == path) return entry.second;
    if (m_replies.empty()) return Reply();
    Reply reply = m_replies.front();
    if (m_replies.size() > 1) m_replies.pop_front();
    return reply;
}

void LoopbackServer::Serve()
{
    auto stopping = [this] { return Stopping(); };
    while (WaitReadable(m_listenSocket, stopping))
    {
        const int connection = ::accept4(m_listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        HandleConnection(connection);
        ::close(connection);
    }
}

void LoopbackServer::HandleConnection(int socket)
{
    auto stopping = [this] { return Stopping(); };
    std::string received;
    size_t headerEnd = std::string::npos;
    char buffer[65536];
    // The blank line may be split over two reads, so the whole text is searched again after each
    // one.
    while ((headerEnd = received.find("\r\n\r\n")) == std::string::npos)
    {
        if (!WaitReadable(socket, stopping)) return;
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0) return; // closed before a whole request: nothing recorded
        received.append(buffer, static_cast<size_t>(n));
    }

    Request request;
    const std::string head = received.substr(0, headerEnd);
    // The last read may have brought the start of the body along; those bytes count towards it
    // below.
    std::string rest = received.substr(headerEnd + 4);
    size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    // "GET /a?b=1 HTTP/1.1" gives the method "GET", the target "/a?b=1", the path "/a" and the
    // query "b=1". Replies are looked up by the path without its query.
    const size_t firstSpace = requestLine.find(' ');
    const size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    request.method = requestLine.substr(0, firstSpace);
    std::string target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    request.target = target;
    const size_t question = target.find('?');
    request.path = target.substr(0, question);
    if (question != std::string::npos) request.query = target.substr(question + 1);
    // The head was cut before the blank line, so its last header has no line end; find then
    // returns npos, and the loop stops after that header. A request without headers skips the
    // loop.
    while (lineEnd != std::string::npos && lineEnd < head.size())
    {
        const size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string line = head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        size_t valueStart = colon + 1;
        while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
        request.headers.emplace_back(line.substr(0, colon), line.substr(valueStart));
    }

    // Chosen before the rest of the body is read, because the reply also says how slowly to read
    // it and whether to keep it.
    const Reply reply = NextReply(request.path);
    // A client that sends Expect may hold its body back until it sees this interim answer, so it
    // must go out before the body is awaited.
    if (!request.Header("Expect").empty()) SendAll(socket, "HTTP/1.1 100 Continue\r\n\r\n", 25);
    const std::vector<std::string> lengths = request.Header("Content-Length");
    const uint64_t expected = lengths.empty() ? 0 : std::stoull(lengths.front());
    request.bodySize = rest.size();
    if (reply.keepBody) request.body = rest;
    // bodySize counts the received bytes even when the body itself is not kept. A client that
    // closes early is still recorded with the shorter size, while a stop during the wait records
    // nothing.
    while (request.bodySize < expected)
    {
        if (reply.slowReadPauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.slowReadPauseMs));
        if (!WaitReadable(socket, stopping)) return;
        const size_t want = reply.slowReadChunk > 0 ? static_cast<size_t>(reply.slowReadChunk) : sizeof buffer;
        const ssize_t n = ::recv(socket, buffer, std::min(want, sizeof buffer), 0);
        if (n <= 0) break;
        request.bodySize += static_cast<uint64_t>(n);
        if (reply.keepBody) request.body.append(buffer, static_cast<size_t>(n));
    }
    {
        // Recorded before any answer goes out, so a test that has its answer also finds its
        // request. The inner block releases the lock before the pauses below, which would
        // otherwise block the test's calls.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
    }

    if (reply.stall)
    {
        while (!Stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    if (reply.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
    std::string body = reply.body;
    // A body given as text wins over a size. A generated one repeats the alphabet, so offset 26 is
    // 'a' again and a client's piece can be checked against its position.
    if (body.empty() && reply.bodySize > 0)
    {
        body.resize(reply.bodySize);
        for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
    }
    // Inverts one byte and keeps the length. The offset counts from the start of the full body,
    // because this happens before a range is cut out.
    if (reply.flipByteAt >= 0 && static_cast<size_t>(reply.flipByteAt) < body.size())
        body[static_cast<size_t>(reply.flipByteAt)] = static_cast<char>(~body[static_cast<size_t>(reply.flipByteAt)]);
    int status = reply.status;
    const bool isHead = request.method == "HEAD";
    if (isHead && reply.headStatus > 0) status = reply.headStatus;
    std::string contentRange;
    const std::vector<std::string> ranges = request.Header("Range");
    // Just the start of the range is used, as stoull stops at the dash. For "bytes=10-" and a body
    // of 100 bytes the answer is status 206 with "bytes 10-99/100" and 90 bytes. A start at or
    // past the end gets the whole body with status 200.
    if (reply.honourRange && !ranges.empty() && ranges.front().compare(0, 6, "bytes=") == 0 && status == 200)
    {
        const size_t from = std::stoull(ranges.front().substr(6));
        if (from < body.size())
        {
            contentRange = "bytes " + std::to_string(from) + "-" + std::to_string(body.size() - 1) + "/" +
                           std::to_string(body.size());
            body.erase(0, from);
            status = 206;
        }
    }
    std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) + "\r\n";
    // Taken after the range cut but before any shortening below, so a reply that closes or stalls
    // early has announced more than it sends. A HEAD request gets the length of the body it does
    // not receive.
    if (!reply.noContentLength) answer += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    if (!contentRange.empty()) answer += "Content-Range: " + contentRange + "\r\n";
    if (!reply.lastModified.empty()) answer += "Last-Modified: " + reply.lastModified + "\r\n";
    if (!reply.location.empty()) answer += "Location: " + reply.location + "\r\n";
    for (const std::string& line : reply.headers) answer += line + "\r\n";
    // Without a Content-Length, closing the connection is what tells the client that the body has
    // ended.
    answer += "Connection: close\r\n\r\n";
    if (!SendAll(socket, answer.data(), answer.size()) || isHead) return;
    if (reply.stallAfterHeaders)
    {
        while (!Stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return;
    }
    size_t length = body.size();
    if (reply.closeAfterBytes >= 0) length = std::min(length, static_cast<size_t>(reply.closeAfterBytes));
    // Sends the first part and then holds the connection open until the client hangs up or the
    // server stops.
    if (reply.stallAfterBytes >= 0)
    {
        length = std::min(length, static_cast<size_t>(reply.stallAfterBytes));
        if (!SendAll(socket, body.data(), length)) return;
        while (!Stopping())
        {
            pollfd ready{socket, POLLIN, 0};
            if (::poll(&ready, 1, 10) <= 0) continue;
            char byte = 0;
            // A readable socket that yields no bytes means that the client has closed. Peeking
            // leaves real data unread, so poll would return at once again; the pause below keeps
            // that from becoming a busy loop.
            if (::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0) return; // hung up
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return;
    }
    // With 10 bytes and a chunk of 4 the pieces are 4, 4 and 2, with the pause before the second
    // and third. Without a chunk size the whole length goes in one piece, and an empty body skips
    // the loop.
    const size_t piece = reply.trickleChunk > 0 ? reply.trickleChunk : length;
    for (size_t sent = 0; sent < length && !Stopping(); sent += piece)
    {
        if (sent > 0 && reply.tricklePauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(reply.tricklePauseMs));
        if (!SendAll(socket, body.data() + sent, std::min(piece, length - sent))) return;
    }
}

std::string PercentDecode(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        // Two more characters must follow the percent sign: "%2F" becomes "/", while "%2" at the
        // end of the text is copied as it is. A plus sign stays a plus sign.
        if (text[i] == '%' && i + 2 < text.size())
        {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
        else out += text[i];
    }
    return out;
}

} // namespace TestTools
