// The stepping modules' edge callbacks. Each program's operation file is
// compiled there with an edge callback (-fsanitize-coverage=trace-pc-guard):
// at every edge of the compiled operation the host records a step, with the
// code offset of the call, which the build's table turns into a line of the
// operation's source. Linked into the stepping modules only.
#include <cstdint>

#include "list/nodes/memory_resource.h"
#include "list/nodes/node_heap.h"

extern "C" {
// The host records the step: the list as the module's memory holds it now.
void morvu_web_step(const void* at);

void __sanitizer_cov_trace_pc_guard_init(std::uint32_t* start, std::uint32_t* stop) {
  for (std::uint32_t* guard = start; guard < stop; ++guard) *guard = 1;
}

void __sanitizer_cov_trace_pc_guard(std::uint32_t* guard) {
  if (*guard != 0) morvu_web_step(__builtin_return_address(0));
}

// Called before the list is built: nodes from the plain heap, so that
// morvu_3's insertion takes its plain walk, the one the exercise's source
// shows, instead of the arena's runs.
void morvu_steps_start() {
  morvu::SetNodeResource(morvu::pmr::new_delete_resource());
}
}
