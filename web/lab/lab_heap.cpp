// The lab's watched heap and its checks. The learner's file is compiled with
// a call before every load and store through a pointer and at every edge of
// its code; the answers are here, so that a fault of the learner's code is
// stopped with a reason instead of corrupting the module or running on.
// Compiled without those calls itself.
#include <cstddef>
#include <cstdint>

#include "list/nodes/node_heap.h"
#include "web/step_calls.h"

namespace {

// Why a run was stopped; the host tells the learner in words.
enum TFault : int {
  kNull = 1,        // a load or store through a null pointer
  kReleased = 2,    // through a pointer to a released node
  kOutside = 3,     // outside every node, the stack and the module's data
  kExhausted = 4,   // every node of the heap was made
  kSteps = 5,       // the step cap: a loop that does not end
  kBadRelease = 6,  // DisposeNode of something that is not a live node
  kStack = 7,       // the stack ran out: the learner's frames passed its end
};

enum TSlot : std::uint8_t { kNever, kLive, kReleasedSlot };

// A slot is a node and a gap behind it, so a step past a node's end lands
// in no node.
constexpr std::size_t kSlotSize = 16;
constexpr std::size_t kSlots = std::size_t{1} << 15;
// Below this no data lives (the link places it above), so any access here is
// through a null pointer, a field's offset added.
constexpr std::uintptr_t kNullPage = 4096;
// The Next of a node made and not yet set: no address of the module.
constexpr std::uintptr_t kUnsetNext = 0xFFFFFFF0u;

alignas(kSlotSize) unsigned char Pool[kSlots * kSlotSize];
TSlot State[kSlots];
std::uint8_t Size[kSlots];
std::size_t Used = 0;
std::uint64_t Steps = 0;
std::uint64_t StepCap = 0;
// The values of the list the host asks for, before it is built.
constexpr std::size_t kValuesMost = 4096;
std::int32_t Values[kValuesMost];

}  // namespace

extern "C" {
// The host stops the run: it throws, so this never returns.
[[noreturn]] __attribute__((import_module("env"), import_name("lab_fault"))) void lab_fault(
    int fault, std::uintptr_t address, int write);

// The steps of a stepped copy of the learner's file (web/step_calls.h), and
// each node made and released, told to the host at once; a plain check's
// host lets them pass.
__attribute__((import_module("env"), import_name("lab_step"))) void lab_step(int statement,
                                                                             const void* frame);
__attribute__((import_module("env"), import_name("lab_step_value"))) void lab_step_value(
    double value);
__attribute__((import_module("env"), import_name("lab_node"))) void lab_node(const void* block,
                                                                             int made);

extern char __global_base[], __data_end[], __stack_low[], __stack_high[];
}

namespace {

std::uintptr_t PoolStart() {
  return reinterpret_cast<std::uintptr_t>(Pool);
}

void Check(std::uintptr_t address, std::size_t size, int write) {
  // Nothing guards the stack's end in the module's memory: a frame past it
  // lies over the data, so the check comes first.
  if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) <
      reinterpret_cast<std::uintptr_t>(__stack_low)) {
    lab_fault(kStack, address, write);
  }
  const std::uintptr_t pool = PoolStart();
  if (address >= pool && address < pool + sizeof Pool) {
    const std::size_t slot = (address - pool) / kSlotSize, at = (address - pool) % kSlotSize;
    if (State[slot] == kReleasedSlot) lab_fault(kReleased, address, write);
    if (State[slot] == kNever || at + size > Size[slot]) lab_fault(kOutside, address, write);
    return;
  }
  if (address < kNullPage) lab_fault(kNull, address, write);
  const auto in = [&](const char* low, const char* high) {
    return address >= reinterpret_cast<std::uintptr_t>(low) &&
           address + size <= reinterpret_cast<std::uintptr_t>(high);
  };
  // The learner's locals and constants.
  if (in(__stack_low, __stack_high) || in(__global_base, __data_end)) return;
  lab_fault(kOutside, address, write);
}

}  // namespace

void* morvu::LabTakeNode(std::size_t size) {
  if (Used == kSlots) lab_fault(kExhausted, 0, 1);
  const std::size_t slot = Used++;
  State[slot] = kLive;
  Size[slot] = static_cast<std::uint8_t>(size);
  unsigned char* node = Pool + slot * kSlotSize;
  // What an unset field holds: a Value the host knows and a Next that is no
  // address, so a walk through it stops here.
  for (std::size_t i = 0; i < size; ++i) node[i] = 0xA5;
  const std::uintptr_t unset = kUnsetNext;
  __builtin_memcpy(node + size - sizeof(void*), &unset, sizeof unset);
  lab_node(node, 1);
  return node;
}

