// The calls web/step_source.js puts into a stepping module's copy of an
// operation file: one before each statement, around each condition and
// around each returned value, each with the statement's number and the
// calling function's frame base, from which the host reads its variables
// at the places the debug information gives. Defined in web/steps.cpp.
#pragma once

extern "C" {
void morvu_step(int statement, const void* frame);
bool morvu_step_if(int statement, const void* frame, bool outcome);
void morvu_step_value(double value);
}

// The value a return statement returns, told to the host as it leaves.
template <class T>
T morvu_step_returns(T value) {
  morvu_step_value(static_cast<double>(value));
  return value;
}

// A returned pointer (a learner's helper that finds or makes a node), told
// as its address.
template <class T>
T* morvu_step_returns(T* value) {
  morvu_step_value(static_cast<double>(reinterpret_cast<__UINTPTR_TYPE__>(value)));
  return value;
}
