// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/SettingsMap.h"
#include "settings/StationRoles.h"

#include <QObject>
#include <QString>

#include <optional>

class Alerts;

// The settings of the run: loaded from "skelPrfs.prf" in the support folder, saved atomically,
// and announced key by key, so services follow a change without being told by whoever made it.
// Every key of the file is kept, unknown ones included, in its order and first spelling.
class SettingsStore final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsStore)
public:
    enum class LoadResult {
        Loaded,     // the file was read
        FirstRun,   // there was no file: the defaults were saved as the new one
        Unreadable, // the file exists but could not be read (the user has been told)
    };

    // A settings file is a few hundred bytes; anything near this is not one.
    static constexpr qint64 MaxFileBytes = 1024 * 1024;

    SettingsStore(QString supportFolder, Alerts& alerts, QObject* parent = nullptr);

    QString supportFolder() const { return m_folder; }
    QString filePath() const;

    // Defaults, then the settings file over them. Only a regular file of at most 1 MiB whose
    // lines all end with a carriage return is read; another keeps the defaults (and is told).
    LoadResult load();
    // Rewrites the settings file; the new file replaces the old one in a single rename, so a
    // failed save leaves the previous settings intact. Once it holds the broker password, only its
    // owner may read it (mode 0600). False (after telling the user) on failure.
    bool save();
    // Reads the file again after it changed on disk: when it parses and differs from what this
    // store last read or wrote, each key it holds takes its value, and each key whose value that
    // changed is announced. A key the file lacks keeps its value, so a file caught half-written
    // at the end of a line changes nothing it does not hold yet. A file that does not parse
    // (stopped inside a line, say) is left for the next change; one that cannot be taken (a
    // pipe, too large, a line ended by a line feed) is told once for each edit and changes
    // nothing. True when something changed.
    bool reload();
    // After the file has stayed as it is for a while: one that still does not parse is no save
    // caught half-written but an edit that cannot be read. The user is told once which line and
    // how to mend it; nothing changes.
    void tellIfNotWhole();

    const SettingsMap& values() const { return m_values; }
    QVariant value(const QString& key) const { return m_values.value(key); }
    bool contains(const QString& key) const { return m_values.contains(key); }
    // Sets a value and announces it; nothing is written until save().
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Printing
    bool askPrinter() const;
    QString selectedPrinter() const;
    QString selectedSize() const;
    bool hasSelectedSize() const;
    bool translateDpi() const;
    // "TranslateExact": translation keeps printed sizes exactly (Zpl::scaleExact); off when the
    // key is missing.
    bool translateExact() const;
    qint64 fromDpi() const;
    qint64 toDpi() const;
    bool forceSize() const;
    // PDFs are printed only when "IgnorePDFs" is present and off.
    bool pdfsAllowed() const;
    // Folders are searched by extension unless "skipincompatible" is present and off.
    bool skipIncompatible() const;
    bool moveOrDeleteDropped() const;

    // Watching
    bool watchFolder() const;
    QString watchLocation() const;
    // "watchCheckFrequency" in milliseconds: fractions cut to whole seconds, at least one second
    // and at most a day.
    int watchPeriodMs() const;
    // "watchDelMove": 0 deletes printed files, anything else moves them to watchMoveLocation().
    bool deleteAfterPrint() const;
    QString watchMoveLocation() const;

    // Web service and links
    bool urlScheme() const;
    bool webService() const;
    qint64 webServicePort() const;
    QString webServiceToken() const;

    // Central printing
    QString brokerUrl() const;
    QString brokerStation() const;
    QString brokerUser() const;
    QString brokerPassword() const;
    QString brokerCaFile() const;
    // The printers' role names; none while "Broker_Roles" does not parse.
    QList<StationRole> brokerRoles() const;
    // On when both a broker and the station's name are set.
    bool centralPrinting() const;

    // Display
    qint64 displayStyle() const;
    bool showNotifications() const;
    // "showJobProblems": tell about jobs that do not print; on when the file has no such key.
    bool showJobProblems() const;

Q_SIGNALS:
    // A key's value was set (also when it was set to the value it had).
    void changed(const QString& key);
    // The file was loaded afresh.
    void loaded();

private:
    // The file's content when it can be taken; otherwise nothing, the user told why. `missing` is
    // set when there is no file at all.
    std::optional<QByteArray> readFile(bool& missing);
    // Tells why the file was not taken, unless that was the last thing told about the same
    // `content` (empty when the file could not be read at all).
    void refuse(const QString& reason, const QByteArray& content = {});

    QString m_folder;
    Alerts& m_alerts;
    SettingsMap m_values;
    // The file's content as this store last read or wrote it: its own saves are no news.
    QByteArray m_onDisk;
    // Why the file was last not taken; empty once it was.
    QString m_refusal;
    QByteArray m_refusedContent;
};
