// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StatusItem.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

StatusItem::StatusItem(QObject* parent) : QSystemTrayIcon(parent) {
    setIcon(appIcon());
    setToolTip(QStringLiteral("Skelvane"));
    m_menu.addAction(QStringLiteral("Preferences"), this, &StatusItem::settingsRequested);
    m_menu.addAction(QStringLiteral("Quit"), this, &StatusItem::quitRequested);
    setContextMenu(&m_menu);
    connect(this, &QSystemTrayIcon::activated, this, [this](ActivationReason reason) {
        if (reason == Trigger)
            Q_EMIT settingsRequested();
    });
    show();
}

QIcon StatusItem::appIcon() {
    QIcon icon;
    for (const int size : {16, 22, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal unit = size / 16.0;
        // A label with a torn edge and three printed lines.
        QPainterPath label;
        label.addRoundedRect(QRectF(2 * unit, 1 * unit, 12 * unit, 14 * unit), 1.5 * unit,
                             1.5 * unit);
        painter.fillPath(label, QColor(245, 242, 248));
        painter.setPen(QPen(QColor(42, 42, 43), qMax<qreal>(1.0, unit)));
        painter.drawPath(label);
        for (int line = 0; line < 3; ++line)
            painter.drawLine(QPointF(4.5 * unit, (4.5 + 3 * line) * unit),
                             QPointF(11.5 * unit, (4.5 + 3 * line) * unit));
        icon.addPixmap(pixmap);
    }
    return icon;
}
