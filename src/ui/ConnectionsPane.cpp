// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/ConnectionsPane.h"

#include "platform/Alerts.h"
#include "platform/TextRules.h"
#include "settings/RandomText.h"
#include "settings/SettingsStore.h"
#include "ui/CentralPrintingGroup.h"
#include "ui/PaneLayout.h"
#include "web/ListenFailure.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Matched against change notices without regard to case.
const QString WebServiceKey = QStringLiteral("WebService");
const QString PortKey = QStringLiteral("WebService_Port");
const QString TokenKey = QStringLiteral("WebService_Token");

// Not auto-default, so Enter in a field presses neither button.
QPushButton* button(const QString& text, const QString& accessibleName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(accessibleName);
    button->setAutoDefault(false);
    return button;
}

} // namespace

// Widgets are all built before the connections below, which use them. The central printing group
// takes the shared grid and row so that its labels line up with the web service's.
ConnectionsPane::ConnectionsPane(SettingsStore& settings, PrinterCatalog& catalog, Alerts& alerts,
                                 QWidget* parent)
    : QWidget(parent), m_settings(settings), m_alerts(alerts) {
    setObjectName(QStringLiteral("ConnectionsView1"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ConnectionsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width. With the horizontal bar off, minimumSizeHint keeps
    // the pane wide enough.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The window's own background shows through, as on the other pages.
    m_scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    m_content = new QWidget(m_scroll);
    m_content->setAutoFillBackground(false);
    QGridLayout* grid = PaneLayout::grid(m_content);
    int row = 0;

    m_urlSchemeChk = new QCheckBox(QStringLiteral("Enable URL Scheme"), m_content);
    m_urlSchemeChk->setObjectName(QStringLiteral("URLSchemeChk"));
    // Checked until load finds a stored "URLScheme" value.
    m_urlSchemeChk->setChecked(true);
    grid->addWidget(m_urlSchemeChk, row++, 0, 1, 2);
    grid->addWidget(PaneLayout::separator(m_content), row++, 0, 1, 2);
    buildWebService(grid, row);
    grid->addWidget(PaneLayout::separator(m_content), row++, 0, 1, 2);
    m_central = new CentralPrintingGroup(settings, catalog, alerts, m_content, grid, row);
    // The stretch on the row after the last one gathers spare height at the bottom, keeping the
    // rows at the top.
    grid->setRowStretch(row, 1);
    // Set as the scroll area's widget once its grid is full.
    m_scroll->setWidget(m_content);

    connect(m_urlSchemeChk, &QCheckBox::toggled, this, [this](bool on) {
        // During load the check box is set from the settings, and that must not be stored back.
        if (m_loading)
            return;
        m_settings.setValue(QStringLiteral("URLScheme"), on);
        m_settings.save();
    });
    // The application starts and stops the service as "WebService" changes.
    connect(m_webServChk, &QCheckBox::toggled, this, [this](bool on) {
        // Runs before the m_loading check, so the enabled state follows the box during loading as
        // well.
        updateEnabled();
        if (m_loading)
            return;
        m_settings.setValue(WebServiceKey, on);
        m_settings.save();
    });
    // Stored once the user is done with the field (Enter, or focus elsewhere): every stored port
    // restarts the service, and a half-typed one may belong to another program.
    connect(m_portFld, &QSpinBox::valueChanged, this, [this] {
        // Keyboard tracking is off, so this fires on Enter, focus loss or the arrows, not on each
        // digit. Only a change by the user sets the flag.
        if (!m_loading)
            m_portTouched = true;
    });
    connect(m_portFld, &QSpinBox::editingFinished, this, &ConnectionsPane::onPortEdited);
    connect(m_authCopyBtn, &QPushButton::clicked, this, &ConnectionsPane::copyToken);
    connect(m_authGenerateBtn, &QPushButton::clicked, this, &ConnectionsPane::generateToken);
    // A change made elsewhere (the settings file edited by hand or from the command line) shows.
    connect(&m_settings, &SettingsStore::changed, this, [this](const QString& key) {
        // Any one of the three keys refreshes the whole web service section.
        for (const QString& shown : {WebServiceKey, PortKey, TokenKey}) {
            if (TextRules::equalsNoCase(key, shown)) {
                showWebService();
                return;
            }
        }
    });
}

void ConnectionsPane::buildWebService(QGridLayout* grid, int& row) {
    m_webServChk = new QCheckBox(QStringLiteral("Enable Web Service"), m_content);
    m_webServChk->setObjectName(QStringLiteral("WebServChk"));
    grid->addWidget(m_webServChk, row++, 0, 1, 2);

    m_portFld = new QSpinBox(m_content);
    m_portFld->setObjectName(QStringLiteral("WebServPortFld"));
    // Ports below ListenFailure::LowestUserPort cannot be entered.
    m_portFld->setRange(ListenFailure::LowestUserPort, 65535);
    // Shown until showWebService, at the end of this method, puts in the stored port.
    m_portFld->setValue(6632);
    m_portFld->setKeyboardTracking(false);
    m_portFld->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(PaneLayout::label(QStringLiteral("&Port:"), m_portFld, m_content), row, 0);
    m_portFld->setAccessibleName(QStringLiteral("Web Service Port"));
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(m_portFld);
    portRow->addStretch(1);
    grid->addLayout(portRow, row++, 1);

    m_authFld = new QLineEdit(m_content);
    m_authFld->setObjectName(QStringLiteral("AuthFld"));
    // Read-only rather than disabled while the service is on: it can be read, selected and
    // reached by keyboard.
    m_authFld->setReadOnly(true);
    m_authFld->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    grid->addWidget(PaneLayout::label(QStringLiteral("&Token:"), m_authFld, m_content), row, 0);
    m_authFld->setAccessibleName(QStringLiteral("Authentication Token"));
    grid->addWidget(m_authFld, row++, 1);

    m_authCopyBtn = button(QStringLiteral("Copy"), QStringLiteral("Copy Token"), m_content);
    m_authCopyBtn->setObjectName(QStringLiteral("AuthCopyBtn"));
    m_authCopyBtn->setToolTip(QStringLiteral("Put the token on the clipboard."));
    m_authGenerateBtn = button(QStringLiteral("New Token"), QStringLiteral("New Token"), m_content);
    m_authGenerateBtn->setObjectName(QStringLiteral("AuthGenerateBtn"));
    m_authGenerateBtn->setToolTip(
        QStringLiteral("Make a new token. Web pages and programs with the old one can no longer "
                       "print."));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_authCopyBtn);
    buttons->addWidget(m_authGenerateBtn);
    buttons->addStretch(1);
    grid->addLayout(buttons, row++, 1);

    m_webInfoLbl = new QLabel(m_content);
    m_webInfoLbl->setObjectName(QStringLiteral("WebServInfoLbl"));
    m_webInfoLbl->setWordWrap(true);
    m_webInfoLbl->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(m_webInfoLbl, row++, 0, 1, 2);
    // Needs every widget above, including m_webInfoLbl, which updateEnabled writes to.
    showWebService();
}

void ConnectionsPane::load() {
    m_loading = true;
    // Without a stored value the box keeps its default, checked.
    if (m_settings.values().contains(QStringLiteral("URLScheme")))
        m_urlSchemeChk->setChecked(m_settings.urlScheme());
    // Cleared before showWebService, which sets and clears the flag itself.
    m_loading = false;
    showWebService();
    m_central->load();
}

void ConnectionsPane::setCentralPrintingState(const QString& text) {
    m_central->setState(text);
}

// The content's height, capped at 24 lines. With a line spacing of 17 px the pane asks for at most
// 408 px, and the rest scrolls.
QSize ConnectionsPane::sizeHint() const {
    return {minimumSizeHint().width(),
            std::min(m_content->sizeHint().height(), 24 * fontMetrics().lineSpacing())};
}

QSize ConnectionsPane::minimumSizeHint() const {
    // Never narrower than the content: it scrolls up and down only.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_scroll);
    // The scroll bar's width is added so that the bar, when it shows, does not cover content. A
    // height of 0 lets the pane shrink to nothing and scroll.
    return {m_content->minimumSizeHint().width() + bar, 0};
}

void ConnectionsPane::showWebService() {
    m_loading = true;
    // m_loading keeps the toggled and valueChanged handlers from storing or flagging what is set
    // here.
    m_webServChk->setChecked(m_settings.webService());
    const qint64 port = m_settings.webServicePort();
    // A port outside the field's range (set in the file) shows clamped, and is only stored
    // once the user changes it.
    m_portFld->setValue(int(std::clamp<qint64>(port, m_portFld->minimum(), m_portFld->maximum())));
    // Showing the port is not the user's change, so editingFinished will not store it.
    m_portTouched = false;
    m_authFld->setText(m_settings.webServiceToken());
    m_loading = false;
    updateEnabled();
}

void ConnectionsPane::onPortEdited() {
    // editingFinished also fires on focus loss with nothing changed. Without a change by the user,
    // nothing is stored.
    if (!m_portTouched)
        return;
    m_portTouched = false;
    // Storing an unchanged port would restart the service to no purpose.
    if (m_portFld->value() == m_settings.webServicePort())
        return;
    m_settings.setValue(PortKey, m_portFld->value());
    m_settings.save();
}

void ConnectionsPane::updateEnabled() {
    // The token can be made before the service is switched on; it is only of use while it runs.
    const bool on = m_webServChk->isChecked();
    m_authFld->setEnabled(on);
    // Copy is enabled only while the service is on and there is a token to copy.
    m_authCopyBtn->setEnabled(on && !m_authFld->text().isEmpty());
    // What the service accepts: clients on the loopback addresses only, from any page's origin,
    // and prints only with the token.
    const QString text =
        on ? QStringLiteral("Web pages in this computer's browsers, and programs on this computer, "
                            "can print through %1 when they send this token. Other computers "
                            "cannot reach it.")
           : QStringLiteral("When the web service is on, web pages in this computer's browsers, "
                            "and programs on this computer, can print through %1 when they send "
                            "this token. Other computers cannot reach it.");
    m_webInfoLbl->setText(
        text.arg(QStringLiteral("http://localhost:%1").arg(m_settings.webServicePort())));
}

// The new token is shown and saved at once, so it replaces the old one immediately.
void ConnectionsPane::generateToken() {
    const QString token = RandomText::token();
    m_authFld->setText(token);
    m_settings.setValue(TokenKey, token);
    m_settings.save();
}

void ConnectionsPane::copyToken() {
    // Copies the shown token, which is the stored one once showWebService or generateToken has
    // run.
    QApplication::clipboard()->setText(m_authFld->text());
    m_alerts.show(QStringLiteral("Token Copied"));
}
