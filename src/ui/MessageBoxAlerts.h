// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Alerts.h"

#include <QList>
#include <QPointer>

class QMessageBox;

// Shows each alert in a message box of its own, opened without waiting for it: the event thread
// goes on while the box is up. The same text already up is raised rather than shown twice, and
// at most MaxOpen boxes are up at once; the rest are only on standard error.
class MessageBoxAlerts final : public Alerts {
public:
    static constexpr int MaxOpen = 10;

    // `withoutScreen`: show boxes even on the offscreen platform (for tests of the boxes).
    explicit MessageBoxAlerts(bool withoutScreen = false) : m_withoutScreen(withoutScreen) {}
    ~MessageBoxAlerts() override;

    // The boxes still up, oldest first.
    QList<QMessageBox*> openBoxes() const;

protected:
    void present(const QString& text) override;

private:
    bool m_withoutScreen;
    QList<QPointer<QMessageBox>> m_open;
};
