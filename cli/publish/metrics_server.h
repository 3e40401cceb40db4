#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace publish {

// Where /metrics listens: "9250" is 127.0.0.1:9250; "0.0.0.0:9250",
// "[::1]:9250", "localhost:9250" name the address. Port 0 takes a free one.
struct ListenAddress {
    QString host = QStringLiteral("127.0.0.1"); // an IP address
    int port = 0;
    // "127.0.0.1", "[::1]": as it goes in a URL.
    QString urlHost() const;
};
std::optional<ListenAddress> parseListenAddress(const QString &text, QString *error);

// /metrics over HTTP, by cpp-httplib, on threads of its own: `text` is
// called there, so it must be safe to call from any thread.
class MetricsServer
{
public:
    explicit MetricsServer(std::function<std::string()> text);
    ~MetricsServer(); // stops serving
    // The port it listens on, or 0 with *error.
    int listen(const ListenAddress &at, QString *error);

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
};

} // namespace publish
