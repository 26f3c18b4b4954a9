// What the kernel charges for the nodes' memory: 240 MB (the nodes of 10
// million numbers) mapped in slabs and written 16 bytes at a time, as the
// node arena fills it, with each slab's pages faulted in one by one or
// populated when it is mapped (MAP_POPULATE), for slabs of 1 and 4 MiB.
// Rounds alternate the four ways; prints the median wall and kernel time.
//
//   slab_pages [ROUNDS]   (default 25)
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

double KernelSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_stime.tv_usec) * 1e-6;
}

struct TWay {
  const char* Name;
  std::size_t Slab;
  int Flags;
  std::vector<double> Wall;
  std::vector<double> Kernel;
};

void Fill(TWay& way) {
  constexpr std::size_t kTotal = std::size_t{240} << 20;
  std::vector<char*> slabs;
  const auto start = std::chrono::steady_clock::now();
  const double kernel = KernelSeconds();
  for (std::size_t done = 0; done < kTotal; done += way.Slab) {
    void* mapped = mmap(nullptr, way.Slab, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | way.Flags, -1, 0);
    if (mapped == MAP_FAILED) std::exit(1);
    char* slab = static_cast<char*>(mapped);
    slabs.push_back(slab);
    for (std::size_t at = 0; at < way.Slab; at += 16) {
      const std::uint64_t value = at;
      char* const next = slab + at + 16;
      std::memcpy(slab + at, &value, 8);
      std::memcpy(slab + at + 8, &next, 8);
    }
  }
  way.Wall.push_back(
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  way.Kernel.push_back(KernelSeconds() - kernel);
  for (char* slab : slabs) munmap(slab, way.Slab);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 25;
  TWay ways[] = {
      {"1 MiB, faulted", std::size_t{1} << 20, 0, {}, {}},
      {"1 MiB, populated", std::size_t{1} << 20, MAP_POPULATE, {}, {}},
      {"4 MiB, faulted", std::size_t{4} << 20, 0, {}, {}},
      {"4 MiB, populated", std::size_t{4} << 20, MAP_POPULATE, {}, {}},
  };
  for (int round = 0; round < rounds; ++round) {
    for (TWay& way : ways) Fill(way);
  }
  std::printf("%-18s  %10s  %10s\n", "slabs", "wall ms", "kernel ms");
  for (const TWay& way : ways) {
    std::printf("%-18s  %10.1f  %10.1f\n", way.Name, Median(way.Wall) * 1e3,
                Median(way.Kernel) * 1e3);
  }
  return 0;
}
