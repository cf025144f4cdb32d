// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/StationEvent.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// A station's jobs on disk, from the moment each is received until a day after it ended. A job
// is two files named by a digest of its key, so that a key never steers a path: the label
// ("ID.zpl", …) and the entry ("ID.json") that makes it a job, written second. A label without an
// entry is a receipt cut short, which the broker sends again. The label goes once it is handed to
// CUPS (the print journal sees to it across a crash); the entry stays, so that a repeat of the key
// prints nothing. Each write replaces its file in one rename. "told.log" lists the jobs whose
// final event the broker has taken.
class StationSpool final {
public:
    struct Entry {
        QString id; // names the job's files
        QString key;
        QString printer; // the printer's description
        QString queue;
        QString size;      // the label size's name; empty: the printer's own
        QString extension; // of the label file
        QString name;      // what the label goes by in CUPS and the tray
        QDateTime receivedAt;
        // Hand-overs started; the last one's job carries submission() in CUPS.
        int attempt = 0;
        StationEvent last; // the latest event told

        QString submission() const;
    };

    // Ended jobs are forgotten after this: a key repeated later prints again.
    static constexpr qint64 KeepMs = 24LL * 60 * 60 * 1000;

    explicit StationSpool(QString folder);

    const QString& folder() const { return m_folder; }
    static QString idOf(const QString& key);
    QString labelPath(const Entry& entry) const;

    bool contains(const QString& id) const;
    std::optional<Entry> read(const QString& id) const;
    // The label, then the entry; false, with neither left, when either could not be written.
    bool add(const Entry& entry, const QByteArray& label);
    bool update(const Entry& entry);
    bool hasLabel(const Entry& entry) const;
    void removeLabel(const Entry& entry) const;

    // The jobs, in the order they were received. Labels without an entry, and jobs ended more
    // than KeepMs before `now`, are removed.
    QList<Entry> load(const QDateTime& now);

    // The broker has taken the final event of job `id`.
    void noteTold(const QString& id);
    // Jobs whose final event the broker took, as load() found them.
    const QSet<QString>& told() const { return m_told; }

private:
    QString entryPath(const QString& id) const;
    QString toldPath() const;
    bool write(const QString& path, const QByteArray& content) const;

    QString m_folder;
    QSet<QString> m_told;
};
