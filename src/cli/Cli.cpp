// Option parsing, the core load and argument resolution shared by the commands.

#include "cli/Cli.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <sstream>

#include "charset/CodePages.h"
#include "cli/Resources.h"
#include "config/AreaLookup.h"
#include "config/ProgramLocation.h"
#include "config/Templates.h"
#include "model/EchoArea.h"
#include "msgbase/Control.h"
#include "platform/File.h"

namespace cli {

const std::string* TArgs::Value(std::string_view name) const
{
    auto it = options.find(name);
    if (it == options.end() || it->second.empty())
        return nullptr;
    return &it->second.back();
}

std::string TInvocation::UserPath(const std::string& path) const
{
    if (path.empty() || path.front() == '/' || startDir.empty())
        return path;
    return platform::JoinPath(startDir, path);
}

std::string UsageText(const TCommandUsage& usage)
{
    std::ostringstream s;
    s << "usage: lorvanta-cli " << usage.name;
    if (*usage.synopsis)
        s << ' ' << usage.synopsis;
    s << "\n\n" << usage.description << "\n";
    if (!usage.options.empty()) {
        s << "\noptions:\n";
        for (const TOptionUsage& o : usage.options) {
            std::string left = std::string("  --") + o.name;
            if (o.value)
                left += std::string(" ") + o.value;
            s << left;
            for (size_t n = left.size(); n < 24; ++n)
                s << ' ';
            s << ' ' << o.help << '\n';
        }
    }
    s << "  --help                   show this text\n";
    return s.str();
}

bool ParseArgs(const TCommandUsage& usage, const TInvocation& inv, TArgs& args)
{
    args = TArgs{};
    bool optionsEnded = false;
    for (size_t i = 0; i < inv.args.size(); ++i) {
        const std::string& a = inv.args[i];
        if (optionsEnded || a.size() < 2 || a.compare(0, 2, "--") != 0) {
            args.positional.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        if (a == "--help") {
            inv.out << UsageText(usage);
            return false;
        }
        std::string name = a.substr(2);
        std::string value;
        bool inlineValue = false;
        if (const size_t eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            inlineValue = true;
        }
        const TOptionUsage* found = nullptr;
        for (const TOptionUsage& o : usage.options)
            if (name == o.name)
                found = &o;
        if (!found)
            throw TUsageError("unknown option --" + name + " (see lorvanta-cli " + usage.name + " --help)");
        if (found->value && !inlineValue) {
            if (i + 1 >= inv.args.size())
                throw TUsageError("option --" + name + " needs a value (" + found->value + ")");
            value = inv.args[++i];
        } else if (!found->value && inlineValue) {
            throw TUsageError("option --" + name + " takes no value");
        }
        args.options[name].push_back(value);
    }
    return true;
}

namespace {

const TResourceFile* FindShippedFile(std::string_view name)
{
    for (const TResourceFile& f : ShippedFiles())
        if (f.name == name)
            return &f;
    return nullptr;
}

}  // namespace

std::unique_ptr<TCore> LoadCore(const TInvocation& inv)
{
    static bool started = false;
    if (!started) {
        uint16_t record[5] = {2, 2, 0, 0, 0};
        MbStartup(record);
        started = true;
    }
    if (!inv.dir.empty()) {
        const std::string dir = inv.UserPath(inv.dir);
        if (!platform::DirectoryExists(dir))
            throw TFailure(dir + ": no such folder");
        if (chdir(dir.c_str()) != 0)
            throw TFailure(dir + ": " + std::strerror(errno));
    }
    // Without --dir, an installed tool keeps to the program's own folder unless started beside a
    // lorvanta.ini.
    const std::string programDir =
        ChooseProgramDirectory(CurrentProgramLocationInputs(inv.dir.empty() ? std::string() : ProgramDirectory()));
    if (programDir.empty())
        throw TFailure("no program directory: set HOME or XDG_CONFIG_HOME, or give --dir DIR");
    if (programDir != ProgramDirectory() && platform::DirectoryExists(programDir) && chdir(programDir.c_str()) != 0)
        throw TFailure(programDir + ": " + std::strerror(errno));
    auto core = std::make_unique<TCore>();
    core->load = LoadProgramState(core->settings, core->strings, programDir);
    // Without the strings file or a standard template in the settings folder, the texts shipped
    // with the program stand in, so that nothing prints empty lines as if all went well.
    if (core->load.settings.stringsFile != TMessageStrings::LoadStatus::Read)
        if (const TResourceFile* shipped = FindShippedFile("lorvanta.str")) {
            core->strings.Parse(shipped->bytes);
            core->shippedStandIns.emplace_back(shipped->name);
        }
    for (int kind = 0; kind < kStandardTemplateCount && size_t(kind) < core->settings.templates.size(); ++kind) {
        if (platform::FileExists(StandardTemplatePath(core->settings.programDir, kind)))
            continue;
        if (const TResourceFile* shipped = FindShippedFile(kStandardTemplateFiles[size_t(kind)])) {
            core->settings.templates[size_t(kind)].text = TemplateFileText(shipped->bytes);
            core->shippedStandIns.emplace_back(shipped->name);
        }
    }
    if (core->load.settings.settingsFile == platform::ProfileFile::LoadStatus::Unreadable) {
        const std::string problem = platform::WholeFileProblem(core->settings.iniPath);
        throw TFailure(core->settings.iniPath + ": cannot be read" + (problem.empty() ? "" : ": it " + problem));
    }
    return core;
}

void NoteShippedStandIns(const TCore& core, const TInvocation& inv)
{
    if (core.standInsNoted || core.shippedStandIns.empty())
        return;
    core.standInsNoted = true;
    std::string names;
    for (const std::string& n : core.shippedStandIns)
        names += (names.empty() ? "" : ", ") + n;
    inv.err << "lorvanta-cli " << inv.command << ": not found in " << core.settings.programDir << ": " << names
            << "; the texts shipped with the program are used instead\n";
}

namespace {

const char* TosserProblem(TosserReadStatus status)
{
    switch (status) {
    case TosserReadStatus::CannotOpen: return "the tosser configuration cannot be read";
    case TosserReadStatus::Truncated: return "the tosser configuration is truncated";
    default: return nullptr;
    }
}

// A base that may only be read: refused to a command that writes, noted to one that reads.
TEchoArea& CheckAccess(TEchoArea& area, const TInvocation& inv, TAccess access)
{
    if (!area.ReadOnly())
        return area;
    const std::string what = "area '" + area.Tag() + "': the base " + area.BasePath() +
                             " may only be read (its files refuse writing)";
    if (access == TAccess::Write)
        throw TFailure(what + "; nothing was changed");
    inv.err << "lorvanta-cli " << inv.command << ": " << what << "; it is shown, changes are refused\n";
    return area;
}

}  // namespace

std::string BaseErrorText(uint16_t code, int sysError)
{
    std::string text;
    switch (code) {
    case MB_ENOTFOUND: text = sysError ? "cannot open the base" : "no such base or message"; break;
    case MB_EDAMAGED: text = "the base is damaged or unreadable"; break;
    case MB_ELOCKED: text = "the base is locked by another program"; break;
    case MB_ENOMEM: text = "out of memory"; break;
    case MB_EWRITE: text = "writing the base failed"; break;
    case MB_EREADONLY: text = "the base may only be read"; break;
    case MB_ETOOLONG: text = "the text is longer than the room the message has"; break;
    case MB_EDELETED: text = "the message is deleted"; break;
    default: text = "message base error " + std::to_string(code); break;
    }
    if (sysError != 0)
        text += std::string(": ") + std::strerror(sysError);
    return text;
}

std::string LastBaseError() { return BaseErrorText(MbLastError, MbLastSysError); }

std::string SystemReason() { return errno == 0 ? std::string() : std::string(": ") + std::strerror(errno); }

TEchoArea& ResolveArea(TCore& core, const TInvocation& inv, const std::string& text, TAccess access)
{
    if (text.empty())
        throw TUsageError("empty AREA argument");
    TAreaRef ref;
    const TAreaRefStatus status = ParseAreaRef(text, ref);
    if (status != TAreaRefStatus::Ok)
        throw TUsageError("area '" + text + "': " + ToString(status));
    if (ref.kind == TAreaRef::Kind::Tag) {
        TEchoArea* area = FindAreaByTag(core.settings, ref.tag);
        if (!area) {
            std::string why = "unknown area '" + text + "'";
            if (const char* problem = TosserProblem(core.load.tosser.status))
                why += " (" + std::string(problem) + ": " + core.settings.tosserPath + ")";
            else if (core.settings.areas.empty())
                why += " (no areas are configured in " + core.settings.iniPath + ")";
            throw TFailure(why);
        }
        if (!area->Base())
            throw TFailure("area '" + area->Tag() + "': cannot open its base " + area->BasePath() + " (" +
                           BaseErrorText(area->BaseError(), area->BaseSysError()) + ")");
        return CheckAccess(*area, inv, access);
    }
    const TFidoAddr own = core.settings.addresses.empty() ? TFidoAddr{} : core.settings.addresses.front();
    // The path of a base named on the command line is the user's, relative to where the tool was
    // started, not to the settings folder.
    TAreaRef opened = ref;
    opened.path = inv.UserPath(ref.path);
    TEchoAreaPtr area = OpenDirectArea(opened, own);
    if (!area)
        throw TFailure(ref.path + ": " + LastBaseError());
    core.directAreas.push_back(std::move(area));
    return CheckAccess(*core.directAreas.back(), inv, access);
}

uint32_t MessageNumber(const TEchoArea& area, const std::string& text)
{
    if (!text.empty() && text[0] == '@') {
        const std::string digits = text.substr(1);
        if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos ||
            std::stoull(digits) == 0 || std::stoull(digits) >= 0xFFFFFFFFull)
            throw TUsageError("'" + text + "' is not a message id (@ and the id list prints)");
        const uint32_t n = area.Base() ? MbIdToNumber(area.Base(), uint32_t(std::stoull(digits)), kIdExact) : 0;
        if (n == 0 || n > area.MessageCount())
            throw TFailure("no message of area '" + area.Tag() + "' has the id " + text);
        return n;
    }
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        throw TUsageError("'" + text + "' is not a message number (a number or @ID)");
    const unsigned long long n = std::stoull(text);
    if (n == 0 || n > area.MessageCount())
        throw TFailure("message " + text + " is out of range: area '" + area.Tag() + "' has " +
                       std::to_string(area.MessageCount()) + " messages");
    return uint32_t(n);
}

std::vector<uint32_t> MessageNumbers(const TEchoArea& area, const std::vector<std::string>& texts, bool allWhenNone)
{
    std::vector<uint32_t> numbers;
    if (texts.empty() && allWhenNone) {
        for (uint32_t n = 1; n <= area.MessageCount(); ++n)
            numbers.push_back(n);
        return numbers;
    }
    for (const std::string& t : texts)
        numbers.push_back(MessageNumber(area, t));
    return numbers;
}

TFidoAddr ParseAddressArg(const std::string& text, const char* what)
{
    // zone:net/node with an optional .point, every part a number of at most five digits.
    const char* p = text.c_str();
    unsigned parts[4] = {0, 0, 0, 0};
    const char seps[3] = {':', '/', '.'};
    int count = 0;
    for (;;) {
        if (*p < '0' || *p > '9')
            break;
        unsigned long v = 0;
        int digits = 0;
        while (*p >= '0' && *p <= '9' && digits < 6) {
            v = v * 10 + unsigned(*p - '0');
            ++p;
            ++digits;
        }
        if (v > 65535 || (*p >= '0' && *p <= '9'))
            break;
        parts[count++] = unsigned(v);
        if (*p == '\0' || count == 4)
            break;
        if (*p != seps[count - 1])
            break;
        ++p;
    }
    if (*p != '\0' || count < 3)
        throw TUsageError(std::string("bad address for ") + what + ": '" + text + "' (expected zone:net/node.point)");
    return TFidoAddr{uint16_t(parts[0]), uint16_t(parts[1]), uint16_t(parts[2]), uint16_t(parts[3])};
}

std::string FieldUtf8(const char* field, size_t size) { return OemUtf8(std::string_view(field, strnlen(field, size))); }

std::string OemUtf8(std::string_view text) { return charset::ToUtf8(text, charset::kCp866); }

std::string TerminalLines(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace cli
