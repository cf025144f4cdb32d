// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/SettingsWindow.h"

#include "platform/Alerts.h"
#include "platform/TextRules.h"
#include "settings/SettingsStore.h"
#include "ui/AboutWindow.h"
#include "ui/Appearance.h"
#include "ui/ConnectionsPane.h"
#include "ui/PrinterPane.h"
#include "ui/SettingsTabButton.h"
#include "ui/TemplateImage.h"
#include "ui/WatchFolderPane.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Above a pane: the title row and the tab strip; below it: the separator and "Hide". With the
// panes' own heights, the window's heights at the usual font size.
constexpr int SpaceAbove = 111;
// Added together, 155 pixels go on top of a pane's fixed height in heightForTab; the printer
// pane's 406 gives a content height of 561.
constexpr int SpaceBelow = 44;

// Without a screen there is no window to bring in front, and the platform complains about it.
bool canRaise() {
    // "offscreen" and "minimal" are Qt's platform plugins without a real display; every other
    // platform may raise.
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

} // namespace

SettingsWindow::SettingsWindow(const Services& services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_settings(services.settings), m_alerts(services.alerts), m_version(services.version) {
    setObjectName(QStringLiteral("Main"));
    setWindowTitle(QStringLiteral("Skelvane Preferences"));
    setWindowIcon(TemplateImage::productIconSet());
    // Drops are taken over the whole window; dragEnterEvent and dropEvent turn them into
    // filesDropped.
    setAcceptDrops(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Set as the layout's menu bar it sits above every row, and its height is added to every fixed
    // height and taken off again in contentHeight.
    m_menuBar = new QMenuBar(this);
    layout->setMenuBar(m_menuBar);
    buildMenuBar();

    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(12, 8, 12, 8);
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("iconCanv"));
    icon->setFixedSize(30, 30);
    icon->setPixmap(QPixmap::fromImage(TemplateImage::productIcon(30)));
    auto* title = new QLabel(QStringLiteral("Skelvane Preferences"), this);
    title->setObjectName(QStringLiteral("titleLbl"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    titleRow->addWidget(icon);
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("settingsTabs"));
    strip->setAccessibleName(QStringLiteral("Settings"));
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(1, 0, 1, 0);
    stripLayout->setSpacing(0);
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    // Captions and icons are matched by index, and each button's id is its index, which is also
    // its page's index in m_pages.
    const QStringList captions = {QStringLiteral("Printer"), QStringLiteral("Watch Folder"),
                                  QStringLiteral("Connections")};
    const QList<QImage> icons = {TemplateImage::printerIcon(60), TemplateImage::watchIcon(60),
                                 TemplateImage::connectionIcon(60)};
    for (int i = 0; i < captions.size(); ++i) {
        auto* tab = new SettingsTabButton(captions.at(i), icons.at(i), i == 0, strip);
        stripLayout->addWidget(tab);
        m_tabs->addButton(tab, i);
    }
    layout->addWidget(strip);

    m_pages = new QStackedWidget(this);
    m_printerPane = new PrinterPane(services.settings, services.catalog, services.selection,
                                    services.autostart, m_pages);
    m_watchPane =
        new WatchFolderPane(services.settings, services.alerts, services.folderChooser, m_pages);
    m_connectionsPane =
        new ConnectionsPane(services.settings, services.catalog, services.alerts, m_pages);
    m_pages->addWidget(m_printerPane);
    m_pages->addWidget(m_watchPane);
    m_pages->addWidget(m_connectionsPane);
    // The window's height decides what a page gets; pages never push it.
    m_pages->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(m_pages, 1);

    auto* separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("Separator3"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    layout->addWidget(separator);
    auto* bottomRow = new QHBoxLayout;
    bottomRow->setContentsMargins(12, 8, 12, 10);
    bottomRow->addStretch(1);
    auto* hideButton = new QPushButton(QStringLiteral("Hide"), this);
    hideButton->setObjectName(QStringLiteral("saveBtn"));
    hideButton->setToolTip(QStringLiteral("Hide the settings window."));
    hideButton->setMinimumWidth(80);
    hideButton->setAutoDefault(false);
    bottomRow->addWidget(hideButton);
    layout->addLayout(bottomRow);

    // The animation runs over the content height; each step adds the menu bar's height before
    // fixing the window's height.
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(AnimationMs);
    m_animation->setEasingCurve(QEasingCurve::Linear);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        setFixedHeight(value.toInt() + m_menuBar->sizeHint().height());
    });

    // idClicked passes the button id, which chooseTab uses directly as the page index.
    connect(m_tabs, &QButtonGroup::idClicked, this, &SettingsWindow::chooseTab);
    connect(hideButton, &QPushButton::clicked, this, &SettingsWindow::hideWindow);
    // Only a change of DisplayStyle, in any letter case, reworks the window's type.
    connect(&m_settings, &SettingsStore::changed, this, [this](const QString& key) {
        if (TextRules::equalsNoCase(key, u"DisplayStyle"))
            applyDisplayStyle();
    });

    m_tabs->button(0)->setChecked(true);
    m_pages->setCurrentIndex(0);
    // The width is fixed first because heightForTab may ask a page for its height at the window's
    // width.
    setFixedWidth(fittingWidth());
    m_targetHeight = heightForTab(0);
    // The first height is set directly, not animated, so the window opens at its final size.
    setFixedHeight(m_targetHeight + m_menuBar->sizeHint().height());
    updateAppearance();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// The about window is made without a parent in showAbout, so it is deleted here; deleting null
// does nothing.
SettingsWindow::~SettingsWindow() {
    delete m_about;
}

void SettingsWindow::buildMenuBar() {
    QMenu* file = m_menuBar->addMenu(QStringLiteral("&File"));
    QAction* quit = file->addAction(QStringLiteral("&Quit"));
    quit->setObjectName(QStringLiteral("FileQuit"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setShortcutContext(Qt::WindowShortcut);
    quit->setMenuRole(QAction::QuitRole);
    connect(quit, &QAction::triggered, this, &SettingsWindow::quitRequested);

    QMenu* help = m_menuBar->addMenu(QStringLiteral("&Help"));
    QAction* support = help->addAction(QStringLiteral("Contact Technical Support"));
    support->setObjectName(QStringLiteral("HelpContactTechnicalSupport"));
    connect(support, &QAction::triggered, this, [this] {
        const QUrl address(QString::fromLatin1(SupportAddress));
        // When no program takes the link, the alert gives the address part of the URL so it can be
        // written to by hand.
        if (!QDesktopServices::openUrl(address))
            m_alerts.show(QStringLiteral("No mail program is set up. Write to ") + address.path() +
                          QLatin1Char('.'));
    });
    QAction* site = help->addAction(QStringLiteral("Quillmere Group Website"));
    site->setObjectName(QStringLiteral("HelpQuillmereGroupWebsite"));
    connect(site, &QAction::triggered, this, [this] {
        if (!QDesktopServices::openUrl(QUrl(QString::fromLatin1(WebSite))))
            m_alerts.show(QStringLiteral("No web browser is set up. The address is ") +
                          QString::fromLatin1(WebSite));
    });
    QAction* about = help->addAction(QStringLiteral("About"));
    about->setObjectName(QStringLiteral("HelpAbout"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, &SettingsWindow::showAbout);
}

// The display style is applied after the panes load, so the window's type matches the stored
// setting from the start.
void SettingsWindow::loadScreen(bool firstRun) {
    m_printerPane->load(firstRun);
    m_watchPane->load();
    m_connectionsPane->load();
    applyDisplayStyle();
}

void SettingsWindow::showAndRaise() {
    // hideWindow minimizes when there is no tray, so a minimized window is restored rather than
    // just shown.
    if (isMinimized())
        showNormal();
    else
        show();
    if (canRaise()) {
        raise();
        activateWindow();
    }
}

void SettingsWindow::chooseTab(int index) {
    // Ids other than the three tabs are ignored; checking the button here keeps strip and page
    // together when the call comes from code rather than a click.
    if (index < 0 || index > 2)
        return;
    m_tabs->button(index)->setChecked(true);
    m_pages->setCurrentIndex(index);
    animateTo(heightForTab(index));
}

int SettingsWindow::currentTab() const {
    return m_tabs->checkedId();
}

int SettingsWindow::heightForTab(int index) const {
    static constexpr int paneHeights[] = {PrinterPane::FixedHeight, WatchFolderPane::FixedHeight,
                                          ConnectionsPane::FixedHeight};
    // A larger font needs more room than the usual heights give: the pane's own layout decides.
    // The pages' size policy keeps them out of the window layout's own hint.
    const QWidget* page = m_pages->widget(index);
    const int pageHeight =
        page->hasHeightForWidth() ? page->heightForWidth(width()) : page->sizeHint().height();
    // The larger of the usual height and what the layout needs wins: with pane 406 that is 561,
    // but a layout hint of 170 plus a page of 420 gives 590.
    return std::max(paneHeights[index] + SpaceAbove + SpaceBelow,
                    layout()->sizeHint().height() + pageHeight);
}

int SettingsWindow::fittingWidth() const {
    // The usual width, unless a larger font needs more for a pane or the tab strip.
    int width = std::max(Width, layout()->minimumSize().width());
    for (int i = 0; i < m_pages->count(); ++i)
        width = std::max(width, m_pages->widget(i)->minimumSizeHint().width());
    return width;
}

// Runs queued after a font change, once the children have their new fonts, so widths and heights
// are measured with them.
void SettingsWindow::fitToFont() {
    setFixedWidth(fittingWidth());
    animateTo(heightForTab(currentTab()));
}

int SettingsWindow::contentHeight() const {
    return height() - m_menuBar->sizeHint().height();
}

void SettingsWindow::animateTo(int height) {
    // The last animation started decides: a running one is replaced from where it stands.
    m_animation->stop();
    m_targetHeight = height;
    // Starting from the current content height lets an interrupted animation go on without a jump.
    m_animation->setStartValue(contentHeight());
    m_animation->setEndValue(height);
    m_animation->start();
}

void SettingsWindow::setTrayAvailable(bool available) {
    m_trayAvailable = available;
    applyDisplayStyle();
}

bool SettingsWindow::hasTaskbarEntry() const {
    // Any window type but Tool counts as having a taskbar entry.
    return (windowFlags() & Qt::WindowType_Mask) != Qt::Tool;
}

void SettingsWindow::applyDisplayStyle() {
    // Display styles 0 and 1 put the shown window in the window list (its taskbar entry).
    const bool entry = !m_trayAvailable || m_settings.displayStyle() != 2;
    if (entry == hasTaskbarEntry())
        return;
    // Changing window flags hides a shown widget in Qt, so its visibility is noted before and
    // restored after.
    const bool visible = isVisible();
    Qt::WindowFlags flags = windowFlags() & ~Qt::WindowType_Mask;
    setWindowFlags(flags | (entry ? Qt::Window : Qt::Tool));
    if (visible)
        show();
}

QColor SettingsWindow::backgroundColour() const {
    return Appearance::windowBackground(m_dark);
}

void SettingsWindow::hideWindow() {
    // Watching with a folder is confirmed with the stored location; watching without one is
    // stopped before the window goes.
    if (m_watchPane->isWatching()) {
        if (m_watchPane->hasFolder())
            Q_EMIT watchingConfirmed(m_settings.watchLocation());
        else
            m_watchPane->stopWatching();
    }
    // With a tray the window hides; without one it is only minimized, so it stays reachable.
    if (m_trayAvailable)
        hide();
    else
        showMinimized();
}

void SettingsWindow::showAbout() {
    if (!m_about) {
        m_about = new AboutWindow(m_version, QString::fromLatin1(WebSite));
        m_about->setWindowIcon(windowIcon());
    }
    m_about->show();
    if (canRaise()) {
        m_about->raise();
        m_about->activateWindow();
    }
}

AboutWindow* SettingsWindow::aboutWindow() const {
    return m_about;
}

void SettingsWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() || event->mimeData()->hasText())
        event->acceptProposedAction();
}

void SettingsWindow::dropEvent(QDropEvent* event) {
    // Each local file in the drag's order; text and remote items pass.
    QList<FileItem> items;
    // Only local files are kept, in the drag's order.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            items.append(FileItem(url.toLocalFile()));
    }
    event->acceptProposedAction();
    // The signal goes out even with no items, for example when only text was dropped.
    Q_EMIT filesDropped(items);
}

void SettingsWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), backgroundColour());
}

void SettingsWindow::changeEvent(QEvent* event) {
    // The palette decides dark or light, so a change of it recomputes m_dark and the pages'
    // palette.
    if (event->type() == QEvent::PaletteChange)
        updateAppearance();
    // Once the children have taken the new font too.
    if (event->type() == QEvent::FontChange)
        QMetaObject::invokeMethod(this, &SettingsWindow::fitToFont, Qt::QueuedConnection);
    QWidget::changeEvent(event);
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    // The window is never closed; the window manager's close hides it like "Hide".
    event->ignore();
    hideWindow();
}

void SettingsWindow::updateAppearance() {
    m_dark = Appearance::isDark(palette());
    // On the dark background a theme's own dark fields and check boxes all but vanish: the pages
    // draw them a step lighter. In light appearance the pages follow the theme.
    QPalette pages;
    if (m_dark) {
        pages = palette();
        pages.setColor(QPalette::Base, Appearance::fieldBackground());
        pages.setColor(QPalette::Window, backgroundColour());
    }
    m_pages->setPalette(pages);
    update();
    // The tabs read the palette while painting, so each is repainted for the new appearance.
    for (QAbstractButton* tab : m_tabs->buttons())
        tab->update();
}
