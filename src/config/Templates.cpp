// Template files.

#include "config/Templates.h"

#include "platform/File.h"

const std::array<const char*, kStandardTemplateCount> kStandardTemplateFiles = {
    "new.tpl", "answer.tpl", "forward.tpl", "answother.tpl", "export.tpl", "confirm.tpl",
};

const std::array<const char*, kStandardTemplateCount> kStandardTemplateNames = {
    // Новое сообщение
    "\xCD\xEE\xE2\xEE\xE5\x20\xF1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5",
    // Ответ на сообщение
    "\xCE\xF2\xE2\xE5\xF2\x20\xED\xE0\x20\xF1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5",
    // Пересылка сообщения
    "\xCF\xE5\xF0\xE5\xF1\xFB\xEB\xEA\xE0\x20\xF1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xFF",
    // Ответ на сообщение в другую область
    "\xCE\xF2\xE2\xE5\xF2\x20\xED\xE0\x20\xF1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xE5\x20\xE2\x20\xE4\xF0\xF3"
    "\xE3\xF3\xFE\x20\xEE\xE1\xEB\xE0\xF1\xF2\xFC",
    // Экспорт сообщения
    "\xDD\xEA\xF1\xEF\xEE\xF0\xF2\x20\xF1\xEE\xEE\xE1\xF9\xE5\xED\xE8\xFF",
    // Подтверждение прочтения
    "\xCF\xEE\xE4\xF2\xE2\xE5\xF0\xE6\xE4\xE5\xED\xE8\xE5\x20\xEF\xF0\xEE\xF7\xF2\xE5\xED\xE8\xFF",
};

namespace {

std::string InProgramDir(const std::string& programDir, const std::string& name)
{
    return programDir.empty() ? name : platform::JoinPath(programDir, name);
}

}  // namespace

std::string StandardTemplatePath(const std::string& programDir, int kind)
{
    return InProgramDir(programDir, kStandardTemplateFiles.at(static_cast<size_t>(kind)));
}

std::string ExtraTemplatePath(const std::string& programDir, int number)
{
    return InProgramDir(programDir, "Template" + std::to_string(number) + ".tpl");
}

std::string TemplateFileText(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 32);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            text += '\r';
        text += bytes[i];
    }
    return text;
}

std::string ReadTemplateFile(const std::string& path)
{
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes))
        return {};
    return TemplateFileText(bytes);
}

bool WriteTemplateFile(const std::string& path, const std::string& text)
{
    return platform::WriteFileAtomically(path, text);
}
