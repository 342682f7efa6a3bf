// The search window and the two exports over the small point setup: searching headers and
// bodies, results as they come and in message order however the area is cut into ranges, stopping, the options kept, opening a found message in the main
// window, one window at a time; the text export with its failures (a file that cannot be made,
// a full disk) and the database export into SQLite with the question about an existing table.

#include <QApplication>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <memory>
#include <sqlite3.h>

#include "AppFixture.h"
#include "EditorTestSupport.h"
#include "MainWindowStart.h"
#include "TempDir.h"
#include "app/ChildSplitter.h"
#include "app/ChildWnd.h"
#include "app/CommandIds.h"
#include "app/DbConnectDialog.h"
#include "app/EchoList.h"
#include "app/FirstStart.h"
#include "app/MainFrame.h"
#include "app/MsgList.h"
#include "app/ProgramSettings.h"
#include "app/SearchBar.h"
#include "app/SearchExportCommands.h"
#include "app/SearchFrame.h"
#include "config/AreaDescriptions.h"
#include "config/Settings.h"
#include "config/TosserConfig.h"
#include "model/EchoArea.h"
#include "msgbase/Control.h"
#include "textedit/TextBuffer.h"

class SearchExportTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void searchFindsHeadersAndBodiesIgnoringCase();
    void foundMessageOpensInTheMainWindow();
    void oneSearchWindowWhicheverAreaIsCurrent();
    void rangesGiveTheRowsOfOneRangeInMessageOrder_data();
    void rangesGiveTheRowsOfOneRangeInMessageOrder();
    void stopKeepsTheRowsFoundSoFar_data();
    void stopKeepsTheRowsFoundSoFar();
    void emptyAreaFindsNothing();
    void optionsAreKeptForTheNextWindow();
    void exportToFileWritesTheSelectedMessages();
    void exportToFileReportsFailures();
    void exportToDatabaseAsksAboutAnExistingTable();
    void exportToDatabaseShowsTheDriversError();
    void connectDialogOffersSqliteInTheProgramDirectory();

private:
    CChildSplitter* Splitter() const { return m_frame->ChildWnd()->Splitter(); }
    CSearchExportCommands* Commands() const { return Splitter()->SearchExport(); }
    void OpenArea(const char* tag) { Splitter()->EchoList()->SelectOnly(edittest::AreaRow(tag)); }
    void SelectAll() { Splitter()->MsgList()->selectAll(); }
    // Opens the search window and runs a search with these options to its end.
    // `ranges` as for CSearchSplitter::SetRangeCount.
    CSearchFrame* Search(const QString& text, bool inBody, bool caseSense = false, bool regexp = false,
                         unsigned ranges = 0);
    static std::vector<uint32_t> Found(CSearchFrame* w);
    int SqliteCount(const std::string& db, const char* table);

    std::unique_ptr<TAppFixture> m_fixture;
    QPointer<CMainFrame> m_frame;
};

void SearchExportTest::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

void SearchExportTest::init()
{
    m_fixture = std::make_unique<TAppFixture>();
    InstallShippedFiles(m_fixture->Dir());
    m_frame = ShowMainWindow(m_fixture->Dir());
    QVERIFY(QTest::qWaitForWindowExposed(m_frame));
    OpenArea("SU.GENERAL");
}

void SearchExportTest::cleanup()
{
    if (m_frame)
        m_frame->close();
    QTRY_VERIFY(m_frame.isNull());
    FreeAreas(GlobalSettings(), GlobalDescriptionFill());
    m_fixture.reset();
}

CSearchFrame* SearchExportTest::Search(const QString& text, bool inBody, bool caseSense, bool regexp,
                                       unsigned ranges)
{
    if (!m_frame->SendCommand(cmd::kSearch))
        return nullptr;
    CSearchFrame* w = Commands()->SearchWindow();
    if (!w)
        return nullptr;
    CSearchBar* bar = w->Splitter()->Bar();
    bar->TextEdit()->setText(text);
    bar->findChild<QCheckBox*>(QStringLiteral("id1031"))->setChecked(inBody);
    bar->findChild<QCheckBox*>(QStringLiteral("id1033"))->setChecked(caseSense);
    bar->findChild<QCheckBox*>(QStringLiteral("id1026"))->setChecked(regexp);
    w->Splitter()->SetRangeCount(ranges);
    QSignalSpy done(w->Splitter(), &CSearchSplitter::searchFinished);
    bar->Button()->click();
    if (!done.wait(10000))
        return nullptr;
    return w;
}

