// SPDX-License-Identifier: GPL-3.0-or-later
#include "intake/StationSpool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace {
// An entry is a few hundred bytes; anything far larger is not ours.
constexpr qint64 MaxEntryBytes = 64 * 1024;
// told.log grows by one line per acknowledged final event. A larger file is not read, so no job
// counts as told and their final events are emitted again.
constexpr qint64 MaxToldBytes = 16 * 1024 * 1024;

// The id is not stored, because read() derives it from the file name and checks it against the
// key.
QJsonObject toObject(const StationSpool::Entry& entry) {
    return {{QStringLiteral("Key"), entry.key},
            {QStringLiteral("Printer"), entry.printer},
            {QStringLiteral("Queue"), entry.queue},
            {QStringLiteral("Size"), entry.size},
            {QStringLiteral("Extension"), entry.extension},
            {QStringLiteral("Name"), entry.name},
            {QStringLiteral("ReceivedAt"), entry.receivedAt.toUTC().toString(Qt::ISODateWithMs)},
            {QStringLiteral("Attempt"), entry.attempt},
            {QStringLiteral("Last"), entry.last.toObject()}};
}

// Forty lowercase hex digits, the length of idOf()'s output; uppercase is rejected. load() skips
// files whose base name fails this, such as told.log.
bool isId(const QString& text) {
    return text.size() == 40 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
           });
}

// One to eight lowercase ASCII letters, so an extension cannot add a dot, a slash or any other
// path part.
bool isExtension(const QString& text) {
    return !text.isEmpty() && text.size() <= 8 &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
}
} // namespace

// For example, attempt 2 gives the id followed by "-2". Each dispatch raises attempt, so each
// hand-over has its own submission.
QString StationSpool::Entry::submission() const {
    return id + QLatin1Char('-') + QString::number(attempt);
}

StationSpool::StationSpool(QString folder) : m_folder(std::move(folder)) {}

// toHex() yields lowercase, which is what isId() accepts.
QString StationSpool::idOf(const QString& key) {
    return QString::fromLatin1(
        QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
}

QString StationSpool::entryPath(const QString& id) const {
    return m_folder + QLatin1Char('/') + id + QStringLiteral(".json");
}

QString StationSpool::labelPath(const Entry& entry) const {
    return m_folder + QLatin1Char('/') + entry.id + QLatin1Char('.') + entry.extension;
}

QString StationSpool::toldPath() const {
    return m_folder + QStringLiteral("/told.log");
}

bool StationSpool::contains(const QString& id) const {
    return QFileInfo::exists(entryPath(id));
}

// Size is checked before opening, so an oversized file is never read. A missing file fails to open
// and a key that does not hash to the id is rejected; both give nullopt.
std::optional<StationSpool::Entry> StationSpool::read(const QString& id) const {
    QFile file(entryPath(id));
    if (file.size() > MaxEntryBytes || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Entry entry;
    entry.id = id;
    entry.key = object.value(QStringLiteral("Key")).toString();
    entry.printer = object.value(QStringLiteral("Printer")).toString();
    entry.queue = object.value(QStringLiteral("Queue")).toString();
    entry.size = object.value(QStringLiteral("Size")).toString();
    entry.extension = object.value(QStringLiteral("Extension")).toString();
    entry.name = object.value(QStringLiteral("Name")).toString();
    entry.receivedAt = QDateTime::fromString(object.value(QStringLiteral("ReceivedAt")).toString(),
                                             Qt::ISODateWithMs);
    entry.attempt = object.value(QStringLiteral("Attempt")).toInt();
    entry.last = StationEvent::fromObject(object.value(QStringLiteral("Last")).toObject());
    // The extension names a file: only what this class writes is taken.
    if (!isExtension(entry.extension) || idOf(entry.key) != id)
        return std::nullopt;
    return entry;
}

// The folder is created when needed and set to owner-only access on each write. QSaveFile writes a
// temporary file and renames it on commit, so a failed write leaves the old file as it was.
bool StationSpool::write(const QString& path, const QByteArray& content) const {
    if (!QDir().mkpath(m_folder))
        return false;
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() &&
           file.commit();
}

// Label first: a crash between the two writes leaves a label without an entry, which load()
// removes. On failure both paths are removed.
bool StationSpool::add(const Entry& entry, const QByteArray& label) {
    const QString labelFile = labelPath(entry);
    if (write(labelFile, label) && update(entry))
        return true;
    QFile::remove(labelFile);
    QFile::remove(entryPath(entry.id));
    return false;
}

bool StationSpool::update(const Entry& entry) {
    return write(entryPath(entry.id),
                 QJsonDocument(toObject(entry)).toJson(QJsonDocument::Compact));
}

bool StationSpool::hasLabel(const Entry& entry) const {
    return QFileInfo::exists(labelPath(entry));
}

void StationSpool::removeLabel(const Entry& entry) const {
    QFile::remove(labelPath(entry));
}

// Reads the told list, scans the folder, drops expired ended jobs and orphaned labels, sorts what
// remains and rewrites told.log.
QList<StationSpool::Entry> StationSpool::load(const QDateTime& now) {
    QSet<QString> toldBefore;
    QFile toldFile(toldPath());
    if (toldFile.size() <= MaxToldBytes && toldFile.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : toldFile.readAll().split('\n'))
            toldBefore.insert(QString::fromLatin1(line.trimmed()));
    }
    toldFile.close();

    QList<Entry> entries;
    QSet<QString> labelled;
    const QDir dir(m_folder);
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString id = info.completeBaseName();
        if (!isId(id))
            continue;
        // Any other file with an id as its base name is a possible label, for example "ID.zpl".
        if (info.suffix() != QLatin1String("json")) {
            labelled.insert(info.fileName());
            continue;
        }
        const std::optional<Entry> entry = read(id);
        if (!entry) {
            // Not readable as ours: left alone, and its key is not taken again while it stays.
            continue;
        }
        // For example, a job that ended 25 hours before now loses its entry and its key may print
        // again. An entry whose time is invalid is kept.
        if (entry->last.isFinal() && entry->last.time.isValid() &&
            entry->last.time.msecsTo(now) > KeepMs) {
            QFile::remove(info.filePath());
            continue;
        }
        entries.append(*entry);
    }
    // A label whose entry never came: its message was not acknowledged.
    QSet<QString> expected;
    for (const Entry& entry : entries)
        expected.insert(entry.id + QLatin1Char('.') + entry.extension);
    // A label counts only beside a loaded entry with the same extension. Labels of expired or
    // unreadable entries, or with another extension, are removed.
    for (const QString& name : labelled) {
        if (!expected.contains(name))
            QFile::remove(dir.filePath(name));
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.receivedAt < b.receivedAt; });

    // The list keeps only the jobs still here.
    m_told.clear();
    QByteArray kept;
    for (const Entry& entry : entries) {
        if (toldBefore.contains(entry.id)) {
            m_told.insert(entry.id);
            kept += entry.id.toLatin1() + '\n';
        }
    }
    if (!entries.isEmpty() || QFileInfo::exists(toldPath()))
        write(toldPath(), kept);
    return entries;
}

// If the file cannot be opened, the id is known only in memory, and after a restart its final
// event is sent again.
void StationSpool::noteTold(const QString& id) {
    m_told.insert(id);
    // Appended, not replaced: a line cut short by a crash is only a job told again.
    QFile file(toldPath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(id.toLatin1() + '\n');
}
