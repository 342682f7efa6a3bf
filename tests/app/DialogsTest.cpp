// The small dialogs: the reply chain over a real base, go to, the input line, the wait dialog
// with its worker thread, the About box and its link control.

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <atomic>
#include <memory>

#include "AppFixture.h"
#include "ModalWindows.h"
#include "app/AboutDlg.h"
#include "app/ChainDialog.h"
#include "app/GotoDialog.h"
#include "app/InputDialog.h"
#include "app/FirstStart.h"
#include "app/ProgramSettings.h"
#include "app/UrlStatic.h"
#include "app/WaitDialog.h"
#include "compose/Version.h"
#include "config/AreaDescriptions.h"
#include "config/Settings.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "platform/SystemInfo.h"

// Receives the links the About box opens, instead of the desktop.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.push_back(url); }
};

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void chainShowsTheTreeFromTheRootAndPicksARow();
    void chainWithoutARootSaysSo();
    void gotoRangeAndResult();
    void inputNeedsAValue();
    void waitDialogStaysResponsiveAndStopsTheWorker();
    void waitDialogClosedByItsWorker();
    void aboutBoxFactsAndLinks();

private:
    void LoadFixture();
    TEchoArea* General() const;
    std::unique_ptr<TAppFixture> m_fixture;
};

using apptest::OnNextModal;

void DialogsTest::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

void DialogsTest::cleanup()
{
    FreeAreas(GlobalSettings(), GlobalDescriptionFill());
    m_fixture.reset();
}

void DialogsTest::LoadFixture()
{
    m_fixture = std::make_unique<TAppFixture>();
    InstallShippedFiles(m_fixture->Dir());
    LoadProgramSettings(m_fixture->Dir());
    GlobalDescriptionFill().Wait();
}

TEchoArea* DialogsTest::General() const
{
    for (auto& a : GlobalSettings().areas)
        if (a->Tag() == "SU.GENERAL")
            return a.get();
    return nullptr;
}

void DialogsTest::chainShowsTheTreeFromTheRootAndPicksARow()
{
    LoadFixture();
    TEchoArea* area = General();
    QVERIFY(area);
    // Alice's message 1 is answered by 2; 1 is read, 2 is not.
    MbHeader h = area->ReadHeader(1);
    area->SetReadMark(h, true);
    QVERIFY(area->WriteHeader(1, h));
    CChainDialog dialog(area, area->OpenMessage(2), nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTreeWidget* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("id1149"));
    QVERIFY(tree);
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("1 Alice"));
    QVERIFY(!root->font(0).bold());
    QCOMPARE(root->childCount(), 1);
    QTreeWidgetItem* reply = root->child(0);
    QCOMPARE(reply->text(0), QStringLiteral("2 Test User"));
    QVERIFY(reply->font(0).bold());
    QVERIFY(root->isExpanded());
    // The message started from is selected.
    QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem*>{reply});
    const QString folder = QStringLiteral(LV_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(dialog.grab().save(folder + QStringLiteral("/chain-dialog.png")));

    // With nothing selected OK stays open and says so.
    tree->clearSelection();
    QString said;
    OnNextModal(this, [&said](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            said = box->text();
            box->accept();
        }
    }, &dialog);
    dialog.accept();
    QCOMPARE(said, QStringLiteral("Выберите сообщение в цепочке ответов."));
    QVERIFY(dialog.isVisible());
    // A double click on the root picks it.
    tree->scrollToItem(root);
    const QRect r = tree->visualItemRect(root);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Result(), 0);
}

void DialogsTest::chainWithoutARootSaysSo()
{
    LoadFixture();
    TEchoArea* area = General();
    auto message = area->OpenMessage(1);
    QVERIFY(message);
    message->number = 99;  // a message the base no longer has
    CChainDialog dialog(area, std::move(message), nullptr);
    bool asked = false;
    OnNextModal(this, [&asked, &dialog](QWidget* w) {
        if (qobject_cast<QMessageBox*>(w)) {
            asked = true;
            static_cast<QMessageBox*>(w)->accept();
            dialog.reject();
        }
    }, &dialog);
    dialog.exec();
    QVERIFY(asked);
    QCOMPARE(dialog.Tree()->topLevelItemCount(), 0);
    QCOMPARE(dialog.Result(), -1);
}

void DialogsTest::gotoRangeAndResult()
{
    CGotoDialog dialog(10, 3, nullptr);
    QSpinBox* number = dialog.findChild<QSpinBox*>(QStringLiteral("id1189"));
    QVERIFY(number);
    QCOMPARE(number->minimum(), 1);
    QCOMPARE(number->maximum(), 10);
    QCOMPARE(number->value(), 4);
    number->setValue(11);  // beyond the rows: held at the last one
    dialog.accept();
    QCOMPARE(dialog.ChosenRow(), 9);
    CGotoDialog first(10, -1, nullptr);
    first.findChild<QSpinBox*>(QStringLiteral("id1189"))->setValue(0);
    first.accept();
    QCOMPARE(first.ChosenRow(), 0);
    // No rows: nothing to go to.
    CGotoDialog none(0, -1, nullptr);
    none.accept();
    QCOMPARE(none.result(), 0);
}

