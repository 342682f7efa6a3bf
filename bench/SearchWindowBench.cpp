// The search window over a large area: a body search of 100,000 messages (the real Squish base
// of the shared data, cycled) for a word none of them holds, from the press of "Искать" to
// "Найдено 0 сообщений", with the window's own updates (status line, result rows) included; once
// as the window cuts the area into ranges for its workers, once on one worker. The
// physical limits beside it: memmem over the same body bytes in memory, and a pass that reads
// every message from the base and runs memmem over it. A timer ticking every 10 ms meanwhile
// shows how long the interface thread was ever kept from answering.
//
// A Qt program run offscreen: SearchWindowBench [messages] (default 100000). Building the area
// comes first and is not measured. It asserts nothing and is not part of the tests.

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "RealMessages.h"
#include "app/SearchBar.h"
#include "app/SearchFrame.h"
#include "charset/Recode.h"
#include "config/Settings.h"
#include "config/TosserConfig.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "platform/Parallel.h"

namespace {

// Not in the area; CP866 upper-case letters, so the case-folding path has work to do.
const std::string kMissing = "\x8F\x90\x88\x8C\x85\x90zzyzx";

// Straight through the message base layer: the model would give each message a fresh MSGID
// serial, of which the clock allows only 100 a second.
bool Fill(TEchoArea& area, int count)
{
    const auto& real = RealMessages();
    for (int i = 0; i < count; ++i) {
        const RealMessage& m = real[size_t(i) % real.size()];
        MbMessage* msg = MbOpenMessage(area.Base(), kMsgCreate, 0);
        const bool ok = msg && MbWriteMessage(msg, 0, &m.header, m.text.c_str(), uint32_t(m.text.size()),
                                              uint32_t(m.text.size()), uint32_t(m.ctrl.size()), m.ctrl.c_str()) == 0;
        if (msg)
            MbCloseMessage(msg);
        if (!ok)
            return false;
    }
    return true;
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

    RealMessages();
    QTemporaryDir dir;
    TAreaRecord record;
    record.tag = "BENCH.AREA";
    record.path = dir.filePath(QStringLiteral("bench")).toStdString();
    record.flags = uint16_t(kMbOpenSquish | kMbOpenEcho);
    TSettings& settings = GlobalSettings();
    settings.areas.push_back(MakeEchoArea(record));
    TEchoArea& area = *settings.areas.front();
    if (!area.Base() || !Fill(area, count)) {
        std::fprintf(stderr, "cannot build the area\n");
        return 1;
    }

    // The limits: memmem over the bodies in memory, and reading each message from the base too.
    std::vector<std::string> bodies;
    size_t bytes = 0;
    QElapsedTimer t;
    t.start();
    size_t hits = 0;
    for (uint32_t n = 1; n <= area.MessageCount(); ++n) {
        const auto msg = area.OpenMessage(n);
        if (!msg)
            continue;
        hits += memmem(msg->body.data(), msg->body.size(), kMissing.data(), kMissing.size()) != nullptr;
        bytes += msg->body.size();
        bodies.push_back(msg->body);
    }
    const double readAndMemmemMs = double(t.nsecsElapsed()) / 1e6;
    double memmemMs = 1e9;
    for (int pass = 0; pass < 5; ++pass) {
        t.restart();
        for (const std::string& b : bodies)
            hits += memmem(b.data(), b.size(), kMissing.data(), kMissing.size()) != nullptr;
        memmemMs = std::min(memmemMs, double(t.nsecsElapsed()) / 1e6);
    }
    // The message base layer alone: every message's text read into one reused buffer, then memmem.
    double baseReadMs = 1e9;
    {
        std::vector<char> text, ctrl(65536);
        for (int pass = 0; pass < 3; ++pass) {
            t.restart();
            for (uint32_t n = 1; n <= area.MessageCount(); ++n) {
                MbMessage* msg = MbOpenMessage(area.Base(), kMsgRead, n);
                if (!msg)
                    continue;
                MbHeader h;
                text.resize(std::max<size_t>(text.size(), MbTextLength(msg) + 1));
                const uint32_t got = MbReadMessage(msg, &h, 0, uint32_t(text.size() - 1), text.data(),
                                                   uint32_t(ctrl.size() - 1), ctrl.data());
                MbCloseMessage(msg);
                if (got != 0xFFFFFFFFu)
                    hits += memmem(text.data(), got, kMissing.data(), kMissing.size()) != nullptr;
            }
            baseReadMs = std::min(baseReadMs, double(t.nsecsElapsed()) / 1e6);
        }
    }
    // The message objects the search reads, without any matching.
    double objectsMs = 1e9;
    for (int pass = 0; pass < 3; ++pass) {
        t.restart();
        size_t total = 0;
        for (uint32_t n = 1; n <= area.MessageCount(); ++n)
            if (const auto msg = area.OpenMessage(n))
                total += msg->body.size();
        objectsMs = std::min(objectsMs, double(t.nsecsElapsed()) / 1e6);
        hits += total == 0;
    }
    if (hits != 0) {
        std::fprintf(stderr, "the missing word is in the area\n");
        return 1;
    }

    settings.msgSearch = TMsgSearchOpts{false, true, false, charset::OemToChar(kMissing)};
    CSearchFrame window(&area, settings.msgSearch);
    window.show();
    QApplication::processEvents();
    // Once cut into as many ranges as the processors allow (the window's own choice), once on one
    // worker alone.
    double best = 1e9;
    double bestOneRange = 1e9;
    qint64 worstGapMs = 0;
    for (int pass = 0; pass < 6; ++pass) {
        const bool oneRange = pass % 2 == 1;
        window.Splitter()->SetRangeCount(oneRange ? 1 : 0);
        QSignalSpy done(window.Splitter(), &CSearchSplitter::searchFinished);
        QElapsedTimer gap;
        QTimer ticker;
        ticker.setInterval(10);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            worstGapMs = std::max(worstGapMs, gap.restart());
        });
        t.restart();
        gap.start();
        ticker.start();
        window.Splitter()->Bar()->Button()->click();
        if (!done.wait(600000)) {
            std::fprintf(stderr, "the search did not finish\n");
            return 1;
        }
        ticker.stop();
        double& slot = oneRange ? bestOneRange : best;
        slot = std::min(slot, double(t.nsecsElapsed()) / 1e6);
        if (done.front().front().toInt() != 0) {
            std::fprintf(stderr, "the search found the missing word\n");
            return 1;
        }
    }
    std::printf("messages %d, body bytes %zu\n", count, bytes);
    std::printf("memmem over the bodies in memory        %9.1f ms\n", memmemMs);
    std::printf("message base reads + memmem            %9.1f ms\n", baseReadMs);
    std::printf("message objects alone                  %9.1f ms\n", objectsMs);
    std::printf("message objects + memmem (first pass)  %9.1f ms\n", readAndMemmemMs);
    std::printf("search window, body, ignoring case     %9.1f ms  (%.2fx base reads + memmem, %.1fx memmem alone)\n",
                best, best / baseReadMs, best / memmemMs);
    std::printf("search window, the same on one worker   %9.1f ms  (%.1fx memmem alone)\n", bestOneRange,
                bestOneRange / memmemMs);
    std::printf("processors usable by the process       %9u\n", platform::UsableProcessors());
    std::printf("longest the interface went unanswered  %9lld ms  (timer of 10 ms)\n", static_cast<long long>(worstGapMs));
    return 0;
}
