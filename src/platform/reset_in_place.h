// Puts a subsystem's state struct back to its defaults where it lies.
// `state = State{}` builds the defaults in a temporary first and copies it:
// for the surface's pages that is 62 KB of stack, touched and copied at
// every start of the program.
#pragma once

#include <new>

template <typename State>
void ResetInPlace(State& state) {
  state.~State();
  ::new (static_cast<void*>(&state)) State{};
}
