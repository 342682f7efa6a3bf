// Text and JSON Lines printers.

#include "cli/Printer.h"

#include <ostream>

namespace cli {

namespace {

constexpr size_t kFlushAt = 1 << 16;

class TTextPrinter final : public TPrinter {
public:
    using TPrinter::TPrinter;
    void Item(const TRecord&, const std::string& text) override { Formatted(text); }
    bool Json() const override { return false; }
};

class TJsonPrinter final : public TPrinter {
public:
    using TPrinter::TPrinter;
    void Item(const TRecord& record, const std::string&) override
    {
        // Every text was decoded from a code page, so it is valid UTF-8; replacing keeps a line
        // printable should a byte slip through anyway.
        Formatted(record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }
    bool Json() const override { return true; }
};

}  // namespace

TPrinter::~TPrinter()
{
    if (!m_buffer.empty())
        m_out.write(m_buffer.data(), std::streamsize(m_buffer.size()));
}

void TPrinter::Formatted(std::string_view item)
{
    Put(item);
    Put("\n");
}

void TPrinter::Put(std::string_view bytes)
{
    m_buffer.append(bytes);
    if (m_buffer.size() >= kFlushAt) {
        m_out.write(m_buffer.data(), std::streamsize(m_buffer.size()));
        m_buffer.clear();
    }
}

std::unique_ptr<TPrinter> MakePrinter(bool json, std::ostream& out)
{
    if (json)
        return std::make_unique<TJsonPrinter>(out);
    return std::make_unique<TTextPrinter>(out);
}

}  // namespace cli
