// Polling for the next modal window.

#include "ModalWindows.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace apptest {

void OnNextModal(QObject* context, std::function<void(QWidget*)> act, QWidget* notThis)
{
    auto* timer = new QTimer(context);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, context, [timer, act, notThis] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == notThis)
            return;
        timer->stop();
        timer->deleteLater();
        act(modal);
    });
    timer->start();
}

}  // namespace apptest
