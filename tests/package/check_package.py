#!/usr/bin/env python3
"""Checks of the Debian package that scripts/package builds with sbuild.

Usage: check_package.py CHECK --deb PATH --version VERSION --package-version VERSION
                        --source-date-epoch SECONDS
                        [--e2e DIR --controls FILE] [--source DIR]

CHECK is one of:
  contents  control fields, the exact file list with modes and owners,
            stripped and hardened binaries, their debug symbols in the
            -dbgsym package beside, the changelogs' newest entries
  lintian   Debian 13's lintian, pedantic and with informational tags,
            reports nothing on the source package and the binary packages
            of every release built (build-sbuild/*/); skipped by an older
            lintian, which does not know the policy they follow
  install   apt would install the package on this release as it is, with
            what the release has (a dry run: nothing is installed)
  metadata  the desktop entry and the AppStream file validate and agree
            with each other and with the package
  cli       the extracted orvanta-cli writes files that soxi reads, and
            reports the package's version
  window    the extracted window program, driven under Xvfb by the desktop
            tests' scenarios, lays out its window and writes the same file as
            the extracted orvanta-cli
  reproducible
            reprotest builds the source package here again, in other
            folders with different clocks, time zones, locales, umasks,
            home folders and environments: where this machine has the
            versions of the build dependencies that sbuild's .buildinfo
            records, once, and it must give sbuild's packages' bytes;
            elsewhere twice, and the two must be the same; diffoscope shows
            where they are not

--version is the programs' version, --package-version the package's
(1.0-1). --source-date-epoch is the time of the newest entry of
debian/changelog, which dh gives the build; --source is the source tree,
beside which scripts/package put the source package (build-sbuild/source/).
"""

import argparse
import gzip
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # keep the source tree free of caches

APPSTREAM_ID = "org.orvanta.orvanta"

# Every entry of the package: mode, then path. Directories end with "/".
EXPECTED_ENTRIES = [
    ("drwxr-xr-x", "./"),
    ("drwxr-xr-x", "./usr/"),
    ("drwxr-xr-x", "./usr/bin/"),
    ("-rwxr-xr-x", "./usr/bin/orvanta"),
    ("-rwxr-xr-x", "./usr/bin/orvanta-cli"),
    ("drwxr-xr-x", "./usr/share/"),
    ("drwxr-xr-x", "./usr/share/applications/"),
    ("-rw-r--r--", "./usr/share/applications/orvanta.desktop"),
    ("drwxr-xr-x", "./usr/share/bash-completion/"),
    ("drwxr-xr-x", "./usr/share/bash-completion/completions/"),
    ("-rw-r--r--", "./usr/share/bash-completion/completions/orvanta-cli"),
    ("drwxr-xr-x", "./usr/share/doc/"),
    ("drwxr-xr-x", "./usr/share/doc/orvanta/"),
    ("-rw-r--r--", "./usr/share/doc/orvanta/changelog.Debian.gz"),
    ("-rw-r--r--", "./usr/share/doc/orvanta/changelog.gz"),
    ("-rw-r--r--", "./usr/share/doc/orvanta/copyright"),
    ("drwxr-xr-x", "./usr/share/fish/"),
    ("drwxr-xr-x", "./usr/share/fish/vendor_completions.d/"),
    ("-rw-r--r--", "./usr/share/fish/vendor_completions.d/orvanta-cli.fish"),
    ("drwxr-xr-x", "./usr/share/icons/"),
    ("drwxr-xr-x", "./usr/share/icons/hicolor/"),
] + [entry for size in (32, 64, 128) for entry in (
    ("drwxr-xr-x", f"./usr/share/icons/hicolor/{size}x{size}/"),
    ("drwxr-xr-x", f"./usr/share/icons/hicolor/{size}x{size}/apps/"),
    ("-rw-r--r--", f"./usr/share/icons/hicolor/{size}x{size}/apps/orvanta.png"),
)] + [
    ("drwxr-xr-x", "./usr/share/lintian/"),
    ("drwxr-xr-x", "./usr/share/lintian/overrides/"),
    ("-rw-r--r--", "./usr/share/lintian/overrides/orvanta"),
    ("drwxr-xr-x", "./usr/share/man/"),
    ("drwxr-xr-x", "./usr/share/man/man1/"),
    ("-rw-r--r--", "./usr/share/man/man1/orvanta-cli.1.gz"),
    ("-rw-r--r--", "./usr/share/man/man1/orvanta.1.gz"),
    ("drwxr-xr-x", "./usr/share/metainfo/"),
    ("-rw-r--r--", f"./usr/share/metainfo/{APPSTREAM_ID}.metainfo.xml"),
    ("drwxr-xr-x", "./usr/share/zsh/"),
    ("drwxr-xr-x", "./usr/share/zsh/vendor-completions/"),
    ("-rw-r--r--", "./usr/share/zsh/vendor-completions/_orvanta-cli"),
]

