// Shared pieces of the nodelist tests: a progress window that can be closed after a number of
// polls, a strings-file stand-in, and quick index set-up over files in a temporary folder.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "msgbase/Control.h"
#include "nodelist/NodelistCompiler.h"
#include "nodelist/NodelistIndex.h"
#include "nodelist/Progress.h"

namespace nodelisttest {

class FakeMonitor : public nodelist::TCompileMonitor {
public:
    /// Alive() answers true this many times, then false (the user closed the window).
    explicit FakeMonitor(long aliveFor = -1) : m_aliveFor(aliveFor) {}

    bool Alive() override
    {
        if (m_aliveFor < 0)
            return !closed;
        if (m_aliveFor == 0)
            return false;
        --m_aliveFor;
        return true;
    }
    void SetRange(int low, int high) override { ranges.push_back({low, high}); }
    void SetPos(int pos) override { positions.push_back(pos); }
    void SetStatus(const std::string& text) override { statuses.push_back(text); }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    void Finish() override { finished = true; }

    std::vector<std::pair<int, int>> ranges;
    std::vector<int> positions;
    std::vector<std::string> statuses;
    std::vector<std::string> errors;
    bool finished = false;
    bool closed = false;

private:
    long m_aliveFor;
};

inline nodelist::TStringLookup Texts()
{
    static const std::map<std::string, std::string> texts = {
        {"COMPILING", "Compiling %s"},
        {"NLCERROR", "Cannot compile %s"},
        {"NCLWRITING", "Writing the index"},
        {"NLCERROR_WRITE", "Cannot write the index"},
        {"NODEINFO", "%s|%s|%u:%u/%u.%u|%s|%s|%s"},
        {"MININODEINFO", "%s (%u:%u/%u.%u)"},
        {"NODENOTFOUND", "Not found"},
    };
    return [](const char* key) {
        auto it = texts.find(key);
        return it == texts.end() ? std::string() : it->second;
    };
}

/// An index whose raw lists live in `dir` (with the trailing separator the settings give it).
inline nodelist::TNodelistIndex IndexIn(const std::string& dir)
{
    nodelist::TNodelistIndex index;
    index.nodelistPath = dir + "/";
    index.ndlPath = dir + "/lorvanta.ndl";
    return index;
}

/// "zone:net/node.point", the point always written.
inline std::string Addr(const TFidoAddr& a) { return FormatAddress(a); }

}  // namespace nodelisttest
