#!/usr/bin/env python3
"""The AES speed work, before and after, as one Markdown table from one run.

"Before" is BEFORE_REV, built here in a scratch git worktree outside the
source (SEALWORT_BEFORE_DIR, else $TMPDIR/sealwort-before-REV; kept, so a
second run builds only what changed; `git worktree remove` drops it): its
Linux library and sealwort_aes_paths, its 32-bit Sealwort.dll and its npm
package, as far as that tree has them, on this tree's .deps (Crypto++).
"After" is this tree's builds, which must exist:
  build/              Release: sealwort, sealwort_bench, sealwort_aes_timing,
                      sealwort_aes_paths
  build-windows/      (with Wine) the windows-x86 preset: Sealwort.dll and
                      sealwort_aes_timing.exe; .deps/wine-i686-w64-mingw32,
                      the Windows tests' prefix
  build/wasm/js/package  (with Chromium) the npm package (SEALWORT_BUILD_JS),
                      and js/test/node_modules (scripts/setup.sh)
Every timed command runs pinned (SEALWORT_BENCH_CORES, else 8-11), ROUNDS
rounds (3) that take before and after in turn, the order flipped every
round; each figure is the median of its rounds.  The same binaries time
both sides: this tree's sealwort_bench with LD_LIBRARY_PATH on the
before library, this tree's timing host on either DLL, each tree's own
sealwort_aes_paths (bench/aes_paths_timing.cpp, copied into the before
tree), which forces each CBC path.  Met: VAES-512 within 10% of 4.4x
OpenSSL at 64 KiB; DLL / Linux >= 0.9; the 256 MiB median and max no
slower than OpenSSL's; the browser within 5x of native; the 32-byte call
<= 55 ns; the UTF-8 check >= 8 GB/s.  A missing Wine or Chromium skips its
rows, saying so on stderr and under the table.
  usage: bench/aes_table.py BEFORE_REV [ROUNDS]   (SEALWORT_FRAGMENT_MIB=4096)
"""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent
CORES = os.environ.get('SEALWORT_BENCH_CORES', '8-11')
FRAGMENT_MIB = os.environ.get('SEALWORT_FRAGMENT_MIB', '4096')
PATHS = ['AES-NI', 'VAES-256', 'VAES-512']
PATH_SIZES = [1024, 65536, 16 << 20]
DLL_SIZES = [65536, 16 << 20]
WINE_PREFIX = SOURCE / '.deps' / 'wine-i686-w64-mingw32'
BENCH_FILTER = ('^(SealwortAesDecrypt/(16|65536)|'
                'SealwortAesDecrypt(PlainText|WithUtf8)/1/65536)$')
notes = []


def fail(what):
    print(f'aes_table: {what}', file=sys.stderr)
    sys.exit(1)


def run(what, command, log=None, **options):
    """The command's stdout, or an exit naming `what` and its last line."""
    try:
        done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              **options)
    except OSError as error:
        fail(f'{what}: {error}')
    if log is not None:
        with open(log, 'a', encoding='utf-8') as out:
            out.write(f'$ {" ".join(map(str, command))}\n{done.stdout}{done.stderr}')
    if done.returncode != 0:
        last = (done.stderr.strip() or done.stdout.strip()).splitlines()[-1:] or ['no output']
        where = f' (log: {log})' if log else ''
        fail(f'{what} failed with status {done.returncode}: {last[0]}{where}')
    return done.stdout


def pinned(command):
    return ['taskset', '-c', CORES, *map(str, command)]


def skip(what):
    print(f'aes_table: {what}', file=sys.stderr)
    notes.append(what)


class Tree:
    """One side: its library, its path timer, its DLL and its package."""

    def __init__(self, name, root):
        self.name, self.root = name, root
        self.library = root / 'build/src/libsealwort.so'
        self.paths = root / 'build/bench/sealwort_aes_paths'
        self.dll = root / 'build-windows/bin/Sealwort.dll'
        self.package = root / 'build/wasm/js/package'

    def env(self):
        return dict(os.environ, LD_LIBRARY_PATH=str(self.library.parent))


