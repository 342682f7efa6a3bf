// post: a new message or a reply, written into an area as the editor saves one.

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>

#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "cli/Commands.h"
#include "compose/ComposeSettings.h"
#include "compose/MessageFactory.h"
#include "compose/MessageText.h"
#include "compose/OutgoingCharset.h"
#include "compose/TemplateEngine.h"
#include "config/AreaGroups.h"
#include "model/EchoArea.h"
#include "msgbase/Control.h"
#include "platform/File.h"

namespace cli {

namespace {

const TCommandUsage kUsage{
    "post", "AREA --from NAME --to NAME --subject TEXT [options]",
    "Writes a new message and prints its number. The body is read as UTF-8 from --file or from\n"
    "standard input (when it is not a terminal) and stored in the area group's outgoing set\n"
    "(OutCharset: CP866 unless it says UTF-8) or the one --charset names; a message in UTF-8 says\n"
    "so in its CHRS kludge. Characters CP866 lacks take a plain form where they have one (quotes,\n"
    "dashes, ...) or become '?', and a warning names how many. A body of its own gets the\n"
    "tagline, tearline and origin line as the area's group decides. Without a body the message\n"
    "is made from a template: --template K, else the new-message template, or for --reply the\n"
    "reply template, which quotes the message answered. With --reply, --to, --subject and the\n"
    "destination default to the answered message's.",
    {{"from", "NAME", "sender"},
     {"to", "NAME", "recipient"},
     {"subject", "TEXT", "subject"},
     {"orig", "ADDR", "origin address (default: the area's address)"},
     {"dest", "ADDR", "destination address (needed for a new netmail message)"},
     {"attr", "BITS", "attributes: a number (0x... for hex) or names such as Loc,Pvt,K/S"},
     {"template", "K", "make the text from template K (0 new, 1 reply, ... 6 on the extra ones)"},
     {"reply", "N", "answer message N of the area"},
     {"file", "F", "read the body from file F"},
     {"charset", "SET", "write the message in SET: cp866 or utf-8"},
     {"no-signature", nullptr, "add no tagline, tearline or origin line"}}};

uint32_t AttributeArg(const std::string& text)
{
    if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
        char* end = nullptr;
        errno = 0;
        const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
        if (*end != '\0' || errno != 0 || v > 0xFFFFFFFFull)
            throw TUsageError("bad --attr value '" + text + "'");
        return uint32_t(v);
    }
    uint32_t bits = 0;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find_first_of(",+ ", pos);
        if (end == std::string::npos)
            end = text.size();
        const std::string name = text.substr(pos, end - pos);
        if (!name.empty()) {
            bool found = false;
            for (const MbAttributeName& a : kMbAttributeNames)
                if (strcasecmp(a.name, name.c_str()) == 0) {
                    bits |= a.bit;
                    found = true;
                }
            if (!found)
                throw TUsageError("unknown attribute '" + name + "' in --attr");
        }
        pos = end + 1;
    }
    return bits;
}

int TemplateArg(const std::string& text, size_t templateCount)
{
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos ||
        size_t(std::stoi(text)) >= templateCount)
        throw TUsageError("no template '" + text + "' (there are " + std::to_string(templateCount) + ", from 0)");
    return std::stoi(text);
}

int OutgoingSetArg(const std::string& text)
{
    const int set = ParseOutCharset(text);
    if (set < 0)
        throw TUsageError("unknown --charset '" + text + "' (cp866 or utf-8)");
    return set;
}

}  // namespace

