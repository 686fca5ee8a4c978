// Code page 437, the PC's character set, as Unicode: for snapshots of the text
// screen and for anything else that shows it outside the PC's own font.
#pragma once

#include <cstdint>
#include <string>

char32_t Cp437ToUnicode(uint8_t c);
// The character's UTF-8 bytes added to the end of out, so that a whole
// screen is made with no string per character.
void AppendCp437AsUtf8(std::string& out, uint8_t c);
