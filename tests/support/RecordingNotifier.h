// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Notifier.h"

#include <QStringList>

// Records each notification as "TITLE | BODY".
class RecordingNotifier final : public Notifier {
public:
    void post(const QString& title, const QString& body) override {
        m_posted.append(title + QStringLiteral(" | ") + body);
    }
    QStringList take() { return std::exchange(m_posted, {}); }

private:
    QStringList m_posted;
};
