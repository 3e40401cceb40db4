#pragma once
#include <QByteArray>
#include <QString>

// The client end of a serial line in plain POSIX calls: raw, no Qt serial
// layer in between, so a test sees exactly the bytes on the line.
class PtyClient
{
public:
    enum LineSettings { MakeRaw, KeepAsFound };
    explicit PtyClient(const QString &device, LineSettings settings = MakeRaw);
    ~PtyClient();
    PtyClient(const PtyClient &) = delete;
    PtyClient &operator=(const PtyClient &) = delete;

    bool isOpen() const { return fd_ >= 0; }
    QString errorString() const { return error_; }

    // Sets the line's speed (2400 to 38400 baud), as a serial program would.
    bool setSpeed(int baud);

    bool send(const QByteArray &bytes);
    // Waits up to firstMs for a first byte, then reads until quietMs pass
    // without one (or maxBytes have come).
    QByteArray readUntilQuiet(int firstMs, int quietMs, qsizetype maxBytes = 1 << 20);
    // Reads until n bytes have come or timeoutMs is over.
    QByteArray read(qsizetype n, int timeoutMs);
    // Drops whatever is waiting.
    void discardInput();
    // True when the other end has gone (read gives EIO or hangs up).
    bool hungUp(int timeoutMs);

private:
    // Waits for input up to ms; false on timeout or hangup.
    bool waitReadable(int ms);

    int fd_ = -1;
    QString error_;
};
