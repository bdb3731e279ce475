"""A repeated record on a real X server, made and changed with the keyboard
alone in the day editor: the side file it writes, the lime circles of its
weeks and a hint, and one week cleared with « Uniquement cette occurrence »."""
import os
import unittest

from xdesk import PROGRAM, DesktopTest, WaitFor

# Monday 30 November 2026, before the 10H row's hour.
NOW = "2026-11-30 09:00:00"
LIME = (0, 255, 0)
# Where the default layout puts things, from the main window's top left: the
# day 30 November, the day 14 December, and December's grid.
NOVEMBER_30 = (372, 399)
DECEMBER_7 = (552, 335)
DECEMBER_14 = (552, 351)
DECEMBER = (541, 311, 178, 98)


def Blobs(pixels, width, colour):
    """How many separate patches of `colour` a row-by-row pixel list holds."""
    height = len(pixels) // width
    seen = set()
    count = 0
    for start in range(len(pixels)):
        if pixels[start] != colour or start in seen:
            continue
        count += 1
        stack = [start]
        seen.add(start)
        while stack:
            at = stack.pop()
            x, y = at % width, at // width
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (-1, -1), (1, -1), (-1, 1)):
                nx, ny = x + dx, y + dy
                near = ny * width + nx
                if 0 <= nx < width and 0 <= ny < height and near not in seen:
                    if pixels[near] == colour:
                        seen.add(near)
                        stack.append(near)
    return count


@unittest.skipUnless(PROGRAM, "no program built")
class SeriesEditor(DesktopTest):
    def Read(self, path):
        if not os.path.exists(path):
            return b""
        with open(path, "rb") as data:
            return data.read()

    def OpenDay(self, app, at, title):
        main = app.MainWindow()
        x, y = main["geometry"][:2]
        self.desktop.Run(["xdotool", "mousemove", str(x + at[0]), str(y + at[1])], check=True)
        self.desktop.Run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"], check=True)
        return WaitFor(lambda: app.Focused(title), 30, "the day editor focused")

    def DecemberCircles(self, app):
        x, y = app.MainWindow()["geometry"][:2]
        left, top, width, height = DECEMBER
        return Blobs(self.desktop.Pixels(x + left, y + top, width, height), width, LIME)

    def test_weekly_series_made_and_one_week_cleared_with_the_keyboard(self):
        app = self.Launch([], records=["26/10/01 10H  Autre mois"], now=NOW)
        series = os.path.join(app.folder, "calepin.rep")
        WaitFor(app.MainShown, 10, "the main window")
        self.assertEqual(self.DecemberCircles(app), 0)

        # The 10H row, a text, « Répéter... » (Alt+R), its weekly default.
        editor = self.OpenDay(app, NOVEMBER_30, "Monday, 30 November 2026")
        self.desktop.Key("Down", "Down", "Down")
        self.desktop.Run(["xdotool", "type", "Equipe"], check=True)
        self.desktop.Key("Return", "alt+r")
        WaitFor(lambda: app.Focused("R\u00e9p\u00e9ter"), 30, "the repeat dialog focused")
        self.desktop.Screenshot("series_dialog")
        self.desktop.Key("Return")
        WaitFor(lambda: app.Named("R\u00e9p\u00e9ter") is None, 10, "the dialog to close")
        WaitFor(lambda: app.Focused(editor["name"]), 30, "the day editor focused again")
        self.desktop.Screenshot("series_editor")
        self.desktop.Key("Escape")
        WaitFor(
            lambda: self.Read(series) == b"26/11/30 10H FREQ=WEEKLY;BYDAY=MO - Equipe\r\n",
            10,
            "the series in the side file",
        )
        # The day's own record became the series' first occurrence.
        self.assertEqual(self.Read(app.data), b"26/10/01 10H  Autre mois\r\n")
        WaitFor(lambda: self.DecemberCircles(app) == 4, 10, "four Mondays circled in December")
        # The next Monday's hint, a window of its own under the pointer.
        shown = {w["id"] for w in app.Windows()}
        x, y = app.MainWindow()["geometry"][:2]
        self.desktop.Run(
            ["xdotool", "mousemove", str(x + DECEMBER_7[0]), str(y + DECEMBER_7[1])], check=True
        )
        WaitFor(
            lambda: [w for w in app.Windows() if w["viewable"] and w["id"] not in shown],
            10,
            "the hint of 7 December",
        )
        self.desktop.Screenshot("series_made")

        # 14 December's occurrence cleared, for that week only (the default answer).
        self.OpenDay(app, DECEMBER_14, "Monday, 14 December 2026")
        self.desktop.Key("Down", "Down", "Down", "Delete", "Escape")
        WaitFor(lambda: app.Focused("R\u00e9p\u00e9tition"), 30, "the question focused")
        self.desktop.Screenshot("series_question")
        self.desktop.Key("Return")
        WaitFor(
            lambda: self.Read(series) == b"26/11/30 10H FREQ=WEEKLY;BYDAY=MO 20261214 Equipe\r\n",
            10,
            "the week taken out",
        )
        self.assertEqual(self.Read(app.data), b"26/10/01 10H  Autre mois\r\n")
        WaitFor(lambda: self.DecemberCircles(app) == 3, 10, "the other Mondays still circled")


if __name__ == "__main__":
    unittest.main()
