// Texts of the strings file that are printf formats ("Ответ - %s", "Стр: %d  Кол: %d"). The user
// may edit that file, so its formats are never handed to printf: each conversion is replaced by
// the next argument as it stands, whatever its letter, and a conversion without an argument left
// gives nothing.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

/// `format` with "%%" as "%" and every other conversion ("%s", "%d", "%2.2x", "%-5hu" ...)
/// replaced by the next of `args`. A lone '%' at the end stays.
std::string FormatStringsText(std::string_view format, std::initializer_list<std::string_view> args);
