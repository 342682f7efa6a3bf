// The one output path of the commands: every item a command reports goes through a printer,
// which writes it either as a line of text or as one JSON object per line (JSON Lines).
//
// The JSON form is a format others parse: its keys are described in JsonFormat.md beside this
// code and carried as version 1; add keys freely, never rename or remove one.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace cli {

using TRecord = nlohmann::ordered_json;

class TPrinter {
public:
    virtual ~TPrinter() = default;
    /// One item: `record` for the JSON form, `text` (without its line end) for the text form.
    virtual void Item(const TRecord& record, const std::string& text) = 0;
};

/// The printer of `--json` (true) or of the text form.
std::unique_ptr<TPrinter> MakePrinter(bool json, std::ostream& out);

}  // namespace cli
