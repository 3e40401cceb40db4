// ht7250-sim: a simulated HT7250 sensor on a pseudo-terminal.
#include "options.h"
#include "serve.h"

#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace {

int stopPipe[2] = {-1, -1};

void requestStop(int)
{
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &c, 1);
}

bool catchStopSignals()
{
    if (::pipe(stopPipe) != 0)
        return false;
    for (int fd : stopPipe)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(stopPipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction sa{};
    sa.sa_handler = requestStop;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        if (::sigaction(sig, &sa, nullptr) != 0)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string program = argc > 0 ? argv[0] : "ht7250-sim";
    const sim::ParsedOptions parsed = sim::parseOptions({argv + 1, argv + argc});
    switch (parsed.outcome) {
    case sim::ParsedOptions::Help:
        std::cout << sim::usage(program);
        return 0;
    case sim::ParsedOptions::Error:
        std::cerr << program << ": " << parsed.error << "\n(see " << program << " --help)\n";
        return 2;
    case sim::ParsedOptions::Run:
        break;
    }
    if (!catchStopSignals()) {
        std::cerr << program << ": cannot install the signal handlers\n";
        return 1;
    }
    return sim::serve(parsed.options, stopPipe[0]);
}
