// The nodelist dialog over the real world nodelist of May 2014: compiling through the wait
// dialog, searching by name in its four modes and by address, the short text once the raw list
// changed, editing the list of sources and the question when it is left uncompiled.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "AppFixture.h"
#include "app/NLDialog.h"
#include "app/FirstStart.h"
#include "app/ProgramSettings.h"
#include "config/AreaDescriptions.h"
#include "config/Settings.h"
#include "nodelist/IndexLoader.h"
#include "support/TempDir.h"

class NLDialogTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void compilesAndFindsByNameAndAddress();
    void changedRawListGivesTheShortText();
    void editingTheListAsksBeforeClosing();
    void aListThatCannotBeReadIsDropped();
    void copyButtonsFollowTheOpener();
    void saysItIsLoadingUntilTheStartUpLoadEnds();

private:
    QString Find(CNLDialog& dialog, const QString& text, bool byAddress, bool caseSensitive, bool prefix);
    template <class T>
    static T* Child(QWidget& w, const char* id)
    {
        return w.findChild<T*>(QLatin1String(id));
    }
    // Answers the next message box with `button` and records its text.
    void AnswerNextBox(QMessageBox::StandardButton button, QString* text);

    std::unique_ptr<TAppFixture> m_fixture;
    std::unique_ptr<nodelist::TNodelistLoader> m_loader;
    std::string m_lists;
};

void NLDialogTest::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

void NLDialogTest::init()
{
    m_fixture = std::make_unique<TAppFixture>();
    InstallShippedFiles(m_fixture->Dir());
    LoadProgramSettings(m_fixture->Dir());
    GlobalDescriptionFill().Wait();
    namespace fs = std::filesystem;
    m_lists = m_fixture->Dir() + "/nodelist/";
    fs::create_directories(m_lists);
    fs::copy_file(std::string(LV_SHARED_DATA) + "/nodelists/world-2014-05-02/NODELIST.122", m_lists + "NODELIST.122");
    fs::copy_file(std::string(LV_SHARED_DATA) + "/pointlists/R48PNT", m_lists + "R48PNT");
    nodelist::TNodelistIndex index;
    index.ndlPath = m_fixture->Dir() + "/lorvanta.ndl";
    index.nodelistPath = m_lists;
    m_loader = std::make_unique<nodelist::TNodelistLoader>();
    QVERIFY(m_loader->Start(std::move(index), {"NODELIST.*"}));
    m_loader->Wait();
}

void NLDialogTest::cleanup()
{
    m_loader.reset();
    FreeAreas(GlobalSettings(), GlobalDescriptionFill());
    m_fixture.reset();
}

void NLDialogTest::AnswerNextBox(QMessageBox::StandardButton button, QString* text)
{
    // The wait dialog of a compile comes first; the box is wanted.
    auto* timer = new QTimer(this);
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, [timer, button, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        timer->stop();
        timer->deleteLater();
        if (text)
            *text = box->text();
        box->button(button)->click();
    });
    timer->start();
}

QString NLDialogTest::Find(CNLDialog& dialog, const QString& text, bool byAddress, bool caseSensitive, bool prefix)
{
    Child<QLineEdit>(dialog, "id1025")->setText(text);
    Child<QRadioButton>(dialog, byAddress ? "id1209" : "id1041")->setChecked(true);
    if (!byAddress) {
        Child<QCheckBox>(dialog, "id1033")->setChecked(caseSensitive);
        Child<QCheckBox>(dialog, "id1208")->setChecked(prefix);
    }
    Child<QPushButton>(dialog, "id1030")->click();
    return Child<QPlainTextEdit>(dialog, "id1050")->toPlainText();
}

