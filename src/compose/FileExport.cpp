#include "compose/FileExport.h"

#include <cerrno>

#include "compose/TemplateEngine.h"
#include "model/EchoArea.h"

std::string ExportFileText(const TEchoMessage& message, const TComposeEnv& env)
{
    const std::string rendered = RenderExport(message, env);
    std::string text;
    text.reserve(rendered.size() + rendered.size() / 32 + 2);
    for (size_t i = 0; i < rendered.size(); ++i) {
        text += rendered[i];
        if (rendered[i] == '\r' && (i + 1 >= rendered.size() || rendered[i + 1] != '\n'))
            text += '\n';
    }
    text += "\r\n";
    return text;
}

TFileExportResult ExportToFile(std::FILE* out, TEchoArea& area, const std::vector<uint32_t>& numbers,
                               const TComposeEnv& env, const std::function<void(int)>& progress,
                               const std::function<bool()>& stopRequested)
{
    TFileExportResult result;
    const size_t s = numbers.size();
    for (size_t k = 0; k < s; ++k) {
        if (stopRequested && stopRequested()) {
            result.status = TFileExportResult::Status::Stopped;
            return result;
        }
        if (progress)
            progress(int(100 * k / s));
        const auto msg = area.OpenMessage(numbers[k]);
        if (!msg)
            continue;
        const std::string text = ExportFileText(*msg, env);
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fflush(out) != 0) {
            result.status = TFileExportResult::Status::WriteFailed;
            result.error = errno ? errno : EIO;
            return result;
        }
        ++result.written;
    }
    return result;
}
