// The chunk ways' loop over the tokens of a chunk (loader_chunks.h), shared by
// the SSE2 and the AVX2 way, which differ only in how they classify a chunk
// and take a token's value: each gives its own `TWay` with
//   Classify(chunk)          the chunk's TChunkBits
//   AllSeparators(chunk)     whether all 64 bytes are separators
//   Magnitude(term, n)       the n digits that end before `term`, above 2^32
//                            when n is 0 or above 10; reads the 16 bytes
//                            before `term`
// Included once per way's file, after MORVU_CHUNK_TARGET is defined as the
// target attribute of that way's instructions (or as nothing): every function
// here takes it, so each file compiles the loop for its own instructions. The
// instances take the way's type from an unnamed namespace, so they stay in
// their file.
#pragma once

#ifndef MORVU_CHUNK_TARGET
#error "MORVU_CHUNK_TARGET must be defined before this header is included"
#endif

#include <cstdint>

#include "list/nodes/node.h"
#include "list/nodes/node_heap.h"
#include "morvu_3/fast/loader_chunks.h"
#include "morvu_3/loader_reference.h"

namespace morvu::i32::loader {

// What the 64 bytes of a chunk are, one bit per byte, the first byte lowest.
struct TChunkBits {
  std::uint64_t Separator;  // 0 to 32 but 26
  std::uint64_t Digit;
  std::uint64_t Minus;
};

// Where the chunk loop puts its numbers: from the node heap's run, the cursor
// in a register.
struct TRunAppender {
  TNodeRun Run;
  PNode Tail;
  // Checked once per chunk. 32 blocks where a chunk yields at most 31 numbers
  // (a token and its separator take two of its 64 bytes, and the chunk's last
  // token is never taken): asking for 31 cannot change what is loaded.
  [[nodiscard]] bool HasRoomForAChunk() const { return Run.Holds(32); }
  void operator()(std::int32_t number) {
    const auto node = Run.AtCursor<TNode>();
    Run.TakeOne();
    node->Value = number;
    Tail->Next = node;
    Tail = node;
  }
};

// From any other resource, one node at a time.
struct THeapAppender {
  PNode Tail;
  [[nodiscard]] bool HasRoomForAChunk() const { return Tail != nullptr; }
  void operator()(std::int32_t number) { Tail = Append(Tail, number); }
};

// A function of its own, so that its loop gets the registers to itself.
template <class TWay, class TAppender>
MORVU_CHUNK_TARGET [[gnu::noinline]] const unsigned char* FastChunks(const unsigned char* p,
                                                                     const unsigned char* end,
                                                                     TAppender& appender) {
  // A copy, so that no store of a node can be a store to it.
  TAppender append = appender;
  while (end - p >= kChunkBytes && append.HasRoomForAChunk()) {
    const TChunkBits bits = TWay::Classify(p);
    if (bits.Separator == ~std::uint64_t{0}) {
      // `> 64` here would leave one chunk of separators more to the outer
      // loop, which checks it again: it cannot change what is loaded.
      do p += kChunkBytes;
      while (end - p >= kChunkBytes && TWay::AllSeparators(p));
      continue;
    }
    // Bit 63 stands in for the end of a token that runs past the chunk, and
    // for an odd byte there, so neither count below meets an empty mask.
    constexpr std::uint64_t kLast = std::uint64_t{1} << 63;
    const std::uint64_t token = ~bits.Separator;
    const std::uint64_t starts = token & ~(token << 1);
    std::uint64_t ends = (bits.Separator & (token << 1)) | kLast;
    const std::uint64_t odd = (token & ~bits.Digit & ~(bits.Minus & starts)) | kLast;
    const auto first_odd = static_cast<unsigned>(__builtin_ctzll(odd));
    std::uint64_t left = starts;
    const unsigned char* resume = p + kChunkBytes;
    // Two tokens a turn, so the loop's own test and jump are paid once for
    // both, where a chunk holds six or seven tokens of mixed lengths.
#pragma GCC unroll 2
    while (left != 0) {
      const auto start = static_cast<unsigned>(__builtin_ctzll(left));
      left &= left - 1;
      const auto stop = static_cast<unsigned>(__builtin_ctzll(ends));
      ends &= ends - 1;
      if (stop >= first_odd) {
        // An odd byte, or the chunk's end, before the token's end: the token
        // begins the next chunk, and one it begins goes another way.
        if (start == 0) {
          appender = append;
          return p;
        }
        resume = p + start;
        break;
      }
      // The sign from the bits, not from a load of the token's first byte.
      const std::uint64_t negative = (bits.Minus >> start) & 1;
      const std::uint64_t magnitude =
          TWay::Magnitude(p + stop, static_cast<std::size_t>(stop - start - negative));
      // In range exactly when it fits 32 bits.
      const auto value = static_cast<std::int64_t>((magnitude ^ (0 - negative)) + negative);
      const auto number = static_cast<std::int32_t>(value);
      if (number != value) {
        appender = append;
        return p + start;
      }
      append(number);
    }
    p = resume;
  }
  appender = append;
  return p;
}

// TakeChunks (loader_chunks.h) by the way `TWay`.
template <class TWay>
MORVU_CHUNK_TARGET const unsigned char* TakeChunksBy(const unsigned char* p,
                                                     const unsigned char* end, PNode& tail) {
  if (TNodeRun::Available()) {
    TRunAppender append{TNodeRun::Take(), tail};
    p = FastChunks<TWay>(p, end, append);
    tail = append.Tail;
    tail->Next = nullptr;
    append.Run.Return();
  } else {
    THeapAppender append{tail};
    p = FastChunks<TWay>(p, end, append);
    tail = append.Tail;
  }
  return p;
}

}  // namespace morvu::i32::loader
