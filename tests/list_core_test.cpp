// The list core, its procedures and the console runtime, in-process.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <memory_resource>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "list/failure.h"
#include "list/list_core.h"
#include "list/node_heap.h"
#include "list/platform.h"
#include "list/program.h"
#include "list/std_input.h"
#include "list/std_output.h"
#include "morvu_10/remove_last_negative.h"
#include "morvu_9/remove_outside_range.h"
#include "tests/process.h"

namespace morvu::test {
namespace {

using i8::PNode;
using i8::TNode;

// Keeps every block it hands out, so a test sees which nodes were released
// and can give back the ones the list procedures leave behind on purpose.
class CountingResource : public std::pmr::memory_resource {
 public:
  // Fails with std::bad_alloc from the allocation numbered `fail_at` on.
  explicit CountingResource(long fail_at = -1) : fail_at_(fail_at) {}
  // Frees what the code under test left linked or abandoned. The size and alignment are those of
  // TNode, whatever was asked for at allocation, so this resource must serve TNode blocks alone.
  ~CountingResource() override {
    for (void* block : live) upstream_->deallocate(block, sizeof(TNode), alignof(TNode));
  }

  std::set<void*> live;
  // Addresses in order of release. The memory behind them is already freed, so they serve for
  // comparison and must not be dereferenced; a later allocation may also reuse one.
  std::vector<void*> released;
  long allocations = 0;

 private:
  void* do_allocate(std::size_t bytes, std::size_t align) override {
    // The check comes before the count, so a refused request is not counted: with fail_at 10, ten
    // blocks are handed out and allocations stays at 10. The default of -1 turns the failure off.
    if (fail_at_ >= 0 && allocations >= fail_at_) throw std::bad_alloc();
    ++allocations;
    void* block = upstream_->allocate(bytes, align);
    live.insert(block);
    return block;
  }
  void do_deallocate(void* block, std::size_t bytes, std::size_t align) override {
    // A released block leaves the live set at once; otherwise the destructor would free it a
    // second time.
    live.erase(block);
    released.push_back(block);
    upstream_->deallocate(block, bytes, align);
  }
  // Blocks are tracked per resource, so one resource may not free what another handed out, and
  // equality is plain identity.
  bool do_is_equal(const memory_resource& other) const noexcept override { return this == &other; }

  long fail_at_;
  std::pmr::memory_resource* upstream_ = std::pmr::new_delete_resource();
};

// Every test gets its own node heap, and the standard streams back afterwards.
class ListCore : public ::testing::Test {
 protected:
  // Keeps the resource that was installed before, which TearDown puts back while heap_ still
  // exists. NewNode then draws from heap_, and its counters cover the nodes built by the test as
  // well as those of the procedures.
  void SetUp() override { previous_ = SetNodeResource(&heap_); }
  void TearDown() override {
    SetNodeResource(previous_);
    ResetStandardOutput(1);
    ResetStandardInput(0);
  }

  // Builds a header node followed by one node per value, in order; an empty list is the header
  // alone. The header's Value is not set here. Values must fit in -128..127, because they are
  // narrowed to the 8-bit field.
  PNode Build(const std::vector<int>& values) {
    PNode head = NewNode<TNode>();
    head->Next = nullptr;
    PNode tail = head;
    for (int v : values) {
      PNode node = NewNode<TNode>();
      node->Value = static_cast<std::int8_t>(v);
      node->Next = nullptr;
      tail->Next = node;
      tail = node;
    }
    return head;
  }

  // Starts after the header, so the header's Value never shows up in a result. The list must end
  // in a null Next, or the walk would not stop.
  static std::vector<int> Values(PNode head) {
    std::vector<int> values;
    for (PNode node = head->Next; node != nullptr; node = node->Next) values.push_back(node->Value);
    return values;
  }

  // Gives the identity of the elements rather than their contents, which lets a test tell a kept
  // node from a new one holding the same value.
  static std::vector<PNode> Nodes(PNode head) {
    std::vector<PNode> nodes;
    for (PNode node = head->Next; node != nullptr; node = node->Next) nodes.push_back(node);
    return nodes;
  }

  CountingResource heap_;

