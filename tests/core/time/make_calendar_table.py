#!/usr/bin/python3
"""Writes calendar_table.csv: random instants between 1800 and 2166 (millisecond
resolution) with their time values and calendar fields, computed by Python's datetime.

Time values count seconds from 1966-01-01; an instant before 1966 counts from 1800-01-01
less 5238604800 s. Run once; the test suite reads the committed table.
"""
import csv
import random
from datetime import datetime, timedelta
from fractions import Fraction
from pathlib import Path

EPOCH_1966 = datetime(1966, 1, 1)
EPOCH_1800 = datetime(1800, 1, 1)
OFFSET_BEFORE_1966 = 5238604800
LAST = datetime(2167, 1, 1)
ROWS = 5000


def milliseconds(delta):
    return (delta.days * 86400 + delta.seconds) * 1000 + delta.microseconds // 1000


def time_value(instant):
    if instant >= EPOCH_1966:
        return float(Fraction(milliseconds(instant - EPOCH_1966), 1000))
    return float(Fraction(milliseconds(instant - EPOCH_1800), 1000) - OFFSET_BEFORE_1966)


def main():
    rng = random.Random(19660101)
    span_ms = milliseconds(LAST - EPOCH_1800)
    instants = [EPOCH_1800 + timedelta(milliseconds=rng.randrange(span_ms)) for _ in range(ROWS)]
    # Days around the ends of leap and common Februaries, years and the two origins.
    for year in (1800, 1900, 1965, 1966, 1999, 2000, 2100, 2166):
        for month, day in ((2, 28), (3, 1), (12, 31), (1, 1)):
            instants.append(datetime(year, month, day, 23, 59, 59, 999000))
            instants.append(datetime(year, month, day, 0, 0, 0))
    path = Path(__file__).with_name("calendar_table.csv")
    with path.open("w", newline="") as out:
        writer = csv.writer(out, lineterminator="\n")
        writer.writerow(["time", "year", "month", "day", "hour", "minute", "seconds", "day_of_year"])
        for instant in instants:
            seconds = float(Fraction(instant.second * 1000 + instant.microsecond // 1000, 1000))
            writer.writerow([repr(time_value(instant)), instant.year, instant.month, instant.day, instant.hour,
                             instant.minute, repr(seconds), instant.timetuple().tm_yday])


if __name__ == "__main__":
    main()
