// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "web/HttpFrame.h"
#include "web/HttpParameters.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// The head of a request without its body.
struct HttpRequestHead {
    QString type; // the method, as sent
    QString path; // the target before "?", without its first character
    HttpParameters parameters;
};

// The plain-value side of the web service: reading a request's head, finding where a request
// ends, and the one reply frame every request gets.
namespace Http {

// The head of a request from its header block (everything before the blank line). Nothing is
// decoded; missing parts come out empty; a header field replaces a query parameter of its name.
HttpRequestHead processHeaders(QStringView headerBlock);

// The value of the last "Content-Length" header line of a header block, as sent (empty when
// there is none). The request line is not a header line.
QString contentLengthField(QStringView headerBlock);

// Where the request in `received` ends: after the blank line, and after "Content-Length" more
// bytes (none when the field is missing or not a plain decimal number). `searchFrom` lets a
// caller that gets the request in pieces skip what it has already searched.
HttpFrame frameRequest(QByteArrayView received, const HttpFrameLimits& limits,
                       qsizetype searchFrom = 0);

// The header lines a browser's questions before a cross-origin call need beyond the fixed ones:
// the methods in reply to OPTIONS, and private-network access when the request asks for it
// ("Access-Control-Request-Private-Network: true"). Empty for every other request.
QByteArray preflightFields(const HttpRequestHead& head);

// The complete reply: the fixed status line and header fields, `extraFields` (whole header lines)
// after the access-control ones, then `body` unchanged.
QByteArray replyFrame(QByteArrayView body, QByteArrayView extraFields = {});

} // namespace Http
