#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package from end to end, without a container: cpack builds it,
# its contents, dependencies and desktop files are checked, it is unpacked
# into a fresh root that is then made read-only, and the unpacked
# farewise-cli searches the simulator as a user who cannot write the program
# folder. A portable copy in a read-only folder is checked the same way.
#
# usage: package_test.py CPACK BUILD_DIR ARTIFACT_DIR
import datetime
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time

cpack, build_dir, artifact_dir = sys.argv[1:4]
failures = []
transcript = []


def log(text):
    print(text)
    transcript.append(text)


def check(ok, what):
    if not ok:
        failures.append(what)
        log("FAIL: " + what)
    return ok


def run(args, **kwargs):
    log("$ " + " ".join(args))
    done = subprocess.run(args, capture_output=True, text=True, **kwargs)
    output = (done.stdout + done.stderr).rstrip()
    if output:
        log(output)
    return done


def make_read_only(top):
    for folder, dirs, files in os.walk(top):
        for name in files + dirs:
            path = os.path.join(folder, name)
            if not os.path.islink(path):
                os.chmod(path, os.stat(path).st_mode & ~0o222)
    os.chmod(top, os.stat(top).st_mode & ~0o222)


def make_writable(top):
    for folder, dirs, _ in os.walk(top):
        os.chmod(folder, 0o755)
        for name in dirs:
            if not os.path.islink(os.path.join(folder, name)):
                os.chmod(os.path.join(folder, name), 0o755)


def provided_names():
    """Names that installed packages provide without a version."""
    query = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Abbrev} ${Provides}\n"], capture_output=True, text=True)
    names = set()
    for line in query.stdout.splitlines():
        if line.startswith("ii "):
            names.update(p.split("(")[0].strip() for p in line[3:].split(",") if p.strip())
    return names


def satisfied(group, provided):
    """A Depends group such as "libc6 (>= 2.34) | libc6-udeb" against the installed packages."""
    for alternative in group.split("|"):
        words = alternative.strip().split(None, 1)
        name = words[0].split(":")[0]
        if len(words) == 1 and name in provided:
            return True
        query = subprocess.run(["dpkg-query", "-W", "-f=${Status} ${Version}", name], capture_output=True, text=True)
        if query.returncode != 0 or not query.stdout.startswith("install ok installed"):
            continue
        if len(words) == 1:
            return True
        relation, version = words[1].strip("() ").split()
        installed = query.stdout.split()[-1]
        op = {">=": "ge", "<=": "le", ">>": "gt", "<<": "lt", "=": "eq"}[relation]
        if subprocess.run(["dpkg", "--compare-versions", installed, op, version]).returncode == 0:
            return True
    return False


