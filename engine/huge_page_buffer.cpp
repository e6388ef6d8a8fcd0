#include "huge_page_buffer.h"

#include <sys/mman.h>

#include <new>

namespace tolvane {

HugePageBuffer::HugePageBuffer(std::size_t size) {
  const std::size_t whole = (size + kHugePage - 1) / kHugePage * kHugePage;
  bytes_.reset(static_cast<std::uint8_t*>(::operator new (whole, std::align_val_t{kHugePage})));
  // Only advice: without it the buffer works as well, a little slower.
  ::madvise(bytes_.get(), whole, MADV_HUGEPAGE);
}

void HugePageBuffer::Release::operator()(std::uint8_t* bytes) const noexcept {
  ::operator delete (bytes, std::align_val_t{kHugePage});
}

}  // namespace tolvane
