#!/usr/bin/env bash
# Two programs that are not ours read Calepin's export: python-icalendar (in
# the system Python, where Debian puts it) parses it; khal imports it and lists
# the same events at the same times, in Paris time and in UTC (so the time
# zone travelled, not only the wall time), the nights clocks change included.
# Usage: readers.sh SAMPLE_PROGRAM
set -euo pipefail
sample=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export TZ=Europe/Paris LC_ALL=C.UTF-8

"$sample" "$work/calepin.ics" > "$work/confirmation"
grep -qx '9 enregistrements exportés dans « .*calepin.ics ». 1 ligne sans date ni heure lisible laissée de côté.' \
  "$work/confirmation" || { cat "$work/confirmation"; exit 1; }

/usr/bin/python3 - "$work/calepin.ics" <<'PY'
import datetime
import sys

import icalendar

with open(sys.argv[1], "rb") as f:
    calendar = icalendar.Calendar.from_ical(f.read())
events = [c for c in calendar.walk() if c.name == "VEVENT"]
assert len(events) == 9, len(events)
summaries = [str(e["SUMMARY"]) for e in events]
assert "Réunion budget, équipe; «Nord» €" in summaries, summaries
starts = {str(e["SUMMARY"]): e.decoded("DTSTART") for e in events}
minuit = starts["Minuit"]
assert (minuit.year, minuit.month, minuit.day, minuit.hour) == (2026, 12, 17, 0), minuit
assert str(minuit.tzinfo.zone if hasattr(minuit.tzinfo, "zone") else minuit.tzinfo) \
    .endswith("Paris"), minuit.tzinfo
alarms = [e for e in events if any(c.name == "VALARM" for c in e.subcomponents)]
assert len(alarms) == 8, len(alarms)
# The night clocks go forward and the night they go back: one instant each.
utc = {k: v.astimezone(datetime.timezone.utc).replace(tzinfo=None) for k, v in starts.items()}
assert utc["Heure sautée"] == datetime.datetime(2027, 3, 28, 1, 0), utc["Heure sautée"]
assert utc["Heure doublée"] == datetime.datetime(2027, 10, 31, 0, 0), utc["Heure doublée"]
assert utc["Après l'heure d'été"] == datetime.datetime(2027, 3, 28, 8, 0), utc

print("python-icalendar: %d events" % len(events))
PY

listing() {  # NAME ZONE: khal's list of the imported events in that zone
  mkdir -p "$work/cal-$1"
  cat > "$work/khal-$1.conf" <<CONF
[calendars]
[[calepin]]
path = $work/cal-$1
type = calendar
[locale]
timeformat = %H:%M
dateformat = %Y-%m-%d
longdateformat = %Y-%m-%d
datetimeformat = %Y-%m-%d %H:%M
longdatetimeformat = %Y-%m-%d %H:%M
local_timezone = $2
default_timezone = $2
CONF
  khal -c "$work/khal-$1.conf" import --batch -a calepin "${3:-$work/calepin.ics}"
  khal -c "$work/khal-$1.conf" list --format '{start} {title}' --day-format '' \
    2026-12-01 2027-12-31 | grep -v '^$'
}

diff <(listing paris Europe/Paris) - <<'LIST'
2026-12-16 09:00 Dentiste
2026-12-16 14:30 Réunion budget, équipe; «Nord» €
2026-12-17 00:00 Minuit
2026-12-17 05:00 Avant le jour
2027-03-27 10:00 Avant l'heure d'été
2027-03-28 03:00 Heure sautée
2027-03-28 10:00 Après l'heure d'été
2027-07-14 23:00 Feu d'artifice
2027-10-31 02:00 Heure doublée
LIST
diff <(listing utc UTC) - <<'LIST'
2026-12-16 08:00 Dentiste
2026-12-16 13:30 Réunion budget, équipe; «Nord» €
2026-12-16 23:00 Minuit
2026-12-17 04:00 Avant le jour
2027-03-27 09:00 Avant l'heure d'été
2027-03-28 01:00 Heure sautée
2027-03-28 08:00 Après l'heure d'été
2027-07-14 21:00 Feu d'artifice
2027-10-31 00:00 Heure doublée
LIST
echo "khal: the same events at the same times"

# Series: khal expands their rules, EXDATEs (a day taken out, a holiday),
# RDATEs and overrides to the days Calepin shows them on.
"$sample" series "$work/series.ics" > "$work/confirmation"
grep -qx '2 enregistrements et 4 répétitions exportés dans « .*series.ics ».' \
  "$work/confirmation" || { cat "$work/confirmation"; exit 1; }
diff <(listing series Europe/Paris "$work/series.ics") - <<'LIST'
2026-12-28 00:00 Sauvegarde
2026-12-28 09:00 Bureau
2026-12-29 09:00 Bureau
2026-12-30 09:00 Bureau
2026-12-31 09:00 Bureau
2027-01-04 00:00 Sauvegarde
2027-01-04 09:00 Bureau
2027-01-04 18:00 Chorale
2027-01-05 09:00 Bureau
2027-01-06 09:00 Bureau
2027-01-07 09:00 Bureau
2027-01-08 09:00 Bureau
2027-01-18 18:00 Chorale au temple
2027-01-25 18:00 Chorale
2027-02-01 00:00 Clôture
2027-04-01 00:00 Clôture
2027-06-01 00:00 Clôture
LIST
echo "khal: the series on the same days"
