// libFuzzer target: describing finds reads only headers, stays within the
// file, and never trips the sanitizers, whatever the bytes claim.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "finds/find_details.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const int fd = ::memfd_create("details", 0);
  if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    std::abort();
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  // Every "RIFF" as a find, as the original search would list them, and
  // one offset past the end as a file that shrank after the search.
  std::vector<std::int64_t> offsets;
  for (std::size_t i = 0; i + 4 <= size && offsets.size() < 64; ++i) {
    if (std::memcmp(data + i, "RIFF", 4) == 0) offsets.push_back(static_cast<std::int64_t>(i));
  }
  offsets.push_back(static_cast<std::int64_t>(size) + 3);

  const std::vector<tolvane::FindDetails> finds = tolvane::DescribeFinds(path, offsets);
  Check(finds.size() == offsets.size());
  for (std::size_t i = 0; i < finds.size(); ++i) {
    const tolvane::FindDetails& find = finds[i];
    Check(find.offset == offsets[i]);
    Check(find.End() >= find.offset + 8 && find.pastEnd >= 0);
    Check(find.pastEnd == 0 || find.End() - find.pastEnd == static_cast<std::int64_t>(size));
    Check(find.form.size() == 0 || find.form.size() == 4);
    Check(!find.title || find.title->size() <= 256);
    if (find.frames) Check(find.format && find.dataSize);
    if (find.inside) {
      const tolvane::FindDetails& outer = finds.at(static_cast<std::size_t>(*find.inside - 1));
      Check(outer.offset < find.offset && find.End() <= outer.End());
      bool listed = false;
      for (const int number : outer.contains) listed = listed || number == static_cast<int>(i) + 1;
      Check(listed);
    }
  }
  return 0;
}
