"""Import of 1,000,000 cards by the real program, in each format, against Python doing the same
job with its standard library (the csv module, json.load, ElementTree's iterparse): read the other
program's file, write each card as a card line, fsync. Each round runs the program and then
Python on the same source, on the disk; the figure is the median of the rounds' ratios (program /
Python), with the program's peak memory (the maximum resident set of the process, from wait4).
The outputs are compared byte for byte. The peak is exact through GNU time (Debian's time);
without it, it is the resident set of a child of this Python, an upper bound. A CSV read from a pipe (standard input) is measured too:
its cards go through the append's temporary file.

    python3 bench/import_vs_python.py [BUILD_DIR [ROUNDS [CARDS]]]

The files go to a fresh directory under DISK_DIR (default: the build directory)."""
import csv
import filecmp
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

NAMED = ["Expires", "Address", "City State Zip", "Phone", "Credit Line", "Annual Fee"]
FORMATS = ["csv", "bitwarden-json", "keepass-xml"]
TIME_TARGET = 1.0
MEMORY_TARGET_MIB = 64


def card_line(fields):
    return '"%s",%s,%s\r\n' % ('","'.join(fields[:6]), fields[6] or "0", fields[7] or "0")


def from_csv(source):
    with open(source, newline="", encoding="utf-8-sig") as rows:
        reader = csv.reader(rows)
        next(reader)
        yield from reader


def from_bitwarden(source):
    with open(source, encoding="utf-8-sig") as text:
        export = json.load(text)
    for item in export["items"]:
        if item.get("type") != 3:
            continue
        card = item.get("card") or {}
        named = {f["name"]: f["value"] or "" for f in item.get("fields") or []}
        yield [item["name"], card.get("number") or ""] + [named.get(n, "") for n in NAMED]


def from_keepass(source):
    for _, element in ElementTree.iterparse(source):
        if element.tag == "Entry":
            strings = {s.findtext("Key"): s.findtext("Value") or "" for s in element.iter("String")}
            yield [strings.get("Title", ""), strings.get("Password", "")] + [
                strings.get(n, "") for n in NAMED]
            element.clear()


def baseline(format_name, source, out_path):
    cards = {"csv": from_csv, "bitwarden-json": from_bitwarden, "keepass-xml": from_keepass}
    with open(out_path, "w", newline="", encoding="cp437") as out:
        for fields in cards[format_name](source):
            out.write(card_line(fields))
        out.flush()
        os.fsync(out.fileno())


# A process's peak resident set counts what it had before it ran the program (exec keeps the
# mark), and a child of this Python starts as a copy of it: GNU time's own child does not.
GNU_TIME = "/usr/bin/time" if os.access("/usr/bin/time", os.X_OK) else None


def measured(command, stdin=None):
    """Seconds and peak resident KiB of one run of `command`."""
    peak_file = tempfile.NamedTemporaryFile(mode="r", suffix=".peak")
    launcher = [GNU_TIME, "-q", "-f", "%M", "-o", peak_file.name] if GNU_TIME else []
    start = time.monotonic()
    with subprocess.Popen(launcher + command, stdin=stdin, stdout=subprocess.DEVNULL) as child:
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
    seconds = time.monotonic() - start
    if child.returncode != 0:
        sys.exit("failed (%d): %s" % (child.returncode, " ".join(command)))
    with peak_file:
        return seconds, int(peak_file.read().split()[-1]) if GNU_TIME else usage.ru_maxrss


def write_cards(path, count):
    with open(path, "w", newline="") as out:
        for i in range(count):
            out.write('"Card %d","4000%012d","%02d/%d","P.O. Box %d","Springfield ST 00000",'
                      '"800-555-0100",%d,20.5\r\n'
                      % (i % 997, i, i % 12 + 1, 2020 + i % 10, i % 1000, 1000 + i % 9000))


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--baseline":
        baseline(*sys.argv[2:5])
        return
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    count = int(sys.argv[3]) if len(sys.argv) > 3 else 1000000
    binary = os.path.join(os.path.abspath(build), "talveron")
    if not os.access(binary, os.X_OK):
        sys.exit("no program at %s" % binary)
    work = tempfile.mkdtemp(prefix="talveron-import-",
                            dir=os.environ.get("DISK_DIR", os.path.abspath(build)))
    try:
        run(binary, work, rounds, count)
    finally:
        shutil.rmtree(work)


def run(binary, work, rounds, count):
    cards = os.path.join(work, "MDX.DAT")
    write_cards(cards, count)
    sources = {}
    for format_name in FORMATS:
        sources[format_name] = os.path.join(work, "source." + format_name)
        with open(sources[format_name], "w") as out:
            subprocess.run([binary, "export", "--format", format_name, "--data", work],
                           stdout=out, check=True)
    cases = [(f, f, False) for f in FORMATS] + [("csv from a pipe", "csv", True)]
    print("%d cards; %d rounds; on the disk under %s; peak memory %s" %
          (count, rounds, work, "through GNU time" if GNU_TIME else "as an upper bound"))
    for label, format_name, piped in cases:
        source = sources[format_name]
        ratios, ours, theirs, peaks = [], [], [], []
        for _ in range(rounds):
            data = os.path.join(work, "data")
            shutil.rmtree(data, ignore_errors=True)
            os.mkdir(data)
            command = [binary, "import", "--format", format_name, "-" if piped else source,
                       "--data", data]
            with open(source, "rb") as stdin:
                seconds, peak = measured(command, stdin if piped else None)
            python_out = os.path.join(work, "python.out")
            python_seconds, _ = measured([sys.executable, os.path.abspath(__file__), "--baseline",
                                          format_name, source, python_out])
            for produced in (os.path.join(data, "MDX.DAT"), python_out):
                if not filecmp.cmp(produced, cards, shallow=False):
                    sys.exit("%s: %s is not the card file exported" % (label, produced))
            ours.append(seconds)
            theirs.append(python_seconds)
            ratios.append(seconds / python_seconds)
            peaks.append(peak)
        ratio = statistics.median(ratios)
        peak_mib = max(peaks) / 1024
        verdict = "ok" if ratio <= TIME_TARGET and peak_mib < MEMORY_TARGET_MIB else "MISSED"
        print("%s (%d bytes): ratio %.2f (median of %s; target %.1f or less), peak %.1f MiB "
              "(target under %d) %s" % (label, os.path.getsize(source), ratio,
                                        " ".join("%.2f" % r for r in ratios), TIME_TARGET,
                                        peak_mib, MEMORY_TARGET_MIB, verdict))
        print("  program s: %s; Python s: %s" % (" ".join("%.2f" % s for s in ours),
                                                 " ".join("%.2f" % s for s in theirs)))


main()
