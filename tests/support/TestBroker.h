// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// A Mosquitto of the test's own from scripts/broker, on 127.0.0.1, with the central user
// (USER:PASSWORD, central:central unless given) and the stations given as NAME:PASSWORD. Stopped by
// its PID at the end, and its folder removed.
class TestBroker {
public:
    explicit TestBroker(QStringList stations, QString central = QStringLiteral("central:central"));
    ~TestBroker();
    TestBroker(const TestBroker&) = delete;
    TestBroker& operator=(const TestBroker&) = delete;

    // Whether mosquitto and its password tool are installed (scripts/install-deps installs them).
    static bool available();

    // The first start takes a new folder and a free port; a later one the same folder and port,
    // so the stored sessions and the messages queued for them come back: a broker restart.
    bool start();
    void stop();
    bool running() const { return !m_pid.isEmpty(); }

    int port() const { return m_port; }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port); }
    QString folder() const { return m_dir; }

private:
    QStringList m_stations;
    QString m_central;
    QString m_dir;
    QString m_pid;
    int m_port = 0;
};
