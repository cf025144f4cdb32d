// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Prefs.h"
#include "platform/FileItem.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <optional>

class HTTPServer;
class QTimer;

// The application object: owns the settings for the whole run and the long-lived services.
class App final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(App)
public:
    static constexpr char Version[] = "2025.10.16";

    // `supportFolder` empty: the user's data folder + "/Quillmere".
    explicit App(QString supportFolder = QString(), QObject* parent = nullptr);
    ~App() override;

    // The single application object (nullptr when none exists).
    static App* instance();

    // The settings, loaded on first use.
    Prefs& prefs();
    void setPrefs(Prefs prefs) { m_prefs = std::move(prefs); }
    bool hasPrefs() const { return m_prefs.has_value(); }

    bool firstLoad = true;
    // The support folder: the settings file and spool.zpl live here.
    QString supportLoc;

    // The default support folder, created when missing.
    static QString defaultSupportFolder();

    // Start-up: support folder, printer table, settings, watched folder, web service, status item.
    void Event_Open();

    // The web service on the "WebService_Port" setting. The server is made on the first start and
    // kept; a stop only ends listening; a restart picks up a changed port.
    void Server_Start();
    void Server_Stop();
    void Server_Restart();
    HTTPServer* mServer = nullptr;

    // Folder watching: a repeating timer whose every tick dispatches the folder of the
    // "watchLocation" setting. Created stopped on first use, with the period of
    // "watchCheckFrequency" (whole seconds, at least 1).
    QTimer* FolderWatchTimer();
    void setFolderWatchTimer(QTimer* timer);
    void Watcher_Start(const FileItem& folder = FileItem());
    void Watcher_Stop();
    void Watcher_Restart(const FileItem& folder = FileItem());
    // The tick: dispatches the watched folder, unless its previous dispatch is still running or
    // waiting (a tick inside it would print its files a second time).
    void FilesystemModifiedTimer(QTimer* timer);
    // Start-up: with watching on, starts the watcher and dispatches the folder once, so files
    // already waiting are printed; a folder that is gone is reported and watching switched off.
    void StartWatchingAtLaunch();
    // The period in milliseconds the setting asks for.
    int watchPeriodMs();

    // A document the desktop asked us to open: dispatched as dropped when it exists.
    void Event_OpenDocument(const FileItem& item);
    // Files dropped on the settings window, in the drag's order; each one is its own dispatch.
    void Event_DropObject(const QList<FileItem>& items);
    // A chosen item of the status item's menu, by title ("Preferences", "Quit").
    void StatusItemHandler(const QString& title);

    // A desktop request: event class "GURL" opens the skvln:// link `link`, event ID "rapp" shows
    // the settings window. Always false: nothing is left for a default handler to take over.
    bool HandleDesktopRequest(const QString& eventClass, const QString& eventID,
                              const QString& link = QString());

    // The last resort for an error that nothing handled: sends a crash report and returns false
    // (the application must end); true when there was no error.
    static bool Event_UnhandledException(std::exception_ptr error);
    // The kind name of an error ("NilObjectException", ...), empty when none fits.
    static QString typeOfException(std::exception_ptr error);
    // Posts the report to the crash-report address and waits for the answer (30 seconds at most).
    static void SendCrashLog(const QString& kind, const QString& details);

private:
    QPointer<QTimer> mFolderWatchTimer;
    std::optional<Prefs> m_prefs;
};
