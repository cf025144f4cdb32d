// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AboutWindow.h"

#include "ui/TemplateImage.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

// Selectable for copying, reached by Tab; no text cursor blinking in it when the window opens.
QLabel* selectableLabel(const QString& text, const QString& objectName, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // Mouse selection only, with no keyboard interaction flag, so Tab focus gives no text cursor.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setFocusPolicy(Qt::TabFocus);
    return label;
}

} // namespace

// With CustomizeWindowHint, only the title bar and its close button named here are asked for, not
// the other title-bar buttons.
AboutWindow::AboutWindow(const QString& version, const QString& webSite, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("AboutWin"));
    // The dialog deletes itself when closed, so a holder must not keep a plain pointer to it past
    // closing.
    setAttribute(Qt::WA_DeleteOnClose);
    // Not modal: the rest of the application stays usable while it is open.
    setModal(false);
    setWindowTitle(QStringLiteral("About"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(8);
    // As large as the texts need at the current font, never resized by hand.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Canvas1"));
    icon->setPixmap(QPixmap::fromImage(TemplateImage::productIcon(33)));
    icon->setAlignment(Qt::AlignCenter);
    nameRow->addWidget(icon);
    auto* name = new QLabel(QStringLiteral("Skelvane"), this);
    name->setObjectName(QStringLiteral("Label1"));
    QFont large = name->font();
    // Doubles the label's point size, for example 10 pt to 20 pt, for the name alone.
    large.setPointSizeF(large.pointSizeF() * 2);
    name->setFont(large);
    // Stretch 1 gives the name the row's spare width, so the icon keeps its own size.
    nameRow->addWidget(name, 1);
    layout->addLayout(nameRow);
    layout->addSpacing(4);

    layout->addWidget(
        selectableLabel(QStringLiteral("Version: ") + version, QStringLiteral("VersionLbl"), this));
    layout->addWidget(
        selectableLabel(QStringLiteral("Licence: GPL-3.0-or-later (GNU GPL version 3 or later)"),
                        QStringLiteral("LicenceLbl"), this));
    // A link the desktop opens in the browser; reached by Tab and opened with Enter.
    auto* site =
        new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(webSite.toHtmlEscaped()), this);
    site->setObjectName(QStringLiteral("WebSiteLbl"));
    site->setTextFormat(Qt::RichText);
    site->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // A click or Enter on the link is handed to the desktop by Qt itself, so no handler is
    // connected.
    site->setOpenExternalLinks(true);
    // Screen readers get the plain address rather than the label's markup.
    site->setAccessibleName(QStringLiteral("Web site ") + webSite);
    layout->addWidget(site);
    layout->addSpacing(8);

    auto* maker = new QLabel(QStringLiteral("Quillmere Group"), this);
    maker->setObjectName(QStringLiteral("Label3"));
    maker->setAlignment(Qt::AlignCenter);
    layout->addWidget(maker);
}
