#!/bin/sh
# SPDX-License-Identifier: Apache-2.0
# Kestrun in Debian's Tomcat 10, where several class loaders meet it: a
# dozen web apps, each carrying the jar (the host build, which loads here)
# in WEB-INF/lib, each page loading the library in its app's class loader;
# then one app is reloaded, under a new class loader, and loads it again.
# The server runs from a base folder of its own under WORK_DIR, listens on
# loopback only and is stopped at the end.
# usage: tomcat_check.sh JDK_HOME HOST_JAR WORK_DIR PAGE_SOURCE
set -eu
jdk=$1 jar=$2 work=$3 page=$4
home=/usr/share/tomcat10
apps=12
base=$work/base
pid=
fail() {
  echo "tomcat_check: $*" >&2
  [ ! -f "$base/logs/catalina.out" ] || tail -n 30 "$base/logs/catalina.out" >&2
  [ -z "$pid" ] || { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }
  exit 1
}
[ -f "$home/bin/catalina.sh" ] || fail "no Tomcat 10 in $home (scripts/setup.sh tests installs it)"
rm -rf "$work"
mkdir -p "$base/conf" "$base/logs" "$base/temp" "$base/webapps" "$base/work" "$work/classes"
# context.xml watches WEB-INF/web.xml, whose change reloads an app.
cp /etc/tomcat10/web.xml /etc/tomcat10/catalina.properties /etc/tomcat10/context.xml "$base/conf/"
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$base/conf/server.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<Server port="-1" shutdown="SHUTDOWN">
  <Service name="Catalina">
    <Connector address="127.0.0.1" port="$port" protocol="HTTP/1.1"/>
    <Engine name="Catalina" defaultHost="localhost" backgroundProcessorDelay="1">
      <Host name="localhost" appBase="webapps" autoDeploy="true" unpackWARs="false"/>
    </Engine>
  </Service>
</Server>
XML
"$jdk/bin/javac" --release 11 -d "$work/classes" -cp "$home/lib/servlet-api.jar:$jar" "$page"
i=1
while [ "$i" -le "$apps" ]; do
  app=$base/webapps/app$i
  mkdir -p "$app/WEB-INF/lib" "$app/WEB-INF/classes"
  cp "$jar" "$app/WEB-INF/lib/kestrun.jar"
  cp "$work/classes/KestrunPage.class" "$app/WEB-INF/classes/"
  cat >"$app/WEB-INF/web.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<web-app xmlns="https://jakarta.ee/xml/ns/jakartaee" version="5.0" metadata-complete="true">
  <servlet><servlet-name>page</servlet-name><servlet-class>KestrunPage</servlet-class></servlet>
  <servlet-mapping><servlet-name>page</servlet-name><url-pattern>/load</url-pattern></servlet-mapping>
</web-app>
XML
  i=$((i + 1))
done

start=$(date +%s)
CATALINA_HOME=$home CATALINA_BASE=$base CATALINA_TMPDIR=$base/temp JAVA_HOME=$jdk \
  "$home/bin/catalina.sh" run >"$base/logs/catalina.out" 2>&1 &
pid=$!
get() { # app: the page's text, or nothing
  python3 -c 'import sys, urllib.request
try:
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))  # loopback, never a proxy
    print(opener.open(sys.argv[1], timeout=20).read().decode().strip())
except Exception:
    pass' "http://127.0.0.1:$port/$1/load"
}
tries=0
until [ "$(get app$apps | cut -c1-6)" = loaded ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 120 ] || fail "app$apps did not answer within a minute"
  kill -0 "$pid" 2>/dev/null || fail "Tomcat ended"
  sleep 0.5
done
i=1
while [ "$i" -le "$apps" ]; do
  page=$(get "app$i")
  echo "app$i: $page"
  case $page in loaded\ libkestrun_host*) ;; *) fail "app$i did not load Kestrun" ;; esac
  echo "$page" | sed 's/.* loader //' >>"$work/loaders.txt"
  i=$((i + 1))
done
[ "$(sort -u "$work/loaders.txt" | wc -l)" -eq "$apps" ] || fail "the apps share class loaders"

before=$(get app3)
touch "$base/webapps/app3/WEB-INF/web.xml"
tries=0
while :; do
  after=$(get app3)
  [ "${after#*loader }" = "${before#*loader }" ] || break
  tries=$((tries + 1))
  [ "$tries" -lt 120 ] || fail "app3 was not reloaded within a minute"
  sleep 0.5
done
echo "app3 reloaded: $after"
case $after in loaded\ libkestrun_host*) ;; *) fail "app3 did not load Kestrun again" ;; esac
copies=$(find "$base/temp" -name 'libkestrun_host*.so' -type f | wc -l)
echo "tomcat_check: $copies library files in $base/temp"
[ "$copies" -gt "$apps" ] || fail "$copies library files for $((apps + 1)) class loaders"

kill "$pid"
wait "$pid" || true
pid=
grep -q "Stopping service \[Catalina\]" "$base/logs/catalina.out" || fail "Tomcat did not stop cleanly"
echo "tomcat_check: $apps apps and a reload loaded Kestrun in $(($(date +%s) - start)) s; server stopped"
