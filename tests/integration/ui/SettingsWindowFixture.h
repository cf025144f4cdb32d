// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/AutostartEntry.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsMap.h"
#include "settings/SettingsStore.h"
#include "support/CatalogLoading.h"
#include "support/FakeCupsQueues.h"
#include "support/RecordingAlerts.h"
#include "support/TestApp.h"
#include "support/TestFolders.h"
#include "ui/FolderChooser.h"
#include "ui/SettingsWindow.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

// Answers the folder chooser with a path set by the test, and keeps the prompts it was shown
// and the folders it was opened at.
class ScriptedFolderChooser final : public FolderChooser {
public:
    void answerWith(const QString& path) { m_answer = path; }
    QStringList prompts() const { return m_prompts; }
    QStringList startFolders() const { return m_startFolders; }

    QString chooseFolder(QWidget*, const QString& prompt, const QString& startFolder) override {
        m_prompts.append(prompt);
        m_startFolders.append(startFolder);
        return m_answer;
    }

private:
    QString m_answer;
    QStringList m_prompts;
    QStringList m_startFolders;
};

// The settings window over the program's services, as the running program builds it: two
// label queues played by a fake CUPS, a settings file of the test's own, the folder chooser
// answered by the test and the autostart folder in the test's folder.
class SettingsWindowFixture : public ::testing::Test {
protected:
    // `settings`: the settings file's content; null for a first run without a file.
    void open(const QByteArray& settings) {
        if (!settings.isNull())
            m_folders.writeFile(QStringLiteral("data/Quillmere/skelPrfs.prf"), settings);
        const bool firstRun = settings.isNull();
        m_app = std::make_unique<TestApp>(m_folders.supportFolder(), TestApp::Shell::Fake);
        FakeCupsQueues queues(m_app->fakeShell());
        for (const auto& [queue, description] :
             {std::pair{QStringLiteral("Desk203"), QStringLiteral("Desk 203")},
              std::pair{QStringLiteral("Desk300"), QStringLiteral("Desk 300")}}) {
            queues.add(queue, description);
            ASSERT_TRUE(FakeCupsQueues::installPpd(m_folders.driverFolder(), description));
        }
        loadPrinters(m_app->catalog());
        m_autostart =
            std::make_unique<AutostartEntry>(QStringLiteral("/opt/skel vane/skelvane"),
                                             m_folders.root() + QStringLiteral("/config"));
        m_window = std::make_unique<SettingsWindow>(SettingsWindow::Services{
            m_app->settings(), m_app->catalog(), m_app->batch().selection(), m_app->alerts(),
            m_chooser, *m_autostart, QStringLiteral(SKELVANE_VERSION)});
        m_before = fileBytes();
        m_window->loadScreen(firstRun);
    }

    QByteArray fileBytes() const {
        QFile file(m_app->settings().filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    bool fileUnchangedSinceOpening() const { return fileBytes() == m_before; }
    // A key as the settings file holds it: its text, "<absent>" when the file has no line for it
    // (empty values are left out of the file) and "<no file>" when there is no file. Read straight
    // from the file, with no defaults and without creating it, so that a key never written cannot
    // pass for one written empty.
    QString stored(const QString& key) const {
        QFile file(m_app->settings().filePath());
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("<no file>");
        SettingsMap values;
        SettingsFile::readInto(values, file.readAll());
        return values.contains(key) ? values.text(key) : QStringLiteral("<absent>");
    }
    template <typename T> T* child(const QString& name) const {
        T* found = m_window->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // A new folder below the test's folder.
    QString makeFolder(const QString& name) const {
        const QString path = m_folders.root() + QLatin1Char('/') + name;
        QDir().mkpath(path);
        return path;
    }

    TestApp& app() { return *m_app; }
    SettingsWindow& window() { return *m_window; }
    ScriptedFolderChooser& chooser() { return m_chooser; }
    AutostartEntry& autostart() { return *m_autostart; }
    const TestFolders& folders() const { return m_folders; }

private:
    TestFolders m_folders;
    ScriptedFolderChooser m_chooser;
    std::unique_ptr<TestApp> m_app;
    std::unique_ptr<AutostartEntry> m_autostart;
    std::unique_ptr<SettingsWindow> m_window;
    QByteArray m_before;
};
