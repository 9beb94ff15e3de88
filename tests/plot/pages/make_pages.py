#!/usr/bin/python3
"""Writes the page files of the drawing tests (run from this folder; the output is
committed). Each page holds its data sets and one Page block with the attributes that
matter for the case; everything else keeps its default."""
import math

T0 = 1104883200.0  # 2001-01-05 00:00:00 in seconds since 1966


def field(name, values, type_=1, elements=1):
    lines = ["<Field>", f"   Name = {name}", f"   Type = {type_}", f"   DataPoints = {len(values) // elements}",
             f"   DataElements = {elements}", "<Datalist>"]
    lines += [repr(float(v)) for v in values]
    lines += ["</Datalist>", "</Field>"]
    return lines


def data(*fields):
    lines = ["<Data>", "   Internal = 1", "<Dataset>"]
    for f in fields:
        lines += f
    return lines + ["</Dataset>", "</Data>"]


def block(tag, attrs, nested=()):
    lines = [f"<{tag}>"] + [f"   {k} = {v}" for k, v in attrs.items()]
    for n in nested:
        lines += n
    return lines + [f"</{tag.split()[0]}>"]


def axis(letter, attrs, tick=None, grid=None):
    nested = []
    if tick:
        nested.append(block("Tick", tick))
    if grid:
        nested.append(block("Grid", grid))
    return block("Axis" + letter, attrs, nested)


def panel(attrs, axes, traces=(), markers=()):
    return block("Panel", attrs, list(axes) + list(traces) + list(markers))


def trace(attrs, thresholds=()):
    return block("Trace", attrs, [block("Threshold", t) for t in thresholds])


def page(*panels, options=None):
    nested = [block("Options", options)] if options else []
    return block("Page", {}, nested + list(panels))


def write(name, lines):
    with open(name, "w") as out:
        out.write("\n".join(lines) + "\n")


# Line traces: autoscaled value axes, a gap at an undefined value, dashes, symbols,
# a mirrored trace, error bars, a log axis, markers (one opaque) and rotated labels.
t = [T0 + 60 * i for i in range(60)]
wave = [10 * math.sin(i / 6) + 3 for i in range(60)]
wave[20] = 1e99
decay = [1000 * math.exp(-i / 10) for i in range(60)]
err = [1.5 for _ in range(60)]
write("lines.txt", data(field("t", t, 0), field("wave", wave), field("decay", decay), field("err", err)) + page(
    panel({"ID": 1, "LabelTextY": "\\crwave\\N[nT]", "Title": "Line \\bTraces\\o"},
          [axis("X", {"Min": T0, "Max": T0 + 3540, "Autorange": 2, "AnnotateStyle": 4},
                grid={"ShowX": 1, "StyleX": 2}),
           axis("Y", {"Autorange": 0, "AnnotateStyle": 25})],
          [trace({"DataTypeX": 0, "DataNameX": "t", "DataNameY": "wave", "LineStyle": 1, "TraceColor": "0000FF",
                  "PlotSymbol": 1, "TraceSymbol": 2, "SymbolSize": 5, "SymbolColor": "FF0000", "PlotPoints": 5,
                  "PlotEvery": 7, "MarkEnds": 1, "Mirrored": 1, "BarShow": 1, "BarPositiveName": "err",
                  "BarNegativeName": "err", "BarLineColor": "808080"})],
          [block("Marker", {"Label": "Event", "Start": T0 + 600, "End": T0 + 900, "RegionColor": "C0FFC0",
                            "DrawCaps": 1, "LineStyle": 1, "Offset": "NEAR BOTTOM", "RangeControl": 1}),
           block("Marker", {"Label": "", "Start": T0 + 2400, "End": T0 + 2700, "IsOpaque": 1, "HatchStyle": 4,
                            "RegionColor": "FF8080"})]),
    panel({"ID": 2, "LabelTextY": "\\Gr\\o decay", "LabelOrientationY": 900},
          [axis("X", {"Min": T0, "Max": T0 + 3540, "Autorange": 2}),
           axis("Y", {"Autorange": 0, "Scaling": 1}, grid={"ShowX": 1, "ShowY": 1, "ColorY": "E0E0E0"})],
          [trace({"DataTypeX": 0, "DataNameX": "t", "DataNameY": "decay", "LineThickness": 1,
                  "TraceColor": "008000", "Nudge": 5, "NudgeUnits": 1})])))

