/*
 * Picks the advice for a refused device from the device file's group and mode bits, then from two
 * views of the user's groups: those the running process holds and those the system's database
 * lists. A group found only in the database means the login is older than the membership. On
 * Windows the answer is empty.
 */
#include "dialout.h"

#ifndef _WIN32
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <vector>
#endif

namespace cli {

#ifdef _WIN32
QString permissionHint(const QString &) { return {}; }
#else

namespace {

// The process's groups: those of the login it was started in.
bool processHasGroup(gid_t gid)
{
    // getgroups need not list the effective group, so it is compared by itself.
    if (getegid() == gid)
        return true;
    // The first call only counts, the second fills the list; if the two counts differ the list is
    // left unread.
    const int n = getgroups(0, nullptr);
    std::vector<gid_t> groups(std::size_t(n > 0 ? n : 0));
    if (n > 0 && getgroups(n, groups.data()) == n)
        for (gid_t g : groups)
            if (g == gid)
                return true;
    return false;
}

// The user's groups as the system has them now, which a new login gets.
bool userHasGroup(gid_t gid)
{
    const passwd *pw = getpwuid(getuid());
    if (!pw)
        return false;
    // The primary group stands in the passwd entry and is often missing from the group's own
    // member list.
    if (pw->pw_gid == gid)
        return true;
    const struct group *g = getgrgid(gid);
    if (!g)
        return false;
    for (char **member = g->gr_mem; *member; ++member)
        if (qstrcmp(*member, pw->pw_name) == 0)
            return true;
    return false;
}

} // namespace

QString permissionHint(const QString &device)
{
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return {};
    const struct group *g = getgrgid(st.st_gid);
    // Copied out now, because userHasGroup calls getgrgid again, which may overwrite the record g
    // points to.
    const QString name = g ? QString::fromLocal8Bit(g->gr_name) : QString();
    // Joining the group helps only where it has a name, is not root's and may both read and write:
    // mode 0660 goes on, 0640 ends here.
    if (name.isEmpty() || st.st_gid == 0 || !(st.st_mode & S_IRGRP) || !(st.st_mode & S_IWGRP))
        return QStringLiteral("Only root may open %1: ask the administrator for a udev rule that gives it "
                              "to the dialout group.").arg(device);
    if (userHasGroup(st.st_gid) && !processHasGroup(st.st_gid))
        return QStringLiteral("You are in the %1 group already, but this login began before: log out and in again.")
            .arg(name);
    return QStringLiteral("You may not open %1. Run\n    sudo usermod -aG %2 $USER\nthen log out and in again.")
        .arg(device, name);
}
#endif

} // namespace cli
