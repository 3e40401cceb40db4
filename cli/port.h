#pragma once
#include <QByteArray>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "open_failure.h"
#include "port_name.h"

namespace cli {

class Stop;

// The companion's line: one serial device at a rate (no parity, 8 data
// bits, 1 stop bit, no flow control), held by this program alone, written
// and read straight. Each call returns when it is done; nothing runs
// behind it, so a poller thread needs no event loop.
class Port
{
public:
    using Clock = std::chrono::steady_clock;

    explicit Port(PortName name, bool rs485 = false);
    ~Port();
    Port(const Port &) = delete;
    Port &operator=(const Port &) = delete;

    // Opens the device at the rate; false with openFailure(). Open already,
    // it is closed and opened again.
    bool open(int rate);
    // Why the last open failed, as the system tells it.
    const OpenFailure &openFailure() const { return failure_; }
    void close();
    bool isOpen() const { return device_ != nullptr; }
    // The line's rate, on the open port or for the next open; false where
    // the device refuses it (it keeps the old one then).
    bool setRate(int rate);
    int rate() const { return rate_; }
    const PortName &name() const { return name_; }
    // The driver's RS-485 mode, RTS on while sending (Linux).
    bool rs485() const { return rs485_; }

    // Drops whatever was received and not read.
    void discardInput();
    // The bytes, whole; false where the port failed, which closes it.
    bool write(const std::uint8_t *bytes, std::size_t n);

    enum class Read {
        Bytes,   // some came, appended to `into`
        Timeout, // none by the deadline
        Stopped, // the stop was raised
        Lost,    // the port failed, and is closed
    };
    // Waits until bytes come, the deadline passes or the stop is raised;
    // what is there when it wakes is taken whole.
    Read read(QByteArray &into, Clock::time_point deadline, const Stop &stop);

private:
    // open() on the platform, the name known to stand for a device.
    bool openDevice(int rate);

    struct Device; // the platform's handle and what it keeps of the line
    PortName name_;
    bool rs485_;
    int rate_ = 9600;
    OpenFailure failure_;
    std::unique_ptr<Device> device_;
};

} // namespace cli
