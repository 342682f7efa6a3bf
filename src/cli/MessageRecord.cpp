// Message fields as records and text lines.

#include "cli/MessageRecord.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "cli/Cli.h"
#include "compose/MessageSearch.h"
#include "model/EchoArea.h"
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
    return Text(MbFieldText(field, N), set);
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

namespace {

// What every CP866 byte becomes, made once from the code page's table: its UTF-8 form in a cell of
// a tab-separated line (tabs and line breaks as blanks), and inside a JSON string (escaped as
// TRecord::dump escapes). Each form is at most six bytes and is kept in eight, so that a text is
// converted without a branch per byte: eight bytes stored, the pointer moved by the form's length.
struct TOemForms {
    struct Form {
        char bytes[8] = {};
        uint8_t length = 0;
    };
    TOemForms()
    {
        static const char kHex[] = "0123456789abcdef";
        for (int b = 0; b < 256; ++b) {
            const char c = char(b);
            std::string utf8 = OemUtf8(std::string_view(&c, 1));
            std::string cell = (c == '\t' || c == '\r' || c == '\n') ? std::string(" ") : utf8;
            std::string json = utf8;
            switch (c) {
            case '"': json = "\\\""; break;
            case '\\': json = "\\\\"; break;
            case '\b': json = "\\b"; break;
            case '\f': json = "\\f"; break;
            case '\n': json = "\\n"; break;
            case '\r': json = "\\r"; break;
            case '\t': json = "\\t"; break;
            default:
                if (b < 0x20)
                    json = std::string("\\u00") + kHex[b >> 4] + kHex[b & 15];
            }
            Set(inCell[b], cell);
            Set(inJson[b], json);
        }
    }
    static void Set(Form& f, const std::string& text)
    {
        f.length = uint8_t(std::min<size_t>(text.size(), 6));
        std::memcpy(f.bytes, text.data(), f.length);
    }
    Form inCell[256];
    Form inJson[256];
};

const TOemForms& OemForms()
{
    static const TOemForms forms;
    return forms;
}

// `oem` through one of the tables into `out`, in room made for the longest result.
void AppendThrough(std::string& out, std::string_view oem, const TOemForms::Form* forms, size_t longest)
{
    const size_t at = out.size();
    out.resize(at + longest * oem.size() + 8);  // the last form is stored as eight bytes
    char* p = out.data() + at;
    for (char c : oem) {
        const TOemForms::Form& f = forms[static_cast<unsigned char>(c)];
        std::memcpy(p, f.bytes, 8);
        p += f.length;
    }
    out.resize(size_t(p - out.data()));
}

// Text of `set` as UTF-8, tabs and line breaks as blanks (a cell of a tab-separated line).
void AppendCellText(std::string& out, std::string_view text, int set)
{
    if (set == charset::kCp866) {
        AppendThrough(out, text, OemForms().inCell, 3);
        return;
    }
    // Another set goes through UTF-8; its ASCII bytes take the forms they have in CP866.
    for (char c : Text(text, set))
        out += (c == '\t' || c == '\r' || c == '\n') ? ' ' : c;
}

// Text of `set` as a JSON string: UTF-8, escaped as TRecord::dump escapes.
void AppendJsonText(std::string& out, std::string_view text, int set)
{
    out += '"';
    if (set == charset::kCp866) {
        AppendThrough(out, text, OemForms().inJson, 6);
    } else {
        const TOemForms& forms = OemForms();
        for (char c : Text(text, set)) {
            if (static_cast<unsigned char>(c) < 0x80)
                out.append(forms.inJson[static_cast<unsigned char>(c)].bytes, forms.inJson[static_cast<unsigned char>(c)].length);
            else
                out += c;
        }
    }
    out += '"';
}

void AppendNumber(std::string& out, uint64_t v)
{
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, size_t(r.ptr - buf));
}

void AppendAddress(std::string& out, const TFidoAddr& a)
{
    char buf[32];
    char* p = buf;
    const char seps[3] = {':', '/', '.'};
    const uint16_t parts[4] = {a.zone, a.net, a.node, a.point};
    for (int i = 0; i < 4; ++i) {
        p = std::to_chars(p, buf + sizeof buf, parts[i]).ptr;
        if (i < 3)
            *p++ = seps[i];
    }
    out.append(buf, size_t(p - buf));
}

