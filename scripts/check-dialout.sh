#!/usr/bin/env bash
# Usage: check-dialout.sh DEVICE...
# Says on the terminal what to run when this user may not open a serial
# device given; the window itself only says "串口已打开或被占用！" then.
# Exit 0: every device that exists may be opened; 1: one may not.
denied=()
for dev in "$@"; do
    [ -e "$dev" ] || continue
    [ -r "$dev" ] && [ -w "$dev" ] || denied+=("$dev")
done
[ ${#denied[@]} -eq 0 ] && exit 0

group=$(stat -L -c %G "${denied[0]}" 2>/dev/null)
echo "You may not open ${denied[*]}: the tool would say the port is open or in use (串口已打开或被占用！)."
if [ -z "$group" ] || [ "$group" = root ] || [ "$group" = UNKNOWN ]; then
    echo "Only root may open it: ask the administrator for a udev rule that gives it to the dialout group."
elif id -nG "$(id -un)" 2>/dev/null | tr ' ' '\n' | grep -qx "$group" && ! id -nG | tr ' ' '\n' | grep -qx "$group"; then
    echo "You are in the $group group already, but this login began before: log out and in again."
else
    echo "Run:"
    echo "    sudo usermod -aG $group \$USER"
    echo "then log out and in again."
fi
exit 1
