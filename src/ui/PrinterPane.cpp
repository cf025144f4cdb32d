// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/PrinterPane.h"

#include "platform/AutostartEntry.h"
#include "platform/TextRules.h"
#include "printers/BatchSelection.h"
#include "printers/PrinterCatalog.h"
#include "settings/SettingValue.h"
#include "settings/SettingsStore.h"
#include "ui/PaneLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

namespace {

const QStringList dpiRows = {QStringLiteral("152 DPI"), QStringLiteral("203 DPI"),
                             QStringLiteral("300 DPI"), QStringLiteral("600 DPI")};

QComboBox* dpiPop(int selectedRow, const QString& tooltip, QWidget* parent) {
    auto* pop = new QComboBox(parent);
    pop->addItems(dpiRows);
    pop->setCurrentIndex(selectedRow);
    pop->setEnabled(false);
    pop->setToolTip(tooltip);
    return pop;
}

qint64 dpiOf(const QComboBox* pop) {
    return SettingValue::toInt(pop->currentText().left(3));
}

QCheckBox* checkBox(const QString& text, const QString& tooltip, QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    if (!tooltip.isEmpty())
        box->setToolTip(tooltip);
    return box;
}

// A resolution that no row stands for shows no row while translating is on: the translation
// does not run with it, and a row would claim it does.
void showDpi(QComboBox* pop, qint64 dpi, bool translating) {
    const int row = dpiRows.indexOf(QString::number(dpi) + QStringLiteral(" DPI"));
    if (row >= 0 || translating)
        pop->setCurrentIndex(row);
}

// The rows of a new pop-up, for one that shows none when translating is switched on.
constexpr int FromDefaultRow = 1; // 203 DPI
constexpr int ToDefaultRow = 2;   // 300 DPI

} // namespace

