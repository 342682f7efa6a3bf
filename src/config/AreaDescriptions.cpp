// The area descriptions file and the background fill of area descriptions.

#include "config/AreaDescriptions.h"

#include <algorithm>
#include <unordered_map>

#include "config/TosserConfigInternal.h"
#include "model/EchoArea.h"
#include "platform/Ascii.h"

namespace {

constexpr const char kDescrLinePrefix[] = "   , ";

}  // namespace

TAreaDescrList ReadAreaDescriptionsFile(const std::string& path)
{
    TAreaDescrList list;
    std::vector<tosserconfig::TTextLine> lines;
    if (path.empty() || !tosserconfig::ReadTextLines(path, kMaxDescrLineLength, lines))
        return list;
    for (const tosserconfig::TTextLine& line : lines) {
        const std::string& s = line.text;
        if (s.compare(0, 5, kDescrLinePrefix) != 0)
            continue;
        const size_t comma = s.find(',', 5);
        if (comma == std::string::npos)
            continue;
        size_t start = comma + 1;
        while (start < s.size() && (s[start] == ' ' || s[start] == '\t' || s[start] == '\r' || s[start] == '\n'))
            ++start;
        list.emplace_back(s.substr(5, comma - 5), s.substr(start));
    }
    // Tags in the order of their folded bytes (as stricmp orders them); the search uses the same.
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return platform::CompareIgnoringAsciiCase(a.first, b.first) < 0;
    });
    return list;
}

void ReadAreaDescriptions(TSettings& settings)
{
    settings.areaDescrs = ReadAreaDescriptionsFile(settings.areaDescrsPath);
}

const std::string* FindAreaDescription(const TAreaDescrList& descrs, const std::string& tag)
{
    auto it = std::lower_bound(descrs.begin(), descrs.end(), tag, [](const auto& pair, const std::string& key) {
        return platform::CompareIgnoringAsciiCase(pair.first, key) < 0;
    });
    if (it == descrs.end() || platform::CompareIgnoringAsciiCase(it->first, tag) != 0)
        return nullptr;
    return &it->second;
}

std::vector<std::string> FillAreaDescriptions(const std::vector<std::string>& tags, const TAreaDescrList& descrs,
                                              const std::atomic<bool>* cancel)
{
    std::vector<std::string> out;
    out.reserve(tags.size());
    for (const std::string& tag : tags) {
        if (cancel && cancel->load(std::memory_order_relaxed))
            break;
        const std::string* found = FindAreaDescription(descrs, tag);
        out.push_back(found ? *found : tag);
    }
    return out;
}

TAreaDescriptionFill::~TAreaDescriptionFill() { Stop(); }

void TAreaDescriptionFill::Start(const TSettings& settings)
{
    Stop();
    for (const TEchoAreaPtr& area : settings.areas) {
        if (!area->Description().empty())
            continue;
        m_areas.push_back(area.get());
        m_tags.push_back(area->Tag());
    }
    m_descrs = settings.areaDescrs;
    m_cancel.store(false);
    m_finished.store(false);
    m_thread = std::thread([this] {
        std::vector<std::string> results = FillAreaDescriptions(m_tags, m_descrs, &m_cancel);
        m_results = std::move(results);
        m_finished.store(true, std::memory_order_release);
    });
}

void TAreaDescriptionFill::Stop()
{
    m_cancel.store(true);
    if (m_thread.joinable())
        m_thread.join();
    m_finished.store(false);
    m_areas.clear();
    m_tags.clear();
    m_descrs.clear();
    m_results.clear();
}

void TAreaDescriptionFill::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

size_t TAreaDescriptionFill::Apply(TSettings& settings)
{
    if (!Finished())
        return 0;
    if (m_thread.joinable())
        m_thread.join();
    std::unordered_map<const TEchoArea*, size_t> index;
    for (size_t i = 0; i < m_areas.size() && i < m_results.size(); ++i)
        index.emplace(m_areas[i], i);
    size_t changed = 0;
    for (TEchoAreaPtr& area : settings.areas) {
        auto it = index.find(area.get());
        if (it == index.end() || !area->Description().empty() || area->Tag() != m_tags[it->second])
            continue;
        area->SetDescription(m_results[it->second]);
        ++changed;
    }
    m_finished.store(false);
    m_areas.clear();
    m_tags.clear();
    m_descrs.clear();
    m_results.clear();
    return changed;
}

TAreaDescriptionFill& GlobalDescriptionFill()
{
    static TAreaDescriptionFill fill;
    return fill;
}
