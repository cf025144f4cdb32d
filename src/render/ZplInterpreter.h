// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "render/FieldPlacement.h"
#include "render/FieldState.h"
#include "render/Ink.h"
#include "render/LabelState.h"
#include "render/RenderOptions.h"
#include "render/StoredObjects.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LabelCanvas;
class ZplTokenizer;
struct ZplToken;

// Runs a label program command by command, drawing each label from ^XA to ^XZ onto a canvas of
// its own and handing the finished picture on. Settings outlive a label as they do in a printer.
class ZplInterpreter final {
public:
    using LabelSink = std::function<bool(QImage)>; // false stops the run

    ZplInterpreter(const RenderOptions& options, LabelSink sink);
    ~ZplInterpreter();
    Q_DISABLE_COPY_MOVE(ZplInterpreter)

    // The whole program; false when it was refused (see error()) or the sink stopped it.
    bool run(const QByteArray& zpl);

    const QMap<QString, int>& skipped() const { return m_skipped; }
    const QString& error() const { return m_error; }

    // The most dots a label may have.
    static constexpr qint64 MaxDots = 32'000'000;

private:
    void command(const ZplToken& token, const ZplTokenizer& rest);
    bool labelCommand(const ZplToken& token);
    bool fieldCommand(const ZplToken& token);
    bool graphicCommand(const ZplToken& token);
    bool storedCommand(const ZplToken& token, const ZplTokenizer& rest);
    void storeGraphic(const ZplToken& token);
    void recallGraphic(const ZplToken& token, int wide, int high);
    void runRecalledFormat();
    void beginLabel(const ZplTokenizer& rest);
    void endLabel();
    void endField();
    void skip(const ZplToken& token);
    void refuse(const QString& why);

    void drawText();
    void drawBarcode();
    QByteArray fieldBytes() const;
    Ink fieldInk(char colour) const;
    FieldPlacement::Origin fieldOrigin() const;
    char fieldRotation() const;
    QString fieldText() const;
    qint64 fieldX() const;
    qint64 fieldY() const;

    RenderOptions m_options;
    LabelSink m_sink;
    LabelState m_label;
    FieldState m_field;
    std::unique_ptr<LabelCanvas> m_canvas;
    StoredObjects m_stored;
    bool m_storing = false;               // a ^DF label: stored, not printed
    bool m_inRecall = false;              // running a stored format
    QByteArray m_recall;                  // the format a label recalls (^XF)
    QHash<int, QByteArray> m_fieldValues; // ^FN data of the recalling label
    qint64 m_recallBudget = 0;            // bytes of stored formats that may still be run
    QMap<QString, int> m_skipped;
    QString m_error;
    bool m_stopped = false;
};
