// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/WatchFolderPane.h"

#include "platform/Alerts.h"
#include "settings/SettingValue.h"
#include "settings/SettingsStore.h"
#include "ui/FolderChooser.h"
#include "ui/PaneLayout.h"
#include "ui/PathLabel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QUrl>

#include <algorithm>

namespace {

// Builds one of the pane's reveal or set buttons. Each starts disabled and is enabled later:
// reveal buttons by showWatchFolder or showMoveFolder once a path is known, set buttons as
// watching or the "Move" choice allows. Turning auto-default off keeps the button from becoming
// the default button that Return would press.
QPushButton* button(const QString& text, const QString& tooltip, const QString& accessibleName,
                    QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setToolTip(tooltip);
    button->setAccessibleName(accessibleName);
    button->setEnabled(false);
    button->setAutoDefault(false);
    return button;
}

// The stretch goes first, so both buttons sit at the right edge of the row, reveal before set.
QHBoxLayout* buttonRow(QPushButton* reveal, QPushButton* set) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(reveal);
    row->addWidget(set);
    return row;
}

// A folder chooser's answer, when it names an existing folder.
QString existingFolder(const QString& path) {
    // Empty comes back for an empty answer, a missing path or a path naming a file, and callers
    // take empty to mean nothing was chosen. A folder comes back absolute and with the platform's
    // separators, the form that is then shown and stored.
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir())
        return {};
    return QDir::toNativeSeparators(info.absoluteFilePath());
}

// Where a folder chooser opens: at the folder it would change, while that exists, else at home.
QString startFolder(const QString& current) {
    // For example, before any folder has been chosen the string is empty and the chooser opens at
    // home; if the chosen folder has since been removed, it opens at home as well.
    if (!current.isEmpty() && QFileInfo(current).isDir())
        return current;
    return QDir::homePath();
}

} // namespace

