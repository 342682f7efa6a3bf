// Control information and dates shared by the three base formats: the ^A-field control string and
// its kludge-line form, field look-up, INTL/FMPT/TOPT addressing, address text, and the packed
// DosStamp with its broken-down and FTS-0001 text forms. Everything here works on memory only.

#include "msgbase/Control.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "platform/Time.h"

namespace {

constexpr char kSoh = '\x01';

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The byte 0x8D ends no line: in CP866 it is the capital EN ("Не", "На" ...), far more common in
// Russian mail than the soft carriage return it once stood for.
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }


// The C library's decimal conversion stored as a 16-bit value (strtol's saturation wraps like
// the original's assignment to an unsigned short).
uint16_t Number16(const char* p, const char** end = nullptr)
{
    char* e = nullptr;
    long v = std::strtol(p, &e, 10);
    if (end)
        *end = e;
    return uint16_t(static_cast<unsigned long>(v));
}

// 1..12 for a month name compared without regard to case; January for anything else.
int MonthFromName(const char* name)
{
    for (int i = 0; i < 12; ++i) {
        if (::strcasecmp(name, kMonths[i]) == 0)
            return i + 1;
    }
    return 1;
}

DosStamp Pack(int day, int month, int yearsSince1900, int hours, int minutes, int seconds)
{
    int yearField = ((yearsSince1900 + 48) % 128 + 128) % 128;
    DosStamp s;
    s.date = uint16_t((day & 0x1F) | ((month & 0x0F) << 5) | (yearField << 9));
    s.time = uint16_t(((seconds / 2) & 0x1F) | ((minutes & 0x3F) << 5) | ((hours & 0x1F) << 11));
    return s;
}

constexpr DosStamp kJan1980{0x0021, 0};

// Brings a year (years since 1900, or a two-digit year) into the 50 years either side of now.
long long WindowYear(long long year, int nowYearsSince1900)
{
    const long long low = nowYearsSince1900 - 50;   // years not above this move up a century
    const long long high = nowYearsSince1900 + 50;  // years above this move down
    if (year <= low)
        year += ((low - year) / 100 + 1) * 100;
    if (year > high)
        year -= ((year - high + 99) / 100) * 100;
    return year;
}

void StoreText(char text[20], const std::string& s)
{
    CopyField(text, 20, s);
}

}  // namespace

std::string KludgesToControl(std::string_view text, size_t& textStart)
{
    auto kludgeAt = [&](size_t at) {
        return at < text.size() && (text[at] == kSoh || text.substr(at).starts_with("AREA:"));
    };
    auto pastLineEnds = [&](size_t at) {
        while (at < text.size() && IsLineEnd(text[at]))
            ++at;
        return at;
    };
    std::string ctrl;
    // Empty lines in front of the first kludge line and between kludge lines go with them; those
    // after the last one are the body's own.
    size_t i = kludgeAt(pastLineEnds(0)) ? pastLineEnds(0) : 0;
    while (kludgeAt(i)) {
        if (text[i] == kSoh)
            ++i;
        size_t end = i;
        while (end < text.size() && text[end] != '\0' && !IsLineEnd(text[end]))
            ++end;
        ctrl += kSoh;
        ctrl.append(text.substr(i, end - i));
        i = end;
        // The line's own end: CR, LF or CR LF.
        if (i < text.size() && text[i] == '\r')
            ++i;
        if (i < text.size() && text[i] == '\n')
            ++i;
        if (kludgeAt(pastLineEnds(i)))
            i = pastLineEnds(i);
    }
    textStart = i;
    return ctrl;
}

std::string ControlToKludges(std::string_view ctrl)
{
    std::string out;
    size_t i = 0;
    while (i < ctrl.size() && ctrl[i] != '\0') {
        if (ctrl[i] == kSoh) {
            ++i;
            if (i >= ctrl.size() || ctrl[i] == '\0')
                break;
        }
        size_t end = i;
        while (end < ctrl.size() && ctrl[end] != kSoh && ctrl[end] != '\0')
            ++end;
        std::string_view field = ctrl.substr(i, end - i);
        if (!field.starts_with("AREA:"))
            out += kSoh;
        out.append(field);
        out += '\r';
        i = end;
    }
    return out;
}

