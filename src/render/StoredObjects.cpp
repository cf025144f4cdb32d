// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/StoredObjects.h"

#include "printing/ZplCharacters.h"

StoredObjects::StoredObjects(qint64 maxBytes) : m_left(maxBytes) {}

QByteArray StoredObjects::key(QByteArrayView name, const char* defaultExtension) {
    const qsizetype colon = name.indexOf(':');
    if (colon >= 0 && colon <= 1)
        name = name.sliced(colon + 1);
    QByteArray k;
    for (const char c : name) {
        if (!Zpl::isSpace(c))
            k.append(Zpl::upper(c));
    }
    if (!k.contains('.'))
        k.append(defaultExtension);
    return k;
}

bool StoredObjects::fits(qint64 bytes) {
    if (bytes > m_left)
        return false;
    m_left -= bytes;
    return true;
}

bool StoredObjects::storeFormat(const QByteArray& key, const QByteArray& program) {
    if (!fits(program.size()))
        return false;
    m_formats.insert(key, program);
    return true;
}

bool StoredObjects::storeGraphic(const QByteArray& key, MonoBitmap bitmap) {
    if (!fits(bitmap.bytes().size()))
        return false;
    m_graphics.insert(key, std::move(bitmap));
    return true;
}

std::optional<QByteArray> StoredObjects::format(const QByteArray& key) const {
    const auto it = m_formats.constFind(key);
    return it == m_formats.cend() ? std::nullopt : std::optional<QByteArray>(*it);
}

const MonoBitmap* StoredObjects::graphic(const QByteArray& key) const {
    const auto it = m_graphics.constFind(key);
    return it == m_graphics.cend() ? nullptr : &*it;
}
