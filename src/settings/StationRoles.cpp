// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/StationRoles.h"

#include <QRegularExpression>
#include <QStringList>

namespace StationRoles {

std::optional<QList<StationRole>> parse(const QString& text, QString* problem) {
    // Compiled once for all calls; the anchors make the whole name match, so "a b" or a 65-letter
    // name is refused.
    static const QRegularExpression roleName(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    QList<StationRole> roles;
    // Every refusal goes through here: it reports the reason only when the caller gave a `problem`
    // string, and yields an empty optional that ends parsing at the first bad entry.
    const auto refuse = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    // Empty pieces such as the middle of ";;" are dropped by the split. Pieces of blanks only, as
    // in "a=b; ;c=d", are dropped once trimmed below.
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString entry = part.trimmed();
        if (entry.isEmpty())
            continue;
        // The first "=" splits name from target. In "a=b=c" the name is "a" and the queue is
        // "b=c".
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        if (equals < 0)
            return refuse(QStringLiteral("\"%1\" is not ROLE=QUEUE or ROLE=QUEUE,SIZE").arg(entry));
        StationRole role;
        role.name = entry.left(equals).trimmed();
        const QString target = entry.mid(equals + 1);
        // The last comma separates the size, so a comma earlier in the target stays in the queue.
        // "shipping-4x6=Zebra_GK420d,4.00x6.00" gives queue "Zebra_GK420d" and size "4.00x6.00";
        // "returns=Zebra_ZD420" gives an empty size.
        const qsizetype comma = target.lastIndexOf(QLatin1Char(','));
        role.queue = (comma < 0 ? target : target.left(comma)).trimmed();
        role.size = comma < 0 ? QString() : target.mid(comma + 1).trimmed();
        if (!roleName.match(role.name).hasMatch()) {
            return refuse(QStringLiteral("the role \"%1\" takes 1 to 64 letters A to Z, digits, "
                                         "\"_\" or \"-\"")
                              .arg(role.name));
        }
        if (role.queue.isEmpty())
            return refuse(QStringLiteral("the role \"%1\" names no printer").arg(role.name));
        // Matching ignores letter case, so "Shipping=A;shipping=B" is refused as a repeat.
        if (find(roles, role.name))
            return refuse(QStringLiteral("the role \"%1\" is given twice").arg(role.name));
        roles.append(role);
    }
    return roles;
}

// Builds the text that parse reads. The size and its comma are written only when a size is set, so
// a role with no size comes out as "ROLE=QUEUE".
QString format(const QList<StationRole>& roles) {
    QStringList entries;
    for (const StationRole& role : roles) {
        QString entry = role.name + QLatin1Char('=') + role.queue;
        if (!role.size.isEmpty())
            entry += QLatin1Char(',') + role.size;
        entries.append(entry);
    }
    return entries.join(QLatin1Char(';'));
}

// A linear scan that returns a copy of the first role whose name matches without regard to case,
// or nothing.
std::optional<StationRole> find(const QList<StationRole>& roles, const QString& name) {
    for (const StationRole& role : roles) {
        if (role.name.compare(name, Qt::CaseInsensitive) == 0)
            return role;
    }
    return std::nullopt;
}

} // namespace StationRoles