def prepare_before(rev, directory, want_dll, want_js):
    """Builds BEFORE_REV's parts in a scratch worktree; which it has."""
    if directory.exists():
        head = run(f'reading {directory}', ['git', '-C', directory, 'rev-parse', 'HEAD']).strip()
        if head != rev:
            fail(f'{directory} holds {head[:12]}, not {rev[:12]}: '
                 'remove it or set SEALWORT_BEFORE_DIR')
    else:
        run(f'making the worktree {directory}',
            ['git', '-C', SOURCE, 'worktree', 'add', '--detach', directory, rev])
    log = directory / 'aes_table-build.log'
    deps = directory / '.deps'
    if not deps.exists():
        deps.symlink_to((SOURCE / '.deps').resolve())
    for name in ['aes_paths_timing.cpp', 'aes_paths.cmake']:
        shutil.copyfile(SOURCE / 'bench' / name, directory / 'bench' / name)
    lists = directory / 'bench/CMakeLists.txt'
    text = lists.read_text(encoding='utf-8')
    if 'include(aes_paths.cmake)' not in text:
        lists.write_text(text + '\ninclude(aes_paths.cmake)\n', encoding='utf-8')
    off = ['-DCMAKE_BUILD_TYPE=Release', '-DSEALWORT_BUILD_TESTS=OFF', '-DSEALWORT_BUILD_TOOLS=OFF']
    has = {'js': want_js and (directory / 'js/NativeBuild.cmake').exists(), 'dll': False}
    options = [*off, '-DSEALWORT_BUILD_SQL=OFF',
               f'-DSEALWORT_BUILD_JS={"ON" if has["js"] else "OFF"}']
    run('configuring the before tree (Linux)',
        ['cmake', '-S', directory, '-B', directory / 'build', *options], log)
    targets = ['sealwort', 'sealwort_aes_paths'] + (['sealwort_js_package'] if has['js'] else [])
    run('building the before tree (Linux)',
        ['cmake', '--build', directory / 'build', '--parallel', '4', '--target', *targets], log)
    toolchain = directory / 'cmake/toolchains/mingw-i686.cmake'
    if want_dll and toolchain.exists():
        run('configuring the before tree (32-bit DLL)',
            ['cmake', '-S', directory, '-B', directory / 'build-windows',
             f'-DCMAKE_TOOLCHAIN_FILE={toolchain}', *off, '-DSEALWORT_BUILD_BENCH=OFF'], log)
        run('building the before tree (32-bit DLL)',
            ['cmake', '--build', directory / 'build-windows', '--parallel', '4',
             '--target', 'sealwort'], log)
        has['dll'] = True
    return has


def time_paths(tree):
    """{(path, size): ratio to OpenSSL}, None for a path the tree lacks, 'skip' for the CPU's."""
    out = run(f'{tree.name}: sealwort_aes_paths',
              pinned([tree.paths, *PATH_SIZES]))
    got = {}
    for line in out.splitlines():
        field = line.split()
        if len(field) == 2:
            for size in PATH_SIZES:
                got[(field[0], size)] = None if field[1] == 'absent' else 'skip'
        elif len(field) == 4:
            got[(field[0], int(field[1]))] = float(field[2]) / float(field[3])
    return got


def time_bench(tree):
    """ns of the fastest repetition of each row of BENCH_FILTER."""
    out = run(f'{tree.name}: sealwort_bench',
              pinned([SOURCE / 'build/bench/sealwort_bench', f'--benchmark_filter={BENCH_FILTER}',
                      '--benchmark_repetitions=3', '--benchmark_report_aggregates_only=true',
                      '--benchmark_min_time=0.2', '--benchmark_format=json']), env=tree.env())
    scale = {'ns': 1, 'us': 1e3, 'ms': 1e6, 's': 1e9}
    got = {}
    for row in json.loads(out)['benchmarks']:
        if row.get('aggregate_name') == 'min':
            got[row['run_name']] = row['real_time'] * scale[row['time_unit']]
    if len(got) != 4:
        fail(f'{tree.name}: sealwort_bench gave {sorted(got)}, not the four rows of {BENCH_FILTER}')
    return got