void DialogsTest::inputNeedsAValue()
{
    CInputDialog dialog(QStringLiteral("Новый шаблон"), QStringLiteral("Введите имя шаблона:"), QString(), nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Новый шаблон"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("id1088"))->text(), QStringLiteral("Введите имя шаблона:"));
    dialog.show();
    dialog.accept();
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);
    dialog.Edit()->setText(QStringLiteral("Привет"));
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.Value(), QStringLiteral("Привет"));
}

void DialogsTest::waitDialogStaysResponsiveAndStopsTheWorker()
{
    CWaitDialog wait(nullptr);
    QCOMPARE(wait.windowTitle(), QStringLiteral("Подождите, пожалуйста"));
    std::atomic<int> steps{0};
    std::atomic<bool> sawCancel{false};
    int ticks = 0;
    // The window's own thread keeps running timers while the worker works; then "Прервать".
    QTimer tick;
    tick.setInterval(5);
    connect(&tick, &QTimer::timeout, this, [&] {
        if (++ticks == 20)
            wait.findChild<QPushButton*>(QStringLiteral("id2"))->click();
    });
    tick.start();
    const bool finished = wait.Run([&](CWaitDialog& d) {
        d.SetRange(0, 1000);
        d.SetText(QStringLiteral("Работаю"));
        while (!d.Cancelled()) {
            d.SetPos(steps++ % 1000);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        sawCancel = true;
    });
    QVERIFY(!finished);
    QVERIFY(sawCancel);
    QVERIFY(ticks >= 20);
    QVERIFY(steps > 0);
    QCOMPARE(wait.Text()->text(), QStringLiteral("Работаю"));
    QCOMPARE(wait.Progress()->maximum(), 1000);
}

void DialogsTest::waitDialogClosedByItsWorker()
{
    CWaitDialog wait(nullptr);
    QString errorShown;
    OnNextModal(this, [](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w))
            box->accept();
    }, &wait);
    const bool finished = wait.Run([&](CWaitDialog& d) {
        d.SetRange(0, 100);
        for (int i = 0; i <= 100; ++i)
            d.SetPos(i);
        // A message box from the worker waits for the user, on the window's thread.
        d.CallAndWait([&] {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Lorvanta"), QStringLiteral("Ошибка"), QMessageBox::Ok, &d);
            box.exec();
            errorShown = box.text();
        });
        d.Finish();
    });
    QVERIFY(finished);
    QCOMPARE(errorShown, QStringLiteral("Ошибка"));
    QCOMPARE(wait.Progress()->value(), 100);
}

void DialogsTest::aboutBoxFactsAndLinks()
{
    QCOMPARE(FreeSpaceText(std::nullopt), QStringLiteral("Unavailable"));
    QCOMPARE(FreeSpaceText(platform::TFreeSpace{2048 * 1024, "/home"}), QStringLiteral("2048 KB on /home"));
    QCOMPARE(MemoryText(3 * 1024 * 1024), QStringLiteral("3072 KB"));

    int helps = 0;
    CAboutDlg about(QDir::currentPath().toStdString(), [&helps] { ++helps; }, nullptr);
    const QString memory = about.findChild<QLabel*>(QStringLiteral("id1148"))->text();
    QVERIFY2(memory.endsWith(QStringLiteral(" KB")) && !memory.startsWith(QStringLiteral("0 ")), qPrintable(memory));
    const QString space = about.findChild<QLabel*>(QStringLiteral("id1149"))->text();
    QVERIFY2(space.contains(QStringLiteral(" KB on /")), qPrintable(space));
    about.findChild<QPushButton*>(QStringLiteral("id1019"))->click();
    QCOMPARE(helps, 1);
    // The version, and the manual that help opens (here the source tree's).
    bool versionShown = false;
    for (const QLabel* label : about.findChildren<QLabel*>())
        versionShown = versionShown || label->text().contains(QLatin1String(ProductVersion()));
    QVERIFY(versionShown);
    const QString manual = about.findChild<CUrlStatic*>(QStringLiteral("id1002"))->Target();
    QVERIFY2(manual.startsWith(QStringLiteral("file:")) && manual.endsWith(QStringLiteral("docs/manual/index.html")),
             qPrintable(manual));
    // A folder that does not exist has no free space to tell.
    CAboutDlg nowhere("/nonexistent/lorvanta", {}, nullptr);
    QCOMPARE(nowhere.findChild<QLabel*>(QStringLiteral("id1149"))->text(), QStringLiteral("Unavailable"));

    // The links: blue, the hand cursor, a click opens the target; none without a target.
    LinkCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "Open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    CUrlStatic* link = about.findChild<CUrlStatic*>(QStringLiteral("id1003"));
    QVERIFY(link);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(catcher.urls.size(), 1);
    QCOMPARE(catcher.urls.front().host(), QStringLiteral("www.ftsc.org"));
    link->SetTarget({});
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(catcher.urls.size(), 1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
