// Pictures through tmux: tmux keeps a sequence it does not know to the
// pane, except one wrapped in its passthrough, which it hands on to the
// terminal outside where the tmux setting `allow-passthrough` is on.
#pragma once

#include <string>
#include <string_view>

// The sequence wrapped for tmux: "ESC P tmux;", the sequence with every ESC
// doubled, and "ESC \".
std::string TmuxPassthrough(std::string_view sequence);