WatchFolderPane::WatchFolderPane(SettingsStore& settings, Alerts& alerts, FolderChooser& chooser,
                                 QWidget* parent)
    : QWidget(parent), m_settings(settings), m_alerts(alerts), m_chooser(chooser) {
    setObjectName(QStringLiteral("WatchView1"));
    QGridLayout* grid = PaneLayout::grid(this);
    // Rows are numbered as they are added; every row below spans all three grid columns.
    int row = 0;

    m_watchEnableChk = new QCheckBox(QStringLiteral("Watch A Folder For Files To Print"), this);
    m_watchEnableChk->setObjectName(QStringLiteral("watchEnableChk"));
    m_watchEnableChk->setToolTip(QStringLiteral("Watch a folder for compatible files to print."));
    grid->addWidget(m_watchEnableChk, row++, 0, 1, 3);
    m_watchLocLbl = new PathLabel(QStringLiteral("Folder: Not Set"), this);
    m_watchLocLbl->setObjectName(QStringLiteral("watchLocLbl"));
    grid->addWidget(m_watchLocLbl, row++, 0, 1, 3);
    m_revealWatchBtn = button(QStringLiteral("Open Folder"),
                              QStringLiteral("Open the watched folder in the file manager."),
                              QStringLiteral("Open Watched Folder"), this);
    m_revealWatchBtn->setObjectName(QStringLiteral("revealWatchBtn"));
    m_setWatchLocBtn = button(QStringLiteral("Set"), QStringLiteral("Set the folder to watch."),
                              QStringLiteral("Set Watched Folder"), this);
    m_setWatchLocBtn->setObjectName(QStringLiteral("setWatchLocBtn"));
    grid->addLayout(buttonRow(m_revealWatchBtn, m_setWatchLocBtn), row++, 0, 1, 3);

    // The initial "3" matches the value onFrequencyEdited stores when the field is left empty. The
    // field stays disabled until watching is switched on.
    m_checkFrqFld = new QLineEdit(QStringLiteral("3"), this);
    m_checkFrqFld->setObjectName(QStringLiteral("CheckFrqFld"));
    m_checkFrqFld->setPlaceholderText(QStringLiteral("3"));
    m_checkFrqFld->setAlignment(Qt::AlignCenter);
    m_checkFrqFld->setMaximumWidth(60);
    m_checkFrqFld->setEnabled(false);
    // Whole seconds, at most three digits.
    m_checkFrqFld->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,3}")), m_checkFrqFld));
    auto* frequencyRow = new QHBoxLayout;
    frequencyRow->addWidget(
        PaneLayout::label(QStringLiteral("Folder Check &Frequency:"), m_checkFrqFld, this));
    frequencyRow->addWidget(m_checkFrqFld);
    frequencyRow->addWidget(new QLabel(QStringLiteral("Seconds"), this));
    frequencyRow->addStretch(1);
    m_checkFrqFld->setAccessibleName(QStringLiteral("Folder Check Frequency In Seconds"));
    grid->addLayout(frequencyRow, row++, 0, 1, 3);
    grid->addWidget(PaneLayout::separator(this), row++, 0, 1, 3);

    m_movDelDroppedChk =
        new QCheckBox(QStringLiteral("Also Move/Delete Dropped And Opened Files"), this);
    m_movDelDroppedChk->setObjectName(QStringLiteral("movDelDroppedChk"));
    m_movDelDroppedChk->setToolTip(
        QStringLiteral("Files from the watched folder are always deleted or moved after printing, "
                       "as chosen under \"After printing\". Tick this to treat files dropped on "
                       "Skelvane, opened with it or downloaded for a web page the same way; "
                       "unticked, dropped and opened files stay where they are."));
    grid->addWidget(m_movDelDroppedChk, row++, 0, 1, 3);

    // A segmented control: two buttons of equal width, one of them down.
    m_afterPrintBox = new QWidget(this);
    m_afterPrintBox->setObjectName(QStringLiteral("afterPrintSeg"));
    auto* segments = new QHBoxLayout(m_afterPrintBox);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // Button ids are 0 for Delete and 1 for Move. These are the values onAfterPrintChosen receives
    // and the ones load picks from the stored setting. Being exclusive, the group keeps only one
    // segment down.
    m_afterPrintSeg = new QButtonGroup(this);
    m_afterPrintSeg->setExclusive(true);
    const QStringList segmentTexts = {QStringLiteral("Delete"), QStringLiteral("Move")};
    for (int i = 0; i < segmentTexts.size(); ++i) {
        auto* segment = new QPushButton(segmentTexts.at(i), m_afterPrintBox);
        segment->setObjectName(QStringLiteral("afterPrintSeg") + segmentTexts.at(i));
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setMinimumWidth(80);
        segments->addWidget(segment, 1);
        m_afterPrintSeg->addButton(segment, i);
    }
    // Delete is down until load says otherwise. The whole control stays disabled while dropped and
    // opened files are not moved or deleted.
    m_afterPrintSeg->button(0)->setChecked(true);
    m_afterPrintBox->setEnabled(false);
    m_afterPrintBox->setAccessibleName(QStringLiteral("After printing"));
    auto* afterPrintRow = new QHBoxLayout;
    auto* afterPrintLbl = new QLabel(QStringLiteral("After printing:"), this);
    afterPrintLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    afterPrintRow->addWidget(afterPrintLbl);
    // The segments' frame would otherwise touch the label's colon.
    afterPrintRow->addSpacing(6);
    afterPrintRow->addWidget(m_afterPrintBox);
    afterPrintRow->addStretch(1);
    grid->addLayout(afterPrintRow, row++, 0, 1, 3);

    m_moveLocLbl = new PathLabel(QStringLiteral("Move To: Not Set"), this);
    m_moveLocLbl->setObjectName(QStringLiteral("moveLocLbl"));
    grid->addWidget(m_moveLocLbl, row++, 0, 1, 3);
    m_revealMoveLocBtn =
        button(QStringLiteral("Open Folder"),
               QStringLiteral("Open the folder to move printed files to in the file manager."),
               QStringLiteral("Open Move To Folder"), this);
    m_revealMoveLocBtn->setObjectName(QStringLiteral("revealMoveLocBtn"));
    m_setMoveLocBtn =
        button(QStringLiteral("Set"), QStringLiteral("Set the folder to move printed files to."),
               QStringLiteral("Set Move To Folder"), this);
    m_setMoveLocBtn->setObjectName(QStringLiteral("setMoveLocBtn"));
    grid->addLayout(buttonRow(m_revealMoveLocBtn, m_setMoveLocBtn), row++, 0, 1, 3);

    m_skipIncompatibleChk = new QCheckBox(QStringLiteral("Ignore Non Compatible Files"), this);
    m_skipIncompatibleChk->setObjectName(QStringLiteral("skipIncompatibleChk"));
    m_skipIncompatibleChk->setToolTip(
        QStringLiteral("Do not show an error for files that are not compatible with Skelvane."));
    grid->addWidget(m_skipIncompatibleChk, row++, 0, 1, 3);
    m_ignorePdfChk = new QCheckBox(QStringLiteral("Ignore PDF Files"), this);
    m_ignorePdfChk->setObjectName(QStringLiteral("IgnorePDFChk"));
    m_ignorePdfChk->setToolTip(QStringLiteral("Do not print watched PDF files."));
    m_ignorePdfChk->setChecked(true);
    grid->addWidget(m_ignorePdfChk, row++, 0, 1, 3);
    // The stretch below the last row keeps the rows packed at the top of the pane.
    grid->setRowStretch(row, 1);

    // Each handler below checks m_loading, so the signals that load() causes by setting controls
    // store nothing.
    connect(m_watchEnableChk, &QCheckBox::toggled, this, &WatchFolderPane::onWatchToggled);
    connect(m_setWatchLocBtn, &QPushButton::clicked, this, &WatchFolderPane::onSetWatchFolder);
    connect(m_revealWatchBtn, &QPushButton::clicked, this,
            [this] { reveal(m_settings.watchLocation()); });
    // textChanged fires on every keystroke, so each edit is stored at once. The validator has
    // already limited the text to at most three digits, 0 to 999.
    connect(m_checkFrqFld, &QLineEdit::textChanged, this, &WatchFolderPane::onFrequencyEdited);
    // A period below the lowest shows as the one stored once the field is left.
    connect(m_checkFrqFld, &QLineEdit::editingFinished, this, [this] {
        // Example: the field is left at "0" or "000". The value is below 1, so the text becomes
        // "1", and the textChanged that follows stores 1, the value the keystroke had already
        // stored. An empty field is left empty, and 3 stays stored.
        const QString text = m_checkFrqFld->text().trimmed();
        if (!text.isEmpty() && SettingValue::toInt(text) < 1)
            m_checkFrqFld->setText(QStringLiteral("1"));
    });
    connect(m_movDelDroppedChk, &QCheckBox::toggled, this, &WatchFolderPane::onMoveDeleteToggled);
    connect(m_afterPrintSeg, &QButtonGroup::idClicked, this, &WatchFolderPane::onAfterPrintChosen);
    connect(m_setMoveLocBtn, &QPushButton::clicked, this, &WatchFolderPane::onSetMoveFolder);
    connect(m_revealMoveLocBtn, &QPushButton::clicked, this, [this] { reveal(m_moveFolder); });
    connect(m_skipIncompatibleChk, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            store(QStringLiteral("skipIncompatible"), on);
    });
    connect(m_ignorePdfChk, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_loading)
            store(QStringLiteral("IgnorePDFs"), on);
    });
}

