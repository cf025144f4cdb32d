// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/HttpRequestHandler.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

class Clock;

// The replies of print requests that carried a key. A client whose request timed out cannot know
// whether its label printed; when it asks again with the same key, it gets the first request's
// reply instead of a second label. Keys are kept for a day in a file of the support folder,
// replaced in one rename at every change, so that a restart keeps them.
class PrintKeys final {
    Q_DISABLE_COPY_MOVE(PrintKeys)
public:
    static constexpr char FileName[] = "printKeys.json";
    static constexpr qsizetype MaxKeyLength = 200;
    static constexpr qint64 KeepMs = 24LL * 60 * 60 * 1000;
    // The oldest answered keys give way beyond this, so that the file stays small enough to be
    // rewritten at every request.
    static constexpr qsizetype MaxKeys = 2000;

    // `file` empty: keys are kept only while the program runs.
    PrintKeys(QString file, const Clock& clock, qsizetype maxKeys = MaxKeys);
    ~PrintKeys();

    // A file larger than the keys can make is not ours.
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

    enum class Claim {
        New,         // the caller does the work and calls settle() with its reply
        Repeated,    // `respond` has the first request's reply, now or once it comes
        Interrupted, // the first request was under way when the program stopped: its fate is
                     // unknown, and nothing is printed for this key again
    };
    Claim claim(const QString& key, const HttpRespond& respond);
    // The reply of the request that claimed `key`; requests waiting for it get it too. Not
    // `keep`: the key is forgotten, so that a later request with it does the work anew (the
    // reply refused the work for now, and nothing was printed).
    void settle(const QString& key, const QByteArray& reply, bool keep = true);

private:
    struct Entry {
        qint64 atMs = 0;
        std::optional<QByteArray> reply; // none: under way, or interrupted
        bool interrupted = false;        // under way when the program last stopped
        QList<HttpRespond> waiting;      // repeats of a request under way
    };

    void load();
    void dropExpired(qint64 nowMs);
    void dropOldestAnswered();
    void save() const;

    QString m_file;
    const Clock& m_clock;
    qsizetype m_maxKeys;
    QHash<QString, Entry> m_entries;
    bool m_loaded = false;
};
