#pragma once
// The serial control this platform builds: the Win32 communications API on
// Windows, Qt SerialPort elsewhere. Both take the same resolver.
#ifdef _WIN32
#include "win_serial_control.h"
using PlatformSerialControl = WinSerialControl;
#else
#include "qt_serial_control.h"
using PlatformSerialControl = QtSerialControl;
#endif