std::vector<uint32_t> SearchExportTest::Found(CSearchFrame* w)
{
    std::vector<uint32_t> out;
    CMsgList* list = w->Splitter()->Results();
    for (int r = 0; r < list->RowCount(); ++r)
        out.push_back(list->Model().NumberOf(r));
    return out;
}

int SearchExportTest::SqliteCount(const std::string& db, const char* table)
{
    sqlite3* h = nullptr;
    int count = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        const std::string sql = std::string("SELECT count(*) FROM \"") + table + "\"";
        if (sqlite3_prepare_v2(h, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            count = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return count;
}

void SearchExportTest::searchFindsHeadersAndBodiesIgnoringCase()
{
    CSearchFrame* w = Search(QStringLiteral("HELLO"), false);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("Поиск"));
    QCOMPARE(Found(w), (std::vector<uint32_t>{1, 2}));
    QCOMPARE(w->StatusPane()->text(), QStringLiteral("Найдено 2 сообщений"));
    QCOMPARE(w->Splitter()->Tabs()->currentIndex(), 1);
    QCOMPARE(w->Splitter()->Bar()->Button()->text(), QStringLiteral("Поиск"));

    // Cyrillic in capitals finds the body's small letters; without the body nothing.
    QVERIFY(Search(QStringLiteral("ПРИВЕТ"), true));
    QCOMPARE(Found(w), (std::vector<uint32_t>{4}));
    QVERIFY(Search(QStringLiteral("ПРИВЕТ"), false));
    QCOMPARE(Found(w), std::vector<uint32_t>{});
    QCOMPARE(w->Splitter()->Tabs()->currentIndex(), 0);
    QVERIFY(Search(QStringLiteral("ПРИВЕТ"), true, true));
    QCOMPARE(Found(w), std::vector<uint32_t>{});
    // A pattern, against the bodies only.
    QVERIFY(Search(QStringLiteral("^Line o"), true, false, true));
    QCOMPARE(Found(w), (std::vector<uint32_t>{4}));

    // Selecting a result shows its text below, without kludges and hidden lines.
    w->Splitter()->Results()->SelectOnly(0);
    const CTextBuffer& preview = w->Splitter()->PreviewBuffer();
    QTRY_VERIFY(preview.GetLineCount() >= 3);
    QCOMPARE(QByteArray(preview.LineText(0), preview.GetLineLength(0)), QByteArray("Line one"));
    std::string all;
    preview.GetText(0, 0, preview.GetLineCount() - 1, preview.GetLineLength(preview.GetLineCount() - 1), all, "\n");
    QVERIFY(all.find("SEEN-BY") == std::string::npos);
    w->Splitter()->Results()->clearSelection();
    QTRY_COMPARE(preview.GetLineLength(0), 0);
}

void SearchExportTest::foundMessageOpensInTheMainWindow()
{
    CSearchFrame* w = Search(QStringLiteral("confirm"), false);
    QVERIFY(w);
    QCOMPARE(Found(w), std::vector<uint32_t>{3});
    OpenArea("NETMAIL");
    w->Splitter()->Results()->SelectOnly(0);
    emit w->Splitter()->Results()->msgListDblClick(0);
    QCOMPARE(Splitter()->MsgList()->Area(), edittest::AreaByTag("SU.GENERAL"));
    QCOMPARE(Splitter()->MsgList()->FirstSelectedRow(), 2);
}

void SearchExportTest::oneSearchWindowWhicheverAreaIsCurrent()
{
    QVERIFY(m_frame->SendCommand(cmd::kSearch));
    QPointer<CSearchFrame> first = Commands()->SearchWindow();
    QVERIFY(first);
    OpenArea("NETMAIL");
    QVERIFY(m_frame->SendCommand(cmd::kSearch));
    QCOMPARE(Commands()->SearchWindow(), first.data());
    QCOMPARE(first->Splitter()->Area(), edittest::AreaByTag("SU.GENERAL"));
    QCOMPARE(m_frame->findChildren<CSearchFrame*>().size(), 1);
    first->close();
    QTRY_VERIFY(first.isNull());
    QVERIFY(!Commands()->SearchWindow());
    QVERIFY(m_frame->SendCommand(cmd::kSearch));
    QCOMPARE(Commands()->SearchWindow()->Splitter()->Area(), edittest::AreaByTag("NETMAIL"));
}

void SearchExportTest::rangesGiveTheRowsOfOneRangeInMessageOrder_data()
{
    QTest::addColumn<unsigned>("ranges");
    QTest::newRow("one range") << 1u;
    QTest::newRow("two ranges") << 2u;
    QTest::newRow("three ranges") << 3u;
    QTest::newRow("eight ranges") << 8u;
    QTest::newRow("a range for each message") << 1000u;
}

void SearchExportTest::rangesGiveTheRowsOfOneRangeInMessageOrder()
{
    QFETCH(unsigned, ranges);
    // Found by the body (every third), by the subject (every fifth) or by both, spread so that
    // every range finds some rows and some find none.
    TEchoArea* area = edittest::AreaByTag("SU.GENERAL");
    const uint32_t before = area->MessageCount();
    std::vector<uint32_t> inBody;
    std::vector<uint32_t> inSubject;
    for (uint32_t i = 1; i <= 37; ++i) {
        auto msg = area->NewMessage("Bob", area->Address(), {area->Address()});
        CopyField(msg->header.subject, sizeof msg->header.subject, i % 5 == 0 ? "a Needle" : "plain");
        msg->body = i % 3 == 0 ? "line\ra NEEDLE here\r" : "line\rnothing\r";
        QVERIFY(msg->Save(area, true, GlobalSettings().kludgeDefaults));
        if (i % 3 == 0 || i % 5 == 0)
            inBody.push_back(before + i);
        if (i % 5 == 0)
            inSubject.push_back(before + i);
    }
    const struct {
        bool body;
        const std::vector<uint32_t>& expected;
    } searches[] = {{true, inBody}, {false, inSubject}};
    for (const auto& search : searches) {
        QVERIFY(m_frame->SendCommand(cmd::kSearch));
        CSearchFrame* w = Commands()->SearchWindow();
        QVERIFY(w);
        // Every row as it arrives: never one before a smaller number.
        std::vector<uint32_t> arrived;
        CMsgListModel& model = w->Splitter()->Results()->Model();
        const QMetaObject::Connection watch =
            connect(&model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex&, int first, int last) {
                for (int r = first; r <= last; ++r)
                    arrived.push_back(model.NumberOf(r));
            });
        QVERIFY(Search(QStringLiteral("needle"), search.body, false, false, ranges));
        disconnect(watch);
        QCOMPARE(arrived, search.expected);
        QCOMPARE(Found(w), search.expected);
        QCOMPARE(w->StatusPane()->text(), QStringLiteral("Найдено %1 сообщений").arg(search.expected.size()));
    }
}

