#include "VLTSecret.h"

#include "VLTSecretTesting.h"

#include <new>
#include <openssl/crypto.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

VLTSecretReleaseObserver gReleaseObserver = nullptr;

// Whole pages: a lock or an unlock of one secret never touches another's bytes (locks on a
// page do not stack), and the pages can be left out of core dumps as a whole.
std::size_t _VLTBufferLength() noexcept {
  static const std::size_t length = [] {
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t pageSize = page > 0 ? static_cast<std::size_t>(page) : 4096;
    return (VLTSecret::kCapacity + 1 + pageSize - 1) / pageSize * pageSize;
  }();
  return length;
}

}  // namespace

void _VLTSecretObserveReleaseForTesting(VLTSecretReleaseObserver observer) noexcept { gReleaseObserver = observer; }

void VLTWipeBuffer(void* bytes, std::size_t size) noexcept {
  if (bytes && size > 0) OPENSSL_cleanse(bytes, size);
}

VLTSecret::VLTSecret() {
  const std::size_t length = _VLTBufferLength();
  void* pages = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  // Best effort: a locked page is never written to swap, and a page left out of dumps stays
  // out even where core dumps are on. Either may be refused (limits, old kernels).
  (void)::mlock(pages, length);
  (void)::madvise(pages, length, MADV_DONTDUMP);
  _bytes = static_cast<char*>(pages);  // new anonymous pages are zeros: the text is "" already
}

VLTSecret::~VLTSecret() { _release(); }

VLTSecret::VLTSecret(VLTSecret&& other) noexcept : _bytes(other._bytes), _size(other._size) {
  other._bytes = nullptr;
  other._size = 0;
}

VLTSecret& VLTSecret::operator=(VLTSecret&& other) noexcept {
  if (this != &other) {
    _release();
    _bytes = other._bytes;
    _size = other._size;
    other._bytes = nullptr;
    other._size = 0;
  }
  return *this;
}

void VLTSecret::_release() noexcept {
  if (!_bytes) return;
  const std::size_t length = _VLTBufferLength();
  VLTWipeBuffer(_bytes, length);
  if (gReleaseObserver) gReleaseObserver(_bytes, length);
  ::munlock(_bytes, length);
  ::munmap(_bytes, length);
  _bytes = nullptr;
  _size = 0;
}

const char* VLTSecret::c_str() const noexcept { return _bytes ? _bytes : ""; }

// Every byte past the text is zero (fresh pages, and clear() wipes to zeros), so the text
// stays NUL-terminated without writing a terminator.
bool VLTSecret::append(char byte) noexcept {
  if (!_bytes || _size == kCapacity) return false;
  _bytes[_size++] = byte;
  return true;
}

void VLTSecret::clear() noexcept {
  if (_bytes) VLTWipeBuffer(_bytes, _size);
  _size = 0;
}

bool VLTSecret::matches(const VLTSecret& other) const noexcept {
  return _size == other._size && CRYPTO_memcmp(c_str(), other.c_str(), _size) == 0;
}
