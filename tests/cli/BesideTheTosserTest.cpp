// lorvanta-cli as a point's scripts run it beside a tosser: bases that belong to the tosser's user
// and may only be read, a tosser holding the lock of a base, messages deleted by other programs
// while a script names them.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

#include "CliTestSupport.h"
#include "support/TempDir.h"

namespace {

using clitest::JsonLines;
using clitest::TCliResult;
using clitest::TSetup;

namespace fs = std::filesystem;

size_t LineCount(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

size_t Occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Every file under `dir` with its bytes, to tell that nothing was written.
std::map<std::string, std::string> Snapshot(const std::string& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file())
            files[e.path().string()] = testsupport::ReadFileBytes(e.path().string());
    return files;
}

// The folders and files of the bases made readable but not writable for the user the tool runs
// as: root's files seen by nobody, or our own files with their write bits cleared. Put back when
// the test ends, so that the temporary folder can be removed.
class TReadOnlyBases {
public:
    explicit TReadOnlyBases(const TSetup& s)
    {
        for (const char* dir : {"net", "jam", "sq"}) {
            const std::string path = s.File(dir);
            for (const auto& e : fs::directory_iterator(path))
                Restrict(e.path().string(), 0444);
            Restrict(path, 0555);
        }
    }
    ~TReadOnlyBases()
    {
        for (auto it = m_modes.rbegin(); it != m_modes.rend(); ++it)
            ::chmod(it->first.c_str(), it->second);
    }

private:
    void Restrict(const std::string& path, mode_t mode)
    {
        struct stat st;
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        m_modes.emplace_back(path, st.st_mode & 07777);
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
    std::vector<std::pair<std::string, mode_t>> m_modes;
};

// Another program holding byte 0 of a file, as a tosser locks a base: a second process with a
// classic POSIX write lock, held until this object goes.
class THeldLock {
public:
    explicit THeldLock(const std::string& path)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            const int fd = ::open(path.c_str(), O_RDWR);
            struct flock fl = {};
            fl.l_type = F_WRLCK;
            fl.l_whence = SEEK_SET;
            fl.l_start = 0;
            fl.l_len = 1;
            char c = fd >= 0 && ::fcntl(fd, F_SETLK, &fl) == 0 ? 'y' : 'n';
            (void)!::write(ready[1], &c, 1);
            (void)!::read(release[0], &c, 1);  // end of file when the test lets go
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        m_release = release[1];
        char c = 'n';
        m_held = m_pid > 0 && ::read(ready[0], &c, 1) == 1 && c == 'y';
        ::close(ready[0]);
    }
    ~THeldLock()
    {
        if (m_release >= 0)
            ::close(m_release);
        if (m_pid > 0)
            ::waitpid(m_pid, nullptr, 0);
    }
    bool Held() const { return m_held; }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    bool m_held = false;
};

double SecondsOf(const std::function<void()>& run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(CliReadOnlyBases, AreReadAndRefuseEveryChange)
{
    TSetup s;
    for (const char* tag : {"NETMAIL", "TEST.JAM", "TEST.SQ"}) {
        s.AddMessage(tag, "Ivan Petrov", "Olga Belova", "Первое", "Текст\n");
        s.AddMessage(tag, "Olga Belova", "Ivan Petrov", "Второе", "Ещё\n");
    }
    TReadOnlyBases readOnly(s);
    const auto before = Snapshot(s.Dir());
    // Root reads and writes whatever the permission bits say; the tool runs as nobody then.
    ASSERT_NE(clitest::UnprivilegedUid(), 0u);

    for (const char* tag : {"NETMAIL", "TEST.JAM", "TEST.SQ"}) {
        SCOPED_TRACE(tag);
        const TCliResult list = s.RunUnprivileged({"list", tag, "--json"});
        ASSERT_EQ(list.status, 0) << list.err;
        const auto rows = JsonLines(list.out);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[1]["subject"], "Второе");
        // Said once, on stderr.
        EXPECT_EQ(LineCount(list.err), 1u) << list.err;
        EXPECT_EQ(Occurrences(list.err, "may only be read"), 1u) << list.err;

        const TCliResult read = s.RunUnprivileged({"read", tag, "2"});
        EXPECT_EQ(read.status, 0) << read.err;
        EXPECT_NE(read.out.find("Ещё"), std::string::npos) << read.out;

        const std::vector<std::vector<std::string>> changes = {
            {"post", tag, "--from", "Test User", "--to", "All", "--subject", "Нельзя", "--dest", "2:5020/2"},
            {"delete", tag, "1"},
            {"mark", tag, "1", "--read"},
        };
        for (const auto& args : changes) {
            SCOPED_TRACE(args[0]);
            const TCliResult r = s.RunUnprivileged(args, "Текст\n");
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_EQ(LineCount(r.err), 1u) << r.err;
            EXPECT_NE(r.err.find("may only be read"), std::string::npos) << r.err;
        }
    }
    const TCliResult areas = s.RunUnprivileged({"areas", "--json"});
    ASSERT_EQ(areas.status, 0) << areas.err;
    for (const auto& a : JsonLines(areas.out))
        EXPECT_EQ(a["count"], 2) << a["tag"];
    EXPECT_EQ(Snapshot(s.Dir()), before);

    // A base that may not even be read says why.
    ASSERT_EQ(::chmod(s.File("jam/test.jhr").c_str(), 0), 0);
    const TCliResult unreadable = s.RunUnprivileged({"list", "TEST.JAM"});
    EXPECT_EQ(unreadable.status, 1);
    EXPECT_EQ(LineCount(unreadable.err), 1u) << unreadable.err;
    EXPECT_NE(unreadable.err.find("Permission denied"), std::string::npos) << unreadable.err;
}

TEST(CliLockedBase, ReadingCommandsRunAtFullSpeedWhileTheTosserHoldsALock)
{
    TSetup s;
    s.AddMessage("TEST.JAM", "Ivan Petrov", "All", "Один", "Текст\n");
    s.AddMessage("TEST.SQ", "Ivan Petrov", "All", "Два", "Текст\n");
    // Waiting for the lock would take 9 s (10 tries a second apart) per command.
    constexpr double kNoWait = 3.0;
    for (const char* locked : {"jam/test.jhr", "sq/test.sqd"}) {
        SCOPED_TRACE(locked);
        THeldLock lock(s.File(locked));
        ASSERT_TRUE(lock.Held());
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"list", "TEST.JAM"}, {"list", "TEST.SQ"}, {"read", "TEST.JAM", "1"}, {"areas"}}) {
            SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
            TCliResult r;
            EXPECT_LT(SecondsOf([&] { r = s.Run(args); }), kNoWait);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST(CliLockedBase, DeleteWaitsForTheLockAndSaysWhoHoldsIt)
{
    TSetup s;
    s.AddMessage("TEST.JAM", "Ivan Petrov", "All", "Один", "Текст\n");
    const std::string jhr = testsupport::ReadFileBytes(s.File("jam/test.jhr"));
    {
        THeldLock lock(s.File("jam/test.jhr"));
        ASSERT_TRUE(lock.Held());
        TCliResult r;
        // It tried again for as long as a blocking lock would wait (5 s), then gave up.
        EXPECT_GE(SecondsOf([&] { r = s.Run({"delete", "TEST.JAM", "1"}); }), 4.0);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(LineCount(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find("locked by another program"), std::string::npos) << r.err;
    }
    EXPECT_EQ(testsupport::ReadFileBytes(s.File("jam/test.jhr")), jhr);
    const TCliResult r = s.Run({"delete", "TEST.JAM", "1"});
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(CliMessageIds, NameTheSameMessageWhileOtherProgramsDelete)
{
    TSetup s;
    for (const char* tag : {"NETMAIL", "TEST.JAM", "TEST.SQ"}) {
        SCOPED_TRACE(tag);
        for (const char* subject : {"a", "b", "c", "d"})
            s.AddMessage(tag, "Ivan Petrov", "Olga Belova", subject, std::string("Текст ") + subject + "\n");
        const auto rows = JsonLines(s.Run({"list", tag, "--json"}).out);
        ASSERT_EQ(rows.size(), 4u);
        const std::string idOfC = "@" + std::to_string(rows[2]["id"].get<uint32_t>());
        const std::string idOfD = "@" + std::to_string(rows[3]["id"].get<uint32_t>());

        // Another program deletes "a": "c" is now number 2, and its id still names it.
        ASSERT_TRUE(s.OpenArea(tag)->DeleteMessage(1));
        const TCliResult read = s.Run({"read", tag, idOfC});
        ASSERT_EQ(read.status, 0) << read.err;
        EXPECT_NE(read.out.find("Текст c"), std::string::npos) << read.out;

        EXPECT_EQ(s.Run({"mark", tag, idOfD, "--read"}).status, 0);
        const TCliResult reply = s.Run({"post", tag, "--from", "Test User", "--reply", idOfC}, "Ответ\n");
        ASSERT_EQ(reply.status, 0) << reply.err;

        // Ids and numbers mixed, all resolved before the first delete.
        const TCliResult del = s.Run({"delete", tag, idOfC, "1"});
        ASSERT_EQ(del.status, 0) << del.err;
        const auto left = JsonLines(s.Run({"list", tag, "--json"}).out);
        ASSERT_EQ(left.size(), 2u);
        EXPECT_EQ(left[0]["subject"], "d");

        const TCliResult gone = s.Run({"read", tag, idOfC});
        EXPECT_EQ(gone.status, 1);
        EXPECT_NE(gone.err.find("has the id " + idOfC), std::string::npos) << gone.err;
        EXPECT_EQ(s.Run({"read", tag, "@x"}).status, 2);
    }
}

TEST(CliPost, RefusesControlCharactersInHeaderFieldsAndANulInTheBody)
{
    TSetup s;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string body;
        int status;
        const char* says;
    };
    const std::vector<std::string> ok = {"post", "NETMAIL", "--from", "Test User", "--dest", "2:5020/2"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = ok;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const Case cases[] = {
        {"kludge in the subject", with({"--to", "All", "--subject", "Hi\n\x01" "AREA:EVIL"}), "Text\n", 2, "--subject"},
        {"line break in the recipient", with({"--to", "All\r", "--subject", "Hi"}), "Text\n", 2, "--to"},
        {"tab in the sender", {"post", "NETMAIL", "--from", "Test\tUser", "--to", "All", "--subject", "Hi",
                               "--dest", "2:5020/2"}, "Text\n", 2, "--from"},
        {"NUL in the body", with({"--to", "All", "--subject", "Hi"}), std::string("Text\0more\n", 10), 1, "NUL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TCliResult r = s.Run(c.args, c.body);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(LineCount(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(JsonLines(s.Run({"list", "NETMAIL", "--json"}).out).size(), 0u);
}

TEST(CliEndlessFiles, ASettingsFileOrTosserConfigurationThatNeverEndsIsRefused)
{
    for (const char* name : {"config", "lorvanta.ini"}) {
        SCOPED_TRACE(name);
        TSetup s;
        fs::remove(s.File(name));
        ASSERT_EQ(::mkfifo(s.File(name).c_str(), 0600), 0);
        const TCliResult r = s.Run({"areas"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(LineCount(r.err), 1u) << r.err;
        EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    }
    TSetup s;
    fs::remove(s.File("config"));
    fs::create_symlink("/dev/zero", s.File("config"));
    const TCliResult r = s.Run({"areas"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
}

TEST(CliExport, WritesThroughLinksKeepsPermissionsAndNeverReplacesSpecialFiles)
{
    TSetup s;
    s.AddMessage("TEST.JAM", "Ivan Petrov", "All", "Экспорт", "Текст\n");
    auto exportTo = [&](const std::string& target) { return s.Run({"export", "TEST.JAM", "--file", target}); };

    // A link: the file it names gets the text, the link stays a link.
    testsupport::WriteFileBytes(s.File("real.txt"), "old");
    fs::create_symlink("real.txt", s.File("link.txt"));
    ASSERT_EQ(exportTo(s.File("link.txt")).status, 0);
    EXPECT_TRUE(fs::is_symlink(s.File("link.txt")));
    EXPECT_NE(testsupport::ReadFileBytes(s.File("real.txt")).find("Ivan Petrov"), std::string::npos);

    // A private file stays private.
    testsupport::WriteFileBytes(s.File("private.txt"), "old");
    ASSERT_EQ(::chmod(s.File("private.txt").c_str(), 0600), 0);
    ASSERT_EQ(exportTo(s.File("private.txt")).status, 0);
    EXPECT_EQ(fs::status(s.File("private.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    // A pipe with a reader gets the text; one nobody reads is an error, not a wait.
    ASSERT_EQ(::mkfifo(s.File("pipe").c_str(), 0600), 0);
    const TCliResult unread = exportTo(s.File("pipe"));
    EXPECT_EQ(unread.status, 1);
    EXPECT_EQ(LineCount(unread.err), 1u) << unread.err;
    std::string received;
    std::thread reader([&] { received = testsupport::ReadFileBytes(s.File("pipe")); });
    // The reader may not have opened the pipe yet: the tool then fails and is run again.
    TCliResult piped;
    for (int i = 0; i < 100 && (piped = exportTo(s.File("pipe"))).status != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (piped.status != 0)
        ::close(::open(s.File("pipe").c_str(), O_WRONLY));  // lets the reader go
    reader.join();
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_NE(received.find("Ivan Petrov"), std::string::npos);
    EXPECT_EQ(fs::status(s.File("pipe")).type(), fs::file_type::fifo);

    // A full device says so and stays the device; a folder is refused.
    const TCliResult full = exportTo("/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
    EXPECT_EQ(fs::status("/dev/full").type(), fs::file_type::character);
    fs::create_directory(s.File("folder"));
    const TCliResult folder = exportTo(s.File("folder"));
    EXPECT_EQ(folder.status, 1);
    EXPECT_NE(folder.err.find("Is a directory"), std::string::npos) << folder.err;
}

TEST(CliShippedTexts, StandInForAStringsFileAndTemplatesMissingFromTheSettingsFolder)
{
    TSetup s;
    s.AddMessage("TEST.JAM", "Ivan Petrov", "All", "Экспорт", "Текст\n");
    fs::create_directory(s.File("nl"));
    testsupport::WriteFileBytes(s.File("nl/NODELIST.123"),
                                "Zone,2,Europe,Somewhere,Zone_Coord,-Unpublished-,300,CM\r\n"
                                "Host,5020,Moscow,Moscow,Host_Sysop,7-495-555-0000,33600,CM\r\n"
                                ",77,Test_Station,Moscow,Ivan_Petrov,7-495-555-0077,33600,XA,V34\r\n");
    ASSERT_EQ(s.Run({"nodelist", "compile"}).status, 0);
    const TCliResult withFiles = s.Run({"nodelist", "find", "2:5020/77"});
    const TCliResult exportWithFiles = s.Run({"export", "TEST.JAM", "--file", s.File("with.txt")});
    ASSERT_EQ(withFiles.status, 0);
    ASSERT_EQ(exportWithFiles.status, 0);
    EXPECT_EQ(withFiles.err + exportWithFiles.err, "");
    for (const char* f : {"lorvanta.str", "export.tpl"})
        fs::remove(s.File(f));

    const TCliResult found = s.Run({"nodelist", "find", "2:5020/77"});
    ASSERT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, withFiles.out);
    EXPECT_EQ(LineCount(found.err), 1u) << found.err;
    EXPECT_NE(found.err.find("lorvanta.str"), std::string::npos) << found.err;

    const TCliResult exported = s.Run({"export", "TEST.JAM", "--file", s.File("without.txt")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(testsupport::ReadFileBytes(s.File("without.txt")), testsupport::ReadFileBytes(s.File("with.txt")));
    EXPECT_EQ(LineCount(exported.err), 1u) << exported.err;
    EXPECT_NE(exported.err.find("export.tpl"), std::string::npos) << exported.err;
    // Commands that use neither say nothing.
    EXPECT_EQ(s.Run({"list", "TEST.JAM"}).err, "");
}

}  // namespace
