// The lab's NewNode and DisposeNode: the same names and calls as the
// project's heap (list/nodes/node_heap.h), over the lab's watched heap
// (lab_heap.cpp), which hands out every node once and keeps a released one
// out of use, so a later touch of it is caught.
#pragma once

#include <cstddef>

namespace morvu {

void* LabTakeNode(std::size_t size);
void LabGiveNode(void* node) noexcept;

template <class TNode>
inline TNode* NewNode() {
  return static_cast<TNode*>(LabTakeNode(sizeof(TNode)));
}

template <class TNode>
inline void DisposeNode(TNode* node) noexcept {
  LabGiveNode(node);
}

}  // namespace morvu
