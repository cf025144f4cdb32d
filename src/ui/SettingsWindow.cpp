// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SettingsWindow.h"

#include "app/App.h"
#include "ui/StatusItem.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QVBoxLayout>

SettingsWindow::SettingsWindow(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Skelvane"));
    setWindowIcon(StatusItem::appIcon());
    setAcceptDrops(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Skelvane sends label files to your label printers."), this));
}

void SettingsWindow::showSettingsWindow() {
    show();
    raise();
    activateWindow();
}

void SettingsWindow::makeStatusItem() {
    // A headless run has no tray to show the item in.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    if (!m_statusItem)
        m_statusItem = new StatusItem(this);
}

void SettingsWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
}

void SettingsWindow::dropEvent(QDropEvent* event) {
    // Main.Event_DropObject: each local file in the drag's order; text and remote items pass.
    QList<FileItem> items;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            items.append(FileItem(url.toLocalFile()));
    }
    event->acceptProposedAction();
    if (App* app = App::instance())
        app->Event_DropObject(items);
}
