// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class Alerts;
class FolderChooser;
class PathLabel;
class SettingsStore;
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

// The "Watch Folder" page of the settings window: watching on or off, the watched folder and its
// check frequency, what happens to printed files (deleted, or moved to a folder), and which
// files are skipped. Every change is stored and saved at once; the application follows the
// watching settings as they change.
class WatchFolderPane final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WatchFolderPane)
public:
    static constexpr int FixedHeight = 346;

    WatchFolderPane(SettingsStore& settings, Alerts& alerts, FolderChooser& chooser,
                    QWidget* parent = nullptr);

    // Fills the controls from the settings; stores nothing.
    void load();

    bool isWatching() const;
    // Whether a watched folder has been chosen ("Folder: Not Set" otherwise).
    bool hasFolder() const;
    // Switches watching off as the user would, storing it.
    void stopWatching();

private:
    void onWatchToggled(bool on);
    void onSetWatchFolder();
    void onFrequencyEdited(const QString& text);
    void onMoveDeleteToggled(bool on);
    void onAfterPrintChosen(int segment);
    void onSetMoveFolder();
    void showWatchFolder(const QString& path);
    void showMoveFolder(const QString& path);
    void reveal(const QString& folder);
    void store(const QString& key, const QVariant& value);

    SettingsStore& m_settings;
    Alerts& m_alerts;
    FolderChooser& m_chooser;
    QCheckBox* m_watchEnableChk;
    PathLabel* m_watchLocLbl;
    QPushButton* m_revealWatchBtn;
    QPushButton* m_setWatchLocBtn;
    QLineEdit* m_checkFrqFld;
    QCheckBox* m_movDelDroppedChk;
    QButtonGroup* m_afterPrintSeg;
    QWidget* m_afterPrintBox;
    PathLabel* m_moveLocLbl;
    QPushButton* m_revealMoveLocBtn;
    QPushButton* m_setMoveLocBtn;
    QCheckBox* m_skipIncompatibleChk;
    QCheckBox* m_ignorePdfChk;
    QString m_watchFolder; // empty: "Folder: Not Set"
    QString m_moveFolder;  // empty: "Move To: Not Set"
    bool m_loading = false;
};