void NLDialogTest::compilesAndFindsByNameAndAddress()
{
    CNLDialog dialog(*m_loader, false, false, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QListWidget* list = Child<QListWidget>(dialog, "id1195");
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("NODELIST.*"));
    QVERIFY(Child<QPushButton>(dialog, "id1130")->isEnabled());
    QCOMPARE(Find(dialog, QStringLiteral("Dmitry_Prokofiev"), false, false, false), QStringLiteral("Узел не найден."));

    Child<QPushButton>(dialog, "id1076")->click();  // runs the compile through the wait dialog
    QVERIFY(dialog.Compiled());
    QVERIFY(std::filesystem::exists(m_fixture->Dir() + "/lorvanta.ndl"));
    QVERIFY(m_loader->TryIndex()->records.size() > 2000);

    struct Row {
        const char* text;
        bool caseSensitive, prefix, found;
    };
    const Row rows[] = {
        {"Dmitry_Prokofiev", false, false, true},  {"dmitry_prokofiev", false, false, true},
        {"dmitry_prokofiev", true, false, false},  {"Dmitry_Prok", false, false, false},
        {"Dmitry_Prok", false, true, true},        {"dmitry_prok", true, true, false},
    };
    for (const Row& row : rows) {
        const QString result = Find(dialog, QLatin1String(row.text), false, row.caseSensitive, row.prefix);
        QCOMPARE(result.contains(QStringLiteral("Center_Point_BBS")), row.found);
        if (row.found) {
            QVERIFY2(result.contains(QStringLiteral("Адрес: 2:5030/117.0")), qPrintable(result));
            QVERIFY(result.contains(QStringLiteral("St.Petersburg")));
            QVERIFY(result.contains(QStringLiteral("7-812-553-0279")));
        } else {
            QCOMPARE(result, QStringLiteral("Узел не найден."));
        }
    }
    QCOMPARE(QString::fromLatin1(dialog.FoundRecord().Name().data(), int(dialog.FoundRecord().Name().size())),
             QStringLiteral("Dmitry_Prokofiev"));
    // By address the case and prefix boxes are off; the node is found, not its host.
    QVERIFY(Find(dialog, QStringLiteral("2:5030/117"), true, false, false).contains(QStringLiteral("Dmitry_Prokofiev")));
    QVERIFY(!Child<QCheckBox>(dialog, "id1033")->isEnabled());
    QVERIFY(!Child<QCheckBox>(dialog, "id1208")->isEnabled());
    QVERIFY(Find(dialog, QStringLiteral("2:5030/0"), true, false, false).contains(QStringLiteral("Serge_Koghin")));
    QCOMPARE(Find(dialog, QStringLiteral("2:5030/117.7"), true, false, false), QStringLiteral("Узел не найден."));
    QCOMPARE(Find(dialog, QStringLiteral("garbage"), true, false, false), QStringLiteral("Узел не найден."));

    Find(dialog, QStringLiteral("Dmitry_Prokofiev"), false, false, false);
    const QString folder = QStringLiteral(LV_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(dialog.grab().save(folder + QStringLiteral("/nodelist-dialog.png")));
}

void NLDialogTest::changedRawListGivesTheShortText()
{
    CNLDialog dialog(*m_loader, false, false, nullptr);
    QVERIFY(dialog.Compile());
    QVERIFY(Find(dialog, QStringLiteral("Dmitry_Prokofiev"), false, false, false).contains(QStringLiteral("Center_Point_BBS")));
    // One byte of the raw list changes after compiling: only what the index holds is shown.
    {
        std::string bytes = testsupport::ReadFileBytes(m_lists + "NODELIST.122");
        bytes[10] = bytes[10] == 'x' ? 'y' : 'x';
        testsupport::WriteFileBytes(m_lists + "NODELIST.122", bytes);
    }
    const QString result = Find(dialog, QStringLiteral("Dmitry_Prokofiev"), false, false, false);
    QVERIFY2(result.startsWith(QStringLiteral("Сисоп: Dmitry_Prokofiev\nАдрес: 2:5030/117.0")), qPrintable(result));
    QVERIFY(!result.contains(QStringLiteral("Center_Point_BBS")));
}

void NLDialogTest::editingTheListAsksBeforeClosing()
{
    CNLDialog dialog(*m_loader, false, false, nullptr);
    dialog.show();
    Child<QLineEdit>(dialog, "id1196")->setText(QStringLiteral("R48PNT"));
    Child<QLineEdit>(dialog, "id1206")->setText(QStringLiteral("2:4800/42"));
    Child<QPushButton>(dialog, "id1197")->click();
    QListWidget* list = Child<QListWidget>(dialog, "id1195");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentRow(), 1);
    QVERIFY(!dialog.Compiled());
    QCOMPARE(dialog.WorkingSources().back().mainAddr, (TFidoAddr{2, 4800, 42, 0}));
    // Selecting the first entry shows its name and main address.
    list->setCurrentRow(0);
    QCOMPARE(Child<QLineEdit>(dialog, "id1206")->text(), QStringLiteral("0:0/0.0"));
    QCOMPARE(Child<QLineEdit>(dialog, "id1196")->text(), QStringLiteral("NODELIST.*"));

    QString asked;
    AnswerNextBox(QMessageBox::Cancel, &asked);
    dialog.accept();
    QCOMPARE(asked, QStringLiteral("Список нодлистов изменён, но не откомпилирован.\nОткомпилировать нодлисты сейчас?"));
    QVERIFY(dialog.isVisible());
    AnswerNextBox(QMessageBox::No, nullptr);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // No: the program's list stays as it was.
    QCOMPARE(m_loader->TryIndex()->sources.size(), size_t(1));

    // Deleting the last entry moves the selection to the new last one; the button goes with the
    // last source.
    CNLDialog again(*m_loader, false, false, nullptr);
    QListWidget* list2 = Child<QListWidget>(again, "id1195");
    Child<QPushButton>(again, "id1130")->click();
    QCOMPARE(list2->count(), 0);
    QVERIFY(!Child<QPushButton>(again, "id1130")->isEnabled());
    QVERIFY(!again.Compiled());
}