def time_large(tree):
    """(median, max) ms of Sealwort and of OpenSSL over 20 calls on 256 MiB."""
    out = run(f'{tree.name}: sealwort_bench --large-results',
              pinned([SOURCE / 'build/bench/sealwort_bench', '--large-results', FRAGMENT_MIB]),
              env=tree.env())
    got = {}
    for line in out.splitlines():
        field = line.split()
        for side, starts in [('sealwort', 'Sealwort_AES_Decrypt'), ('openssl', 'OpenSSL')]:
            if field[:1] == [starts] and 'median' in field:
                got[side] = (float(field[field.index('median') + 1]),
                             float(field[field.index('max') + 1]))
    if len(got) != 2:
        fail(f'{tree.name}: sealwort_bench --large-results printed no figures')
    return got


def wine_path(path):
    return 'Z:' + str(path).replace('/', '\\')


def time_dll(tree):
    """{size: 32-bit DLL's decryption MB/s / the Linux library's}."""
    got = {}
    for size in DLL_SIZES:
        rates = []
        for command, env in [
                ([SOURCE / 'build/bench/sealwort_aes_timing', tree.library, size, 3], None),
                (['wine', SOURCE / 'build-windows/bin/sealwort_aes_timing.exe',
                  wine_path(tree.dll), size, 3],
                 dict(os.environ, WINEPREFIX=str(WINE_PREFIX), WINEDEBUG='-all',
                      WINEDLLOVERRIDES='mscoree,mshtml='))]:
            out = run(f'{tree.name}: the timing host on {command[-3]}', pinned(command), env=env)
            rate = [line.split()[2] for line in out.replace('\r', '').splitlines()
                    if line.startswith('decrypt ')]
            if not rate:
                fail(f'{tree.name}: the timing host printed no decryption rate for {command[-3]}')
            rates.append(float(rate[0]))
        got[size] = rates[1] / rates[0]
    return got


def time_browser(before, after, rounds, has_before):
    """ns per 64 KiB decryption in Chromium: the before package's best, the shipped async."""
    command = ['node', SOURCE / 'bench/js_browser_bench.mjs', SOURCE / 'build/bench/sealwort_bench',
               after.package] + ([before.package] if has_before else [])
    env = dict(os.environ, ROUNDS=str(rounds), LENGTHS='65536',
               NODE_PATH=str(SOURCE / 'js/test/node_modules'))
    out = run('the browser benchmark (bench/js_browser_bench.mjs)', pinned(command), env=env)
    for line in out.splitlines():
        if line.startswith('| AES decrypt 65536 B |'):
            cells = [cell.strip().replace(',', '') for cell in line.strip('|').split('|')]
            return (float(cells[7]) if has_before else None), float(cells[2])
    fail('the browser benchmark printed no 64 KiB decryption row')


def median(values):
    return statistics.median(values)


def size_text(size):
    return f'{size >> 20} MiB' if size >= 1 << 20 else f'{size >> 10} KiB'


def met(ok):
    return 'yes' if ok else 'no'


def check_after(want_dll, want_js, after):
    """Exits naming what this tree lacks of what the run needs."""
    for need in [after.library, after.paths, SOURCE / 'build/bench/sealwort_bench',
                 SOURCE / 'build/bench/sealwort_aes_timing']:
        if not need.exists():
            fail(f'{need} is missing: build build/ (Release) with its bench targets first')
    if want_dll:
        for need in [after.dll, SOURCE / 'build-windows/bin/sealwort_aes_timing.exe', WINE_PREFIX]:
            if not need.exists():
                fail(f'{need} is missing: build the windows-x86 preset and run its tests first')
    if want_js:
        for need in [after.package / 'sealwort.browser.mjs',
                     SOURCE / 'js/test/node_modules/playwright-core']:
            if not need.exists():
                fail(f'{need} is missing: build the npm package (SEALWORT_BUILD_JS) '
                     'and run scripts/setup.sh')


