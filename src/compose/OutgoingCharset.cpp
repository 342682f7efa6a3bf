// Messages composed in their outgoing set.

#include "compose/OutgoingCharset.h"

#include <cstring>

#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "charset/Recode.h"
#include "msgbase/Control.h"

namespace {

template <size_t N>
void RecodeField(char (&field)[N], int from, int to, size_t* unmapped)
{
    size_t lost = 0;
    const std::string text = charset::ConvertText(std::string_view(field, strnlen(field, N)), from, to, &lost);
    CopyHeaderField(field, N, text, to);
    if (unmapped)
        *unmapped += lost;
}

std::string Recoded(std::string_view text, int from, int to, size_t* unmapped)
{
    size_t lost = 0;
    std::string out = charset::ConvertText(text, from, to, &lost);
    if (unmapped)
        *unmapped += lost;
    return out;
}

}  // namespace

int SourceCharset(const TEchoMessage& source, const TComposeEnv& env)
{
    return source.ReadingCharset(env.charsetKludges, charset::kCp866);
}

std::unique_ptr<TEchoMessage> SourceInCharset(const TEchoMessage& source, const TComposeEnv& env, int to,
                                              size_t* unmapped)
{
    auto copy = std::make_unique<TEchoMessage>(source);
    copy->number = source.number;
    const int from = SourceCharset(source, env);
    copy->textSet = to;
    if (from == to)
        return copy;
    RecodeField(copy->header.fromName, from, to, unmapped);
    RecodeField(copy->header.toName, from, to, unmapped);
    RecodeField(copy->header.subject, from, to, unmapped);
    copy->body = Recoded(copy->body, from, to, unmapped);
    // What is hidden from the reader is not counted as lost from the answer.
    copy->tail = Recoded(copy->tail, from, to, nullptr);
    for (TKludge& k : copy->kludges)
        k.second = Recoded(k.second, from, to, nullptr);
    return copy;
}

TAreaGroup GroupInCharset(const TAreaGroup& group, int set)
{
    TAreaGroup out = group;
    out.sysop = charset::ConvertText(group.sysop, charset::kCp866, set);
    out.whoTo = charset::ConvertText(group.whoTo, charset::kCp866, set);
    return out;
}

std::string ComposerTextIn(std::string_view text, const TComposeEnv& env, int set)
{
    if (set == charset::kCp866)
        return std::string(text);
    return charset::ConvertText(text, env.useDos ? charset::kCp866 : charset::kCp1251, set);
}

std::string StoredBodyIn(std::string_view utf8, int set, size_t* unmapped)
{
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF")
        utf8.remove_prefix(3);
    const bool dos = set != charset::kUtf8;
    std::string text = Recoded(utf8, charset::kUtf8, dos ? charset::kCp866 : set, unmapped);
    std::string body;
    body.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            body += '\r';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (text[i] == '\n') {
            body += '\r';
        } else {
            body += text[i];
        }
    }
    if (!body.empty() && body.back() != '\r')
        body += '\r';
    // In UTF-8 the byte 0x8D is part of a character and never a soft line break.
    return dos ? charset::ReplaceCyrillicEn(std::move(body), true) : body;
}
