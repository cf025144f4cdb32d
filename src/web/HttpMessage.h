// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringView>

#include <functional>

// The plain-value side of the web service: reading a request's head, finding where a request
// ends, and the one reply frame every request gets.
namespace Web {

// Query parameters and header fields of one request in one table; keys ignore letter case.
class Parameters {
public:
    void set(const QString& key, const QString& value);
    bool contains(QStringView key) const;
    // Empty when the key is absent.
    QString value(QStringView key) const;
    qsizetype size() const { return m_values.size(); }

private:
    QHash<QString, QString> m_values; // folded key to value
};

struct RequestHead {
    QString type; // the method, as sent
    QString path; // the target before "?", without its first character
    Parameters parameters;
};

// The head of a request from its header block (everything before the blank line). Nothing is
// decoded; missing parts come out empty; a header field replaces a query parameter of its name.
RequestHead ProcessHeaders(QStringView headerBlock);

// The value of the last "Content-Length" header line of a header block, as sent (empty when
// there is none). The request line is not a header line.
QString contentLengthField(QStringView headerBlock);

struct FrameLimits {
    qsizetype headerBytes = 64 * 1024;
    qsizetype bodyBytes = 64 * 1024 * 1024;
};

enum class FrameState { Incomplete, Complete, HeaderTooLarge, BodyTooLarge };

struct Frame {
    FrameState state = FrameState::Incomplete;
    qsizetype headerLength = -1; // bytes before the blank line; -1 while not found
    qsizetype bodyLength = 0;    // the body's bytes announced by Content-Length
};

// Where the request in `received` ends: after the blank line, and after "Content-Length" more
// bytes (none when the field is missing or not a plain decimal number). `searchFrom` lets a
// caller that gets the request in pieces skip what it has already searched.
Frame frameRequest(QByteArrayView received, const FrameLimits& limits, qsizetype searchFrom = 0);

// The complete reply: the fixed status line and header fields, then `body` unchanged.
QByteArray replyFrame(QByteArrayView body);

// One request as the transport hands it on.
struct Request {
    QString type;
    QString path;
    Parameters parameters;
    QByteArray body;
};

// Called exactly once with the reply body (possibly empty).
using Respond = std::function<void(const QByteArray& body)>;

// What answers requests; the transport knows nothing else about it.
class RequestHandler {
public:
    virtual ~RequestHandler() = default;
    // May call `respond` before returning or later from the event loop.
    virtual void handle(const Request& request, Respond respond) = 0;
};

} // namespace Web
