// SPDX-License-Identifier: GPL-3.0-or-later
// The one result of an operation that can fail: a code a caller can branch
// on and a message a person can read. It converts to true on success, the
// way the HTTP library's Result does, so `if (!status)` reads naturally.
#pragma once
#include <string>
#include <string_view>

enum class StatusCode {
    Ok,
    Failed, // the operation failed; the message says how
    NotFound, // a file, a record or a host that is not there
    Invalid, // input that breaks the rules of its format
    NoSpace, // the disk or the quota is full
    Network, // a connection, a name lookup or a transfer failed
    TimedOut, // a wait ran out; unlike the others, trying again may help
    Cancelled, // stopped on purpose before it finished
};

class [[nodiscard]] Status {
public:
    Status() = default;
    Status(StatusCode code, std::string message)
        : m_code(code)
        , m_strMessage(std::move(message))
    {
    }
    static Status Ok() { return {}; }
    // A failure from a system call: the code from the errno, the message
    // "<what>: <the system's reason>".
    static Status FromErrno(int error, std::string_view what);

    explicit operator bool() const { return m_code == StatusCode::Ok; }
    bool IsOk() const { return m_code == StatusCode::Ok; }
    StatusCode Code() const { return m_code; }
    // Empty on success.
    const std::string& Message() const { return m_strMessage; }

private:
    StatusCode m_code = StatusCode::Ok;
    std::string m_strMessage;
};
