// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QWidget>

#include <memory>

class AutostartEntry;
class BatchSelection;
class PaperSize;
class PrinterCatalog;
class SettingsStore;
class QCheckBox;
class QComboBox;
class QLabel;

// The "Printer" page of the settings window: printer and label size used when none is asked
// for, ask on print, force size, ZPL translation (and whether it keeps sizes exactly),
// notifications, job problems, launch at login and where the app shows itself. Every change is
// stored and saved at once; loading stores nothing, except the printer choice on the first run.
class PrinterPane final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrinterPane)
public:
    static constexpr int FixedHeight = 406;

    PrinterPane(SettingsStore& settings, PrinterCatalog& catalog, BatchSelection& selection,
                AutostartEntry& autostart, QWidget* parent = nullptr);

    // Fills the controls from the settings. `firstRun`: no settings file was found at start, and
    // the printer row chosen by loading is stored and saved.
    void load(bool firstRun);
    // Asks CUPS for its printers again; the pop-ups follow.
    void refreshPrinters();

private:
    void fillPrinters();
    void fillSizes(bool preselectSetting);
    void onPrinterRowChanged(int row);
    void onSizeRowChanged(int row);
    void onAskToggled(bool on);
    void onTranslateToggled(bool on);
    void onDpiChosen(const QString& key, const QComboBox* pop);
    void onShowInChosen(int row);
    void onStartupClicked();
    void showTranslateNote();
    void store(const QString& key, const QVariant& value);
    void storeFlag(const QString& key, bool on);

    SettingsStore& m_settings;
    PrinterCatalog& m_catalog;
    BatchSelection& m_selection;
    AutostartEntry& m_autostart;
    QComboBox* m_printerPop;
    QComboBox* m_paperSizePop;
    QCheckBox* m_askChk;
    QCheckBox* m_forceSizeChk;
    QCheckBox* m_transSizeChk;
    QCheckBox* m_transExactChk;
    QComboBox* m_transFromPop;
    QComboBox* m_transToPop;
    QCheckBox* m_notifChk;
    QCheckBox* m_jobProblemsChk;
    QCheckBox* m_startupChk;
    QComboBox* m_showInPop;
    QLabel* m_showInNote;
    QLabel* m_translateNote;
    QList<std::shared_ptr<const PaperSize>> m_sizes; // the size rows after "Please Select"
    bool m_loading = false; // filling from the settings: changes store nothing
    bool m_filling = false; // refilling a pop-up: its row changes are not choices
};
