// The floor of the machine for morvu_3's job: the work any list-based morvu_3
// cannot avoid, with no parsing and no formatting. It reads morvu_3_inp.txt
// once in 256 KiB reads, links 1.5 16-byte nodes per number in order, walks
// them once, and writes OUTPUT_BYTES bytes in 1 MiB writes.
//
//   machine_floor COUNT OUTPUT_BYTES < /dev/null > out
//
// COUNT is the number of numbers in the file and OUTPUT_BYTES the size of
// morvu_3's output for it; bench/morvu_3_scaling.sh passes both.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

struct Node {
  std::int32_t value;
  Node* next;
};
static_assert(sizeof(Node) == 16 || sizeof(void*) == 4);

// Nodes are carved from 1 MiB slabs, as morvu_3's node arena carves them.
Node* NewNode() {
  constexpr std::size_t kSlab = std::size_t{1} << 20;
  static char* next = nullptr;
  static char* end = nullptr;
  if (next == end) {
    next = static_cast<char*>(::operator new(kSlab));
    end = next + kSlab;
  }
  Node* node = reinterpret_cast<Node*>(next);
  next += sizeof(Node);
  return node;
}

char in[256 * 1024];
char out[1024 * 1024];
volatile std::int64_t sink;  // keeps the walk

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: machine_floor COUNT OUTPUT_BYTES\n");
    return 2;
  }
  const long long count = std::atoll(argv[1]);
  long long output_bytes = std::atoll(argv[2]);

  int fd = open("morvu_3_inp.txt", O_RDONLY);
  if (fd < 0) return 1;
  std::int64_t bytes = 0;
  for (;;) {
    ssize_t n = read(fd, in, sizeof in);
    if (n < 0) return 1;
    if (n == 0) break;
    bytes += in[0] + in[n - 1];
  }
  close(fd);

  Node head{0, nullptr};
  Node* tail = &head;
  for (long long i = 0; i < count + count / 2; ++i) {
    Node* node = NewNode();
    node->value = static_cast<std::int32_t>(i);
    node->next = nullptr;
    tail->next = node;
    tail = node;
  }
  std::int64_t sum = bytes;
  for (Node* node = head.next; node != nullptr; node = node->next) sum += node->value;
  sink = sum;

  std::memset(out, '7', sizeof out);
  while (output_bytes > 0) {
    std::size_t n = output_bytes < static_cast<long long>(sizeof out)
                        ? static_cast<std::size_t>(output_bytes)
                        : sizeof out;
    if (write(1, out, n) != static_cast<ssize_t>(n)) return 1;
    output_bytes -= static_cast<long long>(n);
  }
  char c;
  while (read(0, &c, 1) == 1 && c != '\n') {
  }
  return 0;
}
