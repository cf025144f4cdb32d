// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "intake/PrintOrigin.h"
#include "platform/FileIdentity.h"

#include <QDateTime>
#include <QList>
#include <QString>

// What was on its way to CUPS when the program last stopped. Before a file is submitted its
// identity is recorded, and after the hand-over that it was handed over; the entry goes once the
// file has been moved or deleted. A crash between printing and deleting therefore leaves an entry
// that the next start finishes instead of printing the file a second time. Every change replaces
// the journal file in one rename.
class PrintJournal {
public:
    enum class Stage { Submitting, HandedOver };

    struct Entry {
        QString path;
        FileIdentity identity;
        PrintOrigin origin = PrintOrigin::WatchFolder;
        QString queue;
        // The identity the submission's job carries in CUPS (LprCommand); empty in the entries of
        // older versions, which named jobs by file name.
        QString submission;
        QDateTime submittedAt;
        Stage stage = Stage::Submitting;
    };

    // `file` empty: a journal that records nothing.
    explicit PrintJournal(QString file);

    static constexpr char FileName[] = "printJournal.json";

    // The entries the file holds; an unreadable or damaged journal holds none. A journal that is
    // not a plain file, or larger than any journal the program writes, is not read: it is renamed
    // aside (setAside() tells where) rather than overwritten by the next change.
    QList<Entry> load();
    // Where load() put the journal it could not read: empty when it read it, the journal's own
    // path when it could not be moved (the journal then records nothing in this run).
    const QString& setAside() const { return m_setAside; }
    const QString& file() const { return m_file; }
    const QList<Entry>& entries() const { return m_entries; }

    // Each returns false when the journal could not be written.
    bool recordSubmitting(const Entry& entry);
    bool markHandedOver(const QString& path);
    bool remove(const QString& path);

private:
    bool write();
    qsizetype indexOf(const QString& path) const;

    void putAside();

    QString m_file;
    QString m_setAside;
    bool m_readOnly = false;
    QList<Entry> m_entries;
};
