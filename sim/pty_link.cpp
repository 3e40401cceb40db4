#include "pty_link.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

[[noreturn]] void fail(const std::string &what)
{
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

unsigned baudOf(speed_t speed)
{
    struct Known
    {
        speed_t speed;
        unsigned baud;
    };
    static constexpr Known known[] = {
        {B50, 50},       {B75, 75},       {B110, 110},       {B134, 134},       {B150, 150},
        {B200, 200},     {B300, 300},     {B600, 600},       {B1200, 1200},     {B1800, 1800},
        {B2400, 2400},   {B4800, 4800},   {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
        {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
    };
    for (const Known &k : known) {
        if (k.speed == speed)
            return k.baud;
    }
    return 0;
}

} // namespace

PtyLink::~PtyLink()
{
    close();
}

void PtyLink::open(const std::string &linkPath)
{
    close();
    struct stat st{};
    if (::lstat(linkPath.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            throw std::runtime_error("refusing to replace " + linkPath + ": it is not a symlink");
        if (::unlink(linkPath.c_str()) != 0)
            fail("cannot remove the stale symlink " + linkPath);
    }

    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0)
        fail("posix_openpt");
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        fail("grantpt/unlockpt");
    const char *name = ::ptsname(master_);
    if (!name)
        fail("ptsname");
    slaveName_ = name;
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    // Requests and replies are whole frames written at once; the loop polls.
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);

    slave_ = ::open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0)
        fail("cannot open " + slaveName_);
    // Raw both ways: no echo of our replies back to us, no CR/LF mangling.
    termios tio{};
    if (::tcgetattr(slave_, &tio) != 0)
        fail("tcgetattr");
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    if (::tcsetattr(slave_, TCSANOW, &tio) != 0)
        fail("tcsetattr");

    if (::symlink(slaveName_.c_str(), linkPath.c_str()) != 0)
        fail("cannot create the symlink " + linkPath);
    linkPath_ = linkPath;
}

void PtyLink::close()
{
    if (!linkPath_.empty()) {
        // Someone may have put their own link there meanwhile: leave that one.
        char target[4096];
        const ssize_t n = ::readlink(linkPath_.c_str(), target, sizeof target);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == slaveName_)
            ::unlink(linkPath_.c_str());
        linkPath_.clear();
    }
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
    master_ = slave_ = -1;
    slaveName_.clear();
}

std::size_t PtyLink::unreadByClient() const
{
    int n = 0;
    if (slave_ < 0 || ::ioctl(slave_, FIONREAD, &n) != 0 || n < 0)
        return 0;
    return static_cast<std::size_t>(n);
}

unsigned PtyLink::lineRate() const
{
    termios tio{};
    if (slave_ < 0 || ::tcgetattr(slave_, &tio) != 0)
        return 0;
    // What the client sends goes at its output speed.
    return baudOf(::cfgetospeed(&tio));
}

} // namespace sim
