// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "printing/MonoBitmap.h"

#include <QByteArray>
#include <QHash>

#include <optional>

// What a label program stores in the printer's memory for later labels: formats (^DF, recalled
// by ^XF) and graphics (~DG, recalled by ^XG and ^IM). Names are matched as printers match
// them: without the device ("R:", "E:") and in capitals. The whole store is bounded.
class StoredObjects final {
public:
    explicit StoredObjects(qint64 maxBytes);

    static QByteArray key(QByteArrayView name, const char* defaultExtension);

    // False when the store would pass its bound.
    bool storeFormat(const QByteArray& key, const QByteArray& program);
    bool storeGraphic(const QByteArray& key, MonoBitmap bitmap);

    std::optional<QByteArray> format(const QByteArray& key) const;
    const MonoBitmap* graphic(const QByteArray& key) const;

private:
    bool fits(qint64 bytes);

    qint64 m_left;
    QHash<QByteArray, QByteArray> m_formats;
    QHash<QByteArray, MonoBitmap> m_graphics;
};
