#pragma once
#include <QByteArray>
#include <cstddef>
#include <optional>

#include "awaited_reply.h"

// The receive side between a request and its reply: what the last request
// awaits, the first bytes of its reply when they came apart from the rest,
// and the threshold the request armed. It says what each receive event's
// bytes come to and what the port must do next; the window does that, and
// a test drives it without a window or a port.
class ReplyWait
{
public:
    // A request leaves: its reply is awaited from now on.
    void expect(const modbus::AwaitedReply &awaited) { awaited_ = awaited; }
    // The receive side armed afresh (a request, a port choice): nothing
    // gathered counts any more.
    void arm(int threshold);
    int armedThreshold() const { return armed_; }
    // The first bytes of the awaited reply are in, the rest on its way.
    bool gathering() const { return !gathered_.isEmpty(); }
    std::size_t replyLength() const { return awaited_.length(); }

    struct Taken {
        QByteArray bytes;                   // the gathered ones first: what the reply box shows
        std::optional<std::size_t> replyAt; // where the whole awaited reply begins in them
        bool emptyBuffer = true;            // the port's receive buffer is emptied
        std::optional<int> threshold;       // the receive side armed anew at this
    };
    // One receive event's bytes. `awaiting`: whether a reply is awaited at
    // all (before the first request nothing is).
    Taken take(const QByteArray &input, bool awaiting);

private:
    modbus::AwaitedReply awaited_{};
    QByteArray gathered_;
    int armed_ = 0;
};
