// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Every message meant for the user passes through here. It is always echoed to standard error;
// the app shows it in a modal box and tests record it, each by overriding present().
class Alerts {
public:
    Alerts() = default;
    virtual ~Alerts() = default;
    Alerts(const Alerts&) = delete;
    Alerts& operator=(const Alerts&) = delete;

    void show(const QString& text);

    // Collects the alerts shown while it lives, so that a caller can also report them to whoever
    // asked for the work (a web client, say). Captures may nest; each sees every alert.
    class Capture {
    public:
        explicit Capture(Alerts& alerts);
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;
        const QStringList& texts() const { return m_texts; }

    private:
        friend class Alerts;
        Alerts& m_alerts;
        Capture* m_outer;
        QStringList m_texts;
    };

protected:
    virtual void present(const QString& text);

private:
    Capture* m_capture = nullptr; // the innermost capture
};
