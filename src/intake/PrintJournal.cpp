// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/PrintJournal.h"

#include "platform/RegularFileRead.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {
// A journal holds the files of one dispatch step at a time; anything far larger is not ours.
constexpr qint64 kMaxJournalBytes = 4 * 1024 * 1024;

QJsonObject toJson(const PrintJournal::Entry& entry) {
    return {{QStringLiteral("path"), entry.path},
            {QStringLiteral("size"), QString::number(entry.identity.size)},
            {QStringLiteral("modifiedNs"), QString::number(entry.identity.modifiedNs)},
            {QStringLiteral("inode"), QString::number(entry.identity.inode)},
            {QStringLiteral("device"), QString::number(entry.identity.device)},
            {QStringLiteral("origin"), qint64(entry.origin)},
            {QStringLiteral("queue"), entry.queue},
            {QStringLiteral("submission"), entry.submission},
            {QStringLiteral("submittedAt"), entry.submittedAt.toSecsSinceEpoch()},
            {QStringLiteral("stage"), entry.stage == PrintJournal::Stage::HandedOver
                                          ? QStringLiteral("handedOver")
                                          : QStringLiteral("submitting")}};
}

PrintJournal::Entry fromJson(const QJsonObject& object) {
    PrintJournal::Entry entry;
    entry.path = object.value(QStringLiteral("path")).toString();
    entry.identity.size = object.value(QStringLiteral("size")).toString().toLongLong();
    entry.identity.modifiedNs = object.value(QStringLiteral("modifiedNs")).toString().toLongLong();
    entry.identity.inode = object.value(QStringLiteral("inode")).toString().toULongLong();
    entry.identity.device = object.value(QStringLiteral("device")).toString().toULongLong();
    const qint64 origin = object.value(QStringLiteral("origin")).toInteger();
    entry.origin = origin >= 0 && origin <= qint64(PrintOrigin::Station) ? PrintOrigin(origin)
                                                                         : PrintOrigin::Dropped;
    entry.queue = object.value(QStringLiteral("queue")).toString();
    entry.submission = object.value(QStringLiteral("submission")).toString();
    entry.submittedAt =
        QDateTime::fromSecsSinceEpoch(object.value(QStringLiteral("submittedAt")).toInteger());
    entry.stage = object.value(QStringLiteral("stage")).toString() == QLatin1String("handedOver")
                      ? PrintJournal::Stage::HandedOver
                      : PrintJournal::Stage::Submitting;
    return entry;
}
} // namespace

PrintJournal::PrintJournal(QString file) : m_file(std::move(file)) {}

QList<PrintJournal::Entry> PrintJournal::load() {
    m_entries.clear();
    m_setAside.clear();
    if (m_file.isEmpty())
        return m_entries;
    const RegularFileRead file = RegularFileRead::from(m_file, kMaxJournalBytes);
    switch (file.status) {
    case RegularFileRead::Status::Missing:
    case RegularFileRead::Status::Failed:
        return m_entries;
    // A FIFO or a device in its place, or far more than a journal holds: kept aside for a look,
    // never overwritten.
    case RegularFileRead::Status::NotAFile:
    case RegularFileRead::Status::TooLarge:
        putAside();
        return m_entries;
    case RegularFileRead::Status::Read:
        break;
    }
    const QByteArray& content = file.content;
    const QJsonArray array = QJsonDocument::fromJson(content).array();
    for (const QJsonValue& value : array) {
        Entry entry = fromJson(value.toObject());
        if (!entry.path.isEmpty())
            m_entries.append(std::move(entry));
    }
    return m_entries;
}

bool PrintJournal::recordSubmitting(const Entry& entry) {
    const qsizetype at = indexOf(entry.path);
    if (at >= 0)
        m_entries[at] = entry;
    else
        m_entries.append(entry);
    m_entries[indexOf(entry.path)].stage = Stage::Submitting;
    return write();
}

bool PrintJournal::markHandedOver(const QString& path) {
    const qsizetype at = indexOf(path);
    if (at < 0)
        return true;
    m_entries[at].stage = Stage::HandedOver;
    return write();
}

bool PrintJournal::remove(const QString& path) {
    const qsizetype at = indexOf(path);
    if (at < 0)
        return true;
    m_entries.removeAt(at);
    return write();
}

void PrintJournal::putAside() {
    // A free name beside the journal; the journal's own content is never overwritten.
    for (int n = 0; n < 100; ++n) {
        const QString aside = m_file + QStringLiteral(".unread") +
                              (n == 0 ? QString() : QLatin1Char('-') + QString::number(n));
        const QFileInfo asideInfo(aside);
        if (asideInfo.exists() || asideInfo.isSymLink())
            continue;
        if (::rename(QFile::encodeName(m_file).constData(), QFile::encodeName(aside).constData()) ==
            0) {
            m_setAside = aside;
            return;
        }
        break;
    }
    // It stays where it is, and this run records nothing rather than write over it.
    m_setAside = m_file;
    m_readOnly = true;
}

qsizetype PrintJournal::indexOf(const QString& path) const {
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].path == path)
            return i;
    }
    return -1;
}

bool PrintJournal::write() {
    if (m_file.isEmpty())
        return true;
    if (m_readOnly)
        return false;
    QJsonArray array;
    for (const Entry& entry : m_entries)
        array.append(toJson(entry));
    const QByteArray content = QJsonDocument(array).toJson(QJsonDocument::Compact);
    // A new file renamed over the old one: a crash leaves either journal whole. No sync to disk:
    // it would cost more than the print itself, and what the journal guards against is the
    // program ending, not the machine losing power.
    const QString temporary = m_file + QStringLiteral(".new");
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size() || !file.flush()) {
        file.remove();
        return false;
    }
    file.close();
    return ::rename(QFile::encodeName(temporary).constData(),
                    QFile::encodeName(m_file).constData()) == 0;
}
