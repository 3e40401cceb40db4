#pragma once
#include <QString>
#include <QStringList>
#include <chrono>

#include "json_line.h"
#include "port_name.h"
#include "reading.h"

namespace cli {

// Where a reading came from.
struct Source {
    PortName port;
    int rate = 0;
    int station = 0;
};

// For people: "COM1 (/dev/ttyUSB0), 9600 baud, station 1: 25.34 ℃, ..."
QString readingLine(const Source &from, const Reading &r);
// The keys port, device, rate, station, temperature, humidity,
// temp_offset, hum_offset, baud_rate and registers (the words as they
// came); a caller may add more.
JsonLine readingJson(const Source &from, const Reading &r);
// The same keys with null values, for a read that failed.
JsonLine failedJson(const Source &from);

// The CSV record of reads: its columns, and the row of one read (empty
// values and the cause in `error` when it failed). A subcommand may add
// columns after these.
QStringList readingCsvHeader();
QStringList readingCsvRow(const QString &time, const Source &from, const Reading &r, const QString &error);

// The local time with milliseconds and the offset from UTC:
// "2026-05-04T14:03:22.123+02:00".
QString localTimeStamp();
// The same, at the end of `out`.
void appendLocalTimeStamp(std::string &out);
// The same for another time. One thread at a time, as the above: both keep
// the minute's text between calls.
void appendLocalTimeStamp(std::string &out, std::chrono::system_clock::time_point time);

} // namespace cli
