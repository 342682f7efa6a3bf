// Running the built lorvanta-cli on a small point setup made in a temporary directory.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "model/EchoArea.h"
#include "support/TempDir.h"

namespace clitest {

struct TCliResult {
    int status = -1;
    std::string out;
    std::string err;
};

/// Runs the tool in `cwd` with `args`, `input` on its standard input. With `unprivileged`, a run
/// as root drops to the user nobody first, so that file permissions hold as for a point's user.
TCliResult RunCli(const std::string& cwd, const std::vector<std::string>& args, const std::string& input = "",
                  bool unprivileged = false);

/// The user id an unprivileged run has: nobody's when the tests run as root, else our own.
uid_t UnprivilegedUid();

/// The JSON Lines of a command's output.
std::vector<nlohmann::json> JsonLines(const std::string& out);

/// CP866 bytes of a UTF-8 text, and back.
std::string Oem(const std::string& utf8);
std::string Utf8(const std::string& oem);

constexpr TFidoAddr kOwnAddr{2, 5020, 1, 5};

/// lorvanta.ini (user "Test User" at 2:5020/1.5), the shipped strings file and templates, and a
/// HPT configuration ("config") with three areas: NETMAIL (*.msg in net/), TEST.JAM (JAM jam/test) and TEST.SQ
/// (Squish sq/test). The bases are created empty.
class TSetup {
public:
    TSetup();
    const std::string& Dir() const { return m_dir.Path(); }
    std::string File(const std::string& name) const { return m_dir.File(name); }
    /// An area object over one of the three bases, opened in this process.
    std::unique_ptr<TEchoArea> OpenArea(const std::string& tag) const;
    /// Appends a message (texts UTF-8, lines separated by '\n') and returns its number.
    uint32_t AddMessage(const std::string& tag, const std::string& from, const std::string& to,
                        const std::string& subject, const std::string& body, const std::string& tail = "",
                        const std::vector<std::pair<std::string, std::string>>& kludges = {});
    TCliResult Run(const std::vector<std::string>& args, const std::string& input = "") const
    {
        return RunCli(Dir(), args, input);
    }
    /// As Run, as an unprivileged user (see RunCli); the setup's folder is opened to that user.
    TCliResult RunUnprivileged(const std::vector<std::string>& args, const std::string& input = "") const;

private:
    testsupport::TempDir m_dir;
};

}  // namespace clitest
