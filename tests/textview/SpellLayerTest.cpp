// The spelling layer over the editor view: words underlined in CP866 and CP1251 texts, quotes and
// kludges left alone, checking only after typing pauses, and the context menu's suggestions and
// "add to my dictionary".

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <memory>

#include "charset/CodePages.h"
#include "support/TempDir.h"
#include "textedit/SpellChecker.h"
#include "textedit/TextBuffer.h"
#include "textview/EditWnd.h"
#include "textview/SpellLayer.h"

namespace {

std::shared_ptr<TSpellChecker> Checker(const std::string& userDictionary)
{
    auto checker = std::make_shared<TSpellChecker>();
    checker->Load({"ru_RU", "en_US"}, {"/usr/share/hunspell"});
    checker->LoadUserDictionary(userDictionary);
    return checker;
}

struct Fixture {
    CTextBuffer buffer;
    std::unique_ptr<CEditWnd> view;
    CSpellLayer* layer = nullptr;

    Fixture(const std::string& utf8, bool useDos, std::shared_ptr<TSpellChecker> checker)
    {
        buffer.ResetToEmpty();
        view = std::make_unique<CEditWnd>();
        view->SetFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
        view->SetUseDos(useDos);
        view->AttachBuffer(&buffer);
        view->resize(60 * view->CharWidth() + 30, 20 * view->LineHeight() + 30);
        view->show();
        view->SetText(charset::FromUtf8(utf8, useDos ? charset::kCp866 : charset::kCp1251));
        layer = new CSpellLayer(*view, std::move(checker));
    }
    std::vector<std::string> Words(int line) const
    {
        std::vector<std::string> out;
        for (const auto& r : layer->Misspelt(line))
            out.push_back(r.word);
        return out;
    }
};

}  // namespace

class SpellLayerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void underlinesInEachCodePageAndSkipsQuotesAndKludges()
    {
        testsupport::TempDir dir;
        auto checker = Checker(dir.File("lorvanta.dic"));
        for (bool useDos : {true, false}) {
            Fixture f("Превет, мир! This sentense\r\n IP> Превет из цитаты\r\n\x01MSGID: 2:5020/1 abcdefgh\r\n"
                      "--- Lorvanta\r\nАдрес 2:5020/100.5 и помошь",
                      useDos, checker);
            QTRY_VERIFY(!f.layer->Pending());
            QCOMPARE(f.Words(0), (std::vector<std::string>{"Превет", "sentense"}));
            QVERIFY(f.Words(1).empty());
            QVERIFY(f.Words(2).empty());
            QVERIFY(f.Words(3).empty());
            QCOMPARE(f.Words(4), std::vector<std::string>{"помошь"});
            // Byte places in the line: "Превет" is the line's first six bytes.
            QCOMPARE(f.layer->Misspelt(0).front().start, 0);
            QCOMPARE(f.layer->Misspelt(0).front().end, 6);
        }
    }

    void typingOnlyRestartsTheWait()
    {
        testsupport::TempDir dir;
        Fixture f("", false, Checker(dir.File("lorvanta.dic")));
        QTRY_VERIFY(!f.layer->Pending());
        f.view->setFocus();
        f.view->TypeText(QStringLiteral("ошибкаа"));
        // Nothing is checked on the keystroke itself.
        QVERIFY(f.Words(0).empty());
        QVERIFY(f.layer->Pending());
        QTRY_VERIFY(!f.layer->Pending());
        QCOMPARE(f.Words(0), std::vector<std::string>{"ошибкаа"});
    }

    void contextMenuReplacesAndAddsToTheDictionary()
    {
        testsupport::TempDir dir;
        auto checker = Checker(dir.File("lorvanta.dic"));
        Fixture f("Превет Лорванта", false, checker);
        f.layer->CheckNow();
        QCOMPARE(f.Words(0), (std::vector<std::string>{"Превет", "Лорванта"}));

        auto choose = [&](const QString& text, int column) {
            QStringList seen;
            QTimer::singleShot(50, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                QVERIFY(menu);
                for (QAction* action : menu->actions()) {
                    seen << action->text();
                    if (action->text() == text)
                        menu->setActiveAction(action);
                }
                QTest::keyClick(menu, Qt::Key_Return);
            });
            const QPoint at = f.view->TextPosToPoint(TextPos{column, 0}) + QPoint(2, 2);
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, f.view->viewport()->mapToGlobal(at));
            QApplication::sendEvent(f.view->viewport(), &event);
            return seen;
        };
        const QStringList seen = choose(QStringLiteral("Привет"), 2);
        QVERIFY(seen.contains(QStringLiteral("Привет")));
        QVERIFY(seen.contains(QStringLiteral("Добавить в мой словарь")));
        QCOMPARE(QString::fromStdString(charset::ToUtf8(f.view->Text(), charset::kCp1251)),
                 QStringLiteral("Привет Лорванта"));

        f.layer->CheckNow();
        choose(QStringLiteral("Добавить в мой словарь"), 9);
        QVERIFY(f.Words(0).empty());
        // Kept in the user's dictionary file for the next run.
        auto next = Checker(dir.File("lorvanta.dic"));
        QVERIFY(next->IsCorrect("Лорванта"));
    }
};

QTEST_MAIN(SpellLayerTest)
#include "SpellLayerTest.moc"
