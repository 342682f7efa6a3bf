// The nodelist compiler: one pass over a raw list, one record per entry.
//
// A line is split at commas into keyword, number, system name, location, sysop name, phone,
// speed and flags. The compile keeps an address state that starts at the source's main address:
//
//   "Zone,n"            zone = n, net = 0, node = 0
//   "Region,n"/"Host,n" net = n, node = 0
//   "Point,n"           zone, net, node = the boss address, point = n
//   anything else       node = n   (Hub, Pvt, Hold, Down, an empty keyword ...)
//
// and every line but a Point line takes the main address's point again, so the nodes that follow
// a run of points are not filed as points. "Boss,z:n/f[.p]" lines only set the boss address (the
// main address until the first of them). Comments (";") and lines starting below a blank make no
// record. Each record carries the byte offset of its line so the look-up can show the raw entry.

#include "nodelist/NodelistCompiler.h"

#include <algorithm>
#include <cstdio>

#include "nodelist/NodelistInternal.h"
#include "platform/Ascii.h"
#include "platform/File.h"

namespace nodelist {

using internal::TLineReader;

namespace {

// `lower` is in small ASCII letters (and punctuation without case).
bool StartsIgnoringCase(std::string_view text, std::string_view lower)
{
    if (text.size() < lower.size())
        return false;
    for (size_t i = 0; i < lower.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
        if (c != lower[i])
            return false;
    }
    return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view lower)
{
    return a.size() == lower.size() && StartsIgnoringCase(a, lower);
}

}  // namespace

std::string ResolveNodelistName(const std::string& nodelistPath, const std::string& name)
{
    size_t dot = name.find('.');
    if (dot != std::string::npos && name.compare(dot, std::string::npos, ".*") == 0) {
        // The highest day number 0-367 of "<stem>.<3 digits>", ignoring case, from one listing
        // of each folder (a look-up per day number would list the folder hundreds of times).
        const std::string stem = name.substr(0, dot);
        for (const std::string& dir : {nodelistPath, std::string()}) {
            const std::string folder = platform::DirectoryOf(dir + stem);
            const std::string base = platform::FileNameOf(dir + stem);
            int best = -1;
            std::string bestName;
            for (const platform::DirEntry& e : platform::ListDirectory(folder)) {
                if (e.isDirectory || e.name.size() != base.size() + 4 || e.name[base.size()] != '.' ||
                    !platform::EqualIgnoringAsciiCase(std::string_view(e.name).substr(0, base.size()), base))
                    continue;
                const std::string digits = e.name.substr(base.size() + 1);
                if (digits.find_first_not_of("0123456789") != std::string::npos)
                    continue;
                const int n = std::stoi(digits);
                if (n <= 367 && n > best) {
                    best = n;
                    bestName = e.name;
                }
            }
            if (best >= 0)
                return platform::ResolvePath(folder) + bestName;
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
        if (StartsIgnoringCase(line, "boss,")) {
            boss = internal::ParseAddress4(line.substr(5));
            continue;
        }
        auto field = [&](size_t i) {
            size_t from = i == 0 ? 0 : comma[i - 1] + 1;
            size_t to = i < commas ? comma[i] : line.size();
            return line.substr(from, to - from);
        };
        std::string_view keyword = field(0);
        uint16_t number = commas >= 1 ? internal::ParseNumber16(field(1)) : 0;
        state.node = number;
        state.point = source.mainAddr.point;
        if (EqualsIgnoringCase(keyword, "zone")) {
            state.zone = number;
            state.net = 0;
            state.node = 0;
        } else if (EqualsIgnoringCase(keyword, "region") || EqualsIgnoringCase(keyword, "host")) {
            state.net = number;
            state.node = 0;
        } else if (EqualsIgnoringCase(keyword, "point")) {
            state.zone = boss.zone;
            state.net = boss.net;
            state.node = boss.node;
            state.point = number;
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
