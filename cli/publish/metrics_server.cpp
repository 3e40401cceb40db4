/*
 * Reads a listen address from text and serves one page of text at /metrics over HTTP.
 * parseListenAddress() yields a ListenAddress whose host is a numeric address; listen() binds it
 * on the caller's thread, so that a failure comes back as a return value, and starts the serving
 * thread after that. A request calls the function given to the constructor on one of the server's
 * pool threads.
 */
#include "metrics_server.h"

#include <cerrno>
#include <system_error>

#include <httplib.h>

#include "command_line.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

namespace publish {

namespace {

bool isIpAddress(const QString &host, bool *v6)
{
    const QByteArray text = host.toLatin1();
    unsigned char buffer[16];
    *v6 = false;
    if (inet_pton(AF_INET, text.constData(), buffer) == 1)
        return true;
    *v6 = inet_pton(AF_INET6, text.constData(), buffer) == 1;
    return *v6;
}

// What the system said of the last socket call.
QString lastSocketError()
{
#ifdef _WIN32
    const int code = WSAGetLastError();
#else
    const int code = errno;
#endif
    return code == 0 ? QStringLiteral("the address cannot be bound")
                     : QString::fromLocal8Bit(std::system_category().message(code).c_str());
}

} // namespace

QString ListenAddress::urlHost() const
{
    return host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
}

std::optional<ListenAddress> parseListenAddress(const QString &text, QString *error)
{
    ListenAddress at;
    QString host, port = text;
    if (text.startsWith(QLatin1Char('['))) {
        // "[::1]:9250" has "]:" at index 4: the host is the 3 characters from index 1, "::1", and
        // the port what follows index 5, "9250".
        const qsizetype close = text.indexOf(QStringLiteral("]:"));
        if (close < 0) {
            *error = QStringLiteral("'%1' is not [ADDR]:PORT").arg(text);
            return std::nullopt;
        }
        host = text.mid(1, close - 1);
        port = text.mid(close + 2);
    } else if (const qsizetype colon = text.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        host = text.left(colon);
        port = text.mid(colon + 1);
    }
    const std::optional<long long> number = cli::wholeNumberIn(port, 0, 65535);
    if (!number) {
        *error = QStringLiteral("'%1': the port '%2' is not 0 to 65535").arg(text, port);
        return std::nullopt;
    }
    at.port = int(*number);
    // Without brackets the split is at the last colon: "::1:9250" gives the host "::1", and the
    // colon left in it shows an address whose end would be a guess.
    if (host.contains(QLatin1Char(':')) && !text.startsWith(QLatin1Char('['))) {
        *error = QStringLiteral("'%1': an IPv6 address goes in brackets, as [::1]:9250").arg(text);
        return std::nullopt;
    }
    bool v6 = false;
    // inet_pton() takes no names, so this one is replaced before the check, without a resolver.
    if (host == QLatin1String("localhost")) {
        host = QStringLiteral("127.0.0.1");
    } else if (!host.isEmpty() && !isIpAddress(host, &v6)) {
        *error = QStringLiteral("'%1': '%2' is not an IP address").arg(text, host);
        return std::nullopt;
    }
    // An empty host, from "9250" or ":9250", leaves the default 127.0.0.1.
    if (!host.isEmpty())
        at.host = host;
    return at;
}

MetricsServer::MetricsServer(std::function<std::string()> text) : server_(std::make_unique<httplib::Server>())
{
    // Prometheus scrapes over one connection it keeps; a second thread
    // serves anyone else meanwhile.
    server_->new_task_queue = [] { return new httplib::ThreadPool(2); };
    server_->Get("/metrics", [text = std::move(text)](const httplib::Request &, httplib::Response &res) {
        res.set_content(text(), "text/plain; version=0.0.4; charset=utf-8");
    });
}

MetricsServer::~MetricsServer()
{
    // Joinable only after a listen() that bound. stop() goes first, as join() waits for
    // listen_after_bind() to return.
    if (thread_.joinable()) {
        server_->stop();
        thread_.join();
    }
}

int MetricsServer::listen(const ListenAddress &at, QString *error)
{
    const std::string host = at.host.toStdString();
    // Cleared so that an error left by an earlier call is not reported as this bind's.
    errno = 0;
    int port = at.port;
    // For port 0 the system chooses, and bind_to_any_port() returns its choice, or a negative
    // number on failure.
    if (port == 0)
        port = server_->bind_to_any_port(host);
    else if (!server_->bind_to_port(host, port))
        port = -1;
    if (port <= 0) {
        *error = lastSocketError();
        return 0;
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    return port;
}

} // namespace publish
