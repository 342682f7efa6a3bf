// The nodelist compiler: one pass over a raw list, one record per entry.
//
// A line is split at commas into keyword, number, system name, location, sysop name, phone,
// speed and flags. The compile keeps an address state that starts at the source's main address:
//
//   "Zone,n"            zone = n, net = n, node = 0   (the zone coordinator is n:n/0, and the
//                                                      nodes before the first region are n:n/x)
//   "Region,n"/"Host,n" net = n, node = 0
//   "Point,n"           zone, net, node = the node listed last, point = n
//   anything else       node = n   (Hub, Pvt, Hold, Down, an empty keyword ...)
//
// and every line but a Point line takes the main address's point again, so the nodes that follow
// a run of points are not filed as points. A "Boss,z:n/f[.p]" line makes no record; it starts a
// point list of that boss: every entry after it, whatever its keyword (Pvt, Hold, Down, Point or
// none), is a point of the boss, until the next Boss line or a Zone, Region or Host line.
// Comments (";") and lines starting below a blank make no record. Each record carries the byte
// offset of its line so the look-up can show the raw entry.

#include "nodelist/NodelistCompiler.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "nodelist/NodelistInternal.h"
#include "platform/Ascii.h"
#include "platform/File.h"

namespace nodelist {

using internal::TLineReader;

namespace {

// Day numbers run from 001 to 366 and start again in January. The numbers present are taken to
// straddle a year change when they lie more than half a year apart.
constexpr int kHalfYear = 183;
// File dates closer than this tell nothing: copying a folder of lists dates them by the copy.
constexpr int64_t kDateNoise = 12 * 60 * 60;

struct DayFile {
    int day = 0;
    int64_t modified = -1;
    std::string path;
};

// The newest of the files `stem`.000 to `stem`.367. Without a year change among them that is the
// one with the highest day number. Across one (NODELIST.003 of January beside NODELIST.362 of
// December) the files' dates decide, and where they do not tell, the low numbers count as the
// next year's.
std::optional<std::string> NewestDayFile(const std::string& stem)
{
    // "<stem>.<3 digits>", ignoring case, from one listing of the folder: a look-up per day number
    // would list the folder hundreds of times for a list that is not there.
    std::vector<DayFile> files;
    const std::string folder = platform::DirectoryOf(stem);
    const std::string base = platform::FileNameOf(stem);
    const std::string spelt = platform::ResolvePath(folder);
    for (const platform::DirEntry& e : platform::ListDirectory(folder)) {
        if (e.isDirectory || e.name.size() != base.size() + 4 || e.name[base.size()] != '.'
            || !platform::EqualIgnoringAsciiCase(std::string_view(e.name).substr(0, base.size()), base))
            continue;
        const std::string digits = e.name.substr(base.size() + 1);
        if (digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const int n = std::stoi(digits);
        if (n > 367)
            continue;
        const std::string path = spelt + e.name;
        files.push_back({n, platform::ModifiedTimeOf(path), path});
    }
    // In day order, the first spelling of a day kept (as the look-ups by day found one).
    std::stable_sort(files.begin(), files.end(), [](const DayFile& a, const DayFile& b) { return a.day < b.day; });
    files.erase(std::unique(files.begin(), files.end(), [](const DayFile& a, const DayFile& b) { return a.day == b.day; }),
                files.end());
    if (files.empty())
        return std::nullopt;
    const int highest = files.back().day;
    const DayFile* best = &files.back();
    if (highest - files.front().day > kHalfYear) {
        auto counted = [&](int day) { return day < highest - kHalfYear ? day + 366 : day; };
        auto newer = [&](const DayFile& a, const DayFile& b) {
            if (a.modified >= 0 && b.modified >= 0 && std::llabs(a.modified - b.modified) >= kDateNoise)
                return a.modified > b.modified;
            return counted(a.day) > counted(b.day);
        };
        for (const DayFile& f : files)
            if (newer(f, *best))
                best = &f;
    }
    return platform::ResolvePath(best->path);
}

}  // namespace

std::string ResolveNodelistName(const std::string& nodelistPath, const std::string& name)
{
    size_t dot = name.find('.');
    if (dot != std::string::npos && name.compare(dot, std::string::npos, ".*") == 0) {
        const std::string stem = name.substr(0, dot);
        for (const std::string& dir : {nodelistPath, std::string()}) {
            if (std::optional<std::string> newest = NewestDayFile(dir + stem))
                return *newest;
        }
    }
    std::string inFolder = nodelistPath + name;
    if (platform::FileExists(inFolder))
        return platform::ResolvePath(inFolder);
    return name;
}

uint32_t FileCrc(const std::string& path)
{
    int fd = platform::OpenFile(path, platform::FileMode::Read);
    if (fd < 0)
        return 0;
    TLineReader reader(fd, 0, true);
    uint32_t crc = reader.FinishCrc();
    platform::CloseFile(fd);
    return crc;
}

const char* ToString(TCompileStatus status)
{
    switch (status) {
    case TCompileStatus::Compiled: return "compiled";
    case TCompileStatus::Cancelled: return "cancelled";
    case TCompileStatus::CannotOpen: return "cannot open the nodelist";
    case TCompileStatus::ReadError: return "error reading the nodelist";
    }
    return "?";
}

TCompileStatus CompileNodelist(TNodelistIndex& index, size_t k, TProgressControl* progress)
{
    if (k >= index.sources.size())
        return TCompileStatus::CannotOpen;
    TNodelistSource& source = index.sources[k];
    int fd = platform::OpenFile(ResolveNodelistName(index.nodelistPath, source.name), platform::FileMode::Read);
    if (fd < 0)
        return TCompileStatus::CannotOpen;
    const int64_t fileSize = platform::FileSize(fd);
    if (progress)
        progress->SetRange(0, 100);

    const size_t firstRecord = index.records.size();
    const bool wasSorted = index.recordsSorted;
    index.recordsSorted = false;
    if (fileSize > 0) {
        // Room for an entry per 64 bytes, about what real lists hold, so the vector seldom moves.
        constexpr uint64_t kMaxReserve = uint64_t(1) << 20;
        index.records.reserve(firstRecord + size_t(std::min(uint64_t(fileSize) / 64, kMaxReserve)));
    }
    TFidoAddr state = source.mainAddr;
    TFidoAddr boss = source.mainAddr;
    // The node a Point line of a list in nodelist form belongs to: the one listed last.
    TFidoAddr lastNode = source.mainAddr;
    // After a Boss line every entry is a point of that boss, whatever its keyword, until a Zone,
    // Region or Host line.
    bool afterBoss = false;
    TLineReader reader(fd, 0, true);
    TCompileStatus status = TCompileStatus::Compiled;
    std::string_view line;
    uint64_t lineStart = 0;
    internal::TPercentSteps steps(fileSize > 0 ? uint64_t(fileSize) : 0);
    // Keyword, number, system name, location, sysop name, phone, speed and flags: only the first,
    // second and fifth field are needed, so only the first five commas are looked for.
    size_t comma[5];
    size_t commas = 0;
    while (reader.NextWithCommas(line, lineStart, comma, 5, commas)) {
        if (progress) {
            if (!progress->Alive()) {
                status = TCompileStatus::Cancelled;
                break;
            }
            if (steps.Reached(lineStart))
                progress->SetPos(steps.Percent());
        }
        if (line.empty() || line[0] == ';' || static_cast<unsigned char>(line[0]) < 32)
            continue;
        if (platform::StartsWithIgnoringAsciiCase(line, "boss,")) {
            boss = internal::ParseAddress4(line.substr(5));
            afterBoss = true;
            continue;
        }
        auto field = [&](size_t i) {
            size_t from = i == 0 ? 0 : comma[i - 1] + 1;
            size_t to = i < commas ? comma[i] : line.size();
            return line.substr(from, to - from);
        };
        std::string_view keyword = field(0);
        uint16_t number = commas >= 1 ? internal::ParseNumber16(field(1)) : 0;
        const bool zone = platform::EqualIgnoringAsciiCase(keyword, "zone");
        const bool netLine =
            platform::EqualIgnoringAsciiCase(keyword, "region") || platform::EqualIgnoringAsciiCase(keyword, "host");
        if (zone || netLine)
            afterBoss = false;
        if (afterBoss || platform::EqualIgnoringAsciiCase(keyword, "point")) {
            const TFidoAddr& node = afterBoss ? boss : lastNode;
            state.zone = node.zone;
            state.net = node.net;
            state.node = node.node;
            state.point = number;
        } else {
            state.node = number;
            state.point = source.mainAddr.point;
            if (zone) {
                // The zone coordinator is Z:Z/0, and the nodes listed before the first region
                // are Z:Z/n.
                state.zone = number;
                state.net = number;
                state.node = 0;
            } else if (netLine) {
                state.net = number;
                state.node = 0;
            }
            lastNode = state;
        }
        TNodeRecord& r = index.records.emplace_back();
        r.SetName(commas >= 4 ? field(4) : std::string_view());
        r.addr = state;
        r.source = uint32_t(k);
        r.offset = uint32_t(lineStart);
    }
    uint32_t crc = 0;
    if (status == TCompileStatus::Compiled) {
        crc = reader.FinishCrc();
        if (reader.Failed())
            status = TCompileStatus::ReadError;
    }
    platform::CloseFile(fd);
    if (status != TCompileStatus::Compiled) {
        index.records.resize(firstRecord);
        index.recordsSorted = wasSorted;
        return status;
    }
    source.compiledCrc = crc;
    source.currentCrc = crc;
    return status;
}

TCompileRunResult RunCompile(TNodelistIndex& index, std::vector<TNodelistSource> sources,
                             TCompileMonitor& monitor, const TStringLookup& texts)
{
    using internal::FormatText;
    TCompileRunResult result;
    index.sources = std::move(sources);
    index.records.clear();
    index.recordsSorted = true;
    size_t k = 0;
    while (k < index.sources.size() && monitor.Alive()) {
        std::string file = ResolveNodelistName(index.nodelistPath, index.sources[k].name);
        monitor.SetStatus(FormatText(texts("COMPILING"), {file}));
        TCompileStatus status = CompileNodelist(index, k, &monitor);
        if (status == TCompileStatus::Cancelled)
            return result;
        if (status != TCompileStatus::Compiled) {
            monitor.ShowError(FormatText(texts("NLCERROR"), {file}));
            result.failedFiles.push_back(file);
            index.sources.erase(index.sources.begin() + std::ptrdiff_t(k));
            continue;
        }
        ++k;
    }
    if (!monitor.Alive())
        return result;
    monitor.SetStatus(texts("NCLWRITING"));
    TIndexWriteStatus written = WriteIndexFile(index, &monitor);
    if (written == TIndexWriteStatus::Cancelled)
        return result;
    if (written == TIndexWriteStatus::CannotWrite) {
        monitor.ShowError(texts("NLCERROR_WRITE"));
        result.writeFailed = true;
    }
    if (!monitor.Alive())
        return result;
    monitor.Finish();
    result.finished = true;
    return result;
}

void AbandonCompile(TNodelistIndex& index)
{
    if (!index.ndlPath.empty()) {
        platform::RemoveFile(index.ndlPath);
        platform::RemoveFile(SpareIndexPath(index.ndlPath));
    }
    index.records.clear();
    index.recordsSorted = true;
}

}  // namespace nodelist
