# Sourced by the scripts that install Debian packages: apt-get as root,
# waiting for another apt or dpkg to finish instead of failing at once.
apt_wait=900

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

apt_get() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$apt_wait" "$@"
}

# apt-get update takes the package lists' lock, which DPkg::Lock::Timeout
# does not wait for: it is tried again while another update holds it.
apt_update() {
  local errors waited=0 rc
  errors=$(mktemp)
  while true; do
    rc=0
    apt_get update -q 2> "$errors" || rc=$?
    if [ "$rc" -eq 0 ] || ! grep -q 'Could not get lock' "$errors" || [ "$waited" -ge "$apt_wait" ]; then
      cat "$errors" >&2
      rm -f "$errors"
      return "$rc"
    fi
    [ "$waited" -eq 0 ] && echo "waiting for another apt-get update to finish" >&2
    sleep 5
    waited=$((waited + 5))
  done
}
