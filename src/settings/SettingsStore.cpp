// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsStore.h"

#include "platform/Alerts.h"
#include "platform/RegularFileRead.h"
#include "settings/SettingsFile.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>

// Starting from the defaults lets the getters answer before load() runs.
SettingsStore::SettingsStore(QString supportFolder, Alerts& alerts, QObject* parent)
    : QObject(parent), m_folder(std::move(supportFolder)), m_alerts(alerts),
      m_values(SettingsFile::defaults()) {}

QString SettingsStore::filePath() const {
    return QDir(m_folder).filePath(QString::fromLatin1(SettingsFile::FileName));
}

SettingsStore::LoadResult SettingsStore::load() {
    // Reset to the defaults first, so a second load() drops keys that only the earlier file held.
    m_values = SettingsFile::defaults();
    // An empty folder counts as no file without any read; either way the defaults are saved,
    // though save() writes nothing without a folder, and FirstRun is returned.
    bool missing = m_folder.isEmpty();
    const std::optional<QByteArray> content = missing ? std::nullopt : readFile(missing);
    if (missing) {
        save();
        Q_EMIT loaded();
        return LoadResult::FirstRun;
    }
    // An unreadable file leaves the defaults and m_onDisk as they were; readFile() has already
    // told the user.
    if (!content) {
        Q_EMIT loaded();
        return LoadResult::Unreadable;
    }
    // Recording the content lets reload() ignore this same file; readInto() takes it whether or
    // not it parses.
    m_onDisk = *content;
    SettingsFile::readInto(m_values, m_onDisk);
    Q_EMIT loaded();
    return LoadResult::Loaded;
}

std::optional<QByteArray> SettingsStore::readFile(bool& missing) {
    missing = false;
    // MaxFileBytes caps the read; each failed status becomes a refusal with no content, except
    // Missing, which is silent.
    RegularFileRead file = RegularFileRead::from(filePath(), MaxFileBytes);
    switch (file.status) {
    case RegularFileRead::Status::Missing:
        missing = true;
        return std::nullopt;
    case RegularFileRead::Status::NotAFile:
        refuse(QStringLiteral("it is not a regular file"));
        return std::nullopt;
    case RegularFileRead::Status::TooLarge:
        refuse(QStringLiteral("it is larger than 1 MiB"));
        return std::nullopt;
    case RegularFileRead::Status::Failed:
        refuse(file.error);
        return std::nullopt;
    case RegularFileRead::Status::Read:
        break;
    }
    // Reached only with a regular file's content: a bare LF line is refused before a CR LF line,
    // and both pass the content so the same edit is told once.
    if (const qsizetype line = SettingsFile::bareLineFeedLine(file.content)) {
        refuse(QStringLiteral("line %1 ends with a line feed. Every line of the settings file ends "
                              "with a carriage return (\\r): save the file with CR line ends")
                   .arg(line),
               file.content);
        return std::nullopt;
    }
    if (const qsizetype line = SettingsFile::carriageReturnLineFeedLine(file.content)) {
        refuse(QStringLiteral("line %1 ends with a carriage return and a line feed. Every line of "
                              "the settings file ends with a carriage return (\\r) alone: save the "
                              "file with CR line ends")
                   .arg(line),
               file.content);
        return std::nullopt;
    }
    // A whole file ends the last refusal: the same bad edit made again is told again.
    if (SettingsFile::parses(file.content)) {
        m_refusal.clear();
        m_refusedContent.clear();
    }
    return std::move(file.content);
}

void SettingsStore::refuse(const QString& reason, const QByteArray& content) {
    // Told once for each edit: the same file read again is no news, another edit is.
    if (reason == m_refusal && content == m_refusedContent)
        return;
    // Failures to read pass empty content, so the same failure repeated is told once, until a
    // whole file clears the record.
    m_refusal = reason;
    m_refusedContent = content;
    m_alerts.show(QStringLiteral("Could not read the settings file %1: %2.\n\nThe current "
                                 "settings stay as they are.")
                      .arg(filePath(), reason));
}

bool SettingsStore::save() {
    if (m_folder.isEmpty())
        return false;
    // QSaveFile writes a temporary file and commit() renames it over the old one; nothing reaches
    // filePath() when any step fails.
    QSaveFile file(filePath());
    const QByteArray content = SettingsFile::serialize(m_values);
    // The new file takes the old one's mode; a password narrows it before the file is in place.
    const bool secret = !brokerPassword().isEmpty();
    // The steps short-circuit in order, so a failed open or short write never reaches commit(),
    // and errorString() describes the step that failed.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        (secret && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) ||
        !file.commit()) {
        m_alerts.show(QStringLiteral("Could not save the settings file %1: %2")
                          .arg(file.fileName(), file.errorString()));
        return false;
    }
    // Recording the written content makes the watcher's reload after this store's own save find no
    // change.
    m_onDisk = content;
    return true;
}

bool SettingsStore::reload() {
    bool missing = false;
    const std::optional<QByteArray> content = m_folder.isEmpty() ? std::nullopt : readFile(missing);
    // Content equal to m_onDisk is this store's own save or a read already taken; content that
    // does not parse waits for the next change or for tellIfNotWhole().
    if (!content || *content == m_onDisk || !SettingsFile::parses(*content))
        return false;
    m_onDisk = *content;
    SettingsMap fresh;
    SettingsFile::readInto(fresh, *content);
    QStringList changedKeys;
    // Values are compared as text, so a stored number 3 and the file's "3" count as equal and are
    // not announced; keys that trim to nothing, such as the piece after the last CR, are skipped.
    for (const auto& [key, value] : fresh.entries()) {
        if (key.trimmed().isEmpty())
            continue;
        if (!m_values.contains(key) ||
            SettingValue::toText(m_values.value(key)) != SettingValue::toText(value))
            changedKeys.append(key);
    }
    // Every value is in place before the first announcement, so a service that reads several
    // keys sees the edit whole.
    for (const QString& key : changedKeys)
        m_values.set(key, fresh.value(key));
    for (const QString& key : changedKeys)
        Q_EMIT changed(key);
    return !changedKeys.isEmpty();
}