// As StampString: "YYYY-MM-DD<sep>HH:MM:SS".
void AppendStamp(std::string& out, DosStamp s, char separator)
{
    char buf[19];
    auto two = [&buf](int at, int v) {
        buf[at] = char('0' + v / 10 % 10);
        buf[at + 1] = char('0' + v % 10);
    };
    const int year = 1980 + s.YearField();
    two(0, year / 100);
    two(2, year % 100);
    buf[4] = '-';
    two(5, s.Month());
    buf[7] = '-';
    two(8, s.Day());
    buf[10] = separator;
    two(11, s.Hours() % 100);
    buf[13] = ':';
    two(14, s.Minutes() % 100);
    buf[16] = ':';
    two(17, (s.SecondsField() * 2) % 100);
    out.append(buf, sizeof buf);
}

void AppendHeaderJsonFields(std::string& out, uint32_t number, uint32_t id, const MbHeader& h, int set)
{
    out += "\"number\":";
    AppendNumber(out, number);
    out += ",\"id\":";
    AppendNumber(out, id);
    out += ",\"from\":";
    AppendJsonText(out, MbFieldText(h.fromName, sizeof h.fromName), set);
    out += ",\"to\":";
    AppendJsonText(out, MbFieldText(h.toName, sizeof h.toName), set);
    out += ",\"subject\":";
    AppendJsonText(out, MbFieldText(h.subject, sizeof h.subject), set);
    out += ",\"orig\":\"";
    AppendAddress(out, h.origAddr);
    out += "\",\"dest\":\"";
    AppendAddress(out, h.destAddr);
    out += '"';
    for (const auto& [key, stamp] : {std::pair{",\"written\":", h.written}, std::pair{",\"arrived\":", h.arrived}}) {
        out += key;
        if (HasDate(stamp)) {
            out += '"';
            AppendStamp(out, stamp, 'T');
            out += '"';
        } else {
            out += "null";
        }
    }
    out += ",\"attributes\":";
    AppendNumber(out, h.attributes);
    out += ",\"attrNames\":[";
    bool first = true;
    for (const MbAttributeName& a : kMbAttributeNames) {
        if (!(h.attributes & a.bit))
            continue;
        if (!first)
            out += ',';
        first = false;
        out += '"';
        out += a.name;
        out += '"';
    }
    out += "],\"replyTo\":";
    AppendNumber(out, h.replyTo);
    out += ",\"replies\":[";
    for (size_t i = 0; i < std::size(h.replies); ++i) {
        if (i)
            out += ',';
        AppendNumber(out, h.replies[i]);
    }
    out += "],\"charset\":\"";
    out += charset::CharsetName(set);
    out += '"';
}

}  // namespace

void AppendHeaderLine(std::string& out, uint32_t number, uint32_t id, const MbHeader& h, int set)
{
    AppendNumber(out, number);
    out += '\t';
    AppendNumber(out, id);
    out += '\t';
    AppendCellText(out, MbFieldText(h.fromName, sizeof h.fromName), set);
    out += '\t';
    AppendCellText(out, MbFieldText(h.toName, sizeof h.toName), set);
    out += '\t';
    AppendCellText(out, MbFieldText(h.subject, sizeof h.subject), set);
    out += '\t';
    AppendAddress(out, h.origAddr);
    out += '\t';
    AppendAddress(out, h.destAddr);
    for (DosStamp stamp : {h.written, h.arrived}) {
        out += '\t';
        if (HasDate(stamp))
            AppendStamp(out, stamp, ' ');
        else
            out += '-';
    }
    out += '\t';
    bool first = true;
    for (const MbAttributeName& a : kMbAttributeNames) {
        if (!(h.attributes & a.bit))
            continue;
        if (!first)
            out += ' ';
        first = false;
        out += a.name;
    }
}

void AppendHeaderItem(std::string& out, bool json, uint32_t number, uint32_t id, const MbHeader& header, int set)
{
    if (json)
        AppendHeaderJson(out, number, id, header, set);
    else
        AppendHeaderLine(out, number, id, header, set);
}

void AppendHeaderJson(std::string& out, uint32_t number, uint32_t id, const MbHeader& header, int set)
{
    out += '{';
    AppendHeaderJsonFields(out, number, id, header, set);
    out += '}';
}

void AppendMessageJson(std::string& out, uint32_t id, const TEchoMessage& message, int set)
{
    out += '{';
    AppendHeaderJsonFields(out, message.number, id, message.header, set);
    out += ",\"kludges\":[";
    for (size_t i = 0; i < message.kludges.size(); ++i) {
        if (i)
            out += ',';
        out += '[';
        AppendJsonText(out, message.kludges[i].first, set);
        out += ',';
        AppendJsonText(out, message.kludges[i].second, set);
        out += ']';
    }
    out += "],\"body\":";
    AppendJsonText(out, message.body, set);
    out += ",\"tail\":";
    AppendJsonText(out, message.tail, set);
    out += message.textMissing ? ",\"textMissing\":true}" : ",\"textMissing\":false}";
}

}  // namespace cli
