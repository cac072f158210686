#!/usr/bin/env bash
# Runs a command inside a private desktop session and exits with the command's exit status:
#
#   bash scripts/test-session.sh ctest --test-dir build/dev --output-on-failure
#
# The session comes up in this order, each step waited for: private XDG folders in a fresh
# temporary folder, an X server (Xvfb), a session bus, a window manager (openbox), the
# accessibility bus, PulseAudio with a null sink and a microphone made from its monitor, and the
# Secret Service (gnome-keyring). It never uses the caller's display, bus, sound server or
# key-chain, writes nothing under the real home and needs no standard input, so it behaves the
# same for root on a headless CI machine and in a terminal of a running desktop. Whatever happens
# (a service that does not come up, the command failing, a signal), everything it started is
# stopped in reverse order and the temporary folder is removed.

# The helpers are also reached from the EXIT trap and through wait_for.
# shellcheck disable=SC2317
set -euo pipefail

# The longest any one service may take to come up. Each is up in well under a second on an idle
# machine, but with every core busy (a parallel build beside the tests) Xvfb alone took over 10 s
# (it compiles its keyboard map at start); a service that is not up within a minute is broken.
readonly startup_timeout_s=60
readonly stop_timeout_s=5      # the longest a process may take to stop after SIGTERM
readonly poll_interval_s=0.05

say() { printf 'test-session: %s\n' "$*" >&2; }

