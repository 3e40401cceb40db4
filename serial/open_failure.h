#pragma once
#include <QString>
#include <QtGlobal>

// Why a port did not open, as the system told it. The window shows its own
// fixed message and leaves this on stderr; the companion words it.
struct OpenFailure {
    enum class Cause {
        None,      // it opened
        Absent,    // no such device, or nothing answers behind the name
        NotSerial, // the name is no serial port: a plain file, a folder, /dev/null
        Denied,    // the system does not let this user open it
        Busy,      // another program holds it
        Refused,   // the driver refused the line settings or the transfers
        Other,
    };
    // The program that holds a busy port, as far as the system tells:
    // nothing on Windows, whose drivers do not say.
    struct Holder {
        qint64 pid = 0;
        QString user;
        QString program;
        bool known() const { return pid > 0 || !user.isEmpty(); }
        // "ht7250 (pid 4242, user ana)", or as much of it as is known.
        QString text() const;
    };

    Cause cause = Cause::None;
    Holder holder;
    // One line in English: the cause, then the system's own words.
    QString text;

    // A COM number that no device stands behind.
    static OpenFailure nothingBehind();
};

#ifdef _WIN32
// What a failed step of an open says of the port, from the system's error
// (GetLastError()), then the system's words; errors that name no cause of
// their own get `otherwise`. The driver of a COM port refuses a second open
// by any of its names, and Windows does not say who holds it.
OpenFailure windowsOpenFailure(unsigned long error, OpenFailure::Cause otherwiseCause, const QString &otherwise);
#endif
