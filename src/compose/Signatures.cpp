// Choosing signature lines, their exact forms, and quoting.

#include "compose/Signatures.h"

#include <ctime>
#include <mutex>
#include <random>
#include <vector>

#include "charset/CharClass.h"
#include "charset/Charsets.h"
#include "charset/Utf8.h"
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
/// The most name characters (the author's initials) a quote prefix holds before its ">".
constexpr size_t kQuoteNameLimit = 4;

/// Bytes of the word character (a letter or a digit) at `pos`, 0 when there is none. In UTF-8 a
/// character beyond ASCII counts as a letter unless it is punctuation, a symbol or a space.
size_t WordCharLength(std::string_view text, size_t pos, int codePage)
{
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (codePage != charset::kUtf8 || byte < 0x80)
        return charset::IsWordChar(byte, codePage == charset::kUtf8 ? charset::kCp866 : codePage) ? 1 : 0;
    size_t length = 1;
    const char32_t ch = charset::Utf8CharAt(text, pos, &length);
    const bool symbol = ch < 0xC0 || ch == 0xD7 || ch == 0xF7 || (ch >= 0x2000 && ch <= 0x2BFF) ||
                        (ch >= 0x3000 && ch <= 0x303F) || ch == 0xFFFD || (ch >= 0xFF00 && ch <= 0xFF0F);
    return symbol ? 0 : length;
}

/// A tagline, tearline or origin line.
bool IsSignatureLine(std::string_view line)
{
    return line.starts_with(" * Origin: ") || line.starts_with("---") || line.starts_with("... ");
}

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

std::string TaglineText(const TComposeEnv& env)
{
    const std::string line = PickLine(env.taglines, env.choose);
    return line.empty() ? std::string() : "... " + line + "\r";
}

std::string TearlineText(const TComposeEnv& env)
{
    const std::string line = ExpandTemplate(PickLine(env.tearlines, env.choose),
                                            [&env](const std::string& macro) { return SignatureMacro(macro, env); });
    return line.empty() ? std::string() : "--- " + line + "\r";
}

std::string OriginText(const TEchoMessage& message, const TComposeEnv& env)
{
    return OriginLine(PickLine(env.origins, env.choose), message.header.origAddr);
}

std::string QuotePrefix(std::string_view name, int codePage)
{
    std::string prefix = " ";
    for (size_t i = 0; i < name.size(); ++i) {
        if (i == 0 || platform::IsSpaceOrLineEnd(name[i - 1]))
            prefix += name.substr(i, WordCharLength(name, i, codePage));
    }
    prefix += "> ";
    return prefix;
}

std::string QuoteLine(std::string_view prefix, std::string_view line, int codePage)
{
    size_t i = 0;
    while (i < line.size() && platform::IsSpaceOrLineEnd(line[i]))
        ++i;
    size_t name = i;
    size_t letters = 0;
    while (name < line.size() && letters < kQuoteNameLimit + 1) {
        const size_t length = WordCharLength(line, name, codePage);
        if (length == 0)
            break;
        name += length;
        ++letters;
    }
    size_t k = name;
    while (k < line.size() && line[k] == '>')
        ++k;
    // k is one past the last ">" of the prefix; a line without one is not quoted yet. The mark
    // limit counts bytes, so a UTF-8 prefix may reach as far in characters as a CP866 one.
    const size_t markLimit = codePage == charset::kUtf8 ? kQuoteMarkLimit + (name - i) - letters : kQuoteMarkLimit;
    if (k == name || letters > kQuoteNameLimit || k > markLimit)
        return std::string(prefix) + std::string(line);
    std::string out = " ";
    out += line.substr(i, k - i);
    out += line.substr(k - 1);
    return out;
}

std::string QuoteText(std::string_view text, std::string_view prefix, int codePage)
{
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        size_t next = end + 1;
        if (next < text.size() && (text[next] == '\r' || text[next] == '\n') && text[next] != text[end])
            ++next;
        pos = next;
    }
    // The signature block: everything after the last line of text, when it holds a signature line.
    size_t keep = lines.size();
    while (keep > 0 && (lines[keep - 1].empty() || IsSignatureLine(lines[keep - 1])))
        --keep;
    bool signature = false;
    for (size_t n = keep; n < lines.size(); ++n)
        signature = signature || IsSignatureLine(lines[n]);
    if (!signature)
        keep = lines.size();

    std::string out;
    for (size_t n = 0; n < keep; ++n) {
        if (!lines[n].empty())
            out += QuoteLine(prefix, lines[n], codePage);
        out += '\r';
    }
    return out;
}
