#pragma once
#include "framing.h"

#include <array>
#include <cstdint>

namespace sim {

// Holding registers 0 to 7 as the sensor numbers them. A read of 0 or 1
// gives the measured value plus its calibration offset (2 or 3), held within
// the register's range.
enum Register : std::size_t {
    Temperature,     // ×100, signed
    Humidity,        // ×100, unsigned
    TempOffset,      // ×100, signed
    HumOffset,       // ×100, signed
    BaudRate,
    RegisterCount = 8
};

// Registers 0 and 1 hold the measured values, before the offsets.
using RegisterFile = std::array<std::uint16_t, RegisterCount>;

constexpr std::uint8_t BroadcastAddress = 0;
// Every sensor answers here, with its own address in the reply.
constexpr std::uint8_t ServiceAddress = 250;

enum ExceptionCode : std::uint8_t {
    IllegalFunction = 1,
    IllegalDataAddress = 2,
    IllegalDataValue = 3,
    DeviceFailure = 4
};

// The sensor's registers and bus address, and its answer to each request:
// no clock and no I/O, so a test can drive it frame by frame.
class Sensor
{
public:
    Sensor(std::uint8_t address, const RegisterFile &registers);

    std::uint8_t address() const { return address_; }
    // What a read of the register gives.
    std::uint16_t reg(std::size_t index) const;
    // Temperature or Humidity as measured, before the offset.
    std::uint16_t measured(Register which) const { return regs_[which]; }
    void setMeasured(Register which, std::uint16_t value) { regs_[which] = value; }

    // Whether a request to this station concerns us at all (broadcast included).
    bool listensTo(std::uint8_t station) const;

    // One complete request with a valid CRC; gives the reply, empty for none.
    Bytes handle(const Bytes &request);

private:
    // 0 when the write was applied, else the exception code.
    std::uint8_t write(std::uint16_t address, std::uint16_t value);

    std::uint8_t address_;
    RegisterFile regs_;
};

} // namespace sim
