// Standard input or output of the runtime on a descriptor of the test's own,
// for as long as the scope lives; the test process's own streams stay as they
// are, so GoogleTest's output goes where it always goes.
#pragma once

#include <cstdint>

#include "list/platform/platform.h"
#include "list/platform/platform_testing.h"
#include "list/runtime/std_output.h"
#include "list/runtime/std_output_testing.h"

namespace morvu::test {

// Standard output is opened afresh on `fd` at its next statement; held bytes
// of an earlier test are dropped. Closing `fd` is the test's business, unless
// CloseStandardOutput did it.
class TStandardOutputTo {
 public:
  explicit TStandardOutputTo(int fd) {
    RedirectStream(TStream::Output, TFile{fd});
    ResetStandardOutput();
  }
  ~TStandardOutputTo() {
    ResetStandardOutput();
    RedirectStream(TStream::Output, TFile{});
  }
  TStandardOutputTo(const TStandardOutputTo&) = delete;
  TStandardOutputTo& operator=(const TStandardOutputTo&) = delete;
};

class TStandardInputFrom {
 public:
  explicit TStandardInputFrom(int fd) { RedirectStream(TStream::Input, TFile{fd}); }
  ~TStandardInputFrom() { RedirectStream(TStream::Input, TFile{}); }
  TStandardInputFrom(const TStandardInputFrom&) = delete;
  TStandardInputFrom& operator=(const TStandardInputFrom&) = delete;
};

}  // namespace morvu::test
