// The editor window and the outgoing set: a UTF-8 reply to a CP866 message is typed and stored as
// UTF-8, a CP866 reply to it quotes it recoded, and a CP866 message with characters CP866 cannot
// hold offers UTF-8 before anything becomes '?'.

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>
#include <memory>

#include "EditorFixture.h"
#include "EditorTestSupport.h"
#include "app/ChildSplitter.h"
#include "app/ChildWnd.h"
#include "app/CommandIds.h"
#include "app/EchoList.h"
#include "app/EditChild.h"
#include "app/EditFrame.h"
#include "app/MainFrame.h"
#include "app/MsgList.h"
#include "app/ProgramSettings.h"
#include "charset/Charsets.h"
#include "charset/CodePages.h"
#include "config/AreaDescriptions.h"
#include "config/Settings.h"
#include "framework/WidgetText.h"
#include "model/EchoArea.h"
#include "model/EchoMessage.h"
#include "textview/EditWnd.h"

using namespace edittest;

class CharsetEditTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup();
    void utf8ReplyToACp866MessageAndBack();
    void charactersCp866LacksOfferUtf8_data();
    void charactersCp866LacksOfferUtf8();

private:
    void Start(const std::string& extraIni = {});
    CEditFrame* Reply(int row);
    std::unique_ptr<TEchoMessage> SaveAndRead(CEditFrame* editor);
    CChildSplitter* Splitter() const { return m_frame->ChildWnd()->Splitter(); }

    std::unique_ptr<TEditorFixture> m_fixture;
    QPointer<CMainFrame> m_frame;
};

void CharsetEditTest::Start(const std::string& extraIni)
{
    m_fixture = std::make_unique<TEditorFixture>(0, extraIni);
    m_frame = StartMainWindow(*m_fixture);
    QVERIFY(m_frame);
    const int row = AreaRow("SU.GENERAL");
    QVERIFY(row >= 0);
    Splitter()->EchoList()->SelectOnly(row);
}

void CharsetEditTest::cleanup()
{
    CEditFrame::DestroyAll();
    if (m_frame)
        m_frame->close();
    QTRY_VERIFY(m_frame.isNull());
    FreeAreas(GlobalSettings(), GlobalDescriptionFill());
    m_fixture.reset();
}

CEditFrame* CharsetEditTest::Reply(int row)
{
    Splitter()->MsgList()->SelectOnly(row);
    const size_t before = CEditFrame::All().size();
    if (!m_frame->SendCommand(cmd::kReply) || CEditFrame::All().size() != before + 1)
        return nullptr;
    CEditFrame* editor = NewestEditor();
    return QTest::qWaitForWindowExposed(editor) && Activate(editor) ? editor : nullptr;
}

std::unique_ptr<TEchoMessage> CharsetEditTest::SaveAndRead(CEditFrame* editor)
{
    TEchoArea* area = AreaByTag("SU.GENERAL");
    const uint32_t before = area->MessageCount();
    QPointer<CEditFrame> guard(editor);
    Press(editor, Qt::Key_F2);
    if (!QTest::qWaitFor([&] { return guard.isNull(); }) || area->MessageCount() != before + 1)
        return nullptr;
    return area->OpenMessage(before + 1);
}