def path_rows(samples, add):
    for path in PATHS:
        figures = {}
        for size in PATH_SIZES:
            for name in ['before', 'after']:
                values = [r[(path, size)] for r in samples[name]['paths']]
                figures[(name, size)] = (values[0] if values[0] in (None, 'skip')
                                         else median(values))
        target = '≈4.4× at 64 KiB' if path == 'VAES-512' else '–'
        if figures[('after', 65536)] == 'skip':
            add(f'AES decryption ÷ OpenSSL EVP, {path}',
                ['—' if figures[('before', 65536)] is None else 'skipped',
                 'skipped: this CPU lacks it'], target, 'not measured')
            continue
        for size in PATH_SIZES:
            b, a = figures[('before', size)], figures[('after', size)]
            row = (['≈4.4×', met(a >= 4.4 * 0.9)] if path == 'VAES-512' and size == 65536
                   else ['–', '–'])
            add(f'AES decryption ÷ OpenSSL EVP, {path}, {size_text(size)}',
                ['—' if b is None else f'{b:.2f}×', f'{a:.2f}×'], *row)


def large_row(samples, add):
    large = []
    for name in ['before', 'after']:
        runs = samples[name]['large']
        large.append({side: [median([r[side][i] for r in runs]) for i in range(2)]
                      for side in ['sealwort', 'openssl']})
    text = [f'{v["sealwort"][0]:.1f} / {v["sealwort"][1]:.1f} '
            f'(OpenSSL {v["openssl"][0]:.1f} / {v["openssl"][1]:.1f})' for v in large]
    ours, theirs = large[1]['sealwort'], large[1]['openssl']
    add(f'256 MiB decryption after fragmenting {FRAGMENT_MIB} MiB, median / max ms of 20 calls',
        text, 'never slower than OpenSSL (malloc)',
        met(ours[0] <= theirs[0] and ours[1] <= theirs[1]))


def bench_rows(samples, add, browser):
    def figure(name, row):
        return median([r[row] for r in samples[name]['bench']])

    if browser is not None:
        b, a = browser
        native = {name: figure(name, 'SealwortAesDecrypt/65536') for name in ['before', 'after']}
        add('Chromium AES decryption, 64 KiB ÷ native',
            ['—' if b is None else f'{b / native["before"]:.1f}× ({b / 1e3:.0f} µs)',
             f'{a / native["after"]:.1f}× ({a / 1e3:.0f} µs)'],
            'a small factor (≤ 5×), WebCrypto', met(a / native['after'] <= 5))
    short = [figure(name, 'SealwortAesDecrypt/16') for name in ['before', 'after']]
    add('32-byte decryption call (`SealwortAesDecrypt/16`)', [f'{v:.1f} ns' for v in short],
        '≤ 55 ns', met(short[1] <= 55))
    check = []
    for name in ['before', 'after']:
        ns = median([r['SealwortAesDecryptWithUtf8/1/65536']
                     - r['SealwortAesDecryptPlainText/1/65536'] for r in samples[name]['bench']])
        check.append(65536 / ns)
    add('UTF-8 check of 64 KiB (`SealwortAesDecryptWithUtf8/1/65536` − plain form)',
        [f'{v:.1f} GB/s' for v in check], '≥ 8 GB/s', met(check[1] >= 8))


def cpu_text():
    info = Path('/proc/cpuinfo').read_text(encoding='utf-8').splitlines()
    cpu = next((line.split(':', 1)[1].strip() for line in info if line.startswith('model name')),
               'unknown CPU')
    flags = next((line.split(':', 1)[1].split() for line in info if line.startswith('flags')), [])
    features = [('aes', 'AES-NI'), ('vaes', 'VAES'), ('avx2', 'AVX2'), ('avx512f', 'AVX-512')]
    return cpu + ' (' + ', '.join(('' if flag in flags else 'no ') + name
                                  for flag, name in features) + ')'


