// Writes the demo archive that `./dev run` searches when given no file.
#include <cstdio>
#include <fstream>

#include "wave_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-demo OUTPUT\n");
    return 2;
  }
  const auto archive = tolvane::samples::DemoArchive();
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
  return out ? 0 : 1;
}
