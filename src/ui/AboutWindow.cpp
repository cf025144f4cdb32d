// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AboutWindow.h"

#include "ui/TemplateImage.h"

#include <QLabel>
#include <QPixmap>

AboutWindow::AboutWindow(const QString& version, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AboutWin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(304, 170);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Canvas1"));
    icon->setGeometry(20, 20, 33, 38);
    icon->setPixmap(QPixmap::fromImage(TemplateImage::productIcon(33)));
    icon->setAlignment(Qt::AlignCenter);

    auto* name = new QLabel(QStringLiteral("Skelvane"), this);
    name->setObjectName(QStringLiteral("Label1"));
    QFont large = name->font();
    large.setPointSize(18);
    name->setFont(large);
    name->setGeometry(65, 20, 219, 38);

    auto* versionLabel = new QLabel(QStringLiteral("Version: ") + version, this);
    versionLabel->setObjectName(QStringLiteral("VersionLbl"));
    versionLabel->setGeometry(20, 70, 264, 20);
    // Selectable for copying; no text cursor blinking in it when the window opens.
    versionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    versionLabel->setFocusPolicy(Qt::TabFocus);

    auto* maker = new QLabel(QStringLiteral("Quillmere Group"), this);
    maker->setObjectName(QStringLiteral("Label3"));
    maker->setAlignment(Qt::AlignCenter);
    maker->setGeometry(20, 130, 264, 20);
}
