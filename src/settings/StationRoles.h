// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <optional>

// The role names a station gives its printers, so that the central system can say "the 4x6
// shipping printer" without knowing each station's queues. Kept in "Broker_Roles" as
// "ROLE=QUEUE" or "ROLE=QUEUE,SIZE" entries separated by ";", for example
// "shipping-4x6=Zebra_GK420d,4.00x6.00;returns=Zebra_ZD420".
struct StationRole {
    QString name;  // [A-Za-z0-9_-]{1,64}
    QString queue; // the CUPS queue
    QString size;  // the label size's name; empty: the printer's own
    bool operator==(const StationRole&) const = default;
};

namespace StationRoles {
// The roles of `text`; nothing (and `problem` set) when an entry does not fit or a role repeats.
// An empty text has no roles.
std::optional<QList<StationRole>> parse(const QString& text, QString* problem = nullptr);
QString format(const QList<StationRole>& roles);
// The role called `name`, letter case aside.
std::optional<StationRole> find(const QList<StationRole>& roles, const QString& name);
} // namespace StationRoles