PrinterPane::PrinterPane(SettingsStore& settings, PrinterCatalog& catalog,
                         BatchSelection& selection, AutostartEntry& autostart, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_catalog(catalog), m_selection(selection),
      m_autostart(autostart) {
    setObjectName(QStringLiteral("PrinterView1"));
    QGridLayout* grid = PaneLayout::grid(this);
    int row = 0;

    m_printerPop = new QComboBox(this);
    m_printerPop->setObjectName(QStringLiteral("printerPop"));
    m_printerPop->setToolTip(QStringLiteral("Printer to print to."));
    grid->addWidget(PaneLayout::label(QStringLiteral("&Printer:"), m_printerPop, this), row, 0);
    grid->addWidget(m_printerPop, row++, 1);

    m_paperSizePop = new QComboBox(this);
    m_paperSizePop->setObjectName(QStringLiteral("paperSizePop"));
    m_paperSizePop->setToolTip(QStringLiteral("Paper size to use when printing PDFs."));
    m_paperSizePop->setEnabled(false);
    grid->addWidget(PaneLayout::label(QStringLiteral("Paper Si&ze:"), m_paperSizePop, this), row,
                    0);
    grid->addWidget(m_paperSizePop, row++, 1);

    m_askChk = checkBox(QStringLiteral("Ask On Print"),
                        QStringLiteral("Ask which printer to use when printing a file."), this);
    m_askChk->setObjectName(QStringLiteral("askChk"));
    grid->addWidget(m_askChk, row++, 1);
    m_forceSizeChk = checkBox(QStringLiteral("Force Paper Size"), QString(), this);
    m_forceSizeChk->setObjectName(QStringLiteral("ForceSizeChk"));
    grid->addWidget(m_forceSizeChk, row++, 1);
    grid->addWidget(PaneLayout::separator(this), row++, 0, 1, 2);

    m_transSizeChk =
        checkBox(QStringLiteral("Translate Size"), QStringLiteral("Scale ZPL files"), this);
    m_transSizeChk->setObjectName(QStringLiteral("TransSizeChk"));
    grid->addWidget(m_transSizeChk, row++, 1);
    m_transExactChk = checkBox(QStringLiteral("Keep printed sizes exactly"),
                               QStringLiteral("Scale to the true dot pitch of each resolution, "
                                              "with fonts, bar codes and images."),
                               this);
    m_transExactChk->setObjectName(QStringLiteral("transExactChk"));
    m_transExactChk->setAccessibleName(QStringLiteral("Keep printed sizes exactly"));
    m_transExactChk->setEnabled(false);
    grid->addWidget(m_transExactChk, row++, 1);
    m_transFromPop = dpiPop(FromDefaultRow, QStringLiteral("DPI to translate from."), this);
    m_transFromPop->setObjectName(QStringLiteral("transFromPop"));
    grid->addWidget(PaneLayout::label(QStringLiteral("From:"), m_transFromPop, this), row, 0);
    grid->addWidget(m_transFromPop, row++, 1);
    m_transToPop = dpiPop(ToDefaultRow, QStringLiteral("DPI to translate to."), this);
    m_transToPop->setObjectName(QStringLiteral("transToPop"));
    grid->addWidget(PaneLayout::label(QStringLiteral("To:"), m_transToPop, this), row, 0);
    grid->addWidget(m_transToPop, row++, 1);
    m_translateNote = new QLabel(this);
    m_translateNote->setObjectName(QStringLiteral("translateWarningLbl"));
    m_translateNote->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_translateNote, row++, 0, 1, 2);
    showTranslateNote();
    grid->addWidget(PaneLayout::separator(this), row++, 0, 1, 2);

    m_notifChk = checkBox(QStringLiteral("Show Notifications For Print Jobs"),
                          QStringLiteral("Show a notification when a file is printed."), this);
    m_notifChk->setObjectName(QStringLiteral("notifChk"));
    m_notifChk->setChecked(true);
    grid->addWidget(m_notifChk, row++, 1);
    m_jobProblemsChk = checkBox(QStringLiteral("Show Problems With Print Jobs"),
                                QStringLiteral("Tell when a job does not print: the printer cannot "
                                               "be reached, the queue is stopped, the file could "
                                               "not be converted."),
                                this);
    m_jobProblemsChk->setObjectName(QStringLiteral("jobProblemsChk"));
    m_jobProblemsChk->setChecked(true);
    grid->addWidget(m_jobProblemsChk, row++, 1);
    m_startupChk = checkBox(QStringLiteral("Launch Skelvane At Login"),
                            QStringLiteral("Launch Skelvane when you log in."), this);
    m_startupChk->setObjectName(QStringLiteral("startupChk"));
    grid->addWidget(m_startupChk, row++, 1);

    m_showInPop = new QComboBox(this);
    m_showInPop->setObjectName(QStringLiteral("ShowInPop"));
    // The toolkit shows a menu text as it is: one ampersand.
    m_showInPop->addItems({QStringLiteral("Window List Only"), QStringLiteral("Window List & Tray"),
                           QStringLiteral("Tray Only")});
    m_showInPop->setToolTip(QStringLiteral(
        "Where Skelvane shows itself: in the window list while this window is open, and in the "
        "tray all the time."));
    m_showInPop->setCurrentIndex(2);
    grid->addWidget(PaneLayout::label(QStringLiteral("Show &In:"), m_showInPop, this), row, 0);
    grid->addWidget(m_showInPop, row++, 1);
    // Without a tray icon, nothing is left on screen after "Hide".
    m_showInNote =
        new QLabel(QStringLiteral("Hide leaves nothing on screen: start Skelvane again to come "
                                  "back."),
                   this);
    m_showInNote->setObjectName(QStringLiteral("showInNoteLbl"));
    m_showInNote->setWordWrap(true);
    QSizePolicy keepRoom = m_showInNote->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_showInNote->setSizePolicy(keepRoom);
    m_showInNote->setVisible(false);
    grid->addWidget(m_showInNote, row++, 1);
    grid->setRowStretch(row, 1);

    connect(m_printerPop, &QComboBox::currentIndexChanged, this, &PrinterPane::onPrinterRowChanged);
    connect(m_paperSizePop, &QComboBox::currentIndexChanged, this, &PrinterPane::onSizeRowChanged);
    connect(m_askChk, &QCheckBox::toggled, this, &PrinterPane::onAskToggled);
    connect(m_forceSizeChk, &QCheckBox::toggled, this,
            [this](bool on) { storeFlag(QStringLiteral("forceSize"), on); });
    connect(m_transSizeChk, &QCheckBox::toggled, this, &PrinterPane::onTranslateToggled);
    connect(m_transExactChk, &QCheckBox::toggled, this,
            [this](bool on) { storeFlag(QStringLiteral("TranslateExact"), on); });
    connect(m_transFromPop, &QComboBox::currentIndexChanged, this,
            [this] { onDpiChosen(QStringLiteral("FromDPI"), m_transFromPop); });
    connect(m_transToPop, &QComboBox::currentIndexChanged, this,
            [this] { onDpiChosen(QStringLiteral("ToDPI"), m_transToPop); });
    connect(m_notifChk, &QCheckBox::toggled, this,
            [this](bool on) { storeFlag(QStringLiteral("showNotifications"), on); });
    connect(m_jobProblemsChk, &QCheckBox::toggled, this,
            [this](bool on) { storeFlag(QStringLiteral("showJobProblems"), on); });
    connect(m_startupChk, &QCheckBox::clicked, this, &PrinterPane::onStartupClicked);
    connect(m_showInPop, &QComboBox::currentIndexChanged, this, &PrinterPane::onShowInChosen);
    // What the pane says follows what is shown, while loading too.
    connect(m_transExactChk, &QCheckBox::toggled, this, &PrinterPane::showTranslateNote);
    connect(m_showInPop, &QComboBox::currentIndexChanged, this,
            [this](int style) { m_showInNote->setVisible(style == 0); });
    // Whoever lists the printers again (the choice dialog, say), the pop-ups follow.
    connect(&m_catalog, &PrinterCatalog::reloaded, this, [this] {
        fillPrinters();
        fillSizes(true);
    });
}

