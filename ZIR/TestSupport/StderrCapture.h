#pragma once

// Captures what the process writes to standard error, at the descriptor
// level, so lines written with write(2) or fprintf are caught alike. Death
// tests own gtest's own capture, so tests that run in a child use this.

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace TorvaTest {

// Sends standard error to /dev/null for its lifetime (benchmarks measure the
// library start without a terminal behind it).
class QuietStandardError
{
public:
    QuietStandardError() : m_saved(dup(2))
    {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(null);
    }
    ~QuietStandardError()
    {
        dup2(m_saved, 2);
        close(m_saved);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int m_saved;
};

class StderrCapture
{
public:
    StderrCapture() : file(std::tmpfile()), saved(dup(2))
    {
        std::fflush(stderr);
        dup2(fileno(file), 2);
    }
    ~StderrCapture()
    {
        if (file) Finish();
    }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string Finish()
    {
        std::string text;
        if (!file) return text;
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        std::rewind(file);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
        std::fclose(file);
        file = nullptr;
        return text;
    }

private:
    FILE* file;
    int saved;
};

} // namespace TorvaTest
