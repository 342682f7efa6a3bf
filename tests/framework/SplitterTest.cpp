// The splitter's bar position and the distance its move hook reports.

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "framework/Splitter.h"

using framework::CSplitter;

class SplitterTest : public QObject {
    Q_OBJECT
private slots:
    void reportsDragDistance();
    void firstPaneKeepsItsSizeOnResize();
};

void SplitterTest::reportsDragDistance()
{
    CSplitter splitter(Qt::Horizontal);
    splitter.addWidget(new QLabel(QStringLiteral("left")));
    splitter.addWidget(new QLabel(QStringLiteral("right")));
    splitter.resize(600, 300);
    splitter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splitter));
    splitter.SetBarPosition(150);
    QCOMPARE(splitter.BarPosition(), 150);

    QSignalSpy moved(&splitter, &CSplitter::barMoved);
    // Drag the bar by its handle, 30 pixels to the right and then 10 back.
    QWidget* handle = splitter.handle(1);
    const QPoint grip = handle->rect().center();
    // Global positions are taken before the handle moves under the mouse.
    const QPointF start = handle->mapToGlobal(QPointF(grip));
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    for (int dx : {30, 20}) {
        const QPointF global = start + QPointF(dx, 0);
        QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(global), global, Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
    }
    QTest::mouseRelease(handle, Qt::LeftButton, {}, handle->mapFromGlobal(start + QPointF(20, 0)).toPoint());

    int total = 0;
    for (const QList<QVariant>& args : moved)
        total += args.at(0).toInt();
    QCOMPARE(total, 20);
    QCOMPARE(splitter.BarPosition(), 170);
}

void SplitterTest::firstPaneKeepsItsSizeOnResize()
{
    CSplitter splitter(Qt::Vertical);
    splitter.addWidget(new QLabel(QStringLiteral("top")));
    splitter.addWidget(new QLabel(QStringLiteral("bottom")));
    splitter.setStretchFactor(0, 0);
    splitter.setStretchFactor(1, 1);
    splitter.resize(400, 500);
    splitter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splitter));
    splitter.SetBarPosition(120);
    QSignalSpy moved(&splitter, &CSplitter::barMoved);
    splitter.resize(400, 800);
    QCOMPARE(splitter.BarPosition(), 120);
    QCOMPARE(moved.count(), 0);
}

QTEST_MAIN(SplitterTest)
#include "SplitterTest.moc"
