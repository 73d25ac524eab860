// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine_noise_filter.h"

#include "platform/file_io.h"

#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <unistd.h>

bool IsEngineNoise(std::string_view line)
{
    static constexpr std::string_view kMarks[] = {
        "qt.webenginecontext",
        "GL Type",
        "Init Parameters",
        "Sandboxing disabled",
        "XDG_RUNTIME_DIR",
        "WebEngineContext used before",
        "No suitable graphics backend found",
    };
    for (std::string_view mark : kMarks)
        if (line.find(mark) != std::string_view::npos)
            return true;
    return false;
}

std::atomic<CEngineNoiseFilter*> CEngineNoiseFilter::s_pActive { nullptr };

CEngineNoiseFilter* CEngineNoiseFilter::Active() { return s_pActive; }

CEngineNoiseFilter::CEngineNoiseFilter()
{
    CEngineNoiseFilter* none = nullptr;
    // A second filter would read the first one's pipe and write to it again.
    if (!s_pActive.compare_exchange_strong(none, this))
        return;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return;
    std::cerr.flush();
    std::fflush(stderr);
    m_nSavedStderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    // fd 2 itself must stay inheritable: the engine's helpers write there too.
    if (m_nSavedStderr < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
        close(ends[0]);
        close(ends[1]);
        if (m_nSavedStderr >= 0)
            close(m_nSavedStderr);
        m_nSavedStderr = -1;
        return;
    }
    close(ends[1]);
    m_nReadEnd = ends[0];
    m_pump = std::thread([this] { Pump(); });
}

CEngineNoiseFilter::~CEngineNoiseFilter()
{
    CEngineNoiseFilter* self = this;
    s_pActive.compare_exchange_strong(self, nullptr);
    if (m_nSavedStderr < 0)
        return;
    std::cerr.flush();
    std::fflush(stderr);
    // Helper processes that outlive the engine may still hold the pipe open:
    // take back stderr, then read what is there and stop.
    dup2(m_nSavedStderr, STDERR_FILENO);
    m_bStop = true;
    m_pump.join();
    close(m_nReadEnd);
    close(m_nSavedStderr);
}

void CEngineNoiseFilter::Pass(std::string_view line)
{
    if (line.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        // The report ends with a blank line; other blank lines pass.
        if (m_bInReport) {
            m_bInReport = false;
            return;
        }
    } else if (line.find("GL Type") != std::string_view::npos
        || line.find("Init Parameters") != std::string_view::npos) {
        m_bInReport = true;
    }
    if (m_bInReport || IsEngineNoise(line))
        return;
    std::lock_guard<std::mutex> hold(m_writeLock);
    if (m_strStatus.empty()) {
        Write(line);
        return;
    }
    // Clear the status, write the line (ended, so the status gets a line of its own), draw the status again.
    Write("\r\x1b[K");
    Write(line);
    if (line.back() != '\n')
        Write("\n");
    Write(m_strStatus);
}

void CEngineNoiseFilter::Write(std::string_view bytes)
{
    const int fd = m_nSavedStderr >= 0 ? m_nSavedStderr : STDERR_FILENO;
    // A terminal that cannot be written to leaves nobody to tell.
    static_cast<void>(WriteAll(fd, bytes, "stderr"));
}

void CEngineNoiseFilter::ShowStatus(const std::string& text)
{
    // What went to std::cerr before must reach the pump first.
    std::cerr.flush();
    std::lock_guard<std::mutex> hold(m_writeLock);
    m_strStatus = text;
    Write("\r\x1b[K" + text);
}

void CEngineNoiseFilter::EndStatus()
{
    std::lock_guard<std::mutex> hold(m_writeLock);
    if (m_strStatus.empty())
        return;
    m_strStatus.clear();
    Write("\n");
}

void CEngineNoiseFilter::Pump()
{
    std::string pending;
    char buffer[4096];
    for (;;) {
        pollfd readable { m_nReadEnd, POLLIN, 0 };
        const int ready = poll(&readable, 1, 100);
        if (ready <= 0 || !(readable.revents & (POLLIN | POLLHUP))) {
            if (m_bStop)
                break;
            continue;
        }
        const ssize_t n = read(m_nReadEnd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(n));
        for (size_t lf = pending.find('\n'); lf != std::string::npos; lf = pending.find('\n')) {
            Pass(std::string_view(pending).substr(0, lf + 1));
            pending.erase(0, lf + 1);
        }
    }
    if (!pending.empty())
        Pass(pending);
}