PROGRAMS = ["usr/bin/orvanta", "usr/bin/orvanta-cli"]


class CheckFailed(Exception):
    pass


class CheckSkipped(Exception):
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


def ar_members(deb):
    """(name, mtime, uid, gid, body) of each member of the .deb's ar archive."""
    with open(deb, "rb") as f:
        data = f.read()
    check(data.startswith(b"!<arch>\n"), f"{deb} is not an ar archive")
    members = []
    at = 8
    while at < len(data):
        header = data[at:at + 60]
        check(len(header) == 60 and header[58:60] == b"`\n", f"bad ar header at byte {at}")
        size = int(header[48:58])
        body = data[at + 60:at + 60 + size]
        members.append((header[0:16].decode().strip(), int(header[16:28]), int(header[28:34]),
                        int(header[34:40]), body))
        at += 60 + size + size % 2
    return members


def check_time_stamps(args):
    """One time, one owner and one order throughout: the ar headers carry
    the build's time stamp, and so does every member of control.tar and
    data.tar, owned by root/root and in sorted order."""
    epoch = args.source_date_epoch
    members = ar_members(args.deb)
    check([m[0] for m in members] == ["debian-binary", "control.tar.xz", "data.tar.xz"],
          f"ar members {[m[0] for m in members]}")
    for name, mtime, uid, gid, body in members:
        check(mtime == epoch, f"ar member {name} has the time {mtime}, not {epoch}")
        check(uid == 0 and gid == 0, f"ar member {name} is owned by {uid}:{gid}")
        if not name.endswith(".tar.xz"):
            continue
        with tarfile.open(fileobj=io.BytesIO(body), mode="r:xz") as tar:
            entries = tar.getmembers()
        for entry in entries:
            check(entry.mtime == epoch, f"{name}: {entry.name} has the time {entry.mtime}, not {epoch}")
            check((entry.uid, entry.gid, entry.uname, entry.gname) == (0, 0, "root", "root"),
                  f"{name}: {entry.name} is owned by {entry.uname}:{entry.gname} "
                  f"({entry.uid}:{entry.gid})")
        names = [entry.name for entry in entries]
        check(names == sorted(names), f"{name}: members out of order: {names}")