int RunPost(TInvocation& inv)
{
    TArgs args;
    if (!ParseArgs(kUsage, inv, args))
        return kExitOk;
    if (args.positional.size() != 1)
        throw TUsageError("expected one AREA argument");
    const bool reply = args.Has("reply");
    if (!args.Value("from"))
        throw TUsageError("--from NAME is required");
    if (!reply && (!args.Value("to") || !args.Value("subject")))
        throw TUsageError("--to NAME and --subject TEXT are required for a new message");
    std::optional<TFidoAddr> orig, dest;
    if (const std::string* v = args.Value("orig"))
        orig = ParseAddressArg(*v, "--orig");
    if (const std::string* v = args.Value("dest"))
        dest = ParseAddressArg(*v, "--dest");
    std::optional<uint32_t> attributes;
    if (const std::string* v = args.Value("attr"))
        attributes = AttributeArg(*v);
    std::optional<int> charsetArg;
    if (const std::string* v = args.Value("charset"))
        charsetArg = OutgoingSetArg(*v);
    // A line break or ^A in a header field would become a line of its own in a stored text (a
    // kludge, an AREA line).
    for (const char* field : {"from", "to", "subject"})
        if (const std::string* v = args.Value(field))
            if (std::any_of(v->begin(), v->end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
                throw TUsageError(std::string("--") + field + " holds a control character (a line break, a tab, ^A); "
                                  "a header field is one line of text");

    // The body: a file, or standard input unless that is a terminal (nobody types a message there
    // for a script).
    std::string text;
    if (const std::string* f = args.Value("file")) {
        const std::string path = inv.UserPath(*f);
        // The user names this file, so a pipe (--file <(cmd)) is read too, up to a sane size.
        std::ifstream body(path, std::ios::binary);
        if (!body)
            throw TFailure(*f + ": cannot read the message body" + SystemReason());
        char buf[65536];
        while (body.read(buf, sizeof buf) || body.gcount() > 0) {
            text.append(buf, size_t(body.gcount()));
            if (text.size() > platform::kMaxWholeFileBytes)
                throw TFailure(*f + ": the message body is larger than " +
                               std::to_string(platform::kMaxWholeFileBytes >> 20) + " MiB; nothing was written");
        }
        if (body.bad())
            throw TFailure(*f + ": cannot read the message body");
    } else if (&inv.in != &std::cin || !isatty(STDIN_FILENO)) {
        text.assign(std::istreambuf_iterator<char>(inv.in), std::istreambuf_iterator<char>());
    }
    if (const size_t nul = text.find('\0'); nul != std::string::npos)
        throw TFailure("the message body holds a NUL byte (at byte " + std::to_string(nul) +
                       "), which would end the stored text there; nothing was written");
    const bool hasBody = !text.empty();
    if (hasBody && args.Has("template"))
        throw TUsageError("--template makes the text itself; it cannot be combined with a body");

    auto core = LoadCore(inv);
    std::optional<int> templateIndex;
    if (const std::string* v = args.Value("template"))
        templateIndex = TemplateArg(*v, core->settings.templates.size());
    TEchoArea& area = ResolveArea(*core, inv, args.positional[0], TAccess::Write);
    std::unique_ptr<TEchoMessage> parent;
    if (reply) {
        const uint32_t n = MessageNumber(area, *args.Value("reply"));
        parent = area.OpenMessage(n);
        if (!parent)
            throw TFailure("message " + *args.Value("reply") + " of '" + area.Tag() + "' cannot be read");
    }
    if (!reply && area.IsNetmail() && !dest)
        throw TUsageError("a netmail message needs --dest ADDR");

    const TSettings& settings = core->settings;
    TAreaGroup group = GroupOf(area, settings);
    const int set = charsetArg ? *charsetArg : group.outCharset == charset::kUtf8 ? charset::kUtf8 : charset::kCp866;
    group = GroupInCharset(group, set);
    NoteShippedStandIns(*core, inv);
    const TComposeEnv env = ComposeEnvOf(settings, core->strings);
    // Characters the outgoing set cannot hold, over every text that goes into the message.
    size_t unmapped = 0;
    auto out = [&](const std::string& utf8) { return charset::ConvertText(utf8, charset::kUtf8, set, &unmapped); };
    auto field = [&](char* f, size_t size, const std::string& utf8) {
        size_t lost = 0;
        CopyHeaderField(f, size, charset::ConvertText(utf8, charset::kUtf8, set, &lost), set);
        unmapped += lost;
    };
    const std::string fromName = out(*args.Value("from"));

    // The message answered, as the reply sees it: in the reply's set.
    std::unique_ptr<TEchoMessage> seen;
    if (parent)
        seen = SourceInCharset(*parent, env, set, &unmapped);
    std::unique_ptr<TEchoMessage> msg;
    if (parent)
        msg = area.NewReply(*seen, true, TUserIdentity{{fromName}, settings.addresses});
    else
        msg = area.NewMessage(fromName, area.Address(), settings.addresses, dest ? *dest : TFidoAddr{});
    msg->textSet = set;
    const std::string* toArg = args.Value("to");
    const std::string* subjectArg = args.Value("subject");

    // Given options win over what the area and the template choose, so they are set before the
    // template runs (its macros see them) and again after it (its "set" commands do not undo them).
    auto applyOptions = [&] {
        MbHeader& h = msg->header;
        CopyHeaderField(h.fromName, sizeof h.fromName, fromName, set);
        if (toArg)
            field(h.toName, sizeof h.toName, *toArg);
        if (subjectArg)
            field(h.subject, sizeof h.subject, *subjectArg);
        if (orig)
            h.origAddr = *orig;
        if (dest)
            h.destAddr = *dest;
        if (attributes)
            h.attributes = *attributes;
    };
    applyOptions();
    msg->header.written = DosStampNow();

    TAreaGroup signatureGroup = group;
    if (args.Has("no-signature"))
        signatureGroup.useTagline = signatureGroup.useTearline = signatureGroup.useOrigin = false;
    if (hasBody) {
        msg->body = StoredBodyIn(text, set, &unmapped) + SignatureLines(*msg, signatureGroup, env);
    } else {
        const int index = templateIndex ? *templateIndex : parent ? kTemplateReply : kTemplateNew;
        ApplyTemplate(*msg, signatureGroup, index, seen.get(), env);
        // Counted once: the options were counted when first applied.
        const size_t before = unmapped;
        applyOptions();
        unmapped = before;
    }

    const TSaveStatus saved = msg->Write(&area, true, settings.kludgeDefaults);
    if (saved == TSaveStatus::NoOriginAddress)
        throw TFailure("cannot write the message into '" + area.Tag() + "': " + std::string(ToString(saved)));
    if (saved != TSaveStatus::Saved)
        throw TFailure("cannot write the message into '" + area.Tag() + "' (" + area.BasePath() +
                       "): " + LastBaseError());
    inv.out << msg->number << '\n';
    if (unmapped > 0)
        inv.err << "lorvanta-cli post: " << unmapped << " character(s) cannot be written in "
                << charset::CharsetName(set) << " and became '?' (--charset utf-8 keeps them)\n";
    return kExitOk;
}

}  // namespace cli
