// SPDX-License-Identifier: GPL-3.0-or-later
// A real nginx for the download tests: started as this test's own child with
// a temporary configuration on a free loopback port, serving one folder.
#pragma once
#include "test_support.h"

#include <chrono>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

namespace testing_support {

// Runs nginx as a child process for as long as the object lives; construction blocks until the
// server accepts a connection, the process exits, or 20 seconds pass, and Ready() tells which.
class NginxServer {
public:
    // serverExtra: more directives for the server block (locations).
    explicit NginxServer(const std::string& root, const std::string& serverExtra = "")
        : m_root(root)
    {
        // Without an executable nginx at this path the object does nothing: m_pid stays -1,
        // Ready() is false and the destructor has nothing to stop.
        if (::access("/usr/sbin/nginx", X_OK) != 0)
            return;
        // The port must be known before the configuration is written, because the listen directive
        // embeds it.
        m_port = FreePort();
        std::string conf = m_dir / "nginx.conf";
        std::string d = m_dir.Path();
        std::filesystem::create_directories(d + "/temp");
        // With daemon and master process off, nginx stays a single foreground process whose pid is
        // m_pid, so the destructor's SIGTERM and waitpid reach the server itself. Every log, pid
        // and temp path points into the temporary folder. serverExtra is pasted verbatim after the
        // root directive, so it must consist of complete directives.
        WriteFile(conf,
            std::string(::geteuid() == 0 ? "user root;\n" : "")
                + "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                  "pid "
                + d + "/nginx.pid;\nerror_log " + d
                + "/error.log;\n"
                  "events { worker_connections 64; }\n"
                  "http {\n  access_log "
                + d
                + "/access.log;\n"
                  "  client_body_temp_path "
                + d + "/temp/body;\n  proxy_temp_path " + d
                + "/temp/proxy;\n"
                  "  fastcgi_temp_path "
                + d + "/temp/fastcgi;\n  uwsgi_temp_path " + d
                + "/temp/uwsgi;\n"
                  "  scgi_temp_path "
                + d
                + "/temp/scgi;\n  default_type application/octet-stream;\n"
                  "  sendfile on;\n"
                  "  server {\n    listen 127.0.0.1:"
                + std::to_string(m_port) + ";\n    root " + root + ";\n" + serverExtra + "  }\n}\n");
        // -e sets the error log before the configuration is read, so startup errors also land
        // where ErrorLog() reads.
        std::vector<std::string> args = { "/usr/sbin/nginx", "-p", d, "-e", d + "/error.log", "-c", conf };
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
            return;
        }
        // Ready once it accepts a connection.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            int s = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a {};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(m_port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            bool up = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(s);
            if (up) {
                m_ready = true;
                return;
            }
            int status = 0;
            // A child that has already exited, for example one that rejected the configuration, is
            // reaped here. m_pid is reset so the destructor never signals a pid that may have been
            // reused.
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
            // Polling every 50 ms allows about 400 attempts within 20 seconds. On timeout m_pid
            // stays set, so the destructor still stops the process.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // The destructor body runs before members are destroyed, so nginx is stopped while m_dir still
    // exists. The blocking waitpid reaps the child so no zombie is left.
    ~NginxServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    // Copies are deleted because two owners would signal and reap the same pid.
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    bool Ready() const { return m_ready; }
    std::string ErrorLog() const { return ReadFile(m_dir / "error.log"); }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    // Binding port 0 lets the kernel choose a free loopback port, which getsockname reads back.
    // The socket is closed so that nginx can bind that port afterwards.
    static int FreePort()
    {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(s);
        return ntohs(a.sin_port);
    }

    TempDir m_dir;
    std::string m_root;
    int m_port = 0;
    pid_t m_pid = -1;
    bool m_ready = false;
};

} // namespace testing_support
