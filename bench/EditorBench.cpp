// Opening a reply in the editor window, headless (Qt's offscreen platform): from reading the
// message answered to the editor window shown and painted with the quoted text, for a 64 KB
// message and for a short one. The user presses the reply key and waits for this; it has to stay
// well below what one notices (50 ms).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>

#include "app/EditChild.h"
#include "app/EditFrame.h"
#include "app/EditorOwner.h"
#include "compose/ComposeSettings.h"
#include "compose/MessageFactory.h"
#include "config/AreaGroups.h"
#include "config/Settings.h"
#include "config/TosserConfig.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "msgbase/Control.h"
#include "textview/EditWnd.h"

namespace {

// The editors of this benchmark are never saved.
class CNoSave : public IEditorOwner {
public:
    bool SaveEditedMessage(TEchoMessage&, TEchoArea*, const TAreaTicks&, QWidget*) override { return false; }
};

std::string Shipped(const char* name)
{
    QFile file(QStringLiteral(":/shipped/templates/%1").arg(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// The area's messages: 1 of about 64 KB, 2 of a few lines.
void Setup(const QTemporaryDir& dir)
{
    TSettings& settings = GlobalSettings();
    settings.names = {"Bench Writer"};
    settings.addresses = {TFidoAddr{2, 5020, 1, 5}};
    settings.templates.assign(kStandardTemplateCount, TTemplate{});
    for (int kind = 0; kind < kStandardTemplateCount; ++kind)
        settings.templates[size_t(kind)].text = Shipped(kStandardTemplateFiles[size_t(kind)]);
    settings.editor.useDos = true;
    settings.editor.tabSize = 8;
    TAreaRecord record;
    record.tag = "BENCH.AREA";
    record.path = dir.filePath(QStringLiteral("bench")).toStdString();
    record.flags = kMbOpenSquish | kMbOpenEcho;
    record.kind = 1;
    record.address = settings.addresses.front();
    settings.areas.push_back(MakeEchoArea(record));
    TEchoArea& area = *settings.areas.front();
    for (size_t size : {size_t(64 * 1024), size_t(300)}) {
        std::unique_ptr<TEchoMessage> msg = area.NewMessage("Alexey Petrov", TFidoAddr{2, 5020, 7, 0}, {});
        CopyField(msg->header.toName, sizeof msg->header.toName, "All");
        CopyField(msg->header.subject, sizeof msg->header.subject, "A long story");
        std::string body;
        while (body.size() < size)
            body += " VP> what was said before, and a line of the answer that runs on for a while\r"
                    "A line of the message itself, of ordinary length for a FidoNet letter.\r";
        msg->body = body + "--- Editor\r * Origin: somewhere (2:5020/7)\r";
        msg->Save(&area, true, TKludgeDefaults{});
    }
}

void BM_OpenReplyEditor(benchmark::State& state)
{
    TEchoArea& area = *GlobalSettings().areas.front();
    const uint32_t number = uint32_t(state.range(0));
    CNoSave owner;
    const TComposeEnv env = ComposeEnvOf(GlobalSettings(), GlobalMessageStrings());
    const TAreaGroup group = GroupOf(area, GlobalSettings());
    size_t lines = 0;
    for (auto _ : state) {
        std::unique_ptr<TEchoMessage> parent = area.OpenMessage(number);
        std::unique_ptr<TEchoMessage> reply = ReplyFromTemplate(area, group, *parent, true, kTemplateReply, env);
        parent.reset();
        CEditFrame* editor = OpenEditor(&owner, std::move(reply), &area, -1, nullptr, "Reply");
        // The first frame on screen, as the user sees it.
        const QPixmap shown = editor->grab();
        benchmark::DoNotOptimize(shown);
        lines = size_t(editor->Child()->Buffer().GetLineCount());
        state.PauseTiming();
        delete editor;
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_OpenReplyEditor)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The offscreen platform says for every window shown that it cannot pass size hints on.
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!text.contains(QLatin1String("propagateSizeHints")))
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietOffscreen);
    QApplication app(argc, argv);
    uint16_t startup[5] = {2, 2, 0, 0, 0};
    MbStartup(startup);
    QTemporaryDir dir;
    Setup(dir);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GlobalSettings().areas.clear();
    return 0;
}