// m_loading is raised for the whole fill, so the toggled and textChanged signals from setChecked
// and setText reach handlers that return at once. A key absent from the settings leaves its
// control at the constructor's default.
void WatchFolderPane::load() {
    m_loading = true;
    const SettingsMap& values = m_settings.values();
    if (values.contains(QStringLiteral("watchFolder"))) {
        m_watchEnableChk->setChecked(m_settings.watchFolder());
        // onWatchToggled is skipped while loading, so the enabled state it would set is set here
        // instead.
        m_setWatchLocBtn->setEnabled(m_watchEnableChk->isChecked());
        m_checkFrqFld->setEnabled(m_watchEnableChk->isChecked());
    }
    if (values.contains(QStringLiteral("watchCheckFrequency")))
        // The watcher looks at least every second, whatever the file holds.
        m_checkFrqFld->setText(QString::number(std::max<qint64>(
            1, SettingValue::toInt(m_settings.value(QStringLiteral("watchCheckFrequency"))))));
    const QString watchLocation =
        SettingValue::toText(m_settings.value(QStringLiteral("watchLocation")));
    // A location that is empty or only blanks leaves "Folder: Not Set" and the reveal button
    // disabled.
    if (!watchLocation.trimmed().isEmpty())
        showWatchFolder(watchLocation);
    if (values.contains(QStringLiteral("watchDelMove"))) {
        // A hand-edited value other than 0 or 1 shows as "Move", as the app treats it.
        const int segment = m_settings.deleteAfterPrint() ? 0 : 1;
        m_afterPrintSeg->button(segment)->setChecked(true);
        // Only the "Move" choice enables setting the move folder. Its reveal button instead
        // follows the stored folder through showMoveFolder.
        m_setMoveLocBtn->setEnabled(segment == 1);
    }
    const QString moveLocation =
        SettingValue::toText(m_settings.value(QStringLiteral("watchMoveLocation")));
    if (!moveLocation.trimmed().isEmpty())
        showMoveFolder(moveLocation);
    if (values.contains(QStringLiteral("movDelDropped"))) {
        m_movDelDroppedChk->setChecked(m_settings.moveOrDeleteDropped());
        // As with watching, the handler is skipped while loading, so the segmented control's
        // enabled state follows the tick here.
        m_afterPrintBox->setEnabled(m_movDelDroppedChk->isChecked());
    }
    if (values.contains(QStringLiteral("skipIncompatible")))
        m_skipIncompatibleChk->setChecked(
            SettingValue::toBool(m_settings.value(QStringLiteral("skipIncompatible"))));
    if (values.contains(QStringLiteral("IgnorePDFs")))
        m_ignorePdfChk->setChecked(
            SettingValue::toBool(m_settings.value(QStringLiteral("IgnorePDFs"))));
    m_loading = false;
}

