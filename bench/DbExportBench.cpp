// The database export of 10,000 messages (the real Squish base of the shared data, cycled) into a
// fresh SQLite file through the SQLite 3 ODBC driver, reading each message from the base, against
// the sqlite3 shell inserting the same rows into the same table in one transaction from a ready
// SQL script ("vs_sqlite3" is the export's time over the shell's).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "RealMessages.h"
#include "charset/CodePages.h"
#include "config/TosserConfig.h"
#include "dbexport/DbExport.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"

namespace {

constexpr uint32_t kMessages = 10000;

struct Setup {
    std::string dir;
    TEchoAreaPtr area{nullptr, [](TEchoArea* a) { delete a; }};
    std::vector<uint32_t> numbers;
    std::string script;  // the shell's SQL
};

std::string Literal(const std::string& v)
{
    std::string out = "'";
    for (char c : v) {
        out += c;
        if (c == '\'')
            out += c;
    }
    return out + "'";
}

const Setup& TheSetup()
{
    static Setup s = [] {
        Setup s;
        const auto& real = RealMessages();
        s.dir = (std::filesystem::temp_directory_path() / ("lorvanta-dbbench-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(s.dir);
        TAreaRecord record;
        record.tag = "BENCH.AREA";
        record.path = s.dir + "/area";
        record.flags = uint16_t(kMbOpenSquish | kMbOpenEcho);
        s.area = MakeEchoArea(record);
        for (uint32_t i = 0; i < kMessages; ++i) {
            const RealMessage& m = real[i % real.size()];
            MbMessage* msg = MbOpenMessage(s.area->Base(), kMsgCreate, 0);
            if (!msg || MbWriteMessage(msg, 0, &m.header, m.text.c_str(), uint32_t(m.text.size()),
                                       uint32_t(m.text.size()), uint32_t(m.ctrl.size()), m.ctrl.c_str()) != 0) {
                std::fprintf(stderr, "cannot build the area\n");
                std::exit(1);
            }
            MbCloseMessage(msg);
            s.numbers.push_back(i + 1);
        }
        s.script = "BEGIN;\nCREATE TABLE \"BENCH_AREA\" (\"FROM\" varchar(36), \"TO\" varchar(36), \"SUBJ\" varchar(72), "
                   "\"MESSAGE\" longvarchar);\n";
        for (uint32_t n : s.numbers) {
            const auto msg = s.area->OpenMessage(n);
            const TExportRow row = TEchoArea::ExportLine(*msg, "BENCH_AREA");
            s.script += "INSERT INTO \"BENCH_AREA\" VALUES (";
            for (size_t i = 0; i < row.values.size(); ++i)
                s.script += (i ? ", " : "") + Literal(charset::ToUtf8(row.values[i], charset::kCp1251));
            s.script += ");\n";
        }
        s.script += "COMMIT;\n";
        std::ofstream(s.dir + "/rows.sql", std::ios::binary) << s.script;
        return s;
    }();
    return s;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double ShellSeconds()
{
    static double best = [] {
        const Setup& s = TheSetup();
        double b = 1e9;
        for (int pass = 0; pass < 3; ++pass) {
            std::filesystem::remove(s.dir + "/shell.db");
            const std::string cmd = "sqlite3 " + s.dir + "/shell.db < " + s.dir + "/rows.sql";
            const auto start = std::chrono::steady_clock::now();
            if (std::system(cmd.c_str()) != 0) {
                std::fprintf(stderr, "the sqlite3 shell failed (install the sqlite3 package)\n");
                std::exit(1);
            }
            b = std::min(b, Seconds(std::chrono::steady_clock::now() - start));
        }
        return b;
    }();
    return best;
}

void BM_Sqlite3Shell(benchmark::State& state)
{
    for (auto _ : state)
        state.SetIterationTime(ShellSeconds());
    state.counters["rows"] = kMessages;
}

void BM_ExportToSqlite(benchmark::State& state)
{
    const Setup& s = TheSetup();
    const double shell = ShellSeconds();
    double total = 0;
    for (auto _ : state) {
        std::filesystem::remove(s.dir + "/export.db");
        const auto start = std::chrono::steady_clock::now();
        dbexport::TOdbcConnection conn;
        if (!conn.Connect("DRIVER=SQLite3;DATABASE=" + s.dir + "/export.db")) {
            state.SkipWithError(conn.LastError().c_str());
            return;
        }
        const auto r = dbexport::ExportToTable(conn, *s.area, s.numbers, "BENCH_AREA", {});
        conn.Disconnect();
        const double t = Seconds(std::chrono::steady_clock::now() - start);
        if (r.status != dbexport::TDbExportResult::Status::Done || r.rowsCommitted != kMessages) {
            state.SkipWithError(r.error.c_str());
            return;
        }
        state.SetIterationTime(t);
        total += t;
    }
    state.counters["vs_sqlite3"] = total / double(state.iterations()) / shell;
    state.counters["sqlite3_ms"] = shell * 1e3;
}

BENCHMARK(BM_Sqlite3Shell)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportToSqlite)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(TheSetup().dir, ec);
    return 0;
}
