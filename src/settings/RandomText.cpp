// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/RandomText.h"

#include <QRandomGenerator>

namespace RandomText {

// The groups are appended in a fixed order. The default Alphabet gives a pool of 26 + 26 + 10 + 1
// = 63 characters.
QString letters(const Alphabet& alphabet) {
    QString out;
    if (alphabet.lowerCase)
        out += QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    if (alphabet.upperCase)
        out += QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    if (alphabet.digits)
        out += QStringLiteral("1234567890");
    if (alphabet.hyphen)
        out += QLatin1Char('-');
    if (alphabet.symbols)
        out += QStringLiteral("!@#$%^&*()_+");
    return out;
}

QString make(int minLength, int maxLength, const Alphabet& alphabet) {
    const QString pool = letters(alphabet);
    if (pool.isEmpty() || maxLength < 1 || maxLength < minLength)
        return {};
    // A token guards the web service: it comes from the system's secure source.
    QRandomGenerator* random = QRandomGenerator::system();
    // bounded() excludes its upper end, hence the + 1. For token(), bounded(22, 23) always gives
    // 22.
    const int length = int(random->bounded(qint64(minLength), qint64(maxLength) + 1));
    QString out;
    for (int i = 0; i < length; ++i)
        out += pool.at(int(random->bounded(qint64(pool.size()))));
    return out;
}

QString token() {
    return make(22, 22, Alphabet{});
}

} // namespace RandomText
