"""Prints each benchmark figure as the ratio of "<figure>/ours" to "<figure>/ref"."""
import json
import sys


def main(paths):
    times, targets = {}, {}
    for path in paths:
        with open(path) as handle:
            text = handle.read()
        if not text.strip():  # a program none of whose benchmarks matched the filter
            continue
        for run in json.loads(text).get("benchmarks", []):
            if run.get("run_type") == "aggregate":
                continue
            name = run["name"].split("/real_time")[0].split("/manual_time")[0]
            seconds = run["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[run["time_unit"]]
            times[name] = seconds
            if "target" in run:
                targets[name] = run["target"]
    for name in sorted(times):
        if not name.endswith("/ours"):
            continue
        figure = name[: -len("/ours")]
        ref = times.get(figure + "/ref")
        if ref is None:
            print(f"{figure}: ours {times[name]:.4g} s (no reference)")
            continue
        ratio = times[name] / ref
        line = f"{figure}: ours {times[name]:.4g} s, reference {ref:.4g} s, ratio {ratio:.2f}x"
        target = targets.get(name)
        if target:
            line += f" (target <= {target:g}x: {'met' if ratio <= target else 'MISSED'})"
        print(line)


if __name__ == "__main__":
    main(sys.argv[1:])
