// SPDX-License-Identifier: GPL-3.0-or-later
// Every way an update can fail, each with a message of its own, so that the
// user (and a script reading the exit status and stderr) learns which it was.
#pragma once

enum class UpdateFailure {
    kNone,
    kNetwork, // connection, send or receive failure, a refused answer
    kStalled, // the download kept stopping without getting further
    kMissing, // no archive at the address or path
    kNotZip, // not a zip archive at all, a folder among them
    kTruncated,
    kEmpty, // an archive without entries
    kDamagedEntry, // an entry whose data or CRC is wrong
    kSignature,
    kTooLarge, // the download, the declared total or an entry's ratio over the limit
    kUnsafeEntry, // a link, or a name that leaves the program folder
    kDuplicateName,
    kFileFolderClash,
    kWriteFailed, // the program folder could not be written
    kNotHttp, // an address the updater cannot download (https, another scheme)
    kAnotherHost, // an address off the home site's domain, or a redirect there
    kBadHeaders, // a response head too long or too slow
    kDeadline, // the download took longer than `update.deadline_minutes`
    kTooSlow, // slower than `update.min_rate` over a whole window
    kNoSignature, // a local archive without its ".sig" beside it
    kUnsupportedMethod, // an entry compressed with a method the updater cannot decompress
};
