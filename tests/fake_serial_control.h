#pragma once
#include <QByteArray>
#include <QSet>
#include <QStringList>

#include "serial_control.h"
#include "settings_text.h"

// A scripted serial control: records every member the window sets, opens
// the ports the test allows, and lets the test deliver bytes and events. It
// refuses what the real one refuses: a port number below 1, a settings text
// the line parser does not take, a port change while open.
class FakeSerialControl : public SerialControl
{
public:
    QStringList log;              // "RThreshold=6", "Output=01 03 ...", in order
    QList<QByteArray> written;    // every frame written to the line
    QSet<int> absentPorts;        // these fail to open
    bool refuseSettings = false;
    bool failReopen = false;      // every open after the first fails

    int port = 1;
    QString settings;
    bool open = false;
    int threshold = 0;
    int inputMode = 0;
    QByteArray waiting;           // received, not yet taken
    int event = 0;
    int opens = 0;

    bool setCommPort(int p) override
    {
        log << QStringLiteral("CommPort=%1").arg(p);
        if (open || p < 1)
            return false;
        port = p;
        return true;
    }
    int commPort() const override { return port; }
    bool setSettings(const QString &s) override
    {
        log << QStringLiteral("Settings=") + s;
        if (refuseSettings || !parseSettingsText(s.toStdString()))
            return false;
        settings = s;
        return true;
    }
    bool portOpen() const override { return open; }
    bool setPortOpen(bool o) override
    {
        log << (o ? QStringLiteral("PortOpen=true") : QStringLiteral("PortOpen=false"));
        if (!o) {
            open = false;
            return true;
        }
        if (open || absentPorts.contains(port) || (failReopen && opens > 0))
            return false;
        open = true;
        ++opens;
        return true;
    }
    void setInputMode(int m) override { log << QStringLiteral("InputMode=%1").arg(m); inputMode = m; }
    void setInputLen(int n) override { log << QStringLiteral("InputLen=%1").arg(n); }
    void setInBufferCount(int n) override
    {
        log << QStringLiteral("InBufferCount=%1").arg(n);
        if (n == 0)
            waiting.clear();
    }
    void setOutBufferCount(int n) override { log << QStringLiteral("OutBufferCount=%1").arg(n); }
    void setSThreshold(int n) override { log << QStringLiteral("SThreshold=%1").arg(n); }
    void setRThreshold(int n) override { log << QStringLiteral("RThreshold=%1").arg(n); threshold = n; }
    bool setOutput(const QByteArray &b) override
    {
        log << QStringLiteral("Output=") + QString::fromLatin1(b.toHex(' ').toUpper());
        if (!open)
            return false;
        written << b;
        return true;
    }
    QByteArray input() override
    {
        log << QStringLiteral("Input");
        return std::exchange(waiting, {});
    }
    int commEvent() const override { return event; }

    // Bytes arrive from the line; the receive event comes at the threshold.
    void deliver(const QByteArray &bytes)
    {
        waiting += bytes;
        if (threshold > 0 && waiting.size() >= threshold)
            raiseEvent(Receive);
    }
    void raiseEvent(int code)
    {
        event = code;
        raise();
    }
    // The adapter is pulled out.
    void pullOut()
    {
        open = false;
        raiseEvent(PortLost);
    }
    // Drops the record, to look at what one command does.
    void clearRecord()
    {
        log.clear();
        written.clear();
    }
};