def main():
    if not 2 <= len(sys.argv) <= 3:
        print('usage: bench/aes_table.py BEFORE_REV [ROUNDS]', file=sys.stderr)
        sys.exit(2)
    rev = run(f'finding the commit {sys.argv[1]}',
              ['git', '-C', SOURCE, 'rev-parse', '--verify', f'{sys.argv[1]}^{{commit}}']).strip()
    rounds = sys.argv[2] if len(sys.argv) == 3 else '3'
    if not rounds.isdigit() or int(rounds) < 1:
        fail(f'ROUNDS {rounds} is not a count of rounds')
    rounds = int(rounds)
    if shutil.which('taskset') is None:
        fail('taskset is missing (util-linux)')
    want_dll = shutil.which('wine') is not None
    if not want_dll:
        skip('Wine is missing: the 32-bit DLL rows are skipped')
    chromium = os.environ.get('SEALWORT_CHROMIUM', '/usr/bin/chromium')
    want_js = Path(chromium).exists() and shutil.which('node') is not None
    if not want_js:
        skip(f'Chromium ({chromium}) or Node.js is missing: the browser row is skipped')
    after = Tree('after', SOURCE)
    check_after(want_dll, want_js, after)

    directory = Path(os.environ.get('SEALWORT_BEFORE_DIR')
                     or Path(tempfile.gettempdir()) / f'sealwort-before-{rev[:12]}')
    if directory.resolve().is_relative_to(SOURCE):
        fail(f'{directory} is inside the source: the before tree goes outside it')
    print(f'aes_table: building {rev[:12]} in {directory}', file=sys.stderr)
    before = Tree('before', directory)
    has = prepare_before(rev, directory, want_dll, want_js)
    if want_dll and not has['dll']:
        skip(f'{rev[:12]} has no 32-bit Windows build: its DLL rows are "—"')
    if want_js and not has['js']:
        skip(f'{rev[:12]} has no npm package: its browser figure is "—"')
    loaded = run('ldd sealwort_bench', ['ldd', SOURCE / 'build/bench/sealwort_bench'],
                 env=before.env())
    if str(before.library.parent) not in loaded:
        fail('sealwort_bench does not load the before library under LD_LIBRARY_PATH')

    samples = {name: {'paths': [], 'bench': [], 'large': [], 'dll': []}
               for name in ['before', 'after']}
    for number in range(rounds):
        print(f'aes_table: round {number + 1} of {rounds}', file=sys.stderr)
        for tree in ([before, after] if number % 2 == 0 else [after, before]):
            got = samples[tree.name]
            got['paths'].append(time_paths(tree))
            got['bench'].append(time_bench(tree))
            got['large'].append(time_large(tree))
            if want_dll and (tree is after or has['dll']):
                got['dll'].append(time_dll(tree))
    browser = time_browser(before, after, rounds, has['js']) if want_js else None

    rows = []

    def add(row, values, target, verdict):
        rows.append([row, *values, target, verdict])

    path_rows(samples, add)
    if want_dll:
        for size in DLL_SIZES:
            b = median([r[size] for r in samples['before']['dll']]) if has['dll'] else None
            a = median([r[size] for r in samples['after']['dll']])
            add(f'32-bit DLL ÷ Linux library, decryption, {size_text(size)} (Wine)',
                ['—' if b is None else f'{b:.2f}', f'{a:.2f}'], '≥ 0.9', met(a >= 0.9))
    large_row(samples, add)
    bench_rows(samples, add, browser)

    head = run('reading HEAD', ['git', '-C', SOURCE, 'rev-parse', '--short=12', 'HEAD']).strip()
    dirty = run('git status', ['git', '-C', SOURCE, 'status', '--porcelain',
                               '--untracked-files=no']).strip()
    date = run('date', ['date', '-u', '+%Y-%m-%d %H:%M UTC']).strip()
    print(f'`bench/aes_table.py {sys.argv[1]} {rounds}`, {date}: before {rev[:12]}, after {head}'
          f'{" with local changes" if dirty else ""}; {cpu_text()}, pinned to cores {CORES}; '
          f'medians of {rounds} round{"s" if rounds > 1 else ""}, before and after in turn.\n')
    print('| row | before | after | target | met |')
    print('|---|---|---|---|---|')
    for row in rows:
        print('| ' + ' | '.join(row) + ' |')
    for note in notes:
        print(f'\n{note}.')


if __name__ == '__main__':
    main()
