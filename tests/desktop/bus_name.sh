# Sourced by the desktop tests: waits up to 10 s for a name on the session bus; fails when none
# owns it by then.
wait_for_bus_name() {
  i=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:"$1" 2>/dev/null | grep -q true; do
    i=$((i + 1)); [ $i -lt 100 ] || return 1
    sleep 0.1
  done
}
