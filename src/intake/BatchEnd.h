// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printing/BatchState.h"

#include <QString>
#include <QTimer>

namespace Printing {

// The notification timer of a batch: single-shot, one second. Its tick ends the batch, but never
// while a dispatch is running or waiting; the dispatch then starts the period anew once it is idle.
class watchTimer final : public QTimer {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(watchTimer)
public:
    explicit watchTimer(QObject* parent = nullptr);
    void Event_Action();
};

// The notification text for the batch as it stands; empty when nothing was printed.
QString notificationBody(const BatchState& batch);

// Tells the user what the batch printed (when "showNotifications" is on) and closes it: the count,
// title and sender are cleared and the selection from before the batch is put back.
void endOfBatch();

inline constexpr char NotificationTitle[] = "Document sent to printer";

} // namespace Printing
