// The main window over an echo of mixed character sets: the viewer's header and text and the
// message list show every message in the set its kludge names, the code-page menu offers UTF-8,
// a set chosen by hand holds for the shown message only, and the old behaviour is a setting away.
// Leaves a screenshot of a UTF-8 message in the build's screenshots folder.

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>
#include <QTest>
#include <memory>

#include "AppFixture.h"
#include "MainWindowStart.h"
#include "MixedCharsets.h"
#include "app/ChildSplitter.h"
#include "app/ChildWnd.h"
#include "app/EchoList.h"
#include "app/MainFrame.h"
#include "app/MsgList.h"
#include "app/MsgListModel.h"
#include "app/MsgViewer.h"
#include "app/ProgramSettings.h"
#include "charset/Charsets.h"
#include "config/AreaDescriptions.h"
#include "config/Settings.h"
#include "config/TosserConfig.h"
#include "framework/WidgetText.h"
#include "TempDir.h"
#include "textview/TextWnd.h"

using testsupport::MixedCharsetSamples;

class CharsetViewTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup();
    void showsEveryMessageInItsOwnSet();
    void chosenSetHoldsForTheShownMessageOnly();
    void kludgesCanBeIgnored();
    void screenshotOfAUtf8Message();

private:
    void Start(const std::string& extraIni = {});
    CChildSplitter* Splitter() const { return m_frame->ChildWnd()->Splitter(); }
    CMsgViewer* Viewer() const { return m_frame->ChildWnd()->Viewer(); }
    void Show(int row)
    {
        Splitter()->ShowMessage(row, true);
        QApplication::processEvents();
    }
    QString ViewerText() const
    {
        const std::string bytes = Viewer()->Text();
        if (Viewer()->Buffer().IsUtf8())
            return QString::fromUtf8(bytes.c_str());
        return framework::FromCodePage(bytes, GlobalSettings().editor.useDos ? 25 : 14);
    }
    QString Cell(int row, int column) const
    {
        return Splitter()->MsgList()->model()->index(row, column).data(Qt::DisplayRole).toString();
    }
    static QString U(const std::string& utf8) { return QString::fromUtf8(utf8.c_str()); }

    std::unique_ptr<TAppFixture> m_fixture;
    QPointer<CMainFrame> m_frame;
};

void CharsetViewTest::Start(const std::string& extraIni)
{
    m_fixture = std::make_unique<TAppFixture>(extraIni);
    // One more area, a JAM echo of the samples, in the fixture's tosser configuration.
    const std::string base = m_fixture->Dir() + "/bases/intl";
    const std::string cfg = m_fixture->Dir() + "/hpt.cfg";
    testsupport::WriteFileBytes(cfg, testsupport::ReadFileBytes(cfg) + "EchoArea INTL.MIXED " + base + " -b Jam\n");
    {
        TAreaRecord record;
        record.tag = "INTL.MIXED";
        record.path = base;
        record.flags = kMbOpenJam | kMbOpenEcho;
        record.kind = 1;
        record.address = TAppFixture::kAddress;
        TEchoAreaPtr area = MakeEchoArea(record);
        QVERIFY(area && area->Base());
        QVERIFY(testsupport::WriteCharsetSamples(*area));
    }
    m_frame = ShowMainWindow(m_fixture->Dir(), QSize(1100, 750));
    QVERIFY(QTest::qWaitForWindowExposed(m_frame));
    CEchoList* areas = Splitter()->EchoList();
    for (int row = 0; row < areas->RowCount(); ++row)
        if (GlobalSettings().areas[size_t(row)]->Tag() == "INTL.MIXED")
            areas->SelectOnly(row);
    QApplication::processEvents();
    QCOMPARE(Splitter()->MsgList()->Area()->Tag(), std::string("INTL.MIXED"));
}

void CharsetViewTest::cleanup()
{
    if (m_frame)
        m_frame->close();
    QTRY_VERIFY(m_frame.isNull());
    FreeAreas(GlobalSettings(), GlobalDescriptionFill());
    m_fixture.reset();
}

