// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StatusItem.h"

#include "ui/Appearance.h"
#include "ui/TemplateImage.h"

#include <QApplication>
#include <QEvent>
#include <QPixmap>

StatusItem::StatusItem(const QString& version, QObject* parent) : QSystemTrayIcon(parent) {
    setToolTip(QStringLiteral("Waiting For Files"));
    QAction* versionEntry = m_menu.addAction(QStringLiteral("Skelvane v") + version);
    versionEntry->setEnabled(false);
    m_menu.addSeparator();
    QAction* preferences =
        m_menu.addAction(QStringLiteral("Preferences"), this, &StatusItem::settingsRequested);
    preferences->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    preferences->setShortcutVisibleInContextMenu(true);
    m_menu.addSeparator();
    m_menu.addAction(QStringLiteral("Quit"), this, &StatusItem::quitRequested);
    setContextMenu(&m_menu);
    connect(this, &QSystemTrayIcon::activated, this, [this](ActivationReason reason) {
        if (reason == Trigger)
            Q_EMIT settingsRequested();
    });
    updateIcon();
    qApp->installEventFilter(this);
    show();
}

QIcon StatusItem::templateIcon(bool darkPanel) {
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(TemplateImage::recoloured(
            TemplateImage::statusIcon(size), darkPanel ? QColor(Qt::white) : QColor(Qt::black))));
    return icon;
}

bool StatusItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        updateIcon();
    return QSystemTrayIcon::eventFilter(watched, event);
}

void StatusItem::updateIcon() {
    setIcon(templateIcon(Appearance::isDark(QApplication::palette())));
}
