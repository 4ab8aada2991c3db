#!/usr/bin/env python3
"""Checks of the Debian package that scripts/package makes.

Usage: check_package.py CHECK --deb PATH --version VERSION [--e2e DIR --controls FILE]

CHECK is one of:
  contents  control fields, the exact file list with modes and owners,
            stripped and hardened binaries, the changelog's newest entry
  lintian   lintian reports no error and no warning
  metadata  the desktop entry and the AppStream file validate and agree
            with each other and with the package
  cli       the extracted orvanta-cli writes files that soxi reads, and
            reports the package's version
  window    the extracted window program, driven under Xvfb by the desktop
            tests' harness, lays out its window and writes the same file as
            the extracted orvanta-cli
"""

import argparse
import gzip
import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # keep the source tree free of caches

APPSTREAM_ID = "org.orvanta.orvanta"

# Every entry of the package: mode, then path. Directories end with "/".
EXPECTED_ENTRIES = [
    ("drwxr-xr-x", "./usr/"),
    ("drwxr-xr-x", "./usr/bin/"),
    ("-rwxr-xr-x", "./usr/bin/orvanta"),
    ("-rwxr-xr-x", "./usr/bin/orvanta-cli"),
    ("drwxr-xr-x", "./usr/share/"),
    ("drwxr-xr-x", "./usr/share/applications/"),
    ("-rw-r--r--", "./usr/share/applications/orvanta.desktop"),
    ("drwxr-xr-x", "./usr/share/doc/"),
    ("drwxr-xr-x", "./usr/share/doc/orvanta/"),
    ("-rw-r--r--", "./usr/share/doc/orvanta/changelog.gz"),
    ("-rw-r--r--", "./usr/share/doc/orvanta/copyright"),
    ("drwxr-xr-x", "./usr/share/icons/"),
    ("drwxr-xr-x", "./usr/share/icons/hicolor/"),
] + [entry for size in (32, 64, 128) for entry in (
    ("drwxr-xr-x", f"./usr/share/icons/hicolor/{size}x{size}/"),
    ("drwxr-xr-x", f"./usr/share/icons/hicolor/{size}x{size}/apps/"),
    ("-rw-r--r--", f"./usr/share/icons/hicolor/{size}x{size}/apps/orvanta.png"),
)] + [
    ("drwxr-xr-x", "./usr/share/man/"),
    ("drwxr-xr-x", "./usr/share/man/man1/"),
    ("-rw-r--r--", "./usr/share/man/man1/orvanta-cli.1.gz"),
    ("-rw-r--r--", "./usr/share/man/man1/orvanta.1.gz"),
    ("drwxr-xr-x", "./usr/share/metainfo/"),
    ("-rw-r--r--", f"./usr/share/metainfo/{APPSTREAM_ID}.metainfo.xml"),
]

PROGRAMS = ["usr/bin/orvanta", "usr/bin/orvanta-cli"]


class CheckFailed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise CheckFailed(message)


def run(args, **kwargs):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, text=True, **kwargs).stdout


def extract(deb, folder):
    run(["dpkg-deb", "-x", deb, folder])
    return folder


def field(deb, name):
    return run(["dpkg-deb", "-f", deb, name]).strip()