void CharsetEditTest::utf8ReplyToACp866MessageAndBack()
{
    Start();
    GlobalSettings().outCharset = charset::kUtf8;
    CEditFrame* editor = Reply(0);
    QVERIFY(editor);
    CEditChild* child = editor->Child();
    QVERIFY(child->Editor()->Buffer()->IsUtf8());
    const QString shown = QString::fromUtf8(child->Editor()->Text().c_str());
    QVERIFY2(shown.contains(QStringLiteral(" АП> Привет всем!\r\n")), qPrintable(shown));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(child->Editor()));
    // Typed as it is: characters of no single-byte set, and the capital EN, which stays itself.
    Type(child->Editor(), QStringLiteral("Нет, 日本語 — ëé"));
    // The column counts characters, not their bytes.
    QCOMPARE(editor->PositionPane()->text(), QStringLiteral("Стр: 1  Кол: 14"));
    Press(editor, Qt::Key_Return);
    std::unique_ptr<TEchoMessage> saved = SaveAndRead(editor);
    QVERIFY(saved);
    QCOMPARE(saved->Kludge("CHRS"), std::string("UTF-8 4"));
    QCOMPARE(std::string(saved->header.toName), std::string("Алексей Петров"));
    QVERIFY2(saved->body.rfind("Нет, 日本語 — ëé\r", 0) == 0, saved->body.c_str());
    QVERIFY2(saved->body.find(" АП> Привет всем!\r") != std::string::npos, saved->body.c_str());

    // And back: a CP866 reply to the UTF-8 message. Its CJK has no place in CP866, so UTF-8 is
    // offered first; taken, the reply quotes it whole.
    GlobalSettings().outCharset = charset::kCp866;
    const int row = Splitter()->MsgList()->RowCount() - 1;
    {
        CBoxAnswerer answers({QMessageBox::Yes});
        editor = Reply(row);
        QVERIFY(editor);
        QCOMPARE(answers.Texts().size(), qsizetype(1));
        QVERIFY2(answers.Texts()[0].contains(QStringLiteral("CP866: 5.")), qPrintable(answers.Texts()[0]));
    }
    QVERIFY(editor->Child()->Editor()->Buffer()->IsUtf8());
    QVERIFY(QString::fromUtf8(editor->Child()->Editor()->Text().c_str()).contains(QStringLiteral(" TU> Нет, 日本語 — ëé\r\n")));
    CEditFrame::DestroyAll();
    // Declined, it quotes in CP866, plain forms and all.
    {
        CBoxAnswerer answers({QMessageBox::No});
        editor = Reply(row);
        QVERIFY(editor);
        QCOMPARE(answers.Texts().size(), qsizetype(1));
    }
    child = editor->Child();
    QVERIFY(!child->Editor()->Buffer()->IsUtf8());
    const int display = child->Editor()->UseDos() ? 25 : 14;
    const QString quoted = framework::FromCodePage(child->Editor()->Text(), display);
    QVERIFY2(quoted.contains(QStringLiteral(" TU> Нет, ??? - ??\r\n")), qPrintable(quoted));
    saved = SaveAndRead(editor);
    QVERIFY(saved);
    QCOMPARE(saved->Kludge("CHRS"), std::string("CP866 2"));
    QCOMPARE(charset::ToUtf8(saved->header.toName, charset::kCp866), std::string(TEditorFixture::kUser));
}

void CharsetEditTest::charactersCp866LacksOfferUtf8_data()
{
    QTest::addColumn<bool>("takeUtf8");
    QTest::newRow("written in UTF-8 when asked") << true;
    QTest::newRow("plain forms and question marks when not") << false;
}

void CharsetEditTest::charactersCp866LacksOfferUtf8()
{
    QFETCH(bool, takeUtf8);
    Start("UseDos=0\n");
    CEditFrame* editor = Reply(0);
    QVERIFY(editor);
    CEditChild* child = editor->Child();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(child->Editor()));
    // CP1251 has them, CP866 only has a plain form for the quotes.
    Type(child->Editor(), QStringLiteral("Цена 5€ § «да»"));
    Press(editor, Qt::Key_Return);
    CBoxAnswerer answers({takeUtf8 ? QMessageBox::Yes : QMessageBox::No});
    std::unique_ptr<TEchoMessage> saved = SaveAndRead(editor);
    QVERIFY(saved);
    QCOMPARE(answers.Texts().size(), qsizetype(1));
    QVERIFY2(answers.Texts()[0].contains(QStringLiteral("CP866: 2.")), qPrintable(answers.Texts()[0]));
    if (takeUtf8) {
        QCOMPARE(saved->Kludge("CHRS"), std::string("UTF-8 4"));
        QVERIFY2(saved->body.rfind("Цена 5€ § «да»\r", 0) == 0, saved->body.c_str());
        QVERIFY(saved->body.find(" АП> Привет всем!\r") != std::string::npos);
        QCOMPARE(std::string(saved->header.toName), std::string("Алексей Петров"));
    } else {
        QCOMPARE(saved->Kludge("CHRS"), std::string("CP866 2"));
        QCOMPARE(charset::ToUtf8(saved->body.substr(0, saved->body.find('\r')), charset::kCp866),
                 std::string("Цена 5? ? \"да\""));
    }
}

QTEST_MAIN(CharsetEditTest)
#include "CharsetEditTest.moc"
