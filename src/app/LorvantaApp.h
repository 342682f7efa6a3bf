// The application object: it starts the message base layer when it is built, and InitInstance
// runs the start-up in its order (shipped files, splash, settings and areas, main window). While
// the splash is up, the first key or mouse press only takes it away. SIGTERM, SIGINT and SIGHUP
// close the main window as its close box does, so a session's logout or a closed terminal keeps
// the last-read marks and settings.
#pragma once

#include <QApplication>
#include <QPointer>
#include <QRect>

class CMainFrame;
class QSocketNotifier;

class CLorvantaApp : public QApplication {
    Q_OBJECT
public:
    CLorvantaApp(int& argc, char** argv);
    ~CLorvantaApp() override;

    /// Runs the start-up; true when the main window is up.
    bool InitInstance();
    CMainFrame* MainFrame() const;

    /// The end of a session: every modal window still up is cancelled (its caller goes on as after
    /// "Отмена"), then `mainWindow` is closed as its close box closes it. Without the first step a
    /// dialog left open would keep its own event loop running and the program with it.
    static void CloseForTermination(QWidget* mainWindow);
    /// Where the main window goes before it is maximised, on a screen whose free area is
    /// `available`: four fifths of it, centred; all of a small screen.
    static QRect InitialWindowGeometry(const QRect& available);

    /// False when the command line carries /Embedding or /Automation (or -Embedding ...).
    static bool SplashEnabled(const QStringList& arguments);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void OnTerminationSignal();

    QPointer<CMainFrame> m_mainFrame;
    QSocketNotifier* m_signalNotifier = nullptr;
    bool m_closeRequested = false;  // a signal came before the main window was up
};