void NLDialogTest::aListThatCannotBeReadIsDropped()
{
    CNLDialog dialog(*m_loader, false, false, nullptr);
    dialog.show();
    Child<QLineEdit>(dialog, "id1196")->setText(QStringLiteral("MISSING.LST"));
    Child<QPushButton>(dialog, "id1197")->click();
    QString error;
    AnswerNextBox(QMessageBox::Ok, &error);
    QVERIFY(dialog.Compile());
    QVERIFY2(error.contains(QStringLiteral("MISSING.LST")), qPrintable(error));
    QListWidget* list = Child<QListWidget>(dialog, "id1195");
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("NODELIST.*"));
    QVERIFY(dialog.Compiled());
}

void NLDialogTest::copyButtonsFollowTheOpener()
{
    struct Row {
        bool from, to;
    };
    for (Row row : {Row{false, false}, Row{true, true}, Row{true, false}}) {
        CNLDialog dialog(*m_loader, row.from, row.to, nullptr);
        QCOMPARE(Child<QPushButton>(dialog, "id1047")->isEnabled(), row.from);
        QCOMPARE(Child<QPushButton>(dialog, "id1048")->isEnabled(), row.to);
    }
    CNLDialog dialog(*m_loader, true, true, nullptr);
    dialog.show();
    Child<QPushButton>(dialog, "id1048")->click();
    QCOMPARE(dialog.result(), int(CNLDialog::kCopyToTo));
    QCOMPARE(CNLDialog::AddressText({2, 5030, 117, 0}), QStringLiteral("2:5030/117.0"));
}

void NLDialogTest::saysItIsLoadingUntilTheStartUpLoadEnds()
{
    // An index file that is a pipe holds the start-up load until something is written into it.
    testsupport::TempDir dir;
    const std::string pipe = dir.File("lorvanta.ndl");
    QCOMPARE(mkfifo(pipe.c_str(), 0600), 0);
    nodelist::TNodelistIndex index;
    index.ndlPath = pipe;
    index.nodelistPath = m_lists;
    nodelist::TNodelistLoader slow;
    QVERIFY(slow.Start(std::move(index), {"NODELIST.*"}));
    CNLDialog dialog(slow, false, false, nullptr);
    dialog.show();
    if (slow.CurrentState() == nodelist::TNodelistLoader::State::Ready)
        QSKIP("the index file was refused at once; nothing to wait for");
    QCOMPARE(Child<QPlainTextEdit>(dialog, "id1050")->toPlainText(), QStringLiteral("Нодлисты загружаются, подождите..."));
    for (const char* id : {"id1030", "id1197", "id1130", "id1076", "id1"})
        QVERIFY2(!Child<QPushButton>(dialog, id)->isEnabled(), id);
    QCOMPARE(Child<QListWidget>(dialog, "id1195")->count(), 0);
    {
        const int fd = open(pipe.c_str(), O_WRONLY);
        QVERIFY(fd >= 0);
        (void)!write(fd, "not an index", 12);
        close(fd);
    }
    QTRY_VERIFY(Child<QPushButton>(dialog, "id1030")->isEnabled());
    QVERIFY(Child<QPlainTextEdit>(dialog, "id1050")->toPlainText().isEmpty());
    QVERIFY(Child<QPushButton>(dialog, "id1076")->isEnabled());
    QCOMPARE(Find(dialog, QStringLiteral("Ivan"), false, false, true), QStringLiteral("Узел не найден."));
}

QTEST_MAIN(NLDialogTest)
#include "NLDialogTest.moc"
