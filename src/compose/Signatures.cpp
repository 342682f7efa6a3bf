// Choosing signature lines, their exact forms, and quoting.

#include "compose/Signatures.h"

#include <ctime>
#include <mutex>
#include <random>
#include <vector>

#include "charset/CharClass.h"
#include "compose/TemplateEngine.h"
#include "model/EchoMessage.h"
#include "msgbase/Control.h"
#include "platform/Ascii.h"
#include "platform/File.h"

namespace {

/// Longest line of a line-set file kept, in bytes.
constexpr size_t kMaxFileLine = 254;
/// A ">" this far into a line or further is text, not a quote mark.
constexpr size_t kQuoteMarkLimit = 15;


/// Appends the non-empty lines of a line-set file. The line end is LF, CR LF or a lone CR.
void AppendFileLines(const std::string& path, std::vector<std::string>& out)
{
    std::string data;
    if (!platform::ReadWholeFile(path, data))
        return;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find_first_of("\r\n", pos);
        if (end == std::string::npos)
            end = data.size();
        std::string line = data.substr(pos, end - pos);
        const bool tooLong = line.size() > kMaxFileLine;
        if (tooLong)
            line.resize(kMaxFileLine);
        if (!line.empty())
            out.push_back(std::move(line));
        if (tooLong)
            return;
        if (end < data.size() && data[end] == '\r' && end + 1 < data.size() && data[end + 1] == '\n')
            ++end;
        pos = end + 1;
    }
}

size_t RandomIndex(size_t count)
{
    static std::mutex mutex;
    static std::mt19937 generator(static_cast<std::mt19937::result_type>(std::time(nullptr)));
    std::lock_guard lock(mutex);
    return std::uniform_int_distribution<size_t>(0, count - 1)(generator);
}

}  // namespace

std::string PickLine(const TLineList& set, const TLineChooser& choose)
{
    if (set.path.empty() && set.lines.size() == 1)
        return set.lines.front();
    std::vector<std::string> candidates = set.lines;
    if (!set.path.empty())
        AppendFileLines(set.path, candidates);
    if (candidates.empty())
        return {};
    size_t index = choose ? choose(candidates.size()) : RandomIndex(candidates.size());
    if (index >= candidates.size())
        index = candidates.size() - 1;
    return candidates[index];
}

std::string TaglineText(const TComposeEnv& env) { return "... " + PickLine(env.taglines, env.choose) + "\r"; }

std::string TearlineText(const TComposeEnv& env)
{
    const std::string line = PickLine(env.tearlines, env.choose);
    return "--- " + ExpandTemplate(line, [&env](const std::string& macro) { return SignatureMacro(macro, env); }) +
           "\r";
}

std::string OriginText(const TEchoMessage& message, const TComposeEnv& env)
{
    return " * Origin: " + PickLine(env.origins, env.choose) + " (" + FormatAddress(message.header.origAddr) + ")";
}

std::string QuotePrefix(std::string_view name, int codePage)
{
    std::string prefix = " ";
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if ((i == 0 || platform::IsSpaceOrLineEnd(name[i - 1])) && charset::IsWordChar(byte, codePage))
            prefix += name[i];
    }
    prefix += "> ";
    return prefix;
}

std::string QuoteLine(std::string_view prefix, std::string_view line)
{
    const size_t k = line.rfind('>');
    if (k == std::string_view::npos || k >= kQuoteMarkLimit)
        return std::string(prefix) + std::string(line);
    size_t i = 0;
    while (i < k && platform::IsSpaceOrLineEnd(line[i]))
        ++i;
    std::string out = " ";
    out += line.substr(i, k - i + 1);
    out += line.substr(k);
    return out;
}

std::string QuoteText(std::string_view text, std::string_view prefix)
{
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            break;  // the last line has no line break: it is not quoted
        const std::string_view line = text.substr(pos, end - pos);
        size_t next = end + 1;
        if (next < text.size() && (text[next] == '\r' || text[next] == '\n') && text[next] != text[end])
            ++next;
        pos = next;
        if (line.starts_with(" * Origin: ") || line.starts_with("---") || line.starts_with("... "))
            continue;
        if (!line.empty())
            out += QuoteLine(prefix, line);
        out += '\r';
    }
    return out;
}