// Reads the tick box, not the stored setting.
bool WatchFolderPane::isWatching() const {
    return m_watchEnableChk->isChecked();
}

// m_watchFolder is set only through showWatchFolder, from load or from a successful choice, and
// nothing here clears it.
bool WatchFolderPane::hasFolder() const {
    return !m_watchFolder.isEmpty();
}

// setChecked emits toggled only when the state changes, so stopping a pane that is not watching
// stores nothing. Otherwise onWatchToggled disables the controls and stores false.
void WatchFolderPane::stopWatching() {
    m_watchEnableChk->setChecked(false);
}

void WatchFolderPane::onWatchToggled(bool on) {
    if (m_loading)
        return;
    m_setWatchLocBtn->setEnabled(on);
    m_checkFrqFld->setEnabled(on);
    // The application starts or stops the watcher as "watchFolder" changes.
    store(QStringLiteral("watchFolder"), on);
}

// The chooser opens at the current watched folder or at home. A cancelled or unusable answer
// leaves the label, buttons and settings unchanged.
void WatchFolderPane::onSetWatchFolder() {
    const QString folder = existingFolder(m_chooser.chooseFolder(
        window(), QStringLiteral("Select a folder to watch for files to print."),
        startFolder(m_watchFolder)));
    if (folder.isEmpty())
        return;
    showWatchFolder(folder);
    store(QStringLiteral("watchLocation"), folder);
}

void WatchFolderPane::onFrequencyEdited(const QString& text) {
    if (m_loading)
        return;
    // Worked values: "" stores 3, "0" stores 1 and "45" stores 45. A value stored from a
    // half-typed entry, such as "4" on the way to "45", is replaced by the next keystroke.
    const QString trimmed = text.trimmed();
    // The watcher takes the new period as soon as it is stored.
    // One second is the lowest period: 0 would ask for a look without pause.
    store(QStringLiteral("watchCheckFrequency"),
          trimmed.isEmpty() ? qint64(3) : std::max<qint64>(1, SettingValue::toInt(trimmed)));
}