# Time axes from a millisecond to thirty years.
spans = [(0.001, 41), (60, 39), (3600, 36), (86400, 4), (30 * 365.25 * 86400, 1)]
t2 = [T0 + i for i in range(2)]
panels = []
for k, (span, style) in enumerate(spans):
    panels.append(panel({"ID": k + 1},
                        [axis("X", {"Min": T0, "Max": T0 + span, "Autorange": 2, "AnnotateStyle": style},
                              tick={"AutoscaleFirstTick": 0}),
                         axis("Y", {"Min": 0, "Max": 1, "Autorange": 2})],
                        [trace({"DataTypeX": 0, "DataNameX": "t", "DataNameY": "v"})]))
write("time_axes.txt", data(field("t", t2, 0), field("v", [0.2, 0.8])) + page(*panels))

# Highlights: a threshold area and marks at crossings, under a line trace.
t3 = [T0 + 10 * i for i in range(40)]
h = [6 * math.sin(i / 4) for i in range(40)]
write("highlight.txt", data(field("t", t3, 0), field("h", h)) + page(
    panel({"ID": 1, "LabelTextY": "h"},
          [axis("X", {"Min": T0, "Max": T0 + 390, "Autorange": 2, "AnnotateStyle": 36}),
           axis("Y", {"Min": -8, "Max": 8, "Autorange": 2})],
          [trace({"DataTypeX": 0, "DataNameX": "t", "DataNameY": "h", "PlotStyle": 2, "SetBackground": 1,
                  "MarkLine": 1, "MarkSymbol": 1, "MarkWhenY": 1, "MarkEvery": 4, "SymbolAxis": 2,
                  "LabelWithValue": 1, "TraceColor": "FF0000", "SymbolSize": 6},
                 [{"Relat": 0, "Value": 3, "Color": "C0C0FF"}, {"Relat": 3, "Value": -4, "Color": "FFE0C0"}]),
           trace({"DataTypeX": 0, "DataNameX": "t", "DataNameY": "h", "TraceColor": "000000"})])))

# Spectra: 30 records of 8 bins with the colour bar on the right; a log colour scale.
t4 = [T0 + 60 * i for i in range(30)]
bins = [10 * (k + 1) for k in range(8)]
flux = [max(0.0, math.sin(j / 5) * (k + 1) + k) for j in range(30) for k in range(8)]
flux[5 * 8 + 3] = 1e99
write("spectra.txt", data(field("t", t4, 0), field("energy", bins), field("flux", flux, 1, 8)) + page(
    panel({"ID": 1, "LabelTextY": "energy"},
          [axis("X", {"Min": T0, "Max": T0 + 1740, "Autorange": 2}),
           axis("Y", {"Min": 0, "Max": 70, "Autorange": 2})],
          [trace({"DataTypeX": 0, "DataNameX": "t", "DataNameY": "energy", "DataNameZ": "flux", "PlotStyle": 1,
                  "MinVal": 0.1, "MaxVal": 15, "DataScale": 1, "ColorTableID": 0, "ColorBarPlace": 3,
                  "ColorBarWidth": 12, "ColorBarHeight": 150, "BarLabel": "flux", "BarAnnotateStyle": 26})]),
    panel({"ID": 2, "LabelTextY": "linear"},
          [axis("X", {"Min": T0, "Max": T0 + 1740, "Autorange": 2}),
           axis("Y", {"Min": 0, "Max": 80, "Autorange": 2})],
          [trace({"DataTypeX": 0, "DataNameX": "t", "DataNameY": "energy", "DataNameZ": "flux", "PlotStyle": 1,
                  "MinVal": -5, "MaxVal": 15, "ColorTableID": 2, "ColorBarPlace": 0, "ColorBarWidth": 60,
                  "ColorBarHeight": 200, "BarLabel": "heat"})])))

