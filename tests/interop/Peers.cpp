#include "interop/Peers.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace interop {

namespace fs = std::filesystem;

std::string ShellQuote(const std::string& s)
{
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

CommandResult RunCommand(const std::string& commandLine)
{
    CommandResult r;
    std::string cmd = commandLine + " 2>&1";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) {
        r.output = "popen failed";
        return r;
    }
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0)
        r.output.append(buf.data(), n);
    int status = ::pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

bool HaveCrashmail(std::string& why)
{
    if (RunCommand("command -v crashmail").exitCode == 0)
        return true;
    why = "the peer 'crashmail' is not installed (scripts/install-deps installs Debian's crashmail)";
    return false;
}

Crashmail::Crashmail(std::string dir, std::string aka, std::string uplink)
    : m_dir(std::move(dir)), m_aka(std::move(aka)), m_uplink(std::move(uplink))
{
    for (const char* sub : {"inb", "outb", "tmp"})
        fs::create_directories(m_dir + "/" + sub);
}

void Crashmail::WriteConfig() const
{
    std::ofstream cfg(m_dir + "/crashmail.prefs");
    cfg << "SYSOP \"Test Sysop\"\n"
        << "LOGFILE \"" << m_dir << "/crashmail.log\"\n"
        << "LOGLEVEL 6\n"
        << "DUPEFILE \"" << m_dir << "/dupes\" 200\n"
        << "DUPEMODE BAD\n"
        << "DEFAULTZONE 2\n"
        << "INBOUND \"" << Inbound() << "\"\n"
        << "OUTBOUND \"" << Outbound() << "\"\n"
        << "TEMPDIR \"" << m_dir << "/tmp\"\n"
        << "CREATEPKTDIR \"" << m_dir << "/tmp\"\n"
        << "PACKETDIR \"" << Outbound() << "\"\n"
        << "STATSFILE \"" << m_dir << "/crashmail.stats\"\n"
        << (m_noRoute ? "NOROUTE\n" : "")
        << "IMPORTSEENBY\n"
        << "FORCEINTL\n"
        << "AKA " << m_aka << "\n"
        << "DOMAIN \"FidoNet\"\n"
        << "NODE " << m_uplink << " \"\" \"\"\n"
        << "ROUTE \"*:*/*.*\" \"" << m_uplink << "\" " << m_aka << "\n";
    for (const auto& a : m_areas) {
        switch (a.kind) {
        case CrashmailArea::Kind::Netmail: cfg << "NETMAIL \"" << a.tag << "\" "; break;
        case CrashmailArea::Kind::Echo:
        case CrashmailArea::Kind::Bad: cfg << "AREA \"" << a.tag << "\" "; break;
        }
        cfg << m_aka << " " << a.format << " \"" << a.path << "\"\n";
        if (a.kind == CrashmailArea::Kind::Echo)
            cfg << "EXPORT " << m_uplink << "\n";
    }
}

void Crashmail::DropPacket(const std::string& bytes, const std::string& name) const
{
    std::ofstream out(Inbound() + "/" + name, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

CommandResult Crashmail::Run(const std::string& verb) const
{
    return RunCommand("cd " + ShellQuote(m_dir) + " && TZ=UTC crashmail SETTINGS "
                      + ShellQuote(m_dir + "/crashmail.prefs") + " " + verb);
}

CommandResult Crashmail::Toss() const { return Run("TOSS"); }
CommandResult Crashmail::Scan() const { return Run("SCAN"); }

std::vector<std::string> Crashmail::OutboundPackets() const
{
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(Outbound())) {
        if (!e.is_regular_file())
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        std::string bytes = s.str();
        if (bytes.size() >= 60)
            out.push_back(std::move(bytes));
    }
    return out;
}

std::optional<nlohmann::json> DumpJamWithPeer(const std::string& basePath, std::string& why)
{
    const std::string modules = LV_NODE_MODULES;
    if (!fs::exists(modules + "/fidonet-jam")) {
        why = "the peer fidonet-jam is not installed in " + modules
            + " (the InteropPeers test installs it with npm; is npm reachable?)";
        return std::nullopt;
    }
    CommandResult r = RunCommand("node " + ShellQuote(LV_JAMDUMP_SCRIPT) + " " + ShellQuote(modules)
                                 + " " + ShellQuote(basePath));
    try {
        auto j = nlohmann::json::parse(r.output);
        if (r.exitCode != 0 || j.contains("error")) {
            why = "fidonet-jam failed on " + basePath + ": " + r.output;
            return std::nullopt;
        }
        return j;
    } catch (const std::exception& e) {
        why = "fidonet-jam gave no JSON for " + basePath + ": " + r.output.substr(0, 400);
        return std::nullopt;
    }
}

std::string DumpedBytes(const nlohmann::json& s)
{
    std::string utf8 = s.get<std::string>(), out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += char(c);
        } else if (i + 1 < utf8.size()) {
            unsigned char d = static_cast<unsigned char>(utf8[++i]);
            out += char(((c & 0x1F) << 6) | (d & 0x3F));
        }
    }
    return out;
}

std::string DumpedSubfield(const nlohmann::json& message, int id)
{
    for (const auto& s : message["Subfields"])
        if (s["id"].get<int>() == id)
            return DumpedBytes(s["data"]);
    return "<missing>";
}

}  // namespace interop
