// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/MessageBoxAlerts.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QSpacerItem>

namespace {

const QString Title = QStringLiteral("Skelvane");

// Without a screen nobody could dismiss the box; the alert has already been written to standard
// error.
bool isHeadless() {
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

// A box as narrow as a short text ("Token Copied") leaves the window manager too little of the
// title bar for the title beside its buttons, and the title is cut. QMessageBox sizes itself on
// showing and ignores a minimum width, but honours a spacer in its grid.
void keepTitleWhole(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const int width = std::max(320, box.fontMetrics().horizontalAdvance(Title) * 2 + 200);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// The window the user works in, so that the box comes up over it; never another alert, which
// would take the box with it when it closes.
QWidget* ownerWindow() {
    QWidget* active = QApplication::activeWindow();
    return qobject_cast<QMessageBox*>(active) ? nullptr : active;
}

} // namespace

MessageBoxAlerts::~MessageBoxAlerts() {
    for (QMessageBox* box : openBoxes())
        delete box;
}

QList<QMessageBox*> MessageBoxAlerts::openBoxes() const {
    QList<QMessageBox*> boxes;
    for (const QPointer<QMessageBox>& box : m_open) {
        if (box)
            boxes.append(box);
    }
    return boxes;
}

void MessageBoxAlerts::present(const QString& text) {
    if (!m_withoutScreen && isHeadless())
        return;
    m_open.removeAll(nullptr);
    for (QMessageBox* box : openBoxes()) {
        if (box->text() == text) {
            box->raise();
            box->activateWindow();
            return;
        }
    }
    if (m_open.size() >= MaxOpen)
        return;
    auto* box = new QMessageBox(QMessageBox::Warning, Title, text, QMessageBox::Ok, ownerWindow());
    box->setObjectName(QStringLiteral("alertBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    keepTitleWhole(*box);
    m_open.append(box);
    box->open();
    // Boxes up together would lie exactly on one another, hiding all but the last.
    if (const int earlier = int(m_open.size()) - 1; earlier > 0)
        box->move(box->pos() + QPoint(24, 24) * earlier);
}
