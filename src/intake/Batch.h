// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/AfterPrint.h"
#include "printers/BatchSelection.h"

#include <QObject>
#include <QString>
#include <QTimer>

class Notifier;
class SettingsStore;

// One print batch: the dispatches that fall within a second of each other, up to the
// notification that ends it. Holds the batch's printer selection, what it printed, and the
// title and sender a remote job or web request gave it.
class Batch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Batch)
public:
    Batch(const SettingsStore& settings, Notifier& notifier, QObject* parent = nullptr);

    BatchSelection& selection() { return m_selection; }
    const BatchSelection& selection() const { return m_selection; }

    // A file went to `printer`; the notification names the printer the files went to, and the
    // file by `name` (empty: the file's own name).
    void countPrinted(const QString& path, const PrinterRef& printer, const QString& name = {});
    // What became of a printed file after printing; the notification says it.
    void countFate(const AfterPrint::Fate& fate);
    qint64 printedCount() const { return m_printedCount; }
    // The last file printed; kept across batches.
    QString lastPrinted() const { return m_lastPrinted; }

    QString notifyTitle() const { return m_notifyTitle; }
    void setNotifyTitle(const QString& title) { m_notifyTitle = title; }
    QString sender() const { return m_sender; }
    void setSender(const QString& sender) { m_sender = sender; }

    // The end timer: single-shot, one second. `restart` starts the second anew when it runs.
    void startEndTimer(bool restart);
    bool isEndTimerActive() const { return m_endTimer.isActive(); }
    // While the user chooses a printer the batch must not end.
    void holdEndTimer();
    void releaseEndTimer();

    // The notification text for the batch as it stands, with what became of the files (moved or
    // deleted); empty when nothing was printed.
    QString notificationBody() const;
    // Tells the user what the batch printed (when "showNotifications" is on) and closes it: the
    // count, title and sender are cleared and the selection from before the batch is put back.
    void end();

    static constexpr char NotificationTitle[] = "Document sent to printer";

Q_SIGNALS:
    // The end timer fell due; whoever runs the dispatches decides whether the batch ends now.
    void endDue();

private:
    // The first words of the notification: what was sent to which printer.
    QString printedText() const;

    const SettingsStore& m_settings;
    Notifier& m_notifier;
    BatchSelection m_selection;
    qint64 m_printedCount = 0;
    QString m_lastPrinted;
    QString m_lastName;
    PrinterRef m_lastPrinter;
    qint64 m_movedCount = 0;
    qint64 m_deletedCount = 0;
    QString m_movedTo;
    QString m_notifyTitle;
    QString m_sender;
    QTimer m_endTimer;
    bool m_held = false;
    bool m_wasActive = false;
};
