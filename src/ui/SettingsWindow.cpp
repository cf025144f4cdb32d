// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SettingsWindow.h"

#include "ui/StatusItem.h"

#include <QDragEnterEvent>
#include <QDropEvent>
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

void SettingsWindow::showAndRaise() {
    show();
    raise();
    activateWindow();
}

void SettingsWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
}

void SettingsWindow::dropEvent(QDropEvent* event) {
    // Each local file in the drag's order; text and remote items pass.
    QList<FileItem> items;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            items.append(FileItem(url.toLocalFile()));
    }
    event->acceptProposedAction();
    Q_EMIT filesDropped(items);
}