void PrinterPane::load(bool firstRun) {
    m_loading = true;
    const SettingsMap& values = m_settings.values();
    fillPrinters();
    fillSizes(true);
    if (values.contains(QStringLiteral("askPrinter")))
        m_askChk->setChecked(m_settings.askPrinter());
    m_printerPop->setEnabled(!m_askChk->isChecked());
    m_paperSizePop->setEnabled(!m_askChk->isChecked() && m_paperSizePop->count() > 0);
    if (values.contains(QStringLiteral("forceSize")))
        m_forceSizeChk->setChecked(m_settings.forceSize());
    if (values.contains(QStringLiteral("TranslateDPI")))
        m_transSizeChk->setChecked(m_settings.translateDpi());
    if (values.contains(QStringLiteral("TranslateExact")))
        m_transExactChk->setChecked(m_settings.translateExact());
    m_transExactChk->setEnabled(m_transSizeChk->isChecked());
    m_transFromPop->setEnabled(m_transSizeChk->isChecked());
    m_transToPop->setEnabled(m_transSizeChk->isChecked());
    if (values.contains(QStringLiteral("FromDPI")))
        showDpi(m_transFromPop, m_settings.fromDpi(), m_transSizeChk->isChecked());
    if (values.contains(QStringLiteral("ToDPI")))
        showDpi(m_transToPop, m_settings.toDpi(), m_transSizeChk->isChecked());
    if (values.contains(QStringLiteral("showNotifications")))
        m_notifChk->setChecked(m_settings.showNotifications());
    m_jobProblemsChk->setChecked(m_settings.showJobProblems());
    const qint64 style = m_settings.displayStyle();
    if (style >= 0 && style < m_showInPop->count())
        m_showInPop->setCurrentIndex(int(style));
    m_startupChk->setChecked(m_autostart.exists());
    m_loading = false;
    // The first run stores the printer that loading chose, even when it is none.
    if (firstRun)
        onPrinterRowChanged(m_printerPop->currentIndex());
}

void PrinterPane::refreshPrinters() {
    // The one place the pane asks CUPS; the pop-ups refill on the catalog's reloaded().
    m_catalog.reload();
}

void PrinterPane::fillPrinters() {
    m_filling = true;
    const PrinterListing listing = m_catalog.labelPrinters(m_settings.selectedPrinter());
    m_printerPop->clear();
    if (!listing.printers.isEmpty()) {
        m_printerPop->addItem(QStringLiteral("Please Select"), QString());
        for (const PrinterRef& printer : listing.printers)
            m_printerPop->addItem(printer->description(), printer->description());
        m_printerPop->setCurrentIndex(listing.selectedRow);
    }
    m_filling = false;
}

void PrinterPane::fillSizes(bool preselectSetting) {
    m_filling = true;
    const QString printer = m_printerPop->currentData().toString();
    const SizeListing listing = m_catalog.sizeRows(
        printer,
        preselectSetting ? std::optional<QString>(m_settings.selectedSize()) : std::nullopt);
    m_sizes = listing.sizes;
    m_paperSizePop->clear();
    if (listing.hasRows) {
        m_paperSizePop->addItem(QStringLiteral("Please Select"));
        for (const PaperSizeRef& size : listing.sizes)
            m_paperSizePop->addItem(size->name());
        m_paperSizePop->setCurrentIndex(listing.selectedRow);
    }
    m_paperSizePop->setEnabled(listing.enabled && !m_askChk->isChecked());
    m_filling = false;
}

