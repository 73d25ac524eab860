// SPDX-License-Identifier: GPL-3.0-or-later
#include "status.h"

#include <cerrno>
#include <cstring>

Status Status::FromErrno(int error, std::string_view what)
{
    StatusCode code = StatusCode::Failed;
    // An errno value not listed here gives Failed; several related values share one code.
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        code = StatusCode::NotFound;
        break;
    case ENOSPC:
    case EDQUOT:
        code = StatusCode::NoSpace;
        break;
    case EINVAL:
        code = StatusCode::Invalid;
        break;
    case ETIMEDOUT:
        code = StatusCode::TimedOut;
        break;
    case ECONNREFUSED:
    case ECONNRESET:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EPIPE:
        code = StatusCode::Network;
        break;
    case ECANCELED:
        code = StatusCode::Cancelled;
        break;
    default:
        break;
    }
    std::string message(what);
    message += ": ";
    // With error 0 the message carries the system text for EIO rather than the text for success.
    message += std::strerror(error ? error : EIO);
    return { code, std::move(message) };
}