void SearchExportTest::stopKeepsTheRowsFoundSoFar_data()
{
    QTest::addColumn<unsigned>("ranges");
    QTest::newRow("one range") << 1u;
    QTest::newRow("four ranges") << 4u;
}

void SearchExportTest::stopKeepsTheRowsFoundSoFar()
{
    QFETCH(unsigned, ranges);
    // Enough messages that the search is still running when "Стоп" comes.
    TEchoArea* area = edittest::AreaByTag("SU.GENERAL");
    for (int i = 0; i < 3000; ++i) {
        auto msg = area->NewMessage("Bob", area->Address(), {area->Address()});
        CopyField(msg->header.subject, sizeof msg->header.subject, "needle");
        msg->body = "x\r";
        QVERIFY(msg->Save(area, true, GlobalSettings().kludgeDefaults));
    }
    QVERIFY(m_frame->SendCommand(cmd::kSearch));
    CSearchFrame* w = Commands()->SearchWindow();
    CSearchBar* bar = w->Splitter()->Bar();
    bar->TextEdit()->setText(QStringLiteral("needle"));
    bar->findChild<QCheckBox*>(QStringLiteral("id1031"))->setChecked(true);
    w->Splitter()->SetRangeCount(ranges);
    QSignalSpy done(w->Splitter(), &CSearchSplitter::searchFinished);
    bar->Button()->click();
    QCOMPARE(bar->Button()->text(), QStringLiteral("Стоп"));
    bar->Button()->click();
    QVERIFY(done.wait(10000));
    const int found = done.front().front().toInt();
    QVERIFY(found < 3000);
    QCOMPARE(w->Splitter()->Results()->RowCount(), found);
    // Every worker stopped where it was; what they found is shown in message order.
    const std::vector<uint32_t> rows = Found(w);
    QVERIFY(std::is_sorted(rows.begin(), rows.end()));
    QVERIFY(std::adjacent_find(rows.begin(), rows.end()) == rows.end());
    QCOMPARE(w->StatusPane()->text(), QStringLiteral("Найдено %1 сообщений").arg(found));
    QCOMPARE(bar->Button()->text(), QStringLiteral("Поиск"));
}