with tempfile.TemporaryDirectory() as tmp:
    os.chmod(tmp, 0o755)
    # As root, the searches run as "nobody": root can write any folder.
    as_user = []
    if os.getuid() == 0:
        as_user = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"]

    # ---- Build --------------------------------------------------------------
    out = os.path.join(tmp, "out")
    started = time.time()
    built = run([cpack, "-G", "DEB", "-B", out, "--config", os.path.join(build_dir, "CPackConfig.cmake")])
    debs = [f for f in os.listdir(out) if f.endswith(".deb")] if os.path.isdir(out) else []
    if not check(built.returncode == 0 and len(debs) == 1, "cpack made no package"):
        sys.exit(1)
    deb = os.path.join(out, debs[0])
    log("built %s (%.1f MB) in %.0f s" % (debs[0], os.path.getsize(deb) / 1e6, time.time() - started))

    # ---- Contents and dependencies -----------------------------------------
    contents = run(["dpkg-deb", "--contents", deb]).stdout
    files = {line.split()[5].split(" -> ")[0].lstrip(".") for line in contents.splitlines() if len(line.split()) >= 6}
    app_id = "org.farewise.Farewise"
    for expected in ["/usr/bin/Farewise", "/usr/bin/farewise-cli", "/usr/libexec/farewise/farewise-sites",
                     "/usr/share/doc/farewise/copyright", "/usr/share/doc/farewise/changelog.gz",
                     "/usr/share/man/man1/Farewise.1.gz", "/usr/share/man/man1/farewise-cli.1.gz",
                     "/usr/share/man/man1/farewise-sites.1.gz",
                     "/usr/share/bash-completion/completions/farewise-cli",
                     "/usr/share/zsh/vendor-completions/_farewise-cli",
                     "/usr/share/fish/vendor_completions.d/farewise-cli.fish",
                     "/usr/share/farewise/index.html", "/usr/share/farewise/js/cities.js",
                     "/usr/share/farewise/js/lib/jquery-latest.js", "/usr/share/farewise/css/ticketinfo.css",
                     "/usr/share/farewise/icons/%s-48.png" % app_id,
                     "/usr/share/applications/%s.desktop" % app_id, "/usr/share/metainfo/%s.metainfo.xml" % app_id,
                     "/usr/share/icons/hicolor/scalable/apps/%s.svg" % app_id,
                     "/usr/share/icons/hicolor/256x256/apps/%s.png" % app_id,
                     "/usr/share/icons/hicolor/16x16/apps/%s.png" % app_id]:
        check(expected in files, "the package lacks " + expected)
    for path in files:
        check("/ticketinfo/" not in path and not path.endswith(("/ticketinfo", ".sqlite")),
              "the package ships user data: " + path)
        check(not path.endswith("/Update"), "the package ships the updater: " + path)
    # The simulator is a tool for trying and testing: not on every user's PATH.
    check("/usr/bin/farewise-sites" not in files, "the simulator is in /usr/bin")

    maintainer = run(["dpkg-deb", "--field", deb, "Maintainer"]).stdout.strip()
    check(maintainer and "localhost" not in maintainer, "the maintainer is no address: " + maintainer)

    # Debian's own checker: nothing at error level.
    lintian = run(["lintian", "--allow-root", "--tag-display-limit", "0", "--display-info", deb])
    errors = [line for line in lintian.stdout.splitlines() if line.startswith("E:")]
    check(lintian.returncode == 0 and not errors, "lintian reports errors: %s" % errors)
    os.makedirs(artifact_dir, exist_ok=True)
    with open(os.path.join(artifact_dir, "lintian.txt"), "w", encoding="utf-8") as f:
        f.write("$ lintian --tag-display-limit 0 --display-info %s\n%s" % (os.path.basename(deb), lintian.stdout))

    depends = run(["dpkg-deb", "--field", deb, "Depends"]).stdout.strip()
    groups = [g.strip() for g in depends.split(",") if g.strip()]
    names = {g.split()[0] for g in groups}
    for needed in ["libc6", "libqt6webenginecore6", "libqt6widgets6", "libcurl4", "libqt6webenginecore6-bin"]:
        check(needed in names, "Depends lacks " + needed)
    provided = provided_names()
    for group in groups:
        check(satisfied(group, provided), "Depends cannot be met on this system: " + group)

    # ---- Unpacked into a fresh root ----------------------------------------
    root = os.path.join(tmp, "root")
    check(run(["dpkg-deb", "-x", deb, root]).returncode == 0, "dpkg-deb -x failed")
    desktop = run(["desktop-file-validate", os.path.join(root, "usr/share/applications", app_id + ".desktop")])
    check(desktop.returncode == 0 and "error" not in desktop.stdout, "desktop-file-validate refused the entry")
    metainfo = run(["appstreamcli", "validate", "--no-net",
                    os.path.join(root, "usr/share/metainfo", app_id + ".metainfo.xml")])
    check(metainfo.returncode == 0, "appstreamcli refused the metainfo")
    copyright_file = open(os.path.join(root, "usr/share/doc/farewise/copyright"), encoding="utf-8").read()
    check(copyright_file.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"),
          "the copyright file is not machine-readable")
    # The manual pages are made from the programs' own help: every command is in farewise-cli's.
    manual = run(["man", "-l", "-Tutf8", os.path.join(root, "usr/share/man/man1/farewise-cli.1.gz")],
                 env=dict(os.environ, MANWIDTH="100"))
    for command in ["search", "history", "watch", "--dep-city", "--days", "--format", "Exit status"]:
        check(command in manual.stdout, "man farewise-cli lacks " + command)
    make_read_only(os.path.join(root, "usr"))
    run(["ls", "-ld", os.path.join(root, "usr/bin"), os.path.join(root, "usr/share/farewise")])

    home = os.path.join(tmp, "home")
    os.makedirs(os.path.join(home, "runtime"), mode=0o700)
    if as_user:
        for folder in (home, os.path.join(home, "runtime")):
            os.chown(folder, 65534, 65534)
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "runtime"),
               XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_DATA_HOME=os.path.join(home, "share"),
               QT_QPA_PLATFORM="offscreen", QTWEBENGINE_DISABLE_SANDBOX="1")
    env.pop("FAREWISE_SETTINGS", None)
    results = os.path.join(home, "cache", "farewise", "ticketinfo")

    # A portable copy in a folder its user cannot write keeps its pages per user.
    portable = os.path.join(tmp, "云翼宝 测试")
    os.makedirs(os.path.join(portable, "data"))
    shutil.copy2(os.path.join(build_dir, "bin", "farewise-cli"), portable)
    make_read_only(portable)
    run(as_user + ["id"])
    plan = run(as_user + [os.path.join(portable, "farewise-cli"), "plan", "--dep-city", "北京", "--arr-city", "上海",
                          "--dep-code", "PEK", "--arr-code", "SHA", "--date", "2030-01-02", "--sites", "东方航空"],
               env=env)
    if check(plan.returncode == 0, "plan failed in a read-only portable folder"):
        check(json.loads(plan.stdout)["resultFile"] == os.path.join(results, "PEK_SHA_2030-01-02.html"),
              "a read-only portable folder does not send its pages to the user's cache")

    # The unpacked program searches the simulator (its own, also unpacked).
    manifest = os.path.join(home, "manifest.json")
    settings_file = os.path.join(home, "settings")
    sim = subprocess.Popen(as_user + [os.path.join(root, "usr/libexec/farewise/farewise-sites"), "--base-port", "0",
                                      "--manifest", manifest, "--settings", settings_file],
                           stdout=subprocess.DEVNULL, env=env)
    try:
        for _ in range(200):
            if os.path.exists(manifest) and os.path.getsize(manifest) > 0:
                break
            time.sleep(0.1)
        # The simulator writes the settings file itself, renamed into place with the manifest before it.
        check(os.path.isfile(settings_file), "farewise-sites --settings wrote no file")
        env["FAREWISE_SETTINGS"] = settings_file
        date = (datetime.date.today() + datetime.timedelta(days=7)).isoformat()
        search = run(as_user + [os.path.join(root, "usr/bin/farewise-cli"), "search", "--dep-city", "北京",
                                "--arr-city", "上海", "--dep-code", "PEK", "--arr-code", "SHA", "--date", date,
                                "--sites", "春秋航空&东方航空&携程&", "--format", "table", "--timeout", "120"],
                     env=env, timeout=300)
        check(search.returncode == 0, "the installed farewise-cli search failed")
    finally:
        sim.terminate()
        sim.wait(timeout=10)

    page = os.path.join(results, "PEK_SHA_%s.html" % date)
    if check(os.path.isfile(page), "no result page in the user's cache: " + page):
        check("MU" in open(page, encoding="utf-8").read(), "the result page has no offers")
    check(os.path.isfile(os.path.join(results, "..", "css", "ticketinfo.css")) and
          os.path.isfile(os.path.join(results, "..", "js", "lib", "jquery-latest.js")),
          "the result pages cannot reach the shipped style sheets and scripts")
    log("$ ls -l %s" % results)
    log("\n".join(sorted(os.listdir(results))))
    make_writable(root)
    make_writable(portable)

os.makedirs(artifact_dir, exist_ok=True)
with open(os.path.join(artifact_dir, "package-test.txt"), "w", encoding="utf-8") as f:
    f.write("\n".join(transcript) + "\n")
for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
