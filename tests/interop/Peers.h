// Driving the independent FidoNet programs the interop tests compare against: the crashmail tosser
// (toss packets into *.msg and JAM areas, scan *.msg areas into packets) and the fidonet-jam reader
// (a JSON dump of a JAM base). A missing peer is a test failure with a clear message, never a skip.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace interop {

struct CommandResult {
    int exitCode = -1;
    std::string output;   ///< stdout and stderr together
};

/// Runs a shell command line (the tests build it from their own temporary paths only).
CommandResult RunCommand(const std::string& commandLine);
/// The string in single quotes for the shell.
std::string ShellQuote(const std::string& s);

/// One area of a crashmail configuration.
struct CrashmailArea {
    std::string tag;
    enum class Kind { Netmail, Echo, Bad } kind = Kind::Echo;
    std::string format = "MSG";   ///< "MSG" or "JAM"
    std::string path;             ///< directory (MSG) or base name (JAM)
};

/// A crashmail system in a temporary directory: inbound, outbound, configuration.
class Crashmail {
public:
    /// `dir` must exist; `aka` is our system, `uplink` the node the packets come from.
    Crashmail(std::string dir, std::string aka, std::string uplink);

    void AddArea(const CrashmailArea& area) { m_areas.push_back(area); }
    /// Netmail for other systems is imported here instead of routed (for toss tests that send
    /// netmail to our points).
    void SetNoRoute(bool on) { m_noRoute = on; }
    /// Writes the configuration; call after the areas are added.
    void WriteConfig() const;

    std::string Inbound() const { return m_dir + "/inb"; }
    std::string Outbound() const { return m_dir + "/outb"; }
    /// Puts a packet into the inbound under an 8-hex-digit name.
    void DropPacket(const std::string& bytes, const std::string& name = "0000abcd.pkt") const;

    /// crashmail TOSS / SCAN with TZ=UTC. The output is kept for failure messages.
    CommandResult Toss() const;
    CommandResult Scan() const;
    /// Every packet found under the outbound (recursively), as bytes.
    std::vector<std::string> OutboundPackets() const;

private:
    CommandResult Run(const std::string& verb) const;

    std::string m_dir;
    std::string m_aka;
    std::string m_uplink;
    std::vector<CrashmailArea> m_areas;
    bool m_noRoute = false;
};

/// True when crashmail is on the PATH; `why` says what is missing otherwise.
bool HaveCrashmail(std::string& why);

/// The JSON dump of a JAM base by fidonet-jam (see jamdump.js), or nullopt with `why` set.
std::optional<nlohmann::json> DumpJamWithPeer(const std::string& basePath, std::string& why);
/// The bytes of a string of the dump (which gives them decoded as latin1).
std::string DumpedBytes(const nlohmann::json& s);
/// The data of the first subfield `id` of one dumped message, as bytes ("<missing>" when absent).
std::string DumpedSubfield(const nlohmann::json& message, int id);

}  // namespace interop
