// nodelist: compiles the configured nodelists and point lists into the index, and looks nodes up
// by sysop name or by address.

#include <ostream>

#include "charset/CodePages.h"
#include "cli/Commands.h"
#include "cli/Printer.h"
#include "msgbase/Control.h"
#include "nodelist/NodeLookup.h"
#include "nodelist/NodelistCompiler.h"
#include "nodelist/NodelistIndex.h"

namespace cli {

namespace {

const TCommandUsage kUsage{
    "nodelist", "compile [--progress] | find NAME [--case] [--prefix] [--json] | find ADDR [--json]",
    "compile: compiles the nodelists and point lists of the settings ([Nodelists] List1..Count,\n"
    "else those of the present index) into lorvanta.ndl.\n"
    "find: looks a sysop name up (ignoring case unless --case; --prefix finds a name that starts\n"
    "with NAME), or an address zone:net/node[.point], and prints what the nodelist says of it.",
    {{"progress", nullptr, "compile: show each list and the progress on stderr"},
     {"case", nullptr, "find: letter case matters"},
     {"prefix", nullptr, "find: NAME may be the start of the name"},
     {"json", nullptr, "find: one JSON object"}}};

std::string AnsiUtf8(const std::string& text)
{
    std::string lf = TerminalLines(charset::ToUtf8(text, charset::kCp1251));
    while (!lf.empty() && lf.back() == '\n')
        lf.pop_back();
    return lf;
}

class TCliMonitor final : public nodelist::TCompileMonitor {
public:
    TCliMonitor(std::ostream& err, bool progress) : m_err(err), m_progress(progress) {}
    bool Alive() override { return true; }
    void SetRange(int low, int high) override
    {
        m_low = low;
        m_high = high;
    }
    void SetPos(int pos) override
    {
        if (!m_progress || m_high <= m_low)
            return;
        const int percent = int(100LL * (pos - m_low) / (m_high - m_low));
        if (percent / 10 != m_lastTenth) {
            m_lastTenth = percent / 10;
            m_err << "  " << percent << "%\n";
        }
    }
    void SetStatus(const std::string& text) override
    {
        m_lastTenth = -1;
        if (m_progress)
            m_err << AnsiUtf8(text) << '\n';
    }
    void ShowError(const std::string& text) override { m_err << "lorvanta-cli nodelist: " << AnsiUtf8(text) << '\n'; }
    void Finish() override {}

private:
    std::ostream& m_err;
    bool m_progress;
    int m_low = 0;
    int m_high = 0;
    int m_lastTenth = -1;
};

bool LooksLikeAddress(const std::string& text)
{
    return !text.empty() && text.find(':') != std::string::npos && text.find('/') != std::string::npos &&
           text.find_first_not_of("0123456789:/.") == std::string::npos;
}

nodelist::TNodelistIndex LoadIndex(const TCore& core)
{
    nodelist::TNodelistIndex index;
    index.nodelistPath = core.settings.nodelist.nodelistPath;
    const std::string& path = core.settings.nodelist.ndlPath;
    const nodelist::TIndexLoadStatus status =
        nodelist::LoadIndexFile(index, path, ConfiguredNodelists(core.load.settingsFile));
    if (!nodelist::Succeeded(status))
        throw TFailure(path + ": " + nodelist::ToString(status));
    index.ndlPath = path;
    return index;
}

int Compile(TInvocation& inv, const TArgs& args, const TCore& core)
{
    nodelist::TNodelistIndex index = LoadIndex(core);
    // The settings name the lists when they list any; a list the index knew keeps its main
    // address (the boss of a point list).
    std::vector<nodelist::TNodelistSource> sources;
    const std::vector<std::string> configured = ConfiguredNodelists(core.load.settingsFile);
    if (configured.empty()) {
        sources = index.sources;
    } else {
        for (const std::string& name : configured) {
            TFidoAddr main{};
            for (const nodelist::TNodelistSource& s : index.sources)
                if (s.name == name)
                    main = s.mainAddr;
            sources.push_back(nodelist::MakeNodelistSource(index, name, main));
        }
    }
    if (sources.empty())
        throw TFailure(core.settings.iniPath + ": no nodelists configured ([Nodelists] Count and List1...)");
    NoteShippedStandIns(core, inv);
    TCliMonitor monitor(inv.err, args.Has("progress"));
    const nodelist::TCompileRunResult result =
        nodelist::RunCompile(index, std::move(sources), monitor, [&core](const char* key) { return core.strings.Text(key); });
    for (const std::string& f : result.failedFiles)
        inv.err << "lorvanta-cli nodelist: " << f << ": cannot be read; the list was dropped\n";
    if (result.writeFailed)
        throw TFailure(index.ndlPath + ": cannot write the nodelist index");
    inv.out << index.records.size() << " entries from " << index.sources.size() << " lists written to " << index.ndlPath
            << '\n';
    return result.failedFiles.empty() ? kExitOk : kExitFailure;
}

std::string JoinLine(const nodelist::TNodeLine& l)
{
    std::string line = l.keyword + ',' + l.number + ',' + l.systemName + ',' + l.location + ',' + l.sysopName + ',' + l.phone;
    if (!l.rest.empty())
        line += ',' + l.rest;
    return line;
}

int Find(TInvocation& inv, const TArgs& args, const TCore& core)
{
    if (args.positional.size() != 2)
        throw TUsageError("expected: nodelist find NAME|ADDR");
    const std::string& key = args.positional[1];
    const nodelist::TNodelistIndex index = LoadIndex(core);
    if (index.records.empty())
        throw TFailure(index.ndlPath + ": no compiled nodelist (run 'lorvanta-cli nodelist compile')");
    std::optional<nodelist::TNodeRecord> found;
    if (LooksLikeAddress(key))
        found = nodelist::FindNodeByAddress(index, ParseAddressArg(key, "nodelist find"));
    else
        found = nodelist::FindNodeByName(index, charset::FromUtf8(key, charset::kCp866), args.Has("case"),
                                         args.Has("prefix"));
    NoteShippedStandIns(core, inv);
    const auto texts = [&core](const char* k) { return core.strings.Text(k); };
    if (!found) {
        const std::string text = AnsiUtf8(nodelist::NodeNotFoundText(texts));
        throw TFailure("'" + key + "' not found" + (text.empty() ? "" : ": " + text));
    }
    TRecord r;
    r["name"] = charset::ToUtf8(found->Name(), charset::kCp866);
    r["address"] = FormatAddress(found->addr);
    r["source"] = found->source < index.sources.size()
                      ? nodelist::ResolveNodelistName(index.nodelistPath, index.sources[found->source].name)
                      : std::string();
    r["offset"] = found->offset;
    if (std::optional<nodelist::TNodeLine> line = nodelist::ReadNodeLine(index, *found))
        r["line"] = charset::ToUtf8(JoinLine(*line), charset::kCp866);
    MakePrinter(args.Has("json"), inv.out)->Item(r, AnsiUtf8(nodelist::NodeInfoText(index, *found, texts)));
    return kExitOk;
}

}  // namespace

int RunNodelist(TInvocation& inv)
{
    TArgs args;
    if (!ParseArgs(kUsage, inv, args))
        return kExitOk;
    if (args.positional.empty())
        throw TUsageError("expected 'compile' or 'find'");
    const std::string& sub = args.positional[0];
    if (sub == "compile") {
        if (args.positional.size() != 1)
            throw TUsageError("nodelist compile takes no arguments");
        auto core = LoadCore(inv);
        return Compile(inv, args, *core);
    }
    if (sub == "find") {
        auto core = LoadCore(inv);
        return Find(inv, args, *core);
    }
    throw TUsageError("unknown nodelist command '" + sub + "' (compile or find)");
}

}  // namespace cli
