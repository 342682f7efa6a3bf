// Look-ups in the compiled nodelist and the texts that show their results.

#include "nodelist/NodeLookup.h"

#include <algorithm>
#include <cstring>

#include "nodelist/NodeName.h"
#include "nodelist/NodelistInternal.h"
#include "platform/File.h"

namespace nodelist {

namespace {

bool HasFoldedPrefix(std::string_view name, std::string_view key)
{
    return name.size() >= key.size() && CompareNamesFolded(name.substr(0, key.size()), key) == 0;
}

bool HasRawPrefix(std::string_view name, std::string_view key)
{
    return name.size() >= key.size() && name.compare(0, key.size(), key) == 0;
}

using Iter = std::vector<TNodeRecord>::const_iterator;

// The first record not before `key` in folded order, and its case-sensitive counterpart.
Iter LowerFolded(const std::vector<TNodeRecord>& recs, std::string_view key)
{
    return std::lower_bound(recs.begin(), recs.end(), key, [](const TNodeRecord& r, std::string_view k) {
        return CompareNamesFolded(r.Name(), k) < 0;
    });
}

Iter LowerExact(const std::vector<TNodeRecord>& recs, std::string_view key)
{
    return std::lower_bound(recs.begin(), recs.end(), key, [](const TNodeRecord& r, std::string_view k) {
        return CompareNames(r.Name(), k) < 0;
    });
}

std::optional<TNodeRecord> FindWhole(const std::vector<TNodeRecord>& recs, std::string_view key, bool caseSensitive)
{
    Iter it = caseSensitive ? LowerExact(recs, key) : LowerFolded(recs, key);
    if (it == recs.end())
        return std::nullopt;
    int r = caseSensitive ? CompareNames(it->Name(), key) : CompareNamesFolded(it->Name(), key);
    return r == 0 ? std::optional<TNodeRecord>(*it) : std::nullopt;
}

// Names starting with the key ignoring case stand together from the folded lower bound on; the
// case-sensitive matches are among them, though not necessarily first, so they are looked for
// within that run.
std::optional<TNodeRecord> FindStartingWith(const std::vector<TNodeRecord>& recs, std::string_view key,
                                            bool caseSensitive)
{
    for (Iter it = LowerFolded(recs, key); it != recs.end() && HasFoldedPrefix(it->Name(), key); ++it)
        if (!caseSensitive || HasRawPrefix(it->Name(), key))
            return *it;
    return std::nullopt;
}

// Between a compile and the write that sorts the records: the same answers by a linear scan,
// taking the first match in name order as the binary search would.
std::optional<TNodeRecord> FindUnsorted(const std::vector<TNodeRecord>& recs, std::string_view key,
                                        bool caseSensitive, bool prefix)
{
    auto firstInOrder = [&](auto matches) -> std::optional<TNodeRecord> {
        const TNodeRecord* best = nullptr;
        for (const TNodeRecord& r : recs)
            if (matches(r.Name()) && (!best || CompareNames(r.Name(), best->Name()) < 0))
                best = &r;
        return best ? std::optional<TNodeRecord>(*best) : std::nullopt;
    };
    auto equal = [&](std::string_view name, std::string_view k) {
        return caseSensitive ? name == k : CompareNamesFolded(name, k) == 0;
    };
    if (!prefix)
        return firstInOrder([&](std::string_view name) { return equal(name, key); });
    if (auto found = firstInOrder([&](std::string_view name) {
            return caseSensitive ? HasRawPrefix(name, key) : HasFoldedPrefix(name, key);
        }))
        return found;
    for (size_t m = key.size(); m-- > 1;)
        if (auto found = firstInOrder([&](std::string_view name) { return equal(name, key.substr(0, m)); }))
            return found;
    return std::nullopt;
}

}  // namespace

std::optional<TNodeRecord> FindNodeByName(const TNodelistIndex& index, std::string_view key, bool caseSensitive,
                                          bool prefix)
{
    key = key.substr(0, std::min<size_t>(key.size(), 32));
    const std::vector<TNodeRecord>& recs = index.records;
    if (!index.recordsSorted)
        return FindUnsorted(recs, key, caseSensitive, prefix);
    if (!prefix)
        return FindWhole(recs, key, caseSensitive);
    if (auto found = FindStartingWith(recs, key, caseSensitive))
        return found;
    // A stored name shorter than the key matches when the key starts with it.
    for (size_t m = key.size(); m-- > 1;)
        if (auto found = FindWhole(recs, key.substr(0, m), caseSensitive))
            return found;
    return std::nullopt;
}

std::vector<TNodeRecord> FindNodesByNamePrefix(const TNodelistIndex& index, std::string_view key, size_t limit)
{
    std::string k(key.substr(0, 32));
    std::replace(k.begin(), k.end(), ' ', '_');
    std::vector<TNodeRecord> out;
    if (k.empty() || limit == 0)
        return out;
    const std::vector<TNodeRecord>& recs = index.records;
    if (index.recordsSorted) {
        for (Iter it = LowerFolded(recs, k); it != recs.end() && HasFoldedPrefix(it->Name(), k) && out.size() < limit; ++it)
            out.push_back(*it);
        return out;
    }
    for (const TNodeRecord& r : recs)
        if (HasFoldedPrefix(r.Name(), k))
            out.push_back(r);
    std::stable_sort(out.begin(), out.end(),
                     [](const TNodeRecord& a, const TNodeRecord& b) { return CompareNames(a.Name(), b.Name()) < 0; });
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

std::optional<TNodeRecord> FindNodeByAddress(const TNodelistIndex& index, const TFidoAddr& addr)
{
    for (const TNodeRecord& r : index.records)
        if (r.addr == addr)
            return r;
    return std::nullopt;
}

TFidoAddr ParseSearchAddress(std::string_view text) { return internal::ParseAddress4(text); }

std::optional<TNodeLine> ReadNodeLine(const TNodelistIndex& index, const TNodeRecord& record)
{
    if (record.source >= index.sources.size())
        return std::nullopt;
    const TNodelistSource& source = index.sources[record.source];
    // The CRC is taken again now rather than trusted from the load: the list may have been edited
    // or replaced by a newer day number since, and then the stored offset means nothing.
    std::string path = ResolveNodelistName(index.nodelistPath, source.name);
    if (source.compiledCrc != source.currentCrc || FileCrc(path) != source.compiledCrc)
        return std::nullopt;
    int fd = platform::OpenFile(path, platform::FileMode::Read);
    if (fd < 0)
        return std::nullopt;
    std::optional<TNodeLine> out;
    if (platform::SeekFile(fd, record.offset, SEEK_SET) == int64_t(record.offset)) {
        internal::TLineReader reader(fd, record.offset, false);
        std::string_view line;
        uint64_t start = 0;
        if (reader.Next(line, start)) {
            std::string_view f[7];
            size_t n = internal::SplitFields(line, f, 7);
            TNodeLine l;
            std::string* fields[7] = {&l.keyword, &l.number, &l.systemName, &l.location,
                                      &l.sysopName, &l.phone, &l.rest};
            for (size_t i = 0; i < n; ++i)
                fields[i]->assign(f[i]);
            out = std::move(l);
        }
    }
    platform::CloseFile(fd);
    return out;
}

std::string NodeInfoText(const TNodelistIndex& index, const TNodeRecord& record, const TStringLookup& texts)
{
    using internal::FormatText;
    const TFidoAddr& a = record.addr;
    std::string name(record.Name());
    if (auto line = ReadNodeLine(index, record))
        return FormatText(texts("NODEINFO"), {name, line->systemName, a.zone, a.net, a.node, a.point, line->rest,
                                              line->location, line->phone});
    return FormatText(texts("MININODEINFO"), {name, a.zone, a.net, a.node, a.point});
}

std::string NodeNotFoundText(const TStringLookup& texts) { return texts("NODENOTFOUND"); }

}  // namespace nodelist
