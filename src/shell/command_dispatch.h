// The command dispatch of the viewer: one key read, upper-cased, looked up in
// the command table (or, after a 0 byte, the extended-key table) and acted on;
// the result says where the main loop goes on.
#pragma once

#include <cstdint>

#include "shell/view_state.h"

enum class Command : uint8_t {
  Refuse,  // no meaning: the bell
  Leave,
  Restart,
  Break,
  ToggleInverse,
  ModeSparse,
  ModeNormal,
  ModeDither,
  ModeHalftone,
  ModeOldHt,
  ModeRandomHt,
  ModeSlanted,
  ModePictogram,
  ToggleStatusLine,
  CellHeightDown,
  CellHeightUp,
  CellWidthDown,
  CellWidthUp,
  FlipPages,
  Darker,
  Brighter,
  ContrastUp,
  ContrastDown,
  OverviewMap,
  Histogram,
  Reduce,
  Mirror,
  Help,
  Extended,  // a 0 byte: the scan code follows
  JumpHome,
  StepUp,
  JumpTop,
  StepLeft,
  StepRight,
  JumpEnd,
  StepDown,
  JumpBottom,
};

// A key that cannot be obeyed: the bell, nothing changed, the drawing goes on.
Continuation RefuseKey();

// The command of an ordinary key, after upper-casing.
Command CommandForKey(uint8_t key);
// The command of an extended key's scan code, after upper-casing; F1..F10,
// Ins and Del act as the keys they stand for.
Command CommandForScanCode(uint8_t scanCode);

// The refusal rules of the tone keys, as pure decisions.
bool BrightnessStepAllowed(int16_t brightness, bool darker);
bool ContrastStepAllowed(const Real6& contrast, bool up);

// ReadNextKey: waits for a key, reads it and carries out its command.
Continuation DispatchCommand();
// Carries out one command (the key already read).
Continuation PerformCommand(Command command);
