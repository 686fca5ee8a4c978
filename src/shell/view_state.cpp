// The shared view record, the chosen file and the page flip.
#include "shell/view_state.h"

#include "platform/platform.h"

ViewState View;
ShellState Shell;

void ResetViewState() {
  View = ViewState{};
  Shell = ShellState{};
}

void FlipPage() {
  View.VisualPage = static_cast<int16_t>(1 - View.VisualPage);
  SetVisualPage(View.VisualPage);
  SetActivePage(View.VisualPage);
}
