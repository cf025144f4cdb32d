// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrinterCondition.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class Notifier;
class SettingsStore;

// Tells the user when one of our printers reports a problem: one notification per problem, in
// plain words and naming the printer as users know it, and one when it is ready again, unless
// job problems are not to be told. A printer that does not answer tells nothing either way: it
// neither raises a problem nor ends one.
class PrinterProblemNotices final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterProblemNotices)
public:
    // `describe`: the description of a queue, as users know the printer.
    PrinterProblemNotices(Notifier& notifier, const SettingsStore& settings,
                          std::function<QString(const QString& queue)> describe,
                          QObject* parent = nullptr);

    // What the queue's printer said last; the same problem again is not told again.
    void notePrinterCondition(const QString& queue, const PrinterCondition& condition);

private:
    Notifier& m_notifier;
    const SettingsStore& m_settings;
    std::function<QString(const QString&)> m_describe;
    // The problem told for each queue, in its plain words, until the printer is ready again.
    QHash<QString, QString> m_told;
};
