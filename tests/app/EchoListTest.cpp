// The area list and the area chooser over a settings record with many areas.

#include <QApplication>
#include <QAbstractItemModelTester>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "TempDir.h"
#include "app/EchoList.h"
#include "app/EchoSelDialog.h"
#include "config/Settings.h"
#include "config/TosserConfig.h"
#include "config/AreaDescriptions.h"
#include "model/EchoArea.h"

class EchoListTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void displayName_data();
    void displayName();
    void pairsFollowTheItemCount();
    void rowsShowTagAndDescription();
    void spaceFlipsTheTick();
    void chooserNeedsASelectionWithoutCheckBoxes();
    void chooserWithCheckBoxesAcceptsNoSelection();
    void chooserCancelKeepsTheInitialResults();

private:
    void MakeAreas(int count);
    testsupport::TempDir m_dir;
};

void EchoListTest::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    GlobalMessageStrings().Parse("NOAREASEL=\xC2\xFB\xE1\xE5\xF0\xE8\xF2\xE5 \xEE\xE1\xEB\xE0\xF1\xF2\xFC.\n");
}

void EchoListTest::cleanupTestCase() { FreeAreas(GlobalSettings(), GlobalDescriptionFill()); }

void EchoListTest::MakeAreas(int count)
{
    TSettings& settings = GlobalSettings();
    settings.areas.clear();
    for (int i = 0; i < count; ++i) {
        TAreaRecord record;
        record.tag = "AREA." + std::to_string(i);
        record.path = m_dir.File("area" + std::to_string(i) + "/");
        record.flags = kMbOpenMsgDir | kMbOpenEcho;
        record.description = "Description " + std::to_string(i);
        settings.areas.push_back(MakeEchoArea(record));
    }
}

void EchoListTest::displayName_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("name");
    QTest::newRow("path with trailing backslash") << QStringLiteral("c:\\fido\\netmail\\") << QStringLiteral("NETMAIL");
    QTest::newRow("plain tag") << QStringLiteral("su.general") << QStringLiteral("SU.GENERAL");
    QTest::newRow("native path") << QStringLiteral("/home/fido/msg/bad/") << QStringLiteral("BAD");
    QTest::newRow("mixed case and digits") << QStringLiteral("Ru.Linux2") << QStringLiteral("RU.LINUX2");
    QTest::newRow("lone separator") << QStringLiteral("\\") << QString();
}

void EchoListTest::displayName()
{
    QFETCH(QString, tag);
    QFETCH(QString, name);
    QCOMPARE(QString::fromLatin1(AreaDisplayName(tag.toStdString())), name);
}

void EchoListTest::pairsFollowTheItemCount()
{
    MakeAreas(100);
    CEchoList list(false);
    QAbstractItemModelTester tester(&list.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(list.RowCount(), 100);
    list.Model().FlipTick(5);
    // The rescan made a shorter list: the pairs shrink and point at the new areas.
    MakeAreas(40);
    list.Model().SetItemCount(40);
    const TAreaTicks& ticks = list.Model().Ticks();
    QCOMPARE(int(ticks.size()), 40);
    for (size_t i = 0; i < ticks.size(); ++i)
        QCOMPARE(ticks[i].second, GlobalSettings().areas[i].get());
    QVERIFY(ticks[5].first);
    // Growing adds unticked pairs.
    MakeAreas(45);
    list.Model().SetItemCount(45);
    QCOMPARE(int(list.Model().Ticks().size()), 45);
    QVERIFY(!list.Model().Ticks()[44].first);
    QCOMPARE(list.Model().AreaAt(44), GlobalSettings().areas[44].get());
}

void EchoListTest::rowsShowTagAndDescription()
{
    MakeAreas(3);
    CEchoList list(false);
    const QAbstractItemModel& model = list.Model();
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Название"));
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Описание"));
    QCOMPARE(model.data(model.index(2, 0), Qt::DisplayRole).toString(), QStringLiteral("AREA.2"));
    QCOMPARE(model.data(model.index(2, 1), Qt::DisplayRole).toString(), QStringLiteral("Description 2"));
}

void EchoListTest::spaceFlipsTheTick()
{
    MakeAreas(3);
    CEchoList list(true);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.SelectOnly(1);
    QTest::keyClick(&list, Qt::Key_Space);
    QVERIFY(list.Model().Ticks()[1].first);
    QTest::keyClick(&list, Qt::Key_Space);
    QVERIFY(!list.Model().Ticks()[1].first);
    // Typing a letter does not move the selection.
    QTest::keyClick(&list, Qt::Key_A);
    QCOMPARE(list.SelectedRow(), 1);
}

void EchoListTest::chooserNeedsASelectionWithoutCheckBoxes()
{
    MakeAreas(3);
    CEchoSelDialog dialog(false, nullptr, {}, -1);
    dialog.show();
    QString shown;
    QTimer::singleShot(0, this, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box) {
            shown = box->text();
            box->accept();
        }
    });
    dialog.accept();
    QCOMPARE(shown, QStringLiteral("Выберите область."));
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), 0);

    dialog.List()->SelectOnly(2);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.ChosenArea(), GlobalSettings().areas[2].get());
    QCOMPARE(dialog.ChosenRow(), 2);
}

void EchoListTest::chooserWithCheckBoxesAcceptsNoSelection()
{
    MakeAreas(3);
    TAreaTicks initial = {{true, nullptr}, {false, nullptr}, {true, nullptr}};
    CEchoSelDialog dialog(true, nullptr, initial, -1);
    dialog.show();
    dialog.List()->Model().FlipTick(1);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.ChosenArea() == nullptr);
    const TAreaTicks& ticks = dialog.Ticks();
    QCOMPARE(int(ticks.size()), 3);
    QVERIFY(ticks[0].first && ticks[1].first && ticks[2].first);
    QCOMPARE(ticks[1].second, GlobalSettings().areas[1].get());
}

void EchoListTest::chooserCancelKeepsTheInitialResults()
{
    MakeAreas(3);
    CEchoSelDialog dialog(false, nullptr, {}, 1);
    dialog.show();
    QCOMPARE(dialog.List()->SelectedRow(), 1);
    dialog.List()->SelectOnly(2);
    dialog.reject();
    QVERIFY(dialog.ChosenArea() == nullptr);
    QCOMPARE(dialog.ChosenRow(), 1);
}

QTEST_MAIN(EchoListTest)
#include "EchoListTest.moc"
