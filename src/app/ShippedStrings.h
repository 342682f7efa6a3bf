// Texts by key for the features newer than a user's strings file: a program directory keeps the
// lorvanta.str of its first start, which lacks the keys added since, and a missing key would show
// an empty message box. Such a key takes its text from the strings file built into the program.
#pragma once

#include <string>
#include <string_view>

/// The strings file's text of `key`, or, where the file does not supply it, the shipped file's.
const std::string& StringsTextOrShipped(std::string_view key);