void SettingsStore::tellIfNotWhole() {
    bool missing = false;
    const std::optional<QByteArray> content = m_folder.isEmpty() ? std::nullopt : readFile(missing);
    // Content already taken, or this store's own save, is not checked again.
    if (!content || *content == m_onDisk)
        return;
    const QString fault = SettingsFile::firstFault(*content);
    // An empty fault means the file parses, so nothing is told.
    if (!fault.isEmpty())
        refuse(fault + QStringLiteral(". Every line of the settings file is a key, a colon and a "
                                      "value, ended by a carriage return (\\r)"),
               *content);
}

void SettingsStore::setValue(const QString& key, const QVariant& value) {
    m_values.set(key, value);
    Q_EMIT changed(key);
}

void SettingsStore::remove(const QString& key) {
    m_values.remove(key);
    // Announced even when the key was absent and nothing was removed.
    Q_EMIT changed(key);
}

bool SettingsStore::askPrinter() const {
    return m_values.boolean(QStringLiteral("askPrinter"));
}

QString SettingsStore::selectedPrinter() const {
    return m_values.text(QStringLiteral("SelectedPrinter"));
}

QString SettingsStore::selectedSize() const {
    return m_values.text(QStringLiteral("SelectedSize"));
}

bool SettingsStore::hasSelectedSize() const {
    return m_values.contains(QStringLiteral("SelectedSize"));
}

bool SettingsStore::translateDpi() const {
    return m_values.boolean(QStringLiteral("TranslateDPI"));
}

bool SettingsStore::translateExact() const {
    return m_values.boolean(QStringLiteral("TranslateExact"));
}

qint64 SettingsStore::fromDpi() const {
    return m_values.integer(QStringLiteral("FromDPI"));
}

qint64 SettingsStore::toDpi() const {
    return m_values.integer(QStringLiteral("ToDPI"));
}

bool SettingsStore::forceSize() const {
    return m_values.boolean(QStringLiteral("forceSize"));
}

bool SettingsStore::pdfsAllowed() const {
    // A missing key keeps PDFs ignored.
    return m_values.contains(QStringLiteral("IgnorePDFs")) &&
           !m_values.boolean(QStringLiteral("IgnorePDFs"));
}

bool SettingsStore::skipIncompatible() const {
    // A missing key counts as on.
    return !m_values.contains(QStringLiteral("skipincompatible")) ||
           m_values.boolean(QStringLiteral("skipincompatible"));
}

bool SettingsStore::moveOrDeleteDropped() const {
    return m_values.boolean(QStringLiteral("movDelDropped"));
}

bool SettingsStore::watchFolder() const {
    return m_values.boolean(QStringLiteral("watchFolder"));
}

QString SettingsStore::watchLocation() const {
    return m_values.text(QStringLiteral("watchLocation"));
}

int SettingsStore::watchPeriodMs() const {
    // Clamped before the multiplication: 0 gives 1000 ms and a week gives 86,400,000 ms, which
    // fits in an int.
    const qint64 seconds = std::clamp<qint64>(
        m_values.integer(QStringLiteral("watchCheckFrequency")), 1, 24 * 60 * 60);
    return int(seconds * 1000);
}

bool SettingsStore::deleteAfterPrint() const {
    // Any nonzero value, negative ones included, means move.
    return m_values.integer(QStringLiteral("watchDelMove")) == 0;
}

QString SettingsStore::watchMoveLocation() const {
    return m_values.text(QStringLiteral("watchMoveLocation"));
}

bool SettingsStore::urlScheme() const {
    return m_values.boolean(QStringLiteral("URLScheme"));
}

bool SettingsStore::webService() const {
    return m_values.boolean(QStringLiteral("WebService"));
}

qint64 SettingsStore::webServicePort() const {
    return m_values.integer(QStringLiteral("WebService_Port"));
}

QString SettingsStore::webServiceToken() const {
    return m_values.text(QStringLiteral("WebService_Token"));
}

qint64 SettingsStore::displayStyle() const {
    return m_values.integer(QStringLiteral("DisplayStyle"));
}

bool SettingsStore::showJobProblems() const {
    const QString key = QStringLiteral("showJobProblems");
    // As with skipIncompatible(), only a key that is present and off turns this off.
    return !m_values.contains(key) || m_values.boolean(key);
}

bool SettingsStore::showNotifications() const {
    return m_values.boolean(QStringLiteral("showNotifications"));
}

QString SettingsStore::brokerUrl() const {
    return m_values.text(QStringLiteral("Broker_URL"));
}

QString SettingsStore::brokerStation() const {
    return m_values.text(QStringLiteral("Broker_Station"));
}

QString SettingsStore::brokerUser() const {
    return m_values.text(QStringLiteral("Broker_User"));
}

QString SettingsStore::brokerPassword() const {
    return m_values.text(QStringLiteral("Broker_Password"));
}

QString SettingsStore::brokerCaFile() const {
    return m_values.text(QStringLiteral("Broker_CAFile"));
}

QList<StationRole> SettingsStore::brokerRoles() const {
    // A value that does not parse gives an empty list, the same as no roles.
    return StationRoles::parse(m_values.text(QStringLiteral("Broker_Roles")))
        .value_or(QList<StationRole>());
}

bool SettingsStore::centralPrinting() const {
    return !brokerUrl().isEmpty() && !brokerStation().isEmpty();
}
