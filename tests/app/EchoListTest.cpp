// The area list and the area chooser over a settings record with many areas.

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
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
#include "config/AreaGroups.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"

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
    void countsNewMailAndUnavailableAreas();
    void tagsSortAsTheyAreShown();
    void arrowsAndTypedLettersWalkTheList();
    void areasWithoutNewMailCanBeHidden();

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
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Название"));
    QCOMPARE(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Описание"));
    QCOMPARE(model.data(model.index(2, 0), Qt::DisplayRole).toString(), QStringLiteral("AREA.2"));
    QCOMPARE(model.data(model.index(2, 1), Qt::DisplayRole).toString(), QStringLiteral("Description 2"));
    // The counts stand between name and description.
    QCOMPARE(model.headerData(CEchoListModel::kCount, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Всего"));
    QCOMPARE(model.headerData(CEchoListModel::kNew, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Новых"));
    QCOMPARE(list.horizontalHeader()->visualIndex(CEchoListModel::kCount), 1);
    QCOMPARE(list.horizontalHeader()->visualIndex(CEchoListModel::kNew), 2);
    QCOMPARE(list.horizontalHeader()->visualIndex(CEchoListModel::kDescription), 3);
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

void EchoListTest::countsNewMailAndUnavailableAreas()
{
    MakeAreas(2);
    TSettings& settings = GlobalSettings();
    // A third area whose base lies under a folder that is not there (a DOS path).
    TAreaRecord record;
    record.tag = "RU.DOS";
    record.path = m_dir.File("K:/POST/RU/DOS");
    record.flags = kMbOpenJam | kMbOpenEcho;
    settings.areas.push_back(MakeEchoArea(record));
    TEchoArea& first = *settings.areas[0];
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<TEchoMessage> msg = first.NewMessage("Ann", {2, 5020, 1, 0}, {{2, 5020, 1, 0}});
        msg->body = "x\r";
        QVERIFY(msg->Save(&first, true, TKludgeDefaults{}));
    }
    first.SetNewCount(2);
    CEchoList list(false);
    const QAbstractItemModel& model = list.Model();
    QCOMPARE(model.data(model.index(0, CEchoListModel::kCount)).toString(), QStringLiteral("3"));
    QCOMPARE(model.data(model.index(0, CEchoListModel::kNew)).toString(), QStringLiteral("2"));
    QCOMPARE(model.data(model.index(1, CEchoListModel::kCount)).toString(), QStringLiteral("0"));
    QCOMPARE(model.data(model.index(1, CEchoListModel::kNew)).toString(), QString());
    QVERIFY(model.data(model.index(0, 0), Qt::ToolTipRole).isNull());
    // The unavailable area: no counts, a tool tip with its path and the reason, nothing made.
    QCOMPARE(model.data(model.index(2, CEchoListModel::kCount)).toString(), QString());
    const QString tip = model.data(model.index(2, 0), Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(QString::fromStdString(m_dir.File("K:/POST/RU/DOS"))), qPrintable(tip));
    QVERIFY2(tip.contains(QStringLiteral("папки")), qPrintable(tip));
    QVERIFY(!QDir(QString::fromStdString(m_dir.File("K:"))).exists());
    QCOMPARE(UnavailableAreaText(*settings.areas[2]), tip);
    QCOMPARE(UnavailableAreaText(first), QString());
}

void EchoListTest::tagsSortAsTheyAreShown()
{
    TSettings& settings = GlobalSettings();
    settings.areas.clear();
    for (const char* tag : {"RU.TEST", "Ru.Blog.Mithgol", "SU.GENERAL", "ru.anime"}) {
        TAreaRecord record;
        record.tag = tag;
        record.path = m_dir.File(std::string("sorted/") + tag + "/");
        record.flags = kMbOpenMsgDir | kMbOpenEcho;
        QDir().mkpath(QString::fromStdString(m_dir.File("sorted")));
        settings.areas.push_back(MakeEchoArea(record));
    }
    settings.areaSortRules = {1};
    SortAreas(settings);
    CEchoList list(false);
    QStringList shown;
    for (int row = 0; row < list.RowCount(); ++row)
        shown << list.model()->index(row, 0).data().toString();
    QCOMPARE(shown, (QStringList{QStringLiteral("RU.ANIME"), QStringLiteral("RU.BLOG.MITHGOL"), QStringLiteral("RU.TEST"),
                                 QStringLiteral("SU.GENERAL")}));
}

void EchoListTest::arrowsAndTypedLettersWalkTheList()
{
    MakeAreas(12);
    CEchoList list(false);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.setFocus();
    list.SelectOnly(0);
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(list.SelectedRow(), 1);
    QTest::keyClick(&list, Qt::Key_End);
    QCOMPARE(list.SelectedRow(), 11);
    // Type-ahead by the shown name: "AREA.1" then "AREA.10".
    QTest::keyClicks(&list, QStringLiteral("area.10"));
    QCOMPARE(list.SelectedRow(), 10);
    // The key bindings leave these keys to the list (extended arrows, plain and shifted letters).
    QVERIFY(list.KeepsKey(0x28, 0));
    QVERIFY(list.KeepsKey(0x28, 8));
    QVERIFY(list.KeepsKey(0x51, 0));
    QVERIFY(list.KeepsKey(0x51, 1));
    QVERIFY(!list.KeepsKey(0x51, 2));   // Ctrl+Q stays a binding
    QVERIFY(!list.KeepsKey(0x25, 10));  // Ctrl+Left
    QVERIFY(!list.KeepsKey(0x2D, 8));   // Insert
}

void EchoListTest::areasWithoutNewMailCanBeHidden()
{
    MakeAreas(4);
    TSettings& settings = GlobalSettings();
    settings.areas[1]->SetNewCount(5);
    settings.areas[3]->SetNewCount(1);
    CEchoList list(false);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    list.SelectOnly(0);
    list.SetHideAreasWithoutNew(true);
    // The selected row stays; the others without new mail go.
    QVERIFY(!list.isRowHidden(0));
    QVERIFY(!list.isRowHidden(1));
    QVERIFY(list.isRowHidden(2));
    QVERIFY(!list.isRowHidden(3));
    QCOMPARE(list.ShownRowFrom(2, 1), 3);
    QCOMPARE(list.ShownRowFrom(2, -1), 1);
    list.SelectOnly(1);
    list.UpdateHiddenRows();
    QVERIFY(list.isRowHidden(0));
    // A rebuilt list keeps hiding.
    list.Model().SetItemCount(4);
    QVERIFY(list.isRowHidden(2));
    list.SetHideAreasWithoutNew(false);
    for (int row = 0; row < 4; ++row)
        QVERIFY(!list.isRowHidden(row));
}

QTEST_MAIN(EchoListTest)
#include "EchoListTest.moc"
