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
    m_printers.setTitle(QStringLiteral("Printers"));
    m_printers.setEnabled(false);
    m_menu.addMenu(&m_printers);
    QAction* preferences =
        m_menu.addAction(QStringLiteral("Preferences"), this, &StatusItem::settingsRequested);
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    preferences->setShortcutVisibleInContextMenu(true);
    m_preferences = preferences;
    m_menu.addSeparator();
    m_menu.addAction(QStringLiteral("Quit"), this, &StatusItem::quitRequested);
    setContextMenu(&m_menu);
    connect(&m_menu, &QMenu::aboutToShow, this, &StatusItem::menuOpening);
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

    m_stuck = stuck;
    updateWarning();
}

QString StatusItem::stateWords(const PrinterCondition& condition) {
    if (!condition.isProblem()) {
        return condition.state == PrinterCondition::State::Ready ? QStringLiteral("Ready")
                                                                 : QStringLiteral("Unknown");
    }
    QString words = condition.problemText();
    if (!words.isEmpty())
        words[0] = words[0].toUpper();
    return words;
}

void StatusItem::showPrinters(const QList<PrinterLine>& printers) {
    m_printers.clear();
    m_printerProblems.clear();
    for (const PrinterLine& line : printers) {
        m_printers
            .addAction(line.printer + QStringLiteral(" \u2014 ") + stateWords(line.condition))
            ->setEnabled(false);
        if (line.condition.isProblem())
            m_printerProblems.append(line.condition.problemSentence(line.printer));
    }
    m_printers.setEnabled(!printers.isEmpty());
    updateWarning();
}

void StatusItem::updateWarning() {
    QStringList why = m_printerProblems;
    if (m_stuck)
        why.prepend(QStringLiteral("A print job is waiting"));
    setToolTip(why.isEmpty() ? QStringLiteral("Waiting For Files") : why.join(u'\n'));
    if (m_warning != !why.isEmpty()) {
        m_warning = !why.isEmpty();
        updateIcon();
    }
}

void StatusItem::updateIcon() {
    // A stuck job or a printer's problem shows as the desktop's warning sign, which reads on any
    // panel.
    if (m_warning)
        setIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
    else
        setIcon(templateIcon(Appearance::isDark(QApplication::palette())));
}
