// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrinterChoiceModel.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QPushButton;

// "Select a printer": the modal choice of printer and label size for one batch, titled with
// what asks and for which file. A new dialog is made for every showing. "Print" (Enter) needs a
// printer; "Cancel", Escape and the window's close button decline, and nothing is printed.
class SelectPrinterDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SelectPrinterDialog)
public:
    // `model` has been opened: the dialog shows its rows.
    explicit SelectPrinterDialog(PrinterChoiceModel& model, QWidget* parent = nullptr);

    // Shows a dialog for `model` in front of everything, modal, and returns at once; "Print"
    // accepts the model, "Cancel" cancels it, and the dialog goes.
    static void ask(PrinterChoiceModel& model);

    void reject() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void fillPrinters();
    void fillSizes();
    void onPrinterRowChanged(int row);
    void onSizeRowChanged(int row);
    void onPrintClicked();

    PrinterChoiceModel& m_model;
    QComboBox* m_printers;
    QComboBox* m_sizes;
    QCheckBox* m_useForAll;
    QPushButton* m_print;
    QPoint m_dragOffset;
    bool m_filling = false;
    bool m_answered = false; // the model has its answer, or is gone
};
