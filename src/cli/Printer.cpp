// Text and JSON Lines printers.

#include "cli/Printer.h"

#include <ostream>

namespace cli {

namespace {

class TTextPrinter final : public TPrinter {
public:
    explicit TTextPrinter(std::ostream& out) : m_out(out) {}
    void Item(const TRecord&, const std::string& text) override { m_out << text << '\n'; }

private:
    std::ostream& m_out;
};

class TJsonPrinter final : public TPrinter {
public:
    explicit TJsonPrinter(std::ostream& out) : m_out(out) {}
    void Item(const TRecord& record, const std::string&) override
    {
        // Every text was decoded from a code page, so it is valid UTF-8; replacing keeps a line
        // printable should a byte slip through anyway.
        m_out << record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << '\n';
    }

private:
    std::ostream& m_out;
};

}  // namespace

std::unique_ptr<TPrinter> MakePrinter(bool json, std::ostream& out)
{
    if (json)
        return std::make_unique<TJsonPrinter>(out);
    return std::make_unique<TTextPrinter>(out);
}

}  // namespace cli