void CharsetViewTest::showsEveryMessageInItsOwnSet()
{
    Start();
    const auto& samples = MixedCharsetSamples();
    for (size_t i = 0; i < samples.size(); ++i) {
        const testsupport::TCharsetSample& s = samples[i];
        Show(int(i));
        QCOMPARE(Viewer()->Header()->From()->text(), U(s.from) + QStringLiteral(" (2:5020/77.0)"));
        QCOMPARE(Viewer()->Header()->Subject()->text(), U(s.subject));
        QString body = U(s.body);
        body.replace(QLatin1Char('\r'), QStringLiteral("\r\n"));
        QCOMPARE(ViewerText(), body);
        QCOMPARE(Cell(int(i), CMsgListModel::kFrom), U(s.from));
        QCOMPARE(Cell(int(i), CMsgListModel::kSubject), U(s.subject));
        QCOMPARE(Viewer()->ShownCharset(), s.set);
    }
    // What the display code page holds stays in it; the rest is shown as UTF-8.
    Show(0);
    QVERIFY(!Viewer()->Buffer().IsUtf8());
    Show(3);
    QVERIFY(Viewer()->Buffer().IsUtf8());
    // The menu marks the set of the shown message.
    Show(4);
    QVERIFY(m_frame->CommandState(charset::kUtf8Command).checked);
    QVERIFY(!m_frame->CommandState(charset::CharsetCommand(charset::kCp866)).checked);
}

void CharsetViewTest::chosenSetHoldsForTheShownMessageOnly()
{
    Start();
    Show(0);  // KOI8-R
    QVERIFY(m_frame->SendCommand(charset::CharsetCommand(charset::kCp866)));
    QVERIFY(ViewerText() != U(MixedCharsetSamples()[0].body).replace(QLatin1Char('\r'), QStringLiteral("\r\n")));
    QCOMPARE(Viewer()->ShownCharset(), charset::kCp866);
    // The next message is read by its kludge again; the one without a kludge by the menu's choice.
    Show(4);
    QCOMPARE(Viewer()->ShownCharset(), charset::kUtf8);
    QVERIFY(m_frame->SendCommand(charset::kUtf8Command));
    QCOMPARE(GlobalSettings().charset, charset::kUtf8);
    Show(5);
    QCOMPARE(Viewer()->ShownCharset(), charset::kUtf8);
    QVERIFY(m_frame->SendCommand(charset::CharsetCommand(charset::kCp866)));
    QCOMPARE(ViewerText(), QStringLiteral("Текст в CP866 без клуджа.\r\n"));
}

void CharsetViewTest::kludgesCanBeIgnored()
{
    Start("[Common]\nCharsetKludges=0\n");
    Show(0);  // KOI8-R bytes read as CP866
    QCOMPARE(Viewer()->ShownCharset(), charset::kCp866);
    QVERIFY(Viewer()->Header()->Subject()->text() != U(MixedCharsetSamples()[0].subject));
    QVERIFY(Cell(0, CMsgListModel::kSubject) != U(MixedCharsetSamples()[0].subject));
    Show(4);  // UTF-8 bytes read as CP866, shown as today in CP1251
    QVERIFY(!Viewer()->Buffer().IsUtf8());
    // By hand UTF-8 still reads it.
    QVERIFY(m_frame->SendCommand(charset::kUtf8Command));
    QString body = U(MixedCharsetSamples()[4].body);
    QCOMPARE(ViewerText(), body.replace(QLatin1Char('\r'), QStringLiteral("\r\n")));
}

void CharsetViewTest::screenshotOfAUtf8Message()
{
    Start();
    Show(4);
    QVERIFY(Viewer()->Buffer().IsUtf8());
    const QString folder = QStringLiteral(LV_SCREENSHOT_DIR);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(m_frame->grab().save(folder + QStringLiteral("/utf8-message.png")));
}

QTEST_MAIN(CharsetViewTest)
#include "CharsetViewTest.moc"
