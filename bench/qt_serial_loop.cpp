// A reference between the tool and libmodbus: Qt's serial layer and event
// loop alone, no window. It reads the five registers the tool reads, each
// read started once the last reply is whole, as the libmodbus loop does.
//   bench-qtserial DEVICE N [WARMUP]
// Prints "key value..." lines for bench/bench.py.
#include <QCoreApplication>
#include <QSerialPort>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench_support.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        bench::fail("bench-qtserial", "usage: bench-qtserial DEVICE N [WARMUP]");
    const int count = std::atoi(argv[2]);
    const int warmup = argc > 3 ? std::atoi(argv[3]) : 50;
    QSerialPort port(QString::fromLocal8Bit(argv[1]));
    port.setBaudRate(9600);
    if (!port.open(QIODevice::ReadWrite))
        bench::fail("bench-qtserial", qPrintable(port.errorString()));

    // Station 1, function 3, registers 0 to 4, and the reply's length.
    const QByteArray request = QByteArray::fromHex("010300000005 85C9");
    constexpr int ReplyLength = 5 + 2 * 5;
    using Clock = std::chrono::steady_clock;
    std::vector<double> micros;
    Clock::time_point started;
    int done = 0;
    bench::Usage u0{};
    auto send = [&] {
        if (done == warmup)
            u0 = bench::usage();
        started = Clock::now();
        port.write(request);
        port.flush();
    };
    QObject::connect(&port, &QSerialPort::readyRead, &app, [&] {
        if (port.bytesAvailable() < ReplyLength)
            return;
        port.readAll();
        if (done++ >= warmup)
            micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
        if (done == warmup + count)
            app.quit();
        else
            send();
    });
    QMetaObject::invokeMethod(&app, send, Qt::QueuedConnection);
    app.exec();
    std::printf("exchanges %d\n", count);
    bench::printUsage(u0, bench::usage());
    std::printf("rtt_us");
    for (double m : micros)
        std::printf(" %.1f", m);
    std::printf("\n");
    return 0;
}
