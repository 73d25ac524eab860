// SPDX-License-Identifier: GPL-3.0-or-later
// Detached Ed25519 signatures of update archives. The home site publishes the
// signature beside the archive (its address + ".sig", 128 hex digits); the
// updater unpacks nothing that the public key in `update.public_key` does not
// vouch for.
#pragma once
#include <string>

// True when signatureText (hex, surrounding blanks allowed) is a valid
// signature of the file's bytes under publicKeyHex.
bool VerifyFileSignature(const std::string& path, const std::string& signatureText, const std::string& publicKeyHex);
// The hex signature of the file's bytes, for the simulator and tests; "" on failure.
std::string SignFile(const std::string& path, const std::string& secretKeyHex);
// A fresh key pair in hex.
void MakeSigningKeyPair(std::string* publicKeyHex, std::string* secretKeyHex);
