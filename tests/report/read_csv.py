#!/usr/bin/env python3
"""Reads a CSV export with Python's csv module, in whatever locale the environment names,
and checks every value against the results file it was made from: numbers, not text,
each equal to the number the results file holds."""

import csv
import datetime
import locale
import re
import sys


def main(results_path, csv_path):
    try:
        locale.setlocale(locale.LC_ALL, "")
    except locale.Error:
        pass  # the named locale is not installed; the reading must not care either way

    measurement = re.compile(r"^(-?\d+[.,]\d+) (-?\d+[.,]\d+)$")
    expected = []
    with open(results_path, encoding="cp1251", newline="") as results:
        for line in results.read().split("\r\n"):
            match = measurement.match(line)
            if match:
                expected.append(tuple(float(group.replace(",", ".")) for group in match.groups()))

    with open(csv_path, encoding="utf-8", newline="") as export:
        rows = list(csv.reader(export))
    header, rows = rows[0], rows[1:]
    assert header == ["Test Time / s", "Elapsed Time / d", "Voltage / V", "Date Time"], header
    assert len(rows) == len(expected), (len(rows), len(expected))

    first = None
    for number, ((days, volts), row) in enumerate(zip(expected, rows)):
        seconds, elapsed, voltage = (float(field) for field in row[:3])
        assert elapsed == days and voltage == volts, (number, row, days, volts)
        assert abs(seconds - (days - expected[0][0]) * 86400) < 1e-5, (number, row)
        stamp = datetime.datetime.fromisoformat(row[3])
        assert stamp.utcoffset() is not None, row[3]
        first = first or stamp
        assert abs((stamp - first).total_seconds() - seconds) < 0.0015, (number, row)
    print(f"{len(rows)} rows read as numbers under {locale.setlocale(locale.LC_NUMERIC)}")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
