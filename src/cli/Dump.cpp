// dump: every field of messages.

#include <sstream>

#include "cli/Commands.h"
#include "cli/MessageRecord.h"
#include "model/EchoArea.h"
#include "msgbase/Control.h"

namespace cli {

namespace {

const TCommandUsage kUsage{
    "dump", "AREA [N...] [--json]",
    "Every field of each message (all messages when no number is given): header fields, kludge\n"
    "pairs in order, body and tail. With --json one JSON object per line; texts are decoded from\n"
    "the set the message's CHRS kludge names (CP866 without one). Messages whose text the base has lost are shown without it, and the exit status is 1.",
    {{"json", nullptr, "one JSON object per message (JSON Lines)"}}};

// Line ends of stored text as a terminal shows them.
std::string Lines(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\r' ? '\n' : c;
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out;
}

std::string TextForm(const TRecord& r)
{
    std::ostringstream s;
    s << "Message " << r["number"].get<uint32_t>() << " (id " << r["id"].get<uint32_t>() << ")\n";
    s << "From:       " << r["from"].get<std::string>() << " (" << r["orig"].get<std::string>() << ")\n";
    s << "To:         " << r["to"].get<std::string>() << " (" << r["dest"].get<std::string>() << ")\n";
    s << "Subject:    " << r["subject"].get<std::string>() << '\n';
    auto date = [](const TRecord& d) { return d.is_null() ? std::string("-") : d.get<std::string>(); };
    s << "Written:    " << date(r["written"]) << '\n';
    s << "Arrived:    " << date(r["arrived"]) << '\n';
    s << "Attributes: " << r["attributes"].get<uint32_t>();
    for (const auto& name : r["attrNames"])
        s << ' ' << name.get<std::string>();
    s << '\n';
    s << "Reply to:   " << r["replyTo"].get<uint32_t>() << "\nReplies:   ";
    for (const auto& v : r["replies"])
        s << ' ' << v.get<uint32_t>();
    s << '\n';
    s << "Kludges:\n";
    for (const auto& k : r["kludges"])
        s << "  " << k[0].get<std::string>() << ": " << k[1].get<std::string>() << '\n';
    if (r["textMissing"].get<bool>())
        s << "Body:       (missing from the base)\n";
    else
        s << "Body:\n" << Lines(r["body"].get<std::string>());
    s << "Tail:\n" << Lines(r["tail"].get<std::string>());
    return s.str();
}

}  // namespace

int RunDump(TInvocation& inv)
{
    TArgs args;
    if (!ParseArgs(kUsage, inv, args))
        return kExitOk;
    if (args.positional.empty())
        throw TUsageError("expected AREA");
    auto core = LoadCore(inv);
    TEchoArea& area = ResolveArea(*core, inv, args.positional[0]);
    const std::vector<uint32_t> numbers =
        MessageNumbers(area, std::vector<std::string>(args.positional.begin() + 1, args.positional.end()), true);
    auto printer = MakePrinter(args.Has("json"), inv.out);
    int unreadable = 0;
    std::string json;
    int textless = 0;
    for (uint32_t n : numbers) {
        auto msg = area.OpenMessage(n);
        if (!msg) {
            inv.err << "lorvanta-cli dump: message " << n << " of '" << area.Tag() << "' cannot be read\n";
            ++unreadable;
            continue;
        }
        const uint32_t id = MbNumberToId(area.Base(), n);
        const int set = MessageSet(msg.get(), core->settings.charsetKludges);
        if (printer->Json()) {
            // Built straight as JSON text, converted and escaped in one pass.
            json.clear();
            AppendMessageJson(json, id, *msg, set);
            printer->Formatted(json);
            textless += msg->textMissing;
            continue;
        }
        const TRecord r = MessageRecord(id, *msg, set);
        printer->Item(r, TextForm(r));
        textless += msg->textMissing;
    }
    if (textless)
        inv.err << "lorvanta-cli dump: the text of " << textless << " message(s) of '" << area.Tag()
                << "' is missing from the base (the text file is absent or cut short)\n";
    return unreadable || textless ? kExitFailure : kExitOk;
}

}  // namespace cli
