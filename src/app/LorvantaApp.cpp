// Start-up and the application-wide event hooks.

#include "app/LorvantaApp.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "app/FaultReport.h"
#include "app/FirstStart.h"
#include "app/MainFrame.h"
#include "app/ProgramSettings.h"
#include "app/SplashWnd.h"
#include "compose/Version.h"
#include "config/AreaDescriptions.h"
#include "config/ProgramLocation.h"
#include "config/Settings.h"
#include "config/TosserConfig.h"
#include "msgbase/MsgBase.h"

namespace {

// The signal handler only writes a byte into this pair; the event loop reads it.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

}  // namespace

CLorvantaApp::CLorvantaApp(int& argc, char** argv) : QApplication(argc, argv)
{
    uint16_t record[5] = {2, 2, 0, 0, 0};
    MbStartup(record);
    setApplicationName(QStringLiteral("Lorvanta"));
    setApplicationVersion(QString::fromLatin1(ProductVersion()));
    // The desktop entry installed with the program, so that docks show its name and icon.
    setDesktopFileName(QStringLiteral("org.lorvanta.Lorvanta"));
    setQuitOnLastWindowClosed(true);

    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0) {
        ::fcntl(g_signalPipe[1], F_SETFL, O_NONBLOCK);
        m_signalNotifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
        connect(m_signalNotifier, &QSocketNotifier::activated, this, &CLorvantaApp::OnTerminationSignal);
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        // The end of a session (SIGTERM), Ctrl+C (SIGINT) and the loss of the terminal the
        // program was started from (SIGHUP) all close the main window.
        for (int signal : {SIGTERM, SIGINT, SIGHUP})
            ::sigaction(signal, &action, nullptr);
    }
}

CLorvantaApp::~CLorvantaApp()
{
    delete m_mainFrame.data();
    // Every base is closed here, while the process is whole, not by exit hooks.
    FreeAreas(GlobalSettings(), GlobalDescriptionFill());
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::signal(signal, SIG_DFL);
    for (int& fd : g_signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

bool CLorvantaApp::SplashEnabled(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString a = arguments[i];
        if (a.startsWith(QLatin1Char('/')) || a.startsWith(QLatin1Char('-')))
            a.remove(0, 1);
        if (a.compare(QLatin1String("Embedding"), Qt::CaseInsensitive) == 0 ||
            a.compare(QLatin1String("Automation"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

bool CLorvantaApp::InitInstance()
{
    const std::string programDir = ProgramDirectory();
    const std::vector<std::string> notInstalled =
        InstallShippedFiles(programDir, InstalledDataDirectory(RunningExecutablePath()));
    if (SplashEnabled(arguments()))
        CSplashWnd::ShowSplashScreen();
    const TProgramStartResult start = LoadProgramSettings(programDir);

    m_mainFrame = new CMainFrame;
    m_mainFrame->setAttribute(Qt::WA_DeleteOnClose);
    // The session ends with the main window, whatever other window (the splash) is still up.
    connect(m_mainFrame, &QObject::destroyed, this, &QCoreApplication::quit);
    SetHelpFilePath(HelpPathFor(applicationFilePath()));
    // Maximised by a window manager; without one (or while it has not acted yet) the window
    // still takes most of the screen instead of its minimal size.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_mainFrame->setGeometry(InitialWindowGeometry(screen->availableGeometry()));
    m_mainFrame->showMaximized();
    m_mainFrame->repaint();
    // What the settings load could not read is told once the window is up; then, without a
    // tosser (the area list stays empty), the configurations found on this machine are offered.
    const std::vector<std::string> faults = StartFaults(start, GlobalMessageStrings(), notInstalled);
    QMetaObject::invokeMethod(
        m_mainFrame,
        [frame = m_mainFrame, faults] {
            if (!faults.empty())
                frame->ShowStartFaults(faults);
            if (frame)
                frame->OfferTosserSetup();
        },
        Qt::QueuedConnection);
    // A signal that came while starting up closes the window once the event loop runs.
    if (m_closeRequested)
        QMetaObject::invokeMethod(m_mainFrame, &CMainFrame::CloseForSignal, Qt::QueuedConnection);
    return true;
}

QRect CLorvantaApp::InitialWindowGeometry(const QRect& available)
{
    // Most of a large screen, all of a small one, centred.
    const bool small = available.width() < 1024 || available.height() < 700;
    const QSize size = small ? available.size() : QSize(available.width() * 4 / 5, available.height() * 4 / 5);
    QRect rect(QPoint(0, 0), size);
    rect.moveCenter(available.center());
    return rect;
}

bool CLorvantaApp::notify(QObject* receiver, QEvent* event)
{
    if (CSplashWnd::Current()) {
        const QEvent::Type type = event->type();
        bool dismiss = type == QEvent::KeyPress;
        if (type == QEvent::MouseButtonPress || type == QEvent::NonClientAreaMouseButtonPress) {
            const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
            dismiss = button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
        }
        if (dismiss) {
            CSplashWnd::HideSplashScreen();
            return true;
        }
    }
    return QApplication::notify(receiver, event);
}

void CLorvantaApp::OnTerminationSignal()
{
    char buffer[16];
    [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], buffer, sizeof buffer);
    if (m_mainFrame)
        CloseForTermination(m_mainFrame);
    else
        m_closeRequested = true;
}

void CLorvantaApp::CloseForTermination(QWidget* mainWindow)
{
    // Innermost first; a window that will not go is left after a bounded number of tries.
    for (int i = 0; i < 32; ++i) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == mainWindow)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    // The main window closes as for a signal: what it cannot write at exit is logged, with no
    // box to hold the session's end.
    if (auto* frame = qobject_cast<CMainFrame*>(mainWindow))
        frame->CloseForSignal();
    else if (mainWindow)
        mainWindow->close();
}

CMainFrame* CLorvantaApp::MainFrame() const { return m_mainFrame.data(); }
