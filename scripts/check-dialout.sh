#!/usr/bin/env bash
# Says what to run when the user may not open the serial devices given.
denied=()
for dev in "$@"; do
    [ -e "$dev" ] && { [ -r "$dev" ] && [ -w "$dev" ] || denied+=("$dev"); }
done
[ ${#denied[@]} -eq 0 ] && exit 0
group=$(stat -c %G "${denied[0]}" 2>/dev/null || echo dialout)
echo "You may not open ${denied[*]}: the tool will say the port is in use."
echo "Run:  sudo usermod -aG $group \$USER   then log out and in again."
exit 1
