// read: the text of one message as the viewer shows it.

#include <optional>

#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "charset/Recode.h"
#include "cli/Commands.h"
#include "model/EchoArea.h"

namespace cli {

namespace {

const TCommandUsage kUsage{
    "read", "AREA N [--kludges] [--hidden] [--charset K]",
    "The text of message N as the viewer shows it, written as UTF-8: the kludge lines when asked,\n"
    "the body, the hidden lines (SEEN-BY, PATH) when asked. The message text is read in the set its\n"
    "CHRS kludge names, else in the settings' Charset; --charset K reads it in K instead (a number\n"
    "0-26 or a name such as CP866, KOI8-R or UTF-8).\n"
    "Reading here does not mark the message read (see mark). A message whose text the base has\n"
    "lost (a JAM base without its text file) shows what is left and exits with status 1.",
    {{"kludges", nullptr, "show the kludge lines"},
     {"hidden", nullptr, "show the hidden lines"},
     {"charset", "K", "character set of the message text"}}};

int CodePageArg(const std::string& text)
{
    if (!text.empty() && text.size() <= 2 && text.find_first_not_of("0123456789") == std::string::npos) {
        const int n = std::stoi(text);
        if (charset::IsValidCharset(n))
            return n;
    }
    if (std::optional<int> byName = charset::FindCharset(text))
        return *byName;
    if (std::optional<int> byName = charset::FidoCharsetByName(text))
        return *byName;
    throw TUsageError("unknown character set '" + text + "' (0-26 or a name such as CP866, KOI8-R, CP1251, UTF-8)");
}

}  // namespace

int RunRead(TInvocation& inv)
{
    TArgs args;
    if (!ParseArgs(kUsage, inv, args))
        return kExitOk;
    if (args.positional.size() != 2)
        throw TUsageError("expected AREA and a message number");
    std::optional<int> codePage;
    if (const std::string* k = args.Value("charset"))
        codePage = CodePageArg(*k);
    auto core = LoadCore(inv);
    TEchoArea& area = ResolveArea(*core, inv, args.positional[0]);
    const uint32_t number = MessageNumber(area, args.positional[1]);
    auto msg = area.OpenMessage(number);
    if (!msg)
        throw TFailure("message " + args.positional[1] + " of '" + area.Tag() + "' cannot be read");

    const std::string kludges = msg->KludgeText();
    charset::TViewerSource source{kludges, msg->body, msg->tail, args.Has("kludges"), args.Has("hidden")};
    const TSettings& settings = core->settings;
    const bool useDos = settings.editor.useDos;
    const int set = codePage ? *codePage
                             : msg->ReadingCharset(settings.charsetKludges, charset::NormalizeCharset(settings.charset));
    const charset::TViewerDisplay shown = charset::ViewerDisplay(source, set, useDos, settings.charsetKludges);
    std::string text = shown.set == charset::kUtf8 ? shown.text : charset::ToUtf8(shown.text, shown.set);
    // The viewer breaks lines at CR; a terminal wants LF.
    std::string out = TerminalLines(text);
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    inv.out << out;
    // What the base still has (header, kludges, SEEN-BY and PATH) is shown; the missing text is
    // a failure all the same.
    if (msg->textMissing)
        throw TFailure("message " + args.positional[1] + " of '" + area.Tag() +
                       "': its text is missing from the base (the text file is absent or cut short)");
    return kExitOk;
}

}  // namespace cli