# Markup: every code in titles and labels.
write("markup.txt", data(field("x", [0, 1]), field("y", [0, 1])) + page(
    panel({"ID": 1, "Title": "\\SW\\O\\Ak\\O \\GA1 \\bB\\U2\\R \\iit\\o \\lun\\o \\H15big\\R \\cRred\\cbblue 5 \\\\ 3 x\\Py end\\",
           "LabelTextX": "Line 1\\NLine 2", "LabelTextY": "\\D-down\\R \\Hx up", "LabelOrientationY": 900},
          [axis("X", {"Min": 0, "Max": 1, "Autorange": 2, "AnnotateStyle": 26}),
           axis("Y", {"Min": 0, "Max": 1, "Autorange": 2, "AnnotateStyle": 26})],
          [trace({"DataNameX": "x", "DataNameY": "y"})])))

# Scales: log10 X with symbols at its major ticks and ln Y autoscaled; a linear Y
# autoscaled from 0.3..97 (step 20: 0 to 100) with a GapSpan trace broken by a time gap,
# dotted, dot-dash and dot-dot-dash lines and every symbol shape; axes on their other
# sides with outside and crossing ticks, a horizontal Y label and a zero line.
lx = [10 ** (3 * i / 39) for i in range(40)]
ly = [math.exp(i / 8) for i in range(40)]
t5 = [T0 + 30 * i for i in range(20)] + [T0 + 30 * i + 300 for i in range(20, 40)]
ramp = [0.3 + (97 - 0.3) * i / 39 for i in range(40)]
wiggle = [50 + 30 * math.sin(i / 3) for i in range(40)]
zero = [5 * math.sin(i / 5) for i in range(40)]
shapes = [trace({"DataTypeX": 0, "DataNameX": "t", "DataNameY": "wiggle", "PlotLine": 0, "PlotSymbol": 1,
                 "TraceSymbol": k, "SymbolSize": 6, "PlotPoints": 5, "PlotEvery": 6, "SymbolFilled": k % 2,
                 "Nudge": 20 * k, "NudgeUnits": 0, "SymbolColor": color})
          for k, color in enumerate(["000000", "0000FF", "00E100", "FF0000", "808080", "FF00FF"])]
write("scales.txt", data(field("lx", lx), field("ly", ly), field("t", t5, 0), field("ramp", ramp),
                         field("wiggle", wiggle), field("zero", zero)) + page(
    panel({"ID": 1, "LabelTextY": "ln axis", "LabelTextX": "log10 axis"},
          [axis("X", {"Min": 1, "Max": 1000, "Autorange": 2, "Scaling": 1},
                grid={"ShowX": 1, "ShowY": 1, "ColorY": "E0E0E0", "StyleX": 1}),
           axis("Y", {"Autorange": 0, "Scaling": 2}, grid={"ShowX": 1, "ColorX": "C0C0FF"})],
          [trace({"DataNameX": "lx", "DataNameY": "ly", "LineStyle": 2, "PlotSymbol": 1, "TraceSymbol": 1,
                  "SymbolSize": 6, "PlotPoints": 4, "TraceColor": "0000FF"})]),
    panel({"ID": 2, "LabelTextY": "autoscaled"},
          [axis("X", {"Min": T0, "Max": T0 + 1500, "Autorange": 2, "AnnotateStyle": 36}),
           axis("Y", {"Autorange": 0, "RangeMargin": 0})],
          [trace({"DataTypeX": 0, "DataNameX": "t", "DataNameY": "ramp", "LineStyle": 3, "GapSpan": 1,
                  "GapTolerance": 1, "GapUnits": "minutes", "PlotSymbol": 1, "TraceSymbol": 3, "SymbolSize": 8,
                  "PlotPoints": 1, "TraceColor": "00E100"}),
           trace({"DataTypeX": 0, "DataNameX": "t", "DataNameY": "wiggle", "LineStyle": 4, "TraceColor": "808080"})]
          + shapes),
    panel({"ID": 3, "LabelTextY": "\\Wh\\O up", "LabelOrientationY": 0, "LabelTextX": "other sides",
           "ShowFrameTop": 0, "ShowFrameRight": 0},
          [axis("X", {"Min": T0, "Max": T0 + 1500, "Autorange": 2, "AnnotateStyle": 4, "DefaultSide": 0,
                      "ShowDate": 0}, tick={"Placement": 2}),
           axis("Y", {"Min": -6, "Max": 6, "Autorange": 2, "DefaultSide": 0, "DrawZero": 1},
                tick={"Placement": 3})],
          [trace({"DataTypeX": 0, "DataNameX": "t", "DataNameY": "zero", "TraceColor": "FF0000"})])))
