// The message list over a large area: how long an area of many messages takes to open (title,
// list filled, last-read row selected and shown) and to scroll, and how many headers and whole
// messages that reads. Only the rows on screen should be read, whatever the size of the area.
//
// A Qt program run offscreen: MsgListBench [messages] (default 100000). It builds a Squish area of
// that many messages in a temporary folder first (not part of the figures).
// Run with `make bench` or by hand; it asserts nothing and is not part of the tests.

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "app/MsgList.h"
#include "app/MsgListModel.h"
#include "config/Settings.h"
#include "config/TosserConfig.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "model/LastReadMark.h"

namespace {

// Writes the messages straight through the message base layer: saving through the message model
// would give each a fresh MSGID serial, of which the clock allows only 100 a second.
void Fill(TEchoArea& area, int count)
{
    MbHeader header;
    std::snprintf(header.fromName, sizeof header.fromName, "Bench Writer");
    header.origAddr = TFidoAddr{2, 5020, 7, 0};
    header.destAddr = TFidoAddr{2, 5020, 1, 5};
    header.written = DosStamp{uint16_t((46 << 9) | (12 << 5) | 22), uint16_t(12 << 11)};
    header.arrived = header.written;
    const std::string text = "A line of text for the benchmark.\rAnother line.\r";
    for (int i = 0; i < count; ++i) {
        std::snprintf(header.toName, sizeof header.toName, "Reader %d", i % 97);
        std::snprintf(header.subject, sizeof header.subject, "Subject of message %d", i + 1);
        char ctrl[64];
        const int ctrlLen = std::snprintf(ctrl, sizeof ctrl, "\x01MSGID: 2:5020/7 %08x", unsigned(i + 1));
        MbMessage* msg = MbOpenMessage(area.Base(), kMsgCreate, 0);
        const bool ok = msg && MbWriteMessage(msg, 0, &header, text.c_str(), uint32_t(text.size()),
                                              uint32_t(text.size()), uint32_t(ctrlLen), ctrl) == 0;
        if (msg)
            MbCloseMessage(msg);
        if (!ok) {
            std::fprintf(stderr, "could not write message %d (error %u)\n", i + 1, unsigned(MbLastError));
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int count = 100000;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-' && std::atoi(argv[i]) > 0)
            count = std::atoi(argv[i]);

    QTemporaryDir dir;
    TAreaRecord record;
    record.tag = "BENCH.AREA";
    record.path = dir.filePath(QStringLiteral("bench")).toStdString();
    // Squish keeps the last-read mark without a user record; LV_BENCH_JAM=1 measures a JAM base
    // (which then opens at the first row: JAM marks need the user's record).
    record.flags = uint16_t((std::getenv("LV_BENCH_JAM") ? kMbOpenJam : kMbOpenSquish) | kMbOpenEcho);
    TSettings& settings = GlobalSettings();
    settings.names = {"Bench Reader"};
    settings.addresses = {TFidoAddr{2, 5020, 1, 5}};
    settings.areas.push_back(MakeEchoArea(record));
    TEchoArea& area = *settings.areas.front();

    QElapsedTimer timer;
    timer.start();
    Fill(area, count);
    std::printf("built %u messages in %.1f s (not measured below)\n", area.MessageCount(), timer.elapsed() / 1000.0);
    StoreLastReadPosition(area, settings.names.front(), area.MessageCount() - 10);

    CMsgList list;
    list.resize(1000, 700);
    list.show();
    app.processEvents();

    // Opening: item count, last-read row selected and scrolled to, the visible rows painted.
    timer.restart();
    list.SetArea(0);
    list.viewport()->repaint();
    const double openMs = timer.nsecsElapsed() / 1e6;
    const CMsgListModel& model = list.Model();
    std::printf("open %u messages: %.2f ms, %llu headers and %llu whole messages read, row %d selected, "
                "%d rows on screen\n",
                area.MessageCount(), openMs, static_cast<unsigned long long>(model.HeaderReads()),
                static_cast<unsigned long long>(model.MessageReads()), list.FirstSelectedRow(), list.RowsPerPage());

    // Scrolling page by page from the top.
    QScrollBar* bar = list.verticalScrollBar();
    bar->setValue(0);
    list.viewport()->repaint();
    const uint64_t headersBefore = model.HeaderReads();
    const uint64_t messagesBefore = model.MessageReads();
    const int pages = 200;
    timer.restart();
    for (int p = 1; p <= pages; ++p) {
        bar->setValue(p * list.RowsPerPage());
        list.viewport()->repaint();
    }
    const double scrollMs = timer.nsecsElapsed() / 1e6;
    std::printf("scroll %d pages: %.3f ms a page, %.1f headers and %.1f whole messages read a page\n", pages,
                scrollMs / pages, double(model.HeaderReads() - headersBefore) / pages,
                double(model.MessageReads() - messagesBefore) / pages);

    // Scrolling back over rows already seen is served from the row cache.
    const uint64_t headersCached = model.HeaderReads();
    bar->setValue(bar->value() - 5);
    list.viewport()->repaint();
    std::printf("scroll 5 rows back: %llu headers read\n",
                static_cast<unsigned long long>(model.HeaderReads() - headersCached));
    list.SetArea(-1);
    settings.areas.clear();
    return 0;
}
