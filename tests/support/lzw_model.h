// The plain LZW decoder, kept in the tests as the model the viewer's fast
// decoder must equal: one code at a time through ReadCode (the window moved
// byte by byte through ReadFileByte), each string walked down its prefix
// chain onto a stack, every pixel placed with EmitPixel.
#pragma once

// Decodes the image data the way DecodeImageData does, from the same state,
// leaving the same state behind. Run between OpenGifPicture and
// CloseGifPicture.
void ModelDecodeImageData();
