// Reduce and mirror: the picture rewritten in place in the store, halved by
// averaging 2 x 2 blocks or mirrored row by row, with progress and ESC.
#pragma once

// Both return false when ESC broke the work off (the picture is then left).
bool ReducePicture();
bool MirrorPicture();
