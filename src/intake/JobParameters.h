// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMap>
#include <QString>

// The parameters of one remote job, with at most the keys "url", "file", "notify", "sender" and
// "printer".
using JobParameters = QMap<QString, QString>;
