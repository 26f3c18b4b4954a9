// The floor for a linked-list design of morvu_3's job, as a yardstick: 16-byte
// nodes from an arena, a tight decimal parser, std::to_chars into a large
// buffer. It checks nothing and handles no other number form.
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// The input is parsed into a linked list, a negated copy is spliced in after each negative node,
// and the result is then printed. Put gathers the text in a shared buffer and leaves the last part
// there, so main must write it out after the final call. Nodes are never freed one by one.
struct Node {
  std::int32_t value;
  Node* next;
};

Node* NewNode() {
  static char* next = nullptr;
  static char* end = nullptr;
  // Both pointers start null, so the first call allocates too. Equality suffices because 16-byte
  // nodes fill 1 MiB exactly, 65536 to a slab.
  if (next == end) {
    next = static_cast<char*>(::operator new(1 << 20));
    end = next + (1 << 20);
  }
  Node* node = reinterpret_cast<Node*>(next);
  next += sizeof(Node);
  return node;
}

char in[1 << 18];
char out[1 << 18];
std::size_t held = 0;

void Put(std::int32_t value) {
  // The longest element, "-2147483648 ", takes 12 bytes, so 16 spare bytes always hold it.
  if (held > sizeof out - 16) {
    if (write(1, out, held) < 0) std::exit(1);
    held = 0;
  }
  held = static_cast<std::size_t>(std::to_chars(out + held, out + held + 12, value).ptr - out);
  out[held++] = ' ';
}

}  // namespace

int main() {
  int fd = open("morvu_3_inp.txt", O_RDONLY);
  if (fd < 0) return 1;
  Node head{0, nullptr};
  Node* tail = &head;
  // This state outlives each read, so a number split between two buffers is still joined.
  bool in_number = false;
  bool negative = false;
  std::uint32_t magnitude = 0;
  for (;;) {
    ssize_t n = read(fd, in, sizeof in);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) {
      unsigned char c = static_cast<unsigned char>(in[i]);
      if (c > ' ') {
        if (c == '-') {
          negative = true;
        } else {
          magnitude = magnitude * 10 + (c - '0');
        }
        in_number = true;
      } else if (in_number) {
        Node* node = NewNode();
        // Negating unsigned lets 2147483648 become -2147483648 without signed overflow.
        node->value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
        node->next = nullptr;
        tail->next = node;
        tail = node;
        in_number = negative = false;
        magnitude = 0;
      }
    }
  }
  close(fd);
  for (Node* node = head.next; node != nullptr; node = node->next) {
    if (node->value < 0) {
      Node* inserted = NewNode();
      inserted->value = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(node->value));
      inserted->next = node->next;
      node->next = inserted;
      // Stepping onto the copy keeps the loop from visiting it: -2147483648 negates to itself and
      // would be copied endlessly.
      node = inserted;
    }
  }
  for (Node* node = head.next; node != nullptr; node = node->next) Put(node->value);
  if (write(1, out, held) < 0) return 1;
  char c;
  while (read(0, &c, 1) == 1 && c != '\n') {
  }
  return 0;
}