def check_contents(args, scratch):
    architecture = run(["dpkg", "--print-architecture"]).strip()
    check(os.path.basename(args.deb) == f"orvanta_{args.package_version}_{architecture}.deb",
          f"package file name {os.path.basename(args.deb)}")
    for name, wanted in [("Package", "orvanta"), ("Version", args.package_version),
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
    # Debian 13 names some libraries with a t64 suffix (64-bit time).
    for library in ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6"):
        check(any(re.fullmatch(rf"{re.escape(library)}(t64)? \(>= [^)]+\)", d) for d in depends),
              f"Depends has no versioned {library}: {depends}")
    check("fonts-dejavu-extra" in names, f"Depends lacks fonts-dejavu-extra: {depends}")
    # The Wayland platform plugin is wanted, not needed: X11 works without it.
    recommends = {d.strip().split()[0] for d in field(args.deb, "Recommends").split(",") if d.strip()}
    check("qt6-wayland" in recommends, f"Recommends lacks qt6-wayland: {sorted(recommends)}")
    # The engine's rare exact sines come from MPFR on every architecture.
    check(any(re.fullmatch(r"libmpfr6 \(>= [^)]+\)", d) for d in depends),
          f"Depends has no versioned libmpfr6: {depends}")
    check("libquadmath0" not in names, f"Depends has libquadmath0: {depends}")

    check_time_stamps(args)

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

    # The debug symbols, split off by dh_strip: a file per program, found by
    # the program's build ID.
    dbgsym = os.path.join(os.path.dirname(args.deb),
                          f"orvanta-dbgsym_{args.package_version}_{architecture}.deb")
    check(os.path.exists(dbgsym), f"no {os.path.basename(dbgsym)} beside the package")
    debug_files = run(["dpkg-deb", "-c", dbgsym])
    for program in PROGRAMS:
        notes = run(["readelf", "-n", os.path.join(root, program)])
        build_id = re.search(r"Build ID: ([0-9a-f]+)", notes)
        check(build_id, f"{program} has no build ID")
        wanted = f"./usr/lib/debug/.build-id/{build_id[1][:2]}/{build_id[1][2:]}.debug"
        check(wanted in debug_files, f"the -dbgsym package lacks {wanted} for {program}")

    for name, wanted in [("changelog.gz", f"orvanta ({args.version}) "),
                         ("changelog.Debian.gz", f"orvanta ({args.package_version}) ")]:
        with gzip.open(os.path.join(root, "usr/share/doc/orvanta", name), "rt") as f:
            head = f.readline()
        check(head.startswith(wanted), f"{name}'s newest entry: {head!r}")
    with open(os.path.join(root, "usr/share/doc/orvanta/copyright")) as f:
        copyright_text = f.read()
    check(copyright_text.startswith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
        "copyright is not in the machine-readable format")
    check("\nLicense: MIT\n" in copyright_text, "copyright names no MIT licence")


def check_lintian(args, scratch):
    version = run(["lintian", "--version"]).split()[-1]
    if [int(n) for n in re.findall(r"\d+", version)[:2]] < [2, 120]:
        raise CheckSkipped(f"lintian {version} is older than Debian 13's, which checks these "
                           "packages (scripts/test runs it in the Debian 13 root)")
    builds = os.path.dirname(os.path.dirname(os.path.abspath(args.deb)))
    source = os.path.join(builds, "source", f"orvanta_{args.package_version}.dsc")
    releases = [r for r in os.listdir(builds)
                if r != "source" and os.path.isdir(os.path.join(builds, r))]
    packages = sorted(os.path.join(builds, release, name) for release in releases
                      for name in os.listdir(os.path.join(builds, release))
                      if name.endswith(".deb"))
    check(os.path.exists(source), f"no source package {source}")
    check(args.deb in packages, f"no {args.deb}")
    # Exit status 0 even with tags unless asked; read them instead. lintian
    # leaves a cache file in its temporary folder: the scratch one.
    result = subprocess.run(["lintian", "--info", "--pedantic", "--display-experimental",
                             "--fail-on", "none", source, *packages],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            env=dict(os.environ, TMPDIR=scratch))
    print(result.stdout, end="")
    tags = [line for line in result.stdout.splitlines() if re.match(r"[EWIPX]: ", line)]
    check(result.returncode == 0, f"lintian failed with status {result.returncode}")
    check(not tags, f"lintian {version} reports {len(tags)} tag(s) beyond the overrides")
    print(f"lintian {version}: no tag on {os.path.basename(source)} and "
          f"{', '.join(os.path.relpath(p, builds) for p in packages)}")


def check_install(args, scratch):
    # Ask apt as a user would, for the package file itself; -s plans the
    # installation against this system's packages and lists without doing
    # it, and --reinstall plans it even where this version is installed.
    result = subprocess.run(["apt-get", "install", "-s", "--reinstall", "--no-install-recommends",
                             os.path.abspath(args.deb)],
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    check(result.returncode == 0, f"apt cannot install the package:\n{result.stdout}")
    # "Inst orvanta (1.0-1 ...)", or "Inst orvanta [1.0-1] (1.0-1 ...)"
    # over an installed one.
    check(re.search(rf"^Inst orvanta (\[[^]]*\] )?\({re.escape(args.package_version)} ", result.stdout, re.M),
          f"apt does not plan to install orvanta {args.package_version}:\n{result.stdout}")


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
    scenarios = [os.path.join(args.e2e, "test_window.py::" + name)
                 for name in ("test_layout[1024x768]", "test_make_file_default")]
    subprocess.run([sys.executable, "-m", "pytest", "-q", *scenarios,
                    "--orvanta", os.path.join(root, "usr/bin/orvanta"),
                    "--cli", os.path.join(root, "usr/bin/orvanta-cli"),
                    *(["--controls", args.controls] if args.controls else []),
                    "--artifacts", os.path.join(os.path.dirname(args.deb), "package-failures")],
                   check=True, env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def buildinfo_differences(buildinfo):
    """The build dependencies whose version here differs from the one that
    the .buildinfo records for sbuild's chroot, as "name: there, here"."""
    with open(buildinfo) as f:
        text = f.read()
    listed = re.search(r"^Installed-Build-Depends:\n((?: .*\n)+)", text, re.M)
    check(listed, f"{buildinfo} has no Installed-Build-Depends")
    differences = []
    for entry in listed[1].split(","):
        found = re.fullmatch(r"\s*([^\s(]+) \(= ([^)]+)\)\s*", entry)
        if not found:
            continue
        name, wanted = found.groups()
        # One line per installed architecture of the package.
        here = subprocess.run(["dpkg-query", "-W", "-f", "${Version}\n", name],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        versions = set(here.stdout.split()) if here.returncode == 0 else set()
        if versions != {wanted}:
            differences.append(f"{name} {wanted} (here {', '.join(sorted(versions)) or 'none'})")
    return differences


def check_reproducible(args, scratch):
    check(args.source, "the reproducible check needs --source")
    dsc = os.path.join(args.source, "build-sbuild", "source", f"orvanta_{args.package_version}.dsc")
    check(os.path.exists(dsc), f"no source package {dsc}: make it with scripts/package")
    source = os.path.join(scratch, "source")
    os.makedirs(source)
    for name in os.listdir(os.path.dirname(dsc)):
        shutil.copy2(os.path.join(os.path.dirname(dsc), name), source)

    # The varied build's locale, made here: a fresh system may have none
    # but C.
    locales = os.path.join(scratch, "locale")
    os.makedirs(locales)
    subprocess.run(["localedef", "-i", "et_EE", "-f", "UTF-8",
                    os.path.join(locales, "et_EE.UTF-8")], check=True)

    # reprotest unpacks the source package and builds it with
    # dpkg-buildpackage in a folder of its own under TMPDIR, on all of this
    # machine's processors, without the build-time tests (sbuild ran them;
    # they change nothing that is packaged), with its path, clock (months
    # ahead), locale, time zone, umask and environment its own.
    tmp = os.path.join(scratch, "tmp")
    store = os.path.join(scratch, "store")
    os.makedirs(tmp)
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("CCACHE_", "LC_", "DEB_", "CMAKE_")) and k not in ("TZ", "LANG", "LANGUAGE")}
    env.update(LOCPATH=locales, TMPDIR=tmp, DEB_BUILD_OPTIONS="nocheck", DEB_BUILD_PROFILES="nocheck")
    command = ["reprotest", "--verbosity", "1", "--store-dir", store,
               "--min-cpus", str(len(os.sched_getaffinity(0))),
               "--variations",
               "+environment,+build_path,+home,+exec_path,+locales,+time,+timezone,+umask"]

    # Where this machine has the build dependencies that sbuild's chroot had
    # (its .buildinfo says which), sbuild's packages are the control build
    # and one varied build here must give the same bytes.
    deb_name = os.path.basename(args.deb)
    differences = buildinfo_differences(args.deb[:-len(".deb")] + ".buildinfo")
    if not differences:
        # Laid out as reprotest keeps a build's artifacts.
        control = os.path.join(scratch, "control")
        os.makedirs(os.path.join(control, "source-root"))
        folder = os.path.dirname(args.deb)
        for name in os.listdir(folder):
            if name.endswith(".deb"):
                shutil.copy2(os.path.join(folder, name), os.path.join(control, "source-root"))
        command += ["--control-build", control]
        what = f"sbuild's {deb_name} and a build here"
    else:
        # Otherwise two builds here, which share a compiler cache: the
        # second compiles nothing, yet its path, clock, locale, time zone,
        # umask and environment are its own. The cache leaves out of its
        # key what varies by design: the path mapping option, whose value
        # is the build's path, and the locale of the compiler's messages.
        print(f"{len(differences)} of this machine's build dependencies differ from those that "
              f"sbuild's .buildinfo records, so two builds here are compared with each other: "
              f"{'; '.join(differences[:10])}{'; ...' if len(differences) > 10 else ''}")
        env.update(CMAKE_CXX_COMPILER_LAUNCHER="ccache", CMAKE_C_COMPILER_LAUNCHER="ccache",
                   CCACHE_DIR=os.path.join(scratch, "ccache"), CCACHE_BASEDIR=tmp,
                   CCACHE_IGNOREOPTIONS="-ffile-prefix-map=*", CCACHE_SLOPPINESS="locale")
        what = "two builds here"
    result = subprocess.run(command + [os.path.join(source, os.path.basename(dsc)), "--", "null"],
                            env=env)
    check(result.returncode == 0,
          f"reprotest: {what} differ or failed (status {result.returncode}); see above")
    # reprotest exits 0 only when it found the artifacts and no difference.
    print(f"{what}: one package, SHA-256 {sha256(args.deb) if not differences else 'as above'}")


CHECKS = {
    "contents": check_contents,
    "lintian": check_lintian,
    "install": check_install,
    "metadata": check_metadata,
    "cli": check_cli,
    "window": check_window,
    "reproducible": check_reproducible,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("check", choices=sorted(CHECKS))
    parser.add_argument("--deb", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--package-version", required=True)
    parser.add_argument("--source-date-epoch", type=int, required=True)
    parser.add_argument("--e2e")
    parser.add_argument("--source")
    parser.add_argument("--controls", help="the window's control table (control_places.json)")
    args = parser.parse_args()
    if not os.path.exists(args.deb):
        print(f"{args.deb} is missing: build it with scripts/package", file=sys.stderr)
        return 1
    try:
        with tempfile.TemporaryDirectory(prefix="orvanta-package-") as scratch:
            CHECKS[args.check](args, scratch)
    except CheckSkipped as e:
        print(f"skipped {args.check}: {e}")
        return 77
    except (CheckFailed, subprocess.CalledProcessError) as e:
        print(f"FAILED {args.check}: {e}", file=sys.stderr)
        return 1
    print(f"passed {args.check}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
