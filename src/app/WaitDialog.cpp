// The wait dialog and its worker.

#include "app/WaitDialog.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <thread>

CWaitDialog::CWaitDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("id278"));
    setWindowTitle(QStringLiteral("Подождите, пожалуйста"));
    setModal(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("id1082"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("id1083"));
    m_text->setMinimumWidth(320);
    auto* stop = new QPushButton(QStringLiteral("Прервать"), this);
    stop->setObjectName(QStringLiteral("id2"));
    connect(stop, &QPushButton::clicked, this, &CWaitDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_progress);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(stop);
    row->addStretch(1);
    layout->addLayout(row);
}

bool CWaitDialog::Run(const std::function<void(CWaitDialog&)>& work)
{
    m_cancelled = false;
    m_finished = false;
    m_workerDone = false;
    std::thread worker([this, &work] {
        work(*this);
        QMetaObject::invokeMethod(this, [this] {
            m_workerDone = true;
            if (m_waitForWorker)
                m_waitForWorker->quit();
        }, Qt::QueuedConnection);
    });
    exec();
    // After "Прервать" the worker still has to notice; keep answering its calls until it has.
    if (!m_workerDone) {
        QEventLoop loop;
        m_waitForWorker = &loop;
        if (!m_workerDone)
            loop.exec();
        m_waitForWorker = nullptr;
    }
    worker.join();
    return m_finished.load() && !m_cancelled.load();
}

void CWaitDialog::SetRange(int low, int high)
{
    m_lastPos = -1;
    QMetaObject::invokeMethod(this, [this, low, high] { m_progress->setRange(low, high); }, Qt::QueuedConnection);
}

void CWaitDialog::SetPos(int pos)
{
    if (m_lastPos.exchange(pos) == pos)
        return;
    QMetaObject::invokeMethod(this, [this, pos] { m_progress->setValue(pos); }, Qt::QueuedConnection);
}

void CWaitDialog::SetText(const QString& text)
{
    QMetaObject::invokeMethod(this, [this, text] { m_text->setText(text); }, Qt::QueuedConnection);
}

void CWaitDialog::Finish()
{
    QMetaObject::invokeMethod(this, [this] {
        if (m_cancelled.load() || !isVisible())
            return;
        m_finished = true;
        accept();
    }, Qt::QueuedConnection);
}

void CWaitDialog::CallAndWait(const std::function<void()>& call)
{
    QMetaObject::invokeMethod(this, [&call] { call(); }, Qt::BlockingQueuedConnection);
}

void CWaitDialog::reject()
{
    m_cancelled = true;
    QDialog::reject();
}
