#!/usr/bin/env bash
# A school server for trying and testing: a PostgreSQL cluster in a folder of your choice, on this
# machine's loopback address only, with a certificate of its own, the schema and a first
# administrator. PostgreSQL refuses to run as root: as root the cluster runs as the unprivileged
# system user "postgres" (made by the postgresql package), otherwise as you.
#
#   scripts/school-server.sh start [--fresh] [--port N] [--database NAME] [--admin TOOL] FOLDER
#   scripts/school-server.sh stop FOLDER
#
# start creates the cluster when FOLDER holds none (--fresh removes an existing one first), starts
# it and prints the [server] section for settings.ini (also written to FOLDER/server.ini). The
# first administrator is ADMIN; its password is made at random and kept, readable by the cluster's
# owner only, in FOLDER/administrator-password. The technician's own way in is the superuser
# "postgres" over the socket in FOLDER.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

usage() {
    sed -n '7,8p' "$0" | sed 's/^#   //' >&2
    exit 2
}

bindir=""
for candidate in /usr/lib/postgresql/*/bin; do
    [[ -x "$candidate/initdb" ]] && bindir=$candidate
done
if [[ -z "$bindir" ]]; then
    echo "PostgreSQL is not installed (scripts/install-deps.sh installs it)." >&2
    exit 1
fi

# Every command that touches the cluster runs as its owner.
as_owner=()
if [[ $(id -u) -eq 0 ]]; then
    as_owner=(runuser -u postgres --)
fi

command=${1:-}
[[ -n "$command" ]] || usage
shift
fresh=0 port="" database=lumora admin=""
while [[ $# -gt 1 ]]; do
    case "$1" in
    --fresh) fresh=1; shift ;;
    --port) port=$2; shift 2 ;;
    --database) database=$2; shift 2 ;;
    --admin) admin=$2; shift 2 ;;
    *) usage ;;
    esac
done
[[ $# -eq 1 ]] || usage
folder=$(realpath -m "$1")
data="$folder/data"

running() {
    [[ -f "$data/postmaster.pid" ]] && "${as_owner[@]}" "$bindir/pg_ctl" -D "$data" status >/dev/null 2>&1
}

stop() {
    if running; then
        "${as_owner[@]}" "$bindir/pg_ctl" -D "$data" -m fast -w stop >/dev/null
    fi
}

case "$command" in
stop)
    stop
    exit 0
    ;;
start) ;;
*) usage ;;
esac

if [[ -z "$admin" ]]; then
    admin=${LUMORA_SERVER_ADMIN:-$root/build/app/server-admin/lumora-server-admin}
fi
if [[ ! -x "$admin" ]]; then
    echo "The administration tool $admin is not built (cmake --build build --target lumora-server-admin)." >&2
    exit 1
fi

if [[ $fresh -eq 1 && -d "$folder" ]]; then
    stop
    rm -rf "$folder"
fi

if [[ ! -d "$data" ]]; then
    if [[ -z "$port" ]]; then
        port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    fi
    mkdir -p "$folder"
    chmod 700 "$folder"
    if [[ ${#as_owner[@]} -gt 0 ]]; then
        chown postgres: "$folder"
    fi
    # No fsync at the end of the initialisation: a cluster cut short there is simply made again.
    "${as_owner[@]}" "$bindir/initdb" --no-sync -D "$data" -U postgres -E UTF8 --locale=C.UTF-8 \
        --auth-local=trust --auth-host=reject >"$folder/initdb.log"

    # A certificate authority of this server's own, and the server's certificate for the loopback
    # names, so that clients check it (sslmode=verify-full) against the authority's certificate.
    tls="$folder/tls"
    mkdir -p "$tls"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
        -subj "/CN=Lumora school server test authority" -keyout "$tls/ca.key" -out "$tls/ca.crt" 2>/dev/null
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=localhost" \
        -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
    printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' >"$tls/server.ext"
    openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" -CAcreateserial \
        -days 3650 -extfile "$tls/server.ext" -out "$tls/server.crt" 2>/dev/null
    rm -f "$tls/ca.key" "$tls/server.csr" "$tls/server.ext" "$tls/ca.srl"
    chmod 600 "$tls/server.key"
    chmod 644 "$tls/ca.crt" "$tls/server.crt"
    if [[ ${#as_owner[@]} -gt 0 ]]; then
        chown -R postgres: "$tls"
    fi

    cat >>"$data/postgresql.conf" <<CONF

# Lumora's school server for trying and testing
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$folder'
unix_socket_permissions = 0700
ssl = on
ssl_cert_file = '$tls/server.crt'
ssl_key_file = '$tls/server.key'
password_encryption = 'scram-sha-256'
CONF
    # The superuser over the socket (a folder only its owner can enter); every account over TCP
    # with its password, with TLS, or without on loopback for the setting that allows it.
    cat >"$data/pg_hba.conf" <<HBA
local     all  postgres                 trust
hostssl   all  all       127.0.0.1/32   scram-sha-256
hostnossl all  all       127.0.0.1/32   scram-sha-256
HBA
    fresh_cluster=1
else
    fresh_cluster=0
    port=$(sed -n "s/^port = \([0-9]*\)$/\1/p" "$data/postgresql.conf" | tail -1)
fi

if ! running; then
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$data" -l "$folder/server.log" -w start >/dev/null
fi

superuser="host=$folder port=$port user=postgres"
if [[ $fresh_cluster -eq 1 ]]; then
    "$bindir/psql" -X -q -v ON_ERROR_STOP=1 "$superuser dbname=postgres" \
        -c "CREATE DATABASE \"$database\""
fi
"$admin" --connection "$superuser dbname=$database" upgrade >/dev/null
if [[ $fresh_cluster -eq 1 ]]; then
    password=$(openssl rand -base64 18)
    printf '%s\n' "$password" | "$admin" --connection "$superuser dbname=$database" add-account 管理员 ADMIN
    umask 077
    printf '%s\n' "$password" >"$folder/administrator-password"
    if [[ ${#as_owner[@]} -gt 0 ]]; then
        chown postgres: "$folder/administrator-password"
    fi
fi

cat >"$folder/server.ini" <<INI
[server]
host=127.0.0.1
port=$port
database=$database
rootCertificate=$folder/tls/ca.crt
allowPlainLoopback=false
INI
chmod 644 "$folder/server.ini"
if [[ ${#as_owner[@]} -gt 0 ]]; then
    chown postgres: "$folder/server.ini"
fi

echo "School server running on 127.0.0.1:$port (stop it with: $0 stop $folder)."
echo "The settings for settings.ini:"
cat "$folder/server.ini"
echo "First administrator: ADMIN, its password in $folder/administrator-password"