void WatchFolderPane::onMoveDeleteToggled(bool on) {
    if (m_loading)
        return;
    m_afterPrintBox->setEnabled(on);
    // The tick is stored as the text "True" or "False", not as a bool.
    store(QStringLiteral("movDelDropped"), on ? QStringLiteral("True") : QStringLiteral("False"));
}

void WatchFolderPane::onAfterPrintChosen(int segment) {
    if (m_loading)
        return;
    // Delete needs no folder, so both move buttons go off. Ticking the dropped-files box runs
    // onMoveDeleteToggled only if the box was unticked, and that saves on its own. The save at the
    // end writes watchDelMove in either case.
    if (segment == 0) {
        m_setMoveLocBtn->setEnabled(false);
        m_revealMoveLocBtn->setEnabled(false);
        m_settings.setValue(QStringLiteral("watchDelMove"), qint64(0));
        m_movDelDroppedChk->setChecked(true);
        m_settings.save();
        return;
    }
    m_setMoveLocBtn->setEnabled(true);
    m_revealMoveLocBtn->setEnabled(!m_moveFolder.isEmpty());
    if (m_moveFolder.isEmpty()) {
        // "Move" needs a folder: the chooser asks for it at once. Cancelled, the choice shows
        // again what is stored.
        onSetMoveFolder();
        // idClicked comes after the clicked segment is down, so a folder chosen in onSetMoveFolder
        // also stores watchDelMove as 1. If the chooser is cancelled while Delete is stored, the
        // segments go back to Delete. If it is cancelled while Move is already stored, Move stays
        // down and nothing is stored.
        if (m_moveFolder.isEmpty() && m_settings.deleteAfterPrint()) {
            m_afterPrintSeg->button(0)->setChecked(true);
            m_setMoveLocBtn->setEnabled(false);
        }
        return;
    }
    // Move with a folder already known: store 1 and tick the dropped-files box, as Delete does.
    m_settings.setValue(QStringLiteral("watchDelMove"), qint64(1));
    m_movDelDroppedChk->setChecked(true);
    m_settings.save();
}

// Reached from the Set button and from choosing Move without a folder. The location is stored
// whichever segment is down, but watchDelMove becomes 1 only when Move is down. So setting a
// folder while Delete is chosen keeps files being deleted.
void WatchFolderPane::onSetMoveFolder() {
    const QString folder = existingFolder(m_chooser.chooseFolder(
        window(), QStringLiteral("Select a folder to move files to after print."),
        startFolder(m_moveFolder)));
    if (folder.isEmpty())
        return;
    showMoveFolder(folder);
    m_settings.setValue(QStringLiteral("watchMoveLocation"), folder);
    if (m_afterPrintSeg->checkedId() == 1)
        m_settings.setValue(QStringLiteral("watchDelMove"), qint64(1));
    m_movDelDroppedChk->setChecked(true);
    m_settings.save();
}

// Records the folder that hasFolder and the chooser's start use, shows it and enables its reveal
// button. It stores nothing, so load can call it.
void WatchFolderPane::showWatchFolder(const QString& path) {
    m_watchFolder = path;
    m_watchLocLbl->setFullText(QStringLiteral("Folder: ") + path);
    m_revealWatchBtn->setEnabled(true);
}

// The same for the move folder, which onAfterPrintChosen checks to decide whether Move must first
// ask for a folder.
void WatchFolderPane::showMoveFolder(const QString& path) {
    m_moveFolder = path;
    m_moveLocLbl->setFullText(QStringLiteral("Move To: ") + path);
    m_revealMoveLocBtn->setEnabled(true);
}

// The alert names the folder with native separators so the user can still find it by hand.
void WatchFolderPane::reveal(const QString& folder) {
    // Without a file manager set up for folders, the desktop opens nothing and says nothing.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        m_alerts.show(QStringLiteral("No file manager is set up to open folders. The folder is ") +
                      QDir::toNativeSeparators(folder) + QLatin1Char('.'));
}

// Setting and saving go together here. onAfterPrintChosen and onSetMoveFolder instead set several
// keys and save once.
void WatchFolderPane::store(const QString& key, const QVariant& value) {
    m_settings.setValue(key, value);
    m_settings.save();
}
