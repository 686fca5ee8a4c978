// The readers of the other formats, one file each, called by
// LoadOtherPicture once the file is open and its first block read. Each
// reads its header (stopping the program for a file it cannot decode or a
// size it refuses), calls BeginOtherPicture and hands its rows to the row
// sink; a library's error after the loading screen ends the picture with
// the rows decoded so far. Each gives back its library's objects on every
// way out, and its reset gives back any that a stop left.
#pragma once

#include <cstdint>

void LoadPngPicture();
void LoadJpegPicture();
void LoadWebpPicture();
void LoadBmpPicture();

void ResetPngReader();
void ResetJpegReader();
void ResetWebpReader();
void ResetBmpReader();

bool PngReaderIdle();
bool JpegReaderIdle();
bool WebpReaderIdle();