def check_contents(args, scratch):
    architecture = run(["dpkg", "--print-architecture"]).strip()
    check(os.path.basename(args.deb) == f"orvanta_{args.version}_{architecture}.deb",
          f"package file name {os.path.basename(args.deb)}")
    for name, wanted in [("Package", "orvanta"), ("Version", args.version),
                         ("Architecture", architecture), ("Section", "sound"),
                         ("Priority", "optional")]:
        check(field(args.deb, name) == wanted, f"{name} is {field(args.deb, name)!r}, not {wanted!r}")
    check(re.fullmatch(r".+ <[^@ ]+@[^@ ]+>", field(args.deb, "Maintainer")),
          f"Maintainer {field(args.deb, 'Maintainer')!r} is not a name and an address")
    summary, _, long_text = field(args.deb, "Description").partition("\n")
    check(summary and len(long_text.split()) > 20, "the description needs a summary and a long text")

    # Libraries come from dpkg-shlibdeps (versioned), the font loaded by path
    # is named by hand.
    depends = [d.strip() for d in field(args.deb, "Depends").split(",")]
    names = {d.split()[0] for d in depends}
    for library in ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6"):
        check(any(re.fullmatch(rf"{re.escape(library)} \(>= [^)]+\)", d) for d in depends),
              f"Depends has no versioned {library}: {depends}")
    check("fonts-dejavu-extra" in names, f"Depends lacks fonts-dejavu-extra: {depends}")
    # The Wayland platform plugin is wanted, not needed: X11 works without it.
    recommends = {d.strip().split()[0] for d in field(args.deb, "Recommends").split(",") if d.strip()}
    check("qt6-wayland" in recommends, f"Recommends lacks qt6-wayland: {sorted(recommends)}")
    # The engine's binary128 arithmetic comes from libquadmath on x86-64
    # only; where long double is binary128 the C library serves.
    if architecture == "amd64":
        check(any(re.fullmatch(r"libquadmath0 \(>= [^)]+\)", d) for d in depends),
              f"Depends has no versioned libquadmath0: {depends}")
    else:
        check("libquadmath0" not in names, f"Depends has libquadmath0 on {architecture}: {depends}")

    listing = run(["dpkg-deb", "-c", args.deb]).splitlines()
    entries = []
    for line in listing:
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        check(owner == "root/root", f"{path} is owned by {owner}")
        entries.append((mode, path))
    missing = sorted(set(EXPECTED_ENTRIES) - set(entries))
    extra = sorted(set(entries) - set(EXPECTED_ENTRIES))
    check(not missing and not extra, f"file list differs: missing {missing}, unexpected {extra}")

    root = extract(args.deb, os.path.join(scratch, "root"))
    for program in PROGRAMS:
        path = os.path.join(root, program)
        sections = run(["readelf", "-S", "-W", path])
        check(".symtab" not in sections and ".debug_info" not in sections,
              f"{program} is not stripped")
        check(run(["readelf", "-h", path]).count("DYN (") == 1,
              f"{program} is not a position-independent executable")
        check("GNU_RELRO" in run(["readelf", "-l", "-W", path]), f"{program} lacks RELRO")
        check(re.search(r"\(FLAGS\).*\bBIND_NOW\b", run(["readelf", "-d", "-W", path])),
              f"{program} lacks immediate binding")

    with gzip.open(os.path.join(root, "usr/share/doc/orvanta/changelog.gz"), "rt") as f:
        head = f.readline()
    check(head.startswith(f"orvanta ({args.version}) "), f"changelog's newest entry: {head!r}")
    with open(os.path.join(root, "usr/share/doc/orvanta/copyright")) as f:
        copyright_text = f.read()
    check(copyright_text.startswith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
        "copyright is not in the machine-readable format")
    check("\nLicense: MIT\n" in copyright_text, "copyright names no MIT licence")


def check_lintian(args, scratch):
    # Exit status 0 even with errors unless asked; read the tags instead.
    # lintian leaves a cache file in its temporary folder: the scratch one.
    result = subprocess.run(["lintian", "--fail-on", "none", args.deb], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True,
                            env=dict(os.environ, TMPDIR=scratch))
    print(result.stdout, end="")
    tags = [line for line in result.stdout.splitlines() if re.match(r"[EW]: ", line)]
    check(result.returncode == 0, f"lintian failed with status {result.returncode}")
    check(not tags, f"lintian reports {len(tags)} error(s) or warning(s)")


