// The message strings file.

#include "config/MessageStrings.h"

#include <algorithm>

#include "charset/CodePages.h"
#include "platform/File.h"

const std::array<std::string_view, 59> kMessageKeys = {
    "NODEINFO",        "MININODEINFO",    "TEXTNOTFOUND",  "NODENOTFOUND",   "COMPILING",
    "NLCERROR",        "NLCERROR_WRITE",  "NCLWRITING",    "SQLCONFIRM",     "UNABLECREATEFILE",
    "CONFIRMSAVE",     "COOLCHANGE",      "BADSENDALSO",   "CROSSPOST",      "BADADDRS",
    "CFRMRPTSEND",     "UNABLEOPENMSG",   "NOTALLKILLED",  "CFRMKILLMSG",    "NOTOURMSG",
    "NOAREASEL",       "ORIGCROSSPOST",   "NOSELCHAIN",    "POSITION",       "NEWMESSAGE",
    "EDITMESSAGE",     "ANSWMESSAGE",     "WINAMP",        "NOWINAMP",       "WINAMPPAUSE",
    "WINAMPSTOP",      "CLIPBOARD_BEGIN", "CLIPBOARD_END", "NOTALLCOMPILED", "UNABLECREATEMSG",
    "UNABLECHMSG",     "UNABLEOPENORIG",  "MS_JAN",        "MS_FEB",         "MS_MAR",
    "MS_APR",          "MS_MAY",          "MS_JUN",        "MS_JUL",         "MS_AUG",
    "MS_SEP",          "MS_OCT",          "MS_NOV",        "MS_DEC",
    // The faults of reading and of the settings files, each naming the file at fault.
    "BADINIFILE",      "UNABLEREADMSG",   "UNABLEMARKREAD", "UNABLECONFIRM", "UNABLELASTREAD",
    "UNABLESAVESETTINGS",
    // Characters the outgoing set cannot hold, before they become '?'.
    "CHARSLOST",
    "PERSONALGONE",    "TWITBADPATTERN",  "SPELLNODICT",
};

namespace {

constexpr int kCodePageCp1251 = 14;  // the number of CP1251 among the code pages

std::string Unescape(std::string_view v)
{
    std::string out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i] != '\\') {
            out += v[i];
            continue;
        }
        if (++i == v.size())
            break;
        switch (v[i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        default: break;  // an unknown escape is dropped whole
        }
    }
    return out;
}

}  // namespace

bool TMessageStrings::IsKnownKey(std::string_view key)
{
    return std::find(kMessageKeys.begin(), kMessageKeys.end(), key) != kMessageKeys.end();
}

TMessageStrings::LoadStatus TMessageStrings::Load(const std::string& path)
{
    m_texts.clear();
    if (!platform::FileExists(path))
        return LoadStatus::Missing;
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes))
        return LoadStatus::Unreadable;
    Parse(bytes);
    return LoadStatus::Read;
}

void TMessageStrings::Parse(std::string_view fileBytes)
{
    m_texts.clear();
    std::string converted;
    if (fileBytes.substr(0, 3) == "\xEF\xBB\xBF") {
        converted = charset::FromUtf8(fileBytes.substr(3), kCodePageCp1251);
        fileBytes = converted;
    }
    size_t pos = 0;
    while (pos < fileBytes.size()) {
        size_t nl = fileBytes.find('\n', pos);
        size_t end = nl == std::string_view::npos ? fileBytes.size() : nl;
        std::string_view line = fileBytes.substr(pos, end - pos);
        pos = nl == std::string_view::npos ? fileBytes.size() : nl + 1;

        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > kMaxStringsLine)
            line = line.substr(0, kMaxStringsLine);
        size_t start = line.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos)
            continue;
        line.remove_prefix(start);
        if (line.front() == ';')
            continue;
        size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view key = line.substr(0, eq);
        // A blank inside the key part means the "=" does not follow the key directly.
        if (key.find_first_of(" \t") != std::string_view::npos || !IsKnownKey(key))
            continue;
        m_texts[std::string(key)] = Unescape(line.substr(eq + 1));
    }
}

const std::string& TMessageStrings::Text(std::string_view key) const
{
    static const std::string kEmpty;
    auto it = m_texts.find(key);
    return it == m_texts.end() ? kEmpty : it->second;
}
