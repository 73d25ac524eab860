// SPDX-License-Identifier: GPL-3.0-or-later
// Puts an update archive into the program folder whole or not at all. Every
// entry is checked against the size limits and against the other entries'
// names before anything is written; the entries are then unpacked into a
// staging folder beside the program folder, and only when every one of them
// was written and its CRC checked are they moved into place (the files they
// replace are put back if a move fails).
#pragma once
#include "update_failure.h"

#include <cstdint>
#include <string>

// The uncompressed total an archive may declare, and the ratio of uncompressed
// to compressed size that no entry may exceed: both refuse an archive before
// a byte is written.
constexpr int64_t kMaxUnpackedBytes = int64_t { 512 } << 20;
constexpr int64_t kMaxEntryRatio = 200;

struct ApplyResult {
    UpdateFailure failure = UpdateFailure::kNone;
    std::string entry; // the entry or file the failure names, if any
    bool Ok() const { return failure == UpdateFailure::kNone; }
};

// Checks, stages and moves the archive's entries into folder.
ApplyResult ApplyArchive(const std::string& archive, const std::string& folder);
