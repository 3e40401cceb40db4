#pragma once

// SIGTERM and SIGINT (kill, Ctrl-C in the terminal the
// program was started from) end the event loop, nested ones too, as the
// last window's close does: what main() holds is then destroyed in order,
// the port closed, with it the device's lock and the lock file. Until this
// is called they end the process, and leave the lock file behind. Nothing on
// Windows, where a window program gets no such signals. Call it once, after
// the application object is made.
void quitOnStopSignals();
