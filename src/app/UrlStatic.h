// A link in a dialog: blue text on the dialog's background, the hand cursor over it, and a left
// click opening its target with the desktop's default program.
#pragma once

#include <QLabel>

class CUrlStatic : public QLabel {
    Q_OBJECT
public:
    CUrlStatic(const QString& text, const QString& target, QWidget* parent);

    QString Target() const { return m_target; }
    void SetTarget(const QString& target) { m_target = target; }

signals:
    /// The target was handed to the desktop (a click with a non-empty target).
    void opened(const QString& target);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_target;
};