std::optional<std::string> FindControlField(std::string_view ctrl, std::string_view name)
{
    if (name.empty())
        return std::nullopt;
    size_t from = 0;
    while (true) {
        size_t at = ctrl.find(name, from);
        if (at == std::string_view::npos)
            return std::nullopt;
        if (at > 0 && ctrl[at - 1] == kSoh) {
            // The value ends at the first CR, ^A or NUL after the name, whichever comes first, so
            // one field never swallows the fields after it.
            size_t end = at;
            while (end < ctrl.size() && ctrl[end] != '\r' && ctrl[end] != kSoh && ctrl[end] != '\0')
                ++end;
            return std::string(ctrl.substr(at, end - at));
        }
        from = at + 1;
    }
}

void AddressesFromControl(std::string_view ctrl, MbHeader& header)
{
    if (auto intl = FindControlField(ctrl, "INTL")) {
        std::string value = intl->substr(4);
        size_t p = value.find_first_not_of(' ');
        if (p != std::string::npos) {
            size_t blank = value.find(' ', p);
            if (blank != std::string::npos) {
                std::string destText = value.substr(p, blank - p);
                std::string origText = value.substr(blank + 1);
                TFidoAddr dest = header.destAddr;
                TFidoAddr orig = header.origAddr;
                ParseAddress(destText.c_str(), dest);
                ParseAddress(origText.c_str(), orig);
                if (dest.net == header.destAddr.net && dest.node == header.destAddr.node
                    && orig.net == header.origAddr.net && orig.node == header.origAddr.node) {
                    header.destAddr = dest;
                    header.origAddr = orig;
                }
            }
        }
    }
    if (auto fmpt = FindControlField(ctrl, "FMPT"))
        header.origAddr.point = Number16(fmpt->c_str() + 4);
    if (auto topt = FindControlField(ctrl, "TOPT"))
        header.destAddr.point = Number16(topt->c_str() + 4);
}

namespace {

// The form nearly every address has: "zone:net/node" and perhaps ".point", each part one to five
// digits, nothing before or after. Read in one pass, as the general parse would read it; false,
// with `addr` untouched, for any other text.
bool ParsePlainAddress(const char* p, TFidoAddr& addr)
{
    static constexpr char kAfter[4] = {':', '/', '.', '\0'};
    uint16_t parts[4] = {};
    for (int k = 0; k < 4; ++k) {
        unsigned v = 0;
        int digits = 0;
        for (; *p >= '0' && *p <= '9'; ++p, ++digits) {
            if (digits == 5)
                return false;
            v = v * 10 + unsigned(*p - '0');
        }
        if (digits == 0)
            return false;
        parts[k] = uint16_t(v);  // as Number16 cuts a number to 16 bits
        if (k == 2 && *p == '\0') {
            addr.zone = parts[0];
            addr.net = parts[1];
            addr.node = parts[2];
            return true;  // no point: it keeps its value
        }
        if (*p != kAfter[k])
            return false;
        ++p;
    }
    addr = TFidoAddr{parts[0], parts[1], parts[2], parts[3]};
    return true;
}

}  // namespace

void ParseAddress(const char* text, TFidoAddr& addr)
{
    if (!text || ParsePlainAddress(text, addr))
        return;
    const char* p = text;
    if (const char* colon = std::strchr(p, ':')) {
        addr.zone = Number16(p);
        p = colon + 1;
    }
    if (const char* slash = std::strchr(p, '/')) {
        addr.net = Number16(p);
        p = slash + 1;
    }
    if (*p != '.') {
        const char* end = p;
        addr.node = Number16(p, &end);
        p = end;
    }
    while (*p >= '0' && *p <= '9')
        ++p;
    if (*p == '.')
        addr.point = Number16(p + 1);
}

std::string FormatAddress(const TFidoAddr& addr)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%u:%u/%u.%u", unsigned(addr.zone), unsigned(addr.net),
                  unsigned(addr.node), unsigned(addr.point));
    return buf;
}

const char* MonthAbbreviation(int month)
{
    return (month >= 1 && month <= 12) ? kMonths[month - 1] : kMonths[0];
}

DosStamp DosStampNow() { return DosStampFromTm(platform::LocalTime(platform::Now())); }

