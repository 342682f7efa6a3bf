// The one output path of the commands: every item a command reports goes through a printer,
// which writes it either as a line of text or as one JSON object per line (JSON Lines).
//
// The JSON form is a format others parse: its keys are described in JsonFormat.md beside this
// code and carried as version 1; add keys freely, never rename or remove one.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace cli {

using TRecord = nlohmann::ordered_json;

class TPrinter {
public:
    explicit TPrinter(std::ostream& out) : m_out(out) {}
    /// Writes out what is still buffered.
    virtual ~TPrinter();
    TPrinter(const TPrinter&) = delete;
    TPrinter& operator=(const TPrinter&) = delete;

    /// One item: `record` for the JSON form, `text` (without its line end) for the text form.
    virtual void Item(const TRecord& record, const std::string& text) = 0;
    /// Whether items are JSON objects (else lines of text).
    virtual bool Json() const = 0;
    /// One item already in this printer's form (JSON or text, without its line end): for the
    /// commands that write thousands of items and build only the form asked for.
    void Formatted(std::string_view item);

protected:
    /// Output is gathered and written in large pieces.
    void Put(std::string_view bytes);

private:
    std::ostream& m_out;
    std::string m_buffer;
};

/// The printer of `--json` (true) or of the text form.
std::unique_ptr<TPrinter> MakePrinter(bool json, std::ostream& out);

}  // namespace cli
