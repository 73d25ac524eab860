// SPDX-License-Identifier: GPL-3.0-or-later
#include "update_signature.h"

#include <sodium.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Signs files and checks their detached libsodium crypto_sign signatures, with keys and signatures
// passed as hex text. Each public function first makes sure libsodium is initialised through
// Ready. It then decodes its hex inputs with FromHex to the exact byte lengths libsodium expects,
// and only after that maps the file with MappedFile and passes the whole mapping to libsodium.
// Secret key bytes held in local buffers are wiped with sodium_memzero after a successful signing
// or key generation.
bool FromHex(const std::string& text, std::vector<unsigned char>* bytes, size_t expected)
{
    // Blanks around the text are dropped first. Text made only of blanks gives npos and is
    // refused.
    size_t b = text.find_first_not_of(" \t\r\n");
    size_t e = text.find_last_not_of(" \t\r\n");
    if (b == std::string::npos)
        return false;
    std::string hex = text.substr(b, e - b + 1);
    // The output is sized before decoding so sodium_hex2bin writes exactly expected bytes. A
    // string of the wrong length fails the size test before any decoding; a 64-byte signature, for
    // example, needs exactly 128 digits.
    bytes->assign(expected, 0);
    size_t length = 0;
    return hex.size() == expected * 2
        && sodium_hex2bin(bytes->data(), expected, hex.data(), hex.size(), nullptr, &length, nullptr) == 0
        && length == expected;
}

std::string ToHex(const unsigned char* data, size_t length)
{
    // sodium_bin2hex writes a terminating NUL, so one extra byte is reserved and then dropped.
    std::string hex(length * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), data, length);
    hex.pop_back();
    return hex;
}

// The file's bytes mapped for reading; an empty file maps to nothing.
class MappedFile {
public:
    // Only a regular file counts, so Ok stays false for a missing file, a folder or a device. An
    // empty file is Ok but has no mapping, because mmap refuses a length of zero.
    explicit MappedFile(const std::string& path)
    {
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st { };
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            m_size = static_cast<size_t>(st.st_size);
            m_ok = true;
            if (m_size > 0) {
                // The descriptor is closed right after this. The mapping stays valid until munmap
                // in the destructor.
                m_data = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
                if (m_data == MAP_FAILED) {
                    m_data = nullptr;
                    m_ok = false;
                }
            }
        }
        ::close(fd);
    }
    ~MappedFile()
    {
        if (m_data != nullptr)
            ::munmap(m_data, m_size);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    bool Ok() const { return m_ok; }
    const unsigned char* Data() const { return static_cast<const unsigned char*>(m_data); }
    size_t Size() const { return m_size; }

private:
    void* m_data = nullptr;
    size_t m_size = 0;
    bool m_ok = false;
};

// sodium_init returns 1 when libsodium was already initialised, so any non-negative result means
// ready.
bool Ready() { return sodium_init() >= 0; }

} // namespace

bool VerifyFileSignature(const std::string& path, const std::string& signatureText, const std::string& publicKeyHex)
{
    std::vector<unsigned char> signature, key;
    // Any malformed hex input gives false without the file being opened.
    if (!Ready() || !FromHex(signatureText, &signature, crypto_sign_BYTES)
        || !FromHex(publicKeyHex, &key, crypto_sign_PUBLICKEYBYTES))
        return false;
    MappedFile file(path);
    if (!file.Ok())
        return false;
    // An empty file has no mapping, so kEmpty gives libsodium a valid pointer while the length
    // passed stays zero.
    static const unsigned char kEmpty = 0;
    return crypto_sign_verify_detached(signature.data(), file.Size() ? file.Data() : &kEmpty, file.Size(), key.data())
        == 0;
}

std::string SignFile(const std::string& path, const std::string& secretKeyHex)
{
    std::vector<unsigned char> key;
    if (!Ready() || !FromHex(secretKeyHex, &key, crypto_sign_SECRETKEYBYTES))
        return "";
    MappedFile file(path);
    if (!file.Ok())
        return "";
    unsigned char signature[crypto_sign_BYTES];
    static const unsigned char kEmpty = 0;
    if (crypto_sign_detached(signature, nullptr, file.Size() ? file.Data() : &kEmpty, file.Size(), key.data()) != 0)
        return "";
    // The decoded secret key is wiped before the signature is returned.
    sodium_memzero(key.data(), key.size());
    return ToHex(signature, sizeof signature);
}

void MakeSigningKeyPair(std::string* publicKeyHex, std::string* secretKeyHex)
{
    unsigned char pk[crypto_sign_PUBLICKEYBYTES];
    unsigned char sk[crypto_sign_SECRETKEYBYTES];
    // On failure both outputs are cleared, so a caller can test either one for an empty string.
    if (!Ready() || crypto_sign_keypair(pk, sk) != 0) {
        publicKeyHex->clear();
        secretKeyHex->clear();
        return;
    }
    *publicKeyHex = ToHex(pk, sizeof pk);
    *secretKeyHex = ToHex(sk, sizeof sk);
    // Only the hex copy of the secret key leaves this function; the raw buffer is wiped.
    sodium_memzero(sk, sizeof sk);
}