void SearchExportTest::emptyAreaFindsNothing()
{
    OpenArea("RU.EMPTY");
    CSearchFrame* w = Search(QStringLiteral("x"), true);
    QVERIFY(w);
    QCOMPARE(w->StatusPane()->text(), QStringLiteral("Найдено 0 сообщений"));
    QCOMPARE(w->Splitter()->Tabs()->currentIndex(), 0);
}

void SearchExportTest::optionsAreKeptForTheNextWindow()
{
    CSearchFrame* w = Search(QStringLiteral("Тема"), true, true);
    QVERIFY(w);
    w->close();
    QTRY_VERIFY(!Commands()->SearchWindow());
    const TMsgSearchOpts& kept = GlobalSettings().msgSearch;
    QVERIFY(kept.inBody && kept.caseSense && !kept.useRegexp);
    QCOMPARE(kept.text, std::string("\xD2\xE5\xEC\xE0"));  // CP1251, as the settings file keeps it
    QVERIFY(m_frame->SendCommand(cmd::kSearch));
    CSearchBar* bar = Commands()->SearchWindow()->Splitter()->Bar();
    QCOMPARE(bar->TextEdit()->text(), QStringLiteral("Тема"));
    QVERIFY(bar->findChild<QCheckBox*>(QStringLiteral("id1033"))->isChecked());
    // Closing the program with the window open keeps what it shows for the next run.
    bar->TextEdit()->setText(QStringLiteral("другое"));
    m_frame->close();
    QTRY_VERIFY(m_frame.isNull());
    const std::string ini = testsupport::ReadFileBytes(m_fixture->Ini());
    QVERIFY2(ini.find("Text=\xE4\xF0\xF3\xE3\xEE\xE5") != std::string::npos, ini.c_str());
}

