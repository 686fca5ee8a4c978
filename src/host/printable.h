// Text from outside (an argument, a file name, a script) made safe for a
// message line: control characters and bytes that are not UTF-8 are shown
// as \xNN, so no message can move the cursor, retitle the terminal or break
// its one line.
#pragma once

#include <string>
#include <string_view>

// Every byte below 0x20, 0x7F, the two bytes of each C1 code point
// (U+0080..U+009F) and every byte that is not part of valid UTF-8 as \xNN
// (upper-case hex); all other UTF-8 as it is.
std::string Printable(std::string_view text);

// "PROGRAM: MESSAGE" and a newline on stderr, the message made printable,
// flushed at once.
void WriteMessage(std::string_view program, std::string_view message);
// The same for each line of text ("\n" between them).
void WriteMessageLines(std::string_view program, std::string_view text);

// While a screen shows on the terminal stderr writes to (the terminal's
// full-screen display), messages are kept instead of written; released,
// they are written in the order they came.
void HoldMessages();
void ReleaseMessages();
