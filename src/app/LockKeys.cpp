// The lock key panes.

#include "app/LockKeys.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStatusBar>

namespace {

// Whether a lock key's light is on, from the kernel's LED class (readable without privileges
// on most systems); false when it cannot be told.
bool LockLightOn(const char* name)
{
    const QString pattern = QStringLiteral("/sys/class/leds");
    QDir dir(pattern);
    const QStringList entries = dir.entryList({QStringLiteral("*::%1").arg(QLatin1String(name))}, QDir::AllEntries);
    for (const QString& entry : entries) {
        QFile file(dir.absoluteFilePath(entry + QStringLiteral("/brightness")));
        if (file.open(QIODevice::ReadOnly) && file.readAll().trimmed() != "0")
            return true;
    }
    return false;
}

const char* const kTexts[3] = {"CAP", "NUM", "SCRL"};

}  // namespace

TLockPanes AddLockPanes(QStatusBar* bar)
{
    TLockPanes panes{};
    for (int i = 0; i < 3; ++i) {
        panes[size_t(i)] = new QLabel(bar);
        QLabel* label = panes[size_t(i)];
        label->setObjectName(QStringLiteral("pane%1").arg(QLatin1String(kTexts[i])));
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("SCRL")) + 8);
        label->setAlignment(Qt::AlignCenter);
        bar->addPermanentWidget(label);
    }
    UpdateLockPanes(panes);
    return panes;
}

void UpdateLockPanes(const TLockPanes& panes)
{
    static const char* const leds[3] = {"capslock", "numlock", "scrolllock"};
    for (int i = 0; i < 3; ++i)
        if (panes[size_t(i)])
            panes[size_t(i)]->setText(LockLightOn(leds[i]) ? QLatin1String(kTexts[i]) : QString());
}
