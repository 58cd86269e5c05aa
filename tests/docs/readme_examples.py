"""Runs the README's "One call in each front end" examples as written and
checks that each prints the ciphertext its comment gives.

usage: readme_examples.py README SEALWORT LIBRARY INCLUDE_DIR SQLITE_EXTENSION PYTHON_DIR [JS_PACKAGE]
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

readme, sealwort, library, include_dir, sqlite_ext, python_dir = map(os.path.abspath, sys.argv[1:7])
js_package = os.path.abspath(sys.argv[7]) if len(sys.argv) > 7 else ""

text = pathlib.Path(readme).read_text(encoding="utf-8")
section = re.search(r"^## One call in each front end\n(.*?)^## ", text, re.S | re.M).group(1)
blocks = re.findall(r"^```(\w+)\n(.*?)^```", section, re.S | re.M)
work = pathlib.Path(tempfile.mkdtemp())
failed = []
skipped = []


def expect(language, code, output):
    want = re.findall(r"(?:#|//|/\*|--) .*?([A-Za-z0-9+/]{16,}=*)", code)
    if not want or any(w not in output for w in want):
        failed.append(f"{language}: expected {want}, got {output!r}")
    else:
        print(f"{language}: {', '.join(want)}")


def run(argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, cwd=work, check=True, **kw).stdout


env = dict(os.environ, LC_ALL="C.UTF-8")
for language, code in blocks:
    try:
        if language == "sh":
            (work / "pw.txt").write_text("password\n")
            os.chmod(work / "pw.txt", 0o600)
            shell = code.replace("sealwort ", f"'{sealwort}' ", 1)
            expect(language, code, run(["sh", "-ec", shell], env=env))
        elif language == "c":
            source = work / "example.c"
            source.write_text("#include <stdio.h>\n#include <sealwort.h>\nint main(void) {\n" + code + "return 0;\n}\n")
            libdir = os.path.dirname(library)
            run(["cc", "-Wall", "-Werror", f"-I{include_dir}", str(source), f"-L{libdir}", "-lsealwort",
                 f"-Wl,-rpath,{libdir}", "-o", str(work / "example")])
            expect(language, code, run([str(work / "example")]))
        elif language == "python":
            script = code.replace('sealwort.encrypt', 'print(sealwort.encrypt') .replace('"Hello, world")', '"Hello, world"))')
            expect(language, code, run([sys.executable, "-c", script],
                                       env=dict(env, PYTHONPATH=python_dir, SEALWORT_LIBRARY=library)))
        elif language == "sql":
            sql = f".load {sqlite_ext}\n" + code
            expect(language, code, run(["sqlite3", ":memory:"], input=sql))
        elif language == "js":
            if not js_package or not shutil.which("node"):
                skipped.append("js: no npm package in this build, or no node")
                continue
            (work / "node_modules").mkdir(exist_ok=True)
            link = work / "node_modules" / "sealwort"
            if not link.exists():
                link.symlink_to(js_package)
            script = code.replace("encryptMessage('Hello", "console.log(encryptMessage('Hello").replace(
                "'password' });", "'password' }));")
            (work / "example.mjs").write_text(script)
            expect(language, code, run(["node", str(work / "example.mjs")]))
        else:
            skipped.append(f"{language}: no runner for it here")
    except subprocess.CalledProcessError as error:
        failed.append(f"{language}: {error.cmd} failed: {error.stderr}")

shutil.rmtree(work)
for line in skipped:
    print(f"skipped {line}")
for line in failed:
    print(line)
print(f"{len(blocks) - len(failed) - len(skipped)} passed, {len(failed)} failed, {len(skipped)} skipped")
sys.exit(1 if failed else 0)
