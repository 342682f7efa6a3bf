// The program as a whole: the shipped files of a first start, the splash, the help path, and the
// end of a session by SIGTERM, which must save like the close box.

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <csignal>
#include <filesystem>

#include "AppFixture.h"
#include "TempDir.h"
#include "app/FirstStart.h"
#include "app/LorvantaApp.h"
#include "app/ProgramSettings.h"
#include "app/SplashWnd.h"
#include "config/AreaDescriptions.h"
#include "config/Settings.h"
#include "config/Templates.h"
#include "config/TosserConfig.h"
#include "platform/ProfileFile.h"

class ProgramTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void installsShippedFilesOnFirstStart();
    void helpPath_data();
    void helpPath();
    void helpOpensTheManualWithoutAHelpFile();
    void splashSwitch();
    void mainWindowTakesMostOfTheScreen();
    void keyPressOnlyHidesTheSplash();
    void splashGoesByItself();
    void terminationSignalSavesLikeTheCloseBox_data();
    void terminationSignalSavesLikeTheCloseBox();
    void emptyAreaListTellsHowToSetATosser();
};

void ProgramTest::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

void ProgramTest::installsShippedFilesOnFirstStart()
{
    testsupport::TempDir dir;
    // The user's own strings file stays as it is.
    testsupport::WriteFileBytes(dir.File("lorvanta.str"), "NOAREASEL=mine\n");
    QVERIFY(InstallShippedFiles(dir.Path()).empty());
    QCOMPARE(QString::fromStdString(testsupport::ReadFileBytes(dir.File("lorvanta.str"))), QStringLiteral("NOAREASEL=mine\n"));
    for (const char* name : kStandardTemplateFiles) {
        QFile shipped(QStringLiteral(":/shipped/templates/%1").arg(QLatin1String(name)));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        const QByteArray bytes = shipped.readAll();
        QVERIFY(!bytes.isEmpty());
        QCOMPARE(QByteArray::fromStdString(testsupport::ReadFileBytes(dir.File(name))), bytes);
    }
    testsupport::TempDir fresh;
    QVERIFY(InstallShippedFiles(fresh.Path()).empty());
    QVERIFY(testsupport::ReadFileBytes(fresh.File("lorvanta.str")).find("NOAREASEL=") != std::string::npos);
    // A folder that cannot be written reports every file it could not install.
    QCOMPARE(InstallShippedFiles(fresh.File("missing/folder")).size(), size_t(1 + kStandardTemplateCount));

    // An installed program copies what its data folder holds, and the built-in copy of the rest.
    testsupport::TempDir data, installed;
    std::filesystem::create_directories(data.File("templates"));
    testsupport::WriteFileBytes(data.File("lorvanta.str"), "NOAREASEL=packaged\n");
    testsupport::WriteFileBytes(data.File("templates/new.tpl"), "packaged new\r\n");
    QVERIFY(InstallShippedFiles(installed.Path(), data.Path()).empty());
    QCOMPARE(testsupport::ReadFileBytes(installed.File("lorvanta.str")), std::string("NOAREASEL=packaged\n"));
    QCOMPARE(testsupport::ReadFileBytes(installed.File("new.tpl")), std::string("packaged new\r\n"));
    QVERIFY(!testsupport::ReadFileBytes(installed.File("answer.tpl")).empty());
}

void ProgramTest::helpPath_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("help");
    QTest::newRow("installed program") << QStringLiteral("/usr/bin/lorvanta") << QStringLiteral("/usr/bin/lorvanta.chm");
    QTest::newRow("short name") << QStringLiteral("l") << QStringLiteral("l.chm");
    QTest::newRow("no name: 4 characters stay") << QString() << QStringLiteral(".hlp");
}

void ProgramTest::helpPath()
{
    QFETCH(QString, program);
    QFETCH(QString, help);
    QCOMPARE(HelpPathFor(program), help);
}

void ProgramTest::helpOpensTheManualWithoutAHelpFile()
{
    const QString saved = HelpFilePath();
    // No help file beside the program: a program run from its build folder opens the manual of
    // its source tree.
    SetHelpFilePath(QStringLiteral("/nonexistent/lorvanta.chm"));
    QVERIFY(ManualPath().endsWith(QStringLiteral("docs/manual/index.html")));
    QVERIFY(QFileInfo::exists(ManualPath()));
    // A help file that exists wins.
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir.File("lorvanta.chm"), "chm");
    SetHelpFilePath(QString::fromStdString(dir.File("lorvanta.chm")));
    QCOMPARE(ManualPath(), QString::fromStdString(dir.File("lorvanta.chm")));
    SetHelpFilePath(saved);
}

