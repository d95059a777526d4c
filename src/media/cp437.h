#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zorvan::frontend {

// The character a code page 437 byte shows on the VGA screen (control bytes as their glyphs).
char32_t Cp437ToUnicode(uint8_t byte);
// Appends a character of the Basic Multilingual Plane as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace zorvan::frontend
