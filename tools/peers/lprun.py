"""LP mode: Clp (barrier, primal and dual simplex) and dorvqp on every MPS/QPS
file of a folder, each run in its own process; status and objective compared
with expected.txt, times side by side (Clp's own times, in 10 ms ticks, are
too coarse for files this small). dorvqp's and Clp's answers are taken
as they report them (no reader of the file here checks them again)."""
import collections
import concurrent.futures
import math
import os
import re
import sys

import qpcheck
import runner

CLP_MODES = ('barrier', 'primalsimplex', 'dualsimplex')
CLP_FINAL = re.compile(r'^(\w+) objective (\S+) - (\d+) iterations time ([0-9.eE+-]+)', re.MULTILINE)
CLP_STATUS = {'Optimal': 'optimal', 'PrimalInfeasible': 'primal_infeasible', 'DualInfeasible': 'dual_infeasible'}
# What dorvqp says of a path it cannot read as a problem at all: no MPS reader yet.
NO_READER = 'not a problem directory'

Answer = collections.namedtuple('Answer', 'status objective time_s wall_s note')


def read_expected(root):
    expected = {}
    with open(os.path.join(root, 'expected.txt')) as f:
        for line in f:
            words = line.split()
            if len(words) >= 2 and not words[0].startswith('#'):
                expected[words[0]] = (words[1], float(words[2]) if len(words) > 2 else None)
    return expected


def clp_answer(done):
    if done.killed:
        return Answer('killed', None, None, done.wall_s, '')
    found = CLP_FINAL.findall(done.stdout)
    if found:
        status, objective, _, seconds = found[-1]
        return Answer(CLP_STATUS.get(status, status.lower()), float(objective), float(seconds), done.wall_s, '')
    if 'Current model not valid' in done.stdout:
        return Answer('bad_input', None, None, done.wall_s, '')
    return Answer('crashed', None, None, done.wall_s, 'exit %s' % done.returncode)


def dorvqp_answer(done):
    if done.killed:
        return Answer('killed', None, None, done.wall_s, '')
    final = runner.final_line(done.stdout)
    if final:
        return Answer(final.status, final.objective, final.time_s, done.wall_s, '')
    message = (done.stderr.strip().splitlines() or [''])[-1]
    if done.returncode == 2 and NO_READER in message:
        return Answer('skipped', None, None, None, 'no MPS reader (exit 2: %s)' % NO_READER)
    if done.returncode == 2:
        return Answer('bad_input', None, None, done.wall_s, message)
    return Answer('crashed', None, None, done.wall_s, 'exit %s: %s' % (done.returncode, message))


def agrees(answer, expected):
    status, reference = expected
    if answer.status != status:
        return False
    return reference is None or (answer.objective is not None and
                                 qpcheck.objective_error(answer.objective, reference) <= qpcheck.OBJECTIVE_TOLERANCE)


def run_all(args):
    expected = read_expected(args.root)
    files = sorted(f for f in os.listdir(args.root) if re.search(r'\.(mps|qps)(\.gz)?$', f, re.IGNORECASE))
    if args.only:
        files = [f for f in files if f in set(args.only.split(','))]
    if not files:
        print('no MPS or QPS files under ' + args.root, file=sys.stderr)
        return 2
    limit = str(args.time_limit)
    runs = {'clp-' + mode: (lambda path, mode=mode: [args.clp, path, '-sec', limit, '-' + mode], clp_answer)
            for mode in CLP_MODES}
    runs['dorvqp'] = (lambda path: [args.dorvqp, path, '--time-limit', limit, '-q'], dorvqp_answer)

    # Clp reports its time in 10 ms ticks and these files solve in a few ms:
    # the times compared are those of the whole process (reading included,
    # for both), the fastest of --repeat runs.
    def task(name, solver):
        command, answer = runs[solver]
        tries = [answer(runner.run(command(os.path.join(args.root, name)), args.time_limit))
                 for _ in range(max(1, args.repeat))]
        return min(tries, key=lambda a: a.wall_s if a.wall_s is not None else 0.0)

    answers = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {(f, s): pool.submit(task, f, s) for f in files for s in runs}
        for key, future in futures.items():
            answers[key] = future.result()
    report(files, list(runs), answers, expected)
    return 0


def report(files, solvers, answers, expected):
    def cell(a, wanted):
        mark = '' if wanted is None or a.status == 'skipped' or agrees(a, wanted) else '*'
        return '%-19s %8s' % (a.status + mark, '' if a.wall_s is None else '%.4f' % a.wall_s)
    print('%-17s %-18s ' % ('file', 'expected') + ' '.join('%-28s' % s for s in solvers) + ' dorvqp/barrier')
    agreed, ratios, notes = collections.Counter(), [], collections.OrderedDict()
    for f in files:
        wanted = expected.get(f)
        row = [answers[(f, s)] for s in solvers]
        for s, a in zip(solvers, row):
            agreed[s] += wanted is not None and agrees(a, wanted)
            if a.note:
                notes.setdefault('%s: %s' % (s, a.note), []).append(f)
        ours, barrier = answers[(f, 'dorvqp')], answers[(f, 'clp-barrier')]
        ratio = '-'
        if ours.wall_s and barrier.wall_s and wanted and agrees(ours, wanted) and agrees(barrier, wanted):
            ratios.append(ours.wall_s / barrier.wall_s)
            ratio = '%.2f' % ratios[-1]
        print('%-17s %-18s ' % (f, wanted[0] if wanted else '?') + ' '.join(cell(a, wanted) for a in row) +
              ' %14s' % ratio)
    print('(* = status or objective (1e-6 relative) differs from expected.txt; times: seconds of the whole '
          'process, reading included; ratio where both agree with expected.txt)')
    for note, where in notes.items():
        print('%s: %s' % (note, 'every file' if len(where) == len(files) else ', '.join(where)))
    print('agreeing with expected.txt: ' + ', '.join('%s %d/%d' % (s, agreed[s], len(files)) for s in solvers))
    if ratios:
        print('geometric mean of dorvqp/clp-barrier over %d files: %.3f'
              % (len(ratios), math.exp(sum(math.log(r) for r in ratios) / len(ratios))))
