// The template engine: scanner, the two macro sets, commands, texts of dates and names, the song
// of the media player, the sender address by destination, and the application of a template.

#include "compose/TemplateEngine.h"

#include <cstdio>
#include <cstring>

#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "charset/Recode.h"
#include "compose/MediaPlayer.h"
#include "compose/OutgoingCharset.h"
#include "compose/Signatures.h"
#include "compose/Version.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "msgbase/Control.h"
#include "platform/Ascii.h"

namespace {

constexpr size_t kMaxSongText = 255;

std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

std::string FromName(const TEchoMessage& m) { return FieldText(m.header.fromName, sizeof m.header.fromName); }
std::string ToName(const TEchoMessage& m) { return FieldText(m.header.toName, sizeof m.header.toName); }
std::string Subject(const TEchoMessage& m) { return FieldText(m.header.subject, sizeof m.header.subject); }

/// The destination address is shown only for a netmail base: echomail has no addressee node.
std::string DestAddrText(const TEchoMessage& m)
{
    const MbArea* base = m.area ? m.area->Base() : nullptr;
    if (!base || base->kind != 0)
        return {};
    return FormatAddress(m.header.destAddr);
}

std::string AreaTag(const TEchoMessage& m) { return m.area ? m.area->Tag() : std::string(); }

/// Descriptions are kept in the Windows code page.
std::string AreaDescription(const TEchoMessage& m, const TComposeEnv& env)
{
    if (!m.area)
        return {};
    return env.useDos ? charset::CharToOem(m.area->Description()) : m.area->Description();
}


/// "set field=value": changes a header field of the new message.
void SetCommand(std::string_view arg, TEchoMessage& m)
{
    const size_t eq = arg.find('=');
    if (eq == std::string_view::npos)
        return;
    const std::string_view field = arg.substr(0, eq);
    const std::string_view value = arg.substr(eq + 1);
    MbHeader& h = m.header;
    if (field == "subj")
        CopyField(h.subject, sizeof h.subject, value);
    else if (field == "fromname")
        CopyField(h.fromName, sizeof h.fromName, value);
    else if (field == "toname")
        CopyField(h.toName, sizeof h.toName, value);
    else if (field == "toaddr")
        h.destAddr = ScanAddress(std::string(value));
    else if (field == "fromaddr")
        h.origAddr = ScanAddress(std::string(value));
}

/// "kludge NAME=value": appends a kludge to the new message.
void KludgeCommand(std::string_view arg, TEchoMessage& m)
{
    const size_t eq = arg.find('=');
    if (eq == std::string_view::npos)
        return;
    m.kludges.emplace_back(std::string(arg.substr(0, eq)), std::string(arg.substr(eq + 1)));
}

/// The macros over the source message; `o` is not null.
std::string SourceMacro(const std::string& name, const TEchoMessage& o, const TComposeEnv& env)
{
    if (name == "origfromname")
        return FromName(o);
    if (name == "origfromname1")
        return FirstName(FromName(o));
    if (name == "origfromname2")
        return RestOfName(FromName(o));
    if (name == "origfromaddr")
        return FormatAddress(o.header.origAddr);
    if (name == "origtoname")
        return ToName(o);
    if (name == "origtoname1")
        return FirstName(ToName(o));
    if (name == "origtoname2")
        return RestOfName(ToName(o));
    if (name == "origtoaddr")
        return DestAddrText(o);
    if (name == "origsubj")
        return Subject(o);
    // Names and bodies are text of the message's set: the DOS code page unless it is UTF-8.
    if (name == "qbody")
        return QuoteText(o.body, QuotePrefix(FromName(o), o.textSet), o.textSet);
    if (name == "body")
        return QuoteText(o.body, "", o.textSet);
    if (name == "origdate")
        return ComposerTextIn(DateText(o.header.written, env), env, o.textSet);
    if (name == "origtime")
        return TimeText(o.header.written);
    if (name == "origarea")
        return AreaTag(o);
    if (name == "origareadescr")
        return ComposerTextIn(AreaDescription(o, env), env, o.textSet);
    return {};
}

/// Replaces the first "%s" of a strings-file text by `arg`; "%%" gives one per cent sign and any
/// other per cent sequence stays as it is. The text comes from a user-edited file, so it is never
/// handed to printf as a format.
std::string FormatWithOneString(std::string_view format, std::string_view arg)
{
    std::string out;
    bool used = false;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                out += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == 's' && !used) {
                out += arg;
                used = true;
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

}  // namespace

const std::string& TComposeEnv::Text(std::string_view key) const
{
    static const std::string kEmpty;
    return strings ? strings->Text(key) : kEmpty;
}

std::string ExpandTemplate(std::string_view text, const TMacroEvaluator& evaluate)
{
    std::string out;
    std::string macro;
    bool collecting = false;
    const size_t n = text.size();
    size_t i = 0;

    auto endMacro = [&] {
        collecting = false;
        if (macro.find('@') != std::string::npos)
            macro = ExpandTemplate(macro, evaluate);
        out += evaluate(macro);
    };

    while (i < n) {
        const char c = text[i];
        const bool doubled = c == '@' && i + 1 < n && text[i + 1] == '@';
        if (!collecting) {
            if (doubled) {
                out += '@';
                i += 2;
            } else if (c == '@' && i + 1 < n) {
                collecting = true;
                macro.clear();
                ++i;
            } else {
                out += c;
                ++i;
            }
            continue;
        }
        if (doubled) {
            macro += '@';
            i += 2;
        } else if (c == '@') {
            ++i;
            endMacro();
        } else if (c == '\r' || c == '\n') {
            ++i;
            if (c == '\r' && i < n && text[i] == '\n')
                ++i;
            endMacro();
        } else {
            macro += c;
            ++i;
        }
    }
    // A macro still open here is dropped.
    return out;
}

std::string ExpandTemplate(std::string_view text, TMacroContext& context)
{
    return ExpandTemplate(text, [&context](const std::string& macro) { return MessageMacro(macro, context); });
}

std::string MessageMacro(const std::string& macro, TMacroContext& context)
{
    TEchoMessage& m = context.message;
    const TComposeEnv& env = context.env;

    if (macro == "at")
        return "@";
    if (macro == "toname")
        return ToName(m);
    if (macro == "toname1")
        return FirstName(ToName(m));
    if (macro == "toname2")
        return RestOfName(ToName(m));
    if (macro == "fromname")
        return FromName(m);
    if (macro == "fromname1")
        return FirstName(FromName(m));
    if (macro == "fromname2")
        return RestOfName(FromName(m));
    if (macro == "fromaddr")
        return FormatAddress(m.header.origAddr);
    if (macro == "toaddr")
        return DestAddrText(m);
    if (macro == "subj")
        return Subject(m);
    if (macro == "date")
        return ComposerTextIn(DateText(m.header.written, env), env, m.textSet);
    if (macro == "time")
        return TimeText(m.header.written);
    if (macro == "area")
        return AreaTag(m);
    if (macro == "areadescr")
        return ComposerTextIn(AreaDescription(m, env), env, m.textSet);
    if (macro == "noorigin") {
        context.flags |= TF_NO_ORIGIN;
        return {};
    }
    if (macro == "notagline") {
        context.flags |= TF_NO_TAGLINE;
        return {};
    }
    if (macro == "notearline") {
        context.flags |= TF_NO_TEARLINE;
        return {};
    }
    if (macro == "random") {
        context.flags |= TF_TAGLINE_PLACED;
        const std::string line = PickLine(env.taglines, env.choose);
        return line.empty() ? std::string() : ComposerTextIn("... " + line, env, m.textSet);
    }
    if (macro.starts_with("kludge ")) {
        KludgeCommand(std::string_view(macro).substr(7), m);
        return {};
    }
    if (macro.starts_with("set ")) {
        SetCommand(std::string_view(macro).substr(4), m);
        return {};
    }
    if (context.source)
        return SourceMacro(macro, *context.source, env);
    return {};
}

std::string SignatureMacro(const std::string& macro, const TComposeEnv& env)
{
    std::string result;
    if (macro == "winamp")
        result = WinampSongText(env);
    else if (macro == "pid")
        result = ProductName();
    else if (macro == "version")
        result = ProductVersion();
    else
        result = macro;
    return env.useDos ? charset::CharToOem(result) : result;
}

std::string DateText(DosStamp stamp, const TComposeEnv& env)
{
    static constexpr const char* kMonthKeys[12] = {"MS_JAN", "MS_FEB", "MS_MAR", "MS_APR", "MS_MAY", "MS_JUN",
                                                   "MS_JUL", "MS_AUG", "MS_SEP", "MS_OCT", "MS_NOV", "MS_DEC"};
    const int month = stamp.Month();
    const std::string monthName = month >= 1 && month <= 12 ? env.Text(kMonthKeys[month - 1]) : std::string();
    char day[16];
    char year[16];
    std::snprintf(day, sizeof day, "%2.2d", stamp.Day());
    std::snprintf(year, sizeof year, "%4.4d", stamp.YearField() + 1980);
    std::string text = std::string(day) + " " + monthName + " " + year;
    return env.useDos ? charset::CharToOem(text) : text;
}

std::string TimeText(DosStamp stamp)
{
    char text[16];
    std::snprintf(text, sizeof text, "%2.2d:%2.2d", stamp.Hours(), stamp.Minutes());
    return text;
}

std::string FirstName(std::string_view name)
{
    size_t i = 0;
    while (i < name.size() && platform::IsSpaceOrLineEnd(name[i]))
        ++i;
    size_t end = i;
    while (end < name.size() && !platform::IsSpaceOrLineEnd(name[end]))
        ++end;
    return std::string(name.substr(i, end - i));
}

std::string RestOfName(std::string_view name)
{
    size_t i = 0;
    while (i < name.size() && platform::IsSpaceOrLineEnd(name[i]))
        ++i;
    while (i < name.size() && !platform::IsSpaceOrLineEnd(name[i]))
        ++i;
    while (i < name.size() && platform::IsSpaceOrLineEnd(name[i]))
        ++i;
    return std::string(name.substr(i));
}

std::string WinampSongText(const TComposeEnv& env)
{
    const std::optional<TMediaPlayerState> player = env.player ? env.player->Current() : std::nullopt;
    if (!player)
        return env.Text("NOWINAMP");
    std::string text;
    if (player->title) {
        std::string title = charset::FromUtf8(*player->title, charset::kCp1251);
        if (title.size() > kMaxSongText)
            title.resize(kMaxSongText);
        text = FormatWithOneString(env.Text("WINAMP"), title);
    }
    if (player->state == TPlayState::Stopped)
        text += env.Text("WINAMPSTOP");
    else if (player->state == TPlayState::Paused)
        text += env.Text("WINAMPPAUSE");
    if (text.size() > kMaxSongText)
        text.resize(kMaxSongText);
    return text;
}

TFidoAddr BestAka(const std::vector<TFidoAddr>& addresses, const TFidoAddr& destination,
                  const TFidoAddr& current)
{
    // The main address is skipped by the node rule on purpose: it wins by the zone-and-net rule
    // anyway when it shares the node, and a later AKA on the destination's own node comes first.
    for (size_t i = 1; i < addresses.size(); ++i) {
        const TFidoAddr& a = addresses[i];
        if (a.zone == destination.zone && a.net == destination.net && a.node == destination.node)
            return a;
    }
    for (const TFidoAddr& a : addresses)
        if (a.zone == destination.zone && a.net == destination.net)
            return a;
    for (const TFidoAddr& a : addresses)
        if (a.zone == destination.zone)
            return a;
    return current;
}

int ApplyTemplate(TEchoMessage& message, const TAreaGroup& group, int templateIndex,
                  const TEchoMessage* source, const TComposeEnv& env)
{
    int flags = TF_NO_ORIGIN | TF_NO_TAGLINE | TF_NO_TEARLINE;
    if (group.useTearline)
        flags &= ~TF_NO_TEARLINE;
    if (group.useOrigin)
        flags &= ~TF_NO_ORIGIN;
    if (group.useTagline)
        flags &= ~TF_NO_TAGLINE;

    int index = templateIndex;
    if (index >= 0 && index < int(group.templ.size()))
        index = group.templ[size_t(index)];
    // A damaged settings file may map a kind to a template that does not exist: that reads as a
    // missing template file would, empty.
    // Template files are CP866; a message in another set gets their text in its own.
    const std::string text = charset::ConvertText(
        index >= 0 && size_t(index) < env.templates.size() ? env.templates[size_t(index)].text : std::string(),
        charset::kCp866, message.textSet);

    TMacroContext context(env, message, source, flags);
    std::string body = ExpandTemplate(text, context);
    flags = context.flags;

    if (message.area) {
        std::string signature;
        if (!(flags & (TF_TAGLINE_PLACED | TF_NO_TAGLINE)))
            signature += TaglineText(env);
        if (!(flags & TF_NO_TEARLINE))
            signature += TearlineText(env);
        if (!(flags & TF_NO_ORIGIN))
            signature += OriginText(message, env);
        signature = ComposerTextIn(signature, env, message.textSet);
        // A template whose last line has no line end must not run into the signature lines.
        if (!signature.empty() && !body.empty() && body.back() != '\r' && body.back() != '\n')
            body += '\r';
        body += signature;
    }
    message.body = std::move(body);
    return flags;
}

std::string RenderExport(const TEchoMessage& message, const TComposeEnv& env)
{
    constexpr size_t kExportTemplate = 4;
    // The file is written in the Windows code page: a message in another set is read in its own
    // first, and whatever CP866 can hold of it goes through as every message does.
    const std::unique_ptr<TEchoMessage> inCp866 = SourceInCharset(message, env, charset::kCp866);
    TEchoMessage& work = *inCp866;
    const std::string text = kExportTemplate < env.templates.size() ? env.templates[kExportTemplate].text : std::string();
    TMacroContext context(env, work, &work, 0);
    return charset::OemToChar(ExpandTemplate(text, context));
}

// Texts are CP1251 bytes; the Russian words stand in the comments.
namespace {
constexpr const char* kOriginalMessage = "\xC8\xF1\xF5\xEE\xE4\xED\xEE\xE5 \xEF\xE8\xF1\xFC\xEC\xEE";  // Исходное письмо
constexpr const char* kSender = "\xCE\xF2\xEF\xF0\xE0\xE2\xE8\xF2\xE5\xEB\xFC";                      // Отправитель
constexpr const char* kRecipient = "\xCF\xEE\xEB\xF3\xF7\xE0\xF2\xE5\xEB\xFC";                       // Получатель
constexpr const char* kSenderAddr = "\xC0\xE4\xF0\xE5\xF1 \xEE\xF2\xEF\xF0\xE0\xE2\xE8\xF2\xE5\xEB\xFF";  // Адрес отправителя
constexpr const char* kRecipientAddr = "\xC0\xE4\xF0\xE5\xF1 \xEF\xEE\xEB\xF3\xF7\xE0\xF2\xE5\xEB\xFF";  // Адрес получателя
constexpr const char* kSubject = "\xD2\xE5\xEC\xE0 \xEF\xE8\xF1\xFC\xEC\xE0";                        // Тема письма
constexpr const char* kArea = "\xCE\xE1\xEB\xE0\xF1\xF2\xFC";                                         // Область
constexpr const char* kDate = "\xC4\xE0\xF2\xE0";                                                     // Дата
constexpr const char* kTime = "\xC2\xF0\xE5\xEC\xFF";                                                 // Время
constexpr const char* kText = "\xD2\xE5\xEA\xF1\xF2";                                                 // Текст
constexpr const char* kQuotedText = "\xD6\xE8\xF2\xE8\xF0\xEE\xE2\xE0\xED\xED\xFB\xE9 \xF2\xE5\xEA\xF1\xF2";  // Цитированный текст
}  // namespace

const std::array<TTemplateMenuItem, 18> kTemplateMenu = {{
    {nullptr, kSender, "@fromname@"},
    {nullptr, kRecipient, "@toname@"},
    {nullptr, kSenderAddr, "@fromaddr@"},
    {nullptr, kRecipientAddr, "@toaddr@"},
    {nullptr, kSubject, "@subj@"},
    {nullptr, kArea, "@area@"},
    {nullptr, kDate, "@date@"},
    {nullptr, kTime, "@time@"},
    {nullptr, kText, "@body@"},
    {nullptr, kQuotedText, "@qbody@"},
    {kOriginalMessage, kSender, "@origfromname@"},
    {kOriginalMessage, kRecipient, "@origtoname@"},
    {kOriginalMessage, kSenderAddr, "@origfromaddr@"},
    {kOriginalMessage, kRecipientAddr, "@origtoaddr@"},
    {kOriginalMessage, kSubject, "@origsubj@"},
    {kOriginalMessage, kArea, "@origarea@"},
    {kOriginalMessage, kDate, "@origdate@"},
    {kOriginalMessage, kTime, "@origtime@"},
}};