if (( $# == 0 )); then
  say "usage: $0 COMMAND [ARGUMENT...]"
  exit 2
fi

missing=()
for tool in Xvfb dbus-daemon dbus-send openbox xprop pulseaudio pactl parec pacat \
            gnome-keyring-daemon ps; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if (( ${#missing[@]} > 0 )); then
  say "missing programs: ${missing[*]} (scripts/setup.sh installs them)"
  exit 1
fi

# --- helpers ---------------------------------------------------------------------------------

# Microseconds since the epoch (EPOCHREALTIME's decimal separator follows the locale).
now_us() { echo "${EPOCHREALTIME//[^0-9]/}"; }

session_dir=""
logs=""
command_started=0
started_names=()  # in start order
started_pids=()

record() {  # record NAME PID
  started_names+=("$1")
  started_pids+=("$2")
}

is_running() {  # is_running PID; a zombie counts as stopped
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [[ ${stat%% *} != Z ]]
}

# The process and everything below it, children before their parents, so that what a service
# started itself (the accessibility launcher its own bus daemon, say) is found before it could be
# handed over to init.
process_tree() {
  local child
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    process_tree "$child"
  done
  echo "$1"
}

stop_process() {  # stop_process PID: SIGTERM to it and what it started; SIGKILL after a while
  local pid=$1 tree p deadline
  if is_running "$pid"; then
    tree=$(process_tree "$pid")
    for p in $tree; do kill -TERM "$p" 2>/dev/null; done
    deadline=$(( $(now_us) + stop_timeout_s * 1000000 ))
    for p in $tree; do
      while is_running "$p" && (( $(now_us) < deadline )); do sleep "$poll_interval_s"; done
      if is_running "$p"; then kill -KILL "$p" 2>/dev/null; fi
    done
  fi
  wait "$pid" 2>/dev/null  # reaps it when it is a child of this script
  return 0
}

bus_call() {  # bus_call [--reply-timeout=MS] --dest=NAME PATH INTERFACE.METHOD [ARGUMENT...]
  dbus-send --session --print-reply "$@"
}

bus_driver_call() {  # bus_driver_call METHOD [ARGUMENT...]: a call to the bus itself
  local method=$1
  shift
  bus_call --reply-timeout=1000 --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    "org.freedesktop.DBus.$method" "$@"
}

# The processes connected to the session bus. Services the bus starts on demand detach from it,
# so this is how they are found.
bus_client_pids() {
  local name
  for name in $(bus_driver_call ListNames 2>/dev/null | grep -o '":[0-9.]*"' | tr -d '"'); do
    bus_driver_call GetConnectionUnixProcessID "string:$name" 2>/dev/null \
      | awk '/uint32/ { print $2 }'
  done
}

teardown() {
  local status=$? i pid
  trap - EXIT INT TERM HUP
  set +e
  if [[ $command_started == 1 ]]; then
    # A service that died under the command explains its failures.
    for (( i = 0; i < ${#started_pids[@]}; i++ )); do
      if ! is_running "${started_pids[i]}"; then
        say "${started_names[i]} stopped while the command ran"
        show_log "${started_names[i]}"
      fi
    done
  fi
  for (( i = ${#started_pids[@]} - 1; i >= 0; i-- )); do
    if [[ ${started_names[i]} == dbus-daemon ]]; then
      for pid in $(bus_client_pids | sort -u); do
        [[ $pid != "$$" ]] && stop_process "$pid"
      done
    fi
    stop_process "${started_pids[i]}"
  done
  [[ -n "$session_dir" ]] && rm -rf -- "$session_dir"
  exit "$status"
}
trap teardown EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

show_log() {  # show_log NAME: the end of a service's log, if it wrote one
  local log="$logs/$1.log"
  if [[ -n "$logs" && -s "$log" ]]; then
    say "last lines of $1.log:"
    tail -n 20 "$log" | sed 's/^/    /' >&2
  fi
}

# fail [--log NAME] SERVICE MESSAGE...: reports the failure with the end of the service's log
# (or of the log NAME) and gives up; the teardown follows.
fail() {
  local log_name=""
  if [[ $1 == --log ]]; then
    log_name=$2
    shift 2
  fi
  local service=$1
  shift
  say "$service: $*"
  show_log "${log_name:-$service}"
  exit 1
}

# wait_for SERVICE PID CHECK...: polls CHECK until it succeeds. Fails at once when the service has
# exited, and after startup_timeout_s otherwise.
wait_for() {
  local service=$1 pid=$2 deadline status
  shift 2
  deadline=$(( $(now_us) + startup_timeout_s * 1000000 ))
  until "$@" >/dev/null 2>&1; do
    if ! is_running "$pid"; then
      status=0
      wait "$pid" 2>/dev/null || status=$?
      fail "$service" "exited with status $status before it came up"
    fi
    if (( $(now_us) >= deadline )); then
      fail "$service" "did not come up within ${startup_timeout_s} s"
    fi
    sleep "$poll_interval_s"
  done
}

started_at=$(now_us)

# --- 1. private folders ----------------------------------------------------------------------

# Socket paths inside must stay well below the 108 bytes of a Unix socket address.
tmp_root=${TMPDIR:-/tmp}
(( ${#tmp_root} <= 40 )) || tmp_root=/tmp
session_dir=$(mktemp -d "$tmp_root/qv-session.XXXXXX")
chmod 0700 "$session_dir"
mkdir -m 0700 "$session_dir"/{runtime,config,data,cache,home,log}
logs="$session_dir/log"

# Nothing of the caller's desktop may reach into the session.
unset DISPLAY WAYLAND_DISPLAY XAUTHORITY DBUS_SESSION_BUS_ADDRESS DBUS_SESSION_BUS_PID \
      DBUS_SESSION_BUS_WINDOWID DBUS_STARTER_ADDRESS DBUS_STARTER_BUS_TYPE AT_SPI_BUS_ADDRESS \
      SESSION_MANAGER PULSE_SERVER PULSE_SINK PULSE_SOURCE PULSE_COOKIE PULSE_RUNTIME_PATH \
      PULSE_STATE_PATH PULSE_CLIENTCONFIG GNOME_KEYRING_CONTROL XDG_SESSION_TYPE \
      XDG_CURRENT_DESKTOP DESKTOP_SESSION QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME \
      QT_ACCESSIBILITY QT_LINUX_ACCESSIBILITY_ALWAYS_ON

export XDG_RUNTIME_DIR="$session_dir/runtime"
export XDG_CONFIG_HOME="$session_dir/config"
export XDG_DATA_HOME="$session_dir/data"
export XDG_CACHE_HOME="$session_dir/cache"
# The services get a home of their own; the command keeps the caller's.
service_home="$session_dir/home"

# start NAME COMMAND...: starts a service in the background, its output going to its log.
start() {
  local name=$1
  shift
  HOME="$service_home" "$@" </dev/null >"$logs/$name.log" 2>&1 &
  record "$name" "$!"
}

# --- 2. X server -----------------------------------------------------------------------------

# -displayfd picks a free display and writes its number once the server accepts connections.
display_file="$session_dir/display"
: >"$display_file"
HOME="$service_home" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
  3>"$display_file" </dev/null >"$logs/Xvfb.log" 2>&1 &
record Xvfb "$!"
display_written() { IFS= read -r _ <"$display_file"; }  # a whole line
wait_for Xvfb "$!" display_written
display_number=$(tr -d '[:space:]' <"$display_file")
[[ $display_number =~ ^[0-9]+$ ]] || fail Xvfb "wrote no display number"
export DISPLAY=":$display_number"

# --- 3. session bus --------------------------------------------------------------------------

export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
start dbus-daemon dbus-daemon --session --nofork --nopidfile --address="$DBUS_SESSION_BUS_ADDRESS"
wait_for dbus-daemon "$!" bus_driver_call ListNames

# --- 4. window manager -----------------------------------------------------------------------

# Without one there is no _NET_ACTIVE_WINDOW, so the window in front cannot be read.
start openbox openbox --sm-disable
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id #'; }
wait_for openbox "$!" wm_running

# --- 5. accessibility bus --------------------------------------------------------------------

# Asking for its address starts the launcher; every Qt program joins the bus from then on.
a11y_reply=$(bus_call --reply-timeout=$(( startup_timeout_s * 1000 )) --dest=org.a11y.Bus \
               /org/a11y/bus org.a11y.Bus.GetAddress 2>&1) \
  || fail --log dbus-daemon a11y-bus "org.a11y.Bus.GetAddress failed: $a11y_reply"
[[ $a11y_reply == *unix:* ]] \
  || fail --log dbus-daemon a11y-bus "org.a11y.Bus.GetAddress gave no address: $a11y_reply"
# The session bus started the launcher; recorded, it is stopped in its turn.
a11y_pid=$(bus_driver_call GetConnectionUnixProcessID string:org.a11y.Bus 2>/dev/null \
             | awk '/uint32/ { print $2 }') || true
if [[ -n "$a11y_pid" ]]; then record a11y-bus "$a11y_pid"; fi
# QT_ACCESSIBILITY=1 alone does not make Qt register.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# --- 6. sound --------------------------------------------------------------------------------

export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
# Qt lists no monitor source as a microphone, hence the remapped source qv_mic.
start pulseaudio pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
  --realtime=no --high-priority=no --log-target=stderr \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$XDG_RUNTIME_DIR/pulse/native" \
  -L "module-null-sink sink_name=qv_null" \
  -L "module-remap-source master=qv_null.monitor source_name=qv_mic"
wait_for pulseaudio "$!" pactl info
if ! pactl set-default-sink qv_null || ! pactl set-default-source qv_mic; then
  fail pulseaudio "could not make qv_null and qv_mic the defaults"
fi
# With a low-latency reader on its monitor the null sink runs in short blocks; without one it
# works in 2-second blocks and recordings start up to 2 s late.
HOME="$service_home" parec --latency-msec=20 --raw -d qv_null.monitor \
  </dev/null >/dev/null 2>"$logs/parec.log" &
parec_pid=$!
record parec "$parec_pid"
reader_attached() { pactl list short source-outputs | grep -q protocol-native; }
wait_for parec "$parec_pid" reader_attached
# The sink is still sleeping through the 2-second block it began before the reader came;
# suspending and resuming it restarts its clock with the short blocks.
if ! pactl suspend-sink qv_null 1 || ! pactl suspend-sink qv_null 0; then
  fail pulseaudio "could not restart the null sink qv_null"
fi
# Barrier: 50 ms of silence played to the end.
head -c 8820 /dev/zero \
  | timeout "$startup_timeout_s" pacat --raw --rate=44100 --channels=2 --format=s16le -d qv_null \
      >>"$logs/pulseaudio.log" 2>&1 \
  || fail pulseaudio "could not play 50 ms of silence to qv_null"
is_running "$parec_pid" || fail parec "stopped reading qv_null.monitor"

# --- 7. Secret Service -----------------------------------------------------------------------

# Started here and unlocked with a password on its standard input. One that libsecret starts on
# demand cannot store anything and, under X, waits for a password dialog.
password_file="$session_dir/keyring-password"
(umask 077 && head -c 24 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$password_file")
HOME="$service_home" gnome-keyring-daemon --foreground --unlock --components=secrets \
  <"$password_file" >"$logs/gnome-keyring.log" 2>&1 &
record gnome-keyring "$!"
# NameHasOwner, unlike any call to the service, never starts it.
secrets_owned() {
  bus_driver_call NameHasOwner string:org.freedesktop.secrets | grep -q 'boolean true'
}
wait_for gnome-keyring "$!" secrets_owned

# --- the command -----------------------------------------------------------------------------

elapsed_ms=$(( ($(now_us) - started_at) / 1000 ))
say "desktop session on $DISPLAY up in $(( elapsed_ms / 1000 )).$(printf '%03d' $(( elapsed_ms % 1000 ))) s"

command_started=1
status=0
"$@" || status=$?
exit "$status"
