#pragma once
#include <QByteArray>
#include <QString>
#include <functional>

// The one serial port of the window, as the window logic drives it.
// Setters report false where the port refuses a value; the logic passes
// such failures over except where the window says otherwise.
class SerialControl
{
public:
    // Event codes read from commEvent() in the event callback.
    enum Event {
        Receive = 2,       // the waiting bytes reached the receive threshold
        ReadFault = 1001,  // the port failed while reading
        WriteFault = 1002, // the port failed while writing
        PortLost = 1003,   // the device went away (adapter pulled out)
    };

    virtual ~SerialControl() = default;

    virtual bool setCommPort(int port) = 0;
    virtual int commPort() const = 0;
    // "9600,N,8,1": baud, parity, data bits, stop bits.
    virtual bool setSettings(const QString &settings) = 0;
    virtual bool portOpen() const = 0;
    // Opening an absent or busy port, or one already open, fails.
    virtual bool setPortOpen(bool open) = 0;
    virtual void setInputMode(int mode) = 0; // 1: bytes
    virtual void setInputLen(int len) = 0;   // 0: input() takes every waiting byte
    virtual void setInBufferCount(int count) = 0;  // 0 discards waiting received bytes
    virtual void setOutBufferCount(int count) = 0; // 0 discards unsent bytes
    virtual void setSThreshold(int n) = 0;
    // n > 0: the receive event comes once n or more bytes wait; 0: never.
    virtual void setRThreshold(int n) = 0;
    virtual bool setOutput(const QByteArray &bytes) = 0;
    virtual QByteArray input() = 0;
    virtual int commEvent() const = 0;

    // Called on the UI thread for every event of the port.
    void setOnComm(std::function<void()> handler) { onComm_ = std::move(handler); }

protected:
    void raise()
    {
        if (onComm_)
            onComm_();
    }

private:
    std::function<void()> onComm_;
};
