// The splash window.

#include "app/SplashWnd.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>

#include "app/Images.h"

namespace {

CSplashWnd* g_splash = nullptr;

}  // namespace

CSplashWnd::CSplashWnd(const QPixmap& picture)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_picture(picture)
{
    setObjectName(QStringLiteral("splash"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(m_picture.deviceIndependentSize().toSize());
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    m_timer.setSingleShot(true);
    m_timer.setInterval(750);
    connect(&m_timer, &QTimer::timeout, this, &CSplashWnd::HideSplashScreen);
    m_timer.start();
}

CSplashWnd::~CSplashWnd()
{
    if (g_splash == this)
        g_splash = nullptr;
}

void CSplashWnd::ShowSplashScreen()
{
    if (g_splash)
        return;
    const QPixmap picture = SplashPixmap();
    if (picture.isNull())
        return;
    g_splash = new CSplashWnd(picture);
    g_splash->show();
    g_splash->repaint();
}

void CSplashWnd::HideSplashScreen()
{
    CSplashWnd* splash = g_splash;
    if (!splash)
        return;
    g_splash = nullptr;
    splash->hide();
    splash->deleteLater();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != splash && top->isVisible())
            top->repaint();
}

CSplashWnd* CSplashWnd::Current() { return g_splash; }

void CSplashWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}
