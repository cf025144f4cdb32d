// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/BatchEnd.h"

#include "app/App.h"
#include "intake/Dispatch.h"
#include "platform/Notifier.h"

namespace Printing {

// Single-shot with a one-second interval, so one tick follows the last start(). A start() while
// the timer runs restarts the period.
watchTimer::watchTimer(QObject* parent) : QTimer(parent) {
    setSingleShot(true);
    setInterval(1000);
    connect(this, &QTimer::timeout, this, &watchTimer::Event_Action);
}

// Ending the batch resets the count and the printer selection. While a dispatch is busy,
// deferEndOfBatch hands the ending over instead, so the reset cannot happen in the middle of that
// dispatch.
void watchTimer::Event_Action() {
    if (FileHandling::dispatchBusy()) {
        FileHandling::deferEndOfBatch();
        return;
    }
    endOfBatch();
}

// For example, with printedCount 3 the text is "3 files were sent to " and the printer's
// ExternalName. With one file, sender "desk-2" and no title, it is "desk-2 sent a.zpl to " and the
// printer. With neither sender nor name, it is "A file was sent to the printer".
QString notificationBody(const BatchState& batch) {
    if (batch.printedCount <= 0)
        return QString();
    const QString printer =
        batch.selectedPrinter ? batch.selectedPrinter->ExternalName : QStringLiteral("the printer");
    // With several files, the title, sender and file name are all ignored and only the count is
    // shown.
    if (batch.printedCount > 1)
        return QString::number(batch.printedCount) + QStringLiteral(" files were sent to ") +
               printer;
    const QString prefix =
        batch.sender.isEmpty() ? QString() : batch.sender + QStringLiteral(" sent ");
    const QString fileName =
        batch.lastPrintedItem.isNull() ? QString() : batch.lastPrintedItem.name();
    QString what;
    // A notify title wins over the printed item's file name.
    if (!batch.notifyTitle.isEmpty())
        what = batch.notifyTitle;
    else if (!fileName.isEmpty())
        what = fileName;
    if (prefix.isEmpty())
        return (what.isEmpty() ? QStringLiteral("A file") : what) +
               QStringLiteral(" was sent to ") + printer;
    return prefix + (what.isEmpty() ? QStringLiteral("a file") : what) + QStringLiteral(" to ") +
           printer;
}

void endOfBatch() {
    BatchState& batch = state();
    App* app = App::instance();
    const bool show = app && app->prefs().boolean(QStringLiteral("showNotifications"));
    // A count without a printed item posts nothing. The batch is closed below whether or not a
    // notification went out.
    if (show && batch.printedCount >= 1 && !batch.lastPrintedItem.isNull())
        Notifications::post(QString::fromLatin1(NotificationTitle), notificationBody(batch));
    batch.printedCount = 0;
    batch.useForBatch = false;
    // The printer and size from before the batch come back, and the prev fields are emptied.
    batch.selectedPrinter = batch.prevPrinter;
    batch.prevPrinter = nullptr;
    batch.selectedSize = batch.prevSize;
    batch.prevSize = nullptr;
    batch.notifyTitle.clear();
    batch.sender.clear();
    batch.batchOpen = false;
}

} // namespace Printing
