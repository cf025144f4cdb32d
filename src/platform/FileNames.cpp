// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileNames.h"

#include <QFile>
#include <QStringDecoder>

#include <dirent.h>

#include <cstring>
#include <memory>

namespace FileNames {
namespace {

bool isUtf8(const QByteArray& name) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    [[maybe_unused]] const QString decoded = decoder.decode(name);
    return !decoder.hasError();
}

void search(const QByteArray& folder, int depth, int& budget, QList<QByteArray>& found) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.constData()), &::closedir);
    // A depth over 64 stops the descent; closedir runs through the unique_ptr on every return.
    if (!dir || depth > 64)
        return;
    while (const struct dirent* entry = ::readdir(dir.get())) {
        // The budget is shared by the whole recursion, so maxEntries bounds the entries read in
        // total, not per folder; . and .. count too.
        if (--budget < 0)
            return;
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        // A bad name is reported but not entered; only DT_DIR recurses, so links to folders and
        // file systems that report DT_UNKNOWN are not searched.
        if (!isUtf8(name))
            found.append(path);
        else if (entry->d_type == DT_DIR)
            search(path, depth + 1, budget, found);
    }
}

} // namespace

QList<QByteArray> undecodable(const QString& folder, int maxEntries) {
    QList<QByteArray> found;
    int budget = maxEntries;
    search(QFile::encodeName(folder), 0, budget, found);
    return found;
}

QString displayName(const QByteArray& path) {
    return QString::fromUtf8(path);
}

} // namespace FileNames
