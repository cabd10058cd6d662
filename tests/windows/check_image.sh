#!/bin/sh
# Checks that the program is a 32-bit x86 console program that needs no DLL
# beyond those that Windows itself ships.
set -eu
objdump=$1
program=$2
headers=$("$objdump" -p "$program")
fail=0
check() {
  if printf '%s\n' "$headers" | grep -Eq "$2"; then
    echo "ok: $1"
  else
    echo "FAIL: $1"
    fail=1
  fi
}
check "PE32 image for i386" 'file format pei-i386'
check "console subsystem" '^Subsystem[[:space:]]+0+3[[:space:]]'
imports=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "imports: $(echo $imports)"
for dll in $imports; do
  case $(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]') in
    kernel32.dll | msvcrt.dll | ntdll.dll | user32.dll | advapi32.dll) ;;
    *) echo "FAIL: imports $dll, which Windows does not ship"; fail=1 ;;
  esac
done
[ -n "$imports" ] || { echo "FAIL: no import table"; fail=1; }
exit $fail
