// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Application.h"
#include "platform/ProcessShellRunner.h"
#include "support/EventLoop.h"
#include "support/FakeShellRunner.h"
#include "support/RecordingAlerts.h"
#include "support/RecordingNotifier.h"

#include <memory>

// The program's services as the composition root builds them, with recording alerts and
// notifications, a support folder of the test's own, and either the real shell runner (the CUPS
// tools of the private server) or a fake one. The settings are loaded; nothing is started.
class TestApp {
public:
    enum class Shell { Real, Fake };

    explicit TestApp(const QString& supportFolder, Shell shell = Shell::Real)
        : m_real(m_alerts),
          m_app(std::make_unique<Application>(supportFolder, m_alerts, m_notifier,
                                              shell == Shell::Real
                                                  ? static_cast<ShellRunner&>(m_real)
                                                  : static_cast<ShellRunner&>(m_fake))) {
        m_app->settings().load();
    }

    Application& app() { return *m_app; }
    SettingsStore& settings() { return m_app->settings(); }
    PrinterCatalog& catalog() { return m_app->catalog(); }
    DispatchQueue& queue() { return m_app->dispatchQueue(); }
    Batch& batch() { return m_app->dispatchQueue().batch(); }
    RecordingAlerts& alerts() { return m_alerts; }
    RecordingNotifier& notifier() { return m_notifier; }
    FakeShellRunner& fakeShell() { return m_fake; }
    ProcessShellRunner& realShell() { return m_real; }

    // Starts the application and runs the event loop until start-up is over (the printers are
    // known); false when it did not end in time.
    bool startUntilReady(int timeoutMs = 120'000) {
        bool ready = false;
        const QMetaObject::Connection connection =
            QObject::connect(m_app.get(), &Application::ready, [&ready] { ready = true; });
        m_app->start();
        const bool ended = spinUntil([&ready] { return ready; }, timeoutMs);
        QObject::disconnect(connection);
        return ended;
    }

    // Sets a setting (announcing it, as the settings window does) without saving.
    void set(const QString& key, const QVariant& value) { settings().setValue(key, value); }

private:
    RecordingAlerts m_alerts;
    RecordingNotifier m_notifier;
    FakeShellRunner m_fake;
    ProcessShellRunner m_real;
    std::unique_ptr<Application> m_app;
};
