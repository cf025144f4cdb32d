// SPDX-License-Identifier: GPL-3.0-or-later
#include "web/PrintKeys.h"

#include "platform/Clock.h"
#include "platform/RegularFileRead.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace {
const QString KeyMember = QStringLiteral("key");
const QString AtMember = QStringLiteral("at");
const QString ReplyMember = QStringLiteral("reply");
} // namespace

PrintKeys::PrintKeys(QString file, const Clock& clock, qsizetype maxKeys)
    : m_file(std::move(file)), m_clock(clock), m_maxKeys(maxKeys) {}

PrintKeys::~PrintKeys() = default;

PrintKeys::Claim PrintKeys::claim(const QString& key, const HttpRespond& respond) {
    load();
    const qint64 nowMs = m_clock.now().toMSecsSinceEpoch();
    dropExpired(nowMs);
    const auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        m_entries.insert(key, Entry{nowMs, std::nullopt, false, {}});
        dropOldestAnswered();
        save();
        return Claim::New;
    }
    if (found->reply) {
        respond(*found->reply);
        return Claim::Repeated;
    }
    if (found->interrupted)
        return Claim::Interrupted;
    found->waiting.append(respond);
    return Claim::Repeated;
}

void PrintKeys::settle(const QString& key, const QByteArray& reply, bool keep) {
    const auto found = m_entries.find(key);
    if (found == m_entries.end() || found->reply)
        return;
    const QList<HttpRespond> waiting = std::exchange(found->waiting, {});
    if (keep)
        found->reply = reply;
    else
        m_entries.erase(found);
    save();
    for (const HttpRespond& respond : waiting)
        respond(reply);
}

void PrintKeys::load() {
    if (std::exchange(m_loaded, true) || m_file.isEmpty())
        return;
    // A file that cannot be read or understood holds no keys; the next change replaces it.
    const RegularFileRead file = RegularFileRead::from(m_file, MaxFileBytes);
    if (file.status != RegularFileRead::Status::Read)
        return;
    const QJsonArray entries = QJsonDocument::fromJson(file.content).array();
    for (const QJsonValue& value : entries) {
        const QJsonObject object = value.toObject();
        const QString key = object.value(KeyMember).toString();
        if (key.isEmpty() || key.size() > MaxKeyLength || !object.value(AtMember).isDouble())
            continue;
        Entry entry{object.value(AtMember).toInteger(), std::nullopt, true, {}};
        if (object.value(ReplyMember).isString()) {
            entry.reply = object.value(ReplyMember).toString().toUtf8();
            entry.interrupted = false;
        }
        m_entries.insert(key, std::move(entry));
    }
    dropOldestAnswered();
}

void PrintKeys::dropExpired(qint64 nowMs) {
    m_entries.removeIf([nowMs](const auto& item) {
        const Entry& entry = item.value();
        // A request still under way keeps its key however long it takes.
        const bool underWay = !entry.reply && !entry.interrupted;
        return !underWay && nowMs - entry.atMs >= KeepMs;
    });
}

void PrintKeys::dropOldestAnswered() {
    if (m_entries.size() <= m_maxKeys)
        return;
    QList<std::pair<qint64, QString>> finished;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (it->reply || it->interrupted)
            finished.append({it->atMs, it.key()});
    }
    std::sort(finished.begin(), finished.end());
    const qsizetype excess = std::min(m_entries.size() - m_maxKeys, finished.size());
    for (qsizetype i = 0; i < excess; ++i)
        m_entries.remove(finished[i].second);
}

void PrintKeys::save() const {
    if (m_file.isEmpty())
        return;
    QJsonArray entries;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        QJsonObject object{{KeyMember, it.key()}, {AtMember, it->atMs}};
        if (it->reply)
            object.insert(ReplyMember, QString::fromUtf8(*it->reply));
        entries.append(object);
    }
    // Something other than a regular file in the file's place is replaced, not written through.
    const QFileInfo existing(m_file);
    if (existing.isSymLink() || (existing.exists() && !existing.isFile()))
        QFile::remove(m_file);
    // Written whole and renamed into place: a crash leaves the old keys or the new ones.
    QSaveFile file(m_file);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(entries).toJson(QJsonDocument::Compact));
        file.commit();
    }
}