 private:
  std::pmr::memory_resource* previous_ = nullptr;
};

// --- FillRandom ---

TEST_F(ListCore, FillRandomBuildsTwentyElementsInRange) {
  PNode Head = nullptr;
  i8::FillRandom(Head);
  ASSERT_NE(Head, nullptr);
  std::vector<int> values = Values(Head);
  ASSERT_EQ(values.size(), 20u);
  for (int v : values) {
    EXPECT_GE(v, -50);
    EXPECT_LE(v, 50);
  }
  EXPECT_EQ(heap_.allocations, 21);  // the header and 20 elements, one block each
}

TEST_F(ListCore, SecondFillRandomBuildsANewListAndLeavesTheOldOne) {
  PNode Head = nullptr;
  i8::FillRandom(Head);
  PNode first = Head;
  std::vector<PNode> first_nodes = Nodes(first);
  std::vector<int> first_values = Values(first);
  i8::FillRandom(Head);
  EXPECT_NE(Head, first);
  EXPECT_EQ(Values(Head).size(), 20u);
  // Two lists of 21 blocks each. With nothing released, the first list's nodes are still valid to
  // read below, and heap_ frees both lists when the fixture goes.
  EXPECT_EQ(heap_.allocations, 42);
  EXPECT_TRUE(heap_.released.empty());
  // The first list is untouched: still linked and holding its values.
  EXPECT_EQ(Nodes(first), first_nodes);
  EXPECT_EQ(Values(first), first_values);
  for (PNode node : Nodes(Head)) EXPECT_EQ(heap_.live.count(node), 1u);
}

TEST_F(ListCore, FillRandomDrawsEveryValueUniformly) {
  // 500 lists of 20: about 99 draws of each of the 101 values. The chi-square
  // statistic has 100 degrees of freedom (mean 100, deviation 14); a bound of
  // 250 is more than ten deviations out, yet far below what a skewed or stuck
  // generator, or a reseed that repeats lists, produces.
  constexpr int kLists = 500;
  // One counter per value, at index v + 50: -50 lands in slot 0, 0 in slot 50 and 50 in slot 100.
  // The range assertions come before the increment because a value outside the range would index
  // past the vector.
  std::vector<long> seen(101, 0);
  std::set<std::vector<int>> distinct;
  for (int i = 0; i < kLists; ++i) {
    PNode Head = nullptr;
    i8::FillRandom(Head);
    std::vector<int> values = Values(Head);
    for (int v : values) {
      ASSERT_GE(v, -50);
      ASSERT_LE(v, 50);
      ++seen[static_cast<std::size_t>(v + 50)];
    }
    distinct.insert(values);
  }
  // 10000 draws over 101 values, about 99.01 each. The divisor is written as 101.0 to avoid
  // integer division, which would give 99 and shift every term of the sum.
  double expected = kLists * 20 / 101.0;
  double chi_square = 0;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_GT(seen[i], 0) << "value " << static_cast<int>(i) - 50 << " never drawn";
    double d = static_cast<double>(seen[i]) - expected;
    chi_square += d * d / expected;
  }
  EXPECT_LT(chi_square, 250.0);
  // More than 450 of the 500 lists must differ. This catches a generator that restarts from the
  // same seed, whose repeated lists could still look uniform value by value.
  EXPECT_GT(distinct.size(), static_cast<std::size_t>(kLists) * 9 / 10);
}

TEST_F(ListCore, FillRandomRaisesOutOfMemoryAtAnyNode) {
  // A full list takes 21 allocations, numbered from 0: 0 is the header, 1 the first element, 10
  // one in the middle and 20 the last element.
  for (long fail_at : {0L, 1L, 10L, 20L}) {
    SCOPED_TRACE(fail_at);
    // Declared inside the loop, so its destructor frees the nodes that the interrupted FillRandom
    // had already built. The fixture's heap must be installed again before that happens, at the
    // end of the body.
    CountingResource failing(fail_at);
    SetNodeResource(&failing);
    PNode Head = nullptr;
    try {
      i8::FillRandom(Head);
      ADD_FAILURE() << "no failure raised";
    } catch (const EOutOfMemory& failure) {
      EXPECT_STREQ(failure.ClassName(), "EOutOfMemory");
      EXPECT_STREQ(failure.what(), "Out of memory");
      EXPECT_NE(failure.Address(), nullptr);
    }
    // Equality shows that the failure stopped the work at once: no further node was obtained after
    // the refused one.
    EXPECT_EQ(failing.allocations, fail_at);
    SetNodeResource(&heap_);
  }
}

// --- Element format and PrintList ---

TEST(ElementFormat, DecimalThenOneBlank) {
  struct Case {
    std::int32_t value;
    const char* text;
  };
  const Case cases[] = {
      {-50, "-50 "},
      {-5, "-5 "},
      {0, "0 "},
      {7, "7 "},
      {50, "50 "},
      {127, "127 "},
      {-128, "-128 "},
      {INT32_MAX, "2147483647 "},
      {INT32_MIN, "-2147483648 "},
  };
  for (const Case& c : cases) {
    char text[kMaxElementChars];
    // The text is delimited by the returned end pointer, so the test does not depend on a
    // terminating zero. The longest case, INT32_MIN, needs 12 characters with its blank, and
    // kMaxElementChars must have room for it.
    char* end = FormatElement(text, c.value);
    EXPECT_EQ(std::string(text, end), c.text);
  }
}

// Runs `print` with standard output on a fresh file and returns what the file holds.
template <class Print>
std::string CaptureOutput(Print print) {
  // Declared before the descriptor and kept until the return, because the file is read back by
  // name after standard output has been closed.
  TempDir dir;
  UniqueFd file = OpenFile(dir.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  ResetStandardOutput(file.Get());
  print();
  CloseStandardOutput();
  file.Release();  // closed with standard output
  ResetStandardOutput(1);
  return ReadFile(dir.File("out"));
}

TEST_F(ListCore, PrintListWritesExactBytes) {
  struct Case {
    std::vector<int> values;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{-7, 0, 42}, "-7 0 42 \r\n"},
      {{}, "\r\n"},
      {{-50, -5, 0, 7, 50}, "-50 -5 0 7 50 \r\n"},
      {{127, -128}, "127 -128 \r\n"},
  };
  for (const Case& c : cases) {
    PNode Head = Build(c.values);
    Head->Value = 99;  // the header is never data
    EXPECT_EQ(CaptureOutput([&] { i8::PrintList(Head); }), c.text);
    // Printing must leave the list as it was; a walk that advanced Head itself would show here as
    // a shortened list.
    EXPECT_EQ(Values(Head), c.values);
  }
}

TEST_F(ListCore, PrintListTwiceGivesTwoLines) {
  PNode Head = Build({1, -2});
  EXPECT_EQ(CaptureOutput([&] {
              i8::PrintList(Head);
              i8::PrintList(Head);
            }),
            "1 -2 \r\n1 -2 \r\n");
}

// --- RemoveOutsideRange ---

struct RemovalCase {
  std::vector<int> before;
  std::vector<int> after;
};

// Checks the survivors, that they are the same nodes, that exactly the removed
// nodes went back to the heap and that nothing was allocated.
class RemovalTest : public ListCore {
 protected:
  // Both removal procedures match this pointer type, noexcept included, so one check serves them.
  // The nodes are noted before the call, since afterwards the removed ones can no longer be
  // reached from the list.
  void Check(const RemovalCase& c, void (*remove)(PNode&) noexcept) {
    SCOPED_TRACE(::testing::PrintToString(c.before));
    PNode head = Build(c.before);
    std::vector<PNode> nodes = Nodes(head);
    long allocations = heap_.allocations;
    // The heap is shared by all cases of a test, so releases of earlier cases are dropped here and
    // allocations is compared with a snapshot, not with zero. Without the clearing, addresses
    // reused from an earlier case could be mistaken for releases of this one.
    heap_.released.clear();
    PNode Head = head;
    remove(Head);
    // The caller's variable must still point to the header, even when the first element or every
    // element was removed.
    EXPECT_EQ(Head, head);
    EXPECT_EQ(Values(Head), c.after);
    EXPECT_EQ(heap_.allocations, allocations);
    std::vector<PNode> kept = Nodes(Head);
    std::set<void*> gone;
    for (PNode node : nodes) {
      // Membership is decided by address, so equal values stay distinct: in a list of twenty 45s,
      // each node is accounted for on its own.
      if (std::find(kept.begin(), kept.end(), node) == kept.end()) gone.insert(node);
    }
    EXPECT_EQ(gone.size(), c.before.size() - c.after.size());
    // Compared as a count first, because the set in the next check would merge a node released
    // twice into one entry.
    EXPECT_EQ(heap_.released.size(), gone.size());
    EXPECT_EQ(std::set<void*>(heap_.released.begin(), heap_.released.end()), gone);
  }
};

TEST_F(RemovalTest, RemoveOutsideRangeKeepsMinus20To20InOrder) {
  // Both limits belong to the range: -20 and 20 stay, -21 and 21 go. The cases also place removed
  // elements at the front, at the end, next to each other and alternating with kept ones, where
  // relinking differs.
  const std::vector<RemovalCase> cases = {
      {{-20, 0, 20}, {-20, 0, 20}},
      {{-21, 21, -50, 50}, {}},
      {{25, -30, 3}, {3}},
      {{-21, 33, 50, 5, 6}, {5, 6}},
      {{5, 6, 21, -40, -128}, {5, 6}},
      {{33, -4, 20, -21, 7}, {-4, 20, 7}},
      {{1, 30, 2, -30, 3}, {1, 2, 3}},
      {{127, -128, 21}, {}},
      {{-128}, {}},
      {{0}, {0}},
      {{}, {}},
      {std::vector<int>(20, 45), {}},
      {std::vector<int>(20, -20), std::vector<int>(20, -20)},
  };
  for (const RemovalCase& c : cases) Check(c, i8::RemoveOutsideRange);
}

TEST_F(RemovalTest, RemoveOutsideRangeLeavesANullTail) {
  // Two removed elements in a row at the end: the link of 4 has to skip both, since either one
  // would leave it pointing at freed memory.
  PNode Head = Build({4, 99, 100});
  i8::RemoveOutsideRange(Head);
  ASSERT_NE(Head->Next, nullptr);
  EXPECT_EQ(Head->Next->Value, 4);
  EXPECT_EQ(Head->Next->Next, nullptr);
}

// --- RemoveLastNegative ---

TEST_F(RemovalTest, RemoveLastNegativeTakesOnlyTheRightmostNegative) {
  // Position decides, not size, and zero does not count as negative: {4, -1, 0, 0} loses its -1
  // and keeps both zeros. One call removes at most one element.
  const std::vector<RemovalCase> cases = {
      {{5, -3, 8, -12, 4}, {5, -3, 8, 4}},
      {{6, -2, 9, -7}, {6, -2, 9}},
      {{-4, 10, 20}, {10, 20}},
      {{-1, -2, -3}, {-1, -2}},
      {{4, -1, 0, 0}, {4, 0, 0}},
      {{-50}, {}},
      {{10, -50, 10}, {10, 10}},
      {{-128, 127}, {127}},
      // No negative element, or no element at all: the list stays as it is.
      {{0, 1, 50}, {0, 1, 50}},
      {{0}, {0}},
      {{}, {}},
  };
  for (const RemovalCase& c : cases) Check(c, i8::RemoveLastNegative);
}

TEST_F(RemovalTest, RemoveLastNegativeOfTheTailEndsTheListAtItsPredecessor) {
  PNode Head = Build({6, -2, 9, -7});
  // Taken before the removal: the steps pass 6 and -2 and stop at 9, the node in front of the -7
  // that is about to go.
  PNode nine = Head->Next->Next->Next;
  i8::RemoveLastNegative(Head);
  EXPECT_EQ(nine->Next, nullptr);
}

// --- Error codes and messages ---

TEST(ErrorCodes, ErrnoToCodeToMessage) {
  struct Case {
    int err;
    int code;
    const char* message;
  };
  // Common errno values share a small set of codes with their own wording; the last three show the
  // fallback, 1000 plus errno: EIO is 5 on Linux and gives 1005, with the number in the message.
  const Case cases[] = {
      {ENOENT, 2, "File not found"},
      {ENOTDIR, 3, "Invalid filename"},
      {ENAMETOOLONG, 3, "Invalid filename"},
      {ELOOP, 3, "Invalid filename"},
      {EMFILE, 4, "Too many open files"},
      {ENFILE, 4, "Too many open files"},
      {EACCES, 5, "File access denied"},
      {EPERM, 5, "File access denied"},
      {EISDIR, 5, "File access denied"},
      {ENOSPC, 101, "Disk full"},
      {EDQUOT, 101, "Disk full"},
      {EIO, 1005, "I/O error 1005"},
      {EPIPE, 1032, "I/O error 1032"},
      {EBADF, 1009, "I/O error 1009"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    int code = CodeFromErrno(c.err);
    EXPECT_EQ(code, c.code);
    EInOutError failure(code, nullptr);
    EXPECT_EQ(failure.Code(), c.code);
    EXPECT_STREQ(failure.what(), c.message);
    EXPECT_STREQ(failure.ClassName(), "EInOutError");
  }
}

TEST(ErrorCodes, StreamCodesAndTheirMessages) {
  struct Case {
    int code;
    const char* message;
  };
  // The smallest int is written as a subtraction because 2147483648 does not fit an int, so
  // negating it would yield a wider type that cannot be narrowed in this initializer.
  const Case cases[] = {
      {100, "Read beyond end of file"}, {101, "Disk full"},
      {104, "I/O error 104"},           {105, "I/O error 105"},
      {106, "Invalid numeric input"},   {-2147483647 - 1, "I/O error -2147483648"},
  };
  for (const Case& c : cases) EXPECT_STREQ(EInOutError(c.code, nullptr).what(), c.message);
}

// --- The failure report ---

class EStopped final : public EFailure {
 public:
  // Stores the message pointer without copying the text, so the string must outlive the exception;
  // the tests pass literals.
  EStopped(const char* message, const void* address) : EFailure(address), message_(message) {}
  const char* ClassName() const noexcept override { return "EStopped"; }
  const char* what() const noexcept override { return message_; }

 private:
  const char* message_;
};

// The load address of this test executable, found independently of the runtime.
const char* LoadAddress() {
  // dladdr reports the base of the loaded image that contains this function, which is the test
  // executable itself.
  Dl_info info{};
  EXPECT_NE(dladdr(reinterpret_cast<void*>(&LoadAddress), &info), 0);
  return static_cast<const char*>(info.dli_fbase);
}

TEST(FailureReport, ExactText) {
  struct Case {
    const char* class_name;
    const char* message;
    std::size_t offset;
    const char* text;
  };
  // The report prints the offset as eight hex digits, so 0xABC becomes 00000ABC. A full stop is
  // added to the message unless it already ends in one or is empty, as the two EStopped cases
  // show.
  const Case cases[] = {
      {"EInOutError", "File not found", 0xABC,
       "Exception EInOutError in module list_core_test at 00000ABC.\r\nFile not found.\r\n"},
      {"EOutOfMemory", "Out of memory", 0x1F2E3D,
       "Exception EOutOfMemory in module list_core_test at 001F2E3D.\r\nOut of memory.\r\n"},
      {"EStopped", "Already stopped.", 0x10,
       "Exception EStopped in module list_core_test at 00000010.\r\nAlready stopped.\r\n"},
      {"EStopped", "", 0, "Exception EStopped in module list_core_test at 00000000.\r\n\r\n"},
  };
  for (const Case& c : cases) {
    // The loader may place the program elsewhere in each run. Adding the offset to the actual base
    // gives an address whose reported offset is the same every time.
    const void* address = LoadAddress() + c.offset;
    char report[512];
    std::size_t n = 0;
    // The first two classes supply their own text, so the message column is used to build EStopped
    // alone.
    if (std::strcmp(c.class_name, "EInOutError") == 0) {
      n = FormatFailureReport(EInOutError(kCodeFileNotFound, address), report, sizeof report);
    } else if (std::strcmp(c.class_name, "EOutOfMemory") == 0) {
      n = FormatFailureReport(EOutOfMemory(address), report, sizeof report);
    } else {
      n = FormatFailureReport(EStopped(c.message, address), report, sizeof report);
    }
    EXPECT_EQ(std::string(report, n), c.text);
  }
}

// --- The closing wait ---

struct WaitCase {
  const char* name;
  std::string input;
  std::string left;  // what the wait must leave unread
};

// A line ends at a line feed or at byte 26, and a carriage return alone does not end it: in
// "a\rb\nnext" the wait goes on to the line feed. Both wait tests below share this table.
const WaitCase kWaitCases[] = {
    {"line feed", "abc\nnext\n", "next\n"},
    {"empty line", "\nnext", "next"},
    {"carriage return and line feed", "abc\r\nnext", "next"},
    {"lone carriage return", "a\rb\nnext", "next"},
    {"carriage return then end", "abc\r", ""},
    {"byte 26",
     "ab\x1A"
     "next\n",
     "next\n"},
    {"end of input", "abc", ""},
    {"nothing", "", ""},
    {"long line", std::string(10000, 'x') + "\nnext", "next"},
};

TEST_F(ListCore, WaitOnAPipeReadsUpToTheLineEndOnly) {
  for (const WaitCase& c : kWaitCases) {
    SCOPED_TRACE(c.name);
    PipeEnds pipe = MakePipe();
    // Nobody reads while the input is being written, so the pipe must hold all of it: the long
    // line is 10005 bytes, and 65536 leaves room. A smaller pipe would block the test here.
    fcntl(pipe.write.Get(), F_SETPIPE_SZ, 1 << 16);
    ASSERT_EQ(WriteAll(pipe.write.Get(), c.input.data(), c.input.size()), 0);
    // Closing the only write end lets the cases without a line end reach end of input; with it
    // open, the wait would block for more bytes.
    pipe.write.Reset();
    ResetStandardInput(pipe.read.Get());
    WaitForLine();
    EXPECT_EQ(ReadAvailable(pipe.read.Get(), 0), c.left);
  }
}

TEST_F(ListCore, WaitOnAFileLeavesTheOffsetAfterTheLineEnd) {
  TempDir dir;
  for (const WaitCase& c : kWaitCases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir.File("in"), c.input);
    UniqueFd in = OpenFile(dir.File("in"), O_RDONLY);
    ResetStandardInput(in.Get());
    WaitForLine();
    // The offset must equal the bytes consumed: for "abc\nnext\n", 9 bytes less the 5 left over
    // gives 4. Another reader of the same descriptor then continues with the next line.
    EXPECT_EQ(lseek(in.Get(), 0, SEEK_CUR), static_cast<off_t>(c.input.size() - c.left.size()));
  }
}

TEST_F(ListCore, WaitOnAFailingInputRaises) {
  TempDir dir;
  WriteFile(dir.File("in"), "line\n");
  UniqueFd write_only = OpenFile(dir.File("in"), O_WRONLY);
  struct Case {
    const char* name;
    int fd;
    int code;
    const char* message;
  };
  // The temporary closes its descriptor at the end of this statement, leaving just the number.
  // write_only is opened earlier so that it cannot be given that same number.
  int closed = OpenFile(dir.File("in"), O_RDONLY).Get();  // closed again at once
  // read fails with EBADF for both descriptors, so errno alone does not tell them apart; the
  // closed one must still give 104 and the unreadable one 1000 + 9.
  const Case cases[] = {
      {"closed", closed, 104, "I/O error 104"},
      {"not readable", write_only.Get(), 1000 + EBADF, "I/O error 1009"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStandardInput(c.fd);
    try {
      WaitForLine();
      ADD_FAILURE() << "no failure raised";
    } catch (const EInOutError& failure) {
      EXPECT_EQ(failure.Code(), c.code);
      EXPECT_STREQ(failure.what(), c.message);
    }
  }
}

// --- Held output ---

TEST_F(ListCore, OutputToAPipeIsHeldUntilClosed) {
  PipeEnds pipe = MakePipe();
  // Ownership passes to standard output, whose closing also closes the pipe end; keeping it in
  // pipe.write as well would close the number twice.
  ResetStandardOutput(pipe.write.Release());
  WriteOut("1 ");
  WriteLineBreak();
  EXPECT_EQ(ReadAvailable(pipe.read.Get(), 0), "");
  CloseStandardOutput();
  EXPECT_EQ(ReadAvailable(pipe.read.Get(), 100), "1 \r\n");
}

TEST_F(ListCore, OutputBeyondTheBufferIsWrittenAsItFills) {
  TempDir dir;
  UniqueFd file = OpenFile(dir.File("out"), O_WRONLY | O_CREAT | O_TRUNC);
  ResetStandardOutput(file.Get());
  std::string text(100000, 'x');
  WriteOut(text);
  off_t written = lseek(file.Get(), 0, SEEK_CUR);
  // The file offset counts what has reached the file: above zero, some of the text went out before
  // the close; below 100000, the rest is still held in the buffer.
  EXPECT_GT(written, 0);
  EXPECT_LT(written, static_cast<off_t>(text.size()));
  CloseStandardOutput();
  // Standard output has closed the descriptor already. It was lent with Get rather than released
  // earlier because lseek above still needed it.
  file.Release();
  EXPECT_EQ(ReadFile(dir.File("out")), text);
}

TEST_F(ListCore, FailedDeliveryAtCloseRaises) {
  PipeEnds pipe = MakePipe();
  // A failed close leaves the descriptor open, so the pipe end stays ours.
  ResetStandardOutput(pipe.write.Get());
  WriteOut("1 ");
  // Closing the only read end makes the next write fail with EPIPE. The short text above is still
  // held, so the failure appears at the close and not in WriteOut.
  pipe.read.Reset();
  // This process must not die of the vanished reader; the programs ignore it too.
  auto* previous = std::signal(SIGPIPE, SIG_IGN);
  try {
    CloseStandardOutput();
    ADD_FAILURE() << "no failure raised";
  } catch (const EInOutError& failure) {
    EXPECT_EQ(failure.Code(), 1000 + EPIPE);
  }
  std::signal(SIGPIPE, previous);
}

}  // namespace
}  // namespace morvu::test
