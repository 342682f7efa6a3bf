// Fuzz entries of composing: a fuzzed template expanded over a reply to a small message, with
// the message macros and the commands ("set", "kludge") live; and a fuzzed text quoted under the
// prefix made from a fuzzed author's name.
//
// Input forms:
//   Template   the template text
//   QuoteText  the author's name as a length-prefixed part, the rest is the text

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "compose/ComposeEnv.h"
#include "compose/Signatures.h"
#include "compose/TemplateEngine.h"
#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzInput.h"
#include "model/EchoMessage.h"

namespace fuzzentry {

int Template(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    std::string text = in.Rest();
    TComposeEnv env;
    env.names = {"Ivan Petrov"};
    env.addresses = {TFidoAddr{2, 5020, 1, 0}};
    env.choose = [](size_t) { return size_t(0); };
    TEchoMessage source;
    std::strcpy(source.header.fromName, "Sergey Ivanov");
    std::strcpy(source.header.toName, "All");
    std::strcpy(source.header.subject, "Re: test");
    source.header.origAddr = {2, 5030, 2, 0};
    source.body = "Hello,\rquoted line\r";
    TEchoMessage message;
    TMacroContext context(env, message, &source);
    ExpandTemplate(text, context);
    return 0;
}

}  // namespace fuzzentry

namespace fuzzentry {
namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// The lines of a quote with text in them; how line ends pair up does not change these.
std::vector<std::string_view> TextLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = pos;
        while (end < text.size() && !IsLineEnd(text[end]))
            ++end;
        if (end > pos)
            lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

}  // namespace

int QuoteText(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const std::string name = in.Part();
    const std::string text = in.Rest();
    const std::string prefix = QuotePrefix(name, charset::kCp866);
    const std::string quote = ::QuoteText(text, prefix, charset::kCp866);
    if (!quote.empty() && quote.back() != '\r')
        __builtin_trap();
    // Only the signature block at the end goes: every line up to the last one that is neither a
    // tagline, a tearline nor an origin line is quoted, and nothing after it is.
    auto isSignature = [](std::string_view l) {
        return l.starts_with(" * Origin: ") || l.starts_with("---") || l.starts_with("... ");
    };
    const std::vector<std::string_view> inLines = TextLines(text);
    size_t kept = inLines.size();
    while (kept > 0 && isSignature(inLines[kept - 1]))
        --kept;
    const std::vector<std::string_view> outLines = TextLines(quote);
    if (outLines.size() != kept)
        __builtin_trap();
    // A quoted line ends with its line from the first quote mark on (from its start without one).
    for (size_t n = 0; n < kept; ++n) {
        const size_t mark = inLines[n].find('>');
        if (!outLines[n].ends_with(inLines[n].substr(mark == std::string_view::npos ? 0 : mark)))
            __builtin_trap();
    }
    return 0;
}

}  // namespace fuzzentry
