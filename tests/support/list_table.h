// The common frame of a table of list cases: a case of a list and what the
// operation must make of it, printed and named by the list, and a test whose
// every node comes from a heap of its own.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/node_heap_fixture.h"
#include "tests/support/test_names.h"

namespace morvu::test {

// The list, and what the operation must give for it: a list, a text, an answer.
template <class TExpected>
struct TListCase {
  TValues List;
  TExpected Expected;
  // The list alone, so a failure line stays short.
  friend void PrintTo(const TListCase& c, std::ostream* os) {
    *os << testing::PrintToString(c.List);
  }
};

// The case's name from its list, the same from one build to the next.
template <class TExpected>
std::string ListCaseName(const testing::TestParamInfo<TListCase<TExpected>>& info) {
  return ValuesName(info.param.List);
}

// Every node the test allocates comes from Heap, which can tell what became of it.
class THeapTest : public testing::Test {
 protected:
  TTestHeap Heap;
  TNodeHeapScope Scope{&Heap};
};

template <class TParam>
class THeapTableTest : public THeapTest, public testing::WithParamInterface<TParam> {};

template <class TExpected>
using TListTable = THeapTableTest<TListCase<TExpected>>;

}  // namespace morvu::test