void SearchExportTest::exportToFileWritesTheSelectedMessages()
{
    testsupport::TempDir out;
    const QString path = QString::fromStdString(out.File("export.txt"));
    Commands()->SetFileChooser([&](QWidget*) { return path; });
    Splitter()->MsgList()->SelectOnly(2);
    QItemSelectionModel* sel = Splitter()->MsgList()->selectionModel();
    sel->select(Splitter()->MsgList()->model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QVERIFY(m_frame->SendCommand(cmd::kExportFile));
    const std::string text = testsupport::ReadFileBytes(out.File("export.txt"));
    QVERIFY(text.find("Please confirm") != std::string::npos);
    QVERIFY(text.find("Code pages") != std::string::npos);
    QVERIFY(text.find("Hello") == std::string::npos);
    QVERIFY(text.find("\xCF\xF0\xE8\xE2\xE5\xF2 cp866\r\n") != std::string::npos);  // "Привет" in CP1251
    // Without a selection both exports are off.
    Splitter()->MsgList()->clearSelection();
    QVERIFY(!m_frame->CommandState(cmd::kExportFile).enabled);
    QVERIFY(!m_frame->CommandState(cmd::kExportDb).enabled);
}

void SearchExportTest::exportToFileReportsFailures()
{
    SelectAll();
    edittest::CBoxAnswerer boxes({QMessageBox::Ok});
    Commands()->SetFileChooser([](QWidget*) { return QStringLiteral("/no/such/dir/x.txt"); });
    m_frame->SendCommand(cmd::kExportFile);
    Commands()->SetFileChooser([](QWidget*) { return QStringLiteral("/dev/full"); });
    m_frame->SendCommand(cmd::kExportFile);
    QTRY_COMPARE(boxes.Texts().size(), 2);
    QCOMPARE(boxes.Texts()[0], QStringLiteral("Не удалось создать файл /no/such/dir/x.txt."));
    QVERIFY2(boxes.Texts()[1].startsWith(QStringLiteral("/dev/full: ошибка записи")), qPrintable(boxes.Texts()[1]));
    QVERIFY(boxes.Texts()[1].contains(QStringLiteral("записано сообщений: 0 из 4")));
}

void SearchExportTest::exportToDatabaseAsksAboutAnExistingTable()
{
    testsupport::TempDir out;
    const std::string db = out.File("x.db");
    Commands()->SetConnectionChooser([&](QWidget*) { return "DRIVER=SQLite3;DATABASE=" + db; });
    SelectAll();
    QVERIFY(m_frame->SendCommand(cmd::kExportDb));
    QCOMPARE(SqliteCount(db, "SU_GENERAL"), 4);
    {
        edittest::CBoxAnswerer boxes({QMessageBox::No});
        QVERIFY(m_frame->SendCommand(cmd::kExportDb));
        QCOMPARE(boxes.Texts().size(), 1);
        QVERIFY2(boxes.Texts()[0].startsWith(QStringLiteral("Не удалось создать таблицу SU_GENERAL:")),
                 qPrintable(boxes.Texts()[0]));
        QVERIFY(!QApplication::activeModalWidget());
    }
    QCOMPARE(SqliteCount(db, "SU_GENERAL"), 4);
    {
        edittest::CBoxAnswerer boxes({QMessageBox::Yes});
        QVERIFY(m_frame->SendCommand(cmd::kExportDb));
        QCOMPARE(boxes.Texts().size(), 1);
    }
    QCOMPARE(SqliteCount(db, "SU_GENERAL"), 8);
    // Cancelling the choice of database does nothing at all.
    Commands()->SetConnectionChooser([](QWidget*) { return std::string(); });
    edittest::CBoxAnswerer none({QMessageBox::Ok});
    QVERIFY(m_frame->SendCommand(cmd::kExportDb));
    QTest::qWait(50);
    QVERIFY(none.Texts().isEmpty());
}

void SearchExportTest::exportToDatabaseShowsTheDriversError()
{
    Commands()->SetConnectionChooser([](QWidget*) { return std::string("DRIVER=No Such Driver;PWD=secret"); });
    SelectAll();
    edittest::CBoxAnswerer boxes({QMessageBox::Ok});
    m_frame->SendCommand(cmd::kExportDb);
    QTRY_COMPARE(boxes.Texts().size(), 1);
    QVERIFY2(boxes.Texts()[0].contains(QStringLiteral("No Such Driver")), qPrintable(boxes.Texts()[0]));
    QVERIFY(!boxes.Texts()[0].contains(QStringLiteral("secret")));
}

void SearchExportTest::connectDialogOffersSqliteInTheProgramDirectory()
{
    {
        CDbConnectDialog dialog(m_frame);
        QCOMPARE(dialog.ConnectionString(), "DRIVER=SQLite3;DATABASE=" + GlobalSettings().programDir + "/lorvanta.db");
    }
    // A data source of the user's odbc.ini is listed, and choosing it gives its connection string.
    testsupport::TempDir home;
    testsupport::WriteFileBytes(home.File("odbc.ini"), "[Fido Archive]\nDriver=SQLite3\nDatabase=" + home.File("a.db") + "\n");
    const QByteArray saved = qgetenv("ODBCINI");
    qputenv("ODBCINI", QByteArray::fromStdString(home.File("odbc.ini")));
    CDbConnectDialog dialog(m_frame);
    qputenv("ODBCINI", saved);
    QListWidget* sources = dialog.Sources();
    int row = -1;
    for (int i = 0; i < sources->count(); ++i)
        if (sources->item(i)->text().startsWith(QStringLiteral("Fido Archive")))
            row = i;
    QVERIFY(row >= 0);
    sources->setCurrentRow(row);
    QCOMPARE(dialog.ConnectionString(), std::string("DSN=Fido Archive;"));
}

QTEST_MAIN(SearchExportTest)
#include "SearchExportTest.moc"
