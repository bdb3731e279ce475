#!/usr/bin/python3
"""The server's other side in the sync tests, as a phone would be: a CalDAV
client (python3-caldav) that makes, lists, changes and deletes events.

caldav_peer.py URL LOGIN PASSWORD mkcal NAME
caldav_peer.py URL LOGIN PASSWORD list NAME         -> uid<TAB>start (Paris)<TAB>summary<TAB>rrule<TAB>exdate
caldav_peer.py URL LOGIN PASSWORD put NAME UID START SUMMARY   (START: 20261218T093000, Paris;
                                                       an event of that UID is replaced)
caldav_peer.py URL LOGIN PASSWORD putics NAME UID FILE  (FILE: a whole VCALENDAR; replaces that UID)
caldav_peer.py URL LOGIN PASSWORD delete NAME UID
"""

import sys
from zoneinfo import ZoneInfo

import caldav


def calendar(client, name):
    return client.principal().calendar(cal_id=name)


def event_text(uid, start, summary):
    return (
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Peer//EN\r\nBEGIN:VEVENT\r\n"
        f"UID:{uid}\r\nDTSTAMP:20261215T090000Z\r\nLAST-MODIFIED:20261215T090000Z\r\n"
        f"DTSTART;TZID=Europe/Paris:{start}\r\nDURATION:PT1H\r\nSUMMARY:{summary}\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n"
    )


def main():
    url, login, password, command, name = sys.argv[1:6]
    client = caldav.DAVClient(url=url, username=login, password=password)
    if command == "mkcal":
        client.principal().make_calendar(name=name, cal_id=name)
        return
    cal = calendar(client, name)
    if command == "list":
        for event in cal.events():
            component = event.icalendar_instance.walk("VEVENT")[0]
            start = component.get("DTSTART").dt.astimezone(ZoneInfo("Europe/Paris"))
            rule = component.get("RRULE")
            exdates = component.get("EXDATE")
            if exdates is not None and not isinstance(exdates, list):
                exdates = [exdates]
            taken = ",".join(d.dt.strftime("%Y%m%d") for x in exdates or [] for d in x.dts)
            rrule = rule.to_ical().decode() if rule is not None else ""
            print(
                f"{component.get('UID')}\t{start.isoformat()}\t{component.get('SUMMARY')}"
                f"\t{rrule}\t{taken}"
            )
    elif command == "put":
        uid, start, summary = sys.argv[6:9]
        try:
            event = cal.event_by_uid(uid)
        except caldav.lib.error.NotFoundError:
            cal.save_event(event_text(uid, start, summary))
            return
        event.data = event_text(uid, start, summary)
        event.save()
    elif command == "putics":
        uid, path = sys.argv[6:8]
        with open(path, encoding="utf-8") as text:
            data = text.read()
        try:
            event = cal.event_by_uid(uid)
        except caldav.lib.error.NotFoundError:
            cal.save_event(data)
            return
        event.data = data
        event.save()
    elif command == "delete":
        cal.event_by_uid(sys.argv[6]).delete()


if __name__ == "__main__":
    main()
