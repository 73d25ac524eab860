// SPDX-License-Identifier: GPL-3.0-or-later
// Reading files that come from outside the program with a cap on their size:
// a device (/dev/zero) or a runaway file never grows the program without bound.
#pragma once
#include "platform/status.h"

#include <cstddef>
#include <string>

// A saved page or reply (`farewise-cli parse`, `render` records). The largest
// result page a real site sends is well under 1 MB and the simulator's huge
// page is 5 MB; 64 MB leaves room for any page while keeping the document
// model's memory (about ten times the bytes) in reach of a desktop.
inline constexpr size_t kMaxDocumentBytes = size_t { 64 } << 20;

// Reads the file whole into `bytes`. A failure with a message naming the file
// when it cannot be opened, is a folder, or holds more than `cap` bytes; at
// most cap + 1 bytes are read, also from a device or a pipe. `requireRegular`
// also refuses anything but a regular file (a device, a pipe).
Status ReadFileBounded(const std::string& path, size_t cap, std::string* bytes, bool requireRegular = false);

// "64 MB": a cap as people read it.
std::string SizeText(size_t bytes);
