// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printers/PrintTarget.h"

// The printer and label size a batch prints on, and the selection from before the batch that
// its end puts back. The first printer choice of a batch opens it, and only that one remembers
// the previous selection: otherwise the end would restore the batch's own choice.
class BatchSelection {
public:
    PrintTarget current() const { return m_current; }
    PrinterRef printer() const { return m_current.printer; }
    PaperSizeRef size() const { return m_current.size; }
    void setPrinter(PrinterRef printer) { m_current.printer = std::move(printer); }
    void setSize(PaperSizeRef size) { m_current.size = std::move(size); }
    void setCurrent(PrintTarget target) { m_current = std::move(target); }
    // The size the settings chose: in force now, and still after the batch that is open, whose
    // end would otherwise put the size from before it back.
    void setStandingSize(const PaperSizeRef& size) {
        m_current.size = size;
        if (m_open)
            m_previous.size = size;
    }

    // "Use for all in current print job" of the choice dialog.
    bool useForAll() const { return m_useForAll; }
    void setUseForAll(bool on) { m_useForAll = on; }

    // Whether the batch has printed anything yet.
    bool hasPrinted() const { return m_hasPrinted; }
    void setHasPrinted(bool printed) { m_hasPrinted = printed; }

    bool isOpen() const { return m_open; }
    void open() {
        if (m_open)
            return;
        m_previous = m_current;
        m_open = true;
    }
    // Ends the batch: the previous selection comes back and the per-batch choices are cleared.
    // A batch that chose no printer (a look at a folder that held nothing to print) changed
    // nothing, so the selection stays: putting back an empty one would drop the stored size.
    void close() {
        if (m_open)
            m_current = m_previous;
        m_previous = {};
        m_useForAll = false;
        m_hasPrinted = false;
        m_open = false;
    }

private:
    PrintTarget m_current;
    PrintTarget m_previous;
    bool m_useForAll = false;
    bool m_hasPrinted = false;
    bool m_open = false;
};
