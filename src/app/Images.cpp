// Images drawn from the SVG files of the resources.

#include "app/Images.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {

QPixmap Render(const QString& path, QSize size)
{
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    return pixmap;
}

}  // namespace

QIcon ProgramIcon()
{
    QIcon icon;
    for (int side : {16, 32, 48, 64})
        icon.addPixmap(Render(QStringLiteral(":/images/lorvanta.svg"), QSize(side, side)));
    return icon;
}

QIcon ToolBarIcon(const char* name)
{
    const QString path = QStringLiteral(":/images/toolbar/%1.svg").arg(QLatin1String(name));
    QIcon icon;
    icon.addPixmap(Render(path, QSize(16, 15)));
    icon.addPixmap(Render(path, QSize(32, 30)));
    return icon;
}

QPixmap SplashPixmap() { return Render(QStringLiteral(":/images/splash.svg"), QSize(400, 250)); }
