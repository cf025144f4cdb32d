// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/Batch.h"

#include "platform/Notifier.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

Batch::Batch(const SettingsStore& settings, Notifier& notifier, QObject* parent)
    : QObject(parent), m_settings(settings), m_notifier(notifier) {
    m_endTimer.setSingleShot(true);
    m_endTimer.setInterval(1000);
    connect(&m_endTimer, &QTimer::timeout, this, &Batch::endDue);
}

void Batch::countPrinted(const QString& path, const PrinterRef& printer, const QString& name) {
    m_lastPrinted = path;
    m_lastName = name.isEmpty() ? QFileInfo(path).fileName() : name;
    m_lastPrinter = printer;
    ++m_printedCount;
    m_selection.setHasPrinted(true);
}

void Batch::countFate(const AfterPrint::Fate& fate) {
    using Kind = AfterPrint::Fate::Kind;
    if (fate.kind == Kind::Moved) {
        ++m_movedCount;
        m_movedTo = fate.folder;
    } else if (fate.kind == Kind::Deleted) {
        ++m_deletedCount;
    }
}

void Batch::startEndTimer(bool restart) {
    if (m_endTimer.isActive() && !restart)
        return;
    m_endTimer.start();
}

void Batch::holdEndTimer() {
    m_wasActive = m_endTimer.isActive();
    m_held = true;
    m_endTimer.stop();
}

void Batch::releaseEndTimer() {
    if (m_held && m_wasActive)
        m_endTimer.start();
    m_held = false;
}

namespace {
// What became of the batch's files, after the words of what was printed: files that vanish from
// a folder must not do so without a word.
QString fateText(qint64 printed, qint64 moved, qint64 deleted, const QString& folder) {
    const QString where = QStringLiteral("moved to ") + QDir::toNativeSeparators(folder);
    const QString subject =
        printed == 1 ? QStringLiteral("; the file was ") : QStringLiteral("; the files were ");
    if (moved == printed && deleted == 0)
        return subject + where;
    if (deleted == printed && moved == 0)
        return subject + QStringLiteral("deleted");
    QStringList parts;
    if (moved > 0)
        parts.append(QString::number(moved) + QLatin1Char(' ') + where);
    if (deleted > 0)
        parts.append(QString::number(deleted) + QStringLiteral(" deleted"));
    return parts.isEmpty() ? QString() : QStringLiteral("; ") + parts.join(QStringLiteral(", "));
}
} // namespace

QString Batch::notificationBody() const {
    if (m_printedCount <= 0)
        return QString();
    return printedText() + fateText(m_printedCount, m_movedCount, m_deletedCount, m_movedTo);
}

QString Batch::printedText() const {
    // Not the selection: by the time the batch ends, an empty watch tick or another request
    // may have chosen another printer.
    const QString printerName =
        m_lastPrinter ? m_lastPrinter->description() : QStringLiteral("the printer");
    if (m_printedCount > 1)
        return QString::number(m_printedCount) + QStringLiteral(" files were sent to ") +
               printerName;
    const QString prefix = m_sender.isEmpty() ? QString() : m_sender + QStringLiteral(" sent ");
    const QString fileName = m_lastPrinted.isEmpty() ? QString() : m_lastName;
    QString what;
    if (!m_notifyTitle.isEmpty())
        what = m_notifyTitle;
    else if (!fileName.isEmpty())
        what = fileName;
    if (prefix.isEmpty())
        return (what.isEmpty() ? QStringLiteral("A file") : what) +
               QStringLiteral(" was sent to ") + printerName;
    return prefix + (what.isEmpty() ? QStringLiteral("a file") : what) + QStringLiteral(" to ") +
           printerName;
}

void Batch::end() {
    if (m_settings.showNotifications() && m_printedCount >= 1 && !m_lastPrinted.isEmpty())
        m_notifier.post(QString::fromLatin1(NotificationTitle), notificationBody());
    m_printedCount = 0;
    m_movedCount = 0;
    m_deletedCount = 0;
    m_movedTo.clear();
    m_selection.close();
    m_notifyTitle.clear();
    m_sender.clear();
}
