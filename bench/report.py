"""Prints each benchmark figure as the ratio of "<figure>/ours" to each of its references,
"<figure>/ref" and "<figure>/ref-<name>". A target set on a reference holds for that
reference, one set on "ours" for every reference."""
import json
import statistics
import sys


def figure_name(name):
    """The benchmark's name without the options Google Benchmark appends to it
    ("/real_time", "/manual_time", "/min_time:2.000", "/iterations:1", "/repeats:3")."""
    parts = [part for part in name.split("/") if part not in ("real_time", "manual_time") and ":" not in part]
    return "/".join(parts)


# Fields of a run that Google Benchmark writes itself; any other number is a counter
# that the benchmark set (such as a file size) and is printed with its figure.
STANDARD_FIELDS = {
    "name", "family_index", "per_family_instance_index", "run_name", "run_type", "repetitions",
    "repetition_index", "threads", "iterations", "real_time", "cpu_time", "time_unit", "label",
    "error_occurred", "error_message", "aggregate_name", "aggregate_unit", "target",
}


def main(paths):
    samples, targets, counters = {}, {}, {}
    for path in paths:
        with open(path) as handle:
            text = handle.read()
        if not text.strip():  # a program none of whose benchmarks matched the filter
            continue
        for run in json.loads(text).get("benchmarks", []):
            if run.get("run_type") == "aggregate" or run.get("error_occurred"):
                continue
            name = figure_name(run["name"])
            seconds = run["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
            samples.setdefault(name, []).append(seconds)
            if "target" in run:
                targets[name] = run["target"]
            counters[name] = {key: value for key, value in run.items()
                              if key not in STANDARD_FIELDS and isinstance(value, (int, float))}
    # Repeated runs (bench/run with TAVLIN_BENCH_REPETITIONS, interleaved at random): each
    # figure from the medians, with the spread of ours (lowest to highest, in % of the
    # median) as a measure of the noise.
    times = {name: statistics.median(values) for name, values in samples.items()}
    for name, values in samples.items():
        if len(values) > 1 and name.endswith("/ours"):
            spread = (max(values) - min(values)) / times[name] * 100
            counters[name] = dict(counters.get(name, {}), repeats=len(values), spread_pct=round(spread))
    for name in sorted(times):
        if "/ours/" in name:  # a series of ours over arguments ("<figure>/ours/<argument>"), without reference
            own = "".join(f", {key} {value:.4g}" for key, value in sorted(counters.get(name, {}).items()))
            print(f"{name.replace('/ours/', '/')}: ours {times[name]:.4g} s (no reference){own}")
            continue
        if not name.endswith("/ours"):
            continue
        figure = name[: -len("/ours")]
        refs = sorted(ref for ref in times if ref == figure + "/ref" or ref.startswith(figure + "/ref-"))
        # The reference's own counters (such as "cores") follow the figure's, marked "ref".
        ref_counters = {f"ref {key}": value for ref in refs for key, value in counters.get(ref, {}).items()}
        extras = "".join(
            f", {key} {value:.0f}" if float(value).is_integer() else f", {key} {value:.4g}"
            for key, value in sorted(counters.get(name, {}).items()) + sorted(ref_counters.items()))
        if not refs:
            print(f"{figure}: ours {times[name]:.4g} s (no reference){extras}")
            continue
        for ref_name in refs:
            ref = times[ref_name]
            label = figure + ref_name[len(figure) + len("/ref"):].replace("-", " vs ", 1)
            ratio = times[name] / ref
            line = f"{label}: ours {times[name]:.4g} s, reference {ref:.4g} s, ratio {ratio:.2f}x"
            target = targets.get(ref_name) or targets.get(name)
            if target:
                line += f" (target <= {target:g}x: {'met' if ratio <= target else 'MISSED'})"
            print(line + extras)

if __name__ == "__main__":
    main(sys.argv[1:])