DosStamp DosStampFromTm(const std::tm& tm)
{
    return Pack(tm.tm_mday, tm.tm_mon + 1, tm.tm_year, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::tm TmFromDosStamp(DosStamp stamp)
{
    if (stamp.date == 0 && stamp.time == 0)
        return platform::UtcTime(0);
    // The daylight-saving flag of the moment the program first asked, as the writers of JAM
    // headers expect one flag for all stamps.
    static const int isdst = platform::LocalTime(platform::Now()).tm_isdst;
    std::tm tm{};
    tm.tm_mday = stamp.Day();
    tm.tm_mon = stamp.Month() - 1;
    tm.tm_year = stamp.YearField() + 80;
    tm.tm_hour = stamp.Hours();
    tm.tm_min = stamp.Minutes();
    tm.tm_sec = stamp.SecondsField() * 2;
    tm.tm_isdst = isdst;
    return tm;
}

void DosStampToField(DosStamp stamp, char field[20])
{
    std::memset(field, 0, 20);
    if (stamp.date < 512)
        return;
    // "%02d %s %02d  %02d:%02d:%02d", written by hand: this runs for every header a list shows.
    // Every field is below 100 by its bit width, so two digits always suffice.
    std::memcpy(field, "00 Jan 00  00:00:00", 19);
    auto put2 = [field](size_t at, int value) {
        field[at] = char('0' + value / 10);
        field[at + 1] = char('0' + value % 10);
    };
    put2(0, stamp.Day());
    std::memcpy(field + 3, MonthAbbreviation(stamp.Month()), 3);
    put2(7, (stamp.YearField() + 80) % 100);
    put2(11, stamp.Hours());
    put2(14, stamp.Minutes());
    put2(17, stamp.SecondsField() * 2);
}

std::string DosStampToText(DosStamp stamp)
{
    char field[20];
    DosStampToField(stamp, field);
    return field;
}

void DateTextToStamp(char text[20], DosStamp& stamp)
{
    DateTextToStampAt(text, stamp, platform::LocalTime(platform::Now()));
}

void DateTextToStampAt(char text[20], DosStamp& stamp, const std::tm& now)
{
    // The field comes from disk and need not hold a NUL: never read past its 20 bytes.
    char field[21];
    size_t len = strnlen(text, 20);
    std::memcpy(field, text, len);
    field[len] = '\0';

    if (len > 0) {
        int day = 0, year = 0, hours = 0, minutes = 0, seconds = 0, month = 1;
        char monthName[80] = {};
        bool parsed = false;
        if (std::sscanf(field, "%d %79s %d %d:%d:%d", &day, monthName, &year, &hours, &minutes,
                        &seconds) == 6) {
            parsed = true;
        } else if (std::sscanf(field, "%d %79s %d %d:%d", &day, monthName, &year, &hours,
                               &minutes) == 5) {
            seconds = 0;
            parsed = true;
        } else if (std::sscanf(field, "%*s %d %79s %d %d:%d", &day, monthName, &year, &hours,
                               &minutes) == 5) {
            seconds = 0;
            parsed = true;
        } else if (std::sscanf(field, "%d/%d/%d %d:%d:%d", &month, &day, &year, &hours, &minutes,
                               &seconds) == 6) {
            monthName[0] = '\0';
            parsed = true;
        }
        if (!parsed) {
            stamp = kJan1980;
            return;
        }
        if (monthName[0] != '\0')
            month = MonthFromName(monthName);
        long long y = WindowYear(year, now.tm_year);
        stamp = Pack(day, month, int(y), hours, minutes, seconds);
        return;
    }

    if (stamp.YearField() != 0) {
        if (stamp.Month() < 1 || stamp.Month() > 12)
            stamp.date = uint16_t((stamp.date & ~0x01E0) | (1 << 5));
        StoreText(text, DosStampToText(stamp));
        return;
    }

    // No text and no date: the text tells the present moment, the stamp stays "no date".
    char buf[40];
    std::snprintf(buf, sizeof buf, "%02d %s %02d  %02d:%02d:%02d", now.tm_mday,
                  MonthAbbreviation(now.tm_mon + 1), ((now.tm_year % 100) + 100) % 100, now.tm_hour,
                  now.tm_min, now.tm_sec);
    StoreText(text, buf);
    stamp = kJan1980;
}

void CopyField(char* dst, size_t size, std::string_view src)
{
    if (!dst || size == 0)
        return;
    src = src.substr(0, size - 1);
    const void* nul = src.empty() ? nullptr : std::memchr(src.data(), '\0', src.size());
    const size_t n = nul ? size_t(static_cast<const char*>(nul) - src.data()) : src.size();
    std::memcpy(dst, src.data(), n);
    std::memset(dst + n, 0, size - n);
}
