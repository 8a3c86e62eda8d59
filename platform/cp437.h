// cp437.h - code page 437, the character set of DOS names and of the PC text screen,
// and its Unicode equivalents for the terminal.
#pragma once

#include <cstdint>
#include <string>

namespace dos {

// The Unicode code point that shows the code page 437 byte: the graphic glyphs of the
// PC character ROM, also for the control bytes (0x01 is U+263A, 0x0D U+266A, ...);
// 0x00 and 0xFF show as blanks. Box drawing 0xB3-0xDA, 0xFE small square U+25A0.
char32_t cp437ToUnicode(uint8_t ch);

// The code page 437 byte of a code point, or -1 when the code page has none. ASCII
// printable characters map to themselves.
int unicodeToCp437(char32_t codePoint);

// The code page 437 text (a DOS path read from a disk, say) as UTF-8 for the terminal:
// each byte as cp437ToUnicode shows it, so no byte reaches the terminal as a control.
std::string cp437ToUtf8(const std::string& text);

// A host name (UTF-8 bytes, or not) as code page 437 text, for showing it where DOS
// names are shown: each character the code page has becomes its byte, every other
// character (and every byte that is no UTF-8) a "?".
std::string hostNameToCp437(const std::string& hostName);

// Code page 437 box-drawing and block characters the program draws with.
constexpr uint8_t BoxH = 0xC4, BoxV = 0xB3, BoxTL = 0xDA, BoxTR = 0xBF, BoxBL = 0xC0,
                  BoxBR = 0xD9;
constexpr uint8_t Box2H = 0xCD, Box2V = 0xBA, Box2TL = 0xC9, Box2TR = 0xBB, Box2BL = 0xC8,
                  Box2BR = 0xBC;
constexpr uint8_t SmallSquare = 0xFE;

}  // namespace dos
