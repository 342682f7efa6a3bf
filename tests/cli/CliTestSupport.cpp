// Running the built tool and the small point setup of the command tests.

#include "CliTestSupport.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "charset/CodePages.h"
#include "msgbase/Control.h"

namespace clitest {

namespace {

struct TStarted {
    TStarted()
    {
        uint16_t record[5] = {2, 2, 0, 0, 0};
        MbStartup(record);
    }
};

void StartOnce()
{
    static TStarted started;
}

}  // namespace

constexpr uid_t kNobody = 65534;

uid_t UnprivilegedUid() { return geteuid() == 0 ? kNobody : geteuid(); }

TCliResult RunCli(const std::string& cwd, const std::vector<std::string>& args, const std::string& input,
                  bool unprivileged)
{
    testsupport::TempDir io;
    const std::string inPath = io.File("in"), outPath = io.File("out"), errPath = io.File("err");
    testsupport::WriteFileBytes(inPath, input);
    std::vector<std::string> argv{LV_CLI_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(inPath.c_str(), O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0)
            _exit(127);
        // Root passes every permission check; the tests of files a user may only read run as
        // nobody instead. A failed drop must not run the tool as root.
        if (unprivileged && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0 || geteuid() == 0))
            _exit(126);
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    TCliResult r;
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    r.out = testsupport::ReadFileBytes(outPath);
    r.err = testsupport::ReadFileBytes(errPath);
    return r;
}

std::vector<nlohmann::json> JsonLines(const std::string& out)
{
    std::vector<nlohmann::json> lines;
    std::istringstream s(out);
    std::string line;
    while (std::getline(s, line))
        if (!line.empty())
            lines.push_back(nlohmann::json::parse(line));
    return lines;
}

std::string Oem(const std::string& utf8) { return charset::FromUtf8(utf8, charset::kCp866); }
std::string Utf8(const std::string& oem) { return charset::ToUtf8(oem, charset::kCp866); }

TSetup::TSetup()
{
    StartOnce();
    namespace fs = std::filesystem;
    const fs::path res = LV_RES_DIR;
    fs::copy_file(res / "lorvanta.str", fs::path(Dir()) / "lorvanta.str");
    for (const auto& entry : fs::directory_iterator(res / "templates"))
        fs::copy_file(entry.path(), fs::path(Dir()) / entry.path().filename());
    testsupport::WriteFileBytes(File("lorvanta.ini"),
                                "[UserInfo]\r\nNNames=1\r\nName1=Test User\r\nNAddrs=1\r\nAddr1=2:5020/1.5\r\n"
                                "[Tosser]\r\nType=2\r\nPath=config\r\n"
                                "[Nodelists]\r\nPath=nl\r\nCount=1\r\nList1=NODELIST.*\r\n");
    fs::create_directory(File("net"));
    fs::create_directory(File("jam"));
    fs::create_directory(File("sq"));
    testsupport::WriteFileBytes(File("config"),
                                "# test setup\n"
                                "NetmailArea NETMAIL net -b Msg\n"
                                "EchoArea TEST.JAM jam/test -b Jam\n"
                                "EchoArea TEST.SQ sq/test -b Squish\n");
    for (const char* tag : {"NETMAIL", "TEST.JAM", "TEST.SQ"})
        OpenArea(tag);  // creates the empty base
}

TCliResult TSetup::RunUnprivileged(const std::vector<std::string>& args, const std::string& input) const
{
    // mkdtemp makes the folder for its owner alone.
    std::filesystem::permissions(Dir(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                            std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                            std::filesystem::perms::others_exec);
    return RunCli(Dir(), args, input, true);
}

std::unique_ptr<TEchoArea> TSetup::OpenArea(const std::string& tag) const
{
    const uint32_t zoneNet = kOwnAddr.zone | (uint32_t(kOwnAddr.net) << 16);
    const uint32_t nodePoint = kOwnAddr.node | (uint32_t(kOwnAddr.point) << 16);
    if (tag == "NETMAIL")
        return std::make_unique<TMsgEchoArea>(tag, File("net") + "/", kMbOpenMsgDir | kMbOpenLocal, kMbModeOpenOrCreate,
                                              zoneNet, nodePoint, "", "", TEchoArea::kNetmail);
    if (tag == "TEST.JAM")
        return std::make_unique<TJamEchoArea>(tag, File("jam/test"), kMbOpenJam | kMbOpenEcho, kMbModeOpenOrCreate,
                                              zoneNet, nodePoint, "", "", TEchoArea::kEchomail);
    return std::make_unique<TSqEchoArea>(tag, File("sq/test"), kMbOpenSquish | kMbOpenEcho, kMbModeOpenOrCreate,
                                         zoneNet, nodePoint, "", "", TEchoArea::kEchomail);
}

uint32_t TSetup::AddMessage(const std::string& tag, const std::string& from, const std::string& to,
                            const std::string& subject, const std::string& body, const std::string& tail,
                            const std::vector<std::pair<std::string, std::string>>& kludges)
{
    auto area = OpenArea(tag);
    TEchoMessage m;
    CopyField(m.header.fromName, sizeof m.header.fromName, Oem(from));
    CopyField(m.header.toName, sizeof m.header.toName, Oem(to));
    CopyField(m.header.subject, sizeof m.header.subject, Oem(subject));
    m.header.origAddr = TFidoAddr{2, 5020, 77, 0};
    m.header.destAddr = kOwnAddr;
    m.header.written = DosStampNow();
    m.header.arrived = m.header.written;
    for (const auto& k : kludges)
        m.kludges.emplace_back(Oem(k.first), Oem(k.second));
    std::string text = Oem(body);
    for (char& c : text)
        if (c == '\n')
            c = '\r';
    m.body = text;
    m.tail = tail;
    if (!m.Save(area.get(), false, TKludgeDefaults{}))
        return 0;
    return m.number;
}

}  // namespace clitest
