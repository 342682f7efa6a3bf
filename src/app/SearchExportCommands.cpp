#include "app/SearchExportCommands.h"

#include <QFileDialog>
#include <QLabel>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/ChildSplitter.h"
#include "app/CommandIds.h"
#include "app/DbConnectDialog.h"
#include "app/EchoList.h"
#include "app/MsgList.h"
#include "app/SearchFrame.h"
#include "app/WaitDialog.h"
#include "app/WorkerArea.h"
#include "charset/CodePages.h"
#include "compose/ComposeSettings.h"
#include "compose/FileExport.h"
#include "config/MessageStrings.h"
#include "config/Settings.h"
#include "config/TextFormat.h"
#include "dbexport/DbExport.h"
#include "framework/MessageBox.h"
#include "framework/WidgetText.h"
#include "model/EchoArea.h"

namespace {

// Texts of our own (UTF-8) shown as CP1251, as the strings file's are.
std::string Ansi(const std::string& utf8) { return charset::FromUtf8(utf8, charset::kCp1251); }

QString DefaultChooseFile(QWidget* parent)
{
    QFileDialog dialog(parent, QStringLiteral("Экспорт в файл"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.setNameFilters({QStringLiteral("Текстовые файлы (*.txt)"), QStringLiteral("Все файлы (*.*)")});
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

std::string DefaultChooseConnection(QWidget* parent)
{
    CDbConnectDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.ConnectionString();
}

std::vector<uint32_t> Numbers(const std::vector<int>& rows)
{
    std::vector<uint32_t> out;
    out.reserve(rows.size());
    for (int r : rows)
        out.push_back(uint32_t(r) + 1);
    return out;
}

}  // namespace

CSearchExportCommands::CSearchExportCommands(CChildSplitter& splitter)
    : m_splitter(splitter), m_chooseFile(DefaultChooseFile), m_chooseConnection(DefaultChooseConnection)
{
}

CSearchExportCommands::~CSearchExportCommands() { CloseSearch(); }

QWidget* CSearchExportCommands::Window() const { return m_splitter.window(); }

bool CSearchExportCommands::OnCommand(unsigned id)
{
    switch (id) {
    case cmd::kSearch: Search(); return true;
    case cmd::kExportFile: ExportToFile(); return true;
    case cmd::kExportDb: ExportToDatabase(); return true;
    default: return false;
    }
}

bool CSearchExportCommands::OnUpdateCommand(framework::TCmdUI& ui)
{
    const bool current = m_splitter.MsgList()->Area() != nullptr;
    switch (ui.id) {
    case cmd::kSearch: ui.enabled = current || m_search; return true;
    case cmd::kExportFile:
    case cmd::kExportDb: ui.enabled = current && m_splitter.MsgList()->FirstSelectedRow() >= 0; return true;
    default: return false;
    }
}

void CSearchExportCommands::Search()
{
    if (m_search) {
        m_search->show();
        m_search->showNormal();
        m_search->raise();
        m_search->activateWindow();
        return;
    }
    TEchoArea* area = m_splitter.MsgList()->Area();
    if (!area)
        return;
    // A top-level window of its own that goes with the main window.
    m_search = new CSearchFrame(area, GlobalSettings().msgSearch, Window());
    QObject::connect(m_search, &CSearchFrame::messageOpened, m_search,
                     [this](TEchoArea* a, uint32_t number) { ShowFound(a, number); });
    m_search->show();
}

void CSearchExportCommands::CloseSearch()
{
    if (m_search) {
        // Deleted now, not later: its area may go right after this.
        CSearchFrame* w = m_search;
        m_search = nullptr;
        delete w;
    }
}

void CSearchExportCommands::ShowFound(TEchoArea* area, uint32_t number)
{
    const auto& areas = GlobalSettings().areas;
    for (size_t i = 0; i < areas.size(); ++i) {
        if (areas[i].get() != area)
            continue;
        if (m_splitter.MsgList()->Area() != area)
            m_splitter.EchoList()->SelectOnly(int(i));
        m_splitter.ShowMessage(int(number) - 1, true);
        QWidget* main = Window();
        main->raise();
        main->activateWindow();
        return;
    }
}

void CSearchExportCommands::ExportToFile()
{
    TEchoArea* area = m_splitter.MsgList()->Area();
    const std::vector<uint32_t> numbers = Numbers(m_splitter.MsgList()->SelectedRows());
    if (!area || numbers.empty())
        return;
    const QString path = m_chooseFile(Window());
    if (path.isEmpty())
        return;
    const std::string file = QFile::encodeName(path).toStdString();
    const std::string shown = framework::ToAnsi(path);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) {
        framework::ShowMessageBox(Window(), FormatText(GlobalMessageStrings().Text("UNABLECREATEFILE"), {shown}),
                                  QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    std::unique_ptr<TEchoArea> source = OpenWorkerArea(*area);
    if (!source) {
        std::fclose(out);
        framework::ShowMessageBox(Window(), Ansi("Не удалось открыть базу области ") + area->Tag() + ".",
                                  QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    const TComposeEnv env = ComposeEnvOf(GlobalSettings(), GlobalMessageStrings());
    TFileExportResult result;
    CWaitDialog wait(Window());
    wait.Text()->setText(QStringLiteral("Экспорт в файл %1").arg(framework::FromAnsi(shown)));
    wait.adjustSize();
    wait.Run([&](CWaitDialog& d) {
        d.SetRange(0, 100);
        d.SetPos(0);
        result = ::ExportToFile(out, *source, numbers, env, [&](int p) { d.SetPos(p); }, [&] { return d.Cancelled(); });
        d.Finish();
    });
    errno = 0;
    if (std::fclose(out) != 0 && result.status != TFileExportResult::Status::WriteFailed) {
        result.status = TFileExportResult::Status::WriteFailed;
        result.error = errno ? errno : EIO;
    }
    if (result.status == TFileExportResult::Status::WriteFailed) {
        framework::ShowMessageBox(Window(),
                                  shown + Ansi(": ошибка записи (" + std::string(std::strerror(result.error)) +
                                               ").\nЭкспорт остановлен; в файле записано сообщений: " +
                                               std::to_string(result.written) + " из " +
                                               std::to_string(numbers.size()) + "."),
                                  QMessageBox::Ok, QMessageBox::Critical);
    }
}

void CSearchExportCommands::ExportToDatabase()
{
    TEchoArea* area = m_splitter.MsgList()->Area();
    const std::vector<uint32_t> numbers = Numbers(m_splitter.MsgList()->SelectedRows());
    if (!area || numbers.empty())
        return;
    const std::string connection = m_chooseConnection(Window());
    if (connection.empty())
        return;
    auto db = std::make_unique<dbexport::TOdbcConnection>();
    if (!db->Connect(connection)) {
        framework::ShowMessageBox(Window(), Ansi(db->LastError()), QMessageBox::Ok, QMessageBox::Critical);
        return;
    }
    std::unique_ptr<TEchoArea> source = OpenWorkerArea(*area);
    if (!source) {
        framework::ShowMessageBox(Window(), Ansi("Не удалось открыть базу области ") + area->Tag() + ".",
                                  QMessageBox::Ok, QMessageBox::Warning);
        return;
    }
    const std::string table = dbexport::ExportTableName(area->Tag());
    QWidget* main = Window();
    dbexport::TDbExportResult result;
    CWaitDialog wait(main);
    // Set before the window shows, so that it is sized for the text.
    wait.Text()->setText(QStringLiteral("Экспорт в таблицу %1.\nЕсли прервать, строки, записанные\nдо этого, останутся в таблице.")
                             .arg(QString::fromStdString(table)));
    wait.adjustSize();
    wait.Run([&](CWaitDialog& d) {
        dbexport::TDbExportHooks hooks;
        hooks.addToExisting = [&](const std::string& t, const std::string& error) {
            bool yes = false;
            d.CallAndWait([&] {
                yes = framework::ShowMessageBox(
                          main, FormatText(GlobalMessageStrings().Text("SQLCONFIRM"), {t, Ansi(error)}),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Question) == QMessageBox::Yes;
            });
            return yes;
        };
        hooks.progress = [&](int p) { d.SetPos(p); };
        hooks.stopRequested = [&] { return d.Cancelled(); };
        d.SetRange(0, 100);
        d.SetPos(0);
        result = dbexport::ExportToTable(*db, *source, numbers, table, hooks);
        db->Disconnect();
        d.Finish();
    });
    if (result.status == dbexport::TDbExportResult::Status::Failed) {
        framework::ShowMessageBox(main,
                                  Ansi("Не удалось записать сообщения в таблицу " + table + ":\n" + result.error +
                                       "\n\nСтроки этого экспорта в таблицу не попали."),
                                  QMessageBox::Ok, QMessageBox::Critical);
    }
}
