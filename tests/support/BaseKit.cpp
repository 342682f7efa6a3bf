#include "support/BaseKit.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace testsupport {

namespace {

template <size_t N>
void CopyInto(char (&field)[N], std::string_view text)
{
    const size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

}  // namespace

MbHeader MakeHeader(std::string_view from, std::string_view to, std::string_view subject)
{
    MbHeader h;
    CopyInto(h.fromName, from);
    CopyInto(h.toName, to);
    CopyInto(h.subject, subject);
    h.attributes = kAttrLoc;
    h.written = DosStamp{uint16_t((22 << 9) | (2 << 5) | 5), uint16_t((13 << 11) | (4 << 5) | 4)};
    return h;
}

bool SameHeader(const MbHeader& a, const MbHeader& b)
{
    return a.attributes == b.attributes && std::strcmp(a.fromName, b.fromName) == 0
        && std::strcmp(a.toName, b.toName) == 0 && std::strcmp(a.subject, b.subject) == 0
        && a.origAddr == b.origAddr && a.destAddr == b.destAddr && a.written == b.written
        && a.arrived == b.arrived && a.utcOffset == b.utcOffset && a.replyTo == b.replyTo
        && std::equal(a.replies, a.replies + 9, b.replies) && a.uniqueId == b.uniqueId
        && std::strcmp(a.asciiDate, b.asciiDate) == 0;
}

uint32_t AddMessage(MbArea* area, const MbHeader& header, std::string_view text, std::string_view ctrl)
{
    MbMessage* msg = MbOpenMessage(area, kMsgCreate, 0);
    if (!msg)
        return 0;
    const int16_t r = MbWriteMessage(msg, 0, &header, text.data(), uint32_t(text.size()), uint32_t(text.size()),
                                     uint32_t(ctrl.size()), ctrl.empty() ? nullptr : ctrl.data());
    const uint32_t number = area->count;
    const uint16_t error = MbLastError;
    MbCloseMessage(msg);
    MbLastError = error;
    return r == 0 ? number : 0;
}

bool DeleteUnderLock(MbArea* area, uint32_t number)
{
    if (MbLockBase(area) != 0)
        return false;
    const bool deleted = MbDeleteMessage(area, number) == 0;
    const uint16_t error = MbLastError;
    const bool unlocked = MbUnlockBase(area) == 0;
    if (!deleted)
        MbLastError = error;
    return deleted && unlocked;
}

bool ReadStored(MbArea* area, uint32_t number, StoredMessage& out)
{
    MbMessage* msg = MbOpenMessage(area, kMsgRead, number);
    if (!msg)
        return false;
    const uint32_t tlen = MbTextLength(msg), clen = MbControlLength(msg);
    std::string text(tlen + 1, '\xEE'), ctrl(clen + 1, '\xEE');
    const uint32_t got = MbReadMessage(msg, &out.header, 0, tlen, text.data(), clen, ctrl.data());
    MbCloseMessage(msg);
    if (got != tlen)
        return false;
    out.afterText = text[tlen];
    out.afterCtrl = ctrl[clen];
    out.text = text.substr(0, tlen);
    out.ctrl = ctrl.substr(0, clen);
    return true;
}

BaseFiles BaseFiles::Of(const std::string& basePath)
{
    namespace fs = std::filesystem;
    BaseFiles b;
    std::error_code ec;
    const fs::path path(basePath);
    if (fs::is_directory(path, ec)) {
        for (const auto& e : fs::directory_iterator(path, ec))
            if (e.is_regular_file())
                b.m_files[e.path().filename().string()] = ReadFileBytes(e.path().string());
        return b;
    }
    const std::string stem = Lower(path.filename().string()) + ".";
    for (const auto& e : fs::directory_iterator(path.parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        if (e.is_regular_file() && Lower(name).rfind(stem, 0) == 0)
            b.m_files[name] = ReadFileBytes(e.path().string());
    }
    return b;
}

std::string BaseFiles::File(std::string_view extension) const
{
    const std::string ext = Lower(std::string(extension));
    for (const auto& [name, bytes] : m_files) {
        const std::string lower = Lower(name);
        if (lower.size() >= ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0)
            return bytes;
    }
    return {};
}

std::string BaseFiles::Differences(const BaseFiles& other) const
{
    std::string out;
    for (const auto& [name, bytes] : m_files) {
        auto it = other.m_files.find(name);
        if (it == other.m_files.end())
            out += name + ": gone\n";
        else if (it->second != bytes)
            out += name + ": " + std::to_string(bytes.size()) + " bytes, now " + std::to_string(it->second.size()) + "\n";
    }
    for (const auto& [name, bytes] : other.m_files)
        if (!m_files.count(name))
            out += name + ": new\n";
    return out;
}

}  // namespace testsupport
