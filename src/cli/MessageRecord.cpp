// Message fields as records and text lines.

#include "cli/MessageRecord.h"

#include <cstdio>
#include <cstring>

#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "cli/Cli.h"
#include "model/EchoMessage.h"
#include "msgbase/Control.h"

namespace cli {

namespace {

bool HasDate(DosStamp s) { return s.date >= 512 && s.Month() >= 1 && s.Month() <= 12 && s.Day() >= 1; }

std::string StampString(DosStamp s, char separator)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d%c%02d:%02d:%02d", 1980 + s.YearField(), s.Month(), s.Day(),
                  separator, s.Hours() % 100, s.Minutes() % 100, (s.SecondsField() * 2) % 100);
    return buf;
}

}  // namespace

TRecord StampJson(DosStamp stamp)
{
    if (!HasDate(stamp))
        return nullptr;
    return StampString(stamp, 'T');
}

std::string StampText(DosStamp stamp) { return HasDate(stamp) ? StampString(stamp, ' ') : "-"; }

TRecord AttributeNames(uint32_t attributes)
{
    TRecord names = TRecord::array();
    for (const MbAttributeName& a : kMbAttributeNames)
        if (attributes & a.bit)
            names.push_back(a.name);
    return names;
}

namespace {

std::string Text(std::string_view text, int set) { return charset::ConvertText(text, set, charset::kUtf8); }

template <size_t N>
std::string FieldText(const char (&field)[N], int set)
{
    return Text(std::string_view(field, strnlen(field, N)), set);
}

}  // namespace

int MessageSet(const TEchoMessage* message, bool byKludge)
{
    return message ? message->ReadingCharset(byKludge, charset::kCp866) : charset::kCp866;
}

TRecord HeaderRecord(uint32_t number, uint32_t id, const MbHeader& h, int set)
{
    TRecord r;
    r["number"] = number;
    r["id"] = id;
    r["from"] = FieldText(h.fromName, set);
    r["to"] = FieldText(h.toName, set);
    r["subject"] = FieldText(h.subject, set);
    r["orig"] = FormatAddress(h.origAddr);
    r["dest"] = FormatAddress(h.destAddr);
    r["written"] = StampJson(h.written);
    r["arrived"] = StampJson(h.arrived);
    r["attributes"] = h.attributes;
    r["attrNames"] = AttributeNames(h.attributes);
    r["replyTo"] = h.replyTo;
    TRecord replies = TRecord::array();
    for (uint32_t v : h.replies)
        replies.push_back(v);
    r["replies"] = replies;
    r["charset"] = charset::CharsetName(set);
    return r;
}

TRecord MessageRecord(uint32_t id, const TEchoMessage& message, int set)
{
    TRecord r = HeaderRecord(message.number, id, message.header, set);
    TRecord kludges = TRecord::array();
    for (const TKludge& k : message.kludges)
        kludges.push_back(TRecord::array({Text(k.first, set), Text(k.second, set)}));
    r["kludges"] = kludges;
    r["body"] = Text(message.body, set);
    r["tail"] = Text(message.tail, set);
    r["textMissing"] = message.textMissing;
    return r;
}

std::string Cell(std::string text)
{
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return text;
}

std::string HeaderLine(uint32_t number, uint32_t id, const MbHeader& h, int set)
{
    std::string attrs = MbAttributeText(h.attributes);
    while (!attrs.empty() && attrs.back() == ' ')
        attrs.pop_back();
    std::string line = std::to_string(number) + '\t' + std::to_string(id) + '\t' +
                       Cell(FieldText(h.fromName, set)) + '\t' + Cell(FieldText(h.toName, set)) + '\t' +
                       Cell(FieldText(h.subject, set)) +
                       '\t' + FormatAddress(h.origAddr) + '\t' +
                       FormatAddress(h.destAddr) + '\t' + StampText(h.written) + '\t' + StampText(h.arrived) + '\t' +
                       attrs;
    return line;
}

}  // namespace cli
