// The help box: a framed text over the picture, put back exactly as it was
// when a key closes it.
#pragma once

void ShowHelp();