void morvu::LabGiveNode(void* node) noexcept {
  const auto address = reinterpret_cast<std::uintptr_t>(node);
  const std::uintptr_t pool = PoolStart();
  if (address < pool || address >= pool + sizeof Pool || (address - pool) % kSlotSize != 0 ||
      State[(address - pool) / kSlotSize] != kLive) {
    lab_fault(address == 0 ? kNull : kBadRelease, address, 1);
  }
  lab_node(node, 0);
  State[(address - pool) / kSlotSize] = kReleasedSlot;
}

extern "C" {

// What the host reads the heap by.
std::uintptr_t lab_pool() {
  return PoolStart();
}
int lab_slot_size() {
  return kSlotSize;
}
int lab_slots_used() {
  return static_cast<int>(Used);
}
const TSlot* lab_states() {
  return State;
}
std::uintptr_t lab_unset_next() {
  return kUnsetNext;
}
int lab_slots() {
  return static_cast<int>(kSlots);
}
std::int32_t* lab_values() {
  return Values;
}
int lab_values_most() {
  return static_cast<int>(kValuesMost);
}
double lab_steps() {
  return static_cast<double>(Steps);
}
void lab_start(double cap) {
  Steps = 0;
  StepCap = static_cast<std::uint64_t>(cap);
}

// The step calls of the stepped copy. The host takes the code address of
// the learner's call from the engine's stack, as it does a fault's.
[[gnu::noinline]] void morvu_step(int statement, const void* frame) {
  lab_step(statement, frame);
}
[[gnu::noinline]] bool morvu_step_if(int statement, const void* frame, bool outcome) {
  lab_step(statement, frame);
  lab_step_value(outcome ? 1 : 0);
  return outcome;
}
void morvu_step_value(double value) {
  lab_step_value(value);
}

// The calls the compiler places in the learner's code.
void __asan_init() {}
void __asan_version_mismatch_check_v8() {}
void __asan_handle_no_return() {}
#define LAB_ACCESS(n)                                      \
  void __asan_load##n(std::uintptr_t address) {            \
    Check(address, n, 0);                                  \
  }                                                        \
  void __asan_store##n(std::uintptr_t address) {           \
    Check(address, n, 1);                                  \
  }                                                        \
  void __asan_load##n##_noabort(std::uintptr_t address) {  \
    Check(address, n, 0);                                  \
  }                                                        \
  void __asan_store##n##_noabort(std::uintptr_t address) { \
    Check(address, n, 1);                                  \
  }
LAB_ACCESS(1)
LAB_ACCESS(2)
LAB_ACCESS(4)
LAB_ACCESS(8)
LAB_ACCESS(16)
#undef LAB_ACCESS
void __asan_loadN(std::uintptr_t address, std::size_t size) {
  Check(address, size, 0);
}
void __asan_storeN(std::uintptr_t address, std::size_t size) {
  Check(address, size, 1);
}
void* __asan_memcpy(void* to, const void* from, std::size_t size) {
  if (size > 0) {
    Check(reinterpret_cast<std::uintptr_t>(from), size, 0);
    Check(reinterpret_cast<std::uintptr_t>(to), size, 1);
  }
  return __builtin_memcpy(to, from, size);
}
void* __asan_memmove(void* to, const void* from, std::size_t size) {
  if (size > 0) {
    Check(reinterpret_cast<std::uintptr_t>(from), size, 0);
    Check(reinterpret_cast<std::uintptr_t>(to), size, 1);
  }
  return __builtin_memmove(to, from, size);
}
void* __asan_memset(void* to, int byte, std::size_t size) {
  if (size > 0) Check(reinterpret_cast<std::uintptr_t>(to), size, 1);
  return __builtin_memset(to, byte, size);
}
void* memcpy(void* to, const void* from, std::size_t size) {
  auto* t = static_cast<unsigned char*>(to);
  const auto* f = static_cast<const unsigned char*>(from);
  for (std::size_t i = 0; i < size; ++i) t[i] = f[i];
  return to;
}
void* memmove(void* to, const void* from, std::size_t size) {
  auto* t = static_cast<unsigned char*>(to);
  const auto* f = static_cast<const unsigned char*>(from);
  if (t < f) {
    for (std::size_t i = 0; i < size; ++i) t[i] = f[i];
  } else {
    for (std::size_t i = size; i > 0; --i) t[i - 1] = f[i - 1];
  }
  return to;
}
void* memset(void* to, int byte, std::size_t size) {
  auto* t = static_cast<unsigned char*>(to);
  for (std::size_t i = 0; i < size; ++i) t[i] = static_cast<unsigned char>(byte);
  return to;
}

// Every edge of the learner's code: a step, and the cap on them.
void __sanitizer_cov_trace_pc_guard_init(std::uint32_t* start, std::uint32_t* stop) {
  for (std::uint32_t* guard = start; guard < stop; ++guard) *guard = 1;
}
void __sanitizer_cov_trace_pc_guard(std::uint32_t*) {
  if (++Steps > StepCap) lab_fault(kSteps, 0, 0);
}
}
