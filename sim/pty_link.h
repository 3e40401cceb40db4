#pragma once
#include <cstddef>
#include <string>

namespace sim {

// A raw pseudo-terminal with a symlink to its slave side. We hold a slave
// descriptor of our own for as long as the link exists, so the master does
// not read EIO while no client has the device open, and the line settings
// stay put between clients.
class PtyLink
{
public:
    PtyLink() = default;
    ~PtyLink();
    PtyLink(const PtyLink &) = delete;
    PtyLink &operator=(const PtyLink &) = delete;

    // Throws std::runtime_error, the message saying what failed.
    void open(const std::string &linkPath);
    // Removes the symlink (if it still points to our pty), then closes the pty.
    void close();

    bool isOpen() const { return master_ >= 0; }
    int master() const { return master_; }
    const std::string &slaveName() const { return slaveName_; }
    const std::string &linkPath() const { return linkPath_; }

    // Bytes written to the client that it has not read yet.
    std::size_t unreadByClient() const;
    // The line's speed in baud as the client last set it (the settings
    // belong to the tty, whichever descriptor set them); 0 when unknown.
    unsigned lineRate() const;

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slaveName_;
    std::string linkPath_;
};

} // namespace sim
