// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StatusItem.h"

#include "ui/Appearance.h"
#include "ui/TemplateImage.h"

#include <QApplication>
#include <QEvent>
#include <QPixmap>
#include <QStyle>

StatusItem::StatusItem(const QString& version, QObject* parent) : QSystemTrayIcon(parent) {
    setToolTip(QStringLiteral("Waiting For Files"));
    QAction* versionEntry = m_menu.addAction(QStringLiteral("Skelvane v") + version);
    versionEntry->setEnabled(false);
    m_menu.addSeparator();
    m_recentJobs.setTitle(QStringLiteral("Recent Jobs"));
    m_recentJobs.setEnabled(false);
    m_menu.addMenu(&m_recentJobs);
    QAction* preferences =
        m_menu.addAction(QStringLiteral("Preferences"), this, &StatusItem::settingsRequested);
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    preferences->setShortcutVisibleInContextMenu(true);
    m_preferences = preferences;
    m_menu.addSeparator();
    m_menu.addAction(QStringLiteral("Quit"), this, &StatusItem::quitRequested);
    setContextMenu(&m_menu);
    connect(this, &QSystemTrayIcon::activated, this, [this](ActivationReason reason) {
        if (reason == Trigger)
            Q_EMIT settingsRequested();
    });
    updateIcon();
    qApp->installEventFilter(this);
    show();
}

QIcon StatusItem::templateIcon(bool darkPanel) {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(TemplateImage::recoloured(
            TemplateImage::statusIcon(size), darkPanel ? QColor(Qt::white) : QColor(Qt::black))));
    return icon;
}

bool StatusItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        updateIcon();
    return QSystemTrayIcon::eventFilter(watched, event);
}

void StatusItem::showJobs(const QList<TrackedJob>& recent, bool stuck,
                          const QStringList& stoppedQueues) {
    m_recentJobs.clear();
    for (const TrackedJob& job : recent) {
        const QString text = job.file + QStringLiteral(" \u2014 ") + job.printer +
                             QStringLiteral(" \u2014 ") + job.stateText();
        // Notifications say it in plain words; here CUPS's own words stay whole.
        const QString detail = job.reason.isEmpty() ? QString() : job.cupsMessage.simplified();
        // A PDF job offers it too, to say that it has no preview.
        const bool showable = !job.copy.isEmpty() || job.pdf;
        if (!showable && !job.canCancel() && !job.canPrintAgain() && detail.isEmpty()) {
            m_recentJobs.addAction(text)->setEnabled(false);
            continue;
        }
        QMenu* entry = m_recentJobs.addMenu(text);
        const int key = job.key;
        if (showable)
            entry->addAction(QStringLiteral("Show Label"), this,
                             [this, key] { Q_EMIT showLabelRequested(key); });
        if (job.canCancel())
            entry->addAction(QStringLiteral("Cancel"), this,
                             [this, key] { Q_EMIT cancelRequested(key); });
        if (job.canPrintAgain())
            entry->addAction(QStringLiteral("Print Again"), this,
                             [this, key] { Q_EMIT printAgainRequested(key); });
        if (!detail.isEmpty())
            entry->addAction(QStringLiteral("CUPS: ") + detail)->setEnabled(false);
    }
    m_recentJobs.setEnabled(!recent.isEmpty());

    qDeleteAll(std::exchange(m_resumeEntries, {}));
    for (const QString& queue : stoppedQueues) {
        auto* resume =
            new QAction(stoppedQueues.size() == 1 ? QStringLiteral("Resume Printer")
                                                  : QStringLiteral("Resume Printer ") + queue,
                        &m_menu);
        connect(resume, &QAction::triggered, this,
                [this, queue] { Q_EMIT resumeRequested(queue); });
        m_menu.insertAction(m_preferences, resume);
        m_resumeEntries.append(resume);
    }

    if (stuck != m_stuck) {
        m_stuck = stuck;
        setToolTip(stuck ? QStringLiteral("A print job is waiting")
                         : QStringLiteral("Waiting For Files"));
        updateIcon();
    }
}

void StatusItem::updateIcon() {
    // A stuck job shows as the desktop's warning sign, which reads on any panel.
    if (m_stuck)
        setIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
    else
        setIcon(templateIcon(Appearance::isDark(QApplication::palette())));
}
