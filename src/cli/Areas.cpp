// areas: the configured areas in the sorted order of the area list.

#include "charset/CodePages.h"
#include "cli/Commands.h"
#include "cli/MessageRecord.h"
#include "cli/Printer.h"
#include "config/TosserConfig.h"
#include "model/EchoArea.h"
#include "msgbase/Control.h"
#include "msgbase/MsgBase.h"
#include "platform/File.h"

namespace cli {

namespace {

const TCommandUsage kUsage{
    "areas", "[--json]",
    "The configured areas in the order of the area list: tag, kind, base kind, path, address,\n"
    "description, group, message count, new-message count, and \"ok\" or \"unavailable: REASON\"\n"
    "for an area without its base (tab-separated).",
    {{"json", nullptr, "one JSON object per area"}}};

const char* BaseName(const TEchoArea& area)
{
    const uint16_t f = area.OpenFlags();
    if (f & kMbOpenJam)
        return "jam";
    if (f & kMbOpenSquish)
        return "squish";
    return "msg";
}

const char* KindName(int kind)
{
    switch (kind) {
    case TEchoArea::kNetmail: return "netmail";
    case TEchoArea::kEchomail: return "echomail";
    default: return "other";
    }
}

// Why the area has no base; "" when it has one.
std::string Problem(const TEchoArea& area)
{
    switch (area.BaseState()) {
    case TBaseState::Open: return {};
    case TBaseState::FolderMissing: return "folder " + area.BaseFolder() + " does not exist, no base made";
    case TBaseState::OpenFailed: break;
    }
    switch (area.BaseError()) {
    case MB_EDAMAGED: return "cannot open its base: damaged or unreadable";
    case MB_ENOTFOUND: return "cannot open its base: files missing";
    case MB_EWRITE: return "cannot open its base: cannot create it";
    case MB_ELOCKED: return "cannot open its base: locked by another program";
    default: return "cannot open its base: error " + std::to_string(area.BaseError());
    }
}

// The settings and the tosser configuration are CP1251 once read.
std::string AnsiUtf8(const std::string& text) { return charset::ToUtf8(text, charset::kCp1251); }

}  // namespace

int RunAreas(TInvocation& inv)
{
    TArgs args;
    if (!ParseArgs(kUsage, inv, args))
        return kExitOk;
    if (!args.positional.empty())
        throw TUsageError("unexpected argument '" + args.positional.front() + "'");
    auto core = LoadCore(inv);
    for (const TTosserIssue& issue : core->load.tosser.issues) {
        if (issue.kind == TTosserIssue::Kind::MissingInclude)
            inv.err << "lorvanta-cli areas: " << issue.file << ":" << issue.line << ": included file '" << issue.name
                    << "' not found\n";
        if (issue.kind == TTosserIssue::Kind::IncludeTooDeep)
            inv.err << "lorvanta-cli areas: " << issue.file << ":" << issue.line << ": included file '" << issue.name
                    << "' not read: includes nest deeper than " << kMaxIncludeDepth << " files\n";
    }
    switch (core->load.tosser.status) {
    case TosserReadStatus::CannotOpen: {
        const std::string problem = platform::WholeFileProblem(core->settings.tosserPath);
        throw TFailure(core->settings.tosserPath + ": cannot read the tosser configuration" +
                       (problem.empty() ? "" : ": it " + problem));
    }
    case TosserReadStatus::NoTosser:
        throw TFailure(core->settings.iniPath + ": no tosser configured ([Tosser] Type must be 0 to 3)");
    case TosserReadStatus::Truncated:
        inv.err << "lorvanta-cli areas: " << core->settings.tosserPath << ": truncated, areas after the damage are missing\n";
        break;
    case TosserReadStatus::Read: break;
    }
    auto printer = MakePrinter(args.Has("json"), inv.out);
    for (const TEchoAreaPtr& area : core->settings.areas) {
        // Listed all the same (with no messages and marked): the list is the configuration's.
        const std::string problem = Problem(*area);
        if (!problem.empty())
            inv.err << "lorvanta-cli areas: area '" << AnsiUtf8(area->Tag()) << "' (" << area->BasePath()
                    << "): " << problem << '\n';
        TRecord r;
        r["tag"] = AnsiUtf8(area->Tag());
        r["kind"] = area->TypeCode();
        r["base"] = BaseName(*area);
        r["path"] = area->BasePath();
        r["address"] = FormatAddress(area->Address());
        r["description"] = AnsiUtf8(area->Description());
        r["group"] = AnsiUtf8(area->Group());
        r["count"] = area->MessageCount();
        r["new"] = area->NewCount();
        r["available"] = problem.empty();
        r["problem"] = problem;
        const std::string text = Cell(r["tag"]) + '\t' + KindName(area->TypeCode()) + '\t' + BaseName(*area) + '\t' +
                                 Cell(area->BasePath()) + '\t' + r["address"].get<std::string>() + '\t' +
                                 Cell(r["description"]) + '\t' + Cell(r["group"]) + '\t' + std::to_string(area->MessageCount()) + '\t' + std::to_string(area->NewCount()) + '\t' +
                                 (problem.empty() ? std::string("ok") : "unavailable: " + problem);
        printer->Item(r, text);
    }
    return kExitOk;
}

}  // namespace cli
