// morvu_3's fast tier: the three steps again, for a file past a learner's
// size. Each stands on the plain step of the exercise and hands it what it
// does not take: a token that needs a new slab or that no fast way reads
// whole, the element whose new node needs a new slab, the element that would
// fill the held buffer. So a new slab is taken, and an exhausted heap or a
// failed write reported, at the plain step's own statement. Why each fast way
// exists: docs/performance.md.
#pragma once

#include <cstdint>
#include <string_view>

#include "list/nodes/node.h"
#include "morvu_3/fast/print_elements.h"
#include "morvu_3/loader.h"

namespace morvu::i32::fast {

// The ways a block is read, each faster than the one before; each takes only
// the tokens it reads whole and hands the rest down, so all give one list.
// Reference is the plain load alone, which the choice (morvu_3/choice/)
// takes instead of this tier; here it reads as Words. The chunks with SSE2
// (loader_chunks_sse2.cpp) or AVX2 (loader_chunks_avx2.cpp).
enum class TLoadPath : std::uint8_t { Reference, Words, Chunks, ChunksAvx2 };

// One block, by the ways up to `path`, as the plain FeedLoad reads it and
// with its result: a token that is no number, and an exhausted heap, are
// raised by the plain FeedLoad's statement, which each such token is handed.
bool FeedLoad(TLoader& loader, std::string_view block, TLoadPath path);

// The whole input file, through FeedLoad, by the plain load's own checked
// statements on the file (morvu_3/load_from_file.h).
void LoadFromFile(PNode& Header, TLoadPath path);

// The insertion from the node arena's runs (insert_from_run.h); from any
// other heap the plain walk does it all.
void InsertAbsAfterNegatives(PNode& Header);

// The elements straight into the held buffer by `fill` while it holds two
// more (FillHeldRoom, list/runtime/std_output.h).
void PrintValues(PNode& Header, TFillRoom fill);

}  // namespace morvu::i32::fast
