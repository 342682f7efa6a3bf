// Text at the widget boundary. The program keeps its texts as bytes of a code page: window texts,
// the strings file and settings texts in CP1251, stored messages in CP866. Qt wants Unicode, so
// every text on its way into or out of a widget passes through these calls, which name the code
// page they convert from or to.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace framework {

/// CP1251 bytes as a QString (undefined bytes become U+FFFD).
QString FromAnsi(std::string_view bytes);
/// A QString as CP1251 bytes; a character without a CP1251 byte becomes '?'.
std::string ToAnsi(const QString& text);
/// Bytes of code page `codePage` (0..25) as a QString, or of UTF-8 for 26 (charset::kUtf8; a
/// malformed byte becomes U+FFFD).
QString FromCodePage(std::string_view bytes, int codePage);
/// A QString as bytes of code page `codePage` (missing characters become '?') or as UTF-8 (26).
std::string ToCodePage(const QString& text, int codePage);

}  // namespace framework