def check_metadata(args, scratch):
    root = extract(args.deb, os.path.join(scratch, "root"))
    desktop = os.path.join(root, "usr/share/applications/orvanta.desktop")
    metainfo = os.path.join(root, f"usr/share/metainfo/{APPSTREAM_ID}.metainfo.xml")
    result = subprocess.run(["desktop-file-validate", desktop], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    check(result.returncode == 0 and not result.stdout.strip(),
          f"desktop-file-validate: {result.stdout.strip()}")
    result = subprocess.run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    print(result.stdout, end="")
    check(result.returncode == 0, "appstreamcli validate failed")

    with open(desktop) as f:
        entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    check(entry.get("Exec") == "orvanta" and os.path.exists(os.path.join(root, "usr/bin/orvanta")),
          "the desktop entry does not start the packaged program")
    check(os.path.exists(os.path.join(root, f"usr/share/icons/hicolor/32x32/apps/{entry['Icon']}.png")),
          f"no icon {entry['Icon']} in the package")

    component = ElementTree.parse(metainfo).getroot()
    check(component.findtext("id") == APPSTREAM_ID, "AppStream id")
    check(component.findtext("launchable") == "orvanta.desktop", "AppStream launchable")
    check(component.findtext("name") == entry["Name"], "AppStream name differs from the entry's")
    check(component.findtext("summary") == entry["Comment"],
          "AppStream summary differs from the entry's comment")
    categories = [c.text for c in component.iter("category")]
    check(";".join(categories) + ";" == entry["Categories"],
          f"AppStream categories {categories} differ from the entry's {entry['Categories']}")
    releases = component.findall("releases/release")
    check(releases and releases[0].get("version") == args.version,
          f"the newest AppStream release is not {args.version}")
    check(re.fullmatch(r"\d{4}-\d\d-\d\d", releases[0].get("date", "")), "release date")
    check(component.findtext("project_license") == "MIT", "project licence")


def soxi(path, option):
    return run(["soxi", option, path]).strip()


def check_cli(args, scratch):
    root = extract(args.deb, os.path.join(scratch, "root"))
    cli = os.path.join(root, "usr/bin/orvanta-cli")
    # A case per sample layout, each read back by soxi; 0.3 s at 11025 is
    # 3307.5 frames, truncated and made even.
    for options, channels, bits, rate, samples in [
        ([], "2", "16", "22050", "22050"),
        (["--mode", "mono", "--bits", "8", "--rate", "11025", "--length", "0.3"],
         "1", "8", "11025", "3308"),
        (["--rate", "44100", "--length", "2", "--shape", "square", "--left", "0"],
         "2", "16", "44100", "88200"),
    ]:
        out = os.path.join(scratch, "tone.wav")
        subprocess.run([cli, out, "--quiet"] + options, check=True)
        got = [soxi(out, "-c"), soxi(out, "-b"), soxi(out, "-r"), soxi(out, "-s")]
        check(got == [channels, bits, rate, samples],
              f"orvanta-cli {' '.join(options)}: soxi reads {got}, not "
              f"{[channels, bits, rate, samples]}")
    version = run([cli, "--version"])
    check(args.version in version.split(), f"orvanta-cli --version says {version!r}")


def check_window(args, scratch):
    root = extract(args.deb, os.path.join(scratch, "root"))
    for scenario in ("layout", "make_file_default"):
        subprocess.run([sys.executable, os.path.join(args.e2e, "orvanta_e2e.py"), scenario,
                        "--orvanta", os.path.join(root, "usr/bin/orvanta"),
                        "--cli", os.path.join(root, "usr/bin/orvanta-cli"),
                        *(["--controls", args.controls] if args.controls else []),
                        "--artifacts", os.path.join(os.path.dirname(args.deb), "package-failures")],
                       check=True)


CHECKS = {
    "contents": check_contents,
    "lintian": check_lintian,
    "metadata": check_metadata,
    "cli": check_cli,
    "window": check_window,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", choices=sorted(CHECKS))
    parser.add_argument("--deb", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--e2e")
    parser.add_argument("--controls", help="the window's control table (control_places.json)")
    args = parser.parse_args()
    if not os.path.exists(args.deb):
        print(f"{args.deb} is missing: make it with scripts/package", file=sys.stderr)
        return 1
    try:
        with tempfile.TemporaryDirectory(prefix="orvanta-package-") as scratch:
            CHECKS[args.check](args, scratch)
    except (CheckFailed, subprocess.CalledProcessError) as e:
        print(f"FAILED {args.check}: {e}", file=sys.stderr)
        return 1
    print(f"passed {args.check}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
