// The splash picture shown while the settings and the areas load. It goes 750 ms after it
// appeared, or at the first key or mouse press that reaches the application.
#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>

class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    /// Shows the splash unless one is already shown or its picture cannot be had.
    static void ShowSplashScreen();
    /// Hides and destroys the splash (if any) and repaints the main window at once.
    static void HideSplashScreen();
    /// The splash on screen, or null.
    static CSplashWnd* Current();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit CSplashWnd(const QPixmap& picture);
    ~CSplashWnd() override;

    QPixmap m_picture;
    QTimer m_timer;
};
