// Message templates: the six standard kinds with their fixed files in the program directory, and
// the extra templates kept in numbered files beside them. A template file holds the template's
// text as it is stored (DOS code page, CR LF line ends); reading turns every line break of the file
// into CR LF, writing puts the text back byte for byte.
#pragma once

#include <array>
#include <string>
#include <string_view>

/// One template: the name shown in menus and the whole text, lines joined with CR LF.
struct TTemplate {
    std::string name;
    std::string text;
};

constexpr int kStandardTemplateCount = 6;

/// Files of the standard kinds, in kind order (new, reply, forward, reply in another area, export,
/// read receipt). Stored on disk; never rename.
extern const std::array<const char*, kStandardTemplateCount> kStandardTemplateFiles;
/// Names of the standard kinds (CP1251 bytes), in kind order.
extern const std::array<const char*, kStandardTemplateCount> kStandardTemplateNames;

/// Full path of a standard template file; a bare file name when `programDir` is empty.
std::string StandardTemplatePath(const std::string& programDir, int kind);
/// Full path of extra template `number` (1-based): "Template<number>.tpl" in the program directory.
std::string ExtraTemplatePath(const std::string& programDir, int number);

/// The text of a template file whose bytes are `bytes`: lines of any length, with every LF that
/// does not follow a CR turned into CR LF (so CR LF stays CR LF).
std::string TemplateFileText(std::string_view bytes);
/// TemplateFileText of the file at `path`. A missing or unreadable file gives "".
std::string ReadTemplateFile(const std::string& path);
/// Replaces the file by `text`, byte for byte, atomically. False when it could not be written; the
/// old file is then left as it was.
bool WriteTemplateFile(const std::string& path, const std::string& text);
