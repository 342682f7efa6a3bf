// The small pieces the windows share: code-page text at the widget boundary, the "..." fitting
// of list cells, command actions and their states.

#include <QFontMetrics>
#include <QMenu>
#include <QTest>

#include "framework/CellText.h"
#include "framework/CommandMenu.h"
#include "framework/WidgetText.h"

using namespace framework;

class WidgetsTest : public QObject {
    Q_OBJECT
private slots:
    void convertsAnsiBothWays();
    void convertsOtherCodePages();
    void fitsCellText();
    void plainMenuText_data();
    void plainMenuText();
    void appliesCommandStates();
};

void WidgetsTest::convertsAnsiBothWays()
{
    const std::string bytes = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Привет" in CP1251
    QCOMPARE(FromAnsi(bytes), QStringLiteral("Привет"));
    QCOMPARE(ToAnsi(QStringLiteral("Привет")), bytes);
    // A character CP1251 has no byte for becomes '?'.
    QCOMPARE(ToAnsi(QStringLiteral("a\u4e2db")), std::string("a?b"));
}

void WidgetsTest::convertsOtherCodePages()
{
    QCOMPARE(FromCodePage("\x8F\xE0\xA8\xA2\xA5\xE2", 25), QStringLiteral("Привет"));  // CP866
    QCOMPARE(ToCodePage(QStringLiteral("Привет"), 22), std::string("\xF0\xD2\xC9\xD7\xC5\xD4"));  // KOI8-R
}

void WidgetsTest::fitsCellText()
{
    const QFontMetrics m(QFont(QStringLiteral("Sans"), 10));
    const QString text = QStringLiteral("A rather long subject line for a narrow column");
    QCOMPARE(FitCellText(text, m, 10000), text);

    const int width = m.horizontalAdvance(QStringLiteral("A rather long")) + 4;
    const QString fitted = FitCellText(text, m, width);
    QVERIFY(fitted.endsWith(QStringLiteral("...")));
    QVERIFY(text.startsWith(fitted.left(fitted.size() - 3)));
    // Short enough without its last dot, and as long as that allows.
    QVERIFY(m.horizontalAdvance(fitted.left(fitted.size() - 1)) < width - 4);
    const QString longer = text.left(fitted.size() - 2) + QStringLiteral("..");
    QVERIFY(m.horizontalAdvance(longer) >= width - 4);

    // A text exactly at the limit is cut too: the rule is "at least the width minus 4".
    const QString exact = QStringLiteral("abcdef");
    QVERIFY(FitCellText(exact, m, m.horizontalAdvance(exact) + 4).endsWith(QStringLiteral("...")));
    QVERIFY(!FitCellText(exact, m, m.horizontalAdvance(exact) + 5).endsWith(QStringLiteral("...")));
    // A column too narrow for anything keeps the dots.
    QCOMPARE(FitCellText(text, m, 1), QStringLiteral("..."));
}

void WidgetsTest::plainMenuText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");
    QTest::newRow("mnemonic") << QStringLiteral("&Ответ") << QStringLiteral("Ответ");
    QTest::newRow("mnemonic inside") << QStringLiteral("От&вет в другую область") << QStringLiteral("Ответ в другую область");
    QTest::newRow("key text dropped") << QStringLiteral("Вы&ход\tAlt+F4") << QStringLiteral("Выход");
    QTest::newRow("double ampersand") << QStringLiteral("A && B") << QStringLiteral("A & B");
}

void WidgetsTest::plainMenuText()
{
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QCOMPARE(PlainMenuText(text), plain);
}

void WidgetsTest::appliesCommandStates()
{
    QMenu menu;
    QAction* a = AddCommand(&menu, 100, QStringLiteral("&One"));
    QAction* b = AddCommand(&menu, 200, QStringLiteral("&Two"));
    QMenu* sub = menu.addMenu(QStringLiteral("Sub"));
    QAction* c = AddCommand(sub, 300, QStringLiteral("Three"));
    QCOMPARE(CommandIdOf(a), 100u);
    QCOMPARE(CommandActions(&menu).size(), 3);
    QCOMPARE(a->toolTip(), QStringLiteral("One"));

    ApplyCommandStates(CommandActions(&menu), [](TCmdUI& ui) {
        ui.enabled = ui.id != 200;
        if (ui.id == 300)
            ui.SetCheck(true);
    });
    QVERIFY(a->isEnabled());
    QVERIFY(!b->isEnabled());
    QVERIFY(c->isCheckable() && c->isChecked());
    QVERIFY(!a->isCheckable());
}

QTEST_MAIN(WidgetsTest)
#include "WidgetsTest.moc"