void PrinterPane::onPrinterRowChanged(int row) {
    if (m_filling || m_loading || row < 0)
        return;
    const PaperSizeRef before =
        m_catalog.sizeByKeyword(m_settings.selectedPrinter(), m_settings.selectedSize());
    const QString printer = m_printerPop->itemData(row).toString();
    m_settings.setValue(QStringLiteral("SelectedPrinter"), printer);
    fillSizes(false);
    // A size pop-up on "Please Select" would leave the old printer's size in force unseen: the
    // new printer's size of the same name is taken, or its first. Without a printer the size
    // setting stays, for when one is chosen again.
    if (!printer.isEmpty() && !m_sizes.isEmpty()) {
        qsizetype pick = 0;
        for (qsizetype i = 0; before && i < m_sizes.size(); ++i) {
            if (TextRules::equalsNoCase(m_sizes[i]->name(), before->name())) {
                pick = i;
                break;
            }
        }
        m_filling = true;
        m_paperSizePop->setCurrentIndex(int(pick) + 1);
        m_filling = false;
        m_settings.setValue(QStringLiteral("SelectedSize"), m_sizes[pick]->keyword());
        m_selection.setStandingSize(m_sizes[pick]);
    }
    m_settings.save();
}

void PrinterPane::onSizeRowChanged(int row) {
    if (m_filling || m_loading || row < 1 || row > m_sizes.size())
        return;
    const PaperSizeRef size = m_sizes.at(row - 1);
    m_settings.setValue(QStringLiteral("SelectedSize"), size->keyword());
    m_selection.setStandingSize(size);
    m_settings.save();
}

void PrinterPane::onAskToggled(bool on) {
    if (m_loading)
        return;
    m_printerPop->setEnabled(!on);
    m_paperSizePop->setEnabled(!on);
    store(QStringLiteral("askPrinter"), on ? QStringLiteral("True") : QStringLiteral("False"));
}

void PrinterPane::onTranslateToggled(bool on) {
    if (m_loading)
        return;
    m_transExactChk->setEnabled(on);
    m_transFromPop->setEnabled(on);
    m_transToPop->setEnabled(on);
    m_settings.setValue(QStringLiteral("TranslateDPI"),
                        on ? QStringLiteral("True") : QStringLiteral("False"));
    // Translating starts with the resolutions the pop-ups show, not with what the file held.
    if (on) {
        m_loading = true;
        if (m_transFromPop->currentIndex() < 0)
            m_transFromPop->setCurrentIndex(FromDefaultRow);
        if (m_transToPop->currentIndex() < 0)
            m_transToPop->setCurrentIndex(ToDefaultRow);
        m_loading = false;
        m_settings.setValue(QStringLiteral("FromDPI"), dpiOf(m_transFromPop));
        m_settings.setValue(QStringLiteral("ToDPI"), dpiOf(m_transToPop));
    }
    m_settings.save();
}

void PrinterPane::onDpiChosen(const QString& key, const QComboBox* pop) {
    if (m_loading || pop->currentIndex() < 0)
        return;
    store(key, dpiOf(pop));
}

void PrinterPane::onShowInChosen(int row) {
    if (m_loading || row < 0)
        return;
    // The application follows "DisplayStyle" with its status item and the window's taskbar entry.
    store(QStringLiteral("DisplayStyle"), qint64(row));
}

void PrinterPane::showTranslateNote() {
    // The exact translation scales images too.
    m_translateNote->setText(
        m_transExactChk->isChecked()
            ? QStringLiteral("Please note this will only work with ZPL files.")
            : QStringLiteral("Please note this will only work with ZPL files.\n"
                             "Images will not be scaled."));
}

void PrinterPane::onStartupClicked() {
    if (m_loading)
        return;
    m_loading = true;
    // The entry decides, not the state the click gave the box.
    m_startupChk->setChecked(m_autostart.toggle());
    m_loading = false;
}

void PrinterPane::store(const QString& key, const QVariant& value) {
    m_settings.setValue(key, value);
    m_settings.save();
}

void PrinterPane::storeFlag(const QString& key, bool on) {
    if (!m_loading)
        store(key, on ? QStringLiteral("True") : QStringLiteral("False"));
}
