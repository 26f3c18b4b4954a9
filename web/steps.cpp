// The stepping modules' step calls (web/step_calls.h), which
// web/step_source.js puts before each statement of the operation's copy. Each
// passes its statement's number, the calling function's frame base and the
// code address of the call (an offset into the module's file, as the failure
// report's address is) to the host, which reads the list and the function's
// variables from the module's memory then. Linked into the stepping modules
// only.
#include <cstddef>

#include "list/nodes/memory_resource.h"
#include "list/nodes/node_heap.h"
#include "web/step_calls.h"

extern "C" {
// The host records a step: the module's memory as it holds it now.
void morvu_web_step(int statement, const void* frame, const void* at);
// The value of the return statement just stepped, as it is returned.
void morvu_web_step_value(double value);
// A node block made (1) or released (0), at once.
void morvu_web_node(const void* block, int made);
}

namespace {

// Node blocks from the plain heap, each told to the host as it is made and
// before it is released, so that a made node shows before it is linked in
// and a released one at the step that released it.
class TToldResource final : public morvu::pmr::memory_resource {
  void* do_allocate(std::size_t size, std::size_t align) override {
    void* block = morvu::pmr::new_delete_resource()->allocate(size, align);
    morvu_web_node(block, 1);
    return block;
  }
  void do_deallocate(void* block, std::size_t size, std::size_t align) override {
    morvu_web_node(block, 0);
    morvu::pmr::new_delete_resource()->deallocate(block, size, align);
  }
  [[nodiscard]] bool do_is_equal(const memory_resource& other) const noexcept override {
    return this == &other;
  }
};

TToldResource Told;

}  // namespace

extern "C" {

[[gnu::noinline]] void morvu_step(int statement, const void* frame) {
  morvu_web_step(statement, frame, __builtin_return_address(0));
}

[[gnu::noinline]] bool morvu_step_if(int statement, const void* frame, bool outcome) {
  morvu_web_step(statement, frame, __builtin_return_address(0));
  morvu_web_step_value(outcome ? 1 : 0);
  return outcome;
}

void morvu_step_value(double value) {
  morvu_web_step_value(value);
}

// Called before the list is built.
void morvu_steps_start() {
  morvu::SetNodeResource(&Told);
}
}