void ProgramTest::splashSwitch()
{
    QVERIFY(CLorvantaApp::SplashEnabled({QStringLiteral("lorvanta")}));
    QVERIFY(CLorvantaApp::SplashEnabled({QStringLiteral("lorvanta"), QStringLiteral("file.txt")}));
    QVERIFY(!CLorvantaApp::SplashEnabled({QStringLiteral("lorvanta"), QStringLiteral("/Embedding")}));
    QVERIFY(!CLorvantaApp::SplashEnabled({QStringLiteral("lorvanta"), QStringLiteral("-automation")}));
}

void ProgramTest::mainWindowTakesMostOfTheScreen()
{
    const QRect wide(0, 0, 1920, 1080);
    QCOMPARE(CLorvantaApp::InitialWindowGeometry(wide), QRect(192, 108, 1536, 864));
    // A small screen, its panel at the top: all of what is free.
    const QRect small(0, 24, 1024, 576);
    QCOMPARE(CLorvantaApp::InitialWindowGeometry(small), small);
}

void ProgramTest::keyPressOnlyHidesTheSplash()
{
    QLineEdit edit;
    edit.show();
    QVERIFY(QTest::qWaitForWindowExposed(&edit));
    CSplashWnd::ShowSplashScreen();
    QVERIFY(CSplashWnd::Current());
    QTest::keyClick(&edit, Qt::Key_A);
    QVERIFY(!CSplashWnd::Current());
    // The press was taken by the splash; the release that followed types nothing either.
    QCOMPARE(edit.text(), QString());
    QTest::keyClick(&edit, Qt::Key_B);
    QCOMPARE(edit.text(), QStringLiteral("b"));

    CSplashWnd::ShowSplashScreen();
    QTest::mouseClick(&edit, Qt::RightButton);
    QVERIFY(!CSplashWnd::Current());
}

void ProgramTest::splashGoesByItself()
{
    CSplashWnd::ShowSplashScreen();
    QVERIFY(CSplashWnd::Current());
    QTRY_VERIFY_WITH_TIMEOUT(!CSplashWnd::Current(), 3000);
}

namespace {

// True once process `pid` catches `signal` (its handler is installed).
bool Catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:")) {
            bool ok = false;
            const qulonglong mask = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (mask & (1ull << (signal - 1)));
        }
    }
    return false;
}

}  // namespace

void ProgramTest::terminationSignalSavesLikeTheCloseBox_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM: the session ends") << int(SIGTERM);
    QTest::newRow("SIGHUP: the terminal closes") << int(SIGHUP);
}

void ProgramTest::terminationSignalSavesLikeTheCloseBox()
{
    QFETCH(int, signal);
    TAppFixture fixture;
    QProcess program;
    program.setWorkingDirectory(QString::fromStdString(fixture.Dir()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(LV_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(Catches(program.processId(), signal), 20000);
    // Settings are read before the window comes up; once the shipped files are there and the
    // window is up, the signal must save on the way out.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QString::fromStdString(fixture.Dir() + "/lorvanta.str")), 20000);
    ::kill(pid_t(program.processId()), signal);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    platform::ProfileFile ini(fixture.Ini());
    QCOMPARE(int(ini.Load()), int(platform::ProfileFile::LoadStatus::Read));
    // Written at exit: SU.GENERAL was not opened, so none of its messages counts as seen.
    QVERIFY(ini.HasKey("NewMessages", "SU.GENERAL"));
    QCOMPARE(ini.ReadInt("NewMessages", "SU.GENERAL", -1), 0);
    QVERIFY(ini.HasKey("Editor", "TabSize"));
}

void ProgramTest::emptyAreaListTellsHowToSetATosser()
{
    testsupport::TempDir dir;
    LoadProgramSettings(dir.Path());
    QCOMPARE(int(GlobalSettings().AreaCount()), 0);
    QVERIFY2(AreaListHint().contains(QStringLiteral("[Tosser]")), qPrintable(AreaListHint()));
    // A configured tosser whose file is missing is named in the hint.
    testsupport::WriteFileBytes(dir.File("lorvanta.ini"), "[Tosser]\nType=1\nPath=" + dir.File("nowhere.cfg") + "\n");
    LoadProgramSettings(dir.Path());
    QVERIFY(AreaListHint().contains(QString::fromStdString(dir.File("nowhere.cfg"))));
    // Areas read: no hint.
    TAppFixture fixture;
    LoadProgramSettings(fixture.Dir());
    QVERIFY(GlobalSettings().AreaCount() > 0);
    QCOMPARE(AreaListHint(), QString());
    FreeAreas(GlobalSettings(), GlobalDescriptionFill());
}

int main(int argc, char** argv)
{
    CLorvantaApp app(argc, argv);
    ProgramTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ProgramTest.moc"
