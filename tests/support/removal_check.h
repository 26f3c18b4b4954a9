// What a removal from a header-node list must do beyond its values: keep the
// survivors as the same nodes in their order, give back to the heap exactly
// the nodes it unlinked, and allocate nothing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <vector>

#include "tests/support/node_heap_fixture.h"

namespace morvu::test {

struct TRemovalCase {
  TValues Before;
  TValues After;
};
// Short and stable, for the test's name in a listing.
inline void PrintTo(const TRemovalCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.Before);
}

template <class TNode>
void ExpectRemoval(const TRemovalCase& c, void (*remove)(TNode*&) noexcept) {
  TTestHeap heap;
  TNodeHeapScope scope(&heap);
  TNode* const header = MakeHeaderList<TNode>(c.Before);
  std::vector<TNode*> nodes = ListNodes(header->Next);
  int attempts = heap.Attempts();
  // The list variable the removal takes by reference: it must keep the header.
  TNode* Header = header;
  remove(Header);
  EXPECT_EQ(Header, header);
  EXPECT_EQ(ListValues(Header->Next), c.After);
  EXPECT_TRUE(EndsInNull(Header->Next));
  EXPECT_EQ(heap.Attempts(), attempts);
  std::vector<TNode*> kept = ListNodes(Header->Next);
  // Every survivor is one of the nodes before, so exactly these were unlinked.
  std::set<void*> gone;
  for (TNode* node : nodes) {
    if (std::find(kept.begin(), kept.end(), node) == kept.end()) gone.insert(node);
  }
  EXPECT_EQ(gone.size(), c.Before.size() - c.After.size());
  EXPECT_EQ(heap.Released().size(), gone.size());
  EXPECT_EQ(std::set<void*>(heap.Released().begin(), heap.Released().end()), gone);
}

}  // namespace morvu::test
